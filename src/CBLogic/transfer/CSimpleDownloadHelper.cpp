/*
 * Downloads one URL into a file as a channel of the request channel pool.
 * startReceiveWaitUntilDone hands startConnection to a pool run loop and blocks in waitingFinish.
 * Each connection event is passed to dispatchQueueRunType: a response claims and opens a temporary
 * file, data is appended and flushed, and a finish renames that file onto the target. Every ending
 * goes through stopReceiveWithStatus, which acts once, reports, cancels the connection and calls
 * stopWaiting. Temporary names live in a mutex-guarded process-wide set, so concurrent transfers
 * never share one, and delegate calls are posted to a separate delegate queue.
 */
#include "CSimpleDownloadHelper.h"

#include <filesystem>
#include <set>

#include "CDispatchQueueWrapper.h"
#include "CRequestChannelPool.h"
#include "RunLoop.h"

namespace {

// The numeric code is appended to the fixed prefix; code 7 gives the prefix followed by "7".
std::string connectionErrorText(int64_t code) {
    return "网络连接错误：" + std::to_string(code);
}

// The temporary files running transfers write, each by its absolute, normal form.
std::mutex g_temporaryMutex;
// Entries are added only by claimTemporaryPath and removed by releaseTemporaryPath, both under
// g_temporaryMutex.
std::set<std::string> g_temporaryPaths;

// Normalizing makes "dir/./a.tmp" and "dir/a.tmp" one key; if absolute() fails, the path as given
// is normalized instead.
std::string temporaryKey(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// "<target>.tmp" when no running transfer writes it, else "<target>.<n>.tmp" with the
// smallest n that none writes; the name is taken until it is released.
std::string claimTemporaryPath(const std::string& target) {
    // The lock covers the whole search, so two claims cannot both find the same name free.
    std::lock_guard lock(g_temporaryMutex);
    for (size_t n = 0;; ++n) {
        std::string path = target + (n == 0 ? "" : "." + std::to_string(n)) + ".tmp";
        // Example: target "a.bin" with "a.bin.tmp" already held tries n=1 and returns
        // "a.bin.1.tmp".
        if (g_temporaryPaths.insert(temporaryKey(path)).second) return path;
    }
}

}  // namespace

std::shared_ptr<CSimpleDownloadHelper> CSimpleDownloadHelper::initWithUrl(
    std::string url, std::string path, std::weak_ptr<CSimpleDownloadHelperDelegate> delegate) {
    // Built with make_shared because self() relies on shared_from_this, which needs a shared
    // owner.
    auto helper = std::make_shared<CSimpleDownloadHelper>();
    helper->_urlString = std::move(url);
    helper->_filePath = std::move(path);
    helper->_delegate = std::move(delegate);
    return helper;
}

// Two distinct queue wrappers: one only for delegate calls, the other handed to
// setDispatchQueueWrapper.
CSimpleDownloadHelper::CSimpleDownloadHelper()
    : _delegateQueue(std::make_shared<CDispatchQueueWrapper>("")) {
    setDispatchQueueWrapper(std::make_shared<CDispatchQueueWrapper>(""));
}

// No rename happens here, and the temporary file stays on disk; only its name is freed for reuse.
CSimpleDownloadHelper::~CSimpleDownloadHelper() {
    if (_connection) _connection->cancel();
    if (_fileStream) std::fclose(_fileStream);
    releaseTemporaryPath();
}

std::shared_ptr<CSimpleDownloadHelper> CSimpleDownloadHelper::self() {
    return std::static_pointer_cast<CSimpleDownloadHelper>(shared_from_this());
}

Value CSimpleDownloadHelper::attachment() const {
    std::lock_guard lock(m_fieldsMutex);
    return _attachment;
}

void CSimpleDownloadHelper::setAttachment(Value attachment) {
    std::lock_guard lock(m_fieldsMutex);
    _attachment = std::move(attachment);
}

int64_t CSimpleDownloadHelper::fileTotalSize() const {
    std::lock_guard lock(m_fieldsMutex);
    return _fileTotalSize;
}

int64_t CSimpleDownloadHelper::fileWrittenSize() const {
    std::lock_guard lock(m_fieldsMutex);
    return _fileWrittenSize;
}

std::shared_ptr<CSimpleDownloadHelperDelegate> CSimpleDownloadHelper::delegate() const {
    std::shared_ptr<CSimpleDownloadHelperDelegate> d;
    // Read on the delegate queue, so it is ordered with setDelegate and with calls already posted.
    _delegateQueue->dispatchThreadSync([&] { d = _delegate.lock(); });
    return d;
}

void CSimpleDownloadHelper::setDelegate(std::weak_ptr<CSimpleDownloadHelperDelegate> delegate) {
    _delegateQueue->dispatchThreadSync([&] { _delegate = std::move(delegate); });
}

void CSimpleDownloadHelper::tellDelegate(std::function<void(CSimpleDownloadHelperDelegate&)> call) {
    // The strong self capture keeps the helper alive until the call runs; a delegate that is gone
    // by then is skipped.
    _delegateQueue->dispatchThreadAsync([s = self(), call = std::move(call)] {
        if (auto d = s->_delegate.lock()) call(*d);
    });
}

// --- Running -------------------------------------------------------------------------------

bool CSimpleDownloadHelper::startReceiveWaitUntilDone() {
    tellDelegate([s = self()](auto& d) { d.simpleDownloadHelperWillStartConnect(*s); });
    auto pool = channelPool();
    // Not taken when isCanRequest() is false, there is no pool, or the pool refuses the run-loop
    // block.
    const bool taken =
        isCanRequest() && pool && pool->addRequestChannelPoolRunLoop([s = self()](RunLoop& loop) {
            s->startConnection(loop);
        });
    if (!taken) {
        // Nothing would ever end the wait: the task fails now and frees its slot.
        dispatchQueueRunType(0, false, [s = self()] {
            s->stopReceiveWithStatus(connectionErrorText(kNSURLErrorCannotConnectToHost));
        });
    }
    // Returns only after stopWaiting, which stopReceiveWithStatus calls last, so every path must
    // end there.
    waitingFinish();
    return taken;
}

void CSimpleDownloadHelper::startConnection(RunLoop& loop) {
    // The rewriting asks the delegate, so it is done before the work queue is entered.
    std::string url = _urlString;
    // delegate() waits on the delegate queue.
    if (auto d = delegate()) url = d->simpleDownloadHelperNeedEncryptURL(*this, url);
    dispatchQueueRunType(1, true, [&] {
        // A cancel that already ended the task, or an existing connection, makes this a no-op.
        if (m_stopped || _connection) return;
        URLRequest request(percentEscapeURL(url),
                           URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kTimeout);
        request.setMaxBodyLength(0);  // streamed to disk
        // The connection gets only a weak pointer, so it does not keep the helper alive.
        _connection =
            URLConnection::create(std::move(request), std::weak_ptr<URLConnectionDelegate>(self()));
        // Kept so stopReceiveWithStatus can unschedule the connection from the same loop.
        m_loop = &loop;
        _connection->scheduleInRunLoop(loop, RunLoopMode::Default);
        if (!_connection->start()) stopReceiveWithStatus(connectionErrorText(kNSURLErrorBadURL));
    });
}

void CSimpleDownloadHelper::cancelRequest() {
    terminateRequest();
}

// The flag is ignored; a cancel is always queued and true returned, and stopReceiveWithStatus
// drops it if the task already ended.
bool CSimpleDownloadHelper::terminateSelfRequest(bool) {
    dispatchQueueRunType(0, false, [s = self()] { s->stopReceiveWithStatus(kCancelStatus); });
    return true;
}

// --- Connection events ---------------------------------------------------------------------

void CSimpleDownloadHelper::connectionDidReceiveResponse(URLConnection&,
                                                         const HTTPURLResponse& response) {
    dispatchQueueRunType(0, true, [s = self(), response] {
        if (s->m_stopped) return;
        // Only 2xx passes; a 404 ends the task with the status code in the text.
        if (response.statusCode < 200 || response.statusCode > 299) {
            s->stopReceiveWithStatus("网络错误 " + std::to_string(response.statusCode));
            return;
        }
        {
            std::lock_guard lock(s->m_fieldsMutex);
            // Stored before the delegate is told, so fileTotalSize() already matches when the call
            // arrives.
            s->_fileTotalSize = response.expectedContentLength;
        }
        const int64_t total = response.expectedContentLength;
        s->tellDelegate([s, total](auto& d) { d.simpleDownloadHelperFileTotalSize(*s, total); });
        s->receiveDidStart();
    });
}

void CSimpleDownloadHelper::receiveDidStart() {
    if (_filePath.empty()) {
        stopReceiveWithStatus("保存路径不存在");
        return;
    }
    // Any earlier stream and name are released before a new name is claimed.
    closeFileStream();
    releaseTemporaryPath();
    m_temporaryPath = claimTemporaryPath(_filePath);
    // "wb" truncates a ".tmp" left by an earlier failed or cancelled run instead of appending to
    // it.
    _fileStream = std::fopen(m_temporaryPath.c_str(), "wb");
    if (!_fileStream) {
        stopReceiveWithStatus("写文件失败！");
        return;
    }
    _netStatus = kStatusReceiving;
    tellDelegate([s = self()](auto& d) { d.simpleDownloadHelperDidStartConnect(*s); });
}

void CSimpleDownloadHelper::connectionDidReceiveData(URLConnection&, const Data& data) {
    dispatchQueueRunType(0, true, [s = self(), data] {
        // Data arriving before the file is open or after the task stopped is dropped.
        if (s->m_stopped || !s->_fileStream) return;
        // Each piece goes to the disk as it comes, so that a cancel leaves what arrived.
        if (!data.empty() &&
            (std::fwrite(data.data(), 1, data.size(), s->_fileStream) != data.size() ||
             std::fflush(s->_fileStream) != 0)) {
            s->stopReceiveWithStatus("写文件失败！");
            return;
        }
        int64_t total = 0, written = 0;
        {
            std::lock_guard lock(s->m_fieldsMutex);
            // Example: total 1000 with chunks of 400 and 600 reports 400/1000, then 1000/1000.
            s->_fileWrittenSize += static_cast<int64_t>(data.size());
            total = s->_fileTotalSize;
            written = s->_fileWrittenSize;
        }
        s->tellDelegate([s, total, written](auto& d) {
            d.simpleDownloadHelperFileTotalSizeFileWrittenSize(*s, total, written);
        });
    });
}

void CSimpleDownloadHelper::connectionDidFinishLoading(URLConnection&) {
    dispatchQueueRunType(0, true, [s = self()] {
        if (s->m_stopped) return;
        // Buffered bytes that cannot reach the disk are a failed write, not a finish.
        const bool flushed = s->_fileStream && std::fflush(s->_fileStream) == 0;
        s->closeFileStream();
        if (!flushed) {
            s->stopReceiveWithStatus("写文件失败！");
            return;
        }
        std::error_code error;
        // The error_code overload reports failure instead of throwing; rename replaces an existing
        // target.
        std::filesystem::rename(s->m_temporaryPath, s->_filePath, error);
        s->stopReceiveWithStatus(error ? std::optional<std::string>("写文件失败！") : std::nullopt);
    });
}

void CSimpleDownloadHelper::connectionDidFailWithError(URLConnection&,
                                                       const std::shared_ptr<NSError>& error) {
    // A null error is reported with the unknown-error code.
    const int64_t code = error ? error->code() : kNSURLErrorUnknown;
    dispatchQueueRunType(0, true, [s = self(), code] {
        if (!s->m_stopped) s->stopReceiveWithStatus(connectionErrorText(code));
    });
}

// --- Stopping ------------------------------------------------------------------------------

void CSimpleDownloadHelper::stopReceiveWithStatus(const std::optional<std::string>& status) {
    // The first ending wins; a finish, failure or cancel arriving later does nothing.
    if (m_stopped) return;
    m_stopped = true;
    receiveDidStopWithStatus(status);
    if (_connection) {
        _connection->cancel();
        if (m_loop) _connection->unscheduleFromRunLoop(*m_loop, RunLoopMode::Default);
    }
    closeFileStream();
    // What arrived stays in "<target>.tmp"; the numbered file of a transfer that ran beside
    // another to the same target is nobody's to resume and goes with the transfer.
    if (status && !m_temporaryPath.empty() && m_temporaryPath != _filePath + ".tmp") {
        std::error_code error;
        std::filesystem::remove(m_temporaryPath, error);
    }
    releaseTemporaryPath();
    // Last, so the waiting caller resumes only after the connection, the file and the name are
    // released.
    stopWaiting();
}

void CSimpleDownloadHelper::receiveDidStopWithStatus(const std::optional<std::string>& status) {
    auto s = self();
    if (!status) {
        // The status is set before the call is posted, so the delegate already sees the final
        // value.
        _netStatus = kStatusFinished;
        tellDelegate([s](auto& d) { d.simpleDownloadHelperFinishLoading(*s); });
    } else if (*status == kCancelStatus) {
        _netStatus = kStatusCancelled;
        tellDelegate([s](auto& d) { d.simpleDownloadHelperCancelRequest(*s); });
    } else {
        _netStatus = kStatusFailed;
        auto error = NSError::errorWithDomain(*status, 0);
        tellDelegate([s, error](auto& d) { d.simpleDownloadHelperError(*s, error); });
    }
}

void CSimpleDownloadHelper::releaseTemporaryPath() {
    if (m_temporaryPath.empty()) return;
    std::lock_guard lock(g_temporaryMutex);
    g_temporaryPaths.erase(temporaryKey(m_temporaryPath));
    m_temporaryPath.clear();
}

void CSimpleDownloadHelper::closeFileStream() {
    if (!_fileStream) return;
    std::fclose(_fileStream);
    // Cleared so the later calls from stopReceiveWithStatus and the destructor do not close it
    // twice.
    _fileStream = nullptr;
}
