// The listener and the status bar against the real send queue and the loopback gateway peer:
// the enterprise server refuses two submissions (state 6), the listener hears it from the
// queue's thread and the bar shows "2个上传失败!" with the upload fail image.

#include <gtest/gtest.h>

#include "CNetworkExceptionListener.h"
#include "CNetworkStatusBar.h"
#include "HeadlessUiState.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"

namespace {

class UploadStatusTest : public sqtest::SendQueueTest {
protected:
    UploadStatusTest() { resetHeadlessUi(); }
    ~UploadStatusTest() override {
        CNetworkStatusBar::remove();
        if (listener) listener->endListen();
        settleAndResetHeadlessUi();
    }
    std::shared_ptr<CNetworkExceptionListener> listener;
};

TEST_F(UploadStatusTest, TwoRefusedSubmissionsShowTheUploadFailure) {
    enterprise.clearScript();
    enterprise.script(sqtest::kRecordCommand, GatewayReply::error(-1, "refused"));
    auto manager = start();
    listener = CNetworkExceptionListener::defaultListener();
    listener->startListen();
    CNetworkStatusBar::add();
    auto bar = CNetworkStatusBar::shareBar();

    sqtest::Submission first(1, 2), second(2, 2);
    first.record({{"seq", "1"}});
    second.record({{"seq", "2"}});
    add(*manager, first);
    add(*manager, second);
    auto refused = [&] {
        auto list = sqtest::listOf(*manager);
        return list.size() == 2 && list[0].state == kSendItemRefused &&
               list[1].state == kSendItemRefused;
    };
    ASSERT_TRUE(sqtest::runQueue(*manager, refused));
    sqtest::drainNotifications(*manager);
    EXPECT_TRUE(listener->hasNewFailItemForType(0));
    EXPECT_EQ(listener->numberOfExceptionItemForType(0, CNetworkExceptionListener::failedStatus(0)),
              2);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            auto view = bar->statusViewForType(0);
            auto label = view ? view->itemViewForType(CNetworkStatusView::kItemResult) : nullptr;
            return label && label->text() == "2个上传失败!";
        },
        1));
    EXPECT_EQ(bar->statusViewForType(0)->headImageView()->image(),
              UIImage::imageNamed("netstatusbar_upload_fail"));
    Snapshot::save(*bar, "network_status_bar_refused_uploads", 2);
}

}  // namespace
