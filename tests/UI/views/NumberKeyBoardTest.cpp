// The number keypad driven as a person uses it: a field in the window is tapped, the keypad
// appears in the keyboard's host view, keys on the pad are tapped in the keyboard's window.

#include <functional>
#include <string>
#include <vector>

#include "CCustomNumberKeyBoard.h"
#include "CNumberTextField.h"
#include "Keyboard.h"
#include "NotificationCenter.h"
#include "Snapshot.h"
#include "UINotifications.h"
#include "UIViewExtend.h"
#include "ViewsTestSupport.h"

namespace {

// The owner of the fields, as the form page and the edit control are: it binds the keypad
// when a field begins editing, may rewrite the number field's texts with the leading-zero
// rules, may refuse key presses, and logs what its listeners hear.
class FieldOwner : public CNumberTextFieldDelete {
public:
    explicit FieldOwner(bool applyMath = true) {
        setResponds({UITextFieldDelegateOp::DidBeginEditing,
                     UITextFieldDelegateOp::ShouldChangeCharacters});
        // Only when TextWillChange is declared does the field pass its text through this owner and
        // get the leading-zero rules.
        if (applyMath) setResponds({CNumberTextFieldDeleteOp::TextWillChange});
    }
    void textFieldDidBeginEditing(UITextField& field) override {
        // The field is turned back into a shared pointer through shared_from_this, so any field
        // bound here must be owned by a shared_ptr.
        CCustomNumberKeyBoard::handleTextFieldKeyBoard(
            std::dynamic_pointer_cast<UITextField>(field.shared_from_this()));
    }
    bool textFieldShouldChangeCharacters(UITextField&, NSRange range,
                                         const std::string& replacement) override {
        // Each question is logged as location+replacement; for example, typing 7 after "42" is
        // logged as "2+7".
        asked.push_back(std::to_string(range.location) + "+" + replacement);
        return allow;
    }
    std::string numberTextFieldTextWillChange(CNumberTextField& field,
                                              const std::string& text) override {
        // The owner hands the text back to the field's own rules, so the field rewrites it as
        // mathNumberText decides.
        return field.mathNumberText(text);
    }

    bool allow = true;
    std::vector<std::string> asked;
};

class NumberKeyBoardTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // The shared keyboard is reset before the keypad is created, so the pad is set up against
        // a fresh keyboard.
        Keyboard::shared().reset();
        CCustomNumberKeyBoard::initCustomNumberKeyBoard();
        pad = CCustomNumberKeyBoard::sharedKeyBoard();
    }
    void TearDown() override {
        // Editing is ended first and the pending main-loop work is run, so the end-of-editing
        // notices reach the pad and the listeners while both still exist.
        if (UIResponder* responder = UIResponder::currentFirstResponder())
            responder->resignFirstResponder();
        RunLoop::main().runPending();
        pad.reset();
        // The pad is released only after the fixture's own reference is dropped.
        CCustomNumberKeyBoard::releaseCustomNumberKeyBoard();
        Keyboard::shared().reset();
        ViewsTest::TearDown();
    }

    std::shared_ptr<CNumberTextField> numberField(int type, CGFloat y = 40) {
        auto field = std::make_shared<CNumberTextField>(CGRectMake(20, y, 200, 34));
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        field->setNumberKeyBoardType(type);
        // Every field has the fixture's owner as its delegate, so beginning to edit binds the pad.
        field->setDelegate(owner);
        window->addSubview(field);
        return field;
    }
    std::shared_ptr<UITextField> plainField(int keyboardType, CGFloat y = 100) {
        auto field = std::make_shared<UITextField>(CGRectMake(20, y, 200, 34));
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        field->setKeyboardType(keyboardType);
        field->setDelegate(owner);
        window->addSubview(field);
        return field;
    }
    // Taps the field and lets the main loop take the keyboard's turn.
    void edit(UITextField& field) {
        ASSERT_TRUE(HeadlessHost::tapView(field));
        // The pad is put in place on a later turn of the main loop, so the pending work is run
        // before anything is checked.
        RunLoop::main().runPending();
    }
    bool padShows() const {
        const auto& view = pad->customKeyboardView();
        // The pad counts as showing only when it is inside the keyboard's host view and that view
        // is shown.
        return view->superview() == &Keyboard::shared().hostView() && HeadlessHost::isShown(*view);
    }
    // Taps the key with the title (or the function key with the tag) in the keyboard window.
    void press(const std::string& title) {
        UIView* key = HeadlessHost::findByText(*pad->customKeyboardView(), title);
        ASSERT_NE(key, nullptr) << "no key " << title;
        // The tap must reach a window, so a key that is found but not on screen fails here.
        ASSERT_TRUE(HeadlessHost::tapView(*key)) << "key " << title << " is in no window";
        RunLoop::main().runPending();
    }
    void pressTag(long tag) {
        // Function keys have no title, so they are looked up by tag.
        auto key = pad->functionBtn(tag);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(HeadlessHost::tapView(*key));
        RunLoop::main().runPending();
    }
    void pressAll(const std::vector<std::string>& keys) {
        for (const auto& k : keys) press(k);
    }

    std::shared_ptr<FieldOwner> owner = std::make_shared<FieldOwner>();
    std::shared_ptr<CCustomNumberKeyBoard> pad;
    // What the fields' listeners heard (kept by the fixture: listeners still hear the end of
    // editing when the test is torn down).
    std::vector<std::string> heard;
};

// --- The pad --------------------------------------------------------------------------------

TEST_F(NumberKeyBoardTest, PadFramesOnThe320By216Area) {
    const auto& view = pad->customKeyboardView();
    EXPECT_TRUE(CGRectEqualToRect(view->frame(), CGRectMake(0, 0, 320, 216)));
    struct Case {
        std::string title;
        CGRect frame;
    };
    // The digit columns start at 7, 92 and 177, 85 apart (78 wide plus a 7-point gap); the rows
    // start at 7, 59, 111 and 163, 52 apart (45 plus 7); the zero spans two columns, 78 + 7 + 78 =
    // 163.
    const std::vector<Case> digits = {
        {"1", CGRectMake(7, 7, 78, 45)},     {"2", CGRectMake(92, 7, 78, 45)},
        {"3", CGRectMake(177, 7, 78, 45)},   {"4", CGRectMake(7, 59, 78, 45)},
        {"5", CGRectMake(92, 59, 78, 45)},   {"6", CGRectMake(177, 59, 78, 45)},
        {"7", CGRectMake(7, 111, 78, 45)},   {"8", CGRectMake(92, 111, 78, 45)},
        {"9", CGRectMake(177, 111, 78, 45)}, {"0", CGRectMake(7, 163, 163, 45)},
        {".", CGRectMake(177, 163, 78, 45)},
    };
    for (const auto& c : digits) {
        UIView* key = HeadlessHost::findByText(*view, c.title);
        ASSERT_NE(key, nullptr) << c.title;
        EXPECT_TRUE(CGRectEqualToRect(key->frame(), c.frame))
            << c.title << " at " << key->frame().origin.x << "," << key->frame().origin.y << " "
            << key->frame().size.width << "x" << key->frame().size.height;
    }
    // The function keys fill the column at x 264; the hide key spans two rows, 45 + 7 + 45 = 97,
    // and every function key has an image.
    const std::vector<std::pair<long, CGRect>> functions = {
        {CCustomNumberKeyBoard::kDeleteTag, CGRectMake(264, 7, 49, 45)},
        {CCustomNumberKeyBoard::kClearTag, CGRectMake(264, 59, 49, 45)},
        {CCustomNumberKeyBoard::kHideTag, CGRectMake(264, 111, 49, 97)},
    };
    for (const auto& [tag, frame] : functions) {
        auto key = pad->functionBtn(tag);
        ASSERT_NE(key, nullptr) << tag;
        EXPECT_TRUE(CGRectEqualToRect(key->frame(), frame)) << tag;
        EXPECT_NE(key->imageForState(UIControlStateNormal), nullptr) << tag;
    }
}

TEST_F(NumberKeyBoardTest, LayoutPerKeypadType) {
    struct Case {
        int type;
        CGFloat zeroWidth;
        bool pointShown;
        std::string pointTitle;
    };
    // The integer pad hides the point key and widens the zero by one column plus its gap, 163 + 85
    // = 248; the signed pad turns the point key into "-".
    const std::vector<Case> cases = {
        {kNumberKeyBoardTypeDecimal, 163, true, "."},
        {kNumberKeyBoardTypeInteger, 248, false, ""},
        {kNumberKeyBoardTypeSigned, 163, true, "-"},
        // A decimal field bound after a signed one shows "." again.
        {kNumberKeyBoardTypeDecimal, 163, true, "."},
    };
    for (const auto& c : cases) {
        auto field = numberField(c.type);
        edit(*field);
        EXPECT_TRUE(padShows()) << c.type;
        EXPECT_EQ(pad->zeroBtn()->frame().size.width, c.zeroWidth) << c.type;
        EXPECT_EQ(!pad->pointBtn()->isHidden(), c.pointShown) << c.type;
        if (c.pointShown) {
            EXPECT_EQ(pad->pointBtn()->titleForState(UIControlStateNormal), c.pointTitle);
        }
        Snapshot::save(Keyboard::shared().window(), "number_keypad_" + std::to_string(c.type), 2);
        // Each field is removed before the next case, so the next field is a new one at the same
        // place.
        field->removeFromSuperview();
    }
}

// --- Keys -----------------------------------------------------------------------------------

TEST_F(NumberKeyBoardTest, KeySequencesUnderTheLeadingZeroRules) {
    struct Case {
        int type;
        std::vector<std::string> keys;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {kNumberKeyBoardTypeDecimal, {"0", "5"}, "5"},
        {kNumberKeyBoardTypeDecimal, {"0", "."}, "0."},
        {kNumberKeyBoardTypeDecimal, {"."}, "."},
        {kNumberKeyBoardTypeDecimal, {".", "."}, "."},
        {kNumberKeyBoardTypeDecimal, {"1", ".", "5", "."}, "1.5"},
        {kNumberKeyBoardTypeDecimal, {"0", ".", "0", "7"}, "0.07"},
        {kNumberKeyBoardTypeInteger, {"0", "0"}, "0"},
        {kNumberKeyBoardTypeInteger, {"0", "7"}, "7"},
        {kNumberKeyBoardTypeInteger, {"1", "0", "0"}, "100"},
        // The sign only in front, only once.
        {kNumberKeyBoardTypeSigned, {"-", "1", "2"}, "-12"},
        {kNumberKeyBoardTypeSigned, {"-", "-"}, "-"},
        {kNumberKeyBoardTypeSigned, {"3", "-"}, "3"},
    };
    // Each case types on a fresh field; for example, "0" then "5" gives "5", because the lone
    // leading zero is replaced.
    for (const auto& c : cases) {
        auto field = numberField(c.type);
        edit(*field);
        pressAll(c.keys);
        std::string keys;
        for (const auto& k : c.keys) keys += k + " ";
        EXPECT_EQ(field->text(), c.expected) << c.type << ": " << keys;
        field->removeFromSuperview();
    }
}

TEST_F(NumberKeyBoardTest, TypingAndPastingThroughTheKeyboardPressThePadsKeys) {
    // A desktop's keys and pastes while the pad serves the field: each character presses the
    // pad's key for it, under the pad's rules; one without a key types nothing, and a paste
    // that the keys could not type goes nowhere.
    struct Case {
        int type;
        std::string start;
        bool paste;
        std::string text;
        std::string expected;
    };
    // Characters with no key are dropped: in "-1+2" on the decimal pad neither sign has a key, so
    // "12" is left, and the full-width digit types nothing; a paste that the keys could not type
    // in full, such as "1.2." with its second point, leaves "7" as it was.
    const std::vector<Case> cases = {
        {kNumberKeyBoardTypeDecimal, "", false, "2x", "2"},
        {kNumberKeyBoardTypeDecimal, "", false, "0.5.", "0.5"},
        {kNumberKeyBoardTypeDecimal, "", false, "-1+2", "12"},
        {kNumberKeyBoardTypeDecimal, "", false, "３.4", ".4"},
        {kNumberKeyBoardTypeDecimal, "", true, "07.25", "7.25"},
        {kNumberKeyBoardTypeDecimal, "7", true, "1.2.", "7"},
        {kNumberKeyBoardTypeDecimal, "7", true, "a", "7"},
        {kNumberKeyBoardTypeInteger, "", false, "1.5", "15"},
        {kNumberKeyBoardTypeInteger, "", false, "-08", "8"},
        {kNumberKeyBoardTypeInteger, "", true, "42", "42"},
        {kNumberKeyBoardTypeInteger, "", true, "4.2", ""},
        {kNumberKeyBoardTypeInteger, "", true, "４２", ""},
        {kNumberKeyBoardTypeSigned, "", false, "-12.5", "-125"},
        {kNumberKeyBoardTypeSigned, "", false, "1-2", "12"},
        {kNumberKeyBoardTypeSigned, "", true, "-3", "-3"},
        {kNumberKeyBoardTypeSigned, "3", true, "-3", "3"},
        {kNumberKeyBoardTypeSigned, "", true, "3.5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.paste ? " paste " : " type ") + c.text);
        auto field = numberField(c.type);
        edit(*field);
        ASSERT_TRUE(padShows());
        // The start text is set directly after binding, so it bypasses the rules.
        field->setText(c.start);
        EXPECT_TRUE(c.paste ? Keyboard::paste(c.text) : Keyboard::type(c.text));
        EXPECT_EQ(field->text(), c.expected);
        // Editing is ended and the pending work is run so the pad unbinds before the next case
        // binds it again.
        field->resignFirstResponder();
        RunLoop::main().runPending();
        field->removeFromSuperview();
    }
    // Backspace is the delete key, a held backspace the clear key.
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    edit(*field);
    ASSERT_TRUE(Keyboard::type("35"));
    ASSERT_TRUE(Keyboard::deleteBackward());
    EXPECT_EQ(field->text(), "3");
    ASSERT_TRUE(Keyboard::deleteBackward());
    EXPECT_EQ(field->text(), "0") << "the rules give 0 for an emptied field";
    ASSERT_TRUE(Keyboard::type("7"));
    // The clear turns the non-empty "7" into "0", as the rules give for "" proposed over a
    // non-empty text.
    ASSERT_TRUE(Keyboard::clear());
    EXPECT_EQ(field->text(), "0");
    // Once the pad's hide key unbinds it, nothing is typed through it.
    pressTag(CCustomNumberKeyBoard::kHideTag);
    // With nothing bound, the typing and pasting entry points report false and leave the text
    // alone.
    EXPECT_FALSE(pad->pressKeyForText("5"));
    EXPECT_FALSE(pad->pasteText("5"));
    EXPECT_EQ(field->text(), "0");
}

TEST_F(NumberKeyBoardTest, DeleteAndClearUnderTheRules) {
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    edit(*field);
    press("5");
    pressTag(CCustomNumberKeyBoard::kDeleteTag);
    EXPECT_EQ(field->text(), "0");  // the only character deleted: the rules give "0"
    pressTag(CCustomNumberKeyBoard::kClearTag);
    EXPECT_EQ(field->text(), "0");  // "" proposed over a non-empty text gives "0"
    // Setting the text directly bypasses the rules, so the field is really empty.
    field->setText("");
    pressTag(CCustomNumberKeyBoard::kClearTag);
    EXPECT_EQ(field->text(), "");  // clearing an empty field keeps it empty
    pressTag(CCustomNumberKeyBoard::kDeleteTag);
    EXPECT_EQ(field->text(), "");
    pressAll({"1", "2", "3"});
    pressTag(CCustomNumberKeyBoard::kDeleteTag);
    // With several characters, the delete key removes only the last one: "123" becomes "12".
    EXPECT_EQ(field->text(), "12");
}

TEST_F(NumberKeyBoardTest, ARefusingDelegateBlocksDigitsAndPointButNotDeleteOrClear) {
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    edit(*field);
    pressAll({"4", "2"});
    owner->allow = false;
    owner->asked.clear();
    pressAll({"7", "."});
    EXPECT_EQ(field->text(), "42");
    // Both refused keys were asked at location 2, the end of "42".
    EXPECT_EQ(owner->asked, (std::vector<std::string>{"2+7", "2+."}));
    owner->asked.clear();
    // Delete and clear do not consult the delegate, so they still act while it refuses.
    pressTag(CCustomNumberKeyBoard::kDeleteTag);
    EXPECT_EQ(field->text(), "4");
    pressTag(CCustomNumberKeyBoard::kClearTag);
    EXPECT_EQ(field->text(), "0");
    EXPECT_TRUE(owner->asked.empty());
}

TEST_F(NumberKeyBoardTest, KeyboardTypesWithBitFourGetThePad) {
    struct Case {
        int keyboardType;
        bool pad;
    };
    // Only types with the 4 bit set get the pad: 4 to 7 and 12 (8 + 4); 8 and 9 do not.
    const std::vector<Case> cases = {{0, false}, {1, false}, {2, false}, {3, false},
                                     {4, true},  {5, true},  {6, true},  {7, true},
                                     {8, false}, {9, false}, {12, true}};
    for (const auto& c : cases) {
        auto field = plainField(c.keyboardType);
        edit(*field);
        EXPECT_EQ(padShows(), c.pad) << c.keyboardType;
        field->removeFromSuperview();
        // The pending work is run after the removal so the keyboard goes away before the next
        // field is tapped.
        RunLoop::main().runPending();
    }
}

TEST_F(NumberKeyBoardTest, APlainFieldGetsItsTextSetDirectly) {
    auto field = plainField(UIKeyboardTypeNumberPad);
    // The listener covers all editing events, to show that the pad's keys send none of them to a
    // plain field.
    field->addTarget(this, {"changed", [&](UIControl&, UIEvent*) { heard.push_back("changed"); }},
                     UIControlEventAllEditingEvents);
    edit(*field);
    heard.clear();
    owner->asked.clear();
    pressAll({"0", "0", "."});
    // A plain field has no leading-zero rules.
    EXPECT_EQ(field->text(), "00.");  // no rules: the keys append as they are
    pressTag(CCustomNumberKeyBoard::kDeleteTag);
    EXPECT_EQ(field->text(), "00");
    EXPECT_TRUE(heard.empty());
    // Digits still ask whether they may go in.
    EXPECT_EQ(owner->asked.size(), 3u);
}

TEST_F(NumberKeyBoardTest, SetNumberKeyBoardTypeIgnoresValuesWithoutBitFour) {
    struct Case {
        int value;
        int stored;
        int keyboardType;
        UITextFieldViewMode clear;
    };
    // Values without the 4 bit, such as 0, 8 and 1000, are ignored and stored as 0; 1004 and 2004
    // are kept whole but set the keyboard type to 4, and any accepted value turns the clear button
    // to Never.
    const std::vector<Case> cases = {
        {0, 0, 0, UITextFieldViewMode::WhileEditing},
        {8, 0, 0, UITextFieldViewMode::WhileEditing},
        {1000, 0, 0, UITextFieldViewMode::WhileEditing},
        {4, 4, 4, UITextFieldViewMode::Never},
        {1004, 1004, 4, UITextFieldViewMode::Never},
        {2004, 2004, 4, UITextFieldViewMode::Never},
    };
    for (const auto& c : cases) {
        UITextField field(CGRectMake(0, 0, 100, 30));
        field.setClearButtonMode(UITextFieldViewMode::WhileEditing);
        // The free functions give a plain UITextField the same number-keypad type as
        // CNumberTextField.
        NumberTextField::setNumberKeyBoardType(field, c.value);
        EXPECT_EQ(NumberTextField::numberKeyBoardType(field), c.stored) << c.value;
        EXPECT_EQ(field.keyboardType(), c.keyboardType) << c.value;
        EXPECT_EQ(field.clearButtonMode(), c.clear) << c.value;
    }
    CNumberTextField number;
    // A new number field starts as decimal and ignores 8, which lacks the 4 bit.
    EXPECT_EQ(number.numberKeyBoardType(), kNumberKeyBoardTypeDecimal);
    number.setNumberKeyBoardType(8);
    EXPECT_EQ(number.numberKeyBoardType(), kNumberKeyBoardTypeDecimal);
}

// --- Binding --------------------------------------------------------------------------------

TEST_F(NumberKeyBoardTest, HideResignsAndUnbinds) {
    auto field = numberField(kNumberKeyBoardTypeInteger);
    edit(*field);
    ASSERT_TRUE(padShows());
    pressTag(CCustomNumberKeyBoard::kHideTag);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(pad->textField(), nullptr);
    EXPECT_EQ(pad->customKeyboardView()->superview(), nullptr);
    // Keys do nothing with no field bound.
    pad->buttonClickAtIndex(*pad->zeroBtn());
    pad->deleteChar();
    pad->clearnAllChar();
    pad->hideKeyboard();
    EXPECT_EQ(field->text(), "");
}

TEST_F(NumberKeyBoardTest, AFieldThatGoesAwayWhileBoundIsLeftAlone) {
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    edit(*field);
    ASSERT_TRUE(padShows());
    field->removeFromSuperview();
    // Dropping the last owner of the bound field clears the pad's field: the pad's binding does
    // not keep the field alive.
    field.reset();
    EXPECT_EQ(pad->textField(), nullptr);
    // Every handler, keyboard-type selection included, then runs without a field and does not put
    // the pad back in.
    pad->buttonClickAtIndex(*pad->digitBtns()[0]);
    pad->deleteChar();
    pad->clearnAllChar();
    pad->hideKeyboard();
    pad->selectKeyboardType();
    EXPECT_EQ(pad->customKeyboardView()->superview(), nullptr);
}

TEST_F(NumberKeyBoardTest, BindingNilTakesThePadOut) {
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    edit(*field);
    ASSERT_TRUE(padShows());
    // Binding nullptr both takes the view out of the host view and clears the field.
    CCustomNumberKeyBoard::handleTextFieldKeyBoard(nullptr);
    EXPECT_EQ(pad->customKeyboardView()->superview(), nullptr);
    EXPECT_EQ(pad->textField(), nullptr);
}

TEST_F(NumberKeyBoardTest, AFieldBoundBetweenWillHideAndDidHideKeepsItsPad) {
    auto first = numberField(kNumberKeyBoardTypeDecimal);
    auto second = numberField(kNumberKeyBoardTypeInteger, 100);
    edit(*first);
    ASSERT_TRUE(padShows());
    // Something binds the second field while the keyboard is going away.
    NotificationCenter::defaultCenter().addObserver(
        this, [&](const Notification&) { CCustomNumberKeyBoard::handleTextFieldKeyBoard(second); },
        UIKeyboardWillHideNotification);
    first->resignFirstResponder();
    NotificationCenter::defaultCenter().removeObserver(this);
    // The bind made between will-hide and did-hide survives: the pad stays in the host view with
    // the second field's integer layout (zero width 248).
    EXPECT_EQ(pad->textField(), second);
    EXPECT_EQ(pad->customKeyboardView()->superview(), &Keyboard::shared().hostView());
    EXPECT_EQ(pad->zeroBtn()->frame().size.width, 248);

    // Without a binding in between, did-hide takes the pad out and forgets the field.
    edit(*second);
    // Without a bind in between, the end of editing leaves no field, no keyboard view and no pad
    // in the host view.
    second->resignFirstResponder();
    EXPECT_EQ(pad->customKeyboardView()->superview(), nullptr);
    EXPECT_EQ(pad->textField(), nullptr);
    EXPECT_EQ(pad->keyboardView(), nullptr);
}

TEST_F(NumberKeyBoardTest, BackgroundThenActivePutsThePadBack) {
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    edit(*field);
    ASSERT_TRUE(padShows());
    // The system drops the keyboard's content while the application is away.
    pad->customKeyboardView()->removeFromSuperview();
    UIApplication::sharedApplication()->enterBackground();
    EXPECT_TRUE(padShows());
    pad->customKeyboardView()->removeFromSuperview();
    UIApplication::sharedApplication()->enterForeground();
    EXPECT_TRUE(padShows());
    // After coming back, the keys still type into the bound field.
    press("8");
    EXPECT_EQ(field->text(), "8");
}

TEST_F(NumberKeyBoardTest, ReleaseTakesThePadOutAndStopsListening) {
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    edit(*field);
    ASSERT_TRUE(padShows());
    // The view and a key are kept so they can be checked after the pad is gone.
    auto view = pad->customKeyboardView();
    auto key = pad->zeroBtn();
    // The fixture drops its reference before the release, so the shared instance is gone
    // afterwards.
    pad.reset();
    CCustomNumberKeyBoard::releaseCustomNumberKeyBoard();
    EXPECT_EQ(CCustomNumberKeyBoard::sharedKeyBoard(), nullptr);
    EXPECT_EQ(view->superview(), nullptr);
    // A key event after the release reaches no pad, and neither do the later background,
    // foreground and bind calls, so the text stays empty.
    key->sendActionsForControlEvents(UIControlEventTouchUpInside);  // reaches nothing
    UIApplication::sharedApplication()->enterBackground();
    UIApplication::sharedApplication()->enterForeground();
    CCustomNumberKeyBoard::handleTextFieldKeyBoard(field);  // nothing without a keypad
    EXPECT_EQ(field->text(), "");
    CCustomNumberKeyBoard::initCustomNumberKeyBoard();
    pad = CCustomNumberKeyBoard::sharedKeyBoard();
    ASSERT_NE(pad, nullptr);
    auto again = pad;
    // A second init returns the existing instance instead of making a new one.
    CCustomNumberKeyBoard::initCustomNumberKeyBoard();
    EXPECT_EQ(CCustomNumberKeyBoard::sharedKeyBoard(), again);  // created once
}

// --- The number field -----------------------------------------------------------------------

TEST_F(NumberKeyBoardTest, EditingChangedListenersHearOnlyTheFieldsOwnChanges) {
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    int target = 0;
    int combinedTarget = 0;
    // The first listener is registered for editing-changed alone.
    field->addTarget(&target,
                     {"numberChanged",
                      [&](UIControl& sender, UIEvent*) {
                          heard.push_back("changed:" + static_cast<UITextField&>(sender).text());
                      }},
                     UIControlEventEditingChanged);
    // The second listener is registered under a combined mask, editing-changed or did-end-editing.
    field->addTarget(&combinedTarget,
                     {"combined", [&](UIControl&, UIEvent*) { heard.push_back("combined"); }},
                     UIControlEventEditingChanged | UIControlEventEditingDidEnd);
    // Asking with editing-changed alone still finds the combined registration.
    EXPECT_EQ(field->actionsForTarget(&combinedTarget, UIControlEventEditingChanged),
              (std::vector<std::string>{"combined"}));
    edit(*field);
    // The platform's own edits of the text: only the combined mask, which passed unchanged,
    // hears them.
    field->insertText("9");
    EXPECT_EQ(heard, (std::vector<std::string>{"combined"}));
    heard.clear();
    // Typing through the keyboard while the pad serves the field presses the pad's keys.
    ASSERT_TRUE(Keyboard::type("8"));
    // The "9" put in by insertText plus the "8" pressed through the pad gives "98", and only the
    // editing-changed listener hears it.
    EXPECT_EQ(heard, (std::vector<std::string>{"changed:98"}));
    heard.clear();
    // The keypad's keys and setNumberText run only the actions registered for editing-changed
    // alone. The actions under other events, a combined mask included, belong to those
    // events: run on every change, an action meant for the end of editing would run at every
    // key.
    field->setText("");
    press("3");
    field->setNumberText("31");
    EXPECT_EQ(heard, (std::vector<std::string>{"changed:3", "changed:31"}));
    heard.clear();
    // Clearing "31" gives "0" under the rules, and only the plain listener hears it.
    field->clearTextBtnClick();
    EXPECT_EQ(heard, (std::vector<std::string>{"changed:0"}));
    // Removing with the plain mask finds the moved registration.
    field->removeTarget(&target, "numberChanged", UIControlEventEditingChanged);
    heard.clear();
    field->setNumberText("7");
    // Once the plain registration is removed, setNumberText reaches no one, since it never runs
    // the combined one.
    EXPECT_TRUE(heard.empty());
}

TEST_F(NumberKeyBoardTest, MathNumberTextTable) {
    struct Case {
        int type;
        std::string current;
        std::string proposed;
        std::string expected;
    };
    // Under type 4, a lone leading zero before a digit is dropped ("05" becomes "5") while "0."
    // and "005" stay as they are; under 1004, "0." becomes "."; under 2004, "05" stays, but an
    // emptied non-empty text still becomes "0".
    const std::vector<Case> cases = {
        {4, "5", "", "0"},      {4, "", "", ""},        {4, "", "05", "5"},
        {4, "", "0.", "0."},    {4, "", "00", "0"},     {4, "", "005", "005"},
        {4, "", "5", "5"},      {1004, "", "00", "0"},  {1004, "", "0.", "."},
        {1004, "", "09", "9"},  {2004, "", "05", "05"}, {2004, "7", "", "0"},
        {1004, "", "12", "12"},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh field, so the current text comes only from setText.
        CNumberTextField field;
        field.setNumberKeyBoardType(c.type);
        field.setText(c.current);
        EXPECT_EQ(field.mathNumberText(c.proposed), c.expected)
            << c.type << " '" << c.current << "' + '" << c.proposed << "'";
    }
}

TEST_F(NumberKeyBoardTest, TheClearButtonIsTakenOverHalfASecondAfterTheFirstCharacter) {
    auto field = numberField(kNumberKeyBoardTypeDecimal);
    field->setClearButtonMode(UITextFieldViewMode::Always);
    field->addTarget(this, {"changed", [&](UIControl&, UIEvent*) { heard.push_back("changed"); }},
                     UIControlEventEditingChanged);
    edit(*field);
    press("6");
    // The log is cleared after the key, so only what the clear button causes is checked.
    heard.clear();
    // Before the take-over the platform's clearing runs: the listener does not hear it.
    RunLoop::main().runFor(0.2);
    // At 0.2 s the platform's own clearing leaves "" and sends nothing to the listener.
    ASSERT_TRUE(field->tapClearButton());
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(heard.empty());
    press("6");
    // Waiting 0.5 s after the new first character lets the field take over its clear button.
    RunLoop::main().runFor(0.5);
    ASSERT_TRUE(field->tapClearButton());
    // The field's own clear action: the rules give "0" for a non-empty field, and it is heard.
    EXPECT_EQ(field->text(), "0");
    // The two entries are the key press for "6" and the field's own clear action; the log was
    // cleared only before the first press.
    EXPECT_EQ(heard, (std::vector<std::string>{"changed", "changed"}));
}

}  // namespace
