#pragma once
// Load balancing: the client does not keep its server endpoints fixed. While the context's
// m_bLoadbalance is set, one process-wide service asks the platform's load balancers every
// 600 s which servers the user's enterprise should use (the second balancer when the first
// fails), writes the answer into the context and into the documents copy of "syscfg.plist",
// and moves the push connection when the push server changed. The login asks the same once,
// through loadBalanceReachability, before it retries a failed login.
//
// Life: stopped → started (timer armed and fired at once) → suspended (timer dropped, the
// running query cancelled) → resumed (armed and fired at once) → stopped for good. The
// class-level operations act on the one service and do nothing before initLoadBalance; the
// instance operations whose names they take are the `instance...` ones.
//
// Threads: the timer fires on the main run loop; the query and the saving run on a worker
// under the request bookkeeping; the push reconnect runs on the global queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CDataOperationManager.h"
#include "CGetBestEnterpriseServers.h"
#include "RunLoop.h"

class LoadBalance : public CDataOperationManager {
public:
    static constexpr double kQueryInterval = 600.0;
    // The enterprise asked for by the login's one-off query when the user's configuration
    // names none (the demo enterprise of the bundled configuration).
    static constexpr int32_t kDefaultEnterpriseNumber = 100001;
    // Server types of the reply: a load balancer (enterprise 1) or an enterprise's server,
    // and the push server.
    static constexpr int32_t kServerTypeEnterprise = 7;
    static constexpr int32_t kServerTypePush = 103;
    // The enterprise number of the platform's own servers (the load balancers).
    static constexpr int32_t kPlatformEnterprise = 1;

    LoadBalance() = default;
    ~LoadBalance() override;

    // --- The one service of the process.
    static void initLoadBalance();
    static void startLoadBalance();
    static void stopLoadBalance();
    static void resumeGetBestServer();
    static void suspendGetBestServer();
    // Stops the service for good and drops it.
    static void releaseLoadBalance();
    // The service; null before initLoadBalance and after releaseLoadBalance.
    static std::shared_ptr<LoadBalance> sharedLoadBalance();

    // --- Instance operations.
    void instanceStartLoadBalance();
    void instanceResumeGetBestServer();
    // Nothing unless the context's m_bLoadbalance is set; otherwise replaces a running timer
    // by a repeating one of 600 s on the main run loop and fires it at once.
    void GetBestServerOnTimer();
    // One query on a worker, when the service may still request.
    void RunGetBestServer();
    // Asks for the context's enterprise and saves a non-empty answer.
    void GetBestServer();
    // Asks the first load balancer, and the second one when the first answered neither 1
    // nor 30005, or when the query could not be sent to it (another query of this service
    // runs; it then answers 30005 unless the second one takes it). `output` gets the reply
    // only when it is not empty, and is left as it was otherwise.
    int32_t GetBestEnterpriseServers(int32_t usernumber, const std::vector<std::string>& input,
                                     CGetBestEnterpriseServers::ServerList* output,
                                     CGWService::ErrorPtr* error);
    // Writes the answer into the context and the thirteen endpoint keys of "syscfg.plist",
    // and moves the push connection when the push server changed (see the source). Entries
    // with an empty address, a port outside 1-65535 or another type are ignored.
    void SaveBestEnterpriseServers(const ObjectArray<CEnterpriseServerObj>& servers,
                                   int32_t enterprisenumber);
    // Cancels the running query and drops the timer; later queries are allowed.
    void instanceSuspendGetBestServer();
    // Whether the periodic query is scheduled.
    bool isProbing() const {
        std::lock_guard lock(m_mutex);
        return _timer != nullptr;
    }
    // Drops the timer and terminates the query manager: no query until the service is made
    // again.
    void instanceStopLoadBalance();
    // The login's one-off query for the user whose number the account text holds: the
    // enterprise is the user's "defaultenterprise" ("usercfg.plist" in the user's folder),
    // or kDefaultEnterpriseNumber when that is missing or 0. Runs on the calling thread and
    // answers the query's result.
    int32_t loadBalanceReachability(const std::string& account);
    // Resolves the servers of the enterprise whose number the text holds: asks the load
    // balancers for it with the context's user number, on a worker of this service, and saves
    // a non-empty answer for that enterprise. `complete` is called exactly once on any
    // outcome, with the query's result, or with 30005 when no query ran (a text that names no
    // enterprise, a service that may no longer request).
    void loadBalanceReachabilityForEnterpriseNumber(const std::string& enterprisenumber,
                                                    std::function<void(int32_t)> complete);

protected:
    bool terminateSelfRequest(bool reject) override;

private:
    // The query manager, made (attached to this service) on first use unless the service was
    // stopped for good.
    std::shared_ptr<CGetBestEnterpriseServers> getBest();
    std::shared_ptr<Timer> takeTimer();

    mutable std::mutex m_mutex;  // guards the fields below
    std::shared_ptr<Timer> _timer;
    std::shared_ptr<CGetBestEnterpriseServers> _getBest;
    bool m_bStopped = false;
};
