// The drop-down button tapped on a phone and on a tablet, and the navigation title with a
// menu arrow laid out and changed.

#include "CDropDownButton.h"
#include "CGContext.h"
#include "NSStringExtend.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "ViewsTestSupport.h"

namespace {

using Op = CDropDownButtonDelegateOp;

// Delegate that appends each callback's name to log, in the order the button calls it. It answers
// shouldDismiss with allowDismiss and shouldDelay with delay, so a test can flip either one
// between steps and see how the button reacts.
class ButtonOwner : public CDropDownButtonDelegate {
public:
    // setResponds declares which callbacks the button may call. An empty list, as in
    // ResetAndDismiss, makes an owner that answers none, so the button has to skip every callback.
    explicit ButtonOwner(std::initializer_list<Op> ops) { setResponds(ops); }
    bool popoverControllerShouldDismissPopover(CDropDownButton&, UIPopoverController&) override {
        log.push_back("shouldDismiss");
        return allowDismiss;
    }
    void popoverControllerDidDismissPopover(CDropDownButton&, UIPopoverController&) override {
        log.push_back("didDismiss");
    }
    void popoverControllerWillShowPopover(CDropDownButton&, UIPopoverController&) override {
        log.push_back("willShow");
    }
    bool popoverControllerShouldDelayShowPopover(CDropDownButton&, UIPopoverController*) override {
        log.push_back("shouldDelay");
        return delay;
    }
    void dropDownButtonClick(CDropDownButton&) override { log.push_back("click"); }
    void dropDownButtonReset(CDropDownButton&) override { log.push_back("reset"); }

    bool allowDismiss = true;
    bool delay = false;
    std::vector<std::string> log;
};

// All six ops, so the fixture's default owner answers every callback the button can make.
const std::initializer_list<Op> kAll = {Op::ShouldDismissPopover, Op::DidDismissPopover,
                                        Op::WillShowPopover,      Op::ShouldDelayShowPopover,
                                        Op::DropDownButtonClick,  Op::DropDownButtonReset};

class DropDownTest : public ViewsTest {
protected:
    // Builds a 160×34 button at (20, 40), gives it the shared owner and adds it to the window.
    // With no content the button starts without a popover. TapsByDevice compares the popover's
    // source rect with this frame.
    std::shared_ptr<CDropDownButton> place(std::shared_ptr<UIViewController> content = nullptr) {
        auto button = std::make_shared<CDropDownButton>(CGRectMake(20, 40, 160, 34), content);
        button->setDelegate(owner);
        window->addSubview(button);
        return button;
    }
    // Each test gets a fresh owner that answers everything and starts with an empty log.
    std::shared_ptr<ButtonOwner> owner = std::make_shared<ButtonOwner>(kAll);
};

// Checks the defaults for the 160×34 button that place() builds. The title rect removes the left
// space of 10 and the right space of 20 from the width, so 160 − 10 − 20 = 130, and it insets 5 at
// the top and bottom, so 34 − 10 = 24. The arrow ends 5 short of the right edge (155) and is
// centred on the height (17).
TEST_F(DropDownTest, Look) {
    auto button = place();
    EXPECT_EQ(button->leftSpace(), 10);
    EXPECT_EQ(button->rightSpace(), 20);
    EXPECT_EQ(button->font()->pointSize(), 16);
    EXPECT_TRUE(button->fontColor()->isEqual(*UIColor::blackColor()));
    EXPECT_TRUE(button->backgroundImage());
    EXPECT_EQ(button->titleRectForContentRect(CGRectMake(0, 0, 160, 34)),
              CGRectMake(10, 5, 130, 24));
    // The arrow 5 from the right edge, centred, no taller than the button.
    const CGRect arrow = button->arrowView()->frame();
    EXPECT_EQ(CGRectGetMaxX(arrow), 155);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(arrow), 17);
    EXPECT_LE(arrow.size.height, 34);
    // No content controller was given, so no popover exists yet.
    EXPECT_FALSE(button->popver());
    button->setTitle("全部");
    EXPECT_EQ(button->title(), "全部");
    button->setFontColor(UIColor::redColor());
    button->setTitle("本月");
    EXPECT_TRUE(button->fontColor()->isEqual(*UIColor::blackColor()));
    // Widened to 200 before the snapshot is saved, so the image shows the layout at that width.
    button->setFrame(CGRectMake(20, 40, 200, 34));
    Snapshot::save(*button, "drop_down_button", 2);
}

// Each row sets the device idiom and says whether the device answers the idiom query. A phone, or
// a device that does not answer, gets only the click callback and no popover. A tablet asks
// shouldDelay and, when that is false, calls willShow and shows the popover below the button. A
// delayed tablet stops after shouldDelay. The popover object exists in every row because content
// is passed at construction.
TEST_F(DropDownTest, TapsByDevice) {
    auto content = std::make_shared<UIViewController>();
    struct Row {
        const char* name;
        UIUserInterfaceIdiom idiom;
        bool answersIdiom;
        bool delay;
        std::vector<std::string> log;
        bool presented;
    };
    for (const Row& row : {
             Row{"phone", UIUserInterfaceIdiom::Phone, true, false, {"click"}, false},
             Row{"no idiom query", UIUserInterfaceIdiom::Pad, false, false, {"click"}, false},
             Row{"tablet",
                 UIUserInterfaceIdiom::Pad,
                 true,
                 false,
                 {"shouldDelay", "willShow"},
                 true},
             Row{"tablet, delayed", UIUserInterfaceIdiom::Pad, true, true, {"shouldDelay"}, false},
         }) {
        SCOPED_TRACE(row.name);
        // The current device is shared state, so every row sets both the idiom and whether it is
        // answered.
        UIDevice::currentDevice()->setUserInterfaceIdiom(row.idiom);
        UIDevice::currentDevice()->setRespondsToUserInterfaceIdiom(row.answersIdiom);
        // One owner serves all rows, so its log and delay answer are reset for each row.
        owner->log.clear();
        owner->delay = row.delay;
        auto button = place(content);
        ASSERT_TRUE(HeadlessHost::tapView(*button));
        EXPECT_EQ(owner->log, row.log);
        ASSERT_TRUE(button->popver());
        EXPECT_EQ(button->popver()->isPopoverVisible(), row.presented);
        if (row.presented) {
            EXPECT_EQ(button->popver()->presentedFromRect(), button->frame());
            EXPECT_EQ(button->popver()->presentedInView(), window.get());
            EXPECT_EQ(button->popver()->permittedArrowDirections(), UIPopoverArrowDirectionUp);
        }
        // Each row places a new button, so the previous one is taken out of the window first.
        button->removeFromSuperview();
    }
}

// A tap reaches only the delegate's click. An action the owner adds for touch-up-inside is never
// run. A direct call to dropDown() adds exactly one more log entry.
TEST_F(DropDownTest, OwnersTargetsAreIgnored) {
    auto button = place();
    int ownerTaps = 0;
    button->addTarget(this,
                      UIControlAction{"ownerTap:", [&](UIControl&, UIEvent*) { ++ownerTaps; }},
                      UIControlEventTouchUpInside);
    ASSERT_TRUE(HeadlessHost::tapView(*button));
    EXPECT_EQ(ownerTaps, 0);
    EXPECT_EQ(owner->log, (std::vector<std::string>{"click"}));
    button->dropDown();
    EXPECT_EQ(owner->log.size(), 2u);
}

// reset() empties the title and calls dropDownButtonReset only when the delegate says it answers
// that call.
TEST_F(DropDownTest, ResetAndDismiss) {
    auto button = place();
    button->setTitle("本周");
    button->reset();
    EXPECT_EQ(button->title(), "");
    EXPECT_EQ(owner->log, (std::vector<std::string>{"reset"}));

    // A delegate without the reset callback: the title only.
    auto quiet = std::make_shared<ButtonOwner>(std::initializer_list<Op>{});
    button->setDelegate(quiet);
    button->setTitle("本周");
    button->reset();
    EXPECT_EQ(button->title(), "");
    EXPECT_TRUE(quiet->log.empty());

    // The popover made on demand closes by code and by the user's tap outside.
    button->setDelegate(owner);
    owner->log.clear();
    auto content = std::make_shared<UIViewController>();
    content->view()->setFrame(CGRectMake(0, 0, 200, 300));
    button->setPopoverViewController(content);
    ASSERT_TRUE(button->popver());
    EXPECT_EQ(button->popver()->popoverContentSize(), CGSizeMake(200, 300));
    // Expected log order: presenting calls willShow, and dismissing by code calls didDismiss
    // without asking shouldDismiss. The next present calls willShow again. A user dismissal that
    // the owner refuses logs shouldDismiss, returns false and leaves the popover shown. An allowed
    // one logs shouldDismiss and then didDismiss.
    button->presentPopover();
    button->dismissPopover();
    EXPECT_FALSE(button->popver()->isPopoverVisible());
    button->presentPopover();
    owner->allowDismiss = false;
    EXPECT_FALSE(button->popver()->userDismiss());
    owner->allowDismiss = true;
    EXPECT_TRUE(button->popver()->userDismiss());
    EXPECT_EQ(owner->log,
              (std::vector<std::string>{"willShow", "didDismiss", "willShow", "shouldDismiss",
                                        "shouldDismiss", "didDismiss"}));
    // Passing nullptr clears the popover's content controller, while the popover object itself
    // stays.
    button->setPopoverViewController(nullptr);
    EXPECT_FALSE(button->popver()->contentViewController());
}

// --- Tip button --------------------------------------------------------------------------

class TipOwner : public CDropdownTipButtonDelegate {
public:
    // Counts the taps that reach the delegate.
    void dropdownTipButtonClick(CDropdownTipButton&) override { ++clicks; }
    int clicks = 0;
};

// A white image of the size at scale 1.
std::shared_ptr<UIImage> imageOfSize(CGSize size) {
    // Scale 1 makes the image's point size equal its pixel size, so a 10×10 image gives a 10-wide
    // arrow view.
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    CGContext* c = UIGraphicsGetCurrentContext();
    c->setFillColor(CGColor{1, 1, 1, 1});
    c->fillRect(CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// With the type argument 1 the tip builds no label, no arrow and no subviews, and later text or
// alignment changes add none.
TEST_F(DropDownTest, TipButtonWithoutTitleOfOtherTypes) {
    auto tip = std::make_shared<CDropdownTipButton>(CGRectMake(0, 0, 200, 44), 1);
    EXPECT_FALSE(tip->textLabel());
    EXPECT_FALSE(tip->arrow());
    EXPECT_TRUE(tip->subviews().empty());
    tip->setText("标题", true);
    tip->setAlignment(1);
    EXPECT_TRUE(tip->subviews().empty());
}

// With alignment 0 the group is centred. The head is 15 wide plus a 5 gap (20), then the title of
// width T, a 5 gap and the 10-wide arrow. E = (200 − (T + 35)) / 2, so a 60-wide title gives E =
// 52.5, the title at 72.5 and the arrow at 137.5.
TEST_F(DropDownTest, TipButtonLayout) {
    auto tip = std::make_shared<CDropdownTipButton>(CGRectMake(0, 0, 200, 44), 0);
    window->addSubview(tip);
    ASSERT_TRUE(tip->textLabel());
    tip->setArrowImage(imageOfSize(CGSizeMake(10, 10)), false);
    EXPECT_EQ(tip->arrow()->frame().size.width, 10);
    // A 60-wide title: the font that measures a 60-point text.
    const std::string title = "ABCDEFG";
    const CGFloat T = NSStringExtend::stringSizeWithFont(title, tip->textLabel()->font()).width;
    tip->setText(title, false);
    tip->setImage(imageOfSize(CGSizeMake(15, 15)), false);  // head 15 + 5 = 20
    const CGFloat E = (200 - (T + 5 + 10 + 20)) / 2;
    EXPECT_DOUBLE_EQ(tip->headImage()->frame().origin.x, E);
    EXPECT_DOUBLE_EQ(tip->textLabel()->frame().origin.x, E + 20);
    EXPECT_DOUBLE_EQ(tip->arrow()->frame().origin.x, E + 20 + T + 5);
    EXPECT_EQ(tip->headImage()->alpha(), 1);

    struct Row {
        int alignment;
        CGFloat head, title, arrow;
    };
    // With alignment 1 everything starts at the left edge: head at 0, title at 20, arrow 5 past
    // the title. With alignment 2 the arrow sits at 200 − 10 = 190, the title ends 5 before it,
    // and the head stays at 0.
    for (const Row& row : {Row{1, 0, 20, 20 + T + 5}, Row{2, 0, 200 - 10 - 5 - T, 190}}) {
        SCOPED_TRACE(row.alignment);
        tip->setAlignment(row.alignment);
        EXPECT_DOUBLE_EQ(tip->headImage()->frame().origin.x, row.head);
        EXPECT_DOUBLE_EQ(tip->textLabel()->frame().origin.x, row.title);
        EXPECT_DOUBLE_EQ(tip->arrow()->frame().origin.x, row.arrow);
    }

    // A title wider than the room gets W − 5 − A − H.
    tip->setAlignment(0);
    tip->setText("一个很长很长很长很长很长很长很长的标题", false);
    // The label width is capped at the room left: 200 − 5 − 10 − 20 = 165.
    EXPECT_DOUBLE_EQ(tip->textLabel()->frame().size.width, 200 - 5 - 10 - 20);
    // A new frame lays out again.
    tip->setFrame(CGRectMake(0, 0, 300, 44));
    // setFrame lays out again, so the cap follows the new width: 300 − 35 = 265.
    EXPECT_DOUBLE_EQ(tip->textLabel()->frame().size.width, 300 - 5 - 10 - 20);
    // A null image removes the head view altogether.
    tip->setImage(nullptr, false);
    EXPECT_FALSE(tip->headImage());
}

// The group is 20 + 5 + 60 + 5 + 10 = 100 wide, so it starts at (200 − 100) / 2 = 50. The title
// then sits at 50 + 25 = 75 and the arrow at 75 + 60 + 5 = 140.
TEST_F(DropDownTest, TipButtonWorkedExample) {
    // Head 20, arrow 10, W 200, title 60: head at 50, title at 75, arrow at 140.
    auto tip = std::make_shared<CDropdownTipButton>(CGRectMake(0, 0, 200, 44), 0);
    tip->setArrowImage(imageOfSize(CGSizeMake(10, 10)), false);
    tip->setImage(imageOfSize(CGSizeMake(20, 20)), false);
    // Exactly 60 points of title: the label's font scaled so that the text measures 60.
    const CGFloat oneSize =
        NSStringExtend::stringSizeWithFont("国国国国", UIFont::systemFontOfSize(15)).width;
    // Text width grows about in proportion to font size, so 15 × 60 / oneSize yields a width near
    // 60. The 0.5 tolerance absorbs the rounding.
    tip->textLabel()->setFont(UIFont::systemFontOfSize(15 * 60 / oneSize));
    tip->setText("国国国国", false);
    const CGFloat T =
        NSStringExtend::stringSizeWithFont("国国国国", tip->textLabel()->font()).width;
    ASSERT_NEAR(T, 60, 0.5);
    EXPECT_NEAR(tip->headImage()->frame().origin.x, 50, 0.5);
    EXPECT_NEAR(tip->textLabel()->frame().origin.x, 75, 0.5);
    EXPECT_NEAR(tip->arrow()->frame().origin.x, 140, 0.5);
}

TEST_F(DropDownTest, TipButtonArrowAndTaps) {
    auto owner = std::make_shared<TipOwner>();
    auto tip = std::make_shared<CDropdownTipButton>(CGRectMake(60, 0, 200, 44), 0);
    tip->setDelegate(owner);
    window->addSubview(tip);
    tip->setText("客户", false);
    auto arrowImage = imageOfSize(CGSizeMake(12, 8));
    tip->setArrowImage(arrowImage, false);
    auto first = tip->arrow();

    // The same image twice: nothing, no animation.
    AnimationEngine::clearLog();
    // Passing the same image object again keeps the arrow view and starts nothing.
    tip->setArrowImage(arrowImage, true);
    EXPECT_EQ(tip->arrow(), first);
    EXPECT_TRUE(AnimationEngine::log().empty());

    // A new image fades in over 0.3 s, the tip ignoring touches meanwhile.
    tip->setArrowImage(imageOfSize(CGSizeMake(12, 8)), true);
    EXPECT_NE(tip->arrow(), first);
    EXPECT_FALSE(tip->isUserInteractionEnabled());
    EXPECT_EQ(first->superview(), tip.get());
    AnimationEngine::advance(0.3);
    EXPECT_TRUE(tip->isUserInteractionEnabled());
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(tip->arrow()->alpha(), 1);

    // A title bar replaced while its arrow fades: the fade ends without it.
    {
        // The button is dropped while its arrow fades. The weak pointers show that the running
        // fade does not keep the button alive, and that the old arrow is released once the fade
        // ends.
        auto gone = std::make_shared<CDropdownTipButton>(CGRectMake(0, 0, 200, 44), 0);
        window->addSubview(gone);
        gone->setArrowImage(imageOfSize(CGSizeMake(12, 8)), true);
        std::weak_ptr<UIView> oldArrow = gone->arrow();
        gone->setArrowImage(imageOfSize(CGSizeMake(14, 9)), true);
        gone->removeFromSuperview();
        std::weak_ptr<CDropdownTipButton> watch = gone;
        gone.reset();
        EXPECT_TRUE(watch.expired());
        AnimationEngine::advance(0.3);
        EXPECT_TRUE(oldArrow.expired());
    }

    // A new text slides the title and arrow into place over 0.3 s.
    AnimationEngine::clearLog();
    // The arrow's x before the text change, to show that the longer title moves it.
    const CGFloat arrowBefore = tip->arrow()->frame().origin.x;
    tip->setText("客户联系人", true);
    EXPECT_EQ(tip->textLabel()->text(), "客户联系人");
    EXPECT_LT(tip->arrow()->frame().origin.x, 200);
    EXPECT_NE(tip->arrow()->frame().origin.x, arrowBefore);
    ASSERT_FALSE(AnimationEngine::log().empty());
    EXPECT_EQ(AnimationEngine::log().back().duration, 0.3);
    AnimationEngine::advance(0.3);

    // A full tap inside the tip calls the delegate once.
    ASSERT_TRUE(HeadlessHost::tapView(*tip));
    EXPECT_EQ(owner->clicks, 1);
    // A touch that ends outside does not count.
    HeadlessHost::touchDown(HeadlessHost::centerInWindow(*tip));
    // (10, 300) lies outside the tip's frame at (60, 0, 200, 44), so the touch ends outside and is
    // not counted.
    HeadlessHost::touchMove(CGPointMake(10, 300));
    HeadlessHost::touchUp();
    EXPECT_EQ(owner->clicks, 1);

    // As a navigation title: the built-in arrow, a head image.
    auto title = std::make_shared<CDropdownTipButton>(CGRectMake(0, 0, 200, 44), 0);
    title->setBackgroundColor(UIColorExtend::colorWithHex(0x2D7DD2));
    title->setText("我的客户", false);
    title->setImage(UIImage::imageNamed("refresh_head.png"), false);
    Snapshot::save(*title, "dropdown_tip_button", 2);
}

}  // namespace
