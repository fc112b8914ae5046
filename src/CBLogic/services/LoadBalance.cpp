/*
 * Keeps one load-balancing service per process behind a mutex-guarded shared pointer and drives it
 * from a repeating timer on the main run loop. Each time the timer fires, a query is scheduled on
 * a worker through the request bookkeeping. The query asks the first balancer and falls back to
 * the second. SaveBestEnterpriseServers then writes the usable entries into the context under one
 * update, saves the endpoint keys and, when the push server changed, reconnects the stream on the
 * global queue. The timer and the query manager sit in fields guarded by m_mutex: takeTimer hands
 * the timer out to exactly one caller, and m_bStopped keeps getBest from remaking a manager after
 * a stop.
 */
#include "LoadBalance.h"

#include <atomic>
#include <sstream>
#include <utility>

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CHeartBeatEngine.h"
#include "CUserCfg.h"
#include "FileManager.h"
#include "PropertyList.h"

namespace {

// Guards g_loadBalance only: the class-level operations copy the pointer under it and then call
// the instance after it is released, so no instance work runs under this lock.
std::mutex g_loadBalanceMutex;
std::shared_ptr<LoadBalance> g_loadBalance;

// The push setting's fields: domain part, host, port.
std::vector<std::string> pushFields(const std::string& setting) {
    // A setting with no text gives no fields; "d;h;5222" gives the three fields "d", "h" and
    // "5222".
    std::vector<std::string> fields;
    std::stringstream in(setting);
    for (std::string field; std::getline(in, field, ';');) fields.push_back(field);
    return fields;
}

bool samePushServer(const std::string& setting, const std::string& domain, const std::string& host,
                    int32_t port) {
    // A setting with fewer than three fields, such as an empty m_szXMPP, never matches, so the
    // first push entry seen always writes the setting and asks for a reconnect.
    const auto fields = pushFields(setting);
    return fields.size() >= 3 && fields[0] == domain && fields[1] == host &&
           Value(fields[2]).intValue() == port;
}

bool usable(const CEnterpriseServerObj& server) {
    // The address is checked for null before it is read, so an entry without an address is dropped
    // rather than dereferenced.
    const int32_t type = server.nServertype();
    return server.szIpaddress() && !server.szIpaddress()->empty() && server.nPort() >= 1 &&
           server.nPort() <= 65535 &&
           (type == LoadBalance::kServerTypeEnterprise || type == LoadBalance::kServerTypePush);
}

// The push target copied out inside the context update, so the reconnect can be scheduled after
// the context is released.
struct PushMove {
    std::string host;
    int32_t port = 0;
    std::string domain;
};

// The thirteen endpoint keys of "syscfg.plist"; ports as decimal text.
Dictionary endpointKeys(const CContextFields& f) {
    Dictionary keys;
    // Ports go into the property list as decimal text: 5222 is stored as "5222".
    const auto port = [](int32_t value) { return Value(std::to_string(value)); };
    keys.set("lvsip1", Value(f.m_szLVSip1));
    keys.set("lvsport1", port(f.m_nLVSport1));
    keys.set("lvsip2", Value(f.m_szLVSip2));
    keys.set("lvsport2", port(f.m_nLVSport2));
    keys.set("vip", Value(f.m_szVip));
    keys.set("vport", port(f.m_nVport));
    keys.set("eip", Value(f.m_szEip));
    keys.set("eport", port(f.m_nEport));
    keys.set("pip", Value(f.m_szPip));
    keys.set("pport", port(f.m_nPport));
    keys.set("hip", Value(f.m_szHip));
    keys.set("hport", port(f.m_nHport));
    keys.set("xmpp", Value(f.m_szXMPP));
    return keys;
}

}  // namespace

LoadBalance::~LoadBalance() {
    // The timer's block holds only a weak pointer (see GetBestServerOnTimer), so a timer left
    // behind cannot keep the service alive; it is invalidated here all the same.
    if (auto timer = takeTimer()) timer->invalidate();
}

// --- The one service of the process ----------------------------------------------------------

std::shared_ptr<LoadBalance> LoadBalance::sharedLoadBalance() {
    std::lock_guard lock(g_loadBalanceMutex);
    return g_loadBalance;
}

void LoadBalance::initLoadBalance() {
    std::lock_guard lock(g_loadBalanceMutex);
    // A second init keeps the existing service. After releaseLoadBalance the slot is empty, so
    // init makes a fresh service whose m_bStopped is false.
    if (!g_loadBalance) g_loadBalance = std::make_shared<LoadBalance>();
}

void LoadBalance::startLoadBalance() {
    // With no service, this and the three forwarders below do nothing.
    if (auto service = sharedLoadBalance()) service->instanceStartLoadBalance();
}

void LoadBalance::stopLoadBalance() {
    if (auto service = sharedLoadBalance()) service->instanceStopLoadBalance();
}

void LoadBalance::resumeGetBestServer() {
    if (auto service = sharedLoadBalance()) service->instanceResumeGetBestServer();
}

void LoadBalance::suspendGetBestServer() {
    if (auto service = sharedLoadBalance()) service->instanceSuspendGetBestServer();
}

void LoadBalance::releaseLoadBalance() {
    std::shared_ptr<LoadBalance> service;
    {
        std::lock_guard lock(g_loadBalanceMutex);
        // Moving the pointer out under the lock makes sharedLoadBalance answer null at once. The
        // stop runs after the lock is released, so the global lock is not held while the manager
        // is terminated.
        service = std::move(g_loadBalance);
    }
    if (service) service->instanceStopLoadBalance();
}

// --- Instance operations -------------------------------------------------------------------

std::shared_ptr<CGetBestEnterpriseServers> LoadBalance::getBest() {
    {
        std::lock_guard lock(m_mutex);
        // The manager is made outside the lock. The recheck at the install keeps a manager that
        // another thread installed meanwhile, or answers null if a stop came in between; in both
        // cases the one made here is dropped.
        if (_getBest || m_bStopped) return _getBest;
    }
    auto made =
        initWithDataOperationManagerDelegate<CGetBestEnterpriseServers>({}, shared_from_this());
    std::lock_guard lock(m_mutex);
    if (!_getBest && !m_bStopped) _getBest = std::move(made);
    return _getBest;
}

std::shared_ptr<Timer> LoadBalance::takeTimer() {
    std::lock_guard lock(m_mutex);
    // Moving out leaves _timer null, so isProbing turns false and a second caller gets nothing to
    // invalidate.
    return std::move(_timer);
}

void LoadBalance::instanceStartLoadBalance() {
    // Start and resume behave the same: both arm a new timer and fire it.
    GetBestServerOnTimer();
}

void LoadBalance::instanceResumeGetBestServer() {
    GetBestServerOnTimer();
}

void LoadBalance::GetBestServerOnTimer() {
    auto context = CContext::GetContext();
    // With load balancing off, the function returns before touching _timer, so a timer already
    // armed keeps running.
    if (!context || !context->m_bLoadbalance()) return;
    // The weak capture lets a timer outlive a released service harmlessly: the fire finds no
    // service and does nothing.
    std::weak_ptr<LoadBalance> weak = std::static_pointer_cast<LoadBalance>(shared_from_this());
    auto timer = Timer::create(kQueryInterval, true, [weak](Timer&) {
        if (auto self = weak.lock()) self->RunGetBestServer();
    });
    std::shared_ptr<Timer> old;
    {
        std::lock_guard lock(m_mutex);
        // The new timer is installed under the lock, and the old one is invalidated after the lock
        // is released.
        old = std::exchange(_timer, timer);
    }
    if (old) old->invalidate();
    RunLoop::main().addTimer(timer, RunLoopMode::Default);
    // Fires at once so the first query does not wait the full 600 s interval.
    timer->fire();
}

void LoadBalance::RunGetBestServer() {
    std::weak_ptr<LoadBalance> weak = std::static_pointer_cast<LoadBalance>(shared_from_this());
    // isCanRequest is checked when the block runs on the worker, not when it is scheduled, so a
    // suspend or stop in between skips the query.
    requestAsyncComplete([weak] {
        auto self = weak.lock();
        if (self && self->isCanRequest()) self->GetBestServer();
    });
}

void LoadBalance::GetBestServer() {
    auto context = CContext::GetContext();
    if (!context) return;
    int32_t usernumber = 0;
    int32_t enterprisenumber = 0;
    // Both numbers are read in one hold of the context so they belong to the same user.
    context->read([&](const CContextFields& f) {
        usernumber = f.m_nUsernumber;
        enterprisenumber = f.m_nEnterprisenumber;
    });
    CGetBestEnterpriseServers::ServerList servers;
    CGWService::ErrorPtr error;
    const int32_t result =
        GetBestEnterpriseServers(usernumber, {std::to_string(enterprisenumber)}, &servers, &error);
    // A failed or empty answer leaves the saved endpoints as they were.
    if (result == GatewayResultCode::kSuccess && servers && !servers->empty())
        SaveBestEnterpriseServers(*servers, enterprisenumber);
}

int32_t LoadBalance::GetBestEnterpriseServers(int32_t usernumber,
                                              const std::vector<std::string>& input,
                                              CGetBestEnterpriseServers::ServerList* output,
                                              CGWService::ErrorPtr* error) {
    auto context = CContext::GetContext();
    auto manager = getBest();
    if (!context || !manager) return GatewayResultCode::kNotCompleted;

    // The balancers' own enterprise always leads the list: an input of {"100001"} sends
    // "1,100001", so the reply can carry both the balancer entries and the enterprise's servers.
    std::string enterprises = std::to_string(kPlatformEnterprise);
    for (const auto& number : input) enterprises += "," + number;
    const ObjectArray<CDictionaryObj> param{
        CDictionaryObj::InitWithItemcode("enterprise", enterprises)};

    std::string host1, host2;
    int32_t port1 = 0, port2 = 0;
    context->read([&](const CContextFields& f) {
        host1 = f.m_szLVSip1;
        port1 = f.m_nLVSport1;
        host2 = f.m_szLVSip2;
        port2 = f.m_nLVSport2;
    });
    CGetBestEnterpriseServers::ServerList reply;
    CGWService::ErrorPtr replyError;
    // Only the first call reports whether it was sent; the second one's result is answered as it
    // is.
    bool sent = false;
    int32_t result = manager->getBestEnterpriseServers(usernumber, host1, port1, param, &reply,
                                                       &replyError, &sent);
    // The first balancer's 30005 (its exchange cut short) ends the query; a query that could
    // not be sent to it at all goes to the second, as any other failure does.
    if (!sent ||
        (result != GatewayResultCode::kSuccess && result != GatewayResultCode::kNotCompleted)) {
        // Cleared so nothing from the first attempt reaches the caller alongside the second
        // attempt's result.
        reply.reset();
        replyError.reset();
        result =
            manager->getBestEnterpriseServers(usernumber, host2, port2, param, &reply, &replyError);
    }
    if (output && reply && !reply->empty()) *output = std::move(reply);
    // When a pointer is given, the error is always overwritten, with null if the reply carried
    // none.
    if (error) *error = std::move(replyError);
    return result;
}

void LoadBalance::SaveBestEnterpriseServers(const ObjectArray<CEnterpriseServerObj>& servers,
                                            int32_t enterprisenumber) {
    auto context = CContext::GetContext();
    if (!context) return;
    std::vector<PushMove> moves;
    bool logined = false;
    Dictionary keys;
    // Every field changes under one hold of the context, so no reader sees a gateway
    // address with the old port.
    context->update([&](CContextFields& f) {
        bool firstBalancer = true;
        for (const auto& server : servers) {
            if (!server || !usable(*server)) continue;
            const std::string& host = *server->szIpaddress();
            const int32_t port = server->nPort();
            if (server->nServertype() == kServerTypeEnterprise) {
                // Example: platform entries A, B and C in that order set LVS1 to A, then LVS2 to B
                // and finally to C.
                if (server->nEnterprisenumber() == kPlatformEnterprise) {
                    // The first balancer of the reply is the first one asked; every later one
                    // becomes the second, so the last of them wins.
                    (firstBalancer ? f.m_szLVSip1 : f.m_szLVSip2) = host;
                    (firstBalancer ? f.m_nLVSport1 : f.m_nLVSport2) = port;
                    firstBalancer = false;
                } else if (server->nEnterprisenumber() == enterprisenumber) {
                    // One enterprise server becomes the address of all four endpoints; when
                    // several entries match, the last one wins.
                    f.m_szVip = f.m_szEip = f.m_szPip = f.m_szHip = host;
                    f.m_nVport = f.m_nEport = f.m_nPport = f.m_nHport = port;
                }
                continue;
            }
            const std::string domain = server->szXMPPDomain().value_or("");
            // Push entries count only while background receiving is on and the entry names a
            // domain.
            if (!f.m_bBgrecvmsg || domain.empty()) continue;
            // An unchanged push server writes nothing and asks for no reconnect.
            if (samePushServer(f.m_szXMPP, domain, host, port)) continue;
            f.m_szXMPP = domain + ";" + host + ";" + std::to_string(port);
            // Every change is collected, but only the last one is used for the reconnect.
            moves.push_back({host, port, domain});
        }
        // logined and the keys are taken in the same hold, so the saved file matches the context
        // as it was just written.
        logined = f.m_bLogined;
        keys = endpointKeys(f);
    });

    // A connected stream follows the push server; a disconnected one picks the new setting
    // up when it next connects.
    auto engine = CHeartBeatEngine::GetHeartBeatEngine();
    if (engine && logined && !moves.empty() && engine->m_bIsXmppConnected()) {
        // The engine pointer is captured by value, so it stays alive until the reconnect on the
        // global queue has run.
        dispatchGlobalQueueAsync([engine, move = moves.back()] {
            engine->XMPPDisconnect();
            engine->XMPPConnect(move.host, move.port, move.domain);
        });
    }
    // Saved on every call, even when no field changed.
    CContext::saveSysCfgValue(keys);
}

void LoadBalance::instanceSuspendGetBestServer() {
    std::shared_ptr<CGetBestEnterpriseServers> manager;
    {
        std::lock_guard lock(m_mutex);
        // The copy is taken under the lock and stopped outside it. _getBest and m_bStopped stay as
        // they are, so a later resume can query again through the same manager.
        manager = _getBest;
    }
    if (manager) manager->stopRequest();
    if (auto timer = takeTimer()) timer->invalidate();
}

void LoadBalance::instanceStopLoadBalance() {
    if (auto timer = takeTimer()) timer->invalidate();
    std::shared_ptr<CGetBestEnterpriseServers> manager;
    {
        std::lock_guard lock(m_mutex);
        // m_bStopped is set in the same hold that empties _getBest, so getBest can never install a
        // new manager after this point.
        m_bStopped = true;
        manager = std::move(_getBest);
    }
    if (manager) {
        manager->terminateRequest();
        // Detached from this service once terminated, so the bookkeeping no longer reaches it.
        detachDataOperationManager({manager});
    }
}

bool LoadBalance::terminateSelfRequest(bool reject) {
    // Runs inside the termination of this service, which reaches the attached query manager
    // by itself: only the timer and, for good, the manager are dropped here.
    if (auto timer = takeTimer()) timer->invalidate();
    // Without reject only the timer goes; the manager stays and later queries can still run.
    if (reject) {
        std::lock_guard lock(m_mutex);
        m_bStopped = true;
        _getBest.reset();
    }
    return true;
}

int32_t LoadBalance::loadBalanceReachability(const std::string& account) {
    // Example: an account "123" reads documentsDirectory() + "/123/" + CUserCfg::kFileName.
    const std::string cfgPath =
        FileManager::documentsDirectory() + "/" + account + "/" + CUserCfg::kFileName;
    int32_t enterprisenumber = 0;
    if (auto cfg = PropertyList::readDictionary(cfgPath))
        enterprisenumber = cfg->get("defaultenterprise").intValue();
    // A missing file, a missing key and a stored 0 all fall back to the default enterprise.
    if (enterprisenumber == 0) enterprisenumber = kDefaultEnterpriseNumber;

    CGetBestEnterpriseServers::ServerList servers;
    CGWService::ErrorPtr error;
    const int32_t result = GetBestEnterpriseServers(
        Value(account).intValue(), {std::to_string(enterprisenumber)}, &servers, &error);
    // isCanRequest is checked after the exchange, so a stop during the query prevents the write;
    // the result is answered either way.
    if (result == GatewayResultCode::kSuccess && servers && !servers->empty() && isCanRequest())
        SaveBestEnterpriseServers(*servers, enterprisenumber);
    return result;
}

namespace {

// Calls its block once: with the first result given, or with "not completed" when it is
// dropped before any result came (a request that never ran).
class CompleteOnce {
public:
    // Shared between the caller and the worker block, so the block fires when the last owner lets
    // go without a result.
    explicit CompleteOnce(std::function<void(int32_t)> complete)
        : m_complete(std::move(complete)) {}
    CompleteOnce(const CompleteOnce&) = delete;
    CompleteOnce& operator=(const CompleteOnce&) = delete;
    ~CompleteOnce() { call(GatewayResultCode::kNotCompleted); }
    void call(int32_t result) {
        // The atomic exchange makes the first call win even if call and the destructor race; later
        // calls do nothing.
        if (!m_called.exchange(true) && m_complete) m_complete(result);
    }

private:
    std::function<void(int32_t)> m_complete;
    std::atomic<bool> m_called{false};
};

}  // namespace

void LoadBalance::loadBalanceReachabilityForEnterpriseNumber(
    const std::string& enterprisenumber, std::function<void(int32_t)> complete) {
    auto once = std::make_shared<CompleteOnce>(std::move(complete));
    const int32_t number = Value(enterprisenumber).intValue();
    // Here `once` is the only owner, so returning destroys it and `complete` runs at once on this
    // thread with 30005; "0", "-5" and non-numeric text all end here.
    if (number <= 0) return;  // names no enterprise: `once` answers as it goes
    std::weak_ptr<LoadBalance> weak = std::static_pointer_cast<LoadBalance>(shared_from_this());
    // If the block returns early at the next check, or is dropped without running, its copy of
    // `once` is the last owner and answers 30005.
    requestAsyncComplete([weak, number, once] {
        auto self = weak.lock();
        if (!self || !self->isCanRequest()) return;
        int32_t usernumber = 0;
        // The user number is read when the block runs; with no context it stays 0.
        if (auto context = CContext::GetContext()) usernumber = context->m_nUsernumber();
        CGetBestEnterpriseServers::ServerList servers;
        CGWService::ErrorPtr error;
        const int32_t result =
            self->GetBestEnterpriseServers(usernumber, {std::to_string(number)}, &servers, &error);
        if (result == GatewayResultCode::kSuccess && servers && !servers->empty() &&
            self->isCanRequest())
            self->SaveBestEnterpriseServers(*servers, number);
        // Runs on the worker, after the saving.
        once->call(result);
    });
}
