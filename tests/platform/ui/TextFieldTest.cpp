// Text fields typed into through the simulated keyboard: delegate, control events and
// notifications of each edit, the keyboard's notifications, the clear button and layout.

#include <gtest/gtest.h>

#include "EventTestSupport.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "NotificationCenter.h"
#include "UIApplication.h"
#include "UINotifications.h"
#include "UIScreen.h"
#include "UITextField.h"

namespace {

// Logs every delegate call; answers as configured.
class LoggingFieldDelegate : public UITextFieldDelegate {
public:
    // Declares all seven callbacks so the field asks each one; every call is appended to the
    // shared log before the configured answer is returned.
    explicit LoggingFieldDelegate(EventLog& log) : m_log(log) {
        setResponds({UITextFieldDelegateOp::ShouldBeginEditing,
                     UITextFieldDelegateOp::DidBeginEditing,
                     UITextFieldDelegateOp::ShouldEndEditing, UITextFieldDelegateOp::DidEndEditing,
                     UITextFieldDelegateOp::ShouldChangeCharacters,
                     UITextFieldDelegateOp::ShouldClear, UITextFieldDelegateOp::ShouldReturn});
    }
    bool allowBegin = true;
    bool allowEnd = true;
    bool allowClear = true;
    bool allowReturn = true;
    std::string refuse;  // replacement strings refused
    bool textFieldShouldBeginEditing(UITextField&) override {
        m_log.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField&) override { m_log.push_back("didBegin"); }
    bool textFieldShouldEndEditing(UITextField&) override {
        m_log.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(UITextField&) override { m_log.push_back("didEnd"); }
    // Logs the range as location,length and the replacement in quotes, e.g. "change 1,0 'x'".
    bool textFieldShouldChangeCharacters(UITextField&, NSRange r, const std::string& s) override {
        m_log.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) +
                        " '" + s + "'");
        // Refuses any replacement found inside refuse. An empty replacement, a deletion, always
        // passes: find of an empty string matches at 0 and would otherwise refuse every deletion.
        return refuse.find(s) == std::string::npos || s.empty();
    }
    bool textFieldShouldClear(UITextField&) override {
        m_log.push_back("shouldClear");
        return allowClear;
    }
    bool textFieldShouldReturn(UITextField&) override {
        m_log.push_back("shouldReturn");
        return allowReturn;
    }

private:
    EventLog& m_log;
};

// A delegate whose every answer runs a test's hook first (the hooks may move the focus or
// take the field away, as screens do).
class HookFieldDelegate : public UITextFieldDelegate {
public:
    // Leaves ShouldBeginEditing and ShouldEndEditing out of what it answers.
    HookFieldDelegate() {
        setResponds({UITextFieldDelegateOp::DidBeginEditing, UITextFieldDelegateOp::DidEndEditing,
                     UITextFieldDelegateOp::ShouldChangeCharacters,
                     UITextFieldDelegateOp::ShouldClear, UITextFieldDelegateOp::ShouldReturn});
    }
    // The hooks start empty; a test sets one for a single act and clears it afterwards.
    std::function<void(UITextField&)> didBegin, didEnd, shouldChange, shouldClear, shouldReturn;
    void textFieldDidBeginEditing(UITextField& f) override { run(didBegin, f); }
    void textFieldDidEndEditing(UITextField& f) override { run(didEnd, f); }
    bool textFieldShouldChangeCharacters(UITextField& f, NSRange, const std::string&) override {
        return run(shouldChange, f);
    }
    bool textFieldShouldClear(UITextField& f) override { return run(shouldClear, f); }
    bool textFieldShouldReturn(UITextField& f) override { return run(shouldReturn, f); }

private:
    // Runs the hook if one is set and always agrees, so any effect comes from what the hook does
    // to the field.
    static bool run(const std::function<void(UITextField&)>& hook, UITextField& f) {
        if (hook) hook(f);
        return true;
    }
};

// Each test gets a reset keyboard and a 200×31 field in the test window. The field has the logging
// delegate and an EditingChanged target that logs "event changed". Observers for the keyboard and
// text-field notifications log "note <name>" and keep each notification in notes.
class TextFieldTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        // The keyboard is shared between tests, so it is reset before and after each one.
        Keyboard::shared().reset();
        field = std::make_shared<UITextField>(CGRectMake(10, 40, 200, 31));
        window->addSubview(field);
        delegate = std::make_shared<LoggingFieldDelegate>(log);
        field->setDelegate(delegate);
        field->addTarget(
            this, {"changed", [this](UIControl&, UIEvent*) { log.push_back("event changed"); }},
            UIControlEventEditingChanged);
        // Seven names: the four keyboard show and hide stages and the three text-field editing
        // stages.
        const char* names[] = {UIKeyboardWillShowNotification,
                               UIKeyboardDidShowNotification,
                               UIKeyboardWillHideNotification,
                               UIKeyboardDidHideNotification,
                               UITextFieldTextDidBeginEditingNotification,
                               UITextFieldTextDidChangeNotification,
                               UITextFieldTextDidEndEditingNotification};
        for (const char* name : names)
            NotificationCenter::defaultCenter().addObserver(
                this,
                [this](const Notification& n) {
                    log.push_back("note " + n.name);
                    notes.push_back(n);
                },
                name);
    }
    void TearDown() override {
        // The observers go first, so nothing posted while the window, field and keyboard are torn
        // down reaches this fixture.
        NotificationCenter::defaultCenter().removeObserver(this);
        EventTest::TearDown();
        field.reset();
        Keyboard::shared().reset();
    }
    std::shared_ptr<UITextField> field;
    std::shared_ptr<LoggingFieldDelegate> delegate;
    std::vector<Notification> notes;
};

TEST_F(TextFieldTest, BeginningAndEndingEditingShowAndHideTheKeyboard) {
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    // On begin the delegate is asked and told, the text-field note goes out, then the keyboard
    // shows; the end mirrors this, with the keyboard hiding last.
    const EventLog expected{"shouldBegin",
                            "didBegin",
                            "note UITextFieldTextDidBeginEditingNotification",
                            "note UIKeyboardWillShowNotification",
                            "note UIKeyboardDidShowNotification",
                            "shouldEnd",
                            "didEnd",
                            "note UITextFieldTextDidEndEditingNotification",
                            "note UIKeyboardWillHideNotification",
                            "note UIKeyboardDidHideNotification"};
    EXPECT_EQ(log, expected);
}

TEST_F(TextFieldTest, KeyboardNotificationsCarryFrameDurationAndCurve) {
    struct Case {
        CGSize screen;
        CGRect end;
    };
    // The keyboard is 216 points high at the screen's bottom: 480 − 216 = 264 and 568 − 216 = 352.
    const Case cases[] = {
        {{320, 480}, CGRectMake(0, 264, 320, 216)},
        {{320, 568}, CGRectMake(0, 352, 320, 216)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.height);
        // A screen of this size at scale 2, reset after the loop.
        UIScreen::configureMainScreen(c.screen, 2);
        notes.clear();
        ASSERT_TRUE(field->becomeFirstResponder());
        ASSERT_TRUE(field->resignFirstResponder());
        std::vector<Notification> keyboard;
        // Keeps only the notes whose names start with "UIKeyboard"; rfind from position 0 is a
        // prefix test.
        for (const auto& n : notes)
            if (n.name.rfind("UIKeyboard", 0) == 0) keyboard.push_back(n);
        // In order: will-show, did-show, will-hide, did-hide.
        ASSERT_EQ(keyboard.size(), 4u);
        const auto& show = keyboard[0].userInfo;
        EXPECT_EQ(keyboardFrameFromValue(show[UIKeyboardFrameEndUserInfoKey]), c.end);
        // The duration and the curve are read from the show note.
        EXPECT_DOUBLE_EQ(show[UIKeyboardAnimationDurationUserInfoKey].doubleValue(), 0.25);
        EXPECT_EQ(show[UIKeyboardAnimationCurveUserInfoKey].integerValue(), 7);
        // The show begins just below the screen, and the hide ends there.
        CGRect below = c.end;
        below.origin.y = c.screen.height;
        EXPECT_EQ(keyboardFrameFromValue(show[UIKeyboardFrameBeginUserInfoKey]), below);
        EXPECT_EQ(keyboardFrameFromValue(keyboard[2].userInfo[UIKeyboardFrameEndUserInfoKey]),
                  below);
        // The hide note carries no object.
        EXPECT_TRUE(keyboard[2].object.isNil());
    }
    UIScreen::resetMainScreen();
}

TEST_F(TextFieldTest, TheKeyboardWindowHoldsTheHostViewAndShowsWithTheKeyboard) {
    UIView& host = Keyboard::shared().hostView();
    EXPECT_EQ(host.className(), "UIKeyboardHostView");
    UIWindow& keyboardWindow = Keyboard::shared().window();
    // The keyboard window stays hidden until a field edits.
    EXPECT_TRUE(keyboardWindow.isHidden());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(keyboardWindow.isHidden());
    // Same frame as the keyboard on a 320×480 screen.
    EXPECT_EQ(keyboardWindow.frame(), CGRectMake(0, 264, 320, 216));
    EXPECT_EQ(host.window(), &keyboardWindow);
    const auto windows = UIApplication::sharedApplication()->windows();
    ASSERT_FALSE(windows.empty());
    // The keyboard window sits last among the application's windows, yet the key window stays the
    // test's own.
    EXPECT_EQ(windows.back(), &keyboardWindow);
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window.get());
    field->resignFirstResponder();
    EXPECT_TRUE(keyboardWindow.isHidden());
}

TEST_F(TextFieldTest, MovingBetweenFieldsKeepsTheKeyboardUp) {
    auto other = std::make_shared<UITextField>(CGRectMake(10, 80, 200, 31));
    window->addSubview(other);
    ASSERT_TRUE(field->becomeFirstResponder());
    notes.clear();
    // Handing focus straight to another field posts no keyboard note, and the keyboard stays up.
    ASSERT_TRUE(other->becomeFirstResponder());
    for (const auto& n : notes)
        EXPECT_EQ(n.name.rfind("UIKeyboard", 0), std::string::npos) << n.name;
    EXPECT_TRUE(Keyboard::shared().isVisible());
    // A field that leaves the window while editing ends editing and takes the keyboard along.
    notes.clear();
    other->removeFromSuperview();
    EXPECT_FALSE(other->isFirstResponder());
    EXPECT_FALSE(other->isEditing());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    // Removal ends editing: the end note comes first, then the keyboard hides.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].name, UITextFieldTextDidEndEditingNotification);
    EXPECT_EQ(notes[1].name, UIKeyboardWillHideNotification);
    EXPECT_EQ(notes[2].name, UIKeyboardDidHideNotification);

    // A field that goes away while editing, window and all, does too.
    {
        // The window and the field are released when this block closes, while the field still
        // edits.
        auto otherWindow = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        auto last = std::make_shared<UITextField>(CGRectMake(10, 80, 200, 31));
        otherWindow->addSubview(last);
        ASSERT_TRUE(last->becomeFirstResponder());
        EXPECT_TRUE(Keyboard::shared().isVisible());
        notes.clear();
    }
    // Releasing them hides the keyboard, and only the two keyboard notes come, with no end-editing
    // note.
    EXPECT_FALSE(Keyboard::shared().isVisible());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, UIKeyboardWillHideNotification);
    EXPECT_EQ(notes[1].name, UIKeyboardDidHideNotification);
}

TEST_F(TextFieldTest, TheInputAccessoryViewRidesOnTheKeyboard) {
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 100, 44));
    field->setInputAccessoryView(bar);
    auto plain = std::make_shared<UITextField>(CGRectMake(10, 80, 200, 31));
    window->addSubview(plain);
    UIWindow& keyboardWindow = Keyboard::shared().window();
    auto lastEndFrame = [&] {
        return keyboardFrameFromValue(notes.back().userInfo[UIKeyboardFrameEndUserInfoKey]);
    };

    ASSERT_TRUE(field->becomeFirstResponder());
    // The 44-point accessory adds to the 216-point keyboard: 260 high, at 480 − 260 = 220.
    EXPECT_EQ(Keyboard::shared().frame(), CGRectMake(0, 220, 320, 260));
    EXPECT_EQ(lastEndFrame(), CGRectMake(0, 220, 320, 260));
    EXPECT_EQ(bar->window(), &keyboardWindow);
    // The bar is stretched to the keyboard's width on top, and the host view sits under it at y
    // 44.
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(Keyboard::shared().hostView().frame(), CGRectMake(0, 44, 320, 216));

    // Moving to a field without one: the keyboard stays and reports its new frame.
    notes.clear();
    // plain has no accessory.
    ASSERT_TRUE(plain->becomeFirstResponder());
    std::vector<Notification> keyboard;
    for (const auto& n : notes)
        if (n.name.rfind("UIKeyboard", 0) == 0) keyboard.push_back(n);
    ASSERT_EQ(keyboard.size(), 2u);
    // The move posts two keyboard notes, the first a will-show, going from the 260-point frame to
    // the plain 216-point one.
    EXPECT_EQ(keyboard[0].name, UIKeyboardWillShowNotification);
    EXPECT_EQ(keyboardFrameFromValue(keyboard[0].userInfo[UIKeyboardFrameBeginUserInfoKey]),
              CGRectMake(0, 220, 320, 260));
    EXPECT_EQ(keyboardFrameFromValue(keyboard[1].userInfo[UIKeyboardFrameEndUserInfoKey]),
              CGRectMake(0, 264, 320, 216));
    // The bar leaves the keyboard, and the host view moves back to y 0.
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_EQ(Keyboard::shared().hostView().frame(), CGRectMake(0, 0, 320, 216));

    // And back; on hiding the accessory leaves with the keyboard.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(Keyboard::shared().accessoryView(), bar);
    ASSERT_TRUE(field->resignFirstResponder());
    // The final did-hide still begins from the accessory frame, and the bar is gone after it.
    EXPECT_EQ(notes.back().name, UIKeyboardDidHideNotification);
    EXPECT_EQ(keyboardFrameFromValue(notes.back().userInfo[UIKeyboardFrameBeginUserInfoKey]),
              CGRectMake(0, 220, 320, 260));
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_EQ(Keyboard::shared().accessoryView(), nullptr);
}

TEST_F(TextFieldTest, RefusalsOfTheDelegateHold) {
    delegate->allowBegin = false;
    // A refused begin leaves the field without focus and the keyboard down.
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    delegate->allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->allowEnd = false;
    // A refused end keeps both the focus and the keyboard.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    delegate->allowEnd = true;
    // With allowEnd back to true the disabled field resigns, but it cannot become first responder
    // again.
    field->setEnabled(false);
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(field->becomeFirstResponder());
}

TEST_F(TextFieldTest, TypingGoesThroughDelegateEventAndNotification) {
    struct Case {
        const char* name;
        std::string start;
        std::string refuse;
        std::function<void()> act;
        std::string text;
        EventLog calls;
    };
    // Ranges count UTF-16 units. Typing "ab" asks 0,0 then 1,0. The refused "x" logs only its ask,
    // with no event or note, and then "2" goes in at 1. Deleting the second of two Han characters
    // is 1,1, while the emoji takes two units, 1,2. Deleting from empty asks nothing. Return asks
    // only shouldReturn and keeps the text.
    const Case cases[] = {
        {"type",
         "",
         "",
         [] { Keyboard::type("ab"); },
         "ab",
         {"change 0,0 'a'", "event changed", "note UITextFieldTextDidChangeNotification",
          "change 1,0 'b'", "event changed", "note UITextFieldTextDidChangeNotification"}},
        {"refused key",
         "1",
         "x",
         [] { Keyboard::type("x2"); },
         "12",
         {"change 1,0 'x'", "change 1,0 '2'", "event changed",
          "note UITextFieldTextDidChangeNotification"}},
        {"delete",
         "汉字",
         "",
         [] { Keyboard::deleteBackward(); },
         "汉",
         {"change 1,1 ''", "event changed", "note UITextFieldTextDidChangeNotification"}},
        {"delete outside the BMP",
         "a😀",
         "",
         [] { Keyboard::deleteBackward(); },
         "a",
         {"change 1,2 ''", "event changed", "note UITextFieldTextDidChangeNotification"}},
        {"delete empty", "", "", [] { Keyboard::deleteBackward(); }, "", {}},
        {"return", "abc", "", [] { Keyboard::pressReturn(); }, "abc", {"shouldReturn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(c.start);
        delegate->refuse = c.refuse;
        ASSERT_TRUE(field->becomeFirstResponder());
        // The log is cleared after focus, so the begin calls stay out of the expected lists.
        log.clear();
        c.act();
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(log, c.calls);
        // Return, though allowed, does not end editing here; the next test adds an
        // EditingDidEndOnExit target, and there it does.
        EXPECT_TRUE(field->isFirstResponder());
        field->resignFirstResponder();
    }
}

TEST_F(TextFieldTest, ReturnEndsOnExitWhenAskedTo) {
    // A target for EditingDidEndOnExit logs "event exit".
    field->addTarget(this, {"done", [this](UIControl&, UIEvent*) { log.push_back("event exit"); }},
                     UIControlEventEditingDidEndOnExit);
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        delegate->allowReturn = allow;
        ASSERT_TRUE(field->becomeFirstResponder());
        log.clear();
        // pressReturn is true whenever a field edits; the delegate's answer decides whether
        // editing ends with the exit event.
        EXPECT_TRUE(Keyboard::pressReturn());
        EXPECT_EQ(field->isFirstResponder(), !allow);
        const bool exited = std::find(log.begin(), log.end(), "event exit") != log.end();
        EXPECT_EQ(exited, allow);
        field->resignFirstResponder();
    }
    // With no field editing, each keyboard act returns false.
    EXPECT_FALSE(Keyboard::type("x"));
    EXPECT_FALSE(Keyboard::pressReturn());
    EXPECT_FALSE(Keyboard::deleteBackward());
}

TEST_F(TextFieldTest, SettingTextFromCodeSendsNothing) {
    ASSERT_TRUE(field->becomeFirstResponder());
    log.clear();
    // Setting text from code brings no delegate call, event or note, even while editing.
    field->setText("set");
    EXPECT_EQ(field->text(), "set");
    EXPECT_TRUE(log.empty());
}

TEST_F(TextFieldTest, TheClearButtonShowsByModeAndClearsThroughTheDelegate) {
    struct Case {
        UITextFieldViewMode mode;
        bool editing;
        std::string text;
        bool shown;
    };
    // Never hides the button. WhileEditing shows it only while editing with text. UnlessEditing
    // shows it only while not editing. Always shows it with text, as tried here.
    const Case cases[] = {
        {UITextFieldViewMode::Never, true, "a", false},
        {UITextFieldViewMode::WhileEditing, true, "a", true},
        {UITextFieldViewMode::WhileEditing, false, "a", false},
        {UITextFieldViewMode::WhileEditing, true, "", false},
        {UITextFieldViewMode::UnlessEditing, false, "a", true},
        {UITextFieldViewMode::Always, false, "a", true},
    };
    for (const auto& c : cases) {
        // The trace code is mode × 10 + editing.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.editing);
        field->setClearButtonMode(c.mode);
        field->setText(c.text);
        if (c.editing) {
            ASSERT_TRUE(field->becomeFirstResponder());
        }
        EXPECT_EQ(field->isClearButtonShown(), c.shown);
        // tapClearButton answers whether the button was there to tap.
        EXPECT_EQ(field->tapClearButton(), c.shown);
        field->resignFirstResponder();
    }

    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setText("abc");
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->allowClear = false;
    log.clear();
    // On a refused clear the tap counts and the text stays; only the ask is logged.
    EXPECT_TRUE(field->tapClearButton());
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(log, EventLog{"shouldClear"});
    delegate->allowClear = true;
    log.clear();
    // A tap on the button's rectangle clears, through the delegate.
    const CGRect button = field->clearButtonRectForBounds(field->bounds());
    // A point five in from the button's top-left corner, converted to window coordinates for the
    // host tap.
    HeadlessHost::tap(field->convertPointToView(
                          CGPointMake(button.origin.x + 5, button.origin.y + 5), window.get()),
                      window.get());
    EXPECT_EQ(field->text(), "");
    // An allowed clear goes out like an edit, with the change event and the text-change note.
    EXPECT_EQ(log, (EventLog{"shouldClear", "event changed",
                             "note UITextFieldTextDidChangeNotification"}));

    // The override replaces the default action.
    field->setText("xyz");
    int overridden = 0;
    // The action replaces the default clear: it runs once, and its text is what stays.
    field->setClearButtonAction([&](UITextField& f) {
        ++overridden;
        f.setText("0");
    });
    EXPECT_TRUE(field->tapClearButton());
    EXPECT_EQ(overridden, 1);
    EXPECT_EQ(field->text(), "0");
}

TEST_F(TextFieldTest, TappingTheFieldBeginsEditing) {
    // (50, 55) falls inside the field's frame, x 10…210 and y 40…71.
    HeadlessHost::tap(CGPointMake(50, 55), window.get());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
}

TEST_F(TextFieldTest, LayoutFollowsTheRectangleQueries) {
    auto left = std::make_shared<UIView>(CGRectMake(0, 0, 30, 20));
    auto right = std::make_shared<UIView>(CGRectMake(0, 0, 25, 25));
    field->setLeftView(left);
    field->setLeftViewMode(UITextFieldViewMode::Always);
    field->setRightView(right);
    field->setRightViewMode(UITextFieldViewMode::Always);
    field->setText("abc");
    field->layoutIfNeeded();
    // The left view sits at x 0, centred in the 31-point height: (31 − 20) / 2 = 5.5.
    EXPECT_EQ(left->frame(), CGRectMake(0, 5.5, 30, 20));
    // The right view is flush right: 200 − 25 = 175, at y (31 − 25) / 2 = 3.
    EXPECT_EQ(right->frame(), CGRectMake(175, 3, 25, 25));
    // The text fills the space between, from 30 to 175, a width of 145.
    EXPECT_EQ(field->textRectForBounds(field->bounds()), CGRectMake(30, 0, 145, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setLeftViewMode(UITextFieldViewMode::Never);
    field->setRightViewMode(UITextFieldViewMode::Never);
    // A rounded border with no side views gives 7-point insets: 200 − 14 = 186.
    EXPECT_EQ(field->textRectForBounds(field->bounds()), CGRectMake(7, 0, 186, 31));
    field->setClearButtonMode(UITextFieldViewMode::Always);
    // The 19×19 clear button is centred vertically ((31 − 19) / 2 = 6) and ends at 195, 5 points
    // from the right.
    EXPECT_EQ(field->clearButtonRectForBounds(field->bounds()), CGRectMake(176, 6, 19, 19));
    // The text stops at the button: 176 − 7 = 169.
    EXPECT_EQ(field->textRectForBounds(field->bounds()), CGRectMake(7, 0, 169, 31));
    field->layoutIfNeeded();
    // Layout hides the left view once its mode is Never.
    EXPECT_TRUE(left->isHidden());

    // A subclass moves the text; layout asks it.
    class Inset : public UITextField {
    public:
        using UITextField::UITextField;
        // A fixed inset; for a 100-point width the width is 50.
        CGRect textRectForBounds(CGRect b) const override {
            return CGRectMake(40, 2, b.size.width - 50, 20);
        }
    };
    auto inset = std::make_shared<Inset>(CGRectMake(0, 0, 100, 30));
    inset->setText("x");
    inset->layoutIfNeeded();
    ASSERT_FALSE(inset->subviews().empty());
    bool found = false;
    for (const auto& v : inset->subviews())
        if (v->className() == "UILabel") {
            // The label's frame is exactly the override's rectangle, so layout places the text
            // through textRectForBounds.
            EXPECT_EQ(v->frame(), CGRectMake(40, 2, 50, 20));
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(TextFieldTest, AScriptTypesIntoTheTappedField) {
    field->setReturnKeyType(UIReturnKeyDone);
    // Script lines run in order: the tap lands in the field and begins editing, then type inserts
    // the quoted text, spaces and Chinese included.
    const auto result = HostScript::run("tap 50 55\ntype \"hi 你好\"");
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(field->text(), "hi 你好");
}

TEST_F(TextFieldTest, AScriptsEscapedLineBreakPressesReturn) {
    struct Case {
        const char* script;
        std::string text;
        bool returned;
    };
    const Case cases[] = {
        {R"(type "ab\ncd")", "abcd", true},
        {R"(type "a\"b\\")", "a\"b\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        field->setText("");
        ASSERT_TRUE(field->becomeFirstResponder());
        log.clear();
        const auto result = HostScript::run(c.script);
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(std::count(log.begin(), log.end(), "shouldReturn"), c.returned ? 1 : 0);
        field->resignFirstResponder();
    }
}

TEST_F(TextFieldTest, TheKeyboardFollowsFocusMovedByTheDelegateWhileItIsTold) {
    auto other = std::make_shared<UITextField>(CGRectMake(10, 80, 200, 31));
    window->addSubview(other);
    // Only other has an accessory, so the accessory shows just when the keyboard belongs to other.
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 100, 44));
    other->setInputAccessoryView(bar);
    auto hooks = std::make_shared<HookFieldDelegate>();
    field->setDelegate(hooks);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        UIResponder* editing;
        bool keyboard;
    };
    // A didBegin that resigns ends with no responder and the keyboard down; a didBegin or didEnd
    // that moves focus to other ends with other editing and its accessory up.
    const Case cases[] = {
        {"did-begin resigns",
         [&] { hooks->didBegin = [](UITextField& f) { f.resignFirstResponder(); }; },
         [&] { field->becomeFirstResponder(); }, nullptr, false},
        {"did-begin moves on",
         [&] { hooks->didBegin = [&](UITextField&) { other->becomeFirstResponder(); }; },
         [&] { field->becomeFirstResponder(); }, other.get(), true},
        {"did-end moves on",
         [&] {
             field->becomeFirstResponder();
             hooks->didEnd = [&](UITextField&) { other->becomeFirstResponder(); };
         },
         [&] { field->resignFirstResponder(); }, other.get(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        notes.clear();
        c.act();
        // The hooks are cleared before the checks, so the resigns below run no hook.
        hooks->didBegin = nullptr;
        hooks->didEnd = nullptr;
        EXPECT_EQ(UIResponder::currentFirstResponder(), c.editing);
        EXPECT_EQ(Keyboard::shared().isVisible(), c.keyboard);
        EXPECT_EQ(Keyboard::shared().accessoryView(), c.keyboard ? bar : nullptr);
        // When the last note is a keyboard one, it must be the stage that matches the final state:
        // did-show with the keyboard up, did-hide with it down.
        if (!notes.empty() && notes.back().name.rfind("UIKeyboard", 0) == 0) {
            EXPECT_EQ(notes.back().name,
                      c.keyboard ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification);
        }
        other->resignFirstResponder();
        field->resignFirstResponder();
        EXPECT_FALSE(Keyboard::shared().isVisible());
    }
}

TEST_F(TextFieldTest, AFieldItsDelegateTakesAwayWhileToldIsLeftAlone) {
    auto other = std::make_shared<UITextField>(CGRectMake(10, 80, 200, 31));
    window->addSubview(other);
    auto hooks = std::make_shared<HookFieldDelegate>();
    // The hook takes the field out of its window while the field is telling its delegate.
    auto takeAway = [](UITextField& f) { f.removeFromSuperview(); };
    struct Case {
        const char* name;
        std::function<void(UITextField*)> act;
        // Points at the delegate hook this case sets.
        std::function<void(UITextField&)> HookFieldDelegate::*hook;
    };
    // Each case fires one callback from a different path. Typing and deleting ask shouldChange,
    // Return asks shouldReturn and the clear button asks shouldClear. Moving focus to other fires
    // didEnd, and resign-then-begin fires didBegin.
    const Case cases[] = {
        {"typing", [](UITextField*) { Keyboard::type("ab"); }, &HookFieldDelegate::shouldChange},
        {"deleting", [](UITextField*) { Keyboard::deleteBackward(); },
         &HookFieldDelegate::shouldChange},
        {"return", [](UITextField*) { Keyboard::pressReturn(); }, &HookFieldDelegate::shouldReturn},
        {"clear button", [](UITextField* f) { f->tapClearButton(); },
         &HookFieldDelegate::shouldClear},
        {"ending", [&](UITextField*) { other->becomeFirstResponder(); },
         &HookFieldDelegate::didEnd},
        {"beginning",
         [](UITextField* f) {
             f->resignFirstResponder();
             f->becomeFirstResponder();
         },
         &HookFieldDelegate::didBegin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the window holds the field, as with a field in a table cell.
        auto owned = std::make_shared<UITextField>(CGRectMake(10, 120, 200, 31));
        owned->setText("xy");
        owned->setClearButtonMode(UITextFieldViewMode::Always);
        owned->setDelegate(hooks);
        // Targets for the change and exit events are added, so those event paths come into play
        // when typing and pressing Return.
        owned->addTarget(this, {"changed", [](UIControl&, UIEvent*) {}},
                         UIControlEventEditingChanged | UIControlEventEditingDidEndOnExit);
        window->addSubview(owned);
        ASSERT_TRUE(owned->becomeFirstResponder());
        // raw lets the act reach the field without owning it; weak tells whether the field lived
        // on.
        UITextField* raw = owned.get();
        std::weak_ptr<UITextField> weak = owned;
        // From here the window alone holds the field.
        owned.reset();
        (*hooks).*c.hook = takeAway;
        // With takeAway set, the callback removes the field from the window, dropping its last
        // owner in the middle of the call.
        c.act(raw);
        (*hooks).*c.hook = nullptr;
        // The field has been released by the time the act returns.
        EXPECT_TRUE(weak.expired());
        other->resignFirstResponder();
        // No keyboard is left up afterwards.
        EXPECT_FALSE(Keyboard::shared().isVisible());
    }
}

}  // namespace

namespace {

TEST_F(TextFieldTest, ASecureFieldShowsOneDotPerCharacterAndKeepsItsText) {
    field->setSecureTextEntry(true);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Five characters: two Chinese and three ASCII.
    Keyboard::type("密码ab1");
    EXPECT_EQ(field->text(), "密码ab1");
    std::vector<std::string> shown;
    for (UIView* v : HeadlessHost::findByClassName(*field, "UILabel"))
        shown.push_back(HeadlessHost::textOf(*v));
    // The label shows one dot per character, not per byte: five dots for nine bytes of UTF-8.
    EXPECT_EQ(shown, std::vector<std::string>{"●●●●●"});
    // Turning secure entry off shows the real text again.
    field->setSecureTextEntry(false);
    shown.clear();
    for (UIView* v : HeadlessHost::findByClassName(*field, "UILabel"))
        shown.push_back(HeadlessHost::textOf(*v));
    EXPECT_EQ(shown, std::vector<std::string>{"密码ab1"});
}

}  // namespace
