/*
 * Holds the step lists that stop and start the session's engines. suspend and resume share one
 * middle run (push engine, send queue, downloads, position batches, best-server probe) and differ
 * at the ends: the keep-alive handling and notifier on the way down, the run loop and the queued
 * fetches on the way up. releaseForClearing releases rather than suspends, preferring the transfer
 * services when they exist. Each engine is reached through its shared accessor, and a null one is
 * skipped after its trace line.
 */
#include "CSessionEngines.h"

#include <string>

#include "CBGLocation.h"
#include "CDispatchHelpers.h"
#include "CDownloadManager.h"
#include "CHeartBeatEngine.h"
#include "CInfoLocalDataManager.h"
#include "CInfoMsgManager.h"
#include "CNeighbourServices.h"
#include "COperationQueueShell.h"
#include "CRequestChannelPoolShell.h"
#include "CSendQueueManager.h"
#include "CUpdateSession.h"
#include "ConsoleLog.h"
#include "LoadBalance.h"
#include "Reachability.h"

namespace {

// Prefixes every step with "engines: " so these lines can be picked out of the console log.
void sessionEnginesTrace(const std::string& step) {
    ConsoleLog::write("engines: " + step);
}

}  // namespace

void CSessionEngines::startReachabilityNotifier() {
    sessionEnginesTrace("start reachability notifier");
    if (auto reachability = Reachability::getReachability()) reachability->startNotifier();
}

void CSessionEngines::stopReachabilityNotifier() {
    sessionEnginesTrace("stop reachability notifier");
    if (auto reachability = Reachability::getReachability()) reachability->stopNotifier();
}

// The reason only chooses the first step; every later step runs for both reasons, and the request
// run loop is stopped last, after every engine is suspended.
void CSessionEngines::suspend(Reason reason) {
    if (reason == Reason::Background) {
        stopReachabilityNotifier();
        sessionEnginesTrace("suspend session keep-alive");
        CUpdateSession::suspendUpdateSessionTimer();
    } else {
        sessionEnginesTrace("release session keep-alive");
        CUpdateSession::releaseUpdateSessionTimer();
    }
    sessionEnginesTrace("suspend push engine");
    if (auto engine = CHeartBeatEngine::GetHeartBeatEngine()) engine->SuspendHeartBeat();
    sessionEnginesTrace("suspend send queue");
    if (auto queue = CSendQueueManager::getSendQueueManager()) queue->suspendSendQueueManager();
    sessionEnginesTrace("suspend downloads");
    if (auto downloads = CDownloadManager::getDownloadManager())
        downloads->suspendDownloadManager();
    sessionEnginesTrace("suspend position batches");
    if (auto location = CBGLocation::GetBGLocation()) location->SuspendSendUserGISBatch();
    sessionEnginesTrace("suspend best-server probe");
    LoadBalance::suspendGetBestServer();
    sessionEnginesTrace("stop request run loop");
    CRequestChannelPoolShell::stopRequestRunLoop();
}

// The keep-alive timer is set up again for both kinds of resume, whether suspend suspended it or
// released it.
void CSessionEngines::resume(Resume resume) {
    if (resume == Resume::NetworkBack) {
        sessionEnginesTrace("start request run loop");
        CRequestChannelPoolShell::startRequestRunLoop();
    }
    sessionEnginesTrace("make session keep-alive");
    CUpdateSession::initUpdateSessionTimer();
    sessionEnginesTrace("resume push engine");
    if (auto engine = CHeartBeatEngine::GetHeartBeatEngine()) engine->ResumeHeartBeat();
    sessionEnginesTrace("resume send queue");
    if (auto queue = CSendQueueManager::getSendQueueManager()) queue->resumeSendQueueManager();
    sessionEnginesTrace("resume downloads");
    if (auto downloads = CDownloadManager::getDownloadManager()) downloads->resumeDownloadManger();
    sessionEnginesTrace("resume position batches");
    if (auto location = CBGLocation::GetBGLocation()) location->ResumeSendUserGISBatch();
    sessionEnginesTrace("resume best-server probe");
    LoadBalance::resumeGetBestServer();
    // NetworkBack ends here: it queues no fetches and leaves the notifier as it was.
    if (resume != Resume::ForegroundCheck) return;
    sessionEnginesTrace("queue offline messages and offline data sources");
    // The two fetches are only queued on the shared operation queue; this call returns before
    // either runs.
    COperationQueueShell::AddOperationWithBlock([] {
        if (auto engine = CHeartBeatEngine::GetHeartBeatEngine()) engine->GetOffLineMessageList();
    });
    COperationQueueShell::AddOperationWithBlock([] {
        if (auto forms = CFormDataServices::shared())
            forms->AutoUpdateDownloadOfflineDataSourceFile();
    });
    // Restarted after the fetches are queued, undoing the stop made by a Background suspend.
    startReachabilityNotifier();
}

void CSessionEngines::releaseForClearing() {
    sessionEnginesTrace("release background location");
    CBGLocation::ReleaseBGLoction();
    sessionEnginesTrace("release session keep-alive");
    CUpdateSession::releaseUpdateSessionTimer();
    sessionEnginesTrace("close push engine");
    CHeartBeatEngine::CloseHeartBeat();
    sessionEnginesTrace("release downloads and send queue");
    // With transfer services the two managers are released through them; without, through the
    // managers' own static release calls.
    if (auto transfer = CTransferServices::shared()) {
        transfer->releaseDownloadManager();
        transfer->releaseSendQueueManager();
    } else {
        CDownloadManager::releaseDownloadManager();
        CSendQueueManager::releaseSendQueueManager();
    }
    sessionEnginesTrace("stop request run loop");
    CRequestChannelPoolShell::stopRequestRunLoop();
    sessionEnginesTrace("close information store");
    // The information manager answers notifications that the main thread posts: it is let
    // go there, never while one of its handlers runs.
    dispatchMainQueueSync([] { CInfoMsgManager::releaseInfoMsgManager(); });
    // The store's SQL helper is released after the manager, and only once the main-thread release
    // has returned.
    CInfoLocalDataManager::releaseSqlHelper();
    sessionEnginesTrace("close data-source database");
    if (auto forms = CFormDataServices::shared()) forms->releaseDataSourceHandler();
}
