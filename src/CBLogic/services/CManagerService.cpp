/*
 * Binds gateway services for the manager's exchanges. serviceWith and the lasting path both claim
 * the slot under m_serviceMutex and set m_exchanging. They run the caller's block outside the
 * lock, then clear the flag through endExchange when the block's scope ends. businessExchange and
 * lastingServiceExchange share exchange, which takes one context snapshot and applies the offline
 * and late tests. Termination copies the bound service under the same mutex to cancel an exchange
 * running on another thread.
 */
#include "CManagerService.h"

#include <utility>

CManagerService::CManagerService() = default;

CManagerService::CManagerService(std::weak_ptr<CManagerServiceDelegate> delegate)
    : CBusinessDataRequestManager(std::weak_ptr<CBusinessDataRequestManagerDelegate>(delegate)) {}

CManagerService::~CManagerService() = default;

bool CManagerService::serviceWith(const std::string& host, int32_t port,
                                  const ServiceBlock& block) {
    std::shared_ptr<CGWService> service;
    {
        std::lock_guard lock(m_serviceMutex);
        // Any bound service, whether another exchange's or the lasting one, refuses the call
        // before a channel is made, and the block is not called.
        if (_service) return false;
        service = CGWService::initWithSocketChannel(host, port);
        if (!m_serviceDelegate.expired()) service->setDelegate(m_serviceDelegate);
        _service = service;
        m_exchanging = true;
    }
    // Its destructor ends the exchange and releases the service when this scope ends, whether the
    // block returns or throws.
    struct Unbind {
        CManagerService* self;
        ~Unbind() { self->endExchange(true); }
    } unbind{this};
    if (block) block(*service);
    return true;
}

void CManagerService::endExchange(bool unbind) {
    // Declared before the guard, so it is destroyed after it and the service's destructor runs
    // with the mutex released.
    std::shared_ptr<CGWService> released;  // dropped outside the lock
    std::lock_guard lock(m_serviceMutex);
    m_exchanging = false;
    if (unbind) released = std::move(_service);
}

bool CManagerService::attachManagerService(const std::vector<Ptr>& managers) {
    return attachDataOperationManager(
        std::vector<CDataOperationManager::Ptr>(managers.begin(), managers.end()));
}

void CManagerService::detachManagerService() {
    detachAllDataOperationManager();
}

void CManagerService::detachManagerService(const Ptr& manager) {
    if (manager) detachDataOperationManager({manager});
}

bool CManagerService::terminateService() {
    return terminateRequest();
}

bool CManagerService::terminateSelfRequest(bool reject) {
    CBusinessDataRequestManager::terminateSelfRequest(reject);
    std::shared_ptr<CGWService> bound;
    {
        std::lock_guard lock(m_serviceMutex);
        // The service is copied under the lock and cancelled outside it; the copy keeps it alive
        // even if the exchange unbinds meanwhile.
        bound = _service;
    }
    return bound ? bound->terminateService() : true;
}

std::shared_ptr<CGWService> CManagerService::service() {
    std::lock_guard lock(m_serviceMutex);
    if (!_service) {
        _service = CGWService::init();
        if (!m_serviceDelegate.expired()) _service->setDelegate(m_serviceDelegate);
    }
    return _service;
}

void CManagerService::setServiceDelegate(std::weak_ptr<CGWServiceDelegate> delegate) {
    std::lock_guard lock(m_serviceMutex);
    m_serviceDelegate = std::move(delegate);
    if (_service) _service->setDelegate(m_serviceDelegate);
}

int32_t CManagerService::exchange(
    const ExchangeSteps& steps, const Sender& send,
    const std::function<bool(const CContextFields&, const ServiceBlock&)>& run) {
    auto context = CContext::GetContext();
    if (!context) return GatewayResultCode::kNotCompleted;
    // One snapshot serves the whole operation, so the endpoint choice and the sender see the same
    // fields.
    const CContextFields fields = context->snapshot();
    if (steps.offlineTest && fields.m_bIsoffline) return GatewayResultCode::kOffline;

    int32_t result = GatewayResultCode::kNotCompleted;
    // The block runs before run returns, so result and fields captured by reference are still
    // live; a refused run leaves kNotCompleted.
    const bool ran = run(fields, [&](CGWService& service) { result = send(service, fields); });
    if (!ran) return GatewayResultCode::kNotCompleted;
    if (steps.lateTest && !isCanRequest()) return GatewayResultCode::kNotCompleted;
    return result;
}

int32_t CManagerService::businessExchange(const ExchangeSteps& steps, const Sender& send) {
    return exchange(steps, send, [&](const CContextFields& fields, const ServiceBlock& block) {
        const bool gateway = steps.endpoint == Endpoint::Gateway;
        return serviceWith(gateway ? fields.m_szVip : fields.m_szEip,
                           gateway ? fields.m_nVport : fields.m_nEport, block);
    });
}

int32_t CManagerService::lastingServiceExchange(const ExchangeSteps& steps, const Sender& send) {
    return exchange(steps, send, [&](const CContextFields&, const ServiceBlock& block) {
        std::shared_ptr<CGWService> lasting;
        {
            std::lock_guard lock(m_serviceMutex);
            // Another exchange on this manager, lasting or through serviceWith, makes run answer
            // false, so the operation answers kNotCompleted.
            if (m_exchanging) return false;
            if (!_service) {
                _service = CGWService::init();
                if (!m_serviceDelegate.expired()) _service->setDelegate(m_serviceDelegate);
            }
            lasting = _service;
            m_exchanging = true;
        }
        struct End {
            CManagerService* self;
            ~End() { self->endExchange(false); }
        } end{this};
        block(*lasting);
        return true;
    });
}
