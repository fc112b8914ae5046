// The form button grid, the round button and the gradient strip, used as a person does.

#include <cmath>

#include "CGradientView.h"
#include "CNineGridView.h"
#include "CRoundButton.h"
#include "CStaticGroup.h"
#include "CustomUISwitch.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIColor.h"
#include "ViewsTestSupport.h"

namespace {

// Records the view ID of each button the grid reports as pressed, in order, so tests can check
// both which buttons reached the delegate and in what sequence.
class GridDelegate : public CNineGridViewDelegate {
public:
    void buttonPress(CCustomButton& button) override { pressed.push_back(button.m_viewid); }
    std::vector<int> pressed;
};

// Builds count button dictionaries. Entry i gets viewID 100+i, currentIDBtns "id"+i and title
// "Item "+i, so each button's data traces back to its index. Setting pictures adds a picture key,
// which moves the grid to the taller picture layout.
Array gridButtons(int count, bool pictures) {
    Array buttons;
    for (int i = 0; i < count; ++i) {
        Dictionary d;
        if (pictures) d.set("picture", Value(std::string("image_default.png")));
        d.set("viewID", Value(std::to_string(100 + i)));
        d.set("buttonxmlString", Value(std::string("<b/>")));
        d.set("currentIDBtns", Value(std::string("id") + std::to_string(i)));
        d.set("buttonTitle", Value(std::string("Item ") + std::to_string(i)));
        buttons.push_back(Value(std::move(d)));
    }
    return buttons;
}

using SmallViewsTest = ViewsTest;

TEST_F(SmallViewsTest, NineGridPlacesButtonsByWidthAndPicture) {
    struct Row {
        CGFloat width;
        bool pictures;
        int columns;
        CGFloat gap;
        CGFloat height;
        CGFloat rowPitch;
    };
    // At width 320, four 64-point buttons plus a 10-point margin on each side leave 320-20-256 =
    // 44 points for three gaps, so each gap is 44/3. At 200, three buttons would need at least
    // 212, so two fit and the single gap is 200-20-128 = 52. Buttons are 89 high with pictures and
    // 64 without, and rows sit 15 points further apart than that.
    for (const Row& row :
         {Row{320, true, 4, 44.0 / 3, 89, 104}, Row{320, false, 4, 44.0 / 3, 64, 79},
          Row{200, false, 2, 52, 64, 79},
          // Below two columns' room: one column and no gap, never a division by zero.
          Row{120, true, 1, 0, 89, 104}, Row{0, false, 1, 0, 64, 79}}) {
        SCOPED_TRACE(row.width);
        auto grid = std::make_shared<CNineGridView>(CGRectMake(0, 0, row.width, 400),
                                                    gridButtons(6, row.pictures),
                                                    std::weak_ptr<CNineGridViewDelegate>());
        EXPECT_EQ(grid->col(), row.columns);
        EXPECT_NEAR(grid->marginW(), row.gap, 1e-4);
        ASSERT_EQ(grid->buttons().size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            const CGRect f = grid->buttons()[i]->frame();
            // Buttons fill rows left to right, so index i sits in column i%columns and row
            // i/columns. At 320 wide, button 5 lands in column 1, row 1: x = 10+(44/3+64) ≈ 88.67
            // and y = 10+104 = 114 with pictures.
            const int c = static_cast<int>(i) % row.columns;
            const int r = static_cast<int>(i) / row.columns;
            EXPECT_NEAR(f.origin.x, 10 + c * (row.gap + 64), 1e-4);
            EXPECT_NEAR(f.origin.y, 10 + r * row.rowPitch, 1e-4);
            EXPECT_NEAR(f.size.width, 64, 1e-4);
            EXPECT_NEAR(f.size.height, row.height, 1e-4);
            // Tags count up from 50. Button type 9 is the picture layout and 8 the plain one.
            EXPECT_EQ(grid->buttons()[i]->tag(), 50 + static_cast<long>(i));
            EXPECT_EQ(grid->buttons()[i]->m_btnType, row.pictures ? 9 : 8);
        }
    }
}

TEST_F(SmallViewsTest, NineGridKeepsButtonDataAndFollowsItsFrame) {
    auto delegate = std::make_shared<GridDelegate>();
    auto grid =
        std::make_shared<CNineGridView>(CGRectMake(0, 0, 320, 400), gridButtons(5, true), delegate);
    window->addSubview(grid);
    auto& third = *grid->buttons()[2];
    EXPECT_EQ(third.m_viewid, 102);
    EXPECT_EQ(third.m_xmlString, "<b/>");
    EXPECT_EQ(third.m_currentID, "id2");
    EXPECT_EQ(third.titleForState(UIControlStateNormal), "Item 2");
    // Type 9: the image fills the 64-point square and the title the strip under it.
    EXPECT_EQ(third.imageRectForContentRect(CGRectMake(0, 0, 64, 89)), CGRectMake(0, 0, 64, 64));
    EXPECT_EQ(third.titleRectForContentRect(CGRectMake(0, 0, 64, 89)), CGRectMake(0, 64, 64, 25));

    // Two taps on different buttons show the delegate receives view IDs in tap order, not index
    // order or grid position.
    ASSERT_TRUE(HeadlessHost::tapView(third));
    ASSERT_TRUE(HeadlessHost::tapView(*grid->buttons()[4]));
    EXPECT_EQ(delegate->pressed, (std::vector<int>{102, 104}));

    // A narrower grid reflows at once.
    grid->setFrame(CGRectMake(0, 0, 200, 400));
    EXPECT_EQ(grid->col(), 2);
    EXPECT_EQ(grid->buttons()[2]->frame().origin, CGPointMake(10, 114));

    // The gone delegate is never called.
    delegate.reset();
    // The grid only receives the delegate as a weak_ptr. Once the test's shared owner is reset,
    // the tap must still be handled without reaching the delegate.
    EXPECT_TRUE(HeadlessHost::tapView(third));
}

TEST_F(SmallViewsTest, NineGridTakesBadEntriesAsDefaults) {
    // A null value, a plain string and an empty dictionary each still yield a button, with type 8
    // and view ID 0 as defaults.
    Array buttons{Value(), Value(std::string("not a dictionary")), Value(Dictionary{})};
    auto grid = std::make_shared<CNineGridView>(CGRectMake(0, 0, 320, 200), buttons,
                                                std::weak_ptr<CNineGridViewDelegate>());
    ASSERT_EQ(grid->buttons().size(), 3u);
    EXPECT_EQ(grid->buttons()[0]->m_btnType, 8);
    EXPECT_EQ(grid->buttons()[0]->m_viewid, 0);
    // Plain type-8 buttons inset the title 3 points on each side, so a 64-point content rect gives
    // x 3 and width 58.
    EXPECT_EQ(grid->buttons()[0]->titleRectForContentRect(CGRectMake(0, 0, 64, 64)),
              CGRectMake(3, 0, 58, 64));
    auto empty = std::make_shared<CNineGridView>(CGRectMake(0, 0, 320, 200), Array{},
                                                 std::weak_ptr<CNineGridViewDelegate>());
    EXPECT_TRUE(empty->buttons().empty());
}

TEST_F(SmallViewsTest, NineGridSnapshots) {
    // The 320 grid uses pictures (width over 300) and the 200 grid does not. Seven buttons leave a
    // partly filled last row in both: 4+3 and 2+2+2+1.
    for (CGFloat width : {320.0, 200.0}) {
        auto grid = std::make_shared<CNineGridView>(CGRectMake(0, 0, width, 300),
                                                    gridButtons(7, width > 300),
                                                    std::weak_ptr<CNineGridViewDelegate>());
        window->addSubview(grid);
        EXPECT_FALSE(
            Snapshot::save(*grid, "nine_grid_" + std::to_string(static_cast<int>(width))).empty());
        // Removing each grid keeps the second snapshot free of the first grid.
        grid->removeFromSuperview();
    }
}

TEST_F(SmallViewsTest, RoundButtonSizesAndFillsWhilePressed) {
    // An empty title still gets a 10-point minimum width at the usual 30-point height, and no
    // images give a 10 by 10 square.
    auto empty = CRoundButton::buttonWithTitle("");
    EXPECT_EQ(empty->frame(), CGRectMake(0, 0, 10, 30));
    auto noImage = CRoundButton::buttonWithNormalImage(nullptr, nullptr);
    EXPECT_EQ(noImage->frame(), CGRectMake(0, 0, 10, 10));

    auto button = CRoundButton::buttonWithTitle("Chart");
    EXPECT_GT(button->frame().size.width, 10);
    EXPECT_EQ(button->frame().size.height, 30);
    button->setFrame(CGRectMake(20, 20, 80, 30));
    window->addSubview(button);
    const CGPoint middle{6, 4};  // inside the outline, clear of the title text

    // Scale 1 makes pixel coordinates equal point coordinates, so middle and (40, 0) index the
    // image directly.
    auto before = Snapshot::imageOfView(*button, 1);
    EXPECT_EQ(before->pixelAt(middle.x, middle.y).alpha, 0);
    EXPECT_GT(before->pixelAt(40, 0).alpha, 0);  // the outline

    // Touching down without lifting keeps the button highlighted, so the next snapshot shows the
    // pressed fill.
    HeadlessHost::touchDown(HeadlessHost::centerInWindow(*button));
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(button->titleLabel()->textColor()->isEqual(*UIColor::whiteColor()));
    auto pressed = Snapshot::imageOfView(*button, 1);
    // While pressed, the inside is filled with an opaque, strongly blue colour that was
    // transparent before.
    EXPECT_GT(pressed->pixelAt(middle.x, middle.y).alpha, 200);
    EXPECT_GT(pressed->pixelAt(middle.x, middle.y).blue, 150);
    Snapshot::save(*button, "round_button_pressed");
    HeadlessHost::touchUp();
    EXPECT_FALSE(button->isHighlighted());
    // Releasing puts the title back in the button's renderColor.
    EXPECT_TRUE(button->titleLabel()->textColor()->isEqual(*button->renderColor()));
}

TEST_F(SmallViewsTest, GradientDirections) {
    struct Row {
        int dir;
        bool paints;
        CGPoint dense;  // where the grey is strongest
        CGPoint faint;
    };
    // Direction 0 fades from left to right, 1 from top to bottom, and 2 from bottom to top.
    // Direction 3 leaves the view unpainted, which is checked only at its centre.
    for (const Row& row : {Row{0, true, {1, 10}, {98, 10}}, Row{1, true, {50, 1}, {50, 18}},
                           Row{2, true, {50, 18}, {50, 1}}, Row{3, false, {50, 10}, {50, 10}}}) {
        SCOPED_TRACE(row.dir);
        auto view = std::make_shared<CGradientView>(CGRectMake(0, 0, 100, 20));
        // A fresh gradient view ignores touches before any direction is set.
        EXPECT_FALSE(view->isUserInteractionEnabled());
        view->setGradientDir(row.dir);
        auto image = Snapshot::imageOfView(*view, 1);
        const auto dense = image->pixelAt(row.dense.x, row.dense.y).alpha;
        const auto faint = image->pixelAt(row.faint.x, row.faint.y).alpha;
        if (row.paints) {
            EXPECT_GT(dense, 150);
            EXPECT_LT(faint, 20);
        } else {
            EXPECT_EQ(dense, 0);
        }
    }
}

}  // namespace

namespace {

class SwitchTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        uiSwitch = std::make_shared<CustomUISwitch>(CGRectMake(20, 40, 100, 100));
        window->addSubview(uiSwitch);
        // The action reads isOn when each value-changed event arrives, so events holds the state
        // that event reports, in order.
        uiSwitch->addTarget(
            this,
            UIControlAction{"changed:",
                            [this](UIControl&, UIEvent*) { events.push_back(uiSwitch->isOn()); }},
            UIControlEventValueChanged);
    }
    CGFloat knobOnScreen() {
        return uiSwitch->switchImage()->layer()->presentationLayer()->frame().origin.x;
    }
    // Steps the clock in 10 ms frames, noting whether the knob passed the middle.
    int runCountingMiddles(double seconds) {
        int middles = 0;
        bool atMiddle = false;
        for (double t = 0; t < seconds; t += 0.01) {
            RunLoop::main().runFor(0.01);
            // Only entries into the 3-point band around kKnobMiddle are counted. A knob that stays
            // near the middle for several frames still counts as one pass.
            const bool now = std::fabs(knobOnScreen() - CustomUISwitch::kKnobMiddle) < 3;
            if (now && !atMiddle) ++middles;
            atMiddle = now;
        }
        return middles;
    }

    std::shared_ptr<CustomUISwitch> uiSwitch;
    std::vector<bool> events;
};

TEST_F(SwitchTest, TapsToggleOnceEachWithOneEventEach) {
    // The requested 100 by 100 frame keeps its origin but is forced to 51 by 31.
    EXPECT_EQ(uiSwitch->frame(), CGRectMake(20, 40, 51, 31));
    EXPECT_TRUE(uiSwitch->isOn());
    ASSERT_TRUE(HeadlessHost::tapView(*uiSwitch));
    ASSERT_TRUE(HeadlessHost::tapView(*uiSwitch));
    ASSERT_TRUE(HeadlessHost::tapView(*uiSwitch));
    EXPECT_FALSE(uiSwitch->isOn());  // the first toggle starts at once
    // The three toggles run one after another within a second, each carrying the knob past the
    // middle once: off, on, off.
    EXPECT_EQ(runCountingMiddles(1.0), 3);
    EXPECT_EQ(events, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(uiSwitch->isOn());
    EXPECT_NEAR(knobOnScreen(), CustomUISwitch::kKnobOff, 1e-6);
    Snapshot::save(*uiSwitch, "switch_off");
}

TEST_F(SwitchTest, WithoutSelfToggleATapOnlyReports) {
    // With self-toggling off, a tap still sends a value-changed event, but the switch stays on and
    // the knob does not move.
    uiSwitch->setCanHitSelfSwitch(false);
    ASSERT_TRUE(HeadlessHost::tapView(*uiSwitch));
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(events, (std::vector<bool>{true}));
    EXPECT_TRUE(uiSwitch->isOn());
    EXPECT_EQ(uiSwitch->switchImage()->frame().origin.x, CustomUISwitch::kKnobOn);
}

TEST_F(SwitchTest, ChangesFromCodeSendNothingAndLeaveTapsAlone) {
    // setOn with the current value starts no animation, so the run that follows has nothing to
    // step.
    uiSwitch->setOn(true, true);  // the same value: nothing moves
    RunLoop::main().runFor(0.5);
    // Without the animated flag, the knob jumps to the off position at once.
    uiSwitch->setOn(false);
    EXPECT_EQ(uiSwitch->switchImage()->frame().origin.x, CustomUISwitch::kKnobOff);
    uiSwitch->setOn(true, true);
    // The animated change crosses the middle once, yet no change made from code sends a
    // value-changed event.
    EXPECT_EQ(runCountingMiddles(0.5), 1);
    EXPECT_TRUE(events.empty());
    // The next tap still toggles.
    ASSERT_TRUE(HeadlessHost::tapView(*uiSwitch));
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(events, (std::vector<bool>{false}));
}

}  // namespace

namespace {

TEST_F(SmallViewsTest, StaticGroupFramesItsTitle) {
    const std::string longTitle = "Customer visit details and follow-up notes";
    struct Row {
        float maximum;
        bool cut;
    };
    // A maximum of 0 leaves the long title uncut, while 60 cuts its width to exactly 60.
    for (const Row& row : {Row{0, false}, Row{60, true}}) {
        SCOPED_TRACE(row.maximum);
        // Placed low in the window: the top line still follows the title, not the position.
        auto group =
            std::make_shared<CStaticGroup>(CGRectMake(10, 200, 300, 120), longTitle, row.maximum);
        const CGSize size = group->titleactualsize();
        if (row.cut) {
            EXPECT_EQ(size.width, 60);
        } else {
            EXPECT_GT(size.width, 60);
        }
        // 270 is the 300-point width minus 15 points kept on each side of the title.
        EXPECT_LE(size.width, 270);
        EXPECT_EQ(group->title()->frame(), CGRectMake(15, 0, size.width, size.height));
        EXPECT_EQ(group->title()->lineBreakMode(), LineBreakMode::TruncatingTail);
        // The top line runs through the title's vertical middle, truncated to an integer.
        EXPECT_EQ(group->topLineY(), static_cast<int>(size.height / 2));
        const CGPath path = group->framePath();
        // The outline is inset 1 point on the left, right and bottom, giving x from 1 to 299 and a
        // bottom edge at 119. Its top edge sits 1 point below topLineY.
        EXPECT_EQ(path.pathBoundingBox(),
                  CGRectMake(1, group->topLineY() + 1, 298, 119 - group->topLineY() - 1));
        // The outline starts at the title's right edge and ends at its left edge.
        EXPECT_EQ(path.elements().front().points[0],
                  CGPointMake(15 + size.width, group->topLineY() + 1));
        // Starting right of the title and ending at its left edge leaves the top line open under
        // the title.
        EXPECT_EQ(path.currentPoint(), CGPointMake(15, group->topLineY() + 1));
    }
    auto group = std::make_shared<CStaticGroup>(CGRectMake(10, 10, 300, 120), "Visit", 0);
    window->addSubview(group);
    EXPECT_FALSE(Snapshot::save(*group, "static_group").empty());

    // No title and no room: nothing to cut, no crash.
    auto empty = std::make_shared<CStaticGroup>(CGRectZero, "", 0);
    EXPECT_EQ(empty->titleactualsize().width, 0);
    EXPECT_FALSE(empty->framePath().isEmpty());
}

}  // namespace

namespace {

// Built on the switch fixture, so the switch from SetUp shares the window with a round button and
// a gradient strip.
TEST_F(SwitchTest, WindowOfControlsTappedThrough) {
    auto round = CRoundButton::buttonWithTitle("Round");
    // The button keeps the width it sized for its title and is moved below the switch at height
    // 30.
    round->setFrame(CGRectMake(20, 100, round->frame().size.width, 30));
    window->addSubview(round);
    int roundTaps = 0;
    round->addTarget(
        this, UIControlAction{"tapped:", [&roundTaps](UIControl&, UIEvent*) { ++roundTaps; }},
        UIControlEventTouchUpInside);
    auto gradient = std::make_shared<CGradientView>(CGRectMake(0, 160, 320, 20));
    gradient->setGradientDir(1);
    window->addSubview(gradient);

    ASSERT_TRUE(HeadlessHost::tapView(*round));
    ASSERT_TRUE(HeadlessHost::tapView(*uiSwitch));
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(roundTaps, 1);
    // The round button counts exactly one touch-up-inside. The switch started on, so its single
    // tap reports false.
    EXPECT_EQ(events, (std::vector<bool>{false}));
    EXPECT_FALSE(Snapshot::save(*window, "controls_window").empty());
}

}  // namespace
