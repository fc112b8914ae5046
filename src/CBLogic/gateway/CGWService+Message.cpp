// The senders of the message, contact and information commands.

#include "CContactProtocols.h"
#include "CGWService.h"
#include "CInformationProtocols.h"
#include "CMessageProtocols.h"
#include "ProtocolReply.h"

int32_t CGWService::GetMessageList(const _GUID& /*session*/, int32_t usernumber,
                                   std::optional<ObjectArray<CMessageInstanceObj>>* output,
                                   ErrorPtr* protocolerror) {
    // The session argument is ignored: the request is built from the user number alone, and
    // query's default sender carries it.
    CMessageManagerProtocol request(usernumber);
    return query(request, output, protocolerror);
}

int32_t CGWService::ReplyMessageInstance(
    const _GUID& session, int32_t usernumber,
    const std::optional<std::vector<std::shared_ptr<CGUID>>>& messageid,
    const std::optional<std::vector<int32_t>>& status, int32_t* output, ErrorPtr* protocolerror) {
    // The message ids and statuses are handed to the request unchanged as two separate optional
    // lists; what an absent list becomes on the wire is decided by CReplyMessageInstance.
    CReplyMessageInstance request(session, usernumber, messageid, status);
    return query(request, output, protocolerror);
}

int32_t CGWService::submitCircleMessage(const std::shared_ptr<CMessageInstanceObj>& message,
                                        const std::optional<ObjectArray<CDataObj>>& dataObj,
                                        std::optional<ObjectArray<CDataObj>>* output,
                                        ErrorPtr* protocolError) {
    CSubmitCircleMessageProtocol request(message, dataObj);
    // Sent through sendProtocol, so the address comes from the endpoint provider by command id.
    // With no provider, or no address for this command, a socket or REST request returns
    // kNotCompleted and nothing goes out.
    return query(request, output, protocolError, &CGWService::sendProtocol);
}

int32_t CGWService::notifyMessage(const std::optional<std::vector<int32_t>>& receiver,
                                  const std::shared_ptr<CMessageInstanceObj>& messageInstanceObj,
                                  const std::optional<ObjectArray<CDataObj>>& dataObj,
                                  std::optional<ObjectArray<CDataObj>>* output,
                                  ErrorPtr* protocolError) {
    // Shares the route of submitCircleMessage; the receiver list, message and data go into one
    // request, and the reply's data objects come back in output.
    CNotifyMessageProtocol request(receiver, messageInstanceObj, dataObj);
    return query(request, output, protocolError, &CGWService::sendProtocol);
}

int32_t CGWService::SynchronizeDownload(const _GUID& session, int32_t usernumber,
                                        const std::optional<std::string>& treamane, bool getdetial,
                                        std::optional<ObjectArray<CContactObj>>* output,
                                        ErrorPtr* protocolerror) {
    // treamane and getdetial are passed into the request as they stand; query's default sender
    // carries it.
    CSynchronizeDownloadProtocol request(session, usernumber, treamane, getdetial);
    return query(request, output, protocolerror);
}

int32_t CGWService::GetEntContactsByCondition2(
    const _GUID& session, int32_t usernumber, int32_t enterprisenumber,
    const std::optional<ObjectArray<CDictionaryObj>>& condition, int32_t pageindex,
    int32_t pagesize, std::optional<ObjectArray<CContactObj>>* output, ErrorPtr* protocolerror) {
    // Page index and size are copied into the request without checks, so zero or negative values
    // reach the server as given.
    CGetEntContactsByCondition request(session, usernumber, enterprisenumber, condition, pageindex,
                                       pagesize);
    return query(request, output, protocolerror);
}

// Forwards every argument unchanged to GetEntContactsByCondition2, so both names behave alike,
// paging included.
int32_t CGWService::GetEntContactsByCondition(
    const _GUID& session, int32_t usernumber, int32_t enterprisenumber,
    const std::optional<ObjectArray<CDictionaryObj>>& condition, int32_t pageindex,
    int32_t pagesize, std::optional<ObjectArray<CContactObj>>* output, ErrorPtr* protocolerror) {
    return GetEntContactsByCondition2(session, usernumber, enterprisenumber, condition, pageindex,
                                      pagesize, output, protocolerror);
}

int32_t CGWService::GetEntContactsCountByCondition2(
    const _GUID& session, int32_t usernumber, int32_t enterprisenumber,
    const std::optional<ObjectArray<CDictionaryObj>>& condition, int32_t* output,
    ErrorPtr* protocolerror) {
    CGetEntContactsCountByCondition request(session, usernumber, enterprisenumber, condition);
    return query(request, output, protocolerror);
}

// Forwards to GetEntContactsCountByCondition2, which does the work. Output is not zeroed on this
// path, so a reply of the header alone leaves it as the caller set it.
int32_t CGWService::GetEntContactsCountByCondition(
    const _GUID& session, int32_t usernumber, int32_t enterprisenumber,
    const std::optional<ObjectArray<CDictionaryObj>>& condition, int32_t* output,
    ErrorPtr* protocolerror) {
    return GetEntContactsCountByCondition2(session, usernumber, enterprisenumber, condition, output,
                                           protocolerror);
}

int32_t CGWService::GetEntOrgByUser(const _GUID& session, int32_t usernumber,
                                    int32_t enterprisenumber,
                                    std::optional<ObjectArray<CDirectoryObj>>* output,
                                    ErrorPtr* protocolerror) {
    CGetEntOrgByUser request(session, usernumber, enterprisenumber);
    return query(request, output, protocolerror);
}

// Here the numbered name forwards to GetEntOrgByUser, which builds the request.
int32_t CGWService::GetEntOrgByUser2(const _GUID& session, int32_t usernumber,
                                     int32_t enterprisenumber,
                                     std::optional<ObjectArray<CDirectoryObj>>* output,
                                     ErrorPtr* protocolerror) {
    return GetEntOrgByUser(session, usernumber, enterprisenumber, output, protocolerror);
}

int32_t CGWService::GetInfoDirectoryArrayByNode(const _GUID& session, int32_t enterprisenumber,
                                                const std::optional<std::string>& nodecode,
                                                std::optional<ObjectArray<CDirectoryObj>>* output,
                                                ErrorPtr* protocolerror) {
    CGetDirectoryArrayByNode request(session, enterprisenumber, nodecode);
    return query(request, output, protocolerror);
}

// The info calls take the enterprise number before the user number, unlike the contact calls. Both
// are plain int32_t, so swapped arguments still compile.
int32_t CGWService::GetInfoFileList(const _GUID& session, int32_t enterprisenumber,
                                    int32_t usernumber,
                                    std::optional<ObjectArray<CInfoFileObj>>* output,
                                    ErrorPtr* protocolerror) {
    CGetInfoFileListProtocol request(session, enterprisenumber, usernumber);
    return query(request, output, protocolerror);
}

int32_t CGWService::GetInfoNotiList(const _GUID& session, int32_t enterprisenumber,
                                    int32_t usernumber,
                                    std::optional<ObjectArray<CInfoNotiObj>>* output,
                                    ErrorPtr* protocolerror) {
    CGetInfoNotiListProtocol request(session, enterprisenumber, usernumber);
    return query(request, output, protocolerror);
}

int32_t CGWService::GetInfoNoticationDetail(const _GUID& session, int32_t enterprisenumber,
                                            int32_t usernumber, const _GUID& infonotiid,
                                            std::shared_ptr<CInfoNotiDetailObj>* output,
                                            ErrorPtr* protocolerror) {
    // The detail comes back as one object, not a list; if the exchange fails, output keeps its old
    // pointer.
    CGetInfoNoticationDetailProtocol request(session, enterprisenumber, usernumber, infonotiid);
    return query(request, output, protocolerror);
}

int32_t CGWService::GetInfoNotiCommentCount(const _GUID& session, int32_t enterprisenumber,
                                            int32_t usernumber, const _GUID& infonotiid,
                                            int32_t* output, ErrorPtr* protocolerror) {
    CGetInfoNotiCommentCountProtocol request(session, enterprisenumber, usernumber, infonotiid);
    // Zeroed before the exchange, so any failure, or a reply without a count, yields 0 instead of
    // an old value.
    if (output) *output = 0;
    return query(request, output, protocolerror);
}

int32_t CGWService::GetInfoNotiComment(const _GUID& session, int32_t enterprisenumber,
                                       int32_t usernumber, const _GUID& infonotiid,
                                       const std::optional<Date>& dateflag,
                                       std::optional<ObjectArray<CInfoNotiCommentObj>>* output,
                                       ErrorPtr* protocolerror) {
    // dateflag is optional and forwarded as is; the comments come back as a list in output.
    CGetInfoNotiCommentProtocol request(session, enterprisenumber, usernumber, infonotiid,
                                        dateflag);
    return query(request, output, protocolerror);
}
