// The senders of the business, data-source, topic and position commands.
//
// Each builds the command's request object, runs one exchange and hands what the reply
// held to its out argument. The data-source query and the data-source operation go through
// sendProtocol on a service made with init(), which routes them to the enterprise server;
// the others through Query2 on a service bound to the enterprise server.

#include "CBusinessProtocols.h"
#include "CGWService.h"
#include "ProtocolReply.h"

// Returns query's result code. output receives the directory list the reply held, and
// protocolerror any error.
int32_t CGWService::GetBizDirectoryArrayByNode(
    const _GUID& session, int32_t enterprisenumber, const std::optional<std::string>& nodecode,
    std::optional<std::vector<std::shared_ptr<CDirectoryObj>>>* output, ErrorPtr* protocolerror) {
    CGetDirectoryArrayByNodeProtocol request(session, enterprisenumber, nodecode);
    return query(request, output, protocolerror);
}

// Looks up a single workflow by its extend id and hands it to output.
int32_t CGWService::GetBusiness(const _GUID& session, int32_t enterprisenumber,
                                const _GUID& extendid, std::shared_ptr<CWorkflowObj>* output,
                                ErrorPtr* protocolerror) {
    CGetBusiness request(session, enterprisenumber, extendid);
    return query(request, output, protocolerror);
}

int32_t CGWService::GetBusinessList(
    const _GUID& session, int32_t enterprisenumber, int32_t status,
    const std::optional<std::string>& nodecode,
    std::optional<std::vector<std::shared_ptr<CWorkflowObj>>>* output, ErrorPtr* protocolerror) {
    CGetBusinessList request(session, enterprisenumber, status, nodecode);
    return query(request, output, protocolerror);
}

// The fourth argument, a member-function pointer, selects sendProtocol for this exchange. Without
// it, query would send through its default instead.
int32_t CGWService::GetDataSource(
    const _GUID& session, int32_t enterptisenumber, const _GUID& formid,
    const std::shared_ptr<CDataSourceMessageInputObj>& datasourceinput, int32_t /*enc*/,
    std::shared_ptr<CDataSourceMessageOutputObj>* output, ErrorPtr* protocolerror) {
    CGetDataSource request(session, enterptisenumber, formid, datasourceinput);
    return query(request, output, protocolerror, &CGWService::sendProtocol);
}

// dsid may be nullopt, and the request carries it exactly as given.
int32_t CGWService::GetDataSourceDefine(
    const _GUID& session, int32_t enterptisenumber,
    const std::optional<std::vector<std::shared_ptr<CGUID>>>& dsid,
    std::optional<std::vector<std::shared_ptr<CDatasourceObj>>>* output, ErrorPtr* protocolerror) {
    CGetDataSourceDefine request(session, enterptisenumber, dsid);
    return query(request, output, protocolerror);
}

// Calls Query2 directly rather than query, since there is no out argument for a reply to fill.
int32_t CGWService::SubmitBussiness(const _GUID& session, int32_t enterptisenumber,
                                    const std::shared_ptr<CWorkflowMessageObj>& workflowmessageobj,
                                    ErrorPtr* protocolerror) {
    CSubmitBussiness request(session, enterptisenumber, workflowmessageobj);
    // The id the server gave the submission is read and dropped: the result code alone
    // tells the caller the outcome.
    Value reply;
    return Query2(request, &reply, protocolerror);
}

// The session-less form of the operation: the request gets no session argument, and sendProtocol
// decides the route.
int32_t CGWService::optDataSource(int32_t enterptisenumber, const std::shared_ptr<CDataObj>& input,
                                  std::shared_ptr<CDataObj>* output, ErrorPtr* protocolError) {
    COptDataSource request(enterptisenumber, input);
    return query(request, output, protocolError, &CGWService::sendProtocol);
}

// The session form of the same command: it carries the caller's session and goes through query's
// default sender.
int32_t CGWService::OptDataSource(const _GUID& session, int32_t enterptisenumber,
                                  const std::shared_ptr<CDataObj>& input,
                                  std::shared_ptr<CDataObj>* output, ErrorPtr* protocolerror) {
    COptDataSource request(session, enterptisenumber, input);
    return query(request, output, protocolerror);
}

// The six scalar arguments are passed to the request constructor in the order they arrive, so that
// constructor's parameter order must match.
int32_t CGWService::CheckTopicVersion(const _GUID& session, int32_t usernumber,
                                      int32_t enterprisenumber, int32_t clienttypeno,
                                      int32_t clientsense, int32_t buildno,
                                      std::optional<std::string>* output, ErrorPtr* protocolerror) {
    CCheckTopicVersion request(session, usernumber, enterprisenumber, clienttypeno, clientsense,
                               buildno);
    return query(request, output, protocolerror);
}

// The method shares its name with the request class, so the global-scope qualifier on the next
// declaration is needed to name the class rather than this member function.
int32_t CGWService::CCheckWorkflow(
    const _GUID& session, int32_t usernumber, int32_t enterprisenumber,
    const std::optional<std::vector<std::shared_ptr<CGUID>>>& workflowid,
    std::optional<std::vector<std::shared_ptr<CGUID>>>* output, ErrorPtr* protocolerror) {
    ::CCheckWorkflow request(session, usernumber, enterprisenumber, workflowid);
    return query(request, output, protocolerror);
}

// output is zeroed before the exchange, so the caller reads 0 wherever query does not write it.
int32_t CGWService::SendUserGISBetach(
    const _GUID& session, int32_t usernumber, int32_t enterptisenumber,
    const std::optional<std::vector<std::shared_ptr<CGISDataObj>>>& gisdata, int32_t* output,
    ErrorPtr* protocolerror) {
    if (output) *output = 0;
    CSendUserGISBatchProtocol request(session, usernumber, enterptisenumber, gisdata);
    return query(request, output, protocolerror);
}
