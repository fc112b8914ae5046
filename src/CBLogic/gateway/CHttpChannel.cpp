/*
 * Runs a single HTTP exchange: a factory builds the request, the setters fill it under
 * m_fieldsMutex, and startOn creates, schedules and starts the URL connection on a run loop,
 * either one lent by the pool or that of the request run-loop thread. Connection events run
 * through handle on the work queue and may queue reports. Queued reports are then delivered in
 * order, on the delegate queue, to a delegate held only weakly. Termination stops the connection
 * and adds its report after any still queued.
 */
#include "CHttpChannel.h"

#include "CDispatchQueueWrapper.h"
#include "CRequestChannelPool.h"
#include "CRunLoopThread.h"
#include "RunLoop.h"

std::shared_ptr<CHttpChannel> CHttpChannel::initWithURLString(const std::string& url) {
    auto channel = std::make_shared<CHttpChannel>();
    channel->m_request = URLRequest(
        percentEscapeURL(url), URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, kTimeout);
    return channel;
}

std::shared_ptr<CHttpChannel> CHttpChannel::initWithURLRequest(const URLRequest& request) {
    // Only the URL and head fields of the given request are carried over; its method and body are
    // not.
    auto channel = initWithURLString(request.url());
    channel->m_request.setAllHTTPHeaderFields(request.allHTTPHeaderFields());
    return channel;
}

CHttpChannel::CHttpChannel() : delegatequeue(std::make_shared<CDispatchQueueWrapper>("")) {
    // Re-entrant, so that the channel's own operations may be called from its event handling.
    setDispatchQueueWrapper(std::make_shared<CDispatchQueueWrapper>(""));
}

CHttpChannel::~CHttpChannel() {
    // A connection still held is cancelled when the channel goes away.
    if (connect) connect->cancel();
}

std::shared_ptr<CHttpChannel> CHttpChannel::self() {
    // Needs the channel to be owned by a shared_ptr, as the factories return it.
    return std::static_pointer_cast<CHttpChannel>(shared_from_this());
}

// --- The request ---------------------------------------------------------------------------

std::shared_ptr<CHttpChannelDelegate> CHttpChannel::delegate() const {
    std::shared_ptr<CHttpChannelDelegate> d;
    // Reading on the delegate queue waits for any delivery in progress.
    delegatequeue->dispatchThreadSync([&] { d = delegate_.lock(); });
    return d;
}

void CHttpChannel::setDelegate(std::weak_ptr<CHttpChannelDelegate> delegate) {
    delegatequeue->dispatchThreadSync([&] { delegate_ = std::move(delegate); });
}

void CHttpChannel::setHTTPHeaderFields(const Dictionary& fields) {
    URLRequest::HeadFields head;
    // Each value is taken as text, and the new set replaces all earlier fields.
    for (const auto& [name, value] : fields) head.emplace_back(name, value.stringValue());
    std::lock_guard lock(m_fieldsMutex);
    m_request.setAllHTTPHeaderFields(std::move(head));
}

void CHttpChannel::setHTTPMethod(const std::string& method) {
    std::lock_guard lock(m_fieldsMutex);
    m_request.setHTTPMethod(method);
}

void CHttpChannel::setHTTPBody(const std::string& body) {
    setHTTPDataBody(Data(body.begin(), body.end()));
}

void CHttpChannel::setHTTPDataBody(Data body) {
    std::lock_guard lock(m_fieldsMutex);
    m_request.setHTTPBody(std::move(body));
}

URLRequest CHttpChannel::request() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_request;
}

Data CHttpChannel::data() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_data;
}

// --- Starting and ending -------------------------------------------------------------------

bool CHttpChannel::startOn(RunLoop& loop) {
    bool started = false;
    handle([&] {
        // A second start while a connection exists leaves started false and changes nothing.
        if (connect) return;  // one exchange per channel
        {
            std::lock_guard lock(m_fieldsMutex);
            m_data.clear();
        }
        // request() takes m_fieldsMutex itself, so it is called outside the lock above; the
        // connection holds the channel only weakly.
        connect = URLConnection::create(request(), std::weak_ptr<URLConnectionDelegate>(self()));
        m_loop = &loop;
        connect->scheduleInRunLoop(loop, RunLoopMode::Default);
        started = connect->start();
    });
    return started;
}

bool CHttpChannel::startRequest() {
    if (!isCanRequest()) return false;
    auto pool = channelPool();
    if (!pool) return false;
    bool started = false;
    // started stays false if the pool never runs the block, so true needs both.
    bool ran = pool->addRequestChannelPoolRunLoop([&](RunLoop& loop) { started = startOn(loop); });
    return ran && started;
}

bool CHttpChannel::_startRequest() {
    // The run-loop thread must be running before its loop is used.
    CRunLoopThread::start();
    return startOn(CRunLoopThread::runLoopThread()->runloop());
}

void CHttpChannel::cancelRequest() {
    terminateRequest();
}

bool CHttpChannel::terminateSelfRequest(bool) {
    auto s = self();
    // Cancelling is queued without waiting, while the terminated report is sent at once, so the
    // delegate may hear it before the connection is cancelled.
    dispatchQueueRunType(0, false, [s] { s->stopConnection(); });
    delegatequeue->dispatchThreadSync([&] {
        // What was reported before still comes first.
        deliverReports();
        if (auto d = delegate_.lock())
            d->HTTPOperateResult(*this, kHTTPOperateTerminated, kResultTerminated, nullptr);
    });
    return true;
}

void CHttpChannel::stopConnection() {
    if (!connect) return;
    connect->cancel();
    // m_loop is set only once a start has scheduled the connection.
    if (m_loop) connect->unscheduleFromRunLoop(*m_loop, RunLoopMode::Default);
}

// --- Connection events ---------------------------------------------------------------------

void CHttpChannel::handle(const std::function<void()>& block) {
    dispatchQueueRunType(1, true, block);
    {
        std::lock_guard lock(m_reportsMutex);
        // Nothing reported means no trip to the delegate queue.
        if (m_reports.empty()) return;
    }
    delegatequeue->dispatchThreadSync([this] { deliverReports(); });
}

void CHttpChannel::connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse& response) {
    handle([&] {
        {
            std::lock_guard lock(m_fieldsMutex);
            m_data.clear();
        }
        // Any other status lets loading go on.
        if (response.statusCode != kStatusUnauthorized) return;
        // Marks the 401 as this exchange's report, so the finish event that follows adds no second
        // one.
        errorResponse = true;
        stopConnection();
        report(kHTTPOperateUnauthorized, kStatusUnauthorized,
               NSError::errorWithDomain(
                   HTTPURLResponse::localizedStringForStatusCode(kStatusUnauthorized),
                   kStatusUnauthorized));
    });
}

void CHttpChannel::connectionDidReceiveData(URLConnection&, const Data& data) {
    handle([&] {
        std::lock_guard lock(m_fieldsMutex);
        m_data.insert(m_data.end(), data.begin(), data.end());
    });
}

void CHttpChannel::connectionDidFinishLoading(URLConnection&) {
    handle([&] {
        if (errorResponse) {
            // The 401 was the report of this exchange.
            errorResponse = false;
            return;
        }
        stopConnection();
        report(kHTTPOperateFinished, kResultFinished, nullptr);
    });
}

void CHttpChannel::connectionDidFailWithError(URLConnection&,
                                              const std::shared_ptr<NSError>& error) {
    handle([&] {
        stopConnection();
        // Without an error object the result is -1.
        report(kHTTPOperateFailed, error ? static_cast<int32_t>(error->code()) : -1, error);
    });
}

void CHttpChannel::report(uint32_t type, int32_t result, std::shared_ptr<NSError> error) {
    std::lock_guard lock(m_reportsMutex);
    m_reports.push_back({type, result, std::move(error)});
}

void CHttpChannel::deliverReports() {
    // Pops one report at a time under the lock and calls the delegate outside it, so reports added
    // during a delivery are delivered by this same loop.
    for (;;) {
        Report r;
        {
            std::lock_guard lock(m_reportsMutex);
            if (m_reports.empty()) return;
            r = std::move(m_reports.front());
            m_reports.pop_front();
        }
        if (auto d = delegate_.lock()) d->HTTPOperateResult(*this, r.type, r.result, r.error);
    }
}
