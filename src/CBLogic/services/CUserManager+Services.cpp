// The start of the background services that ends a login.
//
// Engines, in this order: the enterprise's data-source database, the data-source and topic
// package expanders, the download manager's list of expanders, the session keep-alive
// (created, not scheduled), the download manager, the send queue, load balancing (when the
// context asks for it), the push engine (when the context asks for it) and the information
// manager. Each is one process-wide object that is created only when it does not exist, so a
// login after a logout that released them creates them again and one that finds them alive
// reuses them.
//
// Then, unless the context marks an offline login, the enterprise's data is refreshed in
// three groups on the shared operation queue, each waited for before the next: (1) the topic
// package check and the fetch of the messages pushed while the client was away; (2) only
// when the form catalogue was not refreshed today: the data-source definitions and the
// catalogue; (3) the offline data-source files. During an offline login the flag is not set
// yet, so the refresh runs and its operations answer at once for want of a network.

#include <memory>
#include <vector>

#include "CBusinessMessageManager.h"
#include "CContext.h"
#include "CHeartBeatEngine.h"
#include "CNeighbourServices.h"
#include "COperationQueueShell.h"
#include "CUpdateSession.h"
#include "CUserManager.h"
#include "LoadBalance.h"

namespace {

void runAndWait(std::vector<std::shared_ptr<Operation>> operations) {
    COperationQueueShell::AddOperations(operations, true);
}

}  // namespace

int32_t CUserManager::InitBackgroundService(bool /*offline*/) {
    sendLoginStatus("启动服务中，请稍候！");
    auto context = CContext::GetContext();
    const CContextFields f = context ? context->snapshot() : CContextFields{};
    const int32_t enterprise = f.m_nEnterprisenumber;
    auto transfer = CTransferServices::shared();
    auto forms = CFormDataServices::shared();
    auto workspace = CWorkspaceServices::shared();

    if (forms) forms->InitDataSourceHelperDSHandler(enterprise, 0);
    if (forms) forms->InitEntDataExpand();
    if (workspace) workspace->InitEntTopicDataExpand();
    if (transfer) transfer->addPackageExpanders();
    CUpdateSession::initUpdateSessionTimer();
    if (transfer) transfer->initDownloadManager();
    if (transfer) transfer->initSendQueueManager();
    if (f.m_bLoadbalance) {
        LoadBalance::initLoadBalance();
        LoadBalance::startLoadBalance();
    }
    std::shared_ptr<CHeartBeatEngine> push;
    if (f.m_bBgrecvmsg) {
        if (!CHeartBeatEngine::GetHeartBeatEngine()) CHeartBeatEngine::InitHeartBeatEngine();
        push = CHeartBeatEngine::GetHeartBeatEngine();
        if (push) push->InitHeartBeat();
    }
    if (auto information = CInformationServices::shared()) information->initInfoMsgManager();

    if (f.m_bIsofflinelogin) return GatewayResultCode::kSuccess;
    sendLoginStatus("更新数据中，请稍候！");

    std::vector<std::shared_ptr<Operation>> first{Operation::block([workspace, enterprise] {
        if (workspace) workspace->checkAndDownloadEnterprisenumberTopic(enterprise);
    })};
    if (push) first.push_back(Operation::block([push] { push->GetOffLineMessageList(); }));
    runAndWait(std::move(first));

    bool local = false;
    bool isswitch = false;
    std::make_shared<CBusinessMessageManager>()->IsUpdateAffair(enterprise, &local, &isswitch);
    if (!local && isswitch) {
        runAndWait({
            Operation::block([enterprise] {
                std::make_shared<CBusinessMessageManager>()->ModifyDataSourceDefine(
                    enterprise, std::nullopt, nullptr);
            }),
            Operation::block([enterprise, local, isswitch] {
                std::make_shared<CBusinessMessageManager>()->DownLoadAffaitList(
                    enterprise, local, isswitch, false, nullptr, nullptr, nullptr);
            }),
        });
    }
    runAndWait({Operation::block([forms] {
        if (forms) forms->AutoUpdateDownloadOfflineDataSourceFile();
    })});
    return GatewayResultCode::kSuccess;
}
