// The drill-down chooser's title bar: the path as two titles, their frames, the back and
// close buttons, the slides and the search area, on the headless host.

#include <cmath>

#include "CCascadeNavView.h"
#include "HeadlessHost.h"
#include "NSStringExtend.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "ViewsTestSupport.h"

namespace {

using CascadeTestNavOp = CCascadeNavViewDelegateOp;

// Answers only the optional questions named in setResponds. Each call it receives is logged as
// "will N", "did N" or "close", so a test can compare the whole sequence at once. The
// will-question returns allowPop, which lets a test veto a pop.
class RecordingNavDelegate : public CCascadeNavViewDelegate {
public:
    explicit RecordingNavDelegate(std::initializer_list<CascadeTestNavOp> ops) { setResponds(ops); }
    bool cascadeNavViewWillPopupTitleAtIndex(CCascadeNavView&, unsigned index) override {
        log.push_back("will " + std::to_string(index));
        return allowPop;
    }
    void cascadeNavViewDidPopupTitleAtIndex(CCascadeNavView&, unsigned index) override {
        log.push_back("did " + std::to_string(index));
    }
    void cascadeNavViewCloseBtnClicked(CCascadeNavView&) override { log.push_back("close"); }

    bool allowPop = true;
    std::vector<std::string> log;
};

class CascadeNavViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // Every test starts on a bar that is already in the window, so the parts it builds on
        // construction can be checked straight away.
        freshBar();
    }
    // A new bar in place of the one shown.
    void freshBar() {
        // Looping tests call this again, and the old bar leaves the window first so only one bar
        // sits in it at a time.
        if (bar) bar->removeFromSuperview();
        bar = std::make_shared<CCascadeNavView>(CGRectMake(0, 0, 298, 40));
        // The part frames checked in the tests are in the bar's own coordinates, so moving the bar
        // to 11,61 changes none of them.
        bar->setFrame(CGRectMake(11, 61, 298, 40));
        window->addSubview(bar);
    }
    // Width of the title area, 248 for this 298-point bar; centring and sliding are measured
    // against it.
    CGFloat cw() const { return bar->contentView()->frame().size.width; }
    // Counts every subview of the title area, that is, the title labels still on show.
    size_t labelCount() const { return bar->contentView()->subviews().size(); }
    // Measured with the 16-point system font, the same measure the expected centred origins are
    // built from.
    static CGFloat widthOf(const std::string& text) {
        return NSStringExtend::stringSizeWithSystemFontSize(text, 16).width;
    }

    std::shared_ptr<CCascadeNavView> bar;
};

TEST_F(CascadeNavViewTest, BuildsItsPartsInPlace) {
    // The title area is the bar less 25 on each side, 298 - 50 = 248 wide. It clips, so a title
    // sliding in or out is cut at its edges.
    EXPECT_EQ(bar->contentView()->frame(), CGRectMake(25, 0, 248, 40));
    EXPECT_TRUE(bar->contentView()->clipsToBounds());
    EXPECT_TRUE(bar->popBtn()->isHidden());
    EXPECT_EQ(bar->popBtn()->alpha(), 0);
    // The back button covers the left 100 points of the title row and stays hidden and transparent
    // until a second title exists.
    EXPECT_EQ(bar->popBtn()->frame(), CGRectMake(0, 0, 100, 40));
    EXPECT_EQ(bar->popImageView()->alpha(), 0);
    EXPECT_EQ(bar->popImageView()->frame().origin.x, 10);
    // The close button covers the right 100 points, 198 = 298 - 100, and its image sits 10 points
    // in from the right edge.
    EXPECT_EQ(bar->closeBtn()->frame(), CGRectMake(198, 0, 100, 40));
    ASSERT_NE(bar->closeImageView()->image(), nullptr);
    EXPECT_EQ(bar->closeImageView()->frame().origin.x,
              298 - 10 - bar->closeImageView()->image()->size().width);
    // The search bar lies just below the 40-point title row and is only uncovered when the bar
    // grows.
    EXPECT_EQ(bar->searchBar()->frame(), CGRectMake(0, 40, 298, 40));
    EXPECT_EQ(bar->searchBar()->type(), CCustomSearchBar::SearchField);
    EXPECT_DOUBLE_EQ(bar->layer()->shadowOpacity(), 0.2);
    EXPECT_FALSE(bar->isSearchBarVisible());
}

TEST_F(CascadeNavViewTest, TheFirstTitleIsCentredWithoutBackButton) {
    // Both paths, with and without animation, must end in the same layout for the first title.
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        freshBar();
        bar->pushTitle("选择地区", animated);
        ASSERT_NE(bar->titleLable(), nullptr);
        EXPECT_EQ(bar->popTitleLable(), nullptr);
        const CGRect frame = bar->titleLable()->frame();
        // With no previous title the label is centred: a title w wide starts at (248 - w) / 2
        // across and at (40 - height) / 2 down.
        EXPECT_DOUBLE_EQ(frame.origin.x, (cw() - widthOf("选择地区")) / 2);
        EXPECT_DOUBLE_EQ(frame.origin.y, (40 - frame.size.height) / 2);
        EXPECT_EQ(bar->titleLable()->text(), "选择地区");
        EXPECT_TRUE(bar->popBtn()->isHidden());
        EXPECT_EQ(bar->titles(), std::vector<std::string>{"选择地区"});
        EXPECT_EQ(bar->titleLable()->lineBreakMode(), LineBreakMode::TruncatingMiddle);
    }
}

TEST_F(CascadeNavViewTest, TheSecondTitleSlidesInAndShowsTheBackButton) {
    bar->pushTitle("选择地区", false);
    // Clearing the log keeps only the push's own animations for the duration check below.
    AnimationEngine::clearLog();
    bar->pushTitle("浙江省", true);
    // Half-way the new title is on its way in from the right.
    AnimationEngine::advance(0.15);
    auto added = bar->titleLable();
    ASSERT_NE(added->layer()->presentationLayer(), nullptr);
    const CGRect target =
        bar->frameForTitleType(CascadeTitleLabelTypeCurrent, "浙江省", "选择地区");
    // Half-way through, the presented origin lies between the resting target and the right edge of
    // the title area, so the label came in from the right.
    EXPECT_GT(added->layer()->presentationLayer()->frame().origin.x, target.origin.x);
    EXPECT_LT(added->layer()->presentationLayer()->frame().origin.x, cw());
    for (const auto& entry : AnimationEngine::log()) EXPECT_DOUBLE_EQ(entry.duration, 0.3);
    // 0.15 + 0.2 = 0.35 is past the 0.3-second slide, so the model values are final from here on.
    AnimationEngine::advance(0.2);

    EXPECT_EQ(added->frame(), target);
    EXPECT_EQ(added->alpha(), 1);
    ASSERT_NE(bar->popTitleLable(), nullptr);
    EXPECT_EQ(bar->popTitleLable()->text(), "选择地区");
    // The previous title becomes the back title, pinned at x 0 and drawn in the link colour.
    EXPECT_EQ(bar->popTitleLable()->frame().origin.x, 0);
    EXPECT_EQ(bar->popTitleLable()->alpha(), 1);
    EXPECT_TRUE(bar->popTitleLable()->textColor()->isEqual(*UIColorExtend::colorWithHex(0x4A99D3)));
    EXPECT_FALSE(bar->popBtn()->isHidden());
    EXPECT_EQ(bar->popBtn()->alpha(), 1);
    EXPECT_EQ(bar->popImageView()->alpha(), 1);
    EXPECT_GE(bar->popBtn()->frame().size.width, 100);
    EXPECT_EQ(bar->popBtn()->frame().size.height, 40);
    // The old labels are gone once the slide is over.
    EXPECT_EQ(labelCount(), 2u);
    EXPECT_EQ(bar->titles(), (std::vector<std::string>{"选择地区", "浙江省"}));
    Snapshot::save(*bar, "cascade_nav_two_titles", 2);
}

TEST_F(CascadeNavViewTest, PushWithoutAnimationLeavesTwoLabels) {
    bar->pushTitle("选择地区", false);
    bar->pushTitle("浙江省", false);
    bar->pushTitle("杭州市", false);
    // Even after three pushes without animation, exactly two labels are left and no animation
    // keeps running.
    EXPECT_EQ(labelCount(), 2u);
    EXPECT_EQ(bar->popTitleLable()->text(), "浙江省");
    EXPECT_EQ(bar->titleLable()->text(), "杭州市");
    EXPECT_FALSE(bar->popBtn()->isHidden());
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);
}

TEST_F(CascadeNavViewTest, PopWithOneTitleDoesNothing) {
    for (bool animated : {false, true}) {
        // Popping an empty bar leaves the path empty. Popping a lone title keeps the very same
        // label object, so nothing was rebuilt.
        bar->popTitleAnimated(animated);
        EXPECT_TRUE(bar->titles().empty());
        bar->pushTitle("选择地区", false);
        auto label = bar->titleLable();
        bar->popTitleAnimated(animated);
        AnimationEngine::advance(0.5);
        EXPECT_EQ(bar->titles(), std::vector<std::string>{"选择地区"});
        EXPECT_EQ(bar->titleLable(), label);
        EXPECT_EQ(labelCount(), 1u);
        freshBar();
    }
}

TEST_F(CascadeNavViewTest, PopBringsBackThePreviousPath) {
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        freshBar();
        bar->pushTitle("选择地区", false);
        bar->pushTitle("浙江省", false);
        bar->pushTitle("杭州市", false);
        bar->popTitleAnimated(animated);
        // 0.35 is past a 0.3-second slide, so the animated pass is checked at rest just as the
        // unanimated one is.
        AnimationEngine::advance(0.35);
        EXPECT_EQ(bar->titles(), (std::vector<std::string>{"选择地区", "浙江省"}));
        EXPECT_EQ(bar->titleLable()->text(), "浙江省");
        EXPECT_EQ(bar->titleLable()->frame(),
                  bar->frameForTitleType(CascadeTitleLabelTypeCurrent, "浙江省", "选择地区"));
        ASSERT_NE(bar->popTitleLable(), nullptr);
        EXPECT_EQ(bar->popTitleLable()->text(), "选择地区");
        EXPECT_EQ(bar->popTitleLable()->frame().origin.x, 0);
        EXPECT_EQ(labelCount(), 2u);
        EXPECT_FALSE(bar->popBtn()->isHidden());

        // A second pop, back to one title, leaves no back title and hides and fades the button.
        // The title is recentred by the same formula as a first push.
        bar->popTitleAnimated(animated);
        AnimationEngine::advance(0.35);
        EXPECT_EQ(bar->titles(), std::vector<std::string>{"选择地区"});
        EXPECT_EQ(bar->popTitleLable(), nullptr);
        EXPECT_DOUBLE_EQ(bar->titleLable()->frame().origin.x, (cw() - widthOf("选择地区")) / 2);
        EXPECT_EQ(labelCount(), 1u);
        EXPECT_TRUE(bar->popBtn()->isHidden());
        EXPECT_EQ(bar->popBtn()->alpha(), 0);
        EXPECT_EQ(bar->popImageView()->alpha(), 0);
    }
}

// A path through an untitled level can still be walked back with the button.
TEST_F(CascadeNavViewTest, AnUntitledLevelKeepsTheBackButton) {
    // The root level has an empty title. After the first pop the previous title is empty, so no
    // back label is made, yet the button stays visible because there is still a level to go back
    // to.
    bar->pushTitle("", false);
    bar->pushTitle("浙江省", false);
    bar->pushTitle("杭州市", false);
    bar->popTitleAnimated(false);
    EXPECT_EQ(bar->popTitleLable(), nullptr);
    EXPECT_FALSE(bar->popBtn()->isHidden());
    EXPECT_EQ(bar->popBtn()->alpha(), 1);
    // Popping to the untitled root hides the button.
    bar->popTitleAnimated(false);
    EXPECT_TRUE(bar->popBtn()->isHidden());
    EXPECT_EQ(bar->titleLable()->text(), "");
}

// Title frames for short and long titles: the previous one keeps at least a third of the
// title area and the current one is centred unless that would run into it.
TEST_F(CascadeNavViewTest, TitleFramesShareTheWidth) {
    const std::string shortTitle = "杭州市";
    const std::string longTitle = "内蒙古自治区呼伦贝尔市鄂温克族自治旗巴彦托海镇";
    const std::string longer = "新疆维吾尔自治区伊犁哈萨克自治州察布查尔锡伯自治县";
    // The title area width, cw() of the 298-point bar.
    const CGFloat area = 248;
    struct Case {
        std::string title, prev;
        CGFloat prevWidth, titleWidth, titleX;
    };
    const CGFloat s = widthOf(shortTitle);
    // Worked rows, in order. With no previous title the current one is centred. With two short
    // titles the current one is centred unless that would start it less than 10 after the previous
    // one. With two long titles the previous gets a third, about 82.67, and the current gets the
    // rest less a 10 gap, about 155.33 wide at x 92.67. A short title after a long one sits flush
    // right at 248 - s, and the previous one takes 248 - 10 - s.
    const std::vector<Case> cases = {
        {shortTitle, "", 0, s, (area - s) / 2},
        {shortTitle, shortTitle, s, s, std::max((area - s) / 2, s + 10)},
        {longTitle, longer, area / 3, area - 10 - area / 3, area / 3 + 10},
        {shortTitle, longer, area - 10 - s, s, area - s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + " after " + c.prev);
        const CGRect prev = bar->frameForTitleType(CascadeTitleLabelTypePrevious, c.title, c.prev);
        const CGRect current =
            bar->frameForTitleType(CascadeTitleLabelTypeCurrent, c.title, c.prev);
        EXPECT_NEAR(prev.size.width, c.prevWidth, 1e-9);
        EXPECT_EQ(prev.origin.x, 0);
        EXPECT_NEAR(current.size.width, c.titleWidth, 1e-9);
        EXPECT_NEAR(current.origin.x, c.titleX, 1e-9);
        // Every case keeps a gap of at least 10 between the two titles and keeps the current title
        // inside the area.
        EXPECT_LE(prev.size.width + 10, current.origin.x + 1e-9);
        EXPECT_LE(current.origin.x + current.size.width, area + 1e-9);
    }

    bar->pushTitle(longer, false);
    bar->pushTitle(longTitle, true);
    // After the animated push and 0.35 s, the labels have the widths frameForTitleType computes
    // for the same pair.
    AnimationEngine::advance(0.35);
    EXPECT_NEAR(bar->popTitleLable()->frame().size.width, area / 3, 1e-9);
    EXPECT_NEAR(bar->titleLable()->frame().size.width, area - 10 - area / 3, 1e-9);
    EXPECT_EQ(bar->popTitleLable()->lineBreakMode(), LineBreakMode::TruncatingMiddle);
    EXPECT_EQ(bar->titleLable()->lineBreakMode(), LineBreakMode::TruncatingMiddle);
    Snapshot::save(*bar, "cascade_nav_long_titles", 2);
}

TEST_F(CascadeNavViewTest, TheDelegateMayKeepThePath) {
    // Answers both pop questions but not the close one, which is tested on its own.
    auto delegate = std::make_shared<RecordingNavDelegate>(std::initializer_list<CascadeTestNavOp>{
        CascadeTestNavOp::WillPopupTitleAtIndex, CascadeTestNavOp::DidPopupTitleAtIndex});
    bar->setDelegate(delegate);
    bar->pushTitle("选择地区", false);
    bar->pushTitle("浙江省", false);
    bar->pushTitle("杭州市", false);

    delegate->allowPop = false;
    // With the veto, the tap asks about index 2, the top one of three titles, and nothing is
    // popped or reported as done.
    ASSERT_TRUE(HeadlessHost::tapView(*bar->popBtn()));
    AnimationEngine::advance(0.35);
    EXPECT_EQ(bar->titles().size(), 3u);
    EXPECT_EQ(bar->titleLable()->text(), "杭州市");
    EXPECT_EQ(delegate->log, std::vector<std::string>{"will 2"});

    delegate->allowPop = true;
    delegate->log.clear();
    ASSERT_TRUE(HeadlessHost::tapView(*bar->popBtn()));
    AnimationEngine::advance(0.35);
    EXPECT_EQ(bar->titles().size(), 2u);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"will 2", "did 2"}));

    // A delegate that answers neither question: the button still pops.
    auto silent = std::make_shared<RecordingNavDelegate>(std::initializer_list<CascadeTestNavOp>{});
    // allowPop is false, but this delegate answers neither question and so is never asked; the pop
    // goes ahead and nothing is logged.
    silent->allowPop = false;
    bar->setDelegate(silent);
    ASSERT_TRUE(HeadlessHost::tapView(*bar->popBtn()));
    AnimationEngine::advance(0.35);
    EXPECT_EQ(bar->titles().size(), 1u);
    EXPECT_TRUE(silent->log.empty());
}

TEST_F(CascadeNavViewTest, TheCloseButtonIsAlwaysReported) {
    // The close message arrives even though this delegate answers no optional question.
    auto delegate =
        std::make_shared<RecordingNavDelegate>(std::initializer_list<CascadeTestNavOp>{});
    bar->setDelegate(delegate);
    ASSERT_TRUE(HeadlessHost::tapView(*bar->closeBtn()));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"close"});
    bar->setDelegate({});
    // With no delegate set, the tap still lands on the button.
    ASSERT_TRUE(HeadlessHost::tapView(*bar->closeBtn()));
}

TEST_F(CascadeNavViewTest, TheSearchAreaOpensToEightyPoints) {
    bar->pushTitle("选择地区", false);
    // Cleared so that front() is the search area's own animation.
    AnimationEngine::clearLog();
    bar->setSearchBarVisible(true, true);
    EXPECT_TRUE(bar->isSearchBarVisible());
    // The frame is 80 high at once, before the 0.25-second animation is advanced; the search bar
    // fills the rows from 40 to 80.
    EXPECT_EQ(bar->frame().size.height, 80);
    ASSERT_FALSE(AnimationEngine::log().empty());
    EXPECT_DOUBLE_EQ(AnimationEngine::log().front().duration, 0.25);
    AnimationEngine::advance(0.3);
    EXPECT_TRUE(HeadlessHost::isShown(*bar->searchBar()));
    Snapshot::save(*bar, "cascade_nav_search_shown", 2);

    ASSERT_TRUE(HeadlessHost::tapView(*bar->searchBar()->searchfield()));
    EXPECT_TRUE(bar->searchBar()->searchfield()->isFirstResponder());
    // Hiding without animation also takes focus from the search field and brings the bar back to
    // 40.
    bar->setSearchBarVisible(false, false);
    EXPECT_FALSE(bar->searchBar()->searchfield()->isFirstResponder());
    EXPECT_EQ(bar->frame().size.height, 40);

    // The plain setter stores the flag only.
    bar->setSearchBarVisible(true);
    EXPECT_TRUE(bar->isSearchBarVisible());
    EXPECT_EQ(bar->frame().size.height, 40);
}

}  // namespace

namespace {

// With the search field uncovered, a level opened meanwhile must leave the field tappable.
TEST_F(CascadeNavViewTest, TheBackButtonStaysOnTheTitleRow) {
    bar->pushTitle("选择地区", false);
    bar->setSearchBarVisible(true, false);
    // A level pushed while the search area is open must not stretch the back button down over the
    // field. A tap at x 20, within the button's columns, has to reach the field and must not pop.
    bar->pushTitle("浙江省", false);
    EXPECT_EQ(bar->popBtn()->frame().size.height, 40);
    const auto& field = bar->searchBar()->searchfield();
    ASSERT_TRUE(HeadlessHost::tapView(*field, CGPointMake(20, field->bounds().size.height / 2)));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(bar->titles().size(), 2u);
}

}  // namespace

namespace {

// Back to the first level and, before the button has faded, a level opened again: the new
// level keeps its way back.
TEST_F(CascadeNavViewTest, ALevelOpenedWhileTheBackButtonFadesKeepsIt) {
    bar->pushTitle("选择地区", false);
    bar->pushTitle("浙江省", true);
    // The push slide is over by 0.4.
    AnimationEngine::advance(0.4);
    ASSERT_TRUE(HeadlessHost::tapView(*bar->popBtn()));
    EXPECT_EQ(bar->titles(), std::vector<std::string>{"选择地区"});
    // Only 0.1 s into the pop, before the back button has finished fading out.
    AnimationEngine::advance(0.1);
    bar->pushTitle("江苏省", true);
    AnimationEngine::advance(0.4);
    EXPECT_EQ(bar->titles(), (std::vector<std::string>{"选择地区", "江苏省"}));
    // Once the new slide is done, the button is shown and opaque again, so the fade the pop
    // started did not win.
    EXPECT_FALSE(bar->popBtn()->isHidden());
    EXPECT_EQ(bar->popBtn()->alpha(), 1);
    EXPECT_EQ(bar->popImageView()->alpha(), 1);
    // The button that came back still pops.
    ASSERT_TRUE(HeadlessHost::tapView(*bar->popBtn()));
    AnimationEngine::advance(0.4);
    EXPECT_EQ(bar->titles(), std::vector<std::string>{"选择地区"});
    EXPECT_TRUE(bar->popBtn()->isHidden());
}

}  // namespace
