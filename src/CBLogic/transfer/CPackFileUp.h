#pragma once
// Uploads one local file to the enterprise's file server over the gateway protocol's long
// connection, in one of two ways:
//  - the file-server way: a query (14080) describes the file by name, length and MD5; the
//    server answers with the file's address when it holds the whole file, otherwise with its
//    chunk layout and the chunks it holds ("1,3-5"); every missing chunk then goes out
//    (14079), each on a fresh connection, and the reply to the last chunk carries the
//    address. An upload cut off keeps the delivered chunks on the server: the next query
//    lists them and only the rest is sent.
//  - the package way: the server says how many bytes of the file it holds (13959) and the
//    rest goes out in acknowledged packages (13960). It yields no address.
//
// Result codes are the gateway's (1 success, 20001 the server refused, with its error object,
// 30005 failure or cancellation) and this class's own: kFailed (0) for a local failure (no
// bytes, a lost acknowledgement, no address at the end, a reply that makes no sense), and
// kServerCopyLonger when the server holds more of the file than there is here, which a
// resend cannot mend. A reply that makes no sense is refused before anything is sent.
//
// The gateway calls go through the manager's lasting `service`; whoever sets itself as that
// service's delegate receives the progress of the bytes written. Terminating the manager
// (terminateService, from any thread) cancels the exchange in flight and ends the upload.
// Every other operation runs on the caller's thread and blocks until its exchanges are done.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CDataObj.h"
#include "CDictionaryObj.h"
#include "CFsfilesObj.h"
#include "CGUID.h"
#include "CManagerService.h"
#include "CModelBaseObj.h"
#include "NSError.h"
#include "Value.h"

class CPackFileUp : public CManagerService {
public:
    using ErrorPtr = std::shared_ptr<NSError>;
    using Paras = std::optional<ObjectArray<CDictionaryObj>>;
    using Backup = std::optional<ObjectArray<CDataObj>>;
    // (uploaded, the file's address or nothing, the error object of the last call or none)
    using Complete = std::function<void(bool success, const std::optional<std::string>& address,
                                        const ErrorPtr& error)>;

    // The chunk size proposed to the file server, and the size of a package.
    static constexpr int32_t kChunkSize = 51200;
    static constexpr int32_t kPackageSize = 51200;
    static constexpr int32_t kFailed = 0;
    static constexpr int32_t kServerCopyLonger = 40001;

    // Opens the long connection to the context's file server (m_szPip, m_nPport): 1 when
    // connected. When the file-server commands are registered for the HTTP transport no
    // socket is needed: 1 when both are, 0 when only one is.
    int32_t connect();
    // Closes and drops the long connection.
    void close();

    // Asks the server about the file: its name (the file id is the name without extension),
    // the contents' length and MD5 (32 upper-case hex digits), the chunk size kChunkSize and
    // the backup items. The parameters are not sent. The gateway's result code; `output`
    // receives the server's description.
    int32_t queryFSFiles(const std::string& fileName, const Data& fileData, const Backup& backup,
                         const Paras& paras, std::shared_ptr<CFsfilesObj>* output,
                         ErrorPtr* protocolError);
    int32_t queryFSFiles(const std::string& fileName, const Data& fileData, const Paras& paras,
                         std::shared_ptr<CFsfilesObj>* output, ErrorPtr* protocolError);

    // The chunk numbers the reply says the server holds, as decimal texts in the order of
    // its uploaded-chunks text; nothing when the text is empty, or does not read or does not
    // fit the reply's chunk layout.
    static std::optional<std::vector<std::string>> caleUploadChunks(const CFsfilesObj& reply);
    // The bytes the server holds: the held chunks times the chunk size, at most the file's
    // length; 0 when none (or when the reply does not make sense).
    static int64_t caleFileUploadLength(const CFsfilesObj& reply);

    // Sends the chunks the reply does not list as held, in order, each on a new connection.
    // 1 with the address from the last chunk's reply (or, when the last chunk was held
    // already, from a new query that carries the backup items of this manager's last query
    // of the same file name); 20001 or 30005 from a failed chunk; kFailed otherwise. Each
    // chunk is stamped with the device's current time. The parameters are not sent.
    int32_t uploadFSChunksPackage(const CFsfilesObj& reply, const Data& fileData,
                                  const Paras& paras, std::optional<std::string>* address,
                                  ErrorPtr* protocolError);

    // The bytes of the file the server holds (13959), for the package way.
    int32_t getUpLoadFileLength(const _GUID& formid, const std::string& fileName, int32_t fileType,
                                int32_t* fileLength, ErrorPtr* protocolError);
    // Sends the buffer from the offset to its end in packages of kPackageSize, each with a
    // copy of the parameters: 1 when every package was acknowledged by its id (at once when
    // the offset is the buffer's end); 20001 or 30005 from a failed call; kFailed for a wrong
    // acknowledgement; kServerCopyLonger for an offset past the end.
    int32_t upLoadFilePackage(int32_t offset, std::span<const uint8_t> buffer, const Paras& paras,
                              ErrorPtr* protocolError);

    // The whole file-server upload of the file at the local path: connect, query, send the
    // missing chunks, close; then the block, on this thread. For business type 1 the query
    // carries the backup item "biztype" = "0". A web address or a path without a readable
    // file calls the block at once with NO.
    void uploadFileType(int32_t type, const std::string& path, const Complete& complete);
    // uploadFileType with type 0.
    void uploadFile(const std::string& path, const Complete& complete);

private:
    // The file-server commands travel over the HTTP transport.
    static bool usesAlternativeTransport();
    // The backup items of the last query, kept for the query that follows the chunks.
    Backup lastQueryBackup(const std::string& fileName) const;

    mutable std::mutex m_queryMutex;
    std::string m_lastQueryName;
    Backup m_lastQueryBackup;
};
