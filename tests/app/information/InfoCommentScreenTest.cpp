// The comments screen as a person uses it: the list with its footer, the send panel over the
// keyboard, a comment sent through the real send queue and shown first.

#include "CCommonIndex.h"
#include "CInfoNotiCommentViewController.h"
#include "CSendQueueManager.h"
#include "CUIStyleSkinManager.h"
#include "InfoListScreensSupport.h"
#include "UIFont.h"

namespace {

using namespace infoscreens;

// Command the tests script with a server error, so the comments shown come from the store.
constexpr int16_t kCommentScreenListCommand = 14087;

TEST(InfoCommentParts, TheRowHeightFollowsTheTextUpTo300Points) {
    // The cell's height is built from the line heights of the 11- and 13-point system fonts.
    const CGFloat line11 = UIFont::systemFontOfSize(11)->lineHeight();
    const CGFloat line13 = UIFont::systemFontOfSize(13)->lineHeight();
    // No content and empty content both give only the header: the 11-point line plus 15.
    EXPECT_DOUBLE_EQ(CInfoNotiCommentCell::heightWithContent(std::nullopt, 320), line11 + 15);
    EXPECT_DOUBLE_EQ(CInfoNotiCommentCell::heightWithContent(std::string(), 320), line11 + 15);
    // One character takes one 13-point line plus 10 below the header.
    EXPECT_DOUBLE_EQ(CInfoNotiCommentCell::heightWithContent(std::string("好"), 320),
                     line11 + 15 + line13 + 10);
    // A long comment takes the whole lines that fit in 300 points.
    const std::string huge(20000, 'w');
    EXPECT_DOUBLE_EQ(CInfoNotiCommentCell::heightWithContent(huge, 320),
                     line11 + 15 + std::floor(300 / line13) * line13 + 10);
}

class CommentScreen : public InfoScreenTest {
protected:
    CommentScreen() {
        // The context is offline while the waiting-send index table, the history folder and the
        // send queue are set up, and online again before the test runs.
        context()->setM_bIsoffline(true);
        CCommonIndex::CreateCommonIndexTable(kScreensEnterprise, CCommonIndex::kWaitingSend);
        FileManager::createDirectory(ent() + "/historyaffair", true);
        CSendQueueManager::initSendQueueManager();
        context()->setM_bIsoffline(false);
    }
    ~CommentScreen() override {
        // The screen leaves the host before the send queue is released.
        if (screen) host->deallocViewController(screen);
        screen.reset();
        CSendQueueManager::releaseSendQueueManager();
    }
    void cacheComments(int count) {
        CInfoCommentList list;
        for (int i = 0; i < count; ++i) {
            auto c = std::make_shared<CInfoNotiCommentData>();
            // Each comment gets its own id from 3000 + i and points at the notice the screen
            // opens.
            c->setCommentid(infotest::guidOf(3000 + i));
            c->setM_infonotiid(notice->m_notiObj()->infonotiid());
            // Every seventh comment, starting with the first, has a long text that wraps onto more
            // lines.
            c->setSzContent(i % 7 == 0
                                ? "这条评论比较长，需要在两行或者更多行里显示，看看换行是否正确。"
                                : "评论 " + std::to_string(i));
            c->setSzCommenter("周海燕");
            // A minute apart, so the comments keep a fixed order.
            c->setCommentdate(Date{1.7e9 + i * 60});
            list.push_back(c);
        }
        infotest::Answer<bool> written;
        CInfoLocalDataManager::initWithDataOperationManagerDelegate({})->writeInfoNotiComment(
            list, written.block());
        // Returns only once the store has answered the write, so the screen opened next finds the
        // comments.
        ASSERT_TRUE(until([&] { return written.came(); }));
    }
    void open() {
        auto param = std::make_shared<CSwitchViewParam>();
        // The notice reaches the screen under the "kInfoNotiData" key of its switch parameter.
        param->qdParam()->addKey(Value("kInfoNotiData"), Value(notice));
        screen =
            std::make_shared<CInfoNotiCommentViewController>(CGRectMake(0, 0, 320, 480), param);
        host->addViewController(screen);
        // The cache shows first; the reload from the server follows: it must have been asked
        // and answered before the test goes on, or its answer (an alert) comes in the middle.
        ASSERT_TRUE(until([&] {
            return enterprise.requestsFor(kCommentScreenListCommand).size() == 1 &&
                   !screen->m_dataManager()->isDOMAttachRequesting() &&
                   screen->m_dataManager()->data().size() > 0;
        }));
        // Half a second more lets the screen finish showing the answer.
        pump(0.5);
    }
    std::shared_ptr<CInfoNotiSummaryData> notice = [] {
        auto n = std::make_shared<CInfoNotiSummaryData>();
        n->m_notiObj()->setInfonotiid(infotest::guidOf(77));
        n->m_notiObj()->setSzTitle("十二月销售目标说明");
        return n;
    }();
    std::shared_ptr<CInfoNotiCommentViewController> screen;
};

TEST_F(CommentScreen, TheFooterGoesAfterTheLastPage) {
    cacheComments(150);
    // The server is busy: the cache stays on screen.
    enterprise.script(kCommentScreenListCommand, GatewayReply::error(20001, "忙"));
    open();
    dismissAlerts();
    auto table = screen->customTable();
    // The first page shows 100 of the 150 stored comments, with the footer in the table.
    EXPECT_EQ(table->numberOfRowsInSection(0), 100);
    ASSERT_TRUE(table->loadMoreView());
    EXPECT_TRUE(table->loadMoreView()->superview());
    snapshot("info_comments_list");
    // Pressing the footer loads the remaining 50; then the footer leaves the table.
    screen->loadMoreClick(*table, *table->loadMoreView());
    ASSERT_TRUE(until([&] { return table->numberOfRowsInSection(0) == 150; }));
    EXPECT_FALSE(table->loadMoreView() && table->loadMoreView()->superview());
    // With nothing left, the data source keeps reporting loading, so the footer starts no further
    // load.
    EXPECT_TRUE(screen->loadMoreDataSourceIsLoading(*table)) << "no further load starts";
}

// The comments' reload from the server opens the launch skin's header, which ended its own
// refresh as the finger lifted, and keeps it turning until the answer is in.
TEST_F(CommentScreen, ThePullRefreshHeaderTurnsWhileTheCommentsLoad) {
    // The launch skins hold for this test only; the destructor resets them even when an assertion
    // ends the test early.
    struct LaunchSkins {
        LaunchSkins() { registerLaunchStyleSkins(); }
        ~LaunchSkins() { CUIStyleSkinManager::resetForTesting(); }
    } skins;
    cacheComments(3);
    enterprise.script(kCommentScreenListCommand, GatewayReply::error(20001, "忙"));
    open();
    dismissAlerts();
    auto header = screen->customTable()->refreshHeaderView();
    ASSERT_TRUE(header);
    const auto turning = [&] {
        return header->refreshingView()->layer()->animationForKey("RefreshingViewRotate") !=
               nullptr;
    };
    EXPECT_FALSE(turning());

    // This reply is held until release(), so the reload stays in flight while the header is
    // checked.
    enterprise.script(kCommentScreenListCommand, GatewayReply::error(20001, "忙").held());
    const CGPoint from = HeadlessHost::centerInWindow(*screen->ctable());
    // Drags 250 points down from the table's centre in 20 steps over half a second, which starts
    // the refresh checked below.
    HeadlessHost::drag(from, CGPointMake(from.x, from.y + 250), 20, 0.5);
    pump(0.5);
    // One held request shows the reload has reached the server.
    ASSERT_TRUE(until([&] { return enterprise.heldCount() == 1; }));
    pump(0.5);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_TRUE(header->refreshIndicatorView()->isHidden()) << "the arrow is hidden";
    EXPECT_FALSE(header->refreshingView()->isHidden());
    EXPECT_TRUE(turning());

    // Releasing the held error ends the reload; the header stops turning and shows its arrow
    // again.
    enterprise.release();
    EXPECT_TRUE(until([&] { return !screen->m_dataManager()->isDOMAttachRequesting(); }));
    pump(1);
    EXPECT_FALSE(header->isRefreshing());
    EXPECT_FALSE(header->refreshIndicatorView()->isHidden());
    EXPECT_TRUE(header->refreshingView()->isHidden());
    EXPECT_FALSE(turning());
    EXPECT_EQ(screen->ctable()->numberOfRowsInSection(0), 3) << "the cache stays";
    dismissAlerts();
}

TEST_F(CommentScreen, APanelTapKeepsTheKeyboardAListTapClosesItAndASentCommentIsFirst) {
    cacheComments(3);
    enterprise.script(kCommentScreenListCommand, GatewayReply::error(20001, "忙"));
    open();
    dismissAlerts();
    auto text = screen->m_msgpanel()->m_textView();
    ASSERT_TRUE(HeadlessHost::tapView(*text));
    pump(0.5);
    ASSERT_TRUE(text->isFirstResponder());
    // With the text focused, the panel's bottom sits at the keyboard's top.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->m_msgpanel()->frame()), 480 - Keyboard::kHeight);
    // Inside the panel, away from the text: the keyboard stays.
    ASSERT_TRUE(HeadlessHost::tapView(*screen->m_msgpanel(), CGPointMake(2, 2)));
    pump(0.3);
    EXPECT_TRUE(text->isFirstResponder());
    ASSERT_TRUE(Keyboard::type("门店已张贴"));
    pump(0.3);
    snapshot("info_comments_panel_raised");
    // On the list: it goes.
    ASSERT_TRUE(HeadlessHost::tapView(*screen->ctable(), CGPointMake(160, 100)));
    pump(0.5);
    EXPECT_FALSE(text->isFirstResponder());
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->m_msgpanel()->frame()), 480);

    // Sent while offline, the comment still joins the list through the send queue, first of four,
    // and the text is cleared.
    context()->setM_bIsoffline(true);
    ASSERT_TRUE(HeadlessHost::tapView(*screen->m_msgpanel()->m_doneBtn()));
    ASSERT_TRUE(until([&] {
        return screen->m_dataManager()->data().size() == 4 &&
               screen->ctable()->numberOfRowsInSection(0) == 4;
    }));
    pump(0.5);
    EXPECT_EQ(screen->m_dataManager()->data().front()->szContent(), "门店已张贴");
    EXPECT_EQ(text->text(), "");
    auto cell = std::dynamic_pointer_cast<CInfoNotiCommentCell>(
        screen->ctable()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->m_contentLabel()->text(), "门店已张贴");
    snapshot("info_comments_sent");
}

TEST_F(CommentScreen, AnEmptyCommentIsRefusedButBlanksAreSent) {
    cacheComments(1);
    enterprise.script(kCommentScreenListCommand, GatewayReply::error(20001, "忙"));
    open();
    dismissAlerts();
    // An empty text is refused with an alert, queues nothing and leaves the list at one comment.
    screen->MessagePanelSendText(*screen->m_msgpanel(), std::string());
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"请输入评论内容！"}));
    dismissAlerts();
    // A second of run time lets anything queued land before the queue is counted.
    RunLoop::main().runFor(1);
    auto queued = [] {
        size_t count = 0;
        CSendQueueManager::getSendQueueManager()->enumeSendItem(
            [&](int32_t, bool, const std::shared_ptr<CSendItem>&, bool*) { ++count; });
        return count;
    };
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(screen->m_dataManager()->data().size(), 1u);
    // Blanks are a text: this screen sends them (the detail screen refuses them).
    screen->MessagePanelSendText(*screen->m_msgpanel(), "   ");
    EXPECT_TRUE(alertMessages().empty());
    ASSERT_TRUE(until([&] { return screen->m_dataManager()->data().size() == 2; }));
    EXPECT_EQ(screen->m_dataManager()->data().front()->szContent(), "   ");
}

}  // namespace
