#include "CUpdateSession.h"

#include <utility>

namespace {

std::mutex g_updateSessionMutex;
std::shared_ptr<CUpdateSession> g_session;

}  // namespace

CUpdateSession::~CUpdateSession() {
    // Without stopRequest: nothing can run for an object that is being destroyed.
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_timerMutex);
        timer = std::move(_timer);
    }
    if (timer) timer->invalidate();
}

// --- The one object of the process -----------------------------------------------------------

std::shared_ptr<CUpdateSession> CUpdateSession::sharedUpdateSession() {
    std::lock_guard lock(g_updateSessionMutex);
    return g_session;
}

void CUpdateSession::initUpdateSessionTimer() {
    std::lock_guard lock(g_updateSessionMutex);
    if (!g_session) g_session = std::make_shared<CUpdateSession>();
}

void CUpdateSession::releaseUpdateSessionTimer() {
    // Forgotten first, then stopped outside the lock: the stop waits for a running update,
    // and a caller meanwhile finds no keep-alive, as it would right after.
    std::shared_ptr<CUpdateSession> session;
    {
        std::lock_guard lock(g_updateSessionMutex);
        session = std::move(g_session);
    }
    if (session) session->instanceReleaseUpdateSessionTimer();
}

void CUpdateSession::resumeUpdateSessionTimer() {
    if (auto session = sharedUpdateSession()) session->instanceInitUpdateSessionTimer();
}

void CUpdateSession::suspendUpdateSessionTimer() {
    if (auto session = sharedUpdateSession()) session->instanceReleaseUpdateSessionTimer();
}

void CUpdateSession::updateSessionNow() {
    if (auto session = sharedUpdateSession()) session->addUpdateSessionTimer(nullptr);
}

void CUpdateSession::foregroundCheckSessionIsTimeoutAsyncComplete(CheckBlock complete) {
    if (auto session = sharedUpdateSession()) {
        session->instanceForegroundCheckSessionIsTimeoutAsyncComplete(std::move(complete));
    } else if (complete) {
        complete(GatewayResultCode::kNotCompleted, false);
    }
}

// --- Instance operations -------------------------------------------------------------------

int32_t CUpdateSession::UpdateSession(bool* valid, CGWService::ErrorPtr* protocolerror) {
    // One update at a time on the one service: an update asked for while another runs (the
    // foreground check meeting the background keep-alive's update) waits for it and then goes
    // out itself, instead of answering that it could not run, which would leave the
    // application offline. A manager stopped meanwhile sends nothing more.
    std::unique_lock lock(m_updateMutex);
    return update(valid, protocolerror);
}

int32_t CUpdateSession::update(bool* valid, CGWService::ErrorPtr* protocolerror) {
    if (valid) *valid = false;
    if (!isCanRequest()) return GatewayResultCode::kNotCompleted;
    return lastingServiceExchange(
        {.endpoint = Endpoint::Gateway, .offlineTest = false, .lateTest = false},
        [&](CGWService& service, const CContextFields& context) {
            return service.UpdateSessionWithUsernumber(context.m_nUsernumber, valid, protocolerror);
        });
}

int32_t CUpdateSession::instanceInitUpdateSessionTimer() {
    auto context = CContext::GetContext();
    if (context && context->m_bIsoffline()) return GatewayResultCode::kOffline;
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_timerMutex);
        if (_bRunning) return GatewayResultCode::kSuccess;
        _bRunning = true;
        if (!_timer) {
            std::weak_ptr<CUpdateSession> weak =
                std::static_pointer_cast<CUpdateSession>(shared_from_this());
            _timer = Timer::create(kUpdateInterval, true, [weak](Timer& fired) {
                if (auto self = weak.lock()) self->addUpdateSessionTimer(&fired);
            });
            timer = _timer;
        }
    }
    if (timer) RunLoop::main().addTimer(timer, RunLoopMode::Default);
    return GatewayResultCode::kSuccess;
}

void CUpdateSession::addUpdateSessionTimer(Timer* /*timer*/) {
    std::weak_ptr<CUpdateSession> weak =
        std::static_pointer_cast<CUpdateSession>(shared_from_this());
    requestAsyncComplete([weak] {
        auto self = weak.lock();
        if (!self || !self->isCanRequest()) return;
        auto context = CContext::GetContext();
        if (!context || context->m_bIsoffline()) return;
        // The result is dropped, so an update already on its way does for this one too: no
        // worker waits behind it.
        std::unique_lock lock(self->m_updateMutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        bool valid = false;
        CGWService::ErrorPtr error;
        self->update(&valid, &error);
    });
}

void CUpdateSession::instanceReleaseUpdateSessionTimer() {
    stopRequest();
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_timerMutex);
        _bRunning = false;
        timer = std::move(_timer);
    }
    if (timer) timer->invalidate();
}

void CUpdateSession::instanceForegroundCheckSessionIsTimeoutAsyncComplete(CheckBlock complete) {
    // The block is called exactly once: with the answer, or with 30005 and false when the
    // manager refuses the work (at once) or drops it unrun (a release or suspension that
    // lands between accepting and running it). The application waits for this answer.
    struct AnswerOnce {
        CheckBlock complete;
        ~AnswerOnce() {
            if (complete) complete(GatewayResultCode::kNotCompleted, false);
        }
        void answer(int32_t result, bool timedOut) {
            auto block = std::move(complete);
            complete = nullptr;
            if (block) block(result, timedOut);
        }
    };
    auto once = std::make_shared<AnswerOnce>();
    once->complete = std::move(complete);
    std::weak_ptr<CUpdateSession> weak =
        std::static_pointer_cast<CUpdateSession>(shared_from_this());
    requestAsyncComplete([weak, once] {
        auto self = weak.lock();
        int32_t result = GatewayResultCode::kNotCompleted;
        bool valid = false;
        if (self) {
            CGWService::ErrorPtr error;
            result = self->UpdateSession(&valid, &error);
        }
        once->answer(result, result == GatewayResultCode::kSuccess && !valid);
    });
}
