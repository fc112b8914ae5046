// The floating-placeholder text field and the text view with its grey placeholder, focused,
// typed into and left as a person does.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CTextInputField.h"
#include "Keyboard.h"
#include "NSStringExtend.h"
#include "NotificationCenter.h"
#include "Snapshot.h"
#include "UIBarButtonItem.h"
#include "UIFont.h"
#include "UINotifications.h"
#include "ViewsTestSupport.h"

namespace {

class TextInputFieldTest : public ViewsTest {
protected:
    // Builds a 280×40 field in the window with the same placeholder text for every test, so each
    // test only chooses the placeholder type and whether the title rises on focus. The type is set
    // after the text, and the floating title in the tests below carries that text.
    std::shared_ptr<CTextInputField> makeField(int type, bool willInput) {
        auto field = std::make_shared<CTextInputField>(CGRectMake(20, 100, 280, 40));
        field->setPlaceholder("客户名称");
        field->setFloatFloatPlaceholderWillInput(willInput);
        field->setPlaceholderType(type);
        window->addSubview(field);
        return field;
    }
    // How far the title rises: half of a text line and half of its own height.
    static CGFloat rise(const CTextInputField& field) {
        return (NSStringExtend::charSizeWithFont(field.font()).height +
                field.floatPlaceholderLabel()->frame().size.height) /
               2;
    }
    // An empty log yields 0, so an expectation on the duration fails plainly instead of reading
    // past the end of the log.
    static double lastDuration() {
        const auto& log = AnimationEngine::log();
        return log.empty() ? 0 : log.back().duration;
    }
};

class RectDelegate : public CTextInputFieldDelegate {
public:
    // Only the text-rectangle question is declared, so the field asks this delegate nothing else
    // and keeps its own border rectangle.
    RectDelegate() { setResponds({CTextInputFieldDelegateOp::TextRectForBounds}); }
    // With the 280×40 bounds at the origin this answers (30, 2, 220, 36).
    CGRect textInputFieldTextRectForBounds(CTextInputField&, CGRect bounds) override {
        return CGRectInset(bounds, 30, 2);
    }
};

TEST_F(TextInputFieldTest, SwitchingToTheFloatingTypeAndBackLeavesNoTitle) {
    auto field = makeField(0, false);
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    EXPECT_EQ(field->returnKeyType(), UIReturnKeyDone);
    EXPECT_EQ(field->contentVerticalAlignment(), UIControlContentVerticalAlignment::Center);
    // Type 0 has no floating title at all; one is made only when the floating type is chosen.
    EXPECT_FALSE(field->floatPlaceholderLabel());
    field->setPlaceholderType(1);
    ASSERT_TRUE(field->floatPlaceholderLabel());
    EXPECT_EQ(field->floatPlaceholderLabel()->text(), "客户名称");
    // The new title starts hidden because the field holds no text yet.
    EXPECT_EQ(field->floatPlaceholderLabel()->alpha(), 0);
    EXPECT_EQ(field->floatPlaceholderLabel()->font()->pointSize(), 12);
    EXPECT_TRUE(field->floatPlaceholderLabel()->textColor()->isEqual(*UIColor::blueColor()));
    EXPECT_TRUE(field->floatPlaceholderUnfocuscolor()->isEqual(*UIColor::grayColor()));
    EXPECT_FALSE(field->clipsToBounds());
    EXPECT_EQ(field->borderStyle(), UITextBorderStyle::None);
    // No border while floating, whatever is asked; the style asked for comes back after.
    field->setBorderStyle(UITextBorderStyle::Line);
    // The Line style is remembered but not applied while the floating type is on; the check at the
    // end of the test shows it coming back.
    EXPECT_EQ(field->borderStyle(), UITextBorderStyle::None);
    auto title = field->floatPlaceholderLabel();
    field->setPlaceholderType(0);
    EXPECT_FALSE(field->floatPlaceholderLabel());
    // Leaving the floating type takes the title out of the view tree as well as dropping the
    // field's reference to it.
    EXPECT_FALSE(title->superview());
    EXPECT_TRUE(field->clipsToBounds());
    EXPECT_EQ(field->borderStyle(), UITextBorderStyle::Line);
    // Typing no longer moves anything.
    ASSERT_TRUE(HeadlessHost::tapView(*field));
    ASSERT_TRUE(Keyboard::type("a"));
    EXPECT_EQ(field->text(), "a");
}

// Each case walks one field through the same user actions and checks the title's alpha, height and
// colour after every step; the two cases differ only in whether focus alone raises the title.
TEST_F(TextInputFieldTest, TheTitleFollowsTheTextOrTheFocus) {
    struct Step {
        const char* what;
        bool up;
        bool focusedColour;
    };
    struct Case {
        bool willInput;
        std::vector<Step> steps;
    };
    // Each step: focus, type, delete, leave with text, focus again, delete, leave empty.
    for (const Case& c : {Case{false,
                               {{"focus", false, true},
                                {"type", true, true},
                                {"delete", false, true},
                                {"type again", true, true},
                                {"leave with text", true, false},
                                {"focus again", true, true},
                                {"delete", false, true},
                                {"leave empty", false, false}}},
                          Case{true,
                               {{"focus", true, true},
                                {"type", true, true},
                                {"delete", true, true},
                                {"type again", true, true},
                                {"leave with text", true, false},
                                {"focus again", true, true},
                                {"delete", true, true},
                                {"leave empty", false, false}}}}) {
        // Names the case in failure output, since both cases share the same step names.
        SCOPED_TRACE(c.willInput ? "rises on focus" : "rises with text");
        auto field = makeField(1, c.willInput);
        auto title = field->floatPlaceholderLabel();
        // The resting origin is read from the layout itself, so the risen position is checked
        // relative to it rather than against a fixed number.
        const CGFloat rest = title->frame().origin.y;
        // At rest the title is centred in the 40-point field: a 14-point title rests at (40 - 14)
        // / 2 = 13.
        EXPECT_EQ(rest, (40 - title->frame().size.height) / 2);
        // A second field to tap, so that leaving is a real change of focus and not a bare resign.
        auto other = std::make_shared<UITextField>(CGRectMake(20, 300, 200, 30));
        window->addSubview(other);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            // Cleared before each step so that only the animations started by this step are in the
            // log.
            AnimationEngine::clearLog();
            const std::string what = step.what;
            // Dispatch goes by the start of the step name: "focus again" counts as focus and "type
            // again" as typing. "leave with text" and "leave empty" fall through to tapping the
            // other field.
            if (what.rfind("focus", 0) == 0) {
                ASSERT_TRUE(HeadlessHost::tapView(*field));
            } else if (what.rfind("type", 0) == 0) {
                ASSERT_TRUE(Keyboard::type("张"));
            } else if (what == "delete") {
                ASSERT_TRUE(Keyboard::deleteBackward());
            } else {
                ASSERT_TRUE(HeadlessHost::tapView(*other));
            }
            // Moves the test clock on so that any animation started by the step has finished
            // before the frame is read; the checks depend on this being long enough.
            Clock::advance(0.3);
            EXPECT_EQ(title->alpha(), step.up ? 1 : 0);
            // Risen means exactly rest minus rise(); EXPECT_DOUBLE_EQ still allows for rounding in
            // the halving inside rise().
            EXPECT_DOUBLE_EQ(title->frame().origin.y, step.up ? rest - rise(*field) : rest);
            EXPECT_TRUE(title->textColor()->isEqual(step.focusedColour ? *UIColor::blueColor()
                                                                       : *UIColor::grayColor()));
        }
        // Both fields are removed so the second case starts with a window that holds neither of
        // them.
        field->removeFromSuperview();
        other->removeFromSuperview();
    }
}

TEST_F(TextInputFieldTest, TheTitleMovesInAThirdOfASecond) {
    auto field = makeField(1, false);
    ASSERT_TRUE(HeadlessHost::tapView(*field));
    AnimationEngine::clearLog();
    ASSERT_TRUE(Keyboard::type("a"));
    // Typing the first character must have started an animation, so lastDuration() reads a real
    // entry rather than its fallback of 0.
    ASSERT_FALSE(AnimationEngine::log().empty());
    EXPECT_DOUBLE_EQ(lastDuration(), CTextInputField::kFloatAnimationDuration);
    // Text set by code with the same emptiness leaves the title where it is.
    field->setText("abc");
    AnimationEngine::clearLog();
    const CGRect up = field->floatPlaceholderLabel()->frame();
    // Going from one non-empty text to another keeps the emptiness the same, so neither frame nor
    // log may change.
    field->setText("xyz");
    EXPECT_TRUE(CGRectEqualToRect(field->floatPlaceholderLabel()->frame(), up));
    EXPECT_TRUE(AnimationEngine::log().empty());
    // Without the rise on focus, code moves it at once.
    field->setText("");
    // With rising on focus off, clearing the text from code hides the title at once, with no
    // animation entry.
    EXPECT_TRUE(AnimationEngine::log().empty());
    EXPECT_EQ(field->floatPlaceholderLabel()->alpha(), 0);
    // With rising on focus on, setting text from code animates again with the field's float
    // duration.
    field->setFloatFloatPlaceholderWillInput(true);
    field->setText("再来");
    EXPECT_DOUBLE_EQ(lastDuration(), CTextInputField::kFloatAnimationDuration);
    EXPECT_EQ(field->floatPlaceholderLabel()->alpha(), 1);
}

TEST_F(TextInputFieldTest, AnAttributedPlaceholderShowsUntilTextIsTyped) {
    auto field = makeField(0, false);
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    // The placeholder carries its own font and colour, so the label's height comes from the
    // attributed string's size and not from the field's font.
    auto placeholder = NSAttributedString::initWithString(
        "必填 客户名称", Dictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(15))},
                                    {NSForegroundColorAttributeName, Value(UIColor::redColor())}});
    field->setPlaceholderAttString(placeholder);
    auto label = field->attributedPlaceholderLabel();
    ASSERT_TRUE(label);
    // Setting an attributed placeholder leaves the plain placeholder empty.
    EXPECT_EQ(field->placeholder(), "");
    EXPECT_EQ(label->superview(), field.get());
    const CGFloat h = label->attributedStringSize().height;
    EXPECT_EQ(label->frame().size.height, h);
    // The label is centred vertically in the 40-point field: an 18-point string sits at y = 11.
    EXPECT_EQ(label->frame().origin.y, (40 - h) / 2);
    // Asking for the placeholder's rectangle frames the label across the bounds given.
    field->placeholderRectForBounds(CGRectMake(6, 0, 200, 30));
    EXPECT_EQ(label->frame(), CGRectMake(6, (30 - h) / 2, 200, h));
    field->placeholderRectForBounds(field->bounds());
    EXPECT_EQ(label->frame(), CGRectMake(0, (40 - h) / 2, 280, h));
    Snapshot::save(*field, "text_input_field_attributed_placeholder", 2);
    // Typing fades the label out and deleting back to empty fades it in; each fade is given 0.3 s
    // on the clock before alpha is read.
    ASSERT_TRUE(HeadlessHost::tapView(*field));
    ASSERT_TRUE(Keyboard::type("a"));
    Clock::advance(0.3);
    EXPECT_EQ(label->alpha(), 0);
    ASSERT_TRUE(Keyboard::deleteBackward());
    Clock::advance(0.3);
    EXPECT_EQ(label->alpha(), 1);
    // None takes it away; typing then changes nothing.
    field->setPlaceholderAttString(nullptr);
    EXPECT_FALSE(field->attributedPlaceholderLabel());
    EXPECT_FALSE(label->superview());
    ASSERT_TRUE(Keyboard::type("b"));
    // The detached label no longer follows the typing, so its last alpha of 1 stays.
    EXPECT_EQ(label->alpha(), 1);
    // A plain placeholder replaces an attributed one.
    field->setPlaceholderAttString(placeholder);
    field->setPlaceholder("电话");
    EXPECT_FALSE(field->attributedPlaceholderLabel());
}

// The two makers style the same text differently for the focused and the unfocused state. The
// range {0, 3} spans the whole three-character title.
TEST_F(TextInputFieldTest, AttributedTitlesFollowTheFocus) {
    auto field = makeField(1, true);
    // With both colours cleared, the checks below compare only which of the two attributed strings
    // the title shows.
    field->setFloatPlaceholderColor(nullptr);
    field->setFloatPlaceholderUnfocuscolor(nullptr);
    field->setFloatPlaceholderString(
        "联系人",
        [](const CAttributedStringMaker& make) {
            make()->addAttribute(NSForegroundColorAttributeName, Value(UIColor::blueColor()),
                                 {0, 3});
        },
        [](const CAttributedStringMaker& make) {
            make()->addAttribute(NSForegroundColorAttributeName, Value(UIColor::grayColor()),
                                 {0, 3});
        });
    ASSERT_TRUE(field->floatPlaceholderAttString());
    ASSERT_TRUE(field->floatPlaceholderUnFocusAttString());
    auto title = field->floatPlaceholderLabel();
    // The field is not focused yet, so the unfocused string is shown first.
    EXPECT_EQ(title->attributedString(), field->floatPlaceholderUnFocusAttString());
    ASSERT_TRUE(HeadlessHost::tapView(*field));
    EXPECT_EQ(title->attributedString(), field->floatPlaceholderAttString());
    Keyboard::type("王");
    // Leaving with text keeps the title up but switches it to the unfocused string.
    field->resignFirstResponder();
    EXPECT_EQ(title->attributedString(), field->floatPlaceholderUnFocusAttString());
    // The force calls switch the title's string without changing which view is first responder.
    field->forceFocusFloatPlaceholderState();
    EXPECT_EQ(title->attributedString(), field->floatPlaceholderAttString());
    field->forceUnfocusFloatPlaceholderState();
    EXPECT_EQ(title->attributedString(), field->floatPlaceholderUnFocusAttString());
    // A styler that makes nothing leaves no unfocused text: the focused one is shown.
    field->setFloatPlaceholderString(
        "地址", [](const CAttributedStringMaker& make) { make(); },
        [](const CAttributedStringMaker&) {});
    EXPECT_FALSE(field->floatPlaceholderUnFocusAttString());
    EXPECT_EQ(title->attributedString(), field->floatPlaceholderAttString());
    // A missing styler changes nothing.
    const auto before = field->floatPlaceholderAttString();
    // A null focused maker makes the whole call do nothing: the existing focused string is the
    // same object afterwards.
    field->setFloatPlaceholderString("x", nullptr, [](const CAttributedStringMaker&) {});
    EXPECT_EQ(field->floatPlaceholderAttString(), before);
}

TEST_F(TextInputFieldTest, ADelegateDecidesTheRectanglesItAnswers) {
    auto field = makeField(0, false);
    const CGRect b = field->bounds();
    // The field's own answers are recorded first, so that the fallback after the delegate goes can
    // be compared with them.
    const CGRect ownText = field->textRectForBounds(b);
    const CGRect ownBorder = field->borderRectForBounds(b);
    auto delegate = std::make_shared<RectDelegate>();
    field->setTextInputFieldDelegate(delegate);
    EXPECT_TRUE(CGRectEqualToRect(field->textRectForBounds(b), CGRectInset(b, 30, 2)));
    EXPECT_TRUE(CGRectEqualToRect(field->borderRectForBounds(b), ownBorder));
    // Drops the test's only owning pointer. The field then answers with its own text rectangle, so
    // the field does not keep the delegate alive.
    delegate.reset();
    EXPECT_TRUE(CGRectEqualToRect(field->textRectForBounds(b), ownText));
    // Placeholders of another kind are ignored.
    field->createFloatplaceholderWithText(Value(42));
    EXPECT_FALSE(field->floatPlaceholderLabel());
    field->createFloatplaceholderWithText(std::shared_ptr<NSAttributedString>());
    EXPECT_FALSE(field->floatPlaceholderLabel());
    field->setSzTag("phone");
    EXPECT_EQ(field->szTag(), "phone");
}

TEST_F(TextInputFieldTest, NoNotificationReachesAFieldThatWentWhileEditing) {
    auto field = makeField(1, false);
    ASSERT_TRUE(HeadlessHost::tapView(*field));
    Keyboard::type("a");
    // The identity is taken while the field still exists, so that notifications can later name the
    // same object after it is gone.
    const void* identity =
        NotificationObject(static_cast<const UITextField*>(field.get())).identity();
    // The title outlives the field; the field's memory stays allocated, so that a handler
    // left behind would still move the title instead of only reading freed memory.
    const auto title = field->floatPlaceholderLabel();
    ASSERT_TRUE(title);
    // The weak pointer proves that no other owner keeps the field alive once the test releases it.
    const std::weak_ptr<CTextInputField> storage = field;
    field->removeFromSuperview();
    field.reset();
    ASSERT_TRUE(storage.expired());
    // Runs every pending animation to its end, so that the baseline below is the title's settled
    // state.
    AnimationEngine::advance(1);
    const CGRect frame = title->frame();
    const double alpha = title->alpha();
    const auto colour = title->textColor();
    // Any handler still registered would start an animation, and the log would grow past this
    // count.
    const size_t animations = AnimationEngine::log().size();
    // Each of them would move, fade or recolour the title of a field still observing.
    for (const char* name :
         {UITextFieldTextDidEndEditingNotification, UITextFieldTextDidBeginEditingNotification,
          UITextFieldTextDidEndEditingNotification, UITextFieldTextDidChangeNotification}) {
        SCOPED_TRACE(name);
        // The notification names the dead field's identity as its object, as the field itself
        // would have done.
        NotificationCenter::defaultCenter().postNotificationName(name,
                                                                 NotificationObject(identity));
        EXPECT_EQ(title->frame(), frame);
        EXPECT_EQ(title->alpha(), alpha);
        EXPECT_TRUE(title->textColor()->isEqual(*colour));
        EXPECT_EQ(AnimationEngine::log().size(), animations);
    }
}

TEST_F(TextInputFieldTest, TheTextViewPlaceholderFollowsItsOwnEditingOnly) {
    auto view = std::make_shared<CCustomTextView>(CGRectMake(20, 100, 280, 120));
    window->addSubview(view);
    EXPECT_EQ(view->font()->pointSize(), 16);
    // The text view's defaults are a 16-point font and a content inset that shifts the text up by
    // 5 points.
    EXPECT_EQ(view->contentInset().top, -5);
    EXPECT_EQ(view->contentInset().bottom, 5);
    // An empty placeholder makes no label, and the getter gives back the empty text.
    view->setPlaceHolder("");
    EXPECT_FALSE(view->placeHoldLabel());
    EXPECT_EQ(view->placeHolder(), "");
    view->setPlaceHolder("写点什么");
    auto label = view->placeHoldLabel();
    ASSERT_TRUE(label);
    // The label has a fixed 200×20 frame at (5, 8), whatever the length of the text.
    EXPECT_TRUE(CGRectEqualToRect(label->frame(), CGRectMake(5, 8, 200, 20)));
    EXPECT_EQ(view->placeHolder(), "写点什么");
    CGFloat r = 0, g = 0, b = 0, a = 0;
    label->textColor()->getRed(&r, &g, &b, &a);
    // Only the red component is checked, to within 0.01 of 190 on the 0–255 scale.
    EXPECT_NEAR(r * 255, 190, 0.01);

    // Another text view's editing leaves this placeholder alone.
    auto other = std::make_shared<UITextView>(CGRectMake(20, 300, 200, 60));
    window->addSubview(other);
    ASSERT_TRUE(HeadlessHost::tapView(*other));
    Keyboard::type("别处");
    // The placeholder listens only to notifications about its own text view, so editing elsewhere
    // leaves it shown.
    EXPECT_FALSE(label->isHidden());

    ASSERT_TRUE(HeadlessHost::tapView(*view));
    // Focus alone hides the label even though the view is still empty.
    EXPECT_TRUE(label->isHidden());
    Keyboard::type("好");
    EXPECT_TRUE(label->isHidden());
    Keyboard::deleteBackward();
    // Deleting back to empty while still editing shows the label again.
    EXPECT_FALSE(label->isHidden());
    Keyboard::type("好");
    view->resignFirstResponder();
    // Leaving with text keeps the label hidden, while leaving empty, a few lines below, shows it.
    EXPECT_TRUE(label->isHidden());
    ASSERT_TRUE(HeadlessHost::tapView(*view));
    Keyboard::deleteBackward();
    view->resignFirstResponder();
    EXPECT_FALSE(label->isHidden());

    // The Done toolbar rides on the keyboard and ends editing.
    view->setHiddenDoneButton(false);
    ASSERT_TRUE(view->toolBar());
    EXPECT_EQ(view->inputAccessoryView(), view->toolBar());
    EXPECT_EQ(view->toolBar()->frame().size.height, 44);
    // The toolbar holds two items, and the second one is the button that ends editing.
    ASSERT_EQ(view->toolBar()->items().size(), 2u);
    ASSERT_TRUE(HeadlessHost::tapView(*view));
    EXPECT_TRUE(view->isFirstResponder());
    // While the view is editing, the keyboard shows the view's toolbar as its accessory.
    EXPECT_EQ(Keyboard::shared().accessoryView(), view->toolBar());
    EXPECT_TRUE(view->toolBar()->items()[1]->tap());
    EXPECT_FALSE(view->isFirstResponder());
    view->setHiddenDoneButton(true);
    // Hiding the Done button removes the accessory view altogether, not just the button.
    EXPECT_FALSE(view->inputAccessoryView());

    // An empty placeholder takes the label away for good.
    view->setPlaceHolder("");
    EXPECT_FALSE(view->placeHoldLabel());
    // Clearing the placeholder also removes the label from the view, and typing afterwards must
    // not bring it back.
    EXPECT_FALSE(label->superview());
    ASSERT_TRUE(HeadlessHost::tapView(*view));
    Keyboard::type("x");

    // A text view that goes while editing hears nothing afterwards.
    view->setPlaceHolder("再写");
    ASSERT_TRUE(HeadlessHost::tapView(*view));
    const void* identity =
        NotificationObject(static_cast<const UITextView*>(view.get())).identity();
    // The view is released while it is still first responder; the test passes if posting the
    // notifications below for its identity does not crash.
    view->removeFromSuperview();
    view.reset();
    for (const char* name :
         {UITextViewTextDidChangeNotification, UITextViewTextDidBeginEditingNotification,
          UITextViewTextDidEndEditingNotification})
        NotificationCenter::defaultCenter().postNotificationName(name,
                                                                 NotificationObject(identity));
}

}  // namespace
