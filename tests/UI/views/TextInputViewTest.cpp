// The multi-line text input with its plain or floating placeholder, its finish button and
// its Done key, typed into as a person does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CTextInputView.h"
#include "Keyboard.h"
#include "NSStringExtend.h"
#include "NotificationCenter.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UINotifications.h"
#include "ViewsTestSupport.h"

namespace {

class TextInputViewTest : public ViewsTest {
protected:
    // Builds a 280×100 input view in the window. Rising on focus and the type are set before the
    // placeholder text.
    std::shared_ptr<CTextInputView> makeView(int type, bool willInput = false) {
        auto view = std::make_shared<CTextInputView>(CGRectMake(20, 100, 280, 100));
        view->setFloatFloatPlaceholderWillInput(willInput);
        view->setPlaceholderType(type);
        view->setPlaceholder("拜访备注");
        window->addSubview(view);
        return view;
    }
};

class RecordingInputViewDelegate : public CTextInputViewDelegate {
public:
    // Declares every operation the view may ask about, so that each one is routed here and
    // recorded in order in calls.
    RecordingInputViewDelegate() {
        using Op = CTextInputViewDelegateOp;
        setResponds({Op::ShouldBeginEditing, Op::ShouldEndEditing, Op::DidBeginEditing,
                     Op::DidEndEditing, Op::DidChange, Op::ShouldChangeTextInRange,
                     Op::ShouldDone});
    }
    bool textInputViewShouldBeginEditing(CTextInputView&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    bool textInputViewShouldEndEditing(CTextInputView&) override {
        calls.push_back("shouldEnd");
        return true;
    }
    void textInputViewDidBeginEditing(CTextInputView&) override { calls.push_back("didBegin"); }
    void textInputViewDidEndEditing(CTextInputView&) override { calls.push_back("didEnd"); }
    void textInputViewDidChange(CTextInputView& view) override {
        // Records the text after the change, which shows whether an edit was applied.
        calls.push_back("didChange " + view.text());
    }
    bool textInputView(CTextInputView&, NSRange, const std::string& text) override {
        calls.push_back("shouldChange " + text);
        // Refuses only the text "x", which lets a test check that a refused change leaves the text
        // as it was.
        return text != "x";
    }
    void textInputViewShouldDone(CTextInputView&) override { calls.push_back("done"); }
    std::vector<std::string> calls;
    bool allowBegin = true;
};

TEST_F(TextInputViewTest, IsBuiltInABorderWithAHiddenFinishButton) {
    auto view = std::make_shared<CTextInputView>(CGRectMake(0, 0, 280, 100));
    EXPECT_EQ(view->placeholderType(), 0);
    EXPECT_TRUE(view->showCloseBtn());
    EXPECT_FALSE(view->floatFloatPlaceholderWillInput());
    EXPECT_FALSE(view->placeholderLabel());
    EXPECT_FALSE(view->floatPlaceholderLabel());
    EXPECT_TRUE(view->finishBtn()->isHidden());
    // The button's frame ends 5 points inside the right and bottom edges: 235 + 40 = 275 and 70 +
    // 25 = 95, in a 280×100 view.
    EXPECT_TRUE(CGRectEqualToRect(view->finishBtn()->frame(), CGRectMake(235, 70, 40, 25)));
    EXPECT_EQ(view->finishBtn()->titleForState(UIControlStateNormal), "确定");
    EXPECT_EQ(view->finishBtn()->buttonType(), UIButtonType::RoundedRect);
    // The inner text view is inset 4 points from the left, top and bottom, and 2 points from the
    // right (4 + 274 = 278).
    EXPECT_TRUE(CGRectEqualToRect(view->edit()->frame(), CGRectMake(4, 4, 274, 92)));
    EXPECT_EQ(view->font()->pointSize(), 17);
    EXPECT_EQ(view->edit()->textContainerInset().left, -4);
    // The border field only draws the frame; it is disabled so that it cannot take focus from the
    // text view above it.
    EXPECT_FALSE(view->borderView()->isEnabled());
    EXPECT_EQ(view->borderStyleType(), 3);
    // The border field lies beneath the text view, the button above it.
    ASSERT_EQ(view->subviews().size(), 3u);
    EXPECT_EQ(view->subviews()[0], view->borderView());
    EXPECT_EQ(view->subviews()[2], view->finishBtn());
}

// Two cases with and without rising on focus. Each step checks the floating label, the grey
// placeholder and the label colour after the user's action.
TEST_F(TextInputViewTest, TheFloatingLabelRisesWithTextOrWithFocus) {
    struct Step {
        const char* what;
        bool up;       // the floating label above the view
        bool greyOut;  // the grey placeholder faded
        bool focusedColour;
    };
    struct Case {
        bool willInput;
        std::vector<Step> steps;
    };
    for (const Case& c : {Case{false,
                               {{"focus", false, false, true},
                                {"type", true, true, true},
                                {"delete", false, false, true},
                                {"type", true, true, true},
                                {"leave", true, true, false}}},
                          Case{true,
                               {{"focus", true, true, true},
                                {"leave", false, false, false},
                                {"focus", true, true, true},
                                {"type", true, true, true},
                                {"delete", true, true, true},
                                {"type", true, true, true},
                                {"leave", true, true, false}}}}) {
        SCOPED_TRACE(c.willInput ? "rises on focus" : "rises with text");
        auto view = makeView(1, c.willInput);
        auto floating = view->floatPlaceholderLabel();
        auto grey = view->placeholderLabel();
        ASSERT_TRUE(floating && grey);
        EXPECT_FALSE(view->clipsToBounds());
        // The floating type drops the border and lets the text view fill the whole bounds.
        EXPECT_EQ(view->borderStyleType(), 0);
        EXPECT_TRUE(CGRectEqualToRect(view->edit()->frame(), view->bounds()));
        // rest centres the label on a single text line. For example, L = 20 and T = 14 give rest =
        // 3, and when risen the label sits at y = -14, fully above the view.
        const CGFloat L = NSStringExtend::charSizeWithFont(view->font()).height;
        const CGFloat T = floating->frame().size.height;
        const CGFloat rest = (L - T) / 2;
        EXPECT_EQ(floating->frame().origin.y, rest);
        EXPECT_EQ(floating->alpha(), 0);
        EXPECT_EQ(floating->text(), "拜访备注");
        EXPECT_EQ(grey->alpha(), 1);
        auto other = std::make_shared<UITextField>(CGRectMake(20, 300, 200, 30));
        window->addSubview(other);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            AnimationEngine::clearLog();
            const std::string what = step.what;
            if (what == "focus") {
                ASSERT_TRUE(HeadlessHost::tapView(*view->edit()));
            } else if (what == "type") {
                ASSERT_TRUE(Keyboard::type("好"));
            } else if (what == "delete") {
                ASSERT_TRUE(Keyboard::deleteBackward());
            } else {
                ASSERT_TRUE(HeadlessHost::tapView(*other));
            }
            // Every animation a step starts must use the view's float duration; a step that starts
            // none passes this check trivially.
            for (const auto& entry : AnimationEngine::log())
                EXPECT_DOUBLE_EQ(entry.duration, CTextInputView::kFloatAnimationDuration);
            Clock::advance(0.3);
            EXPECT_EQ(floating->alpha(), step.up ? 1 : 0);
            // Risen, it sits just above the view.
            EXPECT_DOUBLE_EQ(floating->frame().origin.y, step.up ? -T : rest);
            // The grey placeholder fades out whenever the floating label is up, as the step tables
            // pair these two flags.
            EXPECT_EQ(grey->alpha(), step.greyOut ? 0 : 1);
            EXPECT_TRUE(floating->textColor()->isEqual(step.focusedColour ? *UIColor::blueColor()
                                                                          : *UIColor::grayColor()));
        }
        view->removeFromSuperview();
        other->removeFromSuperview();
    }
}

TEST_F(TextInputViewTest, TheDoneKeyFinishesWithoutALineBreak) {
    auto view = makeView(0);
    auto delegate = std::make_shared<RecordingInputViewDelegate>();
    view->setDelegate(delegate);
    // With the Done key, return asks the delegate to finish and inserts no line break and no
    // change calls.
    view->setReturnKeyType(UIReturnKeyDone);
    ASSERT_TRUE(HeadlessHost::tapView(*view->edit()));
    ASSERT_TRUE(Keyboard::type("ab"));
    delegate->calls.clear();
    ASSERT_TRUE(Keyboard::pressReturn());
    EXPECT_EQ(view->text(), "ab");
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"done"});
    // Any other return key breaks the line.
    view->setReturnKeyType(UIReturnKeyDefault);
    delegate->calls.clear();
    ASSERT_TRUE(Keyboard::pressReturn());
    EXPECT_EQ(view->text(), "ab\n");
    // A default return key goes through the change path: the delegate approves "\n" and then sees
    // the new text.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldChange \n", "didChange ab\n"}));
    // The delegate may refuse a change.
    delegate->calls.clear();
    // The recording delegate refuses "x", so the text stays unchanged.
    Keyboard::type("x");
    EXPECT_EQ(view->text(), "ab\n");
}

TEST_F(TextInputViewTest, TheFinishButtonShowsWhileEditingAndEndsIt) {
    auto view = makeView(0);
    auto delegate = std::make_shared<RecordingInputViewDelegate>();
    view->setDelegate(delegate);
    ASSERT_TRUE(HeadlessHost::tapView(*view->edit()));
    // Tapping asks the delegate before editing begins and reports the start afterwards, in that
    // order.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
    EXPECT_FALSE(view->finishBtn()->isHidden());
    // While shown during editing, the finish button is half transparent.
    EXPECT_EQ(view->finishBtn()->alpha(), 0.5);
    EXPECT_TRUE(view->isFirstResponder());
    delegate->calls.clear();
    ASSERT_TRUE(HeadlessHost::tapView(*view->finishBtn()));
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_TRUE(view->finishBtn()->isHidden());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldEnd", "didEnd"}));
    // Without the close button it stays hidden; a delegate may refuse editing.
    view->setShowCloseBtn(false);
    ASSERT_TRUE(HeadlessHost::tapView(*view->edit()));
    EXPECT_TRUE(view->finishBtn()->isHidden());
    view->resignFirstResponder();
    delegate->allowBegin = false;
    // The tap's result is not asserted, because a refused begin may leave it unhandled; only the
    // responder state is checked.
    HeadlessHost::tapView(*view->edit());
    EXPECT_FALSE(view->isFirstResponder());
    // A delegate that answers nothing allows everything.
    auto silent = std::make_shared<CTextInputViewDelegate>();
    view->setDelegate(silent);
    ASSERT_TRUE(HeadlessHost::tapView(*view->edit()));
    EXPECT_TRUE(view->isFirstResponder());
    view->setReturnKeyType(UIReturnKeyDone);
    Keyboard::pressReturn();
    EXPECT_EQ(view->text(), "");
}

TEST_F(TextInputViewTest, APlainPlaceholderFollowsOnlyTheUsersEdits) {
    auto view = makeView(0);
    auto grey = view->placeholderLabel();
    ASSERT_TRUE(grey);
    EXPECT_FALSE(view->floatPlaceholderLabel());
    // The grey placeholder sits at (8, 6) and is sized exactly to its text in the view's font.
    EXPECT_EQ(grey->frame().origin.x, 8);
    EXPECT_EQ(grey->frame().origin.y, 6);
    EXPECT_TRUE(CGSizeEqualToSize(grey->frame().size,
                                  NSStringExtend::stringSizeWithFont("拜访备注", view->font())));
    EXPECT_TRUE(grey->textColor()->isEqual(*UIColor::grayColor()));
    view->setText("由代码写入");
    // Text set by code does not hide the placeholder; only the user's edits do.
    EXPECT_EQ(grey->alpha(), 1);
    view->setText("");
    ASSERT_TRUE(HeadlessHost::tapView(*view->edit()));
    Keyboard::type("手");
    EXPECT_EQ(grey->alpha(), 0);
    Keyboard::deleteBackward();
    EXPECT_EQ(grey->alpha(), 1);
    // A view whose type was never set follows the typing too.
    auto untyped = std::make_shared<CTextInputView>(CGRectMake(20, 240, 280, 60));
    untyped->setPlaceholder("说明");
    window->addSubview(untyped);
    ASSERT_TRUE(HeadlessHost::tapView(*untyped->edit()));
    Keyboard::type("a");
    EXPECT_EQ(untyped->placeholderLabel()->alpha(), 0);
    untyped->resignFirstResponder();
    // Leaving the floating type drops both labels.
    view->setPlaceholderType(1);
    ASSERT_TRUE(view->floatPlaceholderLabel());
    view->setPlaceholderType(0);
    // Going from the floating type back to 0 removes both labels, including the plain one that
    // type 0 had at the start.
    EXPECT_FALSE(view->placeholderLabel());
    EXPECT_FALSE(view->floatPlaceholderLabel());
    EXPECT_TRUE(view->clipsToBounds());
    // Leaving the floating type brings back clipping and the inset frame of the text view.
    EXPECT_TRUE(CGRectEqualToRect(view->edit()->frame(), CGRectMake(4, 4, 274, 92)));
}

TEST_F(TextInputViewTest, ABackgroundImageReplacesTheBorderUntilItIsTakenAway) {
    auto view = makeView(0);
    auto image = UIImage::imageNamed("MessageEntryInputField.png");
    ASSERT_TRUE(image);
    // Setting a background image changes the border style to 0, and clearing the image sets it
    // back to 3.
    view->setBackground(image);
    EXPECT_EQ(view->borderStyleType(), 0);
    ASSERT_TRUE(view->background());
    view->setBackground(nullptr);
    EXPECT_EQ(view->borderStyleType(), 3);
    EXPECT_FALSE(view->background());
    // Style 0 moves the text to the corner.
    view->setBorderStyleType(0);
    // Style 0 places the text view at the origin instead of 4 points in.
    EXPECT_EQ(view->edit()->frame().origin.x, 0);
    EXPECT_EQ(view->edit()->frame().origin.y, 0);
}

TEST_F(TextInputViewTest, AttributedPlaceholdersAndBadInput) {
    auto view = makeView(1, true);
    // With both colours cleared, the title's look comes only from the two attributed strings set
    // below.
    view->setFloatPlaceholderColor(nullptr);
    view->setFloatPlaceholderUnfocuscolor(nullptr);
    view->setFloatPlaceholderString(
        "备注",
        [](const CAttributedStringMaker& make) {
            make()->addAttribute(NSForegroundColorAttributeName, Value(UIColor::blueColor()),
                                 {0, 2});
        },
        [](const CAttributedStringMaker& make) {
            make()->addAttribute(NSForegroundColorAttributeName, Value(UIColor::grayColor()),
                                 {0, 2});
        });
    auto floating = view->floatPlaceholderLabel();
    EXPECT_EQ(floating->attributedString(), view->floatPlaceholderUnFocusAttString());
    ASSERT_TRUE(HeadlessHost::tapView(*view->edit()));
    EXPECT_EQ(floating->attributedString(), view->floatPlaceholderAttString());
    view->resignFirstResponder();
    EXPECT_EQ(floating->attributedString(), view->floatPlaceholderUnFocusAttString());
    view->forceFocusFloatPlaceholderState();
    EXPECT_EQ(floating->attributedString(), view->floatPlaceholderAttString());
    auto att = NSAttributedString::initWithString("请填写");
    view->setPlaceholderAttString(att);
    EXPECT_EQ(view->placeholderAttString(), att);
    EXPECT_EQ(view->placeholderLabel()->attributedString(), att);
    // Placeholders of another kind, nil strings and a missing delegate change nothing.
    view->createPlaceholderWithText(Value(7));
    view->createFloatplaceholderWithText(Value());
    view->setPlaceholderAttString(nullptr);
    view->setFloatPlaceholderAttString(nullptr);
    EXPECT_EQ(view->placeholderLabel()->attributedString(), att);
    ASSERT_TRUE(HeadlessHost::tapView(*view->edit()));
    Keyboard::type("a");
    // A view that goes while editing hears nothing afterwards.
    const void* identity =
        NotificationObject(static_cast<const UITextView*>(view->edit().get())).identity();
    view->removeFromSuperview();
    // The view is released while still editing; the test passes if posting the notifications below
    // does not crash.
    view.reset();
    for (const char* name :
         {UITextViewTextDidChangeNotification, UITextViewTextDidBeginEditingNotification,
          UITextViewTextDidEndEditingNotification})
        NotificationCenter::defaultCenter().postNotificationName(name,
                                                                 NotificationObject(identity));
}

}  // namespace
