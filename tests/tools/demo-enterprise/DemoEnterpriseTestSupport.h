#pragma once
// The demo enterprise on ephemeral ports of 127.0.0.1, and a device whose context points the
// client at it: the manual clock, the channel pool running, the operation queue, recording
// stand-ins for the layers above the services, and the login screen's delegate. Each test
// starts from an empty documents directory.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CContext.h"
#include "CGWService.h"
#include "COperationQueueShell.h"
#include "CProtocolBase.h"
#include "CRequestChannelPoolShell.h"
#include "CUserManager.h"
#include "Clock.h"
#include "DemoEnterprise.h"
#include "FileManager.h"
#include "LoginTestSupport.h"
#include "NetworkReachability.h"
#include "RunLoop.h"
#include "TestPaths.h"
#include "UIApplication.h"

namespace demotest {

using LoginAnswer = mgrtest::Answer<int32_t, std::shared_ptr<NSError>>;

// The demo enterprise and the salesperson's account that the tests log in with and filter by.
constexpr int32_t kDemoEnterprise = 1007607;
constexpr const char* kSalesMobile = "13800138001";
constexpr const char* kSalesPassword = "demo1234";
constexpr int32_t kSalesNumber = 5201001;

// The server's log, kept for the checks.
class ServerLog {
public:
    void add(const std::string& line) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
    }
    // Returns a copy, so later additions do not change a list being checked.
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Matches within a single line only; text split across two lines is not found.
    bool containsText(const std::string& text) const {
        std::lock_guard lock(m_mutex);
        for (const auto& line : m_lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

inline demo::Options demoOptions(const std::shared_ptr<ServerLog>& log) {
    demo::Options options;
    options.dataDir = OBRIN_DEMO_DATA;
    options.syscfgPath = OBRIN_DEMO_SYSCFG;
    // A port base of 0 leaves the port choice to the system, and the fixture reads the chosen
    // ports back from the server.
    options.portBase = 0;
    options.log = [log](const std::string& line) { log->add(line); };
    return options;
}

inline std::string documents() {
    return FileManager::documentsDirectory();
}

class DemoEnterpriseTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the server, log and delegate exist when
    // freshContext reads the server's ports.
    DemoEnterpriseTest() {
        removeUserData();
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        // Reachability is forced on for the test and reset to nullopt in the destructor.
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        COperationQueueShell::InitOperationQueue();
        neighbours = RecordingNeighbours::install(calls);
        UIApplication::sharedApplication()->reset();
        freshContext();
    }
    ~DemoEnterpriseTest() override {
        logintest::releaseSessionEngines();
        RecordingNeighbours::uninstall();
        COperationQueueShell::ReleaseOperationQueue();
        NetworkReachability::overrideAllFlags(std::nullopt);
        UIApplication::sharedApplication()->reset();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
        CGWService::setEndpointProvider(nullptr);
        CGWService::setSessionOutHandler(nullptr);
        CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
        // Pending main-loop work is run after the services are released and before the files are
        // removed.
        RunLoop::main().runPending();
        removeUserData();
    }

    static std::shared_ptr<CContext> context() { return CContext::GetContext(); }

    // The context as the login screen loads it: the demo's endpoints and this build's version.
    void freshContext() {
        // The old context is cleared first, so no field from an earlier test survives.
        CContext::clearContext();
        context()->update([&](CContextFields& f) {
            f.m_szVip = "127.0.0.1";
            f.m_nVport = server->gatewayPort();
            f.m_szEip = "127.0.0.1";
            f.m_nEport = server->enterprisePort();
            f.m_szPip = "127.0.0.1";
            f.m_nPport = server->filePort();
            f.m_szLVSip1 = "127.0.0.1";
            f.m_nLVSport1 = server->balancerPort(1);
            f.m_szLVSip2 = "127.0.0.1";
            f.m_nLVSport2 = server->balancerPort(2);
            f.m_szVersionname = "1.0.0";
            f.m_nClienttypeno = 2;
            f.m_nBuildno = 1;
            f.m_nVersionno = 1;
            f.m_bGetuserinfo = true;
            f.m_bLoadbalance = false;
        });
        // The user manager is created only after the context holds the demo's endpoints.
        manager = CManagerService::initWithManagerServiceDelegate<CUserManager>(delegate);
    }
    static void removeUserData() {
        for (const auto& name :
             FileManager::contentsOfDirectory(documents()).value_or(std::vector<std::string>{}))
            FileManager::removeItem(documents() + "/" + name);
    }

    // Expects the request to be accepted, waits for the answer and returns its result code; the
    // error is copied out only when a pointer is given.
    int32_t login(const std::string& account, const std::string& password,
                  std::shared_ptr<NSError>* error = nullptr) {
        LoginAnswer answer;
        EXPECT_EQ(manager->loginByMobile(account, password, false, answer.block()),
                  CDataOperationManager::kRequestAccepted);
        EXPECT_TRUE(answer.wait());
        if (error) *error = answer.get<1>();
        return answer.get<0>();
    }
    int32_t loginBySSO(const std::string& account, const std::string& password,
                       std::shared_ptr<NSError>* error = nullptr) {
        LoginAnswer answer;
        EXPECT_EQ(manager->LoginBySSOAsyncComplete(account, password, false, answer.block()),
                  CDataOperationManager::kRequestAccepted);
        EXPECT_TRUE(answer.wait());
        if (error) *error = answer.get<1>();
        return answer.get<0>();
    }

    // The requests the server answered from index `from` on.
    std::vector<demo::Served> servedFrom(size_t from) const {
        auto all = server->served();
        return std::vector<demo::Served>(
            all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }

    // Fields are initialised in this order, so the manual clock and log exist before the server is
    // built.
    ManualClockScope clock;
    std::shared_ptr<ServerLog> serverLog = std::make_shared<ServerLog>();
    std::unique_ptr<demo::Server> server = std::make_unique<demo::Server>(demoOptions(serverLog));
    std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
    std::shared_ptr<RecordingNeighbours> neighbours;
    std::shared_ptr<logintest::RecordingLoginDelegate> delegate =
        std::make_shared<logintest::RecordingLoginDelegate>(calls);
    std::shared_ptr<CUserManager> manager;
};

}  // namespace demotest
