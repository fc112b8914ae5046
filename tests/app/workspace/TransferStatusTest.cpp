// The listener and the status bar against the real download manager and the loopback HTTP
// peer: a download the server refuses (404) ends failed (state 3), the listener hears it from
// the manager's thread, counts it, and the bar shows "1个下载失败!".

#include <gtest/gtest.h>

#include "CContext.h"
#include "CDownloadManager.h"
#include "CNetworkExceptionListener.h"
#include "CNetworkStatusBar.h"
#include "CRequestChannelPoolShell.h"
#include "Clock.h"
#include "FileManager.h"
#include "HeadlessUiState.h"
#include "HttpPeer.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "TempDir.h"

namespace {

// Fixture that points the context at a temporary documents directory for user 1001 and enterprise
// 10, and starts the request channel pool's run loop before each test; the destructor undoes this
// in reverse.
class TransferStatusTest : public ::testing::Test {
protected:
    // The context is cleared and then filled before the enterprise directory is created and before
    // the request channel pool is initialised and its run loop started.
    TransferStatusTest() {
        resetHeadlessUi();
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = documents.str() + "/1001";
            f.m_szUserdefaulteppath = documents.str() + "/1001/ent/10";
            f.m_nEnterprisenumber = 10;
        });
        FileManager::createDirectory(documents.str() + "/1001/ent/10", true);
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
    }
    // Each owner is stopped before it is released: the bar is removed and the listener stops
    // listening, the manager's downloads go before the manager, and the request run loop stops
    // before its pool.
    ~TransferStatusTest() override {
        CNetworkStatusBar::remove();
        if (listener) listener->endListen();
        // The listener's fail marks are the process's: the next test starts without them.
        CNetworkExceptionListener::releaseDefaultListener();
        if (auto manager = CDownloadManager::getDownloadManager()) manager->releaseDownloads();
        CDownloadManager::releaseDownloadManager();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
        settleAndResetHeadlessUi();
    }

    // Declared first, so the manual clock is built before the directory and the peer and destroyed
    // after them.
    ManualClockScope clock;
    TempDir documents;
    HttpPeer peer;
    // Only the test sets this, so the destructor checks it before ending the listen.
    std::shared_ptr<CNetworkExceptionListener> listener;
};

TEST_F(TransferStatusTest, ARefusedDownloadReachesTheListenerAndTheBar) {
    // The 404 is scripted before the manager exists, so the first request for this path already
    // gets the refusal.
    peer.script("GET", "/missing.zip", HttpReply::status(404, "missing"));
    CDownloadManager::initDownloadManager();
    auto manager = CDownloadManager::getDownloadManager();
    ASSERT_TRUE(manager);
    listener = CNetworkExceptionListener::defaultListener();
    listener->startListen();
    CNetworkStatusBar::add();
    auto bar = CNetworkStatusBar::shareBar();

    // -1 means the add callback has not run yet. The value is atomic so the callback can write it
    // while the main run loop's predicate reads it.
    std::atomic<int> added{-1};
    manager->addDownloadTaskWithSourceType(0, "missing.zip", peer.baseURL() + "/missing.zip",
                                           nullptr, [&](bool ok) { added = ok ? 1 : 0; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return added >= 0; }, 30));
    ASSERT_EQ(added, 1);
    // Type 1 is the download side here, and type 0 must stay without a fail mark.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return listener->hasNewFailItemForType(1); }, 30));
    EXPECT_FALSE(listener->hasNewFailItemForType(0));
    EXPECT_EQ(listener->numberOfExceptionItemForType(1, CNetworkExceptionListener::failedStatus(1)),
              1);
    EXPECT_EQ(
        listener->numberOfExceptionItemForType(1, CNetworkExceptionListener::inProgressStatus(1)),
        0);

    // The bar updates asynchronously, so its result label is polled until it reads one failed
    // download.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            auto view = bar->statusViewForType(1);
            auto label = view ? view->itemViewForType(CNetworkStatusView::kItemResult) : nullptr;
            return label && label->text() == "1个下载失败!";
        },
        30));
    EXPECT_FALSE(bar->isHidden());
    Snapshot::save(*bar, "network_status_bar_failed_download", 2);
}

}  // namespace
