/*
 * Runs one download as an operation: `main` finds the bytes already in the temporary file, a
 * transport (HTTP or the packet layer) fetches the rest, and its callbacks only queue steps on the
 * core's serial queue, where `initFileData`, `writeDataToFile` and `endWith` run in order.
 * Received bytes are buffered and flushed past a threshold or at the total, and progress snapshots
 * go to weak delegates on a separate delegate queue. `endWith` runs its body once: it flushes,
 * closes, keeps or drops the file and its validator, then hands the end type to the manager unless
 * the operation was stopped. For HTTP, `main` blocks in `waitingFinish` until `cleanup` calls
 * `stopWaiting`.
 */
#include "CDownloadOperation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "CDispatchQueueWrapper.h"
#include "CDownloadManager.h"
#include "CFileHelper.h"
#include "CFsfilesObj.h"
#include "CRequestChannelPool.h"
#include "CRequestChannelPoolShell.h"
#include "FileManager.h"
#include "RunLoop.h"

// Builds a snapshot from a stored row, using its read status as the item's state and the given
// sizes.
std::shared_ptr<CDownloadOperationItem> CDownloadOperationItem::itemWithRow(
    const CMessageInstanceObj& mi, int64_t totalSize, int64_t writtenSize) {
    return downloadOperationItemWithTitle(
        mi.szTitle().value_or(""), mi.szExtendid().value_or(""), mi.szContent().value_or(""),
        static_cast<uint32_t>(mi.nReadstatus()), mi.nTargettype(), totalSize, writtenSize);
}

// --- Cores ----------------------------------------------------------------------------------

CDownloadOperationCore::CDownloadOperationCore()
    : _delegateQueue(std::make_shared<CDispatchQueueWrapper>("")) {
    // Two distinct queues: this one runs the file steps in order, while `_delegateQueue` carries
    // progress callbacks.
    setDispatchQueueWrapper(std::make_shared<CDispatchQueueWrapper>(""));
}

std::shared_ptr<URLConnection> CHttpDownloadOperationCore::URLConnection() const {
    std::lock_guard lock(m_mutex);
    return _URLConnection;
}

void CHttpDownloadOperationCore::setURLConnection(std::shared_ptr<::URLConnection> connection,
                                                  RunLoop* loop) {
    // The previous connection is moved out under the guard and cancelled only after the guard is
    // released, so `cancel` never runs while `m_mutex` is held.
    std::shared_ptr<::URLConnection> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::move(_URLConnection);
        _URLConnection = std::move(connection);
        m_loop = loop;
    }
    if (old) old->cancel();
}

bool CHttpDownloadOperationCore::terminateSelfRequest(bool) {
    // The `reject` flag is not used; the current connection, if any, is cancelled and the call
    // always reports success.
    std::shared_ptr<::URLConnection> connection;
    {
        std::lock_guard lock(m_mutex);
        connection = _URLConnection;
    }
    if (connection) connection->cancel();
    return true;
}

// --- The base operation ---------------------------------------------------------------------

namespace {

std::string extensionOf(const std::string& name) {
    // The text after the last dot: "report.pdf" gives "pdf", and a name with no dot gives "".
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

std::string CDownloadOperation::temporaryPath(const std::string& folder, const std::string& url) {
    // A URL that names no file that can be kept in the folder has no partial file: the empty
    // path, on which every file step fails.
    const auto name = CFileHelper::localFileName(url, CServerNameKind::kURL);
    if (!name) return {};
    // For the name report.pdf under folder f this gives "f/report.pdf.pdf"; a name with no dot
    // ends in a bare ".".
    return folder + "/" + *name + "." + extensionOf(*name);
}

std::string CDownloadOperation::validatorPath(const std::string& temporary) {
    return temporary + ".validator";
}

std::optional<std::string> CDownloadOperation::readValidator() const {
    auto bytes = FileManager::readFile(validatorPath(_filePath));
    // A missing or empty file means no validator, so no If-Range is sent.
    if (!bytes || bytes->empty()) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    // One header value: a line, printable.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    return text;
}

void CDownloadOperation::keepValidator(const std::optional<std::string>& validator) {
    const std::string path = validatorPath(_filePath);
    // With no validator the old file is removed, so a later resume never pairs these bytes with a
    // validator of another version.
    if (!validator || validator->empty()) {
        FileManager::removeItem(path);
        return;
    }
    FileManager::writeFile(Data(validator->begin(), validator->end()), path, true);
}

CDownloadOperation::CDownloadOperation(std::shared_ptr<CMessageInstanceObj> mi, int64_t total,
                                       int64_t written)
    : _fileTotalSize(total),
      m_storedTotal(total),
      _mi(std::move(mi)),
      _core(std::make_shared<CDownloadOperationCore>()) {
    // Only a starting value: `main` replaces it with the size of the file actually on disk.
    _fileCurrentSize = written;
}

CDownloadOperation::~CDownloadOperation() {
    closeFile();
}

std::shared_ptr<NSError> CDownloadOperation::error() const {
    std::lock_guard lock(m_errorMutex);
    return m_error;
}

void CDownloadOperation::addOperationDelegate(
    const std::shared_ptr<CDownloadOperationDelegate>& delegate) {
    if (!delegate) return;
    std::lock_guard lock(m_delegateMutex);
    // Duplicates are found by comparing live pointers; entries whose delegate has expired stay
    // until removed.
    for (const auto& d : _arUIdelegate)
        if (d.lock() == delegate) return;
    _arUIdelegate.push_back(delegate);
}

void CDownloadOperation::addOperationDelegateFromArray(
    const std::vector<std::weak_ptr<CDownloadOperationDelegate>>& delegates) {
    for (const auto& d : delegates) addOperationDelegate(d.lock());
}

void CDownloadOperation::removeOperationDelegate(
    const std::shared_ptr<CDownloadOperationDelegate>& delegate) {
    std::lock_guard lock(m_delegateMutex);
    // Passing a null delegate removes every expired entry, since an expired weak pointer locks to
    // null.
    std::erase_if(_arUIdelegate, [&](const auto& d) { return d.lock() == delegate; });
}

void CDownloadOperation::removeAllOperationdelegate() {
    std::lock_guard lock(m_delegateMutex);
    _arUIdelegate.clear();
}

std::vector<std::weak_ptr<CDownloadOperationDelegate>> CDownloadOperation::arUIdelegate() const {
    std::lock_guard lock(m_delegateMutex);
    // A copy, so callers can walk it without holding the guard while delegates run.
    return _arUIdelegate;
}

std::shared_ptr<CDownloadOperationItem> CDownloadOperation::item(uint32_t operationType) const {
    return CDownloadOperationItem::downloadOperationItemWithTitle(
        _mi->szTitle().value_or(""), _mi->szExtendid().value_or(""), _mi->szContent().value_or(""),
        operationType, _mi->nTargettype(), totalSize(), currentSize());
}

void CDownloadOperation::stopDownload() {}

void CDownloadOperation::main() {
    // Runs before any file step, so the fields it sets are seen by the core's queue.
    auto manager = downloadmanager();
    const std::string folder = manager ? manager->defaultStorePath() : std::string();
    _filePath = temporaryPath(folder, _mi->szContent().value_or(""));
    // A folder that cannot be made (a file in its place, no room) is not fatal here: the file
    // then cannot be opened and the download ends as failed.
    std::error_code ignored;
    // With no manager the folder is empty and "." is created instead.
    std::filesystem::create_directories(folder.empty() ? "." : folder, ignored);
    // Resuming starts from the real file length, not from the size the row recorded.
    _fileCurrentSize =
        CFileHelper::isFileExist(_filePath) ? CFileHelper::getFileSize(_filePath) : 0;
}

void CDownloadOperation::step(std::function<void()> block) {
    // The operation lives until its queued steps have run.
    _core->dispatchQueueRunType(0, true,
                                [self = shared_from_this(), block = std::move(block)] { block(); });
}

// Example: with 1500 bytes on disk and `from` 1000, the file is cut to 1000 bytes and writing
// starts at offset 1000; `from` 0 truncates it to empty.
bool CDownloadOperation::initFileData(int64_t from, int64_t total) {
    // Any earlier descriptor and unwritten buffer are dropped, as the new reply defines the file
    // from `from` on.
    closeFile();
    _fileData.clear();
    if (from <= 0) {
        _fd = ::open(_filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (_fd < 0) return false;
    } else {
        _fd = ::open(_filePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (_fd < 0) return false;
        // A longer file than asked for holds bytes that this reply replaces.
        if (::ftruncate(_fd, from) != 0 || ::lseek(_fd, from, SEEK_SET) != from) {
            closeFile();
            return false;
        }
    }
    _fileCurrentSize = from > 0 ? from : 0;
    _fileTotalSize = total;
    // Only a fresh start tells the manager the new total with 0 bytes written.
    if (from <= 0) {
        if (auto manager = downloadmanager())
            manager->updateDownloadFielSize(_mi->szExtendid().value_or(""), total, 0);
    }
    return true;
}

bool CDownloadOperation::writeDataToFile(const Data& data) {
    if (_fd < 0) return true;
    // `_fileCurrentSize` counts buffered bytes too, so progress runs ahead of the disk by up to
    // the threshold.
    _fileData.insert(_fileData.end(), data.begin(), data.end());
    _fileCurrentSize += static_cast<int64_t>(data.size());
    // Example: with total 1000 and 900 received, a 100-byte chunk brings the count to 1000 and
    // forces a flush even though the buffer holds far less than 204800 bytes.
    if (_fileData.size() > kWriteThreshold || _fileCurrentSize >= _fileTotalSize) {
        if (!flush()) return false;
    }
    auto delegates = arUIdelegate();
    if (!delegates.empty()) {
        // The snapshot is taken here, on the core queue, so each delegate sees the sizes of this
        // chunk.
        auto snapshot = item(kDownloadItemDownloading);
        _core->delegateQueue()->dispatchThreadAsync([delegates, snapshot] {
            for (const auto& d : delegates)
                if (auto delegate = d.lock())
                    delegate->refreshDownloadOperationItemPercent(snapshot);
        });
    }
    return true;
}

bool CDownloadOperation::flush() {
    const uint8_t* bytes = _fileData.data();
    size_t left = _fileData.size();
    // Partial writes advance through the buffer; an interrupted write is retried, and a write of
    // zero bytes or any other error returns false with the buffer kept.
    while (left > 0 && _fd >= 0) {
        ssize_t n = ::write(_fd, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        left -= static_cast<size_t>(n);
    }
    _fileData.clear();
    return true;
}

void CDownloadOperation::closeFile() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

void CDownloadOperation::endWith(int32_t endType, std::shared_ptr<NSError> error,
                                 bool discardFile) {
    // Later ends, such as a data step queued before a failure, do nothing.
    if (m_ended) return;
    m_ended = true;
    // A failed final flush turns a finished end into a failure; a failure already under way keeps
    // its own error.
    if (_fd >= 0 && !flush() && endType == kEndFinished) {
        endType = kEndFailed;
        error = NSError::errorWithDescription("CDownloadOperation", kEndFailed,
                                              "cannot write " + _filePath);
    }
    closeFile();
    if (discardFile) {
        CFileHelper::deleteFileDir(_filePath);
        _fileCurrentSize = 0;
    }
    // The validator serves only to resume a partial file.
    if (discardFile || endType == kEndFinished) FileManager::removeItem(validatorPath(_filePath));
    {
        std::lock_guard lock(m_errorMutex);
        m_error = std::move(error);
    }
    // Read before `cleanup` so a stop makes this end silent: the manager hears of no end it did
    // not ask for.
    const bool stopped = m_stopped.load();
    cleanup();
    if (stopped) return;
    if (auto manager = downloadmanager()) {
        // The queued step holds the operation alive, so `shared_from_this` is valid here.
        auto self = std::static_pointer_cast<CDownloadOperation>(shared_from_this());
        manager->downloadOperationEndTypeAsync(self, endType);
    }
}

void CDownloadOperation::cleanup() {
    // Unlike `endWith`, a failed flush here is ignored; the buffer is dropped either way.
    if (_fd >= 0) flush();
    _fileData.clear();
    closeFile();
    // Releases `main`, which for HTTP is blocked in `waitingFinish`.
    _core->stopWaiting();
}

// --- HTTP -----------------------------------------------------------------------------------

CHttpDownloadOperation::CHttpDownloadOperation(std::shared_ptr<CMessageInstanceObj> mi,
                                               int64_t total, int64_t written)
    : CDownloadOperation(std::move(mi), total, written) {
    // Replaces the base core, so `httpCore` can downcast `core()` without a check.
    setCore(std::make_shared<CHttpDownloadOperationCore>());
}

std::shared_ptr<CHttpDownloadOperationCore> CHttpDownloadOperation::httpCore() const {
    return std::static_pointer_cast<CHttpDownloadOperationCore>(core());
}

void CHttpDownloadOperation::main() {
    CDownloadOperation::main();
    // A stop before this point means no channel is added and no request goes out.
    if (m_stopped) return;
    auto core = httpCore();
    const bool added = CRequestChannelPoolShell::addRequestChannel([core] { return core; });
    bool started = false;
    if (added) {
        // The block captures locals by reference and `started` is read once the call returns.
        core->dispatchQueueRunType(1, true, [&] {
            // The request starts at the file's real length, as set by the base `main`.
            m_requestedFrom = currentSize();
            started = startConnection(m_requestedFrom, true);
        });
    }
    if (!started) {
        // Nothing will ever end it otherwise: the manager would keep it downloading.
        step([this] {
            fail(kNSURLErrorCannotConnectToHost, "the request channel pool is not running", false);
        });
    }
    // Blocks until `cleanup` calls `stopWaiting`, after an end or a stop.
    core->waitingFinish();
}

bool CHttpDownloadOperation::startConnection(int64_t from, bool withRange) {
    auto pool = CRequestChannelPoolShell::requestChannelPool();
    if (!pool || !pool->isRunning()) return false;
    URLRequest request(percentEscapeURL(mi()->szContent().value_or("")),
                       URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kTimeout);
    request.setMaxBodyLength(0);
    if (withRange) {
        // Example: with 1000 bytes on disk the header is "bytes=1000-", asking for everything from
        // offset 1000 on.
        request.setValueForHTTPHeaderField("bytes=" + std::to_string(from) + "-", "Range");
        // The rest of the same version, or the whole file (200) when it changed meanwhile.
        if (from > 0)
            if (auto validator = readValidator())
                request.setValueForHTTPHeaderField(*validator, "If-Range");
    }
    auto self = std::static_pointer_cast<CHttpDownloadOperation>(shared_from_this());
    auto connection =
        ::URLConnection::create(std::move(request), std::weak_ptr<URLConnectionDelegate>(self));
    // From now on, events of any earlier connection fail `isCurrent` and are dropped.
    m_current = connection.get();
    // Data is refused until `handleResponse` accepts a reply for this connection.
    m_receiving = false;
    auto core = httpCore();
    bool started = false;
    bool ran = pool->addRequestChannelPoolRunLoop([&](RunLoop& loop) {
        // Storing the connection cancels the previous one, which is how a restart drops the first
        // request.
        core->setURLConnection(connection, &loop);
        connection->scheduleInRunLoop(loop, RunLoopMode::Default);
        started = connection->start();
    });
    // A stop that came meanwhile found no connection to cancel.
    if (core->isRejectRequest()) connection->cancel();
    return ran && started;
}

bool CHttpDownloadOperation::isCurrent(const ::URLConnection* connection) const {
    // Compares addresses only; the pointer is never dereferenced.
    return connection == m_current.load();
}

void CHttpDownloadOperation::connectionDidReceiveResponse(::URLConnection& connection,
                                                          const HTTPURLResponse& response) {
    const ::URLConnection* which = &connection;
    // The response is copied into the step, since the run-loop thread's reference may not outlive
    // the callback.
    step([this, which, response] { handleResponse(which, response); });
}

void CHttpDownloadOperation::connectionDidReceiveData(::URLConnection& connection,
                                                      const Data& data) {
    const ::URLConnection* which = &connection;
    step([this, which, data] {
        if (!isCurrent(which) || !m_receiving) return;
        // Example: total 1000, 900 counted, a 200-byte chunk would reach 1100, so the download
        // fails and the file is discarded.
        if (currentSize() + static_cast<int64_t>(data.size()) > totalSize()) {
            fail(kNSURLErrorBadServerResponse, "more data than announced", true);
            return;
        }
        if (!writeDataToFile(data))
            fail(kNSURLErrorCannotDecodeContentData, std::string("cannot write ") + filePath(),
                 false);
    });
}

void CHttpDownloadOperation::connectionDidFinishLoading(::URLConnection& connection) {
    const ::URLConnection* which = &connection;
    step([this, which] {
        if (!isCurrent(which) || !m_receiving) return;
        if (currentSize() != totalSize()) {
            // Ended short: what arrived stays, and the next attempt asks for the rest.
            fail(kNSURLErrorNetworkConnectionLost, "the connection ended before the whole file",
                 false);
            return;
        }
        // Finished only when the count equals the total exactly.
        endWith(kEndFinished, nullptr, false);
    });
}

void CHttpDownloadOperation::connectionDidFailWithError(::URLConnection& connection,
                                                        const std::shared_ptr<NSError>& error) {
    const ::URLConnection* which = &connection;
    step([this, which, error] {
        // No `m_receiving` check, so a failure before any accepted response still ends the
        // download.
        if (!isCurrent(which)) return;
        endWith(kEndFailed, error, false);
    });
}

namespace {

// "bytes a-b/T" (T may be "*"): first, last and the total (-1 when "*").
bool parseContentRange(const std::string& text, int64_t& first, int64_t& last, int64_t& total) {
    // Example: "bytes 100-199/1000" yields first 100, last 199, total 1000.
    if (text.rfind("bytes ", 0) != 0) return false;
    const std::string rangeText = text.substr(6);
    size_t dash = rangeText.find('-');
    size_t slash = rangeText.find('/');
    if (dash == std::string::npos || slash == std::string::npos || dash > slash) return false;
    auto number = [](const std::string& digits, int64_t& out) {
        // At most 18 digits, so `stoll` cannot overflow a 64-bit value.
        if (digits.empty() || digits.size() > 18) return false;
        for (char c : digits)
            if (c < '0' || c > '9') return false;
        out = std::stoll(digits);
        return true;
    };
    if (!number(rangeText.substr(0, dash), first) ||
        !number(rangeText.substr(dash + 1, slash - dash - 1), last))
        return false;
    const std::string t = rangeText.substr(slash + 1);
    if (t == "*") {
        total = -1;
    } else if (!number(t, total)) {
        return false;
    }
    return first <= last;
}

}  // namespace

// What names this version of the file: its entity tag (a strong one) or, without one, its
// modification date.
std::optional<std::string> CHttpDownloadOperation::validatorOf(const HTTPURLResponse& response) {
    if (auto tag = response.valueForHTTPHeaderField("ETag"); tag && !tag->empty())
        return tag->rfind("W/", 0) == 0 ? std::nullopt : tag;
    if (auto date = response.valueForHTTPHeaderField("Last-Modified"); date && !date->empty())
        return date;
    return std::nullopt;
}

void CHttpDownloadOperation::handleResponse(const ::URLConnection* connection,
                                            const HTTPURLResponse& response) {
    if (!isCurrent(connection)) return;
    const int status = response.statusCode;
    const int64_t length = response.expectedContentLength;
    // A 416 to a resumed request gets one fresh request without a range instead of failing.
    if (status == 416 && m_requestedFrom > 0 && !m_restarted) return restartWithoutRange();
    if (status < 200 || status > 299) {
        // The HTTP status itself becomes the error code.
        return fail(status, HTTPURLResponse::localizedStringForStatusCode(status), false);
    }
    if (length <= 0) return fail(kNSURLErrorBadServerResponse, "no length", false);
    if (status == 206) {
        int64_t first = 0, last = 0, total = 0;
        auto range = response.valueForHTTPHeaderField("Content-Range");
        // Example: asking from 100 with 900 bytes announced, "bytes 100-999/1000" fits: 999-100+1
        // = 900, total 1000 = 100+900, and a stored total of 1000 matches too.
        bool fits = range && parseContentRange(*range, first, last, total) &&
                    first == m_requestedFrom && last - first + 1 == length &&
                    (total < 0 || total == first + length) &&
                    (storedTotal() <= 0 || first == 0 || storedTotal() == first + length);
        if (!fits) {
            // A part that does not fit is retried once without a range; after the restart it fails
            // and the file is discarded.
            if (!m_restarted) return restartWithoutRange();
            return fail(kNSURLErrorBadServerResponse, "a part that does not fit the file", true);
        }
        if (!initFileData(first, first + length))
            return fail(kNSURLErrorCannotDecodeContentData, "cannot open " + filePath(), false);
        // A resumed part keeps the validator already stored; only a part from byte 0 replaces it.
        if (first == 0) keepValidator(validatorOf(response));
    } else {
        // The whole file: it replaces whatever lies on disk.
        if (!initFileData(0, length))
            return fail(kNSURLErrorCannotDecodeContentData, "cannot open " + filePath(), false);
        keepValidator(validatorOf(response));
    }
    // Set last, so data steps queued behind this one write only after the file is ready.
    m_receiving = true;
}

void CHttpDownloadOperation::restartWithoutRange() {
    // Marking the restart first means a second 416 or misfit fails instead of looping.
    m_restarted = true;
    m_requestedFrom = 0;
    // Truncates the file and sets the total to 0 until the new response announces it.
    if (!initFileData(0, 0))
        return fail(kNSURLErrorCannotDecodeContentData, "cannot open " + filePath(), false);
    if (!startConnection(0, false))
        fail(kNSURLErrorCannotConnectToHost, "the request channel pool is not running", false);
}

void CHttpDownloadOperation::fail(int64_t code, std::string text, bool discardFile) {
    // Cleared before cancelling, so data and finish steps of this connection that are still queued
    // are ignored.
    m_receiving = false;
    m_current = nullptr;
    if (auto connection = httpCore()->URLConnection()) connection->cancel();
    endWith(kEndFailed, NSError::errorWithDescription(NSURLErrorDomain, code, std::move(text)),
            discardFile);
}

void CHttpDownloadOperation::cleanup() {
    auto core = httpCore();
    // Late events of the connection are ignored once the transport is being torn down.
    m_current = nullptr;
    core->terminateRequest();
    CRequestChannelPoolShell::removeRequestChannel([core] { return core; });
    CDownloadOperation::cleanup();
}

void CHttpDownloadOperation::stopDownload() {
    // Set first, so `endWith` skips the manager's report and a `main` that has not gone past its
    // check returns early.
    m_stopped = true;
    auto core = httpCore();
    core->terminateRequest();
    // Flushes what arrived; a step that is running finishes first.
    core->dispatchQueueRunType(1, false, [this] { cleanup(); });
}

// --- Socket ---------------------------------------------------------------------------------

void CSocketDownloadOperation::main() {
    CDownloadOperation::main();
    auto fsfile = std::make_shared<CFsfilesObj>();
    const std::string url = mi()->szContent().value_or("");
    // Example: "3/abc/x" gives file version "3" and file id "abc"; with no slash neither is set.
    size_t slash = url.find('/');
    if (slash != std::string::npos) {
        fsfile->setSzFileversion(url.substr(0, slash));
        size_t next = url.find('/', slash + 1);
        fsfile->setSzFileid(url.substr(
            slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1));
    }
    fsfile->setSzFilename(mi()->szTitle().value_or(""));
    fsfile->setNEnterprisenumber(mi()->nEnterprisenumber());
    auto self = std::static_pointer_cast<CSocketDownloadOperation>(shared_from_this());
    // The guard covers creating and starting, so a concurrent `stopDownload` sees either no packet
    // object or one that has started.
    std::lock_guard lock(m_packMutex);
    m_packfile = std::make_shared<CPackFileDown>();
    m_packfile->setM_delegate(std::weak_ptr<CPackFileDownDelegate>(self));
    m_packfile->Start(fsfile);
}

void CSocketDownloadOperation::stopDownload() {
    m_stopped = true;
    {
        std::lock_guard lock(m_packMutex);
        if (m_packfile) m_packfile->Cancel();
    }
    // What arrived reaches the file before it is closed; a step that is running finishes first.
    core()->terminateRequest();
    core()->dispatchQueueRunType(1, false, [this] { cleanup(); });
}

void CSocketDownloadOperation::FileDownloadError(int32_t code,
                                                 const std::shared_ptr<NSError>& error) {
    step([this, code, error] {
        endWith(kEndFailed,
                error ? error : NSError::errorWithDescription("CPackFileDown", code, "failed"),
                false);
    });
}

void CSocketDownloadOperation::FileDownloadFinish() {
    step([this] {
        // Exact total: finished; anything else fails and deletes the file.
        if (currentSize() == totalSize())
            endWith(kEndFinished, nullptr, false);
        else
            endWith(kEndFailed, nullptr, true);
    });
}

int64_t CSocketDownloadOperation::FileLength(int64_t length) {
    // The returned value is the offset the transfer continues from.
    int64_t from = currentSize();
    core()->dispatchQueueRunType(1, true, [&] {
        // Example: 1200 bytes on disk against a length of 1000 cannot be resumed, so the file is
        // restarted empty and 0 is returned.
        if (from > length || !initFileData(from, length)) {
            from = 0;
            initFileData(0, length);
        }
    });
    return from;
}

void CSocketDownloadOperation::FileDownloadPack(const Data& bytes) {
    step([this, bytes] {
        // A write failure ends the download without an error object.
        if (!writeDataToFile(bytes)) endWith(kEndFailed, nullptr, false);
    });
}
