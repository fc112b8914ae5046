// The senders of the file, file-server and certificate commands.

#include "CCertificateProtocols.h"
#include "CFileProtocols.h"
#include "CFileServerProtocols.h"
#include "CGWService.h"
#include "CProtocolTransformType.h"
#include "ProtocolReply.h"

// Goes out on the service's long connection through longConnectSendProtocol. The service needs a
// channel made by createLongConnectSocketChannel or bound with initWithSocketChannel; with no
// channel at all the exchange reports kNotSent.
int32_t CGWService::getUploadFileLengthSend(int32_t enterprisenumber, const _GUID& formid,
                                            const std::optional<std::string>& fileName,
                                            int32_t fileType,
                                            const std::optional<ObjectArray<CDictionaryObj>>& paras,
                                            int32_t* output, ErrorPtr* protocolError) {
    // The request object holds the arguments; the reply is also read back through it, so its
    // fields end up in output.
    CGetUploadFileLength request(enterprisenumber, formid, fileName, fileType, paras);
    return query(request, output, protocolError, &CGWService::longConnectSendProtocol);
}

int32_t CGWService::uploadFilePackage(const std::shared_ptr<CFilePackageObj>& package,
                                      int32_t* output, ErrorPtr* protocolError) {
    CUploadFilePackage request(package);
    // Zeroed first, so a failed exchange, or a reply that carries no length, leaves 0 rather than
    // the caller's earlier value; readReply starts from this value.
    if (output) *output = 0;
    return query(request, output, protocolError, &CGWService::longConnectSendProtocol);
}

int32_t CGWService::GetFilePathByType(const _GUID& session, int32_t enterptisenumber,
                                      int32_t usernumber, int32_t businesstype,
                                      const std::optional<ObjectArray<CDictionaryObj>>& paras,
                                      std::optional<ObjectArray<CDictionaryObj>>* output,
                                      ErrorPtr* protocolerror) {
    CGetFilePathByType request(session, enterptisenumber, usernumber, businesstype, paras);
    // No sender is named, so query's default sender carries the exchange and the paths come back
    // as an optional list.
    return query(request, output, protocolerror);
}

int32_t CGWService::getDataFiles(int32_t enterprisenumber, int32_t usernumber,
                                 const std::optional<ObjectArray<CDictionaryObj>>& params,
                                 std::optional<ObjectArray<CDataFileObj>>* output,
                                 ErrorPtr* protocolError) {
    CGetDataFiles request(enterprisenumber, usernumber, params);
    return query(request, output, protocolError);
}

// Picks the transport from the request's own transform type. A socket-stream command goes over the
// long connection, and an HTTPS REST one goes through sendProtocol to the provider's REST address.
// Any other type returns kNotSent without writing the request or touching output.
int32_t CGWService::sendFileServerProtocol(CProtocolBase& request, Value* output,
                                           ErrorPtr* protocolError) {
    switch (request.transformType()) {
        case CProtocolTransformType::kSocketStream:
            return longConnectSendProtocol(request, output, protocolError);
        case CProtocolTransformType::kHTTPSREST:
            return sendProtocol(request, output, protocolError);
        default:
            return GatewayResultCode::kNotSent;
    }
}

int32_t CGWService::queryFSFiles(int32_t enterprisenumber, const std::shared_ptr<CFsfilesObj>& file,
                                 const std::optional<ObjectArray<CDataObj>>& paras,
                                 std::shared_ptr<CFsfilesObj>* output, ErrorPtr* protocolerror) {
    CQueryFSFilesProtocol request(enterprisenumber, file, paras);
    // Routed through sendFileServerProtocol, so the same command can travel by socket or by REST,
    // depending on the transform type the protocol object reports.
    return query(request, output, protocolerror, &CGWService::sendFileServerProtocol);
}

int32_t CGWService::uploadFSChunks(int32_t enterprisenumber,
                                   const std::shared_ptr<CFschunksObj>& chunks,
                                   const std::optional<ObjectArray<CDataObj>>& paras,
                                   std::shared_ptr<CFsfilesObj>* output, ErrorPtr* protocolError) {
    // As with queryFSFiles, the transport follows the request's transform type; the reply is read
    // into a files object, not a chunks object.
    CUploadFSChunksProtocol request(enterprisenumber, chunks, paras);
    return query(request, output, protocolError, &CGWService::sendFileServerProtocol);
}

// Both certificate queries name no sender, so query's default sender carries them; on a failed
// exchange output keeps its old value.
int32_t CGWService::GetCertificates(const _GUID& session, int32_t usernumber,
                                    int32_t enterprisenumber,
                                    std::optional<ObjectArray<CCertificateObj>>* output,
                                    ErrorPtr* protocolerror) {
    CGetCertificates request(session, usernumber, enterprisenumber);
    return query(request, output, protocolerror);
}

int32_t CGWService::GetCertificateTime(const _GUID& session, int32_t usernumber,
                                       int32_t enterprisenumber,
                                       const std::optional<ObjectArray<CDictionaryObj>>& param,
                                       std::optional<ObjectArray<CCertificateObj>>* output,
                                       ErrorPtr* protocolerror) {
    CGetCertificateTime request(session, usernumber, enterprisenumber, param);
    return query(request, output, protocolerror);
}

int32_t CGWService::GetFsFilesLengthSSOSend(int32_t /*enterprisenumber*/,
                                            const std::shared_ptr<CFsfilesObj>& /*fsfiles*/) {
    return GatewayResultCode::kNotSent;
}

int32_t CGWService::GetFsFilesLengthSSORecv(ErrorPtr* /*protocolerror*/) {
    return GatewayResultCode::kNotSent;
}

int32_t CGWService::DownloadFsFilesSSOSend(int32_t /*enterptisenumber*/,
                                           const std::shared_ptr<CFsfilesObj>& /*fsfiles*/,
                                           const std::shared_ptr<CFschunksObj>& /*fschunks*/) {
    return GatewayResultCode::kNotSent;
}

int32_t CGWService::DownloadFsFilesSSORecv(ErrorPtr* /*protocolerror*/) {
    return GatewayResultCode::kNotSent;
}
