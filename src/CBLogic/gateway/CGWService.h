#pragma once
// The gateway service: the road that every gateway call takes from a manager down to the
// socket and back. A sender (one per command) builds the request object and hands it to one
// of three transports:
//  - Query2 on a service made with initWithSocketChannel (one exchange on the channel bound
//    at creation; the service then has no channel and a second call answers 30005);
//  - sendProtocol on a service made with init, which picks the endpoint by command id from
//    the endpoint table (gateway or enterprise server) and runs the exchange on a fresh
//    channel; any number of calls one after the other;
//  - longConnectSendProtocol on the long connection to the file server (chunked uploads).
// A transport writes the request, runs one exchange on a socket channel registered in the
// process-wide channel pool, blocks the calling thread (never the main thread) until the
// channel reports, lets the request object read the reply and turns the outcome into one
// GatewayResultCode, plus an error object for a server error.
//
// Two slots link the service to the services layer above it, which fills them at start-up:
// the endpoint provider (the current gateway, enterprise server and REST addresses, kept by
// the context) and the session-expiry handler (which takes the gateway's expiry code and
// tells the application). Empty slots mean: no endpoint (the call is not sent, 30005) and
// expiry not taken (the call answers 20001 with the server's message).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CHttpChannel.h"
#include "CSocketChannel.h"
#include "NSError.h"
#include "Value.h"

class CGWService;
class CProtocolBase;
class CProtocolHTTPSREST;
class CProtocolStream;
class CRequestAddress;
namespace protocolreply {
struct UsualTake;  // ProtocolReply.h: the take that suits each out-argument type
}

// The result of every transport and sender.
struct GatewayResultCode {
    // The command's transform type is neither 0 nor 1, or an exchange on the long connection
    // did not begin.
    static constexpr int32_t kNotSent = 0;
    // The exchange completed and the reply's error code was 0.
    static constexpr int32_t kSuccess = 1;
    // REST only: HTTP 401 that the session-expiry handler did not take.
    static constexpr int32_t kUnauthorized = 401;
    // Not produced by the service: managers answer it without a call while offline.
    static constexpr int32_t kOffline = 10001;
    // The server answered with an error code other than 0; the error object carries the
    // server's message as its domain and the server's code as its code.
    static constexpr int32_t kServerError = 20001;
    static constexpr int32_t kWriteFailed = 30001;
    // Also a reply too short or malformed for the request object to read.
    static constexpr int32_t kReadFailed = 30002;
    static constexpr int32_t kSendTimeout = 30003;
    static constexpr int32_t kRecvTimeout = 30004;
    // The exchange did not complete (pool stopped, no endpoint, set-up failed, channel
    // terminated), or the session expired and the session-expiry handler took it.
    static constexpr int32_t kNotCompleted = 30005;
    static constexpr int32_t kConnectTimeout = 30012;

    // The reply error code of an expired session.
    static constexpr int32_t kSessionExpiredErrorCode = -25013;
};

// Receives upload progress. Both methods are optional; `responds` says which ones the
// receiver implements (both by default).
class CGWServiceDelegate {
public:
    enum class Method { WillSendTotalBytes, HadSendBytes };

    virtual ~CGWServiceDelegate() = default;
    virtual bool responds(Method) const { return true; }

    // The payload length of the request being sent.
    virtual void GWServiceWillSendTotalBytes(CGWService&, uint32_t /*count*/) {}
    // Payload bytes of one successful write.
    virtual void GWServiceHadSendBytes(CGWService&, uint32_t /*count*/) {}
};

// The addresses of the servers, as the context holds them now. Filled by the services layer;
// each answer is read at the moment a call is sent, so endpoints rewritten by load balancing
// take effect with the next call. Nothing (null) when there is no such address.
class CGWEndpointProvider {
public:
    virtual ~CGWEndpointProvider() = default;
    // The gateway: login, session keep-alive, version check, account operations.
    virtual std::shared_ptr<CRequestAddress> gatewayAddress() = 0;
    // The enterprise server: data-source query and operation, server time.
    virtual std::shared_ptr<CRequestAddress> enterpriseServerAddress() = 0;
    // The base address of the REST site.
    virtual std::shared_ptr<CRequestAddress> restAddress() = 0;
};

// Takes a session expiry reported by a server. Filled by the services layer.
class CSessionOutHandler {
public:
    virtual ~CSessionOutHandler() = default;
    // True when a receiver takes the event (it will be told on the main queue); false when
    // nobody does, and the caller reports the server's error itself. Called on any thread.
    virtual bool responseSessionOut() = 0;
};

class CGWService : public CSocketChannelDelegate,
                   public CHttpChannelDelegate,
                   public std::enable_shared_from_this<CGWService> {
    struct Passkey {};

public:
    using ErrorPtr = std::shared_ptr<NSError>;

    // A service without a channel, for sendProtocol and the long connection.
    static std::shared_ptr<CGWService> init();
    // A service whose socket channel to host:port is created at once, for one Query2.
    static std::shared_ptr<CGWService> initWithSocketChannel(const std::string& host, int32_t port);
    // Use the factories: the channels hold the service weakly as their delegate.
    explicit CGWService(Passkey);
    ~CGWService() override;
    CGWService(const CGWService&) = delete;
    CGWService& operator=(const CGWService&) = delete;

    // A request that could not be built (too large for the wire, or a value it cannot
    // carry) answers kWriteFailed with this error object: it never left the client, and
    // sending it again cannot help.
    static ErrorPtr requestNotBuiltError();
    static bool isRequestNotBuilt(int32_t result, const ErrorPtr& error);

    // --- Slots filled by the services layer (process-wide; empty by default).
    static void setEndpointProvider(std::shared_ptr<CGWEndpointProvider> provider);
    static std::shared_ptr<CGWEndpointProvider> endpointProvider();
    static void setSessionOutHandler(std::shared_ptr<CSessionOutHandler> handler);
    static std::shared_ptr<CSessionOutHandler> sessionOutHandler();

    // --- Transports. `output` (may be null) receives the reply object that the request
    // object reads; `protocolerror` (may be null) receives the error object of a 20001.
    // Neither is touched unless the exchange completed and the reply could be read.

    // One exchange on the channel bound at creation.
    int32_t Query2(CProtocolBase& request, Value* output, ErrorPtr* protocolerror);
    // The exchange itself: request stream out, reply stream in.
    int32_t QueryService2(const std::shared_ptr<CProtocolStream>& request,
                          const std::shared_ptr<CProtocolStream>& output);
    // Chooses the endpoint with the table and the transport by the request's transform type.
    int32_t sendProtocol(CProtocolBase& request, Value* recvOutput, ErrorPtr* protocolError);
    // The endpoint table: the endpoint of the request's command, or null.
    std::shared_ptr<CRequestAddress> getGWServiceProtocol(const CProtocolBase& request) const;
    // Like Query2, on a fresh channel to the endpoint.
    int32_t sendSocketStreamProtocol(CProtocolBase& request, const CRequestAddress& address,
                                     Value* output, ErrorPtr* protocolError);
    // The exchange itself on a fresh channel to the endpoint.
    int32_t sendSocketRequestStream(const std::shared_ptr<CProtocolStream>& request,
                                    const CRequestAddress& address,
                                    const std::shared_ptr<CProtocolStream>& output);

    // --- The HTTPS REST variant.
    // The REST counterpart of Query2: the request object fills a REST request with the
    // standard head fields, one HTTP exchange runs to the endpoint's web site, and the reply
    // is read and mapped as for the socket: 1, 20001 with an error object, 30005 for an
    // expired session that the session-expiry handler took. A 401 answers 401, or 30005 when
    // the session-expiry handler takes it. A body that is not a JSON reply with an
    // "error_code" answers 30002. A failed connection answers the connection's error code.
    int32_t sendHTTPProtocol(CProtocolBase& request, const CRequestAddress& address, Value* output,
                             ErrorPtr* protocolError);
    // One HTTP exchange on a fresh channel registered in the pool, to "<website>/<URI>": 1
    // (and the response body in `output`), 401, the connection's error code, or 30005 when
    // the pool refused the channel or it was terminated.
    int32_t sendHTTPRequest(const CProtocolHTTPSREST& request, const CRequestAddress& address,
                            CProtocolHTTPSREST& output);
    // A free REST call: a CHTTPProtocolBase with the URI, body, method and extra head fields
    // (added to the standard ones, replacing same-named ones), sent with sendProtocol to the
    // REST site of the endpoint provider.
    int32_t HTTPRESTRequestURI(const std::string& URI,
                               const std::optional<Dictionary>& extendHeadField,
                               const std::optional<Dictionary>& dicData, int32_t HTTPMethod,
                               Value* output, ErrorPtr* protocolError);
    // Creates, registers and starts an HTTP channel to the URL kept by the service; false when
    // the service keeps one already or the pool refuses it.
    bool createLongConnectHTTPChannel(const std::string& url);
    // The error object of the last HTTP channel report that carried one.
    ErrorPtr httpError() const;

    // --- The long connection (to the file server).
    // Opens it; false when the service already holds a channel, the pool refuses it or the
    // connection cannot be set up (a channel that was made is kept until closed).
    bool createLongConnectSocketChannel(const std::string& host, int32_t port);
    // One exchange on it. A connection that failed, was cancelled or was ended by the server
    // is replaced by a new one to the same server first, whose failure to connect is the
    // exchange's result. 0 when no long connection was opened, or the exchange did not begin
    // (the pool refuses the new connection).
    int32_t longConnectSendProtocol(CProtocolBase& request, Value* recvOutput,
                                    ErrorPtr* protocolError);
    // Closes and forgets it.
    void closeLongConnectSocketChannel();

    // --- Control.
    // Cancels the exchange in progress (its channel reports 30005 and the caller wakes);
    // answers true. A call on another thread than the one that waits.
    bool terminateService();
    // Wakes the waiting caller without ending the exchange.
    void stopQueryWaiting();

    // The time-outs of the bound channel (0 without one).
    void setSendTimeout(double seconds);
    void setRecvTimeout(double seconds);
    double m_nSendtimeout() const;
    double m_nRecvtimeout() const;

    std::shared_ptr<CGWServiceDelegate> delegate() const;
    void setDelegate(std::weak_ptr<CGWServiceDelegate> delegate);

    // True while a socket exchange of QueryService2 or sendSocketRequestStream runs.
    bool bRequesting() const { return m_bRequesting.load(); }
    // The result of the exchange in progress (or the last one).
    int32_t nResult() const { return m_nResult.load(); }

    // --- The channel's reports (CSocketChannelDelegate).
    void socketOperateResult(CSocketChannel& channel, uint32_t type, int32_t result) override;
    void socketChannelWillSendTotalBytes(CSocketChannel& channel, uint32_t count) override;
    void socketChannelHadSendBytes(CSocketChannel& channel, uint32_t count) override;
    // --- The HTTP channel's report (CHttpChannelDelegate).
    void HTTPOperateResult(CHttpChannel& channel, uint32_t type, int32_t result,
                           const ErrorPtr& error) override;

    // --- Senders: session, account, version and server choice ---
    // (CGWService+Session.cpp; requests in CSessionProtocols.h.) Each sender builds its
    // command's request, runs one exchange and returns its result code. Out arguments may
    // be null; an object or list out argument is set only when the reply carried one, so a
    // failed call or a header-only reply leaves the caller's value. Routed senders use
    // sendProtocol (a service made with init()); the others Query2 on a service bound to
    // the gateway (the best servers: to the load balancer the caller names).

    // Routed to the gateway. Creating the request empties the header session; a reply
    // accepted with error code 0 sets it to the session of the CRegisterObj it carried.
    int32_t loginByMobile(const std::optional<std::string>& mobile,
                          const std::optional<std::string>& password,
                          std::shared_ptr<class CRegisterObj>* output, ErrorPtr* protocolError);
    // Routed to the gateway; the user number as text. Sets the header session as above.
    int32_t loginSSO(const std::optional<std::string>& usernumber,
                     const std::optional<std::string>& password,
                     std::shared_ptr<class CRegisterObj>* output, ErrorPtr* protocolError);
    // Routed to the gateway; only the request header travels. A logout the server accepted
    // empties the header session and sets `output` to true; otherwise `output` is false.
    int32_t logout(bool* output, ErrorPtr* protocolError);
    int32_t GetUserInfo(const struct _GUID& session, int32_t usernumber,
                        std::shared_ptr<class CUserinfoObj>* output, ErrorPtr* protocolerror);
    // Routed to the gateway. `output`: the flag as a truth value, set only when it arrived.
    int32_t UpdateSessionWithUsernumber(int32_t usernumber, bool* output, ErrorPtr* protocolerror);
    // The heartbeat is never sent: both answer 0 and do nothing.
    int32_t HeartBeatSend(const struct _GUID& session, int32_t usernumber);
    int32_t HeartBeatRecv(std::shared_ptr<class CMessageInstanceObj>* output,
                          ErrorPtr* protocolerror);
    // `output`: the flag's byte value, 0 when none arrived.
    int32_t ChangePassword(int32_t usernumber, const std::optional<std::string>& newPassword,
                           const std::optional<std::string>& oldPassword, int32_t* output,
                           ErrorPtr* protocolerror);
    int32_t resetPasswordWithUserName(const std::optional<std::string>& userName,
                                      const std::optional<std::string>& mobileNo,
                                      const std::optional<std::string>& safeCode,
                                      const std::optional<std::string>& newPassword,
                                      int32_t* output, ErrorPtr* protocolerror);
    // `output`: the flag as a truth value, false when none arrived.
    int32_t setWebLoginKeyWithUserNumber(
        int32_t userNumber, const std::optional<std::string>& keyTD,
        const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& paras, bool* output,
        ErrorPtr* protocolError);
    // Routed to the gateway. `output`: as for the web login key.
    int32_t getSafeCodeWithMobileNumber(
        const std::optional<std::string>& mobileNumber,
        const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& param, bool* output,
        ErrorPtr* protocolError);
    int32_t getQuickCodeWithMobileNumber(
        const std::optional<std::string>& mobileNumber,
        const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& param, bool* output,
        ErrorPtr* protocolError);
    // Routed to the gateway. The header session stays as it was.
    int32_t quickRegisterWithEnterpriseNumber(
        int32_t enterpriseNumber, const std::optional<std::string>& roleCode,
        const std::optional<std::string>& mobileNumber, const std::optional<std::string>& quickCode,
        const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& param,
        std::shared_ptr<class CRegisterObj>* output, ErrorPtr* protocolError);
    int32_t quickLoginWithQuickCode(
        const std::optional<std::string>& quickCode,
        const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& param,
        std::shared_ptr<class CRegisterObj>* output, ErrorPtr* protocolError);
    // `output`: the flag as a truth value, false when none arrived.
    int32_t applyEnterpriseAccountWithMobileNo(
        const std::optional<std::string>& mobileNo, const std::optional<std::string>& safeCode,
        const std::shared_ptr<class CEnterpriseObj>& enterpriseObj,
        const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& param, bool* output,
        ErrorPtr* protocolError);
    int32_t userRegisterWithObj(const std::shared_ptr<class CUserRegisterObj>& obj,
                                std::shared_ptr<class CAccountObj>* output,
                                ErrorPtr* protocolError);
    // Routed to the gateway.
    int32_t CheckVersion(
        int32_t usernumber, int32_t buildno, int32_t versionno, int32_t clienttypeno,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& param,
        std::shared_ptr<class CUpdateSoftwareObj>* output, ErrorPtr* protocolerror);
    int32_t GetBestEnterpriseServers(
        int32_t usernumber,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& param,
        std::optional<std::vector<std::shared_ptr<class CEnterpriseServerObj>>>* output,
        ErrorPtr* protocolerror);
    // Routed to the enterprise server. `output`: milliseconds since 1970, 0 when none
    // arrived.
    int32_t GetServerTime(
        int32_t usernumber,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& param,
        int64_t* output, ErrorPtr* protocolerror);

    // --- end ---

    // --- Senders: business, data source, topic and position ---
    // (CGWService+Business.cpp; requests in CBusinessProtocols.h.) As above; the senders
    // that are not routed use Query2 on a service bound to the enterprise server.

    int32_t GetBizDirectoryArrayByNode(
        const struct _GUID& session, int32_t enterprisenumber,
        const std::optional<std::string>& nodecode,
        std::optional<std::vector<std::shared_ptr<class CDirectoryObj>>>* output,
        ErrorPtr* protocolerror);
    int32_t GetBusiness(const struct _GUID& session, int32_t enterprisenumber,
                        const struct _GUID& extendid, std::shared_ptr<class CWorkflowObj>* output,
                        ErrorPtr* protocolerror);
    int32_t GetBusinessList(const struct _GUID& session, int32_t enterprisenumber, int32_t status,
                            const std::optional<std::string>& nodecode,
                            std::optional<std::vector<std::shared_ptr<class CWorkflowObj>>>* output,
                            ErrorPtr* protocolerror);
    // Routed to the enterprise server. `enc` is accepted and not used. A reply whose body
    // is in a layout other than version 0 answers 30002 and leaves `output`.
    int32_t GetDataSource(const struct _GUID& session, int32_t enterptisenumber,
                          const struct _GUID& formid,
                          const std::shared_ptr<class CDataSourceMessageInputObj>& datasourceinput,
                          int32_t enc, std::shared_ptr<class CDataSourceMessageOutputObj>* output,
                          ErrorPtr* protocolerror);
    // `dsid`: the data sources asked for; no list asks for all of them.
    int32_t GetDataSourceDefine(
        const struct _GUID& session, int32_t enterptisenumber,
        const std::optional<std::vector<std::shared_ptr<class CGUID>>>& dsid,
        std::optional<std::vector<std::shared_ptr<class CDatasourceObj>>>* output,
        ErrorPtr* protocolerror);
    // Only the result code tells the outcome; the id the server gives is dropped.
    int32_t SubmitBussiness(const struct _GUID& session, int32_t enterptisenumber,
                            const std::shared_ptr<class CWorkflowMessageObj>& workflowmessageobj,
                            ErrorPtr* protocolerror);
    // Routed to the enterprise server; the input and the reply carry Avro rows.
    int32_t optDataSource(int32_t enterptisenumber, const std::shared_ptr<class CDataObj>& input,
                          std::shared_ptr<class CDataObj>* output, ErrorPtr* protocolError);
    // The same command through Query2; the session argument is not used. Nothing calls it.
    int32_t OptDataSource(const struct _GUID& session, int32_t enterptisenumber,
                          const std::shared_ptr<class CDataObj>& input,
                          std::shared_ptr<class CDataObj>* output, ErrorPtr* protocolerror);
    int32_t CheckTopicVersion(const struct _GUID& session, int32_t usernumber,
                              int32_t enterprisenumber, int32_t clienttypeno, int32_t clientsense,
                              int32_t buildno, std::optional<std::string>* output,
                              ErrorPtr* protocolerror);
    int32_t CCheckWorkflow(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        const std::optional<std::vector<std::shared_ptr<class CGUID>>>& workflowid,
        std::optional<std::vector<std::shared_ptr<class CGUID>>>* output, ErrorPtr* protocolerror);
    // `output`: set to 0 before the exchange, then to the flag's byte value when it arrived.
    int32_t SendUserGISBetach(
        const struct _GUID& session, int32_t usernumber, int32_t enterptisenumber,
        const std::optional<std::vector<std::shared_ptr<class CGISDataObj>>>& gisdata,
        int32_t* output, ErrorPtr* protocolerror);

    // --- end ---

    // --- Senders: message, contact and information ---
    // (CGWService+Message.cpp; requests in CMessageProtocols.h, CContactProtocols.h and
    // CInformationProtocols.h.) As above. The message senders use Query2 on a service bound
    // to the gateway, except the circle and notify messages, which are routed to the
    // gateway; the contact and information senders use Query2 on a service bound to the
    // enterprise server (the contact download: to the gateway).

    // The session argument is not used: the body carries the header session.
    int32_t GetMessageList(
        const struct _GUID& session, int32_t usernumber,
        std::optional<std::vector<std::shared_ptr<class CMessageInstanceObj>>>* output,
        ErrorPtr* protocolerror);
    // One status per message id. `output`: the flag's byte value, set only when it arrived.
    int32_t ReplyMessageInstance(
        const struct _GUID& session, int32_t usernumber,
        const std::optional<std::vector<std::shared_ptr<class CGUID>>>& messageid,
        const std::optional<std::vector<int32_t>>& status, int32_t* output,
        ErrorPtr* protocolerror);
    // Routed to the gateway. Nothing in the client sends these two.
    int32_t submitCircleMessage(
        const std::shared_ptr<class CMessageInstanceObj>& message,
        const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& dataObj,
        std::optional<std::vector<std::shared_ptr<class CDataObj>>>* output,
        ErrorPtr* protocolError);
    int32_t notifyMessage(
        const std::optional<std::vector<int32_t>>& receiver,
        const std::shared_ptr<class CMessageInstanceObj>& messageInstanceObj,
        const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& dataObj,
        std::optional<std::vector<std::shared_ptr<class CDataObj>>>* output,
        ErrorPtr* protocolError);
    int32_t SynchronizeDownload(
        const struct _GUID& session, int32_t usernumber, const std::optional<std::string>& treamane,
        bool getdetial, std::optional<std::vector<std::shared_ptr<class CContactObj>>>* output,
        ErrorPtr* protocolerror);
    // GetEntContactsByCondition is the same call.
    int32_t GetEntContactsByCondition2(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& condition,
        int32_t pageindex, int32_t pagesize,
        std::optional<std::vector<std::shared_ptr<class CContactObj>>>* output,
        ErrorPtr* protocolerror);
    int32_t GetEntContactsByCondition(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& condition,
        int32_t pageindex, int32_t pagesize,
        std::optional<std::vector<std::shared_ptr<class CContactObj>>>* output,
        ErrorPtr* protocolerror);
    // `output`: the count, set only when it arrived. GetEntContactsCountByCondition is the
    // same call.
    int32_t GetEntContactsCountByCondition2(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& condition,
        int32_t* output, ErrorPtr* protocolerror);
    int32_t GetEntContactsCountByCondition(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& condition,
        int32_t* output, ErrorPtr* protocolerror);
    // GetEntOrgByUser2 is the same call.
    int32_t GetEntOrgByUser(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        std::optional<std::vector<std::shared_ptr<class CDirectoryObj>>>* output,
        ErrorPtr* protocolerror);
    int32_t GetEntOrgByUser2(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        std::optional<std::vector<std::shared_ptr<class CDirectoryObj>>>* output,
        ErrorPtr* protocolerror);
    int32_t GetInfoDirectoryArrayByNode(
        const struct _GUID& session, int32_t enterprisenumber,
        const std::optional<std::string>& nodecode,
        std::optional<std::vector<std::shared_ptr<class CDirectoryObj>>>* output,
        ErrorPtr* protocolerror);
    int32_t GetInfoFileList(const struct _GUID& session, int32_t enterprisenumber,
                            int32_t usernumber,
                            std::optional<std::vector<std::shared_ptr<class CInfoFileObj>>>* output,
                            ErrorPtr* protocolerror);
    int32_t GetInfoNotiList(const struct _GUID& session, int32_t enterprisenumber,
                            int32_t usernumber,
                            std::optional<std::vector<std::shared_ptr<class CInfoNotiObj>>>* output,
                            ErrorPtr* protocolerror);
    int32_t GetInfoNoticationDetail(const struct _GUID& session, int32_t enterprisenumber,
                                    int32_t usernumber, const struct _GUID& infonotiid,
                                    std::shared_ptr<class CInfoNotiDetailObj>* output,
                                    ErrorPtr* protocolerror);
    // `output`: the count, 0 when none arrived.
    int32_t GetInfoNotiCommentCount(const struct _GUID& session, int32_t enterprisenumber,
                                    int32_t usernumber, const struct _GUID& infonotiid,
                                    int32_t* output, ErrorPtr* protocolerror);
    // `dateflag`: the comments from this date on (no date travels as 0).
    int32_t GetInfoNotiComment(
        const struct _GUID& session, int32_t enterprisenumber, int32_t usernumber,
        const struct _GUID& infonotiid, const std::optional<Date>& dateflag,
        std::optional<std::vector<std::shared_ptr<class CInfoNotiCommentObj>>>* output,
        ErrorPtr* protocolerror);

    // --- end ---

    // --- Senders: file, file server and certificate ---
    // (CGWService+File.cpp; requests in CFileProtocols.h, CFileServerProtocols.h and
    // CCertificateProtocols.h.) As above. The upload senders use the long connection that
    // the caller opened to the file server (createLongConnectSocketChannel); the path,
    // data-file and certificate senders use Query2 on a service bound to the enterprise
    // server.

    // Long connection; no session in the body. `output`: the length, set only when it
    // arrived.
    int32_t getUploadFileLengthSend(
        int32_t enterprisenumber, const struct _GUID& formid,
        const std::optional<std::string>& fileName, int32_t fileType,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& paras,
        int32_t* output, ErrorPtr* protocolError);
    // Long connection. `output`: set to 0 before the exchange, then to the reply's value
    // when it arrived. The package's content bytes must outlive the call.
    int32_t uploadFilePackage(const std::shared_ptr<class CFilePackageObj>& package,
                              int32_t* output, ErrorPtr* protocolError);
    int32_t GetFilePathByType(
        const struct _GUID& session, int32_t enterptisenumber, int32_t usernumber,
        int32_t businesstype,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& paras,
        std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>* output,
        ErrorPtr* protocolerror);
    // The body's session is the header session.
    int32_t getDataFiles(
        int32_t enterprisenumber, int32_t usernumber,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& params,
        std::optional<std::vector<std::shared_ptr<class CDataFileObj>>>* output,
        ErrorPtr* protocolError);
    // The file record and one chunk, by the command's transform type: 0 over the long
    // connection, 1 through sendProtocol (the REST path); any other type sends nothing and
    // answers 0.
    int32_t queryFSFiles(int32_t enterprisenumber, const std::shared_ptr<class CFsfilesObj>& file,
                         const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& paras,
                         std::shared_ptr<class CFsfilesObj>* output, ErrorPtr* protocolerror);
    int32_t uploadFSChunks(int32_t enterprisenumber,
                           const std::shared_ptr<class CFschunksObj>& chunks,
                           const std::optional<std::vector<std::shared_ptr<class CDataObj>>>& paras,
                           std::shared_ptr<class CFsfilesObj>* output, ErrorPtr* protocolError);
    // Nothing in the client calls the two certificate senders.
    int32_t GetCertificates(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        std::optional<std::vector<std::shared_ptr<class CCertificateObj>>>* output,
        ErrorPtr* protocolerror);
    int32_t GetCertificateTime(
        const struct _GUID& session, int32_t usernumber, int32_t enterprisenumber,
        const std::optional<std::vector<std::shared_ptr<class CDictionaryObj>>>& param,
        std::optional<std::vector<std::shared_ptr<class CCertificateObj>>>* output,
        ErrorPtr* protocolerror);
    // The single sign-on downloads are never sent: each answers 0 and does nothing.
    int32_t GetFsFilesLengthSSOSend(int32_t enterprisenumber,
                                    const std::shared_ptr<class CFsfilesObj>& fsfiles);
    int32_t GetFsFilesLengthSSORecv(ErrorPtr* protocolerror);
    int32_t DownloadFsFilesSSOSend(int32_t enterptisenumber,
                                   const std::shared_ptr<class CFsfilesObj>& fsfiles,
                                   const std::shared_ptr<class CFschunksObj>& fschunks);
    int32_t DownloadFsFilesSSORecv(ErrorPtr* protocolerror);

    // --- end ---

private:
    // A transport of Query2's form.
    using Transport = int32_t (CGWService::*)(CProtocolBase&, Value*, ErrorPtr*);

    // What a sender does: runs `request` on `transport`, then `take` hands what the reply held
    // to the sender's out argument. The usual take leaves the caller's value when the reply
    // held none (see ProtocolReply.h); senders whose reply needs another reading pass their own.
    template <class Output, class Take = protocolreply::UsualTake>
    int32_t query(CProtocolBase& request, Output* output, ErrorPtr* protocolError,
                  Transport transport = &CGWService::Query2, Take take = {}) {
        Value reply;
        int32_t result = (this->*transport)(request, &reply, protocolError);
        take(reply, output);
        return result;
    }
    // The file-server commands follow their transform type: the long connection, the REST
    // path of sendProtocol, or nothing at all for a type neither knows.
    int32_t sendFileServerProtocol(CProtocolBase& request, Value* output, ErrorPtr* protocolError);

    // What every socket transport does around the exchange `run`: writes the request into a
    // fresh stream, runs the exchange, reads and maps the reply; the activity indicator shows
    // meanwhile.
    template <class Run>
    int32_t exchangeProtocol(CProtocolBase& request, Value* output, ErrorPtr* protocolError,
                             Run&& run);
    // Turns a completed exchange into a result: reads the reply into `output`, maps the reply's
    // error code, makes the error object.
    int32_t readReply(CProtocolBase& request, CProtocolStream& reply, Value* output,
                      ErrorPtr* protocolError);
    // The result of a reply that was read: 1 for error code 0, 30005 for an expired session
    // that the session-expiry handler took, otherwise 20001 with the error object.
    int32_t mapReplyError(const CProtocolBase& request, ErrorPtr* protocolError);
    // Runs one exchange on a registered, set-up channel: begin, wait; the channel's report has
    // set nResult by then.
    void runExchange(const std::shared_ptr<CSocketChannel>& channel);
    // One exchange on the long connection: request stream out, reply stream in.
    int32_t longConnectExchange(const std::shared_ptr<CProtocolStream>& request,
                                const std::shared_ptr<CProtocolStream>& output);
    // Registers the long connection's channel in the pool and sets it up.
    bool openLongConnection(const std::shared_ptr<CSocketChannel>& channel);
    // The long connection for the next exchange: the open one, or a new one in place of one
    // that can carry no exchange; null when there is none or the new one was refused.
    std::shared_ptr<CSocketChannel> longConnection();
    std::shared_ptr<CSocketChannel> channel() const;
    void setInFlight(std::shared_ptr<CSocketChannel> channel);

    mutable std::mutex m_mutex;  // guards the fields below the atomics
    std::atomic<int32_t> m_nResult{0};
    std::atomic<bool> m_bRequesting{false};
    // The channel bound at creation, or the long connection.
    std::shared_ptr<CSocketChannel> sc;
    // The channel of the exchange in progress (sc, or a fresh one of sendProtocol), which
    // terminateService cancels.
    std::shared_ptr<CSocketChannel> m_inFlight;
    // The long connection was registered in the pool.
    bool m_longConnectRegistered = false;
    // The HTTP channel of the exchange in progress, which terminateService cancels.
    std::shared_ptr<CHttpChannel> httpchannel;
    // The HTTP channel of createLongConnectHTTPChannel.
    std::shared_ptr<CHttpChannel> m_longHttpChannel;
    ErrorPtr m_httpError;
    std::weak_ptr<CGWServiceDelegate> delegate_;
};
