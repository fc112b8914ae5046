// The notice detail screen: the detail fetched once and kept, rendered by the real parser and
// form screen, the comment badge, the favourite button, the summary without the multi-user
// gateway or with a form that does not parse, the keyboard with the comment panel and with a
// form field, and the links of a notice's form.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "CALayer.h"
#include "CBusinessProtocols.h"
#include "CCommonIndex.h"
#include "CInfoMsgManager.h"
#include "CInfoRichTextViewController.h"
#include "CListRTAtt.h"
#include "CRichText.h"
#include "CSendQueueManager.h"
#include "CVclClass.h"
#include "HostScript.h"
#include "InfoListScreensSupport.h"
#include "InformationScreens.h"
#include "NSDateExtend.h"
#include "TestPaths.h"
#include "UITextField.h"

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

// The container the detail screen lives in, as the main frame is: it notes the view ids it
// was asked to switch to and their parameters.
class DetailScreenContainer : public CViewBaseViewController {
public:
    DetailScreenContainer() : CViewBaseViewController(CGRectMake(0, 0, 320, 480)) {}
    std::string className() const override { return "DetailScreenContainer"; }
    void switchViewNext(int32_t id, const ParamPtr& param) override {
        switched.emplace_back(id, param);
    }
    std::vector<std::pair<int32_t, ParamPtr>> switched;
};

class DetailScreen : public InfoScreenTest {
protected:
    DetailScreen() {
        registerInformationScreens();
        host->addViewController(container);
    }
    ~DetailScreen() override {
        if (screen) container->deallocViewController(screen);
        screen.reset();
        host->deallocViewController(container);
        container.reset();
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
        if (screen) container->deallocViewController(screen);
        auto param = std::make_shared<CSwitchViewParamForRT>();
        param->qdParam()->addKey(Value("kInfoNotiData"), Value(notice));
        const CVclClass* cls = CVclClass::named("CInfoRichTextViewController");
        ASSERT_TRUE(cls);
        screen = std::dynamic_pointer_cast<CInfoRichTextViewController>(
            cls->make(CGRectMake(0, 0, 320, 480), param));
        ASSERT_TRUE(screen);
        container->addViewController(screen);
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
    std::shared_ptr<DetailScreenContainer> container = std::make_shared<DetailScreenContainer>();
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

// Without a user folder the notice has no folder of its own (none is made from the root of
// the file system): the detail is fetched and shown all the same, and the count too.
TEST_F(DetailScreen, WithoutAUserFolderTheNoticeHasNoFolder) {
    CContext::GetContext()->update([](CContextFields& f) { f.m_szUserpath.clear(); });
    serveDetail(detailDefinition("static_texts.xml"), 4);
    open();
    ASSERT_TRUE(rendered());
    EXPECT_EQ(screen->infoFolder(), "");
    EXPECT_EQ(screen->GetImagePath(), "");
    EXPECT_EQ(screen->infoDetailFilePath(), "");
    EXPECT_EQ(screen->infoCommentFilePath(), "");
    ASSERT_TRUE(until([&] { return screen->m_badge()->text() == "4"; }));
    EXPECT_EQ(detailRequests(), 1u);
}

// A detail the server refuses: the panel goes, the server's text shows in an error alert and
// nothing is rendered; the count still comes.
TEST_F(DetailScreen, ARefusedDetailShowsTheServersTextAndTheCountStillComes) {
    enterprise.script(kDetailCommand, GatewayReply::error(-5, "公告已撤回"));
    enterprise.script(kCountCommand, GatewayReply::ok(demo::wire::intReply(2)));
    open();
    ASSERT_TRUE(until([&] { return !UIAlertView::visibleAlerts().empty(); }));
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"公告已撤回"}));
    ASSERT_TRUE(until([&] { return screen->m_badge()->text() == "2"; }));
    pump(1);
    ASSERT_TRUE(screen->progressViewHelper());
    EXPECT_FALSE(screen->progressViewHelper()->pvpanel());
    EXPECT_TRUE(HeadlessHost::findByClass<CProgressViewPanel>(*screen->view()).empty());
    EXPECT_FALSE(screen->m_rt());
    EXPECT_FALSE(FileManager::fileExists(screen->infoDetailFilePath()));
    snapshot("info_detail_refused");
    dismissAlerts();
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

// The tool bar lies along the bottom, 36 high, and casts a soft black shadow upwards onto the
// form.
TEST_F(DetailScreen, TheToolBarSitsAtTheBottomWithItsShadow) {
    serveDetail(detailDefinition("static_texts.xml"), 0);
    open();
    ASSERT_TRUE(rendered());
    const auto& bar = screen->m_toolbar();
    ASSERT_TRUE(bar);
    const CGRect bounds = screen->view()->bounds();
    EXPECT_EQ(bar->frame(), CGRectMake(0, bounds.size.height - 36, bounds.size.width, 36));
    const auto& layer = *bar->layer();
    EXPECT_EQ(layer.shadowOffset(), CGSizeMake(0, -1));
    EXPECT_DOUBLE_EQ(layer.shadowOpacity(), 0.5);
    EXPECT_EQ(layer.shadowColor(), UIColor::blackColor()->cgColor());
    EXPECT_DOUBLE_EQ(layer.shadowRadius(), 2);
    pump(0.3);
    snapshot("info_detail_tool_bar");
}

// A form whose template has a frame number gets the notice's title and its creator and date in
// the two rows the parser puts at its top; a form without one has no such rows to fill.
TEST_F(DetailScreen, TheTitleRowsAreFilledOnlyWhenTheFormHasAFrame) {
    const std::string body = "<l i=\"body\" vi=\"1\">本月重点推进饮料类新品铺市。</l>";
    struct Case {
        std::string definition;
        std::optional<std::string> title, nameDate;
        const char* shot;
    };
    const Case cases[] = {
        {"<f>" + body + "<tmp><form i=\"n\" no=\"1\"/></tmp></f>", "十二月销售目标说明",
         "周海燕 " + NSDateExtend::formatNSDate(Date{1.7e9}, "yyyy-MM-dd HH:mm"),
         "info_detail_framed"},
        {"<f>" + body + "</f>", std::nullopt, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        enterprise.clearScript();
        serveDetail(c.definition, 0);
        FileManager::removeItem(entFolder(kScreensEnterprise) + "/infodir");
        open();
        ASSERT_TRUE(rendered());
        const auto page = screen->m_rt()->m_attribute();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->GetValueFromKey("qzfttitle"), c.title);
        EXPECT_EQ(page->GetValueFromKey("qzftnamedate"), c.nameDate);
        EXPECT_EQ(HeadlessHost::findByText(*window, "十二月销售目标说明") != nullptr,
                  c.title.has_value());
        if (c.shot) {
            pump(0.3);
            snapshot(c.shot);
        }
    }
}

// A notice's form is a form like any other: a list control on it asks its data source and
// shows the rows that come back.
TEST_F(DetailScreen, AListOnTheNoticeFormShowsTheRowsOfItsDataSource) {
    serveDetail(
        R"(<f t="门店清单"><data><ds i="dsStores" tb="stores" op="1">)"
        R"(<p n="name" io="o"/></ds></data><ls i="stores" ds="dsStores" ti="name" vi="1"/></f>)",
        0);
    enterprise.script(CGetDataSource::kCommandID,
                      GatewayReply::ok(rowsReplyOf(
                          {{{"name", "好德便利 长寿路店"}}, {{"name", "全家 武宁路店"}}})));
    open();
    // The screen was built for the multi-user gateway; the loopback enterprise answers data
    // sources the single-gateway way, which the query reads when it is sent.
    context()->update([](CContextFields& f) { f.m_bMultiUserGateway = false; });
    ASSERT_TRUE(rendered());
    const auto ctrl = screen->m_rt()->RichTextCtrlOfID("stores");
    ASSERT_TRUE(ctrl);
    const auto list = std::dynamic_pointer_cast<CListRTAtt>(ctrl->m_att());
    ASSERT_TRUE(list);
    ASSERT_TRUE(until([&] {
        return list->m_datasource() && list->m_datasource()->arOutput() &&
               list->m_datasource()->arOutput()->size() == 2;
    }));
    EXPECT_EQ(enterprise.requestsFor(CGetDataSource::kCommandID).size(), 1u);
    EXPECT_TRUE(alertMessages().empty());
    pump(0.3);
    EXPECT_TRUE(HeadlessHost::findByText(*window, "全家 武宁路店"));
    snapshot("info_detail_list_rows");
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
    std::vector<std::string> posted;
    for (const char* name :
         {infonotice::kNotiCollectStateUpdate, infonotice::kNotiCollectStateUpdateOutside})
        NotificationCenter::defaultCenter().addObserver(
            this, [&posted](const Notification& n) { posted.push_back(n.name); }, name);
    open();
    ASSERT_TRUE(rendered());
    // A notice the store does not hold cannot be marked: nothing changes, nothing is told.
    ASSERT_TRUE(HeadlessHost::tapView(*screen->m_collectBtn()));
    RunLoop::main().runFor(1);
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(notice->m_bCollected());

    storeNotice();
    const struct {
        bool favourite;
        const char* image;
    } taps[] = {{true, "btn_favorite.png"}, {false, "btn_unfavorite.png"}};
    for (const auto& tap : taps) {
        const size_t before = posted.size();
        ASSERT_TRUE(HeadlessHost::tapView(*screen->m_collectBtn()));
        ASSERT_TRUE(until([&] { return posted.size() == before + 2; }));
        EXPECT_EQ(posted[before], infonotice::kNotiCollectStateUpdate);
        EXPECT_EQ(posted[before + 1], infonotice::kNotiCollectStateUpdateOutside);
        EXPECT_EQ(notice->m_bCollected(), tap.favourite);
        EXPECT_EQ(screen->m_collectBtn()->backgroundImageForState(UIControlStateNormal),
                  UIImage::imageNamed(tap.image));
    }
    NotificationCenter::defaultCenter().removeObserver(this);
}

// 收藏 tapped two and three times at once changes the mark once per round: one change is
// written and told, and the button shows it.
TEST_F(DetailScreen, TheFavouriteButtonTappedAgainChangesOnce) {
    serveDetail(detailDefinition("static_texts.xml"), 0);
    std::vector<std::string> posted;
    NotificationCenter::defaultCenter().addObserver(
        this, [&posted](const Notification& n) { posted.push_back(n.name); },
        infonotice::kNotiCollectStateUpdate);
    open();
    ASSERT_TRUE(rendered());
    storeNotice();
    const struct {
        int taps;
        bool favourite;
        const char* image;
    } rounds[] = {{2, true, "btn_favorite.png"}, {3, false, "btn_unfavorite.png"}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(std::to_string(round.taps) + " taps");
        const size_t before = posted.size();
        // The taps come one after the other, before the main loop runs again.
        auto* window = screen->m_collectBtn()->window();
        ASSERT_TRUE(window);
        const CGPoint point = HeadlessHost::centerInWindow(*screen->m_collectBtn());
        for (int i = 0; i < round.taps; ++i) {
            HeadlessHost::touchDown(point, 0, window);
            HeadlessHost::touchUp(0);
        }
        ASSERT_TRUE(until([&] { return posted.size() > before; }));
        // Time for a second change to be told, had one been written.
        RunLoop::main().runFor(1);
        EXPECT_EQ(posted.size(), before + 1);
        EXPECT_FALSE(screen->isChangingFavourite());
        EXPECT_EQ(notice->m_bCollected(), round.favourite);
        EXPECT_EQ(screen->m_collectBtn()->backgroundImageForState(UIControlStateNormal),
                  UIImage::imageNamed(round.image));
    }
    NotificationCenter::defaultCenter().removeObserver(this);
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

// Content the parser cannot read is never a blank page: the summary shows with the parser's
// reason, and the tool bar still works.
TEST_F(DetailScreen, ADefinitionThatDoesNotParseShowsTheSummaryAndWhy) {
    const std::string cases[] = {"<f><e i=", "这不是表单", "<f><l>未闭合</f>", ""};
    for (const auto& definition : cases) {
        SCOPED_TRACE(definition);
        enterprise.clearScript();
        serveDetail(definition, 4);
        FileManager::removeItem(entFolder(kScreensEnterprise) + "/infodir");
        open();
        ASSERT_TRUE(until([&] { return !screen->lastError().empty() || screen->m_rt(); }));
        EXPECT_FALSE(screen->m_rt()) << "no empty form";
        EXPECT_EQ(screen->lastError().rfind(CInfoRichTextViewController::kUnreadableContent, 0),
                  0u);
        ASSERT_TRUE(screen->summaryView());
        EXPECT_TRUE(HeadlessHost::findByText(*window, "十二月销售目标说明"));
        EXPECT_TRUE(screen->m_toolbar());
        ASSERT_TRUE(until([&] { return screen->m_badge()->text() == "4"; }));
    }
    pump(0.5);
    EXPECT_FALSE(HeadlessHost::findByText(*window, CInfoRichTextViewController::kLoadingText));
    snapshot("info_detail_unreadable");
}

TEST_F(DetailScreen, ABlankCommentIsRefusedHere) {
    serveDetail(detailDefinition("static_texts.xml"), 0);
    open();
    ASSERT_TRUE(rendered());
    screen->MessagePanelSendText(*screen->m_msgpanel(), "   ");
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"请输入评论内容！"}));
}

// --- The keyboard and the links of a rendered notice -------------------------------------------

// A notice whose form has two fields to fill in and a link to another form.
const _GUID kDetailLinkedForm = infotest::guidOf(4242);

std::string detailFormWithFields() {
    return "<f><e i=\"e1\" k=\"store\" c=\"门店\" vi=\"1\"/>"
           "<e i=\"e2\" k=\"note\" c=\"备注\" vi=\"1\"/>"
           "<lk i=\"k1\" c=\"打开拜访表\" vi=\"1\" cp=\"1\" h=\"qz-affairs://" +
           infotest::textOf(kDetailLinkedForm) + "\"/></f>";
}

class DetailScreenKeyboard : public DetailScreen {
protected:
    void SetUp() override {
        // The send queue that takes the comments written here.
        CCommonIndex::CreateCommonIndexTable(kScreensEnterprise, CCommonIndex::kWaitingSend);
        FileManager::createDirectory(ent() + "/historyaffair", true);
        CSendQueueManager::initSendQueueManager();
        serveDetail(detailFormWithFields(), 2);
        open();
        ASSERT_TRUE(rendered());
        ASSERT_TRUE(until([&] { return screen->m_badge()->text() == "2"; }));
        pump(0.3);
        room0 = formRoom();
        fields = HeadlessHost::findByClass<UITextField>(*screen->m_rt());
        std::sort(fields.begin(), fields.end(), [](UITextField* a, UITextField* b) {
            return HeadlessHost::centerInWindow(*a).y < HeadlessHost::centerInWindow(*b).y;
        });
        ASSERT_EQ(fields.size(), 2u);
    }
    void TearDown() override {
        if (screen) container->deallocViewController(screen);
        screen.reset();
        CSendQueueManager::releaseSendQueueManager();
    }
    static size_t queuedComments() {
        size_t count = 0;
        CSendQueueManager::getSendQueueManager()->enumeSendItem(
            [&](int32_t, bool, const std::shared_ptr<CSendItem>&, bool*) { ++count; });
        return count;
    }
    // Room the form keeps at its bottom, over what it had before the keyboard came.
    CGFloat formRoom() const { return screen->m_rt()->contentInset().bottom; }
    // Runs a host script in the window, a person's steps.
    void play(const std::string& script) {
        const auto result = HostScript::run(script, window.get());
        ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;
    }
    std::string tapStep(UIView& view) {
        const CGPoint at = HeadlessHost::centerInWindow(view);
        return "tap " + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)) + "\n";
    }

    CGFloat room0 = 0;
    std::vector<UITextField*> fields;
};

// Writing a comment raises the panel onto the keyboard and the form makes room for keyboard
// and panel over the tool bar; editing a form field gives the form the keyboard's height less
// the tool bar, and leaves the panel down.
TEST_F(DetailScreenKeyboard, TheKeyboardMakesRoomForThePanelOrForAFormField) {
    const CGFloat toolbar = CInfoRichTextViewController::kToolBarHeight;
    const CGFloat panel = CInfoRichTextViewController::kPanelHeight;
    struct Case {
        const char* what;
        bool panel;
        CGFloat room;
        const char* shot;
    };
    const Case cases[] = {
        {"the comment entry", true, Keyboard::kHeight + panel - toolbar,
         "info_detail_comment_panel"},
        {"a form field", false, Keyboard::kHeight - toolbar, "info_detail_form_field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.panel ? "tap label \"写评论\"\nwait 0.5\n" : tapStep(*fields[0]) + "wait 0.5\n");
        ASSERT_TRUE(Keyboard::shared().isVisible());
        EXPECT_DOUBLE_EQ(formRoom() - room0, c.room);
        EXPECT_EQ(screen->m_msgpanel()->isHidden(), !c.panel);
        if (c.panel) {
            EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->m_msgpanel()->frame()), 480 - Keyboard::kHeight);
            EXPECT_TRUE(screen->m_msgpanel()->m_textView()->isFirstResponder());
        } else {
            EXPECT_TRUE(fields[0]->isFirstResponder());
            EXPECT_GE(screen->m_msgpanel()->frame().origin.y, 480);
        }
        snapshot(c.shot);
        // A tap on the dimmed screen ends the comment; the field's editing is ended for it.
        if (c.panel)
            play("tap 160 120\nwait 0.5\n");
        else
            CViewBaseViewController::closeKeyBoard();
        pump(0.5);
        EXPECT_FALSE(Keyboard::shared().isVisible());
        EXPECT_DOUBLE_EQ(formRoom(), room0);
        EXPECT_TRUE(screen->m_msgpanel()->isHidden());
        EXPECT_DOUBLE_EQ(screen->m_msgpanel()->frame().origin.y, 480);
    }
}

// A tap inside the raised panel keeps the keyboard; the panel grows with a long comment and the
// form follows it; sending empties the panel, takes the keyboard down and counts the comment.
TEST_F(DetailScreenKeyboard, APanelThatGrowsIsFollowedAndASentCommentIsCounted) {
    context()->setM_bIsoffline(true);
    play("tap label \"写评论\"\nwait 0.5\n");
    auto text = screen->m_msgpanel()->m_textView();
    ASSERT_TRUE(text->isFirstResponder());
    ASSERT_TRUE(HeadlessHost::tapView(*screen->m_msgpanel(), CGPointMake(2, 2)));
    pump(0.3);
    EXPECT_TRUE(text->isFirstResponder());
    const CGFloat low = screen->m_msgpanel()->frame().size.height;
    play(
        "type "
        "\"本月的陈列要求已经传达到每一家门店，货架照片明天统一上传，请主管查收并回复意见。\"\n"
        "wait 0.5\n");
    const CGFloat high = screen->m_msgpanel()->frame().size.height;
    ASSERT_GT(high, low) << "a long comment takes more lines";
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->m_msgpanel()->frame()), 480 - Keyboard::kHeight);
    EXPECT_DOUBLE_EQ(formRoom() - room0,
                     Keyboard::kHeight + high - CInfoRichTextViewController::kToolBarHeight);
    snapshot("info_detail_comment_long");

    ASSERT_TRUE(HeadlessHost::tapView(*screen->m_msgpanel()->m_doneBtn()));
    ASSERT_TRUE(until([&] { return screen->m_badge()->text() == "3"; }));
    pump(0.5);
    EXPECT_EQ(text->text(), "");
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_DOUBLE_EQ(formRoom(), room0);
    EXPECT_TRUE(screen->m_msgpanel()->isHidden());
    EXPECT_EQ(queuedComments(), 1u);
}

// From a form field being edited the comment entry takes over the keyboard, which stays up:
// the panel rises onto it all the same, and everything goes back when the comment ends.
TEST_F(DetailScreenKeyboard, TheEntryRaisesThePanelOverAKeyboardAlreadyUp) {
    play(tapStep(*fields[0]) + "wait 0.5\ntap label \"写评论\"\nwait 0.5\n");
    ASSERT_TRUE(screen->m_msgpanel()->m_textView()->isFirstResponder());
    EXPECT_FALSE(screen->m_msgpanel()->isHidden());
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->m_msgpanel()->frame()), 480 - Keyboard::kHeight);
    EXPECT_DOUBLE_EQ(formRoom() - room0, Keyboard::kHeight +
                                             CInfoRichTextViewController::kPanelHeight -
                                             CInfoRichTextViewController::kToolBarHeight);
    play("tap 160 120\nwait 0.5\n");
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_DOUBLE_EQ(formRoom(), room0);
    EXPECT_TRUE(screen->m_msgpanel()->isHidden());
}

// Moving to a field whose keyboard is taller (it carries a bar of its own) gives the form the
// difference, and the keyboard going gives all of it back.
TEST_F(DetailScreenKeyboard, AKeyboardThatChangesItsHeightIsFollowed) {
    fields[1]->setInputAccessoryView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 40)));
    play(tapStep(*fields[0]) + "wait 0.5\n" + tapStep(*fields[1]) + "wait 0.5\n");
    ASSERT_TRUE(fields[1]->isFirstResponder());
    EXPECT_DOUBLE_EQ(formRoom() - room0,
                     Keyboard::kHeight + 40 - CInfoRichTextViewController::kToolBarHeight);
    CViewBaseViewController::closeKeyBoard();
    pump(0.5);
    EXPECT_DOUBLE_EQ(formRoom(), room0);
}

// A link in the notice opens the linked form in the affair browser, with what the form holds.
TEST_F(DetailScreenKeyboard, ALinkOpensTheLinkedFormInTheAffairBrowser) {
    play(tapStep(*fields[0]) +
         "wait 0.3\ntype \"东门店\"\nwait 0.3\ntap text \"打开拜访表\"\nwait 0.5\n");
    // The link is followed off the main thread and back: the clock moves on only while
    // nothing else can happen.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return !container->switched.empty() || !alertMessages().empty(); }, 10));
    ASSERT_TRUE(alertMessages().empty()) << alertMessages().front();
    ASSERT_EQ(container->switched.size(), 1u);
    EXPECT_EQ(container->switched[0].first, CInfoRichTextViewController::kAffairBrowserViewId);
    auto param = std::dynamic_pointer_cast<CSwitchViewParamForRT>(container->switched[0].second);
    ASSERT_TRUE(param);
    EXPECT_EQ(infotest::textOf(param->guid()), infotest::textOf(kDetailLinkedForm));
    EXPECT_TRUE(param->m_bNew());
    ASSERT_TRUE(param->qdParam());
    EXPECT_EQ(param->qdParam()->getValueForKey(Value("store")).stringValue(), "东门店");
}

// The badge shows the kept count at once and the server's when it comes: "99+" above 99 (and
// still after one more comment), nothing for none (and no count file left for the next
// visit), and the kept text when the server cannot answer.
TEST_F(DetailScreenKeyboard, TheBadgeShowsTheKeptCountThenTheServers) {
    struct Case {
        std::optional<std::string> kept;
        std::optional<int32_t> count;  // none: the server fails
        std::string shown;
        std::optional<std::string> keptAfter;
        std::string afterOneMore;
    };
    const Case cases[] = {
        {std::nullopt, 120, "99+", "99+", "99+"},
        {"5", 0, "", std::nullopt, "1"},
        {"7", std::nullopt, "7", "7", "8"},
        {std::nullopt, 42, "42", "42", "43"},
        {"98", 99, "99", "99", "99+"},
    };
    context()->setM_bIsoffline(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept.value_or("-") + " " + c.shown);
        enterprise.clearScript();
        serveDetail(detailFormWithFields(), std::nullopt);
        enterprise.script(kCountCommand, c.count ? GatewayReply::ok(demo::wire::intReply(*c.count))
                                                 : GatewayReply::error(20001, "忙"));
        const std::string file = screen->infoCommentFilePath();
        if (c.kept)
            ASSERT_TRUE(FileManager::writeFile(Data(c.kept->begin(), c.kept->end()), file, true));
        else
            FileManager::removeItem(file);
        open();
        EXPECT_EQ(screen->m_badge()->text(), c.kept.value_or("")) << "the kept text first";
        ASSERT_TRUE(rendered());
        ASSERT_TRUE(until([&] { return !screen->m_msgManager()->isDOMAttachRequesting(); }));
        RunLoop::main().runPending();
        EXPECT_EQ(screen->m_badge()->text(), c.shown);
        EXPECT_EQ(screen->m_badge()->isHidden(), c.shown.empty());
        const auto kept = FileManager::readFile(file);
        EXPECT_EQ(kept ? std::optional<std::string>(std::string(kept->begin(), kept->end()))
                       : std::nullopt,
                  c.keptAfter);
        // One more comment from the panel counts on the badge at once.
        context()->setM_bIsoffline(true);
        play("tap label \"写评论\"\nwait 0.5\ntype \"收到\"\n");
        const size_t before = queuedComments();
        ASSERT_TRUE(HeadlessHost::tapView(*screen->m_msgpanel()->m_doneBtn()));
        ASSERT_TRUE(until([&] { return queuedComments() == before + 1; }));
        // The local copy and the answer to the screen follow the queue: let them settle.
        RunLoop::main().runFor(1);
        EXPECT_EQ(screen->m_badge()->text(), c.afterOneMore);
        pump(0.5);
        context()->setM_bIsoffline(false);
    }
}

}  // namespace
