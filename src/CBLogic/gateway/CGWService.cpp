/*
 * Carries one command's request and reply per call over socket or HTTPS channels. exchangeProtocol
 * writes the command into a stream and a transport runs the exchange. readReply and mapReplyError
 * then turn the reply into the caller's out value and error. The transports are a channel bound to
 * the service (Query2), a fresh channel to an address from the endpoint provider (sendProtocol),
 * and a reusable long connection (longConnectSendProtocol). Each transport presets m_nResult, lets
 * the channel's result report overwrite it, and returns it. Process-wide slots hold the endpoint
 * provider and the session-out handler, and m_mutex guards the per-service channel fields.
 */
#include "CGWService.h"

#include <algorithm>
#include <array>
#include <exception>

#include "CHTTPProtocolBase.h"
#include "CProtocolBase.h"
#include "CProtocolHTTPSREST.h"
#include "CProtocolStream.h"
#include "CProtocolTransformType.h"
#include "CRequestAddress.h"
#include "CRequestChannelPoolShell.h"
#include "NetworkActivity.h"

namespace {

// Commands that go to the gateway: logout, session keep-alive, mobile login, version check,
// login, circle and notify messages, quick login, quick registration, safe code, quick code.
constexpr std::array<int16_t, 11> kGatewayCommands = {11836, 13940, 13955, 13966, 14076, 14089,
                                                      14090, 14093, 14094, 14095, 14097};
// Commands that go to the enterprise server: data-source query, server time, data-source
// operation.
constexpr std::array<int16_t, 3> kEnterpriseServerCommands = {13886, 13969, 14081};

// A linear scan; the lists hold eleven and three ids, so nothing faster is needed.
template <size_t N>
bool contains(const std::array<int16_t, N>& ids, int16_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Shared by every service in the process. The one mutex guards both pointers, and readers take a
// copy so the object stays alive after the lock is released.
struct Slots {
    std::mutex mutex;
    std::shared_ptr<CGWEndpointProvider> endpoints;
    std::shared_ptr<CSessionOutHandler> sessionOut;
};

Slots& slots() {
    // A function-local static: the language synchronizes its construction on first use, and it
    // does not depend on static-initialization order.
    static Slots s;
    return s;
}

}  // namespace

// --- Creation ------------------------------------------------------------------------------

CGWService::CGWService(Passkey) {}

// Only a long connection that the pool accepted is removed from it, but the socket is closed
// either way. The long HTTP channel loses its delegate before it is cancelled, so reports from the
// cancel do not reach this service while it is being destroyed.
CGWService::~CGWService() {
    // A long connection left open is closed with its service.
    if (sc && m_longConnectRegistered) {
        auto channel = sc;
        CRequestChannelPoolShell::removeRequestChannel([&] { return channel; });
    }
    if (sc) sc->closeSocket();
    if (m_longHttpChannel) {
        auto channel = m_longHttpChannel;
        CRequestChannelPoolShell::removeRequestChannel([&] { return channel; });
        channel->setDelegate({});
        channel->cancelRequest();
    }
}

std::shared_ptr<CGWService> CGWService::init() {
    // The service is owned by a shared_ptr this way, which the senders' weak_from_this calls need
    // in order to yield a live pointer.
    return std::make_shared<CGWService>(Passkey{});
}

std::shared_ptr<CGWService> CGWService::initWithSocketChannel(const std::string& host,
                                                              int32_t port) {
    auto service = init();
    // The channel is only made here: it is not connected and not registered with the pool. Query2
    // connects it for one exchange, while longConnection would replace it with a fresh channel to
    // the same host and port.
    service->sc = CSocketChannel::initWithIP(host, port);
    return service;
}

// --- Slots ---------------------------------------------------------------------------------

void CGWService::setEndpointProvider(std::shared_ptr<CGWEndpointProvider> provider) {
    std::lock_guard lock(slots().mutex);
    // Takes effect for every service at its next address lookup; a send that already took an
    // address keeps it.
    slots().endpoints = std::move(provider);
}

std::shared_ptr<CGWEndpointProvider> CGWService::endpointProvider() {
    std::lock_guard lock(slots().mutex);
    return slots().endpoints;
}

void CGWService::setSessionOutHandler(std::shared_ptr<CSessionOutHandler> handler) {
    std::lock_guard lock(slots().mutex);
    slots().sessionOut = std::move(handler);
}

std::shared_ptr<CSessionOutHandler> CGWService::sessionOutHandler() {
    std::lock_guard lock(slots().mutex);
    return slots().sessionOut;
}

// --- Fields --------------------------------------------------------------------------------

std::shared_ptr<CSocketChannel> CGWService::channel() const {
    // Returns a copy, so callers can use the channel after the lock is released, even if sc is
    // reset meanwhile.
    std::lock_guard lock(m_mutex);
    return sc;
}

void CGWService::setInFlight(std::shared_ptr<CSocketChannel> channel) {
    std::lock_guard lock(m_mutex);
    // m_inFlight is what terminateService and stopQueryWaiting reach while an exchange runs.
    m_inFlight = std::move(channel);
}

std::shared_ptr<CGWServiceDelegate> CGWService::delegate() const {
    std::lock_guard lock(m_mutex);
    // Null once the delegate has been destroyed, since only a weak pointer is held.
    return delegate_.lock();
}

void CGWService::setDelegate(std::weak_ptr<CGWServiceDelegate> delegate) {
    std::lock_guard lock(m_mutex);
    delegate_ = std::move(delegate);
}

void CGWService::setSendTimeout(double seconds) {
    // Reaches only the bound channel sc. The fresh channels of sendSocketRequestStream do not get
    // these timeouts, and with no bound channel the call does nothing.
    if (auto channel = this->channel()) channel->setSendTimeout(seconds);
}

void CGWService::setRecvTimeout(double seconds) {
    if (auto channel = this->channel()) channel->setRecvTimeout(seconds);
}

double CGWService::m_nSendtimeout() const {
    auto channel = this->channel();
    // Reads 0 when no channel is bound.
    return channel ? channel->sendTimeout() : 0;
}

double CGWService::m_nRecvtimeout() const {
    auto channel = this->channel();
    return channel ? channel->recvTimeout() : 0;
}

CGWService::ErrorPtr CGWService::requestNotBuiltError() {
    // The domain text marks a request that failed to serialize, so callers can tell it from other
    // kWriteFailed results.
    return NSError::errorWithDomain("request not built", GatewayResultCode::kWriteFailed);
}

bool CGWService::isRequestNotBuilt(int32_t result, const ErrorPtr& error) {
    // All three must hold: a kWriteFailed result with no error, or with an error of another
    // domain, is not a request that failed to be built.
    return result == GatewayResultCode::kWriteFailed && error &&
           error->domain() == "request not built" &&
           error->code() == GatewayResultCode::kWriteFailed;
}

// --- Transports ----------------------------------------------------------------------------

template <class Run>
int32_t CGWService::exchangeProtocol(CProtocolBase& request, Value* output, ErrorPtr* protocolError,
                                     Run&& run) {
    NetworkActivityScope activity;
    // Both streams are shared pointers because the channel keeps them through setRequest and
    // setResponse while the exchange runs.
    auto requestStream = std::make_shared<CProtocolStream>();
    auto replyStream = std::make_shared<CProtocolStream>();
    try {
        // Writing first means a request that cannot be serialized never touches a channel or
        // m_nResult.
        request.write(*requestStream);
    } catch (const std::exception&) {
        // A request too large for a stream never leaves the client.
        if (protocolError) *protocolError = requestNotBuiltError();
        return GatewayResultCode::kWriteFailed;
    }
    int32_t result = run(requestStream, replyStream);
    // Any transport failure returns here, before readReply, so output and protocolError keep the
    // values the caller gave.
    if (result != GatewayResultCode::kSuccess) return result;
    return readReply(request, *replyStream, output, protocolError);
}

int32_t CGWService::readReply(CProtocolBase& request, CProtocolStream& reply, Value* output,
                              ErrorPtr* protocolError) {
    // The reply is read into a copy, so that one that cannot be read leaves the caller's out
    // argument as it was; a reply of the header alone leaves it as the caller set it.
    Value read = output ? *output : Value();
    // For example, if *output holds 5 and the reply's fields run short, readOutput throws: read is
    // dropped, *output stays 5, protocolError is not set, and kReadFailed is returned.
    try {
        request.readOutput(reply, read);
    } catch (const std::exception&) {
        // A reply shorter than its fields, or with values that cannot be right: the server's
        // answer could not be read, which is a read failure of this exchange.
        return GatewayResultCode::kReadFailed;
    }
    if (output) *output = std::move(read);
    // Output is filled before the server's error code is checked, so a reply carrying an error
    // code still hands over whatever fields it held.
    return mapReplyError(request, protocolError);
}

int32_t CGWService::mapReplyError(const CProtocolBase& request, ErrorPtr* protocolError) {
    // This runs only after the reply was read without throwing, so the code examined is the one
    // that reading left in the request; 0 leaves protocolError untouched.
    const int32_t code = request.nErrorcode();
    if (code == 0) return GatewayResultCode::kSuccess;
    if (code == GatewayResultCode::kSessionExpiredErrorCode) {
        // If the handler accepts the session-out, the call reports kNotCompleted and sets no
        // error. If it declines, or no handler is set, the code is treated like any other server
        // error.
        auto handler = sessionOutHandler();
        if (handler && handler->responseSessionOut()) return GatewayResultCode::kNotCompleted;
    }
    if (protocolError)
        *protocolError = NSError::errorWithDomain(request.szErrormsg().value_or(""), code);
    return GatewayResultCode::kServerError;
}

void CGWService::runExchange(const std::shared_ptr<CSocketChannel>& channel) {
    // A channel terminated before its exchange began has closed its streams; beginning it
    // would schedule nothing and wait for ever.
    if (!channel->isCanRequest()) return;
    // If beginRequest fails there is no wait, and the caller returns whatever m_nResult was preset
    // to.
    if (channel->beginRequest()) channel->waitingFinish();
}

// Uses the channel bound to the service rather than one looked up by command id.
int32_t CGWService::Query2(CProtocolBase& request, Value* output, ErrorPtr* protocolerror) {
    return exchangeProtocol(request, output, protocolerror,
                            [this](const auto& requestStream, const auto& replyStream) {
                                return QueryService2(requestStream, replyStream);
                            });
}

int32_t CGWService::QueryService2(const std::shared_ptr<CProtocolStream>& request,
                                  const std::shared_ptr<CProtocolStream>& output) {
    // kNotCompleted is the answer whenever no report arrives: no bound channel, the pool refusing
    // it, a failed connect, or an exchange that never begins.
    m_nResult.store(GatewayResultCode::kNotCompleted);
    auto channel = this->channel();
    if (!channel) return m_nResult.load();

    // The channel reports back through socketOperateResult on this service; the pointer is weak,
    // so the channel does not keep the service alive.
    channel->setDelegate(weak_from_this());
    channel->setRequest(request);
    channel->setResponse(output);
    m_bRequesting.store(true);
    setInFlight(channel);
    // initSocketChannel runs only when the pool accepted the channel.
    if (CRequestChannelPoolShell::addRequestChannel([&] { return channel; }) &&
        channel->initSocketChannel())
        runExchange(channel);

    // The teardown runs on every path past this point, whether the pool accepted the channel or
    // not: remove, close, detach the delegate and drop the streams.
    CRequestChannelPoolShell::removeRequestChannel([&] { return channel; });
    channel->closeSocket();
    m_bRequesting.store(false);
    channel->setDelegate({});
    channel->setRequest(nullptr);
    channel->setResponse(nullptr);
    {
        // The service served its one exchange.
        std::lock_guard lock(m_mutex);
        m_inFlight.reset();
        // Dropped only if sc is still this channel; after that, a second Query2 on this service
        // finds no channel and returns kNotCompleted.
        if (sc == channel) sc.reset();
    }
    return m_nResult.load();
}

// Example: a socket-stream command with id 13969 gets the enterprise-server address, one with an
// id in neither list gets null, and every REST command gets the REST address whatever its id.
std::shared_ptr<CRequestAddress> CGWService::getGWServiceProtocol(
    const CProtocolBase& request) const {
    auto provider = endpointProvider();
    // With no provider set, no command has an address.
    if (!provider) return nullptr;
    switch (request.transformType()) {
        case CProtocolTransformType::kHTTPSREST:
            return provider->restAddress();
        case CProtocolTransformType::kSocketStream: {
            const int16_t id = request.commandID();
            if (contains(kGatewayCommands, id)) return provider->gatewayAddress();
            if (contains(kEnterpriseServerCommands, id)) return provider->enterpriseServerAddress();
            return nullptr;
        }
        default:
            return nullptr;
    }
}

int32_t CGWService::sendProtocol(CProtocolBase& request, Value* recvOutput,
                                 ErrorPtr* protocolError) {
    NetworkActivityScope activity;
    // Both transports need an address. A missing one, including no provider at all, gives
    // kNotCompleted before any stream is written, and an unknown transform type gives kNotSent.
    switch (request.transformType()) {
        case CProtocolTransformType::kSocketStream: {
            auto address = getGWServiceProtocol(request);
            // A command without an endpoint must be sent through a service bound to one.
            if (!address) return GatewayResultCode::kNotCompleted;
            return sendSocketStreamProtocol(request, *address, recvOutput, protocolError);
        }
        case CProtocolTransformType::kHTTPSREST: {
            auto address = getGWServiceProtocol(request);
            // Without a REST site the command cannot be sent.
            if (!address) return GatewayResultCode::kNotCompleted;
            return sendHTTPProtocol(request, *address, recvOutput, protocolError);
        }
        default:
            return GatewayResultCode::kNotSent;
    }
}

int32_t CGWService::sendSocketStreamProtocol(CProtocolBase& request, const CRequestAddress& address,
                                             Value* output, ErrorPtr* protocolError) {
    // address is captured by reference, which holds because exchangeProtocol calls the lambda
    // before it returns.
    return exchangeProtocol(request, output, protocolError,
                            [&](const auto& requestStream, const auto& replyStream) {
                                return sendSocketRequestStream(requestStream, address, replyStream);
                            });
}

int32_t CGWService::sendSocketRequestStream(const std::shared_ptr<CProtocolStream>& request,
                                            const CRequestAddress& address,
                                            const std::shared_ptr<CProtocolStream>& output) {
    m_nResult.store(GatewayResultCode::kNotCompleted);
    std::shared_ptr<CSocketChannel> channel;
    auto self = weak_from_this();
    // Made inside the registration, so that no channel exists while the pool is stopped.
    bool added = CRequestChannelPoolShell::addRequestChannel([&] {
        channel = CSocketChannel::initWithIP(address.ip(), static_cast<int32_t>(address.port()));
        channel->setDelegate(self);
        channel->setRequest(request);
        channel->setResponse(output);
        setInFlight(channel);
        return channel;
    });
    // channel is null if the lambda did not run. Either way m_inFlight is cleared and the preset
    // kNotCompleted is returned.
    if (!added || !channel) {
        setInFlight(nullptr);
        return m_nResult.load();
    }

    m_bRequesting.store(true);
    // Each call connects a new channel to the address and tears it down afterwards, so no
    // connection is reused between calls.
    if (channel->initSocketChannel()) runExchange(channel);

    CRequestChannelPoolShell::removeRequestChannel([&] { return channel; });
    channel->closeSocket();
    m_bRequesting.store(false);
    channel->setDelegate({});
    channel->setRequest(nullptr);
    channel->setResponse(nullptr);
    setInFlight(nullptr);
    return m_nResult.load();
}

// --- The long connection -------------------------------------------------------------------

bool CGWService::createLongConnectSocketChannel(const std::string& host, int32_t port) {
    std::shared_ptr<CSocketChannel> channel;
    {
        std::lock_guard lock(m_mutex);
        // Refuses when any channel is already bound, including one from initWithSocketChannel, and
        // returns false without touching it.
        if (sc) return false;
        sc = channel = CSocketChannel::initWithIP(host, port);
        // Left unregistered until openLongConnection's pool registration succeeds, so
        // longConnection will not reuse a channel the pool never accepted.
        m_longConnectRegistered = false;
    }
    return openLongConnection(channel);
}

bool CGWService::openLongConnection(const std::shared_ptr<CSocketChannel>& channel) {
    // When the pool refuses, false is returned and sc stays bound but unregistered; the next
    // longConnection then replaces it.
    if (!CRequestChannelPoolShell::addRequestChannel([&] { return channel; })) return false;
    {
        std::lock_guard lock(m_mutex);
        // Checked because sc may have been closed or replaced between the caller's lock and this
        // point.
        if (sc == channel) m_longConnectRegistered = true;
    }
    return channel->initLongConnectSocketChannel();
}

std::shared_ptr<CSocketChannel> CGWService::longConnection() {
    std::shared_ptr<CSocketChannel> channel;
    bool registered;
    {
        std::lock_guard lock(m_mutex);
        channel = sc;
        registered = m_longConnectRegistered;
    }
    if (!channel) return nullptr;
    // Example: a registered channel whose isOpen is false is not reused. A new channel to its IP
    // and port is made and opened, and the old one is removed from the pool and closed.
    if (registered && channel->isCanRequest() && channel->isOpen()) return channel;
    // The connection failed, was cancelled or ended, or was never accepted by the pool: the
    // exchange goes out on a new one to the same server.
    auto fresh = CSocketChannel::initWithIP(channel->IP(), channel->port());
    {
        // The fresh channel is made outside the lock, so sc is checked again before the swap.
        std::lock_guard lock(m_mutex);
        if (sc != channel) return nullptr;  // closed meanwhile
        sc = fresh;
        m_longConnectRegistered = false;
    }
    CRequestChannelPoolShell::removeRequestChannel([&] { return channel; });
    channel->closeSocket();
    // A fresh channel that fails to open stays in sc, so the next call checks it again and
    // replaces it if it is not usable.
    return openLongConnection(fresh) ? fresh : nullptr;
}

int32_t CGWService::longConnectSendProtocol(CProtocolBase& request, Value* recvOutput,
                                            ErrorPtr* protocolError) {
    return exchangeProtocol(request, recvOutput, protocolError,
                            [this](const auto& requestStream, const auto& replyStream) {
                                return longConnectExchange(requestStream, replyStream);
                            });
}

int32_t CGWService::longConnectExchange(const std::shared_ptr<CProtocolStream>& request,
                                        const std::shared_ptr<CProtocolStream>& output) {
    // Preset to kNotSent, not kNotCompleted as the other transports do, so a long-connection
    // exchange that gets no report reads as not sent.
    m_nResult.store(GatewayResultCode::kNotSent);
    auto channel = longConnection();
    if (!channel) return GatewayResultCode::kNotSent;
    // No pool registration here: openLongConnection registered the channel when it was opened.
    setInFlight(channel);
    channel->setRequest(request);
    channel->setResponse(output);
    channel->setDelegate(weak_from_this());
    runExchange(channel);
    // endRequest, not closeSocket: the connection is kept for the next exchange on this service.
    channel->endRequest();
    channel->setDelegate({});
    channel->setRequest(nullptr);
    channel->setResponse(nullptr);
    setInFlight(nullptr);
    return m_nResult.load();
}

void CGWService::closeLongConnectSocketChannel() {
    std::shared_ptr<CSocketChannel> channel;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock, so a concurrent longConnection sees that sc changed and
        // abandons its replacement.
        channel = std::move(sc);
        sc.reset();
        m_longConnectRegistered = false;
    }
    if (!channel) return;
    // Removed from the pool even if the pool never accepted it.
    CRequestChannelPoolShell::removeRequestChannel([&] { return channel; });
    channel->closeSocket();
}

// --- Control -------------------------------------------------------------------------------

bool CGWService::terminateService() {
    std::shared_ptr<CSocketChannel> channel;
    {
        std::lock_guard lock(m_mutex);
        // The exchange in flight is cancelled if there is one; otherwise the bound or long
        // connection is.
        channel = m_inFlight ? m_inFlight : sc;
    }
    if (channel) CRequestChannelPoolShell::cancelRequestChannel(channel);
    std::shared_ptr<CHttpChannel> http;
    {
        std::lock_guard lock(m_mutex);
        http = httpchannel;
    }
    // Only the per-request HTTP channel is cancelled; m_longHttpChannel keeps running. The result
    // is true whether or not anything was cancelled.
    if (http) CRequestChannelPoolShell::cancelRequestChannel(http);
    return true;
}

void CGWService::stopQueryWaiting() {
    std::shared_ptr<CSocketChannel> channel;
    {
        std::lock_guard lock(m_mutex);
        channel = m_inFlight;
    }
    // Ends the wait without cancelling the channel; unless a report arrived first, the sender
    // returns its preset m_nResult. An idle bound channel sc is not reached.
    if (channel) channel->stopWaiting();
    std::shared_ptr<CHttpChannel> http;
    {
        std::lock_guard lock(m_mutex);
        http = httpchannel;
    }
    if (http) http->stopWaiting();
}

// --- The channel's reports -----------------------------------------------------------------

void CGWService::socketOperateResult(CSocketChannel& channel, uint32_t type, int32_t result) {
    // Only reports from kSocketOperateFailed through kSocketOperateConnectTimeout end an exchange;
    // any other type is ignored here.
    if (type < kSocketOperateFailed || type > kSocketOperateConnectTimeout) return;
    // Later reports of the same channel are not heard.
    channel.setDelegate({});
    // The first such report decides m_nResult, since the delegate is cleared before the result is
    // stored.
    m_nResult.store(result);
    channel.stopWaiting();
}

void CGWService::socketChannelWillSendTotalBytes(CSocketChannel&, uint32_t count) {
    auto d = delegate();
    // Progress is passed on only when the service's delegate is alive and says it answers this
    // method.
    if (d && d->responds(CGWServiceDelegate::Method::WillSendTotalBytes))
        d->GWServiceWillSendTotalBytes(*this, count);
}

void CGWService::socketChannelHadSendBytes(CSocketChannel&, uint32_t count) {
    auto d = delegate();
    if (d && d->responds(CGWServiceDelegate::Method::HadSendBytes))
        d->GWServiceHadSendBytes(*this, count);
}

// --- The HTTPS REST variant ----------------------------------------------------------------

int32_t CGWService::sendHTTPProtocol(CProtocolBase& request, const CRequestAddress& address,
                                     Value* output, ErrorPtr* protocolError) {
    auto rest = CProtocolHTTPSREST::protocolHTTSRESTWithRequestHead();
    CProtocolHTTPSREST response;
    request.writeHTTPSREEST(*rest);
    // kUnauthorized from the HTTP layer goes to the session-out handler, just as the
    // session-expired error code does in mapReplyError, and becomes kNotCompleted if the handler
    // accepts it.
    const int32_t result = sendHTTPRequest(*rest, address, response);
    if (result == GatewayResultCode::kUnauthorized) {
        auto handler = sessionOutHandler();
        if (handler && handler->responseSessionOut()) return GatewayResultCode::kNotCompleted;
        return result;
    }
    // Other transport failures return before the body is read, so output and protocolError stay as
    // given.
    if (result != GatewayResultCode::kSuccess) return result;
    // Read into a copy, so that a reply that cannot be read leaves the caller's value.
    Value read = output ? *output : Value();
    try {
        request.readHTTPSREESTOutput(response, read);
    } catch (const std::exception&) {
        // Not a JSON reply, or one whose values cannot be right.
        return GatewayResultCode::kReadFailed;
    }
    if (output) *output = std::move(read);
    return mapReplyError(request, protocolError);
}

int32_t CGWService::sendHTTPRequest(const CProtocolHTTPSREST& request,
                                    const CRequestAddress& address, CProtocolHTTPSREST& output) {
    m_nResult.store(GatewayResultCode::kNotCompleted);
    // The site and URI are joined with one slash: site S and URI U give "S/U".
    const std::string url = address.website() + "/" + request.URI();
    std::shared_ptr<CHttpChannel> channel;
    auto self = weak_from_this();
    // Made inside the registration, so that no channel exists while the pool is stopped.
    bool added = CRequestChannelPoolShell::addRequestChannel([&] {
        channel = CHttpChannel::initWithURLString(url);
        // The weak service pointer is locked and re-wrapped as a weak pointer to the HTTP delegate
        // base; if the service is gone, the channel gets an empty delegate.
        channel->setDelegate(std::weak_ptr<CHttpChannelDelegate>(self.lock()));
        channel->setHTTPHeaderFields(request.requestHead());
        // Any method other than POST is sent as GET.
        if (request.HTTPRESTMethod() == CProtocolHTTPSREST::kMethodPOST) {
            channel->setHTTPPostMethod();
        } else {
            channel->setHTTPGetMethod();
        }
        channel->setHTTPDataBody(request.body());
        return channel;
    });
    if (!added || !channel) return m_nResult.load();
    {
        std::lock_guard lock(m_mutex);
        // Published so that terminateService and stopQueryWaiting can reach the request while it
        // waits.
        httpchannel = channel;
    }
    if (channel->startRequest()) {
        channel->waitingFinish();
        // The body is copied only when the report set kSuccess; a failed start skips the wait and
        // returns the preset kNotCompleted.
        if (m_nResult.load() == GatewayResultCode::kSuccess) output.setBody(channel->data());
    }
    CRequestChannelPoolShell::removeRequestChannel([&] { return channel; });
    channel->setDelegate({});
    {
        std::lock_guard lock(m_mutex);
        httpchannel.reset();
    }
    return m_nResult.load();
}

int32_t CGWService::HTTPRESTRequestURI(const std::string& URI,
                                       const std::optional<Dictionary>& extendHeadField,
                                       const std::optional<Dictionary>& dicData, int32_t HTTPMethod,
                                       Value* output, ErrorPtr* protocolError) {
    CHTTPProtocolBase request;
    request.setURI(URI);
    request.setDicData(dicData);
    request.setHTTPMethod(HTTPMethod);
    // An empty extra-header dictionary is treated like an absent one.
    if (extendHeadField && !extendHeadField->empty()) request.setExternRequestHead(extendHeadField);
    // Routed by sendProtocol on the request's transform type, so a REST request needs the
    // provider's REST address.
    return sendProtocol(request, output, protocolError);
}

bool CGWService::createLongConnectHTTPChannel(const std::string& url) {
    {
        std::lock_guard lock(m_mutex);
        // A service holds at most one long HTTP channel; a second call returns false.
        if (m_longHttpChannel) return false;
    }
    std::shared_ptr<CHttpChannel> channel;
    auto self = weak_from_this();
    bool added = CRequestChannelPoolShell::addRequestChannel([&] {
        channel = CHttpChannel::initWithURLString(url);
        channel->setDelegate(std::weak_ptr<CHttpChannelDelegate>(self.lock()));
        return channel;
    });
    if (!added || !channel) return false;
    {
        std::lock_guard lock(m_mutex);
        m_longHttpChannel = channel;
    }
    // Returns whether the request started; it does not wait for the channel's result.
    return channel->startRequest();
}

CGWService::ErrorPtr CGWService::httpError() const {
    std::lock_guard lock(m_mutex);
    // Holds the error of the last non-finished HTTP report. A Finished report leaves it as it was,
    // so it may belong to an earlier request.
    return m_httpError;
}

void CGWService::HTTPOperateResult(CHttpChannel& channel, uint32_t type, int32_t result,
                                   const ErrorPtr& error) {
    // Reports outside kHTTPOperateFinished through kHTTPOperateUnauthorized are ignored.
    if (type < kHTTPOperateFinished || type > kHTTPOperateUnauthorized) return;
    // Later reports of the same channel are not heard.
    channel.setDelegate({});
    // A terminated request reads as kNotCompleted whatever its result; every other type keeps the
    // channel's result.
    m_nResult.store(type == kHTTPOperateTerminated ? GatewayResultCode::kNotCompleted : result);
    if (type != kHTTPOperateFinished) {
        std::lock_guard lock(m_mutex);
        m_httpError = error;
    }
    channel.stopWaiting();
}
