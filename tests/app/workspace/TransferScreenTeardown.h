// How the transfer screens' tests leave a screen: its alerts answered, the screen taken off its
// holder and the window, the downloads and the download manager released, and the operation
// queue drained and released.
#pragma once

#include <functional>
#include <memory>

#include "CDownloadManager.h"
#include "COperationQueueShell.h"
#include "RunLoop.h"
#include "UIAlertView.h"
#include "UIWindow.h"

template <typename Holder, typename Screen>
void closeTransferScreen(const std::shared_ptr<UIWindow>& window,
                         const std::shared_ptr<Holder>& holder, std::shared_ptr<Screen>& screen,
                         const std::function<void(Screen&)>& beforeLeaving = {}) {
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    RunLoop::main().runPending();
    if (screen && beforeLeaving) beforeLeaving(*screen);
    if (holder && screen) holder->deallocViewController(screen);
    screen.reset();
    if (window) window->setRootViewController(nullptr);
    if (auto manager = CDownloadManager::getDownloadManager()) manager->releaseDownloads();
    CDownloadManager::releaseDownloadManager();
    RunLoop::main().runUntil(
        [] { return COperationQueueShell::operationQueue()->operationCount() == 0; }, 5);
    COperationQueueShell::ReleaseOperationQueue();
}
