// The screen base's services as a screen uses them: building its bar and buttons, the
// title, the keyboard bookkeeping through real keyboard notifications, and the progress
// wrappers that disable the right button; with snapshots of a screen, its bar, a progress
// panel and an alert.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "CAlertView.h"
#include "CBusinessDataRequestManager.h"
#include "CCustomButtonEx.h"
#include "CCustomNavigationBar.h"
#include "CUIStyleSkinManager.h"
#include "Dispatch.h"
#include "Keyboard.h"
#include "NSStringExtend.h"
#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UINotifications.h"
#include "UITextField.h"
#include "UIWindow.h"

namespace {

// A screen that records its bar clicks and hides the status bar when asked.
class BarScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    std::string className() const override { return "BarScreen"; }
    void barLeftBtnClick(Object*) override { log("left"); }
    void barRightBtnClick(Object*) override { log("right"); }
    // The status bar counts as hidden only when hideStatusBar is set; the content start test sets
    // it on the window's root screen.
    bool prefersStatusBarHidden() const override { return hideStatusBar; }
    bool hideStatusBar = false;
};

// A screen handed to a manager as its delegate, answering nothing itself.
class ManagedScreen : public BarScreen, public CBusinessDataRequestManagerDelegate {
public:
    using BarScreen::BarScreen;
};

// A screen that shows its own panel and lets the manager's hooks do nothing.
class OwnPanelScreen : public ManagedScreen {
public:
    using CBusinessDataRequestManagerDelegate::beginProgressView;
    using CBusinessDataRequestManagerDelegate::endProgressView;
    using ManagedScreen::ManagedScreen;
    // The empty overrides take the manager's begin and end calls, so a panel the screen shows
    // itself keeps its count and title. The using declarations keep the delegate's other overloads
    // of these names visible.
    void beginProgressView(const Manager&) override {}
    void endProgressView(const Manager&) override {}
};

// Each test gets a key 320 by 480 window whose root is a BarScreen. Skin and alert records are
// reset both before and after every test.
class ScreenServicesTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        CUIStyleSkinManager::resetForTesting();
        UIAlertView::resetRecord();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        root = std::make_shared<BarScreen>("root", trace, CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
    }
    // Teardown clears what a test can leave behind: the keyboard, every visible alert (answered
    // with button 0), and root's panel. The panel is forced off and then given one second of
    // animation so its fade completes before root leaves the window.
    void TearDown() override {
        Keyboard::shared().reset();
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::answerVisibleAlert(0, 0);
        UIAlertView::resetRecord();
        root->progressViewHelper()->forceReleaseProgressViewPanel();
        AnimationEngine::advance(1);
        window->setRootViewController(nullptr);
        window->setHidden(true);
        CUIStyleSkinManager::resetForTesting();
        ScreenTest::TearDown();
    }

    // Gives the button that is an item's custom view, or nullptr when there is no item or its view
    // is not a button.
    static UIButton* buttonOf(const std::shared_ptr<CCustomNavigationBarItemContent>& content) {
        return content ? dynamic_cast<UIButton*>(content->customview().get()) : nullptr;
    }
    // Makes the stretchable form of a named image, with caps at half its width and half its
    // height, for comparison with button backgrounds.
    static std::shared_ptr<UIImage> stretched(const char* name) {
        auto image = UIImage::imageNamed(name);
        return image->stretchableImageWithLeftCapWidth(static_cast<int>(image->size().width / 2),
                                                       static_cast<int>(image->size().height / 2));
    }
    // Two images match when they share the same underlying picture and the same caps, so a
    // background is checked both for its picture and for how it stretches.
    static bool sameImage(const std::shared_ptr<UIImage>& a, const std::shared_ptr<UIImage>& b) {
        return a && b && a->cgImage() == b->cgImage() && a->leftCapWidth() == b->leftCapWidth() &&
               a->topCapHeight() == b->topCapHeight();
    }
    // Builds a keyboard notification of the given name that carries begin and end frames under the
    // standard keys; the name decides which handler a test is feeding.
    static Notification keyboardNote(const char* name, CGRect begin, CGRect end) {
        Dictionary info;
        info.set(UIKeyboardFrameBeginUserInfoKey, keyboardFrameValue(begin));
        info.set(UIKeyboardFrameEndUserInfoKey, keyboardFrameValue(end));
        return Notification{name, {}, info};
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<BarScreen> root;
};

// Content starts 20 points down on system 7.0 and later, landscape on 8.2 included, while the root
// screen shows the status bar. On 6.1, or when the root hides the bar, it starts at 0.
TEST_F(ScreenServicesTest, ContentStartsBelowTheStatusBarFromSystemSeven) {
    struct Row {
        const char* name;
        std::string version;
        bool hidden;
        UIInterfaceOrientation orientation;
        CGFloat startY;
    };
    const std::vector<Row> rows = {
        {"portrait", "7.0", false, UIInterfaceOrientation::Portrait, 20},
        {"an older system", "6.1", false, UIInterfaceOrientation::Portrait, 0},
        {"status bar hidden by the root", "7.0", true, UIInterfaceOrientation::Portrait, 0},
        {"landscape", "8.2", false, UIInterfaceOrientation::LandscapeLeft, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UIDevice::currentDevice()->setSystemVersion(row.version);
        root->hideStatusBar = row.hidden;
        UIApplication::sharedApplication()->setStatusBarOrientation(row.orientation);
        EXPECT_EQ(CViewBaseViewController::VclContentStartY(), row.startY);
    }
}

// Empty texts make no button, and an empty title makes no centre item. The bar sits at y 20, 44
// points high, as the top subview. The right text becomes a 48 by 34 CCustomButtonEx of type 1,
// with bold 13-point text on stretched right backgrounds.
TEST_F(ScreenServicesTest, TextButtonsAreMadeForNonEmptyTexts) {
    // Empty left text, a right text: only a right text button on the right backgrounds.
    root->createNavigationBar(Value(""), "", "保存");
    ASSERT_TRUE(root->navBar());
    EXPECT_EQ(root->navBar()->frame(), CGRectMake(0, 20, 320, 44));
    EXPECT_EQ(root->view()->subviews().back(), root->navBar());
    EXPECT_FALSE(root->lbtnItem());
    EXPECT_FALSE(root->centerItem());
    UIButton* right = buttonOf(root->rbtnItem());
    ASSERT_TRUE(right);
    EXPECT_EQ(typeid(*right), typeid(CCustomButtonEx));
    EXPECT_EQ(static_cast<CCustomButtonEx*>(right)->customBtnType(), 1);
    EXPECT_EQ(right->frame().size, CGSizeMake(48, 34));
    EXPECT_EQ(right->titleForState(UIControlStateNormal), "保存");
    EXPECT_TRUE(sameImage(right->backgroundImageForState(UIControlStateNormal),
                          stretched("barrightbtn_normal.png")));
    EXPECT_TRUE(sameImage(right->backgroundImageForState(UIControlStateHighlighted),
                          stretched("barrightbtn_press.png")));
    EXPECT_TRUE(right->titleLabel()->font()->isBold());
    EXPECT_EQ(right->titleLabel()->font()->pointSize(), 13);

    // A left text button: its own backgrounds and a 6-point title inset.
    auto second = std::make_shared<BarScreen>("second", trace);
    second->createNavigationBar(Value("客户"), "返回", "");
    UIButton* left = buttonOf(second->lbtnItem());
    ASSERT_TRUE(left);
    EXPECT_FALSE(second->rbtnItem());
    EXPECT_EQ(left->titleEdgeInsets().left, 6);
    EXPECT_TRUE(sameImage(left->backgroundImageForState(UIControlStateNormal),
                          stretched("barleftbtn_normal.png")));
    auto& title = dynamic_cast<UILabel&>(*second->centerItem()->customview());
    EXPECT_EQ(title.text(), "客户");
    EXPECT_EQ(title.font()->pointSize(), 19);
}

// The button type decides the size on both sides: 1 gives 48 by 34 and 8 gives 34 by 34, while 5
// and 99999 make no button at all.
TEST_F(ScreenServicesTest, ButtonTypesAndTheTitleBarsLeftButton) {
    struct Row {
        int type;
        bool made;
        CGSize size;
    };
    for (const Row& row : {Row{1, true, {48, 34}}, Row{8, true, {34, 34}}, Row{5, false, {}},
                           Row{99999, false, {}}}) {
        SCOPED_TRACE(row.type);
        auto s = std::make_shared<BarScreen>("s", trace);
        s->createNavigationBar(Value(), row.type, row.type);
        ASSERT_EQ(static_cast<bool>(buttonOf(s->lbtnItem())), row.made);
        ASSERT_EQ(static_cast<bool>(buttonOf(s->rbtnItem())), row.made);
        if (row.made) {
            EXPECT_EQ(buttonOf(s->lbtnItem())->frame().size, row.size);
        }
    }

    // The title bar dresses the left button as a right one, without the inset.
    root->createTitleBar(Value("订单"), 1, 1);
    UIButton* left = buttonOf(root->lbtnItem());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->titleEdgeInsets().left, 0);
    EXPECT_TRUE(sameImage(left->backgroundImageForState(UIControlStateNormal),
                          stretched("barrightbtn_normal.png")));
    EXPECT_TRUE(sameImage(left->backgroundImageForState(UIControlStateHighlighted),
                          stretched("barrightbtn_press.png")));

    // Taps reach the screen's click operations.
    trace.clear();
    // tapView sends a tap to each button, and the overrides log the two clicks in order.
    ASSERT_TRUE(HeadlessHost::tapView(*left));
    ASSERT_TRUE(HeadlessHost::tapView(*buttonOf(root->rbtnItem())));
    EXPECT_EQ(trace, (Trace{"root left", "root right"}));
}

// The navigation bar skin is set before the bar is built. The title takes the skin's title colour,
// and the buttons take its text colour and font. A shadow value of 1 gives the bar's layer an
// offset of (0, 1), opacity 0.5 and radius 2. The fixture's skin resets keep this setup out of
// other tests.
TEST_F(ScreenServicesTest, TheSkinDressesTheBar) {
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeNavigationBar, [](CUIStyleSkin& skin) {
        auto& nav = static_cast<CNavigationBarStyleSkin&>(skin);
        nav.setTitleColor(UIColor::yellowColor());
        nav.setNavBtnTextColor(UIColor::redColor());
        nav.setNavBtnFont(UIFont::systemFontOfSize(15));
        nav.setBShadow(1);
    });
    root->createNavigationBar(Value("首页"), "返回", "刷新");
    EXPECT_TRUE(dynamic_cast<UILabel&>(*root->centerItem()->customview())
                    .textColor()
                    ->isEqual(*UIColor::yellowColor()));
    UIButton* left = buttonOf(root->lbtnItem());
    EXPECT_TRUE(left->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::redColor()));
    EXPECT_EQ(left->titleLabel()->font()->pointSize(), 15);
    const auto& layer = root->navBar()->layer();
    EXPECT_EQ(layer->shadowOffset(), CGSizeMake(0, 1));
    EXPECT_DOUBLE_EQ(layer->shadowOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(layer->shadowRadius(), 2);
}

// An empty title at creation leaves no centre item. The first setNavigationBarTitle makes a label
// as wide as its text in bold 19 points. Later calls reuse that label and resize it, keeping its
// holder centred at x 160, half the 320-point bar.
TEST_F(ScreenServicesTest, SetNavigationBarTitleMakesOrUpdatesTheTitleLabel) {
    root->createNavigationBar(Value(""), "返回", "保存");
    EXPECT_FALSE(root->centerItem());
    root->setNavigationBarTitle("拜访记录");
    ASSERT_TRUE(root->centerItem());
    auto* label = dynamic_cast<UILabel*>(root->centerItem()->customview().get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "拜访记录");
    auto font = UIFont::boldSystemFontOfSize(19);
    EXPECT_EQ(label->frame().size.width,
              NSStringExtend::stringSizeWithFont("拜访记录", font).width);

    root->setNavigationBarTitle("拜访记录（三月）");
    EXPECT_EQ(root->centerItem()->customview().get(), label);
    EXPECT_EQ(label->text(), "拜访记录（三月）");
    EXPECT_EQ(label->frame().size.width,
              NSStringExtend::stringSizeWithFont("拜访记录（三月）", font).width);
    EXPECT_EQ(label->superview()->center().x, 160);

    // A centre view that cannot show a text is replaced by a title label.
    auto other = std::make_shared<BarScreen>("other", trace);
    other->createNavigationBar(Value(std::make_shared<UIView>(CGRectMake(0, 0, 80, 30))), 1, 1);
    other->setNavigationBarTitle("地图");
    auto* replaced = dynamic_cast<UILabel*>(other->centerItem()->customview().get());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->text(), "地图");

    // Without a bar nothing happens; the alpha reaches every item view.
    auto bare = std::make_shared<BarScreen>("bare", trace);
    bare->setNavigationBarTitle("无");
    root->setNavigationBarItemsAlpha(0.25);
    EXPECT_DOUBLE_EQ(label->alpha(), 0.25);
    EXPECT_DOUBLE_EQ(buttonOf(root->lbtnItem())->alpha(), 0.25);
    EXPECT_DOUBLE_EQ(buttonOf(root->rbtnItem())->alpha(), 0.25);

    // These two static helpers make toolbar items: a flexible space, and an item that holds the
    // given view.
    EXPECT_EQ(CViewBaseViewController::createFlexibleLine()->systemItem(),
              UIBarButtonSystemItem::FlexibleSpace);
    auto custom = std::make_shared<UIView>(CGRectMake(0, 0, 40, 30));
    EXPECT_EQ(CViewBaseViewController::createToolBarButtonCustomView(custom)->customView(), custom);
}

// hidden sits below the 480-point screen. shown is 216 high and ends at 480 (264 + 216), and
// taller is 252 high and ends at 480 (228 + 252). The offset follows the keyboard's height.
TEST_F(ScreenServicesTest, TheKeyboardBookkeepingFollowsItsFourRules) {
    const CGRect hidden = CGRectMake(0, 480, 320, 216);
    const CGRect shown = CGRectMake(0, 264, 320, 216);
    const CGRect taller = CGRectMake(0, 228, 320, 252);
    int frameChanges = 0;
    // Counts posts of kKeyboardFrameWillChangeNotification; the observer is removed at the end of
    // the test.
    NotificationCenter::defaultCenter().addObserver(
        this, [&](const Notification&) { ++frameChanges; }, kKeyboardFrameWillChangeNotification);

    struct Step {
        const char* name;
        std::function<bool()> call;
        bool answer;
        bool visible;
        float offset;
        int posted;
    };
    BarScreen& s = *root;
    // show builds a call to keyboardWillShow whose begin and end frames are copied into the
    // closure, so each step keeps its own frames.
    auto show = [&](CGRect b, CGRect e) {
        return [&, b, e] {
            return s.keyboardWillShow(keyboardNote(UIKeyboardWillShowNotification, b, e));
        };
    };
    // The steps share one screen, so each starts where the last one left off. A show at the same
    // height answers false. A taller show also answers false, but instead of updating the offset
    // it posts one frame change, which the next step applies at 252. Hide keeps the offset, and a
    // show without frames sets it to 0.
    const std::vector<Step> steps = {
        {"hide while hidden", [&] { return s.keyboardWillHide(Notification{}); }, false, false, 0,
         0},
        {"show", show(hidden, shown), true, true, 216, 0},
        {"did show, moved at the same height",
         [&] {
             return s.keyboardDidShow(keyboardNote(UIKeyboardDidShowNotification, hidden, shown));
         },
         true, true, 216, 0},
        {"show again, same height", show(shown, shown), false, true, 216, 0},
        {"show again, taller", show(shown, taller), false, true, 216, 1},
        {"frame change",
         [&] { return s.keyboardFrameWillChange(keyboardNote("KBWFC", shown, taller)); }, true,
         true, 252, 1},
        {"frame change, same height",
         [&] { return s.keyboardFrameWillChange(keyboardNote("KBWFC", taller, taller)); }, false,
         true, 252, 1},
        {"did show, not moved",
         [&] {
             return s.keyboardDidShow(keyboardNote(UIKeyboardDidShowNotification, taller, taller));
         },
         false, true, 252, 1},
        {"hide", [&] { return s.keyboardWillHide(Notification{}); }, true, false, 252, 1},
        {"hide again", [&] { return s.keyboardWillHide(Notification{}); }, false, false, 252, 1},
        {"missing frames", [&] { return s.keyboardWillShow(Notification{}); }, true, true, 0, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step checks the handler's answer, the visibility, the offset and the running count
        // of frame-change posts.
        EXPECT_EQ(step.call(), step.answer);
        EXPECT_EQ(s.bKbvisible(), step.visible);
        EXPECT_EQ(s.nKboffSet(), step.offset);
        EXPECT_EQ(frameChanges, step.posted);
    }
    // The keyboard is hidden first, because a show while it is visible answers false.
    s.keyboardWillHide(Notification{});

    // Landscape measures the keyboard's width.
    UIApplication::sharedApplication()->setStatusBarOrientation(
        UIInterfaceOrientation::LandscapeLeft);
    // In landscape the offset is the end frame's width, 480, not its height, 162.
    EXPECT_TRUE(s.keyboardWillShow(
        keyboardNote(UIKeyboardWillShowNotification, hidden, CGRectMake(0, 320, 480, 162))));
    EXPECT_EQ(s.nKboffSet(), 480);
    NotificationCenter::defaultCenter().removeObserver(this);
}

// A screen with a text field that lays out by the keyboard as screens do.
class FormScreen : public BarScreen {
public:
    using BarScreen::BarScreen;
    // Each override calls the base handler, logs only when that handler answers true, and always
    // answers true itself.
    bool keyboardWillShow(const Notification& n) override {
        if (CViewBaseViewController::keyboardWillShow(n))
            log("layout " + std::to_string(int(nKboffSet())));
        return true;
    }
    bool keyboardWillHide(const Notification& n) override {
        if (CViewBaseViewController::keyboardWillHide(n)) log("restore");
        return true;
    }
    bool keyboardFrameWillChange(const Notification& n) override {
        if (CViewBaseViewController::keyboardFrameWillChange(n))
            log("relayout " + std::to_string(int(nKboffSet())));
        return true;
    }
};

// Focusing the first field brings the simulated keyboard up at 216 points. The second field's
// 36-point accessory makes it 252 (216 + 36) through a relayout rather than a new layout, and
// closeKeyBoard hides it. Once the observer is removed, no handler logs.
TEST_F(ScreenServicesTest, ObserversHearTheSimulatedKeyboard) {
    auto form = std::make_shared<FormScreen>("form", trace, CGRectMake(0, 0, 320, 480));
    window->setRootViewController(form);
    auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
    form->view()->addSubview(field);
    form->addKeyboardObserver();

    ASSERT_TRUE(field->becomeFirstResponder());
    AnimationEngine::advance(0.3);
    // An accessory makes the keyboard taller while it stays up: "KBWFC" follows.
    auto accessory = std::make_shared<UIView>(CGRectMake(0, 0, 320, 36));
    auto second = std::make_shared<UITextField>(CGRectMake(10, 140, 300, 30));
    second->setInputAccessoryView(accessory);
    form->view()->addSubview(second);
    ASSERT_TRUE(second->becomeFirstResponder());
    AnimationEngine::advance(0.3);
    CViewBaseViewController::closeKeyBoard();
    AnimationEngine::advance(0.3);
    EXPECT_FALSE(second->isFirstResponder());
    EXPECT_EQ(trace, (Trace{"form layout 216", "form relayout 252", "form restore"}));

    form->removeKeyboardObserver();
    trace.clear();
    ASSERT_TRUE(field->becomeFirstResponder());
    AnimationEngine::advance(0.3);
    EXPECT_TRUE(trace.empty());
    field->resignFirstResponder();
    // Root is put back so that teardown finds it in the window.
    window->setRootViewController(root);
}

// Two begins give a count of 2 and disable both the right button and the view that holds it. The
// panel starts at y 64, the bottom of the bar (20 + 44). The second begin passes no title, so the
// default title replaces the first one.
TEST_F(ScreenServicesTest, TwoBeginsNeedTwoEndsAndTheRightButtonWaits) {
    root->createNavigationBar(Value("同步"), "返回", "提交");
    auto* rightHolder = buttonOf(root->rbtnItem())->superview();
    std::vector<std::string> blocks;
    root->beginProgressViewPanel("提交中", [&] { blocks.push_back("begin"); });
    root->beginProgressViewPanel();
    auto panel = root->progressViewHelper()->pvpanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->nCount(), 2);
    EXPECT_FALSE(root->rbtnItem()->m_bEnable());
    EXPECT_FALSE(rightHolder->isUserInteractionEnabled());
    // Below the bar.
    EXPECT_EQ(panel->frame(), CGRectMake(0, 64, 320, 436));
    EXPECT_EQ(panel->superview(), root->view().get());
    EXPECT_EQ(panel->progressView()->title()->text(), "数据更新中");  // the last show's title
    ASSERT_TRUE(panel->progressView()->activity());

    // The first end only lowers the count: half a second later the same panel is still up and the
    // right button stays disabled. The second end removes the panel after the 0.31-second fade and
    // enables both buttons. Each block runs once, begin before end.
    root->endProgressViewPanel([&] { blocks.push_back("end"); });
    AnimationEngine::advance(0.5);
    EXPECT_EQ(root->progressViewHelper()->pvpanel(), panel);
    EXPECT_FALSE(root->rbtnItem()->m_bEnable());
    root->endProgressViewPanel();
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(panel->superview());
    EXPECT_TRUE(root->rbtnItem()->m_bEnable());
    EXPECT_TRUE(root->lbtnItem()->m_bEnable());
    EXPECT_TRUE(rightHolder->isUserInteractionEnabled());
    EXPECT_EQ(blocks, (std::vector<std::string>{"begin", "end"}));

    // A screen without a bar is covered whole; a delay keeps the notice up.
    auto bare = std::make_shared<BarScreen>("bare", trace, CGRectMake(0, 0, 320, 480));
    bare->beginProgressViewPanel("保存中");
    EXPECT_EQ(bare->progressViewHelper()->pvpanel()->frame(), CGRectMake(0, 0, 320, 480));
    bare->setProgressViewPanelText("还有 3 项");
    EXPECT_EQ(bare->progressViewHelper()->pvpanel()->progressView()->text()->text(), "还有 3 项");
    // A 1.5-second release delay and a retain bring the count to 2. One end lowers it only after
    // the delay: it is still 2 at 1.4 seconds and 1 at 1.6. The second end clears the helper's
    // panel 1.6 seconds later, and the view leaves its superview after another 0.31 seconds.
    bare->setProgressViewPanelReleaseDelayTime(1.5);
    bare->retainProgressViewPanel();
    auto notice = bare->progressViewHelper()->pvpanel();
    EXPECT_EQ(notice->nCount(), 2);
    bare->endProgressViewPanel();
    AnimationEngine::advance(1.4);
    EXPECT_EQ(notice->nCount(), 2);
    AnimationEngine::advance(0.2);
    EXPECT_EQ(notice->nCount(), 1);
    bare->endProgressViewPanel();
    AnimationEngine::advance(1.6);
    EXPECT_FALSE(bare->progressViewHelper()->pvpanel());
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(notice->superview());
}

TEST_F(ScreenServicesTest, ProgressCallsFromAWorkerRunOnTheMainThreadInOrder) {
    root->createNavigationBar(Value("上传"), "", "发送");
    // The worker writes returned and the main thread reads it, so it is atomic. ran is touched
    // only by blocks that run on the main thread.
    std::atomic<bool> returned{false};
    std::vector<std::pair<std::string, bool>> ran;  // main thread only
    DispatchQueue::global()->async([&] {
        root->beginProgressViewPanel("上传中", [&] { ran.emplace_back("begin", isMainThread()); });
        root->endProgressViewPanel([&] { ran.emplace_back("end", isMainThread()); });
        returned = true;
    });
    // The main loop runs until the worker has returned and both blocks have run, with a limit of
    // 5. Both blocks must report the main thread, begin first.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return returned && ran.size() == 2; }, 5));
    EXPECT_EQ(ran, (std::vector<std::pair<std::string, bool>>{{"begin", true}, {"end", true}}));
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(root->progressViewHelper()->pvpanel());
    EXPECT_TRUE(root->rbtnItem()->m_bEnable());
}

// ManagedScreen overrides none of the progress operations, yet it responds to all five;
// requestComplete gets no answer from it.
TEST_F(ScreenServicesTest, AManagersProgressHooksShowHoldAndEndItsScreensPanel) {
    using Op = CBusinessDataRequestManagerDelegate::Op;
    auto screen = std::make_shared<ManagedScreen>("managed", trace, CGRectMake(0, 0, 320, 480));
    auto manager = std::make_shared<CBusinessDataRequestManager>(
        std::weak_ptr<CBusinessDataRequestManagerDelegate>(screen));
    for (Op op : {Op::beginProgressView, Op::beginProgressViewFuncationName, Op::endProgressView,
                  Op::endProgressViewFuncationName, Op::holdProgressView})
        EXPECT_TRUE(screen->respondsTo(op));
    EXPECT_FALSE(screen->respondsTo(Op::requestComplete));

    // From a worker, as the managers work: the panel comes up on the main thread with the
    // default text, and the hold asked inside the delay block is kept for it.
    std::atomic<bool> asked{false};
    // The worker returns without waiting for the main thread, so the wait below needs both its
    // return and a panel on the screen's helper.
    DispatchQueue::global()->async([&] {
        manager->progressViewBegin("GetBusiness");
        manager->progressViewReleaseDelay(0.5f, [&] { manager->progressViewReleaseDelay(); });
        asked = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return asked && screen->progressViewHelper()->pvpanel() != nullptr; }, 5));
    auto panel = screen->progressViewHelper()->pvpanel();
    EXPECT_EQ(panel->progressView()->title()->text(), "数据更新中");
    // The 0.5 given to the manager becomes the helper's release delay.
    EXPECT_DOUBLE_EQ(screen->progressViewHelper()->delayReleaseTime(), 0.5);

    // After the end, the 0.5-second delay keeps the panel up past 0.4 seconds. It is cleared by
    // 0.6 seconds, and its view is gone after the 0.31-second fade.
    manager->progressViewEnd("GetBusiness");
    RunLoop::main().runPending();
    AnimationEngine::advance(0.4);
    EXPECT_EQ(screen->progressViewHelper()->pvpanel(), panel);
    AnimationEngine::advance(0.2);
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(screen->progressViewHelper()->pvpanel());
    EXPECT_FALSE(panel->superview());

    // A screen with a panel of its own keeps it as it is.
    auto own = std::make_shared<OwnPanelScreen>("own", trace, CGRectMake(0, 0, 320, 480));
    auto ownManager = std::make_shared<CBusinessDataRequestManager>(
        std::weak_ptr<CBusinessDataRequestManagerDelegate>(own));
    // The manager's begin and end calls reach the empty overrides, so the panel the screen began
    // itself keeps a count of 1 and its own title.
    own->beginProgressViewPanel("登录中");
    ownManager->progressViewBegin();
    ownManager->progressViewEnd();
    RunLoop::main().runPending();
    ASSERT_TRUE(own->progressViewHelper()->pvpanel());
    EXPECT_EQ(own->progressViewHelper()->pvpanel()->nCount(), 1);
    EXPECT_EQ(own->progressViewHelper()->pvpanel()->progressView()->title()->text(), "登录中");
    // The panel is forced off and given its fade time, so none outlives the test.
    own->progressViewHelper()->forceReleaseProgressViewPanel();
    AnimationEngine::advance(0.31);

    // A delegate that is no screen has no panel to show.
    struct NotAScreen : CBusinessDataRequestManagerDelegate {};
    NotAScreen plain;
    EXPECT_FALSE(plain.respondsTo(Op::beginProgressView));
    EXPECT_FALSE(plain.respondsTo(Op::holdProgressView));
}

// After the end, only the fading panel holds the screen. Dropping the last outside pointer leaves
// the screen alive until the 0.31-second fade ends.
TEST_F(ScreenServicesTest, AFadingPanelKeepsItsScreenUntilItHasToldIt) {
    auto s = std::make_shared<BarScreen>("s", trace, CGRectMake(0, 0, 320, 480));
    std::weak_ptr<BarScreen> weak = s;
    s->beginProgressViewPanel();
    s->endProgressViewPanel();
    s.reset();
    // The fading panel keeps its owner until it has told it.
    EXPECT_FALSE(weak.expired());
    AnimationEngine::advance(0.31);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ScreenServicesTest, SnapshotsOfABarAProgressPanelAndAnAlert) {
    root->view()->setBackgroundColor(UIColor::colorWithRed(0.93, 0.95, 0.98, 1));
    root->createNavigationBar(Value("门店拜访"), "返回", "提交");
    auto note = std::make_shared<UILabel>(CGRectMake(20, 90, 280, 30));
    note->setText("今日计划：3 家门店");
    root->view()->addSubview(note);

    // The bar is saved at scale 2 and the whole screen at scale 1; an empty path fails the test.
    const std::string barPath = Snapshot::save(*root->navBar(), "navigation_bar", 2);
    ASSERT_FALSE(barPath.empty());

    root->beginProgressViewPanel("正在提交", [] {});
    root->setProgressViewPanelText("上传拜访照片 2/5");
    AnimationEngine::advance(0.3);
    const std::string path = Snapshot::save(*root->view(), "screen_bar_progress", 1);
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The box is dark left of its texts (where the indicator spins); the screen stays light
    // at its edge below the bar, and the bar's picture reaches all the way up under the status
    // bar: stretched from 44 to 64 points about its middle, its top rows are at the top and its
    // bottom rows at the bottom.
    const CGRect box = root->progressViewHelper()->pvpanel()->progressView()->frame();
    // The sample point adds 64, the panel's top below the bar, to the box's middle y, and sits 4
    // points inside the box's left edge.
    const RGBA8 dark = image->pixelAt(int(box.origin.x) + 4, int(CGRectGetMidY(box)) + 64);
    const RGBA8 edge = image->pixelAt(5, 400);
    EXPECT_LT(dark.red, 80);
    EXPECT_GT(edge.red, 200);
    auto picture = UIImage::imageNamed("nav_navbg.png");
    ASSERT_FALSE(picture->isEmpty());
    ASSERT_EQ(picture->size().height, 44);
    // near allows each colour channel to differ by at most 2.
    auto near = [](RGBA8 a, RGBA8 b) {
        return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 &&
               std::abs(a.blue - b.blue) <= 2;
    };
    struct Row {
        int y;
        std::vector<int> pictureRows;
    };
    // The 44-row picture fills 64 screen rows. Screen y 2 in the top part matches picture row 2. y
    // 60, four rows from the bottom, matches row 40 (44 − 4), and y 30 in the stretched middle
    // matches row 21 or 22.
    for (const Row& row : {Row{2, {2}}, Row{30, {21, 22}}, Row{60, {40}}}) {
        const RGBA8 bar = image->pixelAt(160, row.y);
        bool matched = false;
        for (int r : row.pictureRows) matched = matched || near(bar, picture->pixelAt(160, r));
        EXPECT_TRUE(matched) << row.y;
    }

    // An ask alert is shown and its window saved. It is answered with button 1 before the panel is
    // ended.
    UIAlertViewExtend::showAskMsg("提交后不能修改，确定提交吗？", {});
    auto alert = UIAlertView::visibleAlerts().at(0);
    ASSERT_TRUE(alert->window());
    EXPECT_FALSE(Snapshot::save(*alert->window(), "alert_ask", 1).empty());
    UIAlertView::answerVisibleAlert(0, 1);
    root->endProgressViewPanel();
    AnimationEngine::advance(0.31);
}

}  // namespace

namespace {

// However long the title is, the centre holder keeps 5 points clear of each button's holder.
TEST_F(ScreenServicesTest, ALongTitleStaysBetweenTheButtonsAndAGlobalNoticeCoversTheScreen) {
    root->view()->setBackgroundColor(UIColor::colorWithRed(0.93, 0.95, 0.98, 1));
    root->createNavigationBar(Value("拜访"), "返回", "提交");
    root->setNavigationBarTitle("门店拜访与库存盘点记录的详细信息");
    // The item view is the last subview of the bar's m_containview, and holderAt gives its left,
    // centre and right holders.
    auto* view = dynamic_cast<CCustomerNavigationBarItemView*>(
        root->navBar()->m_containview()->subviews().back().get());
    ASSERT_TRUE(view);
    auto* left = view->holderAt(kNavigationBarPositionLeft);
    auto* middle = view->holderAt(kNavigationBarPositionCenter);
    auto* right = view->holderAt(kNavigationBarPositionRight);
    ASSERT_TRUE(left && middle && right);
    EXPECT_EQ(middle->frame().origin.x, CGRectGetMaxX(left->frame()) + 5);
    EXPECT_EQ(CGRectGetMaxX(middle->frame()), CGRectGetMinX(right->frame()) - 5);

    // The global notice is shown through the static helper, not through any screen; 0.3 seconds of
    // animation bring it up for the snapshot.
    CGlobalProgressViewPanelHelper::initWithTitle("已保存");
    AnimationEngine::advance(0.3);
    EXPECT_FALSE(Snapshot::save(*root->view(), "screen_long_title_notice", 1).empty());
    // While the notice shows the screen under it takes no tap; it goes by itself.
    const auto right_button = buttonOf(root->rbtnItem());
    // The tap point is the right button's centre in window coordinates, since nullptr is passed as
    // the target view.
    const CGRect onWindow = right_button->convertRectToView(right_button->bounds(), nullptr);
    const CGPoint tapAt = CGPointMake(CGRectGetMidX(onWindow), CGRectGetMidY(onWindow));
    trace.clear();
    HeadlessHost::tap(tapAt);
    EXPECT_TRUE(trace.empty());
    // After 1.6 seconds the shared helper is gone, and a tap at the same point reaches the right
    // button again.
    AnimationEngine::advance(1.6);
    EXPECT_FALSE(CGlobalProgressViewPanelHelper::sharedHelper());
    HeadlessHost::tap(tapAt);
    EXPECT_EQ(trace, (Trace{"root right"}));
}

}  // namespace
