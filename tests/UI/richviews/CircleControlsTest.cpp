// The round buttons and the two selectors that open out of them, used by touch: captions,
// highlighted images, cross-fading dots, columns and rows of choices, value-changed only for
// a new choice, and the pictures of both selectors open.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "CCircleButton.h"
#include "CCircleColorButton.h"
#include "CExtendColorSelector.h"
#include "CExtendItemSelector.h"
#include "HostScript.h"
#include "Snapshot.h"
#include "UIColorExtend.h"

namespace {

// Counts the control events a control sends.
struct CircleEventLog {
    // touchUp counts UIControlEventTouchUpInside deliveries and changed counts
    // UIControlEventValueChanged deliveries; both start at zero for each log.
    int touchUp = 0;
    int changed = 0;
    // Both lambdas capture this, so the log has to stay alive for as long as the control can still
    // send events to it.
    void listen(UIControl& control) {
        control.addTarget(this, {"up", [this](UIControl&, UIEvent*) { ++touchUp; }},
                          UIControlEventTouchUpInside);
        control.addTarget(this, {"changed", [this](UIControl&, UIEvent*) { ++changed; }},
                          UIControlEventValueChanged);
    }
};

// True only for a direct child, so a button placed inside the selector instead of straight into
// the window would count as not shown.
bool circleIsIn(const UIView& view, const UIView& parent) {
    return view.superview() == &parent;
}

// The colours cycle through the five values, so n above 5 repeats them: n = 7 gives the first two
// again at indexes 5 and 6.
std::vector<std::shared_ptr<UIColor>> circleColors(int n) {
    const unsigned hex[] = {0xE74C3C, 0x2ECC71, 0x3498DB, 0xF1C40F, 0x9B59B6};
    std::vector<std::shared_ptr<UIColor>> out;
    for (int i = 0; i < n; ++i) out.push_back(UIColorExtend::colorWithHex(hex[i % 5]));
    return out;
}

}  // namespace

class CircleControlsTest : public BrowserTest {
protected:
    // A square test picture; the default side of 20 inside a 32-point disc is what puts the image
    // view at (6, 6).
    std::shared_ptr<UIImage> icon(CGFloat side = 20) { return picture(side, side); }
};

// With the last argument 0 the caption sits left of the disc. Radius 16 makes the button 32×32,
// and the caption ends 5 points left of x 0, centred vertically. A tap on the caption's middle
// therefore lands outside the button and sends no touch-up.
TEST_F(CircleControlsTest, CaptionOnTheLeftLiesOutsideAndTakesNoTouches) {
    auto button = CCircleButton::initWithNormalImage(icon(), nullptr, 16, "画笔", 0);
    EXPECT_EQ(button->frame().size, CGSizeMake(32, 32));
    EXPECT_EQ(button->circleFrame(), CGRectMake(0, 0, 32, 32));
    ASSERT_TRUE(button->titleLable());
    const CGRect caption = button->titleLable()->frame();
    EXPECT_LT(CGRectGetMaxX(caption), 0);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(caption), -5);
    EXPECT_DOUBLE_EQ(caption.origin.y, (32 - caption.size.height) / 2);
    // The image sits centred in the disc at its own size.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(6, 6, 20, 20));

    button->setFrame(CGRectMake(200, 100, 32, 32));
    window->addSubview(button);
    CircleEventLog log;
    log.listen(*button);
    // The caption's middle in window coordinates is the button's x of 200 plus the caption's midX.
    // The y of 116 is 100 + 32 / 2, the disc's vertical middle.
    HeadlessHost::tap(CGPointMake(200 + CGRectGetMidX(caption), 116));
    EXPECT_EQ(log.touchUp, 0);
    HeadlessHost::tapView(*button);
    EXPECT_EQ(log.touchUp, 1);
}

// With the last argument 1 the caption sits 5 points below the disc. Height is caption height + 5
// + 32, and width is the larger of caption width and 32, with the disc centred. A caption 90 wide
// gives a width of 90, a disc x of 29 and a caption x of 0. A caption 20 wide gives a width of 32
// and a caption x of 6.
TEST_F(CircleControlsTest, CaptionBelowWidensTheButtonAndCentresTheDisc) {
    auto shortTitle = CCircleButton::initWithNormalImage(icon(), nullptr, 16, "删", 1);
    auto longTitle = CCircleButton::initWithNormalImage(icon(), nullptr, 16, "删除这张图片", 1);
    for (const auto& button : {shortTitle, longTitle}) {
        const CGRect caption = button->titleLable()->frame();
        const CGFloat w = caption.size.width, h = caption.size.height;
        SCOPED_TRACE(button->title());
        EXPECT_DOUBLE_EQ(button->frame().size.width, std::max<CGFloat>(w, 32));
        EXPECT_DOUBLE_EQ(button->frame().size.height, h + 5 + 32);
        EXPECT_DOUBLE_EQ(button->circleFrame().origin.x, button->frame().size.width / 2 - 16);
        EXPECT_DOUBLE_EQ(caption.origin.x, w < 32 ? (32 - w) / 2 : 0);
        // 37 is the disc's 32 plus the 5-point gap.
        EXPECT_DOUBLE_EQ(caption.origin.y, 37);
    }
    EXPECT_GT(longTitle->frame().size.width, 32);
}

// Built from a frame alone, the radius is half the width, 40 / 2 = 20. Setting images or highlight
// creates no image view. Without a caption, setTitleState starts no animation.
TEST_F(CircleControlsTest, PlainButtonHasNoImageViewNorCaption) {
    CCircleButton button(CGRectMake(0, 0, 40, 40));
    EXPECT_DOUBLE_EQ(button.radius(), 20);
    EXPECT_EQ(button.circleFrame(), CGRectMake(0, 0, 40, 40));
    button.setNormalImage(icon());
    button.updateImage();
    button.setHighlighted(true);
    EXPECT_FALSE(button.imageView());
    EXPECT_TRUE(button.subviews().empty());
    button.setTitleState(false, true);
    EXPECT_TRUE(AnimationEngine::log().empty());
}

// A highlighted image shows both while pressed and while selected. Without one, selection keeps
// the normal image, and an empty caption creates no label.
TEST_F(CircleControlsTest, HighlightedImageShowsWhilePressedOrSelected) {
    auto normal = icon(20), pressed = icon(24);
    auto button = CCircleButton::initWithNormalImage(normal, pressed, 16, "", 0);
    auto bare = CCircleButton::initWithNormalImage(normal, nullptr, 16, "", 0);
    EXPECT_EQ(button->imageView()->image(), normal);
    button->setHighlighted(true);
    EXPECT_EQ(button->imageView()->image(), pressed);
    // The image view takes the shown image's size: 24 in a 32 disc gives an origin of (32 - 24) /
    // 2 = 4.
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(4, 4, 24, 24));
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->imageView()->image(), pressed);
    bare->setSelected(true);
    EXPECT_EQ(bare->imageView()->image(), normal);
    EXPECT_FALSE(bare->titleLable());
}

// Hiding without animation sets alpha 0 at once. Showing with animation logs exactly one 0.25 s
// animation, and alpha already reads 1 right after the call, before any wait.
TEST_F(CircleControlsTest, CaptionFadesInAndOutOverAQuarterSecond) {
    auto button = CCircleButton::initWithNormalImage(icon(), nullptr, 16, "橡皮", 0);
    button->setTitleState(false, false);
    EXPECT_DOUBLE_EQ(button->titleLable()->alpha(), 0);
    // Cleared so that only the fade-in of the next call is counted.
    AnimationEngine::clearLog();
    button->setTitleState(true, true);
    ASSERT_EQ(AnimationEngine::log().size(), 1u);
    EXPECT_DOUBLE_EQ(AnimationEngine::log()[0].duration, 0.25);
    EXPECT_DOUBLE_EQ(button->titleLable()->alpha(), 1);
}

// A 32-point button gives a dot radius of 15, so the dot is 30 wide at (1, 1) and passes touches
// through to the button.
TEST_F(CircleControlsTest, ColourDotCrossFadesAndResizes) {
    auto button = std::make_shared<CCircleColorButton>(CGRectMake(0, 0, 32, 32));
    EXPECT_DOUBLE_EQ(button->colorRadius(), 15);
    auto first = button->colorView();
    EXPECT_EQ(first->frame(), CGRectMake(1, 1, 30, 30));
    EXPECT_FALSE(first->isUserInteractionEnabled());
    // Without animation the same dot view is recoloured in place.
    button->setColor(UIColor::redColor(), false);
    EXPECT_EQ(first->color()->cgColor(), UIColor::redColor()->cgColor());

    button->setColor(UIColor::blueColor(), true);
    // Both dots show while the new one fades in.
    EXPECT_EQ(button->subviews().size(), 2u);
    wait(0.25);
    ASSERT_EQ(button->subviews().size(), 1u);
    EXPECT_EQ(button->colorView()->color()->cgColor(), UIColor::blueColor()->cgColor());
    EXPECT_DOUBLE_EQ(button->colorView()->alpha(), 1);
    EXPECT_EQ(first->superview(), nullptr);

    // A size change during a colour fade leaves one dot of the new size and colour.
    button->setColor(UIColor::greenColor(), true);
    // Called while the green fade is still pending. The checks after the wait show the resize and
    // the fade combine into one dot.
    button->setRadius(4, true);
    wait(0.25);
    ASSERT_EQ(button->subviews().size(), 1u);
    // Radius 4 gives an 8-point dot centred in 32: 16 - 4 = 12. Radius 6 below gives 12 points at
    // 10.
    EXPECT_EQ(button->colorView()->frame(), CGRectMake(12, 12, 8, 8));
    EXPECT_EQ(button->colorView()->color()->cgColor(), UIColor::greenColor()->cgColor());
    button->setRadius(6, false);
    EXPECT_EQ(button->colorView()->frame(), CGRectMake(10, 10, 12, 12));
}

// The base dot's radius is half the current width: index 1 of {2, 6, 12} is 6, giving radius 3,
// and width 12 later gives 6. Opened, the colours stack upwards and the widths run rightwards, 42
// apart (32 plus a 10 gap). Index 2, for example, puts the colour at y 400 - 126 = 274 and the
// width at x 20 + 126 = 146.
TEST_F(CircleControlsTest, ColourSelectorOpensAColumnAndARow) {
    auto selector = std::make_shared<CExtendColorSelector>(CGRectMake(20, 400, 32, 32));
    window->addSubview(selector);
    selector->setArColors(circleColors(3));
    selector->setArWidths({2, 6, 12});
    selector->setCurWidthIndex(1);
    // The base is a direct subview of the window, not of the selector, at the selector's own
    // frame.
    const auto& base = selector->baseBtn();
    EXPECT_TRUE(circleIsIn(*base, *window));
    EXPECT_EQ(base->frame(), CGRectMake(20, 400, 32, 32));
    EXPECT_DOUBLE_EQ(base->colorRadius(), 3);
    EXPECT_EQ(base->colorView()->color(), selector->arColors()[0]);

    CircleEventLog log;
    log.listen(*selector);
    // Tapping the base both sends touch-up and opens the selector. The wait lets the opening
    // animation end before frames are read.
    HeadlessHost::tapView(*base);
    EXPECT_EQ(log.touchUp, 1);
    EXPECT_TRUE(selector->bIsExtend());
    wait(0.25);
    for (int i = 0; i < 3; ++i) {
        const auto& color = selector->arColorBtns()[i];
        const auto& width = selector->arWidthBtns()[i];
        EXPECT_TRUE(circleIsIn(*color, *window));
        EXPECT_EQ(color->frame(), CGRectMake(20, 400 - 42 * (i + 1), 32, 32));
        EXPECT_EQ(width->frame(), CGRectMake(20 + 42 * (i + 1), 400, 32, 32));
        EXPECT_DOUBLE_EQ(width->alpha(), 1);
        EXPECT_EQ(width->colorView()->color(), selector->arColors()[0]);
    }

    // A new colour: value-changed, the base and the widths take it, and it closes.
    HeadlessHost::tapView(*selector->arColorBtns()[2]);
    // The selector is already closed before the wait; the colour is checked on the base and on the
    // widths only after the close animation.
    EXPECT_EQ(log.changed, 1);
    EXPECT_EQ(selector->curColorIndex(), 2u);
    EXPECT_FALSE(selector->bIsExtend());
    wait(0.25);
    EXPECT_EQ(selector->curColor(), selector->arColors()[2]);
    EXPECT_EQ(base->colorView()->color(), selector->arColors()[2]);
    EXPECT_EQ(selector->arWidthBtns()[0]->colorView()->color(), selector->arColors()[2]);
    // After closing, no colour or width button remains in the window.
    for (const auto& button : selector->arColorBtns()) EXPECT_FALSE(button->superview());
    for (const auto& button : selector->arWidthBtns()) EXPECT_FALSE(button->superview());

    // A new width.
    HeadlessHost::tapView(*base);
    wait(0.25);
    // Width index 2 of {2, 6, 12} is 12, which makes the base radius 6.
    HeadlessHost::tapView(*selector->arWidthBtns()[2]);
    EXPECT_EQ(log.changed, 2);
    wait(0.25);
    EXPECT_FLOAT_EQ(selector->curWidth(), 12);
    EXPECT_DOUBLE_EQ(base->colorRadius(), 6);
    // Only the two base taps count as touch-up; the taps on the choice buttons send value-changed
    // only.
    EXPECT_EQ(log.touchUp, 2);
}

// The selector's table of quiet cases.
TEST_F(CircleControlsTest, ColourSelectorCases) {
    struct Case {
        const char* name;
        int colors;
        std::vector<float> widths;
        // Tap after opening: 'c' the current colour, 'w' the current width, 'b' the base.
        char tap;
        // shownWhenOpen is how many views extend() adds to the window. A single colour adds no
        // colour column and a single width adds no width row: 1 colour with 3 widths adds 3, and 3
        // colours with 2 widths add 5.
        size_t shownWhenOpen;
    };
    const Case cases[] = {
        {"one colour, one width", 1, {4}, 'b', 0},
        {"one colour, three widths", 1, {2, 4, 8}, 'b', 3},
        {"current colour", 3, {2, 4}, 'c', 5},
        {"current width", 3, {2, 4}, 'w', 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto selector = std::make_shared<CExtendColorSelector>(CGRectMake(40, 300, 32, 32));
        window->addSubview(selector);
        selector->setArColors(circleColors(c.colors));
        selector->setArWidths(c.widths);
        CircleEventLog log;
        log.listen(*selector);
        // Counted after the base is already in the window, so the difference is only the opened
        // buttons.
        const size_t before = window->subviews().size();
        selector->extend();
        EXPECT_TRUE(selector->bIsExtend());
        wait(0.25);
        EXPECT_EQ(window->subviews().size() - before, c.shownWhenOpen);
        // Tapping the current colour, the current width or the base closes the selector without
        // value-changed.
        if (c.tap == 'c') HeadlessHost::tapView(*selector->arColorBtns()[0]);
        if (c.tap == 'w') HeadlessHost::tapView(*selector->arWidthBtns()[0]);
        if (c.tap == 'b') HeadlessHost::tapView(*selector->baseBtn());
        EXPECT_FALSE(selector->bIsExtend());
        EXPECT_EQ(log.changed, 0);
        wait(0.25);
        // After the close animation the window is back to its count from before opening.
        EXPECT_EQ(window->subviews().size(), before);
        // Removing the selector also takes its base button out of the window.
        selector->removeFromSuperview();
        EXPECT_FALSE(selector->baseBtn()->superview());
    }
}

// An index past the end (colour 5 of 2, width 1 of 1) leaves curColor null and curWidth 0, as with
// empty lists.
TEST_F(CircleControlsTest, ColourSelectorOutOfRangeAndMoves) {
    CExtendColorSelector empty(CGRectMake(0, 0, 32, 32));
    EXPECT_EQ(empty.curColor(), nullptr);
    EXPECT_FLOAT_EQ(empty.curWidth(), 0);
    empty.setArColors(circleColors(2));
    empty.setArWidths({3});
    empty.setCurColorIndex(5);
    empty.setCurWidthIndex(1);
    EXPECT_EQ(empty.curColor(), nullptr);
    EXPECT_FLOAT_EQ(empty.curWidth(), 0);

    auto selector = std::make_shared<CExtendColorSelector>(CGRectMake(40, 300, 32, 32));
    window->addSubview(selector);
    selector->setArColors(circleColors(2));
    selector->setArWidths({2, 5});
    selector->extend();
    wait(0.25);
    selector->setFrame(CGRectMake(60, 320, 32, 32));
    EXPECT_EQ(selector->baseBtn()->frame(), CGRectMake(60, 320, 32, 32));
    // Moving the open selector moves its buttons: colour index 1 is at 320 - 2 × 42, and width
    // index 0 is at 60 + 42 = 102.
    EXPECT_EQ(selector->arColorBtns()[1]->frame(), CGRectMake(60, 320 - 84, 32, 32));
    EXPECT_EQ(selector->arWidthBtns()[0]->frame(), CGRectMake(102, 320, 32, 32));
    selector->setAlpha(0.5);
    EXPECT_DOUBLE_EQ(selector->baseBtn()->alpha(), 0.5);
    selector->setHidden(true);
    EXPECT_TRUE(selector->baseBtn()->isHidden());
}

// Three normal images but only two highlighted images and two captions. setExtendDir(1) opens
// upwards, as the frames show. While closed only the current item, 0, is in the window, with its
// caption at alpha 0.
TEST_F(CircleControlsTest, ItemSelectorOpensUpwardsInListOrder) {
    auto selector = std::make_shared<CExtendItemSelector>(
        CGRectMake(260, 400, 32, 32), CExtendItemSelector::Images{icon(), icon(), icon()},
        CExtendItemSelector::Images{icon(22), icon(22)}, std::vector<std::string>{"画笔", "橡皮"});
    selector->setExtendDir(1);
    window->addSubview(selector);
    const auto& items = selector->arItems();
    ASSERT_EQ(items.size(), 3u);
    // Shorter lists leave the last item without pressed image or caption.
    EXPECT_TRUE(items[1]->highlightedImage());
    EXPECT_FALSE(items[2]->highlightedImage());
    EXPECT_FALSE(items[2]->titleLable());
    // An item without a caption takes setTitleState without effect.
    items[2]->setTitleState(true, true);
    EXPECT_TRUE(circleIsIn(*items[0], *window));
    EXPECT_FALSE(items[1]->superview());
    EXPECT_DOUBLE_EQ(items[0]->titleLable()->alpha(), 0);

    CircleEventLog log;
    log.listen(*selector);
    // A tap on the shown item sends touch-up and opens. Since the current item is 0, the slots
    // follow list order at 42-point steps upwards.
    HeadlessHost::tapView(*items[0]);
    EXPECT_EQ(log.touchUp, 1);
    EXPECT_TRUE(selector->bIsExtend());
    wait(0.25);
    EXPECT_EQ(items[0]->frame(), CGRectMake(260, 400, 32, 32));
    EXPECT_EQ(items[1]->frame(), CGRectMake(260, 400 - 42, 32, 32));
    EXPECT_EQ(items[2]->frame(), CGRectMake(260, 400 - 84, 32, 32));
    EXPECT_DOUBLE_EQ(items[1]->titleLable()->alpha(), 1);
    EXPECT_DOUBLE_EQ(items[2]->alpha(), 1);

    // Moving the open selector moves the open items.
    selector->setFrame(CGRectMake(250, 410, 32, 32));
    EXPECT_EQ(items[2]->frame(), CGRectMake(250, 410 - 84, 32, 32));

    // Choosing item 2 sends value-changed and closes at once. After the close, only item 2 stays
    // in the window, moved to the selector's frame.
    HeadlessHost::tapView(*items[2]);
    EXPECT_EQ(log.changed, 1);
    EXPECT_EQ(selector->curSelectedIndex(), 2u);
    EXPECT_FALSE(selector->bIsExtend());
    wait(0.25);
    EXPECT_TRUE(circleIsIn(*items[2], *window));
    EXPECT_FALSE(items[0]->superview());
    EXPECT_FALSE(items[1]->superview());
    EXPECT_EQ(items[2]->frame(), CGRectMake(250, 410, 32, 32));

    // The chosen item tapped while open: closes without a change.
    HeadlessHost::tapView(*items[2]);
    // The first tap opens and counts as touch-up. The second, on the chosen item while open,
    // closes with neither touch-up nor value-changed.
    wait(0.25);
    HeadlessHost::tapView(*items[2]);
    EXPECT_FALSE(selector->bIsExtend());
    EXPECT_EQ(log.changed, 1);
    EXPECT_EQ(log.touchUp, 2);

    selector->removeFromSuperview();
    for (const auto& item : items) EXPECT_FALSE(item->superview());
}

// Without setExtendDir the items open downwards. The selector is 40 wide and the items 32, so
// items align to its right edge at 100 + 40 - 32 = 108 and to its bottom at 50 + 32 - 32 = 50. The
// chosen item 1 keeps slot 0, while items 0 and 2 take slots 1 and 2 at 92 and 134.
TEST_F(CircleControlsTest, ItemSelectorOpensDownwardsAroundTheChosenItem) {
    auto selector = std::make_shared<CExtendItemSelector>(
        CGRectMake(100, 50, 40, 32), CExtendItemSelector::Images{icon(), icon(), icon()},
        CExtendItemSelector::Images{}, std::vector<std::string>{});
    window->addSubview(selector);
    selector->setCurSelectedIndex(1);
    EXPECT_TRUE(circleIsIn(*selector->arItems()[1], *window));
    EXPECT_FALSE(selector->arItems()[0]->superview());
    // Right- and bottom-aligned while closed; the others fill slots 1 and 2.
    EXPECT_EQ(selector->frameOfItemAtIndex(0, false), CGRectMake(108, 50, 32, 32));
    EXPECT_EQ(selector->frameOfItemAtIndex(0, true), CGRectMake(108, 50 + 42, 32, 32));
    EXPECT_EQ(selector->frameOfItemAtIndex(1, true), CGRectMake(108, 50, 32, 32));
    EXPECT_EQ(selector->frameOfItemAtIndex(2, true), CGRectMake(108, 50 + 84, 32, 32));
    // A repeated extend is accepted. Extending again after shrink but before the close animation
    // ends keeps all three items in the window.
    selector->extend();
    selector->extend();
    selector->shrink();
    // Opened again before the close ended: the items stay.
    selector->extend();
    wait(0.25);
    for (const auto& item : selector->arItems()) EXPECT_TRUE(circleIsIn(*item, *window));
}

// The script taps the colour base's centre (20 + 16, 420 + 16 = 36, 436), then the item selector's
// shown item (268 + 16 = 284). It waits 0.3 after each tap so that each 0.25 s opening ends before
// the picture.
TEST_F(CircleControlsTest, BothSelectorsOpenSnapshot) {
    root->view()->setBackgroundColor(UIColorExtend::colorWithHex(0x34495E));
    auto colorSelector = std::make_shared<CExtendColorSelector>(CGRectMake(20, 420, 32, 32));
    window->addSubview(colorSelector);
    colorSelector->setArColors(circleColors(5));
    colorSelector->setArWidths({2, 5, 9, 14});
    colorSelector->setCurColorIndex(2);
    colorSelector->setCurWidthIndex(2);
    auto itemSelector = std::make_shared<CExtendItemSelector>(
        CGRectMake(268, 420, 32, 32), CExtendItemSelector::Images{icon(18), icon(18), icon(18)},
        CExtendItemSelector::Images{}, std::vector<std::string>{"画笔", "橡皮", "手写"});
    itemSelector->setExtendDir(1);
    window->addSubview(itemSelector);
    auto result = HostScript::run(
        "tap 36 436\nwait 0.3\ntap 284 436\nwait 0.3\n"
        "snapshot \"selectors_open.png\"\n",
        window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(colorSelector->bIsExtend());
    EXPECT_TRUE(itemSelector->bIsExtend());
}
