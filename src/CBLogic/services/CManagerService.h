#pragma once
// The base of every business manager. It binds one gateway service to one server endpoint
// for the length of one exchange, so that terminating the manager (a screen closing, a
// logout) reaches the socket of the exchange in progress; and it attaches auxiliary managers
// to itself, so that terminating it terminates their exchanges too.
//
// A manager runs one exchange at a time. An exchange asked for while a service is bound
// (nested in another exchange's block, on another thread at the same moment, or at any time
// after `service` bound the lasting one) does not run: serviceWith answers false, and the
// operations built on businessExchange answer 30005 ("the exchange did not complete") rather
// than an initial code that would read as "nothing to do".
//
// Threads: the exchange runs on the operation's thread; terminateService may come from any
// other thread (the state queue reads the bound service meanwhile).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "CBusinessDataRequestManager.h"
#include "CContext.h"
#include "CGWService.h"

// What the screens behind business managers answer; it adds nothing to the hooks of
// CBusinessDataRequestManagerDelegate.
class CManagerServiceDelegate : public CBusinessDataRequestManagerDelegate {};

class CManagerService : public CBusinessDataRequestManager {
public:
    using Ptr = std::shared_ptr<CManagerService>;
    using ServiceBlock = std::function<void(CGWService& service)>;

    CManagerService();
    explicit CManagerService(std::weak_ptr<CManagerServiceDelegate> delegate);
    ~CManagerService() override;

    // A new manager of class T with the delegate.
    template <class T>
    static std::shared_ptr<T> initWithManagerServiceDelegate(
        std::weak_ptr<CManagerServiceDelegate> delegate) {
        auto manager = std::make_shared<T>();
        manager->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(delegate.lock()));
        return manager;
    }
    // A new auxiliary manager of class T attached to `otherms`, so that a stop or a
    // termination of `otherms` reaches it; null when `otherms` is null or refuses (rejected
    // or stopping). Detach it with detachManagerService(manager) when done.
    template <class T>
    static std::shared_ptr<T> initWithManagerServiceDelegate(
        std::weak_ptr<CManagerServiceDelegate> delegate, const Ptr& otherms) {
        return initWithDataOperationManagerDelegate<T>(
            std::weak_ptr<CDataOperationManagerDelegate>(delegate.lock()), otherms);
    }

    // Binds a gateway service with its own socket channel to host:port, calls the block with
    // it on this thread, then unbinds and releases it. Answers whether the block ran: false,
    // without calling it, while a service is bound.
    bool serviceWith(const std::string& host, int32_t port, const ServiceBlock& block);

    bool attachManagerService(const std::vector<Ptr>& managers);
    void detachManagerService();
    // Detaches one auxiliary manager; nothing for null.
    void detachManagerService(const Ptr& manager);

    // Terminates the manager for good: the bound exchange, and those of the attached
    // managers, end with their channel's failure code; every later request is refused.
    bool terminateService();

    // The bound service. Without one, a service without an endpoint (whose senders choose
    // the gateway address by command) is made and stays bound for the rest of the manager's
    // life, so serviceWith never runs again on this manager.
    std::shared_ptr<CGWService> service();

    // Who hears the byte reports of this manager's exchanges: the delegate of the service
    // bound now and of every service bound later, by serviceWith or `service`. Asking
    // `service` for its delegate instead would bind the lasting service, after which
    // serviceWith no longer runs: a caller that wants the reports of an exchange with a
    // server of its own (the enterprise server's operations) sets them here.
    void setServiceDelegate(std::weak_ptr<CGWServiceDelegate> delegate);

protected:
    // Ends the pull-refresh notices still open (the base's), then cancels the bound service's
    // exchange, if any. Runs on the state queue.
    bool terminateSelfRequest(bool reject) override;

    // The server an operation talks to.
    enum class Endpoint { Gateway, EnterpriseServer };
    // The optional steps an operation takes around its exchange. Progress hooks, when an
    // operation shows them, are the inherited progressViewBegin / progressViewEnd.
    struct ExchangeSteps {
        Endpoint endpoint = Endpoint::Gateway;
        // Offline (the context's m_bIsoffline): 10001 and no exchange.
        bool offlineTest = true;
        // A manager stopped or terminated during the exchange answers 30005 instead of the
        // sender's result.
        bool lateTest = false;
    };
    using Sender = std::function<int32_t(CGWService& service, const CContextFields& context)>;

    // The answer of an asynchronous operation that this manager refuses while it stops: the
    // operation's block with 30005, no reply and no error. Given as the second block of
    // requestAsyncComplete, so that a caller waiting for the block (a refresh indicator, a
    // worker on a semaphore) is answered once; a terminated manager still answers nobody.
    template <class... Args>
    static Block answerStopped(const std::function<void(int32_t, Args...)>& complete) {
        return [complete] {
            if (complete) complete(GatewayResultCode::kNotCompleted, std::decay_t<Args>{}...);
        };
    }

    // The steps of one business operation: the offline test, the endpoint from the context,
    // the exchange through serviceWith (the sender gets the context's fields as they were
    // when the operation began), the late test. Answers the result code: the sender's, 10001
    // offline, 30005 when there is no context or the manager had a service bound.
    int32_t businessExchange(const ExchangeSteps& steps, const Sender& send);
    // The same on the lasting service (`service`), for senders that choose their endpoint by
    // command. 30005 when there is no context or another exchange of this manager runs.
    int32_t lastingServiceExchange(const ExchangeSteps& steps, const Sender& send);

private:
    int32_t exchange(const ExchangeSteps& steps, const Sender& send,
                     const std::function<bool(const CContextFields&, const ServiceBlock&)>& run);
    // The end of an exchange: the service made by serviceWith is released, the lasting one
    // stays.
    void endExchange(bool unbind);

    mutable std::mutex m_serviceMutex;  // guards the two fields below
    // Bound by serviceWith for one exchange, or by `service` for good.
    std::shared_ptr<CGWService> _service;
    // An exchange runs on the bound service.
    bool m_exchanging = false;
    std::weak_ptr<CGWServiceDelegate> m_serviceDelegate;
};
