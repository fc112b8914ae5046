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
#include "NeighbourFakes.h"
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
