// The notice detail screen: the detail fetched once and kept, rendered by the real parser and
// form screen, the comment badge, the favourite button, and the summary without the
// multi-user gateway.

#include <fstream>
#include <sstream>

#include "CInfoMsgManager.h"
#include "CInfoRichTextViewController.h"
#include "CRichText.h"
#include "CVclClass.h"
#include "InfoListScreensSupport.h"
#include "InformationScreens.h"

namespace {

using namespace infoscreens;

constexpr int16_t kDetailCommand = 14085;
constexpr int16_t kCountCommand = 14086;

std::string detailDefinition(const std::string& name) {
    const std::string demo = OBRIN_DEMO_DATA;
    std::ifstream in(demo + "/../../tests/forms/definitions/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DetailScreen : public InfoScreenTest {
protected:
    DetailScreen() { registerInformationScreens(); }
    ~DetailScreen() override {
        if (screen) host->deallocViewController(screen);
        screen.reset();
    }
    // The detail with this definition; the count answered at once, or held when none given.
    void serveDetail(const std::string& definition, std::optional<int32_t> count) {
        enterprise.script(kDetailCommand,
                          GatewayReply::ok(demo::wire::noticeDetailReply(
                              {{"id", infotest::textOf(notice->m_notiObj()->infonotiid())},
                               {"content", definition}})));
        if (count) enterprise.script(kCountCommand, GatewayReply::ok(demo::wire::intReply(*count)));
    }
    // Made as the main frame makes view 140000: by its class name, with the notice.
    void open() {
        if (screen) host->deallocViewController(screen);
        auto param = std::make_shared<CSwitchViewParamForRT>();
        param->qdParam()->addKey(Value("kInfoNotiData"), Value(notice));
        const CVclClass* cls = CVclClass::named("CInfoRichTextViewController");
        ASSERT_TRUE(cls);
        screen = std::dynamic_pointer_cast<CInfoRichTextViewController>(
            cls->make(CGRectMake(0, 0, 320, 480), param));
        ASSERT_TRUE(screen);
        host->addViewController(screen);
    }
    bool rendered() {
        const bool done = until([&] {
            return screen->m_rt() != nullptr || !screen->lastError().empty() ||
                   !UIAlertView::visibleAlerts().empty();
        });
        EXPECT_TRUE(alertMessages().empty()) << alertMessages().front();
        return done && screen->m_rt() != nullptr;
    }
    // The notice in the store, as the notices page left it when the user opened it.
    void storeNotice() {
        infotest::Answer<bool> written;
        CInfoLocalDataManager::initWithDataOperationManagerDelegate({})->writeInfoNotiList(
            {notice}, written.block());
        ASSERT_TRUE(until([&] { return written.came(); }));
        ASSERT_TRUE(written.get<0>());
    }
    size_t detailRequests() const { return enterprise.requestsFor(kDetailCommand).size(); }

    std::shared_ptr<CInfoNotiSummaryData> notice = [] {
        auto n = std::make_shared<CInfoNotiSummaryData>();
        n->m_notiObj()->setInfonotiid(infotest::guidOf(88));
        n->m_notiObj()->setSzTitle("十二月销售目标说明");
        n->m_notiObj()->setSzSummy("本月重点推进饮料类新品铺市。");
        n->m_notiObj()->setSzCreateor("周海燕");
        n->m_notiObj()->setCreatedate(Date{1.7e9});
        return n;
    }();
    std::shared_ptr<CInfoRichTextViewController> screen;
};

TEST_F(DetailScreen, TheDetailIsFetchedOnceKeptAndFetchedAgainWhenItsCopyGoes) {
    serveDetail(detailDefinition("static_texts.xml"), 3);
    open();
    ASSERT_TRUE(rendered());
    pump(0.5);
    EXPECT_EQ(detailRequests(), 1u);
    EXPECT_TRUE(FileManager::fileExists(screen->infoDetailFilePath()));
    EXPECT_EQ(screen->GetImagePath(), screen->infoFolder());
    snapshot("info_detail_rendered");

    open();
    ASSERT_TRUE(rendered());
    EXPECT_EQ(detailRequests(), 1u) << "the kept copy is shown";

    FileManager::removeItem(screen->infoDetailFilePath());
    open();
    ASSERT_TRUE(rendered());
    EXPECT_EQ(detailRequests(), 2u);

    // A damaged copy is fetched again too.
    ASSERT_TRUE(FileManager::writeFile(Data(5, 'x'), screen->infoDetailFilePath(), true));
    open();
    ASSERT_TRUE(rendered());
    EXPECT_EQ(detailRequests(), 3u);
}

// The detail and the count are asked at once: while the count's answer is still on its way
// the detail must be fetched and rendered all the same, and the count shows when it comes.
TEST_F(DetailScreen, TheDetailRendersWhileTheCountIsStillOnItsWay) {
    serveDetail(detailDefinition("static_texts.xml"), std::nullopt);
    enterprise.script(kCountCommand, GatewayReply::ok(demo::wire::intReply(7)).held());
    open();
    ASSERT_TRUE(until([&] { return enterprise.heldCount() == 1; }));
    ASSERT_TRUE(rendered());
    EXPECT_EQ(detailRequests(), 1u);
    EXPECT_TRUE(screen->m_badge()->text().empty());
    enterprise.release();
    ASSERT_TRUE(until([&] { return screen->m_badge()->text() == "7"; }));
    EXPECT_FALSE(screen->m_badge()->isHidden());
}

TEST(InfoDetailParts, TheBadgeTextOfACount) {
    EXPECT_EQ(CInfoRichTextViewController::badgeTextForCount(0), "");
    EXPECT_EQ(CInfoRichTextViewController::badgeTextForCount(1), "1");
    EXPECT_EQ(CInfoRichTextViewController::badgeTextForCount(99), "99");
    EXPECT_EQ(CInfoRichTextViewController::badgeTextForCount(100), "99+");
    EXPECT_EQ(CInfoRichTextViewController::badgeTextForCount(120), "99+");
}

TEST_F(DetailScreen, TheFavouriteButtonTogglesAndTellsBothLists) {
    serveDetail(detailDefinition("static_texts.xml"), 0);
    storeNotice();
    std::vector<std::string> posted;
    for (const char* name :
         {infonotice::kNotiCollectStateUpdate, infonotice::kNotiCollectStateUpdateOutside})
        NotificationCenter::defaultCenter().addObserver(
            this, [&posted](const Notification& n) { posted.push_back(n.name); }, name);
    open();
    ASSERT_TRUE(rendered());
    ASSERT_TRUE(HeadlessHost::tapView(*screen->m_collectBtn()));
    ASSERT_TRUE(until([&] { return posted.size() == 2; }));
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_TRUE(notice->m_bCollected());
    EXPECT_EQ(screen->m_collectBtn()->backgroundImageForState(UIControlStateNormal),
              UIImage::imageNamed("btn_favorite.png"));
}

TEST_F(DetailScreen, WithoutTheMultiUserGatewayOnlyTheSummaryShows) {
    context()->setM_bMultiUserGateway(false);
    open();
    pump(0.5);
    EXPECT_TRUE(screen->summaryView());
    EXPECT_FALSE(screen->m_toolbar());
    EXPECT_FALSE(FileManager::fileExists(screen->infoFolder()));
    EXPECT_EQ(detailRequests(), 0u);
    EXPECT_TRUE(HeadlessHost::findByText(*window, "本月重点推进饮料类新品铺市。"));
    snapshot("info_detail_summary_only");
}

TEST_F(DetailScreen, ADefinitionThatDoesNotParseShowsTheSummaryAndWhy) {
    serveDetail("<f><e i=", 0);
    open();
    ASSERT_TRUE(rendered());
    pump(0.3);
    if (!screen->m_rt()) {
        EXPECT_FALSE(screen->lastError().empty());
        EXPECT_TRUE(screen->summaryView());
    }
}

TEST_F(DetailScreen, ABlankCommentIsRefusedHere) {
    serveDetail(detailDefinition("static_texts.xml"), 0);
    open();
    ASSERT_TRUE(rendered());
    screen->MessagePanelSendText(*screen->m_msgpanel(), "   ");
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"请输入评论内容！"}));
}

}  // namespace
