/*
 * Uploads files to the file server through the service in two ways: by chunks, where a query
 * describes the file and the reply tells which chunks the server holds so only the rest are sent,
 * and by packages, sent from an offset the server reports. Calls go either over a long socket
 * channel or, when a transform type is set for either command, over HTTPS REST, which needs no
 * connecting. uploadFileType ties the chunk way together: connect, read the file, query, then
 * either take the address from the query's reply or send the missing chunks, close and call the
 * completion. The name and backup of the latest query are kept under a mutex so a second query
 * after the chunks can repeat them. Results are the gateway codes kSuccess, kServerError and
 * kNotCompleted, or this class's kFailed and kServerCopyLonger.
 */
#include "CPackFileUp.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "CFilePackageObj.h"
#include "CFileServerProtocols.h"
#include "CFschunksObj.h"
#include "CProtocolTransformType.h"
#include "CWriteLog.h"
#include "Clock.h"
#include "Digest.h"
#include "FileManager.h"
#include "NSStringExtend.h"
#include "Text.h"

namespace {

constexpr int32_t kSuccess = GatewayResultCode::kSuccess;
constexpr int32_t kServerError = GatewayResultCode::kServerError;
constexpr int32_t kNotCompleted = GatewayResultCode::kNotCompleted;

// Every failure line in the log starts with "file upload: ".
void logFailure(const std::string& text) {
    CWriteLog::sharedWriteLog("file upload: " + text);
}

// The result of a call that did not succeed: the server's refusal when it sent an error
// code, the cancellation as it came, any other failure as a local one.
int32_t failureOf(int32_t result, const CPackFileUp::ErrorPtr& error) {
    // An error object with a nonzero code wins: kFailed with error code 7 gives kServerError. With
    // no error or code 0, kNotCompleted is kept and every other result becomes kFailed.
    if (error && error->code() != 0) return kServerError;
    return result == kNotCompleted ? kNotCompleted : CPackFileUp::kFailed;
}

// The chunks a server holds, as sorted ranges that neither overlap nor touch.
class HeldChunks {
public:
    // Reads an uploaded-chunks text ("1,3-5": numbers and ranges, empty items skipped)
    // against a chunk total; nothing when an item does not read or a number is not a chunk.
    static std::optional<HeldChunks> read(std::string_view text, int64_t total) {
        HeldChunks held;
        // Items are split at commas and empty ones skipped, so "1,,3," reads as chunks 1 and 3.
        while (!text.empty()) {
            const size_t comma = text.find(',');
            std::string_view item = text.substr(0, comma);
            text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
            if (item.empty()) continue;
            const size_t dash = item.find('-');
            // "3-5" gives 3 and 5, "4" gives 4 twice; "3-", "-5" and "3-5-7" have a part that does
            // not read, so the whole text is refused.
            auto first = number(item.substr(0, dash));
            auto last = dash == std::string_view::npos ? first : number(item.substr(dash + 1));
            // Chunks are numbered 1 to total: with total 5, "0", "6" or "5-3" refuses the whole
            // text rather than skipping the item.
            if (!first || !last || *first < 1 || *first > *last || *last > total)
                return std::nullopt;
            held.m_listed.emplace_back(*first, *last);
        }
        // m_listed keeps overlaps and text order; m_ranges is sorted and then merged.
        held.m_ranges = held.m_listed;
        std::sort(held.m_ranges.begin(), held.m_ranges.end());
        std::vector<std::pair<int64_t, int64_t>> merged;
        for (const auto& range : held.m_ranges) {
            // Touching ranges merge: [1,2] and [3,5] become [1,5], while [1,2] and [4,4] stay
            // apart; std::max keeps a range that lies inside another, as [2,3] in [1,5].
            if (!merged.empty() && range.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        held.m_ranges = std::move(merged);
        return held;
    }

    bool contains(int64_t chunk) const {
        // Finds the first range starting after the chunk; only the range before it can hold the
        // chunk. With [1,2],[4,6]: chunk 5 lands in [4,6], chunk 3 finds [1,2] ending at 2, so
        // false.
        auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(),
                                   std::pair<int64_t, int64_t>(chunk, INT64_MAX));
        return it != m_ranges.begin() && std::prev(it)->second >= chunk;
    }
    int64_t count() const {
        int64_t total = 0;
        // Summed after merging, so "1-3,2" counts 3 chunks, not 4.
        for (const auto& [first, last] : m_ranges) total += last - first + 1;
        return total;
    }
    // The ranges in the order of the text.
    const std::vector<std::pair<int64_t, int64_t>>& listed() const { return m_listed; }

private:
    // Decimal digits only, in range.
    static std::optional<int64_t> number(std::string_view text) {
        int64_t value = 0;
        // std::from_chars would read a leading '-', so the first character must be a digit; signs
        // and spaces are refused.
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // An overflowing number or trailing characters refuse the item.
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return value;
    }

    std::vector<std::pair<int64_t, int64_t>> m_listed;
    std::vector<std::pair<int64_t, int64_t>> m_ranges;
};

// The chunk layout of a reply, when it makes sense: a positive chunk size and length, and a
// chunk total that is the number of chunks of that size the length needs.
bool layoutFits(const CFsfilesObj& reply) {
    const int64_t size = reply.nChunksize();
    const int64_t length = reply.nLength();
    if (size <= 0 || length <= 0) return false;
    // The total must be the ceiling of length over size: length 10 and size 4 need 3 chunks, so
    // only a total of 3 fits.
    return reply.nChunktotal() == (length + size - 1) / size;
}

// The held chunks of a reply whose layout fits; nothing otherwise.
std::optional<HeldChunks> heldChunksOf(const CFsfilesObj& reply) {
    if (!layoutFits(reply)) return std::nullopt;
    // A reply without an uploaded-chunks text holds no chunks.
    return HeldChunks::read(reply.szUploadchunks().value_or(""), reply.nChunktotal());
}

int32_t contextEnterprise() {
    auto context = CContext::GetContext();
    // Without a context the enterprise number is 0.
    return context ? context->m_nEnterprisenumber() : 0;
}

}  // namespace

// --- The connection ------------------------------------------------------------------------

bool CPackFileUp::usesAlternativeTransport() {
    // Type 0 for both commands means the socket channel; any other type for either one switches
    // both to the other transport.
    return CProtocolTransformType::getTransformType(CQueryFSFilesProtocol::kCommandID) != 0 ||
           CProtocolTransformType::getTransformType(CUploadFSChunksProtocol::kCommandID) != 0;
}

int32_t CPackFileUp::connect() {
    if (usesAlternativeTransport()) {
        // Only HTTPS REST for both commands is accepted: one of them on 0 or on another type makes
        // the connection fail.
        const bool bothOverHTTP =
            CProtocolTransformType::getTransformType(CQueryFSFilesProtocol::kCommandID) ==
                CProtocolTransformType::kHTTPSREST &&
            CProtocolTransformType::getTransformType(CUploadFSChunksProtocol::kCommandID) ==
                CProtocolTransformType::kHTTPSREST;
        return bothOverHTTP ? kSuccess : kFailed;
    }
    auto context = CContext::GetContext();
    if (!context) return kFailed;
    // Opens the long socket channel to the context's address and port; no context is a failure.
    return service()->createLongConnectSocketChannel(context->m_szPip(), context->m_nPport())
               ? kSuccess
               : kFailed;
}

void CPackFileUp::close() {
    // The other transport has no channel to close.
    if (usesAlternativeTransport()) return;
    service()->closeLongConnectSocketChannel();
}

// --- The file-server way --------------------------------------------------------------------

int32_t CPackFileUp::queryFSFiles(const std::string& fileName, const Data& fileData,
                                  const Backup& backup, const Paras& /*paras*/,
                                  std::shared_ptr<CFsfilesObj>* output, ErrorPtr* protocolError) {
    // The length is stored as int32_t, so a larger file is refused before the cast.
    if (fileData.size() > static_cast<size_t>(INT32_MAX)) {
        logFailure(fileName + " is too long to describe");
        return kFailed;
    }
    auto file = std::make_shared<CFsfilesObj>();
    // The file id is the name without its extension, "a.png" giving "a".
    file->setSzFileid(text::stringByDeletingPathExtension(fileName));
    file->setSzFilename(fileName);
    file->setNEnterprisenumber(contextEnterprise());
    // The digest is the uppercase hex MD5 of the whole contents.
    file->setSzMD5(md5Hex(fileData, HexCase::Upper));
    file->setNLength(static_cast<int32_t>(fileData.size()));
    file->setNChunksize(kChunkSize);
    file->setBackup(backup);
    {
        // Only the latest query is kept: a later query on the same object under another name
        // replaces it.
        std::lock_guard lock(m_queryMutex);
        m_lastQueryName = fileName;
        m_lastQueryBackup = backup;
    }
    // The paras argument is not sent; the service gets no extra fields.
    return service()->queryFSFiles(contextEnterprise(), file, std::nullopt, output, protocolError);
}

CPackFileUp::Backup CPackFileUp::lastQueryBackup(const std::string& fileName) const {
    std::lock_guard lock(m_queryMutex);
    // A name other than the latest query's gets no backup.
    return m_lastQueryName == fileName ? m_lastQueryBackup : std::nullopt;
}

int32_t CPackFileUp::queryFSFiles(const std::string& fileName, const Data& fileData,
                                  const Paras& paras, std::shared_ptr<CFsfilesObj>* output,
                                  ErrorPtr* protocolError) {
    // Queries without a backup.
    return queryFSFiles(fileName, fileData, std::nullopt, paras, output, protocolError);
}

std::optional<std::vector<std::string>> CPackFileUp::caleUploadChunks(const CFsfilesObj& reply) {
    // Expands the ranges in text order, keeping repeats: "3-5,1" gives "3","4","5","1". Nothing
    // when the layout does not fit, the text is refused or no chunk is held.
    auto held = heldChunksOf(reply);
    if (!held || held->listed().empty()) return std::nullopt;
    std::vector<std::string> numbers;
    for (const auto& [first, last] : held->listed())
        for (int64_t n = first; n <= last; ++n) numbers.push_back(std::to_string(n));
    return numbers;
}

int64_t CPackFileUp::caleFileUploadLength(const CFsfilesObj& reply) {
    auto held = heldChunksOf(reply);
    if (!held) return 0;
    // Counts each held chunk at full size, capped at the length: length 10, size 4 and "1-3" give
    // 12, capped to 10; a reply whose layout does not fit gives 0.
    return std::min<int64_t>(held->count() * reply.nChunksize(), reply.nLength());
}

int32_t CPackFileUp::uploadFSChunksPackage(const CFsfilesObj& reply, const Data& fileData,
                                           const Paras& /*paras*/,
                                           std::optional<std::string>* address,
                                           ErrorPtr* protocolError) {
    const int64_t total = reply.nChunktotal();
    const int64_t size = reply.nChunksize();
    const int64_t length = reply.nLength();
    if (total < 1 || fileData.empty()) return kFailed;
    // The chunks are cut from this data by the reply's offsets, so its length must be the one the
    // server describes.
    if (length != static_cast<int64_t>(fileData.size())) {
        logFailure("the server describes " + std::to_string(length) + " bytes, the file has " +
                   std::to_string(fileData.size()));
        return kFailed;
    }
    auto held = heldChunksOf(reply);
    if (!held) {
        logFailure("refused chunk layout: total " + std::to_string(total) + ", size " +
                   std::to_string(size) + ", held \"" + reply.szUploadchunks().value_or("") + "\"");
        return kFailed;
    }

    const int32_t enterprise = contextEnterprise();
    bool sent = false;
    // Chunks go from 1 to total, held ones skipped; isCanRequest is checked before each send, and
    // a cancel answers kNotCompleted.
    for (int64_t n = 1; n <= total; ++n) {
        if (held->contains(n)) continue;
        if (!isCanRequest()) return kNotCompleted;
        // Every chunk goes over a connection of its own.
        close();
        connect();
        // Length 10, size 4, chunk 3: offset 8, count 2, range text "8-10", whose end is the
        // offset plus the count.
        const int64_t offset = (n - 1) * size;
        const int64_t count = std::min(size, length - offset);
        auto chunk = std::make_shared<CFschunksObj>();
        chunk->setSzFileid(reply.szFileid());
        chunk->setSzFilename(reply.szFilename());
        chunk->setNChunknum(static_cast<int32_t>(n));
        chunk->setSzChunkrange(std::to_string(offset) + "-" + std::to_string(offset + count));
        chunk->setData(Data(fileData.begin() + offset, fileData.begin() + offset + count));
        chunk->setUploadtime(Date{Clock::now()});

        std::shared_ptr<CFsfilesObj> output;
        ErrorPtr error;
        const int32_t result =
            service()->uploadFSChunks(enterprise, chunk, std::nullopt, &output, &error);
        // Each chunk's error replaces the one before, so the caller sees the latest chunk's error,
        // or none.
        if (protocolError) *protocolError = error;
        if (result != kSuccess) return failureOf(result, error);
        sent = true;
        // The reply to the last chunk must carry the address; without it the upload fails even
        // though every chunk was sent.
        if (n == total) {
            if (output && !output->szUrl().value_or("").empty()) {
                if (address) *address = output->szUrl();
                return kSuccess;
            }
            logFailure("no address after the last chunk of " + reply.szFilename().value_or(""));
            return kFailed;
        }
    }
    // Nothing sent means every chunk was held already; reaching the loop's end after sending means
    // the last chunk was among the held ones.
    if (!sent) return kFailed;

    // The last chunk was on the server already, so no chunk reply carried the address: the
    // server's description of the now complete file does.
    std::shared_ptr<CFsfilesObj> complete;
    ErrorPtr error;
    const std::string name = reply.szFilename().value_or("");
    const int32_t result =
        queryFSFiles(name, fileData, lastQueryBackup(name), std::nullopt, &complete, &error);
    if (protocolError) *protocolError = error;
    if (result != kSuccess) return failureOf(result, error);
    if (!complete || complete->szUrl().value_or("").empty()) {
        logFailure("no address for the complete " + reply.szFilename().value_or(""));
        return kFailed;
    }
    if (address) *address = complete->szUrl();
    return kSuccess;
}

// --- The package way ------------------------------------------------------------------------

int32_t CPackFileUp::getUpLoadFileLength(const _GUID& formid, const std::string& fileName,
                                         int32_t fileType, int32_t* fileLength,
                                         ErrorPtr* protocolError) {
    // Asks the server how much of the file it holds, for the enterprise of the context.
    return service()->getUploadFileLengthSend(contextEnterprise(), formid, fileName, fileType,
                                              std::nullopt, fileLength, protocolError);
}

int32_t CPackFileUp::upLoadFilePackage(int32_t offset, std::span<const uint8_t> buffer,
                                       const Paras& paras, ErrorPtr* protocolError) {
    if (buffer.size() > static_cast<size_t>(INT32_MAX)) {
        logFailure("a buffer of " + std::to_string(buffer.size()) + " bytes is too long");
        return kFailed;
    }
    const int64_t length = static_cast<int64_t>(buffer.size());
    // The offset is what the server holds: equal to the buffer's length means nothing is left to
    // send.
    if (offset == length) return kSuccess;
    if (offset > length) {
        logFailure("the server holds " + std::to_string(offset) + " bytes of a file of " +
                   std::to_string(length));
        // The server holding more bytes than the buffer has gets its own code, kServerCopyLonger.
        return kServerCopyLonger;
    }
    if (offset < 0) {
        logFailure("refused held length " + std::to_string(offset));
        return kFailed;
    }
    // A ceiling: with package size P, 2P + 1 remaining bytes need 3 packages, the last of 1 byte.
    const int64_t packages = (length - offset + kPackageSize - 1) / kPackageSize;
    for (int64_t k = 0; k < packages; ++k) {
        if (!isCanRequest()) return kNotCompleted;
        const int64_t start = offset + k * kPackageSize;
        const auto count = static_cast<int32_t>(std::min<int64_t>(length - start, kPackageSize));
        // Each package carries the file length, the number of packages in this call, its 1-based
        // id within this call, its length and the paras as backup fields.
        auto package = std::make_shared<CFilePackageObj>();
        package->setNFilelength(static_cast<int32_t>(length));
        package->setNPackagenum(static_cast<int32_t>(packages));
        package->setNPackageid(static_cast<int32_t>(k + 1));
        package->setNPackagelength(count);
        package->setBtPackagecontent(buffer.data() + start);
        package->setNPackagecontentLength(count);
        package->setArBackupfield(paras);

        int32_t acknowledged = 0;
        ErrorPtr error;
        const int32_t result = service()->uploadFilePackage(package, &acknowledged, &error);
        if (protocolError) *protocolError = error;
        if (result != kSuccess) return failureOf(result, error);
        // The server must acknowledge exactly this package's id; any other number stops the
        // upload.
        if (acknowledged != k + 1) {
            logFailure("package " + std::to_string(k + 1) + " acknowledged as " +
                       std::to_string(acknowledged));
            return kFailed;
        }
    }
    return kSuccess;
}

// --- The one-call upload --------------------------------------------------------------------

void CPackFileUp::uploadFileType(int32_t type, const std::string& path, const Complete& complete) {
    // Callers may pass no completion; each path below still returns through finish.
    auto finish = [&](bool success, const std::optional<std::string>& address,
                      const ErrorPtr& error) {
        if (complete) complete(success, address, error);
    };
    // URLs and paths that are not files are refused before connecting.
    if (NSStringExtend::isHttpString(path) || !FileManager::isFile(path))
        return finish(false, std::nullopt, nullptr);
    if (connect() != kSuccess) {
        // Closed even after a failed connect.
        close();
        return finish(false, std::nullopt, nullptr);
    }
    std::optional<Data> contents = FileManager::readFile(path);
    if (!contents) {
        logFailure("cannot read " + path);
        close();
        return finish(false, std::nullopt, nullptr);
    }
    Backup backup;
    // Type 1 adds the backup field biztype "0"; every other type sends none.
    if (type == 1) backup = ObjectArray<CDataObj>{CDataObj::initWithItemkey("biztype", "0")};

    std::shared_ptr<CFsfilesObj> reply;
    ErrorPtr error;
    std::optional<std::string> address;
    bool success = false;
    // The server knows the file by its last path component, "/x/a.png" giving "a.png".
    const int32_t result = queryFSFiles(text::lastPathComponent(path), *contents, backup,
                                        std::nullopt, &reply, &error);
    if (result == kSuccess && reply) {
        // A reply that already has an address ends the upload without sending chunks.
        if (!reply->szUrl().value_or("").empty()) {
            address = reply->szUrl();
            success = true;
        } else {
            // The query's error is dropped so that only the chunk upload's error is reported.
            error = nullptr;
            success = uploadFSChunksPackage(*reply, *contents, std::nullopt, &address, &error) ==
                      kSuccess;
        }
    }
    close();
    // The address goes out only on success; the error goes out either way, possibly null.
    finish(success, success ? address : std::nullopt, error);
}

void CPackFileUp::uploadFile(const std::string& path, const Complete& complete) {
    // Type 0 means no backup field.
    uploadFileType(0, path, complete);
}
