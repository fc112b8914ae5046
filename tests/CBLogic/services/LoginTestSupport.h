#pragma once
// What the login tests share: the login commands and reply, one log in which the neighbours
// of the service start, the push engine and the login screen record their calls in order,
// and the logout teardown of the engines that the application shell performs.

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CBGLocation.h"
#include "CHeartBeatEngine.h"
#include "CNeighbourServices.h"
#include "CUpdateSession.h"
#include "CUserManager.h"
#include "LoadBalance.h"
#include "Reachability.h"
#include "SessionServicesTestSupport.h"

namespace logintest {

using namespace svctest;

constexpr int16_t kLoginByMobile = 13955;
constexpr int16_t kLoginSSO = 14076;
constexpr int16_t kBusinessDirectory = 13387;
constexpr int16_t kBusinessList = 13882;
constexpr int16_t kDataSourceDefine = 13982;
constexpr int16_t kGetMessageList = 13731;

inline Data registerReply(const std::string& mobile, int32_t usernumber, const PeerGuid& session) {
    FrameWriter body;
    body.string(mobile).i32(usernumber).string("server copy").guid(session);
    FrameWriter out;
    return envelope(out, body.take()).take();
}

// Calls in the order they came, from any thread.
class CallLog {
public:
    void add(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool contains(const std::string& call) const {
        std::lock_guard lock(m_mutex);
        return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
    }
    // The position of the first such call; -1 when it never came.
    long indexOf(const std::string& call) const {
        std::lock_guard lock(m_mutex);
        auto at = std::find(m_calls.begin(), m_calls.end(), call);
        return at == m_calls.end() ? -1 : at - m_calls.begin();
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Stands in for the transfer queues, the form layer's data sources, the workspace's topic
// expander and the information centre. `stamp` (set before the login) adds to the calls it
// marks what the test wants to know at that moment, e.g. how many requests the peers saw.
class RecordingNeighbours : public CTransferServices,
                            public CFormDataServices,
                            public CWorkspaceServices,
                            public CInformationServices {
public:
    explicit RecordingNeighbours(std::shared_ptr<CallLog> log) : m_log(std::move(log)) {}

    std::function<std::string()> stamp;

    void initDownloadManager() override { m_log->add("download manager"); }
    void releaseDownloadManager() override { m_log->add("release download manager"); }
    void addPackageExpanders() override { m_log->add("expander list"); }
    void releasePackageExpanders() override { m_log->add("release expander list"); }
    void clearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>&,
                                                 std::function<void(bool)> complete) override {
        if (complete) complete(true);
    }
    void clearExistSameDownloadFinishedFilesWithGUIDs(const std::vector<std::string>&,
                                                      std::function<void(bool)> complete) override {
        if (complete) complete(true);
    }
    void initSendQueueManager() override { m_log->add("send queue"); }
    void releaseSendQueueManager() override { m_log->add("release send queue"); }

    void InitDataSourceHelperDSHandler(int32_t enterprise, int32_t type) override {
        m_log->add("data sources " + std::to_string(enterprise) + " " + std::to_string(type));
    }
    void releaseDataSourceHandler() override { m_log->add("release data sources"); }
    void DestoryDataSource(int32_t) override {}
    void InitEntDataExpand() override { m_log->add("data-source expander"); }
    void releaseEntDataExpand() override { m_log->add("release data-source expander"); }
    std::vector<std::string> ExistSameDownloadTasksForEnterpriseDataSourceUpdate(
        const CDataFileList&) override {
        return {};
    }
    std::vector<std::string> ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
        int32_t, const CDataFileList&) override {
        return {};
    }
    int32_t AutoUpdateDownloadOfflineDataSourceFile() override {
        m_log->add("offline data files" + stamped());
        return 1;
    }
    int32_t CheckEnterpriseLocalDSUpdate(int32_t, CDataFileList*,
                                         std::shared_ptr<CDataSourceMessageOutputObj>*,
                                         std::shared_ptr<NSError>*) override {
        return 0;
    }
    int32_t GetEnterpriseLocalDSFilePath(int32_t, const std::shared_ptr<CDataFileObj>&,
                                         std::shared_ptr<NSError>*) override {
        return 0;
    }
    int32_t AddEnterpriseOfflineDataFileDownloadIndex(int32_t, const CDataFileList&) override {
        return 0;
    }

    void InitEntTopicDataExpand() override { m_log->add("topic expander"); }
    void releaseEntTopicDataExpand() override { m_log->add("release topic expander"); }
    int32_t checkAndDownloadEnterprisenumberTopic(int32_t enterprise) override {
        m_log->add("topic check " + std::to_string(enterprise) + stamped());
        return 1;
    }
    void DestoryTopic(int32_t) override {}

    void initInfoMsgManager() override { m_log->add("information"); }
    void releaseInfoMsgManager() override { m_log->add("release information"); }
    void NewMessageObj(const std::shared_ptr<CMessageInstanceObj>&) override {}

    // Fills the four slots with this object.
    static std::shared_ptr<RecordingNeighbours> install(std::shared_ptr<CallLog> log) {
        auto neighbours = std::make_shared<RecordingNeighbours>(std::move(log));
        CTransferServices::setShared(neighbours);
        CFormDataServices::setShared(neighbours);
        CWorkspaceServices::setShared(neighbours);
        CInformationServices::setShared(neighbours);
        return neighbours;
    }
    static void uninstall() {
        CTransferServices::setShared(nullptr);
        CFormDataServices::setShared(nullptr);
        CWorkspaceServices::setShared(nullptr);
        CInformationServices::setShared(nullptr);
    }

private:
    std::string stamped() const { return stamp ? " " + stamp() : std::string(); }

    std::shared_ptr<CallLog> m_log;
};

// A push engine that records its life in the shared log.
class LoggingHeartBeatEngine : public CHeartBeatEngine {
public:
    explicit LoggingHeartBeatEngine(std::shared_ptr<CallLog> log) : m_log(std::move(log)) {}

    bool m_bIsXmppConnected() const override { return false; }
    void XMPPDisconnect() override {}
    int32_t XMPPConnect(const std::string&, int32_t, const std::string&) override { return 0; }
    void InitHeartBeat() override { m_log->add("push engine"); }
    int32_t GetOffLineMessageList() override {
        m_log->add("offline messages");
        return 1;
    }
    void ReleaseHeartBeat() override { m_log->add("release push engine"); }

private:
    std::shared_ptr<CallLog> m_log;
};

// The login screen: answers the login messages it is told to, records them in the log, counts
// the progress hooks (which arrive later, on the main queue) and answers the version question
// with `versionAnswer`.
class RecordingLoginDelegate : public CUserManagerDelegate {
public:
    using LoginOp = CUserManagerDelegate::LoginOp;

    explicit RecordingLoginDelegate(std::shared_ptr<CallLog> log) : m_log(std::move(log)) {}

    std::set<LoginOp> answers = {LoginOp::loginStatus, LoginOp::newVersionNeedUpdate,
                                 LoginOp::willStartInitBackgroundService,
                                 LoginOp::didFinishInitBackgroundService};
    int32_t versionAnswer = 0;

    bool respondsTo(Op op) const override {
        return op == Op::beginProgressView || op == Op::endProgressView;
    }
    void beginProgressView(const Manager&) override { ++m_hooks; }
    void endProgressView(const Manager&) override { ++m_hooks; }
    int hooks() const { return m_hooks; }

    bool respondsToLogin(LoginOp op) const override { return answers.count(op) != 0; }
    void loginStatus(const std::string& text) override { m_log->add("status " + text); }
    int32_t newVersionNeedUpdate(int32_t code,
                                 const std::shared_ptr<CUpdateSoftwareObj>& update) override {
        m_log->add("version " + std::to_string(code) + " " +
                   (update ? update->szUpdateurl().value_or("") : std::string("no update")));
        return versionAnswer;
    }
    void willStartInitBackgroundService() override { m_log->add("will start services"); }
    void didFinishInitBackgroundService() override { m_log->add("did start services"); }

private:
    std::shared_ptr<CallLog> m_log;
    std::atomic<int> m_hooks = 0;
};

// The shell's logout teardown of the engines that the service start created, in its order:
// the package expanders and the download manager's expander list, background location, the
// reachability notifier, the session keep-alive, the information messages, the push engine,
// the download manager, the send queue, load balancing and the data-source database.
inline void releaseSessionEngines() {
    auto transfer = CTransferServices::shared();
    auto forms = CFormDataServices::shared();
    auto workspace = CWorkspaceServices::shared();
    if (forms) forms->releaseEntDataExpand();
    if (workspace) workspace->releaseEntTopicDataExpand();
    if (transfer) transfer->releasePackageExpanders();
    CBGLocation::ReleaseBGLoction();
    Reachability::releaseReachability();
    CUpdateSession::releaseUpdateSessionTimer();
    if (auto information = CInformationServices::shared()) information->releaseInfoMsgManager();
    CHeartBeatEngine::CloseHeartBeat();
    if (transfer) transfer->releaseDownloadManager();
    if (transfer) transfer->releaseSendQueueManager();
    LoadBalance::releaseLoadBalance();
    if (forms) forms->releaseDataSourceHandler();
}

}  // namespace logintest
