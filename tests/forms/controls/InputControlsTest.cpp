// The input controls on the headless host as a field worker uses them: typing through the
// keyboard and the number keypad, picking in the list and date panels, scanning with the
// barcode reader, tapping the dial. The recording form screen hears the events.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "CBarCodeRT.h"
#include "CComboBoxRT.h"
#include "CComboBoxRTDelegate.h"
#include "CCustomNumberKeyBoard.h"
#include "CDateTimerRT.h"
#include "CDateTimerRTDelegate.h"
#include "CDialRT.h"
#include "CEditAreaRT.h"
#include "CEditAreaRTDelegate.h"
#include "CEditRT.h"
#include "CEditRTDelegate.h"
#include "CGContext.h"
#include "CImageRTAtt.h"
#include "CPickerPanelViewController.h"
#include "CQueueDictionary+RichText.h"
#include "CRichTextKv.h"
#include "CSMSRTAtt.h"
#include "CSelectGroupRT.h"
#include "CSelectGroupRTDelegate.h"
#include "CViewBaseViewController.h"
#include "DateFormat.h"
#include "Ean13.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "ImageCodec.h"
#include "Keyboard.h"
#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIWebView.h"
#include "ZBarReaderViewController.h"

namespace {

using namespace formctrl;

// Walks every control attribute of the model and keeps the first whose ID equals id, stopping the
// walk there; returns null when none matches.
std::shared_ptr<CRichTextCtrlAtt> inputAttOfID(const CRichTextFrameAtt& model,
                                               const std::string& id) {
    std::shared_ptr<CRichTextCtrlAtt> found;
    model.EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& stop) {
        if (att->m_szID() == std::optional<std::string>(id)) {
            found = att;
            stop = true;
        }
    });
    return found;
}

// Returns false when either colour is missing, so a control without a text colour never counts as
// coloured.
bool inputIsColor(const std::shared_ptr<UIColor>& color, const std::shared_ptr<UIColor>& want) {
    return color && want && color->isEqual(*want);
}

// Inner delegates of a containing control, recording what they hear.
class InputInnerDelegate : public Object,
                           public CEditRTDelegate,
                           public CEditAreaRTDelegate,
                           public CComboBoxRTDelegate,
                           public CDateTimerRTDelegate,
                           public CSelectGroupRTDelegate {
public:
    // Each callback appends its kind and the text it carried, so a test can compare the exact
    // order of what the controls reported.
    void EditRTTextChange(CRichTextCtrl&, const std::string& t) override {
        heard.push_back("edit " + t);
    }
    void EditAreaRTTextChange(CRichTextCtrl&, const std::string& t) override {
        heard.push_back("area " + t);
    }
    void ComboBoxRTSelectChange(CRichTextCtrl&, const std::string& t) override {
        heard.push_back("combo change " + t);
    }
    void ComboBoxRTSelectNoChange(CRichTextCtrl&, const std::string& t) override {
        heard.push_back("combo same " + t);
    }
    void DateTimerRTSelectChange(CRichTextCtrl&, const std::string& t) override {
        heard.push_back("date change " + t);
    }
    void DateTimerRTSelectNoChange(CRichTextCtrl&, const std::string& t) override {
        heard.push_back("date same " + t);
    }
    void SelectGroupRTSelectChange(CRichTextCtrl&, const std::string& t) override {
        heard.push_back("group " + t);
    }
    // Everything heard, in call order, from every control this delegate was given to.
    std::vector<std::string> heard;
};

class InputControlsTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        // A 320 by 480 root controller gives the panels and the barcode reader a controller to
        // present from.
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        // Created fresh for each test, so heard starts empty.
        inner = std::make_shared<InputInnerDelegate>();
    }
    void TearDown() override {
        // Any editing ends first, so the keyboard and the keypad let go of their fields before the
        // controllers are freed.
        if (auto* first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
        settle();
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        root.reset();
        // The number keypad is shared across the process; releasing it here keeps the next test
        // from inheriting one.
        CCustomNumberKeyBoard::releaseCustomNumberKeyBoard();
        FormControlsTest::TearDown();
    }
    void settle(double seconds = 1) {
        // The manual clock moves first, so timers and animations due within that time run when the
        // pending work is drained.
        Clock::advance(seconds);
        RunLoop::main().runPending();
    }
    // The picker panel showing now; none.
    CPickerPanelViewController* panel() {
        // Panels still in the window while they close are skipped, so after a pick the panel found
        // is the one open now.
        for (UIView* view : HeadlessHost::findViews(*window, [](UIView& v) {
                 return dynamic_cast<CPickerPanelViewController*>(v.viewController()) != nullptr;
             })) {
            auto* found = dynamic_cast<CPickerPanelViewController*>(view->viewController());
            if (!found->isClosing()) return found;
        }
        return nullptr;
    }
    // Answers the open list panel with the row.
    void pickRow(int row) {
        auto* open = panel();
        ASSERT_TRUE(open);
        // Selects the row without animation, then confirms as the Done button would; settle lets
        // the panel close before the next step.
        open->pickerView()->selectRow(row, 0, false);
        open->done();
        settle();
    }
    void pickDate(Date date) {
        auto* open = panel();
        ASSERT_TRUE(open);
        open->datePicker()->setDate(date);
        open->done();
        settle();
    }
    // Dereferences the parse result, so the text must follow the pattern exactly.
    static Date at(const std::string& text) { return *parseDate(text, "yyyy-MM-dd HH:mm:ss"); }

    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<InputInnerDelegate> inner;
};

// ---- Edit ------------------------------------------------------------------------------

TEST_F(InputControlsTest, TheHighlightRuleColoursTheTextFromTheStart) {
    struct Case {
        const char* xml;
        bool red;
    };
    // "1" and "yes" colour the text red as soon as it is shown; "0", no rule, an unknown
    // expression, and "1" together with l="l" all leave it uncoloured.
    const Case cases[] = {
        {R"(<f><e i="e" vi="1" v="12" focus="1"/></f>)", true},
        {R"(<f><e i="e" vi="1" v="12" focus="yes"/></f>)", true},
        {R"(<f><e i="e" vi="1" v="12" focus="0"/></f>)", false},
        {R"(<f><e i="e" vi="1" v="12"/></f>)", false},
        {R"(<f><e i="e" vi="1" v="12" focus="1" l="l"/></f>)", false},
        {R"(<f><e i="e" vi="1" v="12" focus="le:nothing"/></f>)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        auto page = show(c.xml);
        auto edit = ctrl<CEditRT>(*page, "e");
        ASSERT_TRUE(edit);
        EXPECT_EQ(inputIsColor(edit->m_edit()->textColor(), UIColor::redColor()), c.red);
        // Each case's page is removed, so the next show holds only its own control "e".
        page->removeFromSuperview();
    }
}

TEST_F(InputControlsTest, AnExpressionHighlightFollowsEveryKeystrokeAndStaysRed) {
    // The rule is an expression on the field's own number: 1 when it is above 10.
    auto page = show(R"(<f>
      <le i="big">{if}{$n# gt 10}{1}{else}{0}}</le>
      <e i="n" k="n" vi="1" focus="le:big"/>
    </f>)");
    auto edit = ctrl<CEditRT>(*page, "n");
    ASSERT_TRUE(edit && edit->m_edit()->becomeFirstResponder());
    const auto red = UIColor::redColor();
    Keyboard::type("5");
    // 5 is not above 10, so the text is not red yet.
    EXPECT_FALSE(inputIsColor(edit->m_edit()->textColor(), red));
    Keyboard::type("0");
    EXPECT_TRUE(inputIsColor(edit->m_edit()->textColor(), red)) << "50 is above 10";
    // The text goes back to "5", which fails the rule, yet the red is not taken away.
    Keyboard::deleteBackward();
    EXPECT_EQ(edit->GetText(kRTValueSheet), "5");
    EXPECT_TRUE(inputIsColor(edit->m_edit()->textColor(), red)) << "once red, it stays red";
}

TEST_F(InputControlsTest, SettingTheTextFiresNothingAndOnlyReloadHighlights) {
    auto page = show(R"(<f>
      <le i="big">{if}{$n# gt 10}{1}{else}{0}}</le>
      <e i="n" k="n" vi="1" focus="le:big" onchange="1:c" onvaluechange="1:vc"/>
    </f>)");
    auto edit = ctrl<CEditRT>(*page, "n");
    ASSERT_TRUE(edit);
    screen->clear();
    // Setting the text from code fills the field at once, but fires no On event and leaves the
    // colour alone although 50 passes the rule.
    edit->SetText("50", kRTValueSheet);
    EXPECT_EQ(edit->m_edit()->text(), "50");
    EXPECT_FALSE(inputIsColor(edit->m_edit()->textColor(), UIColor::redColor()));
    EXPECT_TRUE(screen->whats("On").empty());
    // Reload evaluates the highlight again, still without firing events.
    edit->Reload();
    EXPECT_TRUE(inputIsColor(edit->m_edit()->textColor(), UIColor::redColor()));
    EXPECT_TRUE(screen->whats("On").empty());
}

TEST_F(InputControlsTest, ADisabledEditShowsGreyTextWithoutPlaceholderAndTakesNoTouches) {
    auto page = show(R"(<f><e i="e" vi="1" v="固定" rd="1"/><e i="f" vi="1"/></f>)");
    auto disabled = ctrl<CEditRT>(*page, "e");
    auto enabled = ctrl<CEditRT>(*page, "f");
    ASSERT_TRUE(disabled && enabled);
    EXPECT_TRUE(
        inputIsColor(disabled->m_edit()->textColor(), UIColorExtend::colorWithHex(0x95A5A6)));
    EXPECT_EQ(disabled->m_edit()->placeholder(), "");
    EXPECT_FALSE(disabled->isUserInteractionEnabled());
    EXPECT_EQ(enabled->m_edit()->placeholder(), "请输入");
    EXPECT_TRUE(enabled->isUserInteractionEnabled());
    // A tap on the disabled field starts no editing.
    const auto result = HostScript::run("tap text \"固定\"\n", window.get());
    EXPECT_FALSE(disabled->m_edit()->isEditing());
    (void)result;
}

TEST_F(InputControlsTest, EachKeystrokeIsAValueChangeAndEachEditingSessionWithChangesOneChange) {
    auto page = show(R"(<f><e i="e" k="e" vi="1" onchange="1:c" onvaluechange="1:vc"/></f>)");
    auto edit = ctrl<CEditRT>(*page, "e");
    ASSERT_TRUE(edit);
    edit->setM_ctrlinnerdelegate(inner);
    screen->clear();
    // A session without changes fires nothing.
    ASSERT_TRUE(edit->m_edit()->becomeFirstResponder());
    // While editing, the page names this edit as its current control, and ending the session
    // clears it.
    EXPECT_EQ(page->m_currentctrl(), edit);
    edit->ResignFirstResponder();
    EXPECT_TRUE(screen->whats("On").empty());
    EXPECT_FALSE(page->m_currentctrl());
    // Typing three characters, then Done.
    ASSERT_TRUE(edit->m_edit()->becomeFirstResponder());
    Keyboard::type("abc");
    // Each typed character is one value change at once; the change event waits for the end of the
    // session.
    EXPECT_EQ(screen->count("OnValueChange"), 3u);
    EXPECT_EQ(screen->count("OnChange"), 0u);
    EXPECT_EQ(edit->GetText(kRTValueSheet), "abc") << "written back at once";
    // Return ends the session, which fires its single change.
    Keyboard::pressReturn();
    EXPECT_FALSE(edit->m_edit()->isEditing());
    EXPECT_EQ(screen->count("OnChange"), 1u);
    // The inner delegate hears the text after each keystroke, so each entry is one character
    // longer than the last.
    EXPECT_EQ(inner->heard, (std::vector<std::string>{"edit a", "edit ab", "edit abc"}));
    // Another session without changes: still one change event.
    ASSERT_TRUE(edit->m_edit()->becomeFirstResponder());
    edit->ResignFirstResponder();
    EXPECT_EQ(screen->count("OnChange"), 1u);
}

TEST_F(InputControlsTest, NumberEditsTypeOnTheirKeypads) {
    // Creates the shared keypad that number fields attach to; TearDown releases it.
    CCustomNumberKeyBoard::initCustomNumberKeyBoard();
    auto page = show(R"(<f><e i="n" vi="1" l="n" m="3" onvaluechange="1:vc"/>
                          <e i="d" vi="1" l="nd"/><e i="t" vi="1"/></f>)");
    auto whole = ctrl<CEditRT>(*page, "n");
    auto decimal = ctrl<CEditRT>(*page, "d");
    auto text = ctrl<CEditRT>(*page, "t");
    ASSERT_TRUE(whole && decimal && text);
    auto wholeField = std::dynamic_pointer_cast<CNumberTextField>(whole->m_edit());
    auto decimalField = std::dynamic_pointer_cast<CNumberTextField>(decimal->m_edit());
    ASSERT_TRUE(wholeField && decimalField);
    // "n" gives keypad type 1004 and "nd" type 4, while a plain edit keeps the platform keyboard.
    EXPECT_EQ(wholeField->numberKeyBoardType(), 1004);
    EXPECT_EQ(decimalField->numberKeyBoardType(), 4);
    EXPECT_FALSE(std::dynamic_pointer_cast<CNumberTextField>(text->m_edit()));
    EXPECT_EQ(text->m_edit()->keyboardType(), UIKeyboardTypeDefault);

    // The page hands the whole-number field to the keypad; its keys type, within the limit.
    ASSERT_TRUE(wholeField->becomeFirstResponder());
    const auto keypad = CCustomNumberKeyBoard::sharedKeyBoard();
    ASSERT_TRUE(keypad);
    EXPECT_EQ(keypad->textField(), wholeField);
    screen->clear();
    // Zero has a button of its own, so digit d presses digitBtns()[d - 1].
    for (int digit : {0, 7, 2, 5}) {
        if (digit == 0) {
            keypad->zeroBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        } else {
            keypad->digitBtns()[size_t(digit - 1)]->sendActionsForControlEvents(
                UIControlEventTouchUpInside);
        }
    }
    // The leading zero goes, and the fourth digit is refused by the greatest length of 3.
    EXPECT_EQ(whole->GetText(kRTValueSheet), "725");
    EXPECT_EQ(screen->count("OnValueChange"), 4u) << "0, 7, 72, 725";
    // Deleting goes through the keypad, not through the platform keyboard.
    keypad->deleteChar();
    EXPECT_EQ(whole->GetText(kRTValueSheet), "72") << "deleting is always accepted";
    // Text the platform puts in (a paste) is written back as well.
    Keyboard::type("9");
    EXPECT_EQ(whole->GetText(kRTValueSheet), "729");
}

TEST_F(InputControlsTest, NumberEditsTakeOnlyWhatTheirKeypadsType) {
    // Keys and pastes from a desktop keyboard or a script reach a number edit through its
    // keypad: a character without a key there (letters, signs, a second ".", full-width
    // digits) types nothing, and a paste goes in key by key only when every character has a
    // key. What the field then holds is the value the control submits.
    CCustomNumberKeyBoard::initCustomNumberKeyBoard();
    enum class How { Type, Paste, Delete, Clear };
    struct Case {
        const char* id;  // "n" whole number (greatest length 6), "d" decimal
        const char* start;
        How how;
        const char* keys;
        const char* holds;
    };
    // Worked cases: typing "1.5" into the whole-number field gives "15", since "." has no key
    // there; pasting "2x" onto "3" leaves "3", because one character without a key refuses the
    // whole paste; typing "3.5.1" into the decimal field gives "3.51", the second "." typing
    // nothing; pasting ".5" onto "1." keeps "1.", as the result would hold two dots.
    const Case cases[] = {
        {"n", "", How::Type, "2x", "2"},           {"n", "", How::Type, "5a", "5"},
        {"n", "", How::Type, "-3+", "3"},          {"n", "", How::Type, "1.5", "15"},
        {"n", "", How::Type, "１２", ""},          {"n", "", How::Type, "数量12", "12"},
        {"n", "", How::Type, "07", "7"},  // the leading zero goes, as on the keypad
        {"n", "", How::Type, "1234567", "123456"}, {"n", "3", How::Paste, "12", "312"},
        {"n", "3", How::Paste, "2x", "3"},         {"n", "3", How::Paste, "1.5", "3"},
        {"n", "", How::Paste, "-5", ""},           {"n", "3", How::Paste, "１２", "3"},
        {"n", "", How::Paste, "007", "7"},         {"n", "35", How::Delete, "", "3"},
        {"n", "5", How::Delete, "", "0"},  // an emptied number field shows 0
        {"n", "35", How::Clear, "", "0"},          {"d", "", How::Type, "45.5", "45.5"},
        {"d", "", How::Type, "3.5.1", "3.51"},     {"d", "", How::Type, ".5", ".5"},
        {"d", "", How::Type, "0.25", "0.25"},      {"d", "", How::Type, "-2", "2"},
        {"d", "", How::Type, "5a", "5"},           {"d", "", How::Type, "１.５", "."},
        {"d", "", How::Type, "1,5e3", "153"},      {"d", "", How::Paste, "45.5", "45.5"},
        {"d", "", How::Paste, "4.5.5", ""},        {"d", "1.", How::Paste, ".5", "1."},
        {"d", "1.", How::Paste, "5", "1.5"},       {"d", "", How::Paste, "5a", ""},
        {"d", "", How::Paste, "-1", ""},           {"d", "", How::Paste, " 12", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " \"" + c.start + "\" " +
                     (c.how == How::Paste    ? "paste"
                      : c.how == How::Delete ? "delete"
                      : c.how == How::Clear  ? "clear"
                                             : "type") +
                     " \"" + c.keys + "\"");
        // Each case gets a fresh page, so no earlier text or focus carries over.
        auto page = show(R"(<f><e i="n" k="quantity" vi="1" l="n" m="6"/>
                              <e i="d" k="price" vi="1" l="nd" m="9"/></f>)");
        auto edit = ctrl<CEditRT>(*page, c.id);
        ASSERT_TRUE(edit);
        // The start text is set from code before editing, without going through the keypad.
        edit->SetText(std::string(c.start), kRTValueSheet);
        ASSERT_TRUE(edit->m_edit()->becomeFirstResponder());
        // The keypad goes into the keyboard once the keyboard is up.
        settle(0.1);
        const auto keypad = CCustomNumberKeyBoard::sharedKeyBoard();
        ASSERT_TRUE(keypad && keypad->customKeyboardView()->superview());
        switch (c.how) {
            case How::Type:
                EXPECT_TRUE(Keyboard::type(c.keys));
                break;
            case How::Paste:
                EXPECT_TRUE(Keyboard::paste(c.keys));
                break;
            case How::Delete:
                EXPECT_TRUE(Keyboard::deleteBackward());
                break;
            case How::Clear:
                EXPECT_TRUE(Keyboard::clear());
                break;
        }
        // The field, the submitted value and the attribute's stored text must all agree.
        EXPECT_EQ(edit->m_edit()->text(), c.holds);
        EXPECT_EQ(edit->GetText(kRTValueSheet), c.holds) << "the value submitted";
        EXPECT_EQ(edit->m_att()->m_szText().value_or(""), c.holds);
        // Editing ends and the page is removed before the next case shows its own.
        edit->ResignFirstResponder();
        settle();
        page->removeFromSuperview();
    }
}

TEST_F(InputControlsTest, TheGreatestLengthBoundsTheResultWhateverTheRangeReplaced) {
    struct Case {
        const char* text;
        NSRange range;
        const char* replacement;
        int max;
        bool accepted;
    };
    // The cases fit this count, in characters: the text's length, minus the replaced range, plus
    // the replacement. "abc" with its first two characters replaced by "xyz" gives 3 - 2 + 3 = 4,
    // over 3, so it is refused; "中文" plus one character gives 3, which is allowed.
    const Case cases[] = {
        {"", {0, 0}, "a", 0, true},             // no "m": no limit
        {"abcdefghij", {10, 0}, "k", 0, true},  // no limit however long
        {"ab", {2, 0}, "c", 3, true},
        {"abc", {3, 0}, "d", 3, false},
        {"ab", {2, 0}, "xyz", 3, false},  // a paste cannot pass the limit
        {"ab", {2, 0}, "x", 3, true},
        {"abc", {1, 1}, "x", 3, true},  // replacing one character
        {"abc", {0, 2}, "xyz", 3, false},
        {"abc", {2, 1}, "", 3, true},     // backspace at the limit
        {"abc", {0, 3}, "", 3, true},     // deleting a selection
        {"abcd", {3, 1}, "", 3, true},    // deleting above the limit (set from code)
        {"中文", {2, 0}, "字", 3, true},  // counted in characters, not bytes
        {"中文字", {3, 0}, "a", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.replacement);
        EXPECT_EQ(CEditRT::acceptsChange(c.text, c.range, c.replacement, c.max), c.accepted);
    }
    // Typed through the keyboard: the fourth character is refused.
    auto page = show(R"(<f><e i="e" vi="1" m="3"/><t i="t" vi="1" m="3"/></f>)");
    auto edit = ctrl<CEditRT>(*page, "e");
    ASSERT_TRUE(edit && edit->m_edit()->becomeFirstResponder());
    // The fourth typed character is refused, so "d" never arrives.
    Keyboard::type("abcd");
    EXPECT_EQ(edit->GetText(kRTValueSheet), "abc");
    // The edit area keeps the same limit through its own "m".
    auto area = ctrl<CEditAreaRT>(*page, "t");
    ASSERT_TRUE(area && area->m_edit()->becomeFirstResponder());
    Keyboard::type("wxyz");
    EXPECT_EQ(area->GetText(kRTValueSheet), "wxy");
}

TEST_F(InputControlsTest, ACopyKeepsTheExpressionsAndTheEditsOwnFields) {
    // The visibility, disable and N/A attributes hold expressions, and the copy must keep their
    // text, not an evaluated result.
    auto model = parse(R"(<f><e i="e" vi="$a# = 1" rd="$b# = 2" na="$c# = 3" m="9" focus="1" l="n"/>
                          <t i="t" vi="$a# = 1" rd="1" na="0" m="7"/></f>)");
    auto edit = std::dynamic_pointer_cast<CEditRTAtt>(inputAttOfID(*model, "e"));
    auto area = std::dynamic_pointer_cast<CEditAreaRTAtt>(inputAttOfID(*model, "t"));
    ASSERT_TRUE(edit && area);
    auto editCopy = std::dynamic_pointer_cast<CEditRTAtt>(edit->copyWithZone());
    auto areaCopy = std::dynamic_pointer_cast<CEditAreaRTAtt>(area->copyWithZone());
    ASSERT_TRUE(editCopy && areaCopy);
    EXPECT_EQ(editCopy->m_szVisible(), "$a# = 1");
    EXPECT_EQ(editCopy->m_szDisable(), "$b# = 2");
    EXPECT_EQ(editCopy->m_szNA(), "$c# = 3");
    EXPECT_EQ(editCopy->m_nMaxlength(), 9);
    EXPECT_EQ(editCopy->m_szFoucus(), "1");
    EXPECT_EQ(editCopy->m_szNumtype(), "n");
    EXPECT_EQ(areaCopy->m_szVisible(), "$a# = 1");
    // The area's own literal values carry over as well.
    EXPECT_EQ(areaCopy->m_szDisable(), "1");
    EXPECT_EQ(areaCopy->m_szNA(), "0");
    EXPECT_EQ(areaCopy->m_nMaxlength(), 7);
}

// ---- Edit area -------------------------------------------------------------------------

TEST_F(InputControlsTest, TheEditAreaNarrowsForItsFinishButtonWhileEditing) {
    auto page = show(R"(<f><t i="t" k="t" c="备注" vi="1" onchange="1:c"/></f>)");
    auto area = ctrl<CEditAreaRT>(*page, "t");
    ASSERT_TRUE(area);
    // Resting height: three lines of 14-point system text within 200 wide, plus one content margin
    // above and one below.
    const CGFloat line = NSStringExtend::stringSizeWithFont(
                             "str\nstr\nstr", UIFont::systemFontOfSize(14), CGSizeMake(200, 100))
                             .height;
    EXPECT_EQ(area->frame().size.height,
              line + 2 * CRichTextUnitCtrl::marginSizeForContent().height);
    const CGRect resting = area->m_editAreaFrame();
    EXPECT_EQ(area->m_edit()->frame(), resting);
    EXPECT_FALSE(area->m_label()->isHidden());
    EXPECT_TRUE(area->m_finishbtn()->isHidden());

    // Editing hides the placeholder label and shows the finish button, taking 50 from the field's
    // width while keeping its origin.
    ASSERT_TRUE(area->m_edit()->becomeFirstResponder());
    EXPECT_EQ(page->m_currentctrl(), area);
    EXPECT_TRUE(area->m_label()->isHidden());
    EXPECT_FALSE(area->m_finishbtn()->isHidden());
    EXPECT_EQ(area->m_finishbtn()->titleForState(UIControlStateNormal), "确定");
    EXPECT_EQ(area->m_edit()->frame().size.width, resting.size.width - 50);
    EXPECT_EQ(area->m_edit()->frame().origin, resting.origin);
    Keyboard::type("货架整洁");
    screen->clear();
    // The finish button ends editing as Return does on the one-line edit: it restores the resting
    // frame and fires one change.
    area->m_finishbtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(area->m_edit()->isEditing());
    EXPECT_EQ(area->m_edit()->frame(), resting);
    EXPECT_TRUE(area->m_finishbtn()->isHidden());
    EXPECT_TRUE(area->m_label()->isHidden()) << "the text hides the placeholder";
    EXPECT_EQ(screen->count("OnChange"), 1u);
    EXPECT_EQ(area->GetText(kRTValueSheet), "货架整洁");
    // An emptied area shows its placeholder again.
    area->SetText("", kRTValueSheet);
    EXPECT_FALSE(area->m_label()->isHidden());
}

TEST_F(InputControlsTest, ADisabledEditAreaScrollsButCannotBeEdited) {
    auto page = show(R"(<f><t i="t" vi="1" rd="1" v="一&#10;二&#10;三&#10;四&#10;五"/></f>)");
    auto area = ctrl<CEditAreaRT>(*page, "t");
    ASSERT_TRUE(area);
    // The control keeps its touches, and only the text view refuses editing and focus.
    EXPECT_TRUE(area->isUserInteractionEnabled()) << "it keeps its touches to scroll";
    EXPECT_FALSE(area->m_edit()->isEditable());
    EXPECT_FALSE(area->m_edit()->becomeFirstResponder());
    // A disabled area shows no placeholder text.
    EXPECT_EQ(area->m_label()->text(), "");
}

// ---- Combo box -------------------------------------------------------------------------

TEST_F(InputControlsTest, TheComboReportsKeyOrTextByWhoAsks) {
    struct Case {
        const char* xml;
        const char* title;
        bool grey;
        const char* sheet;   // value type 2
        const char* lookup;  // value type 0
    };
    // "in" picks an option by zero-based index, so "in=1" shows the second, "二", and an index out
    // of range leaves the grey placeholder. Without "in", even with a "tv" that does not parse,
    // the placeholder stays. "tv" changes what the sheet and lookup value types return, as each
    // row shows.
    const Case cases[] = {
        {R"(<f><s i="s" vi="1"><o v="k1">一</o><o v="k2">二</o></s></f>)", "--请选择--", true, "",
         ""},
        {R"(<f><s i="s" vi="1" in="1"><o v="k1">一</o><o v="k2">二</o></s></f>)", "二", false, "k2",
         "k2"},
        {R"(<f><s i="s" vi="1" in="0" tv="A,2"><o v="k1">一</o><o v="k2">二</o></s></f>)", "一",
         false, "k1", "一"},
        {R"(<f><s i="s" vi="1" in="0" tv="C,2;A,9"><o v="k1">一</o></s></f>)", "一", false, "一",
         ""},
        {R"(<f><s i="s" vi="1" in="7"><o v="k1">一</o></s></f>)", "--请选择--", true, "", ""},
        // Its own "--请选择--" item: no extra placeholder, and "in" counts one further.
        {R"(<f><s i="s" vi="1" in="0"><o v="-1">--请选择--</o><o v="k1">一</o><o v="k2">二</o></s></f>)",
         "一", false, "k1", "k1"},
        {R"(<f><s i="s" vi="1" tv="bad;;A"><o v="k1">一</o></s></f>)", "--请选择--", true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        auto page = show(c.xml);
        auto combo = ctrl<CComboBoxRT>(*page, "s");
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->m_ddbtn()->title(), c.title);
        EXPECT_EQ(inputIsColor(combo->m_ddbtn()->fontColor(), UIColor::lightGrayColor()), c.grey);
        EXPECT_EQ(combo->GetText(kRTValueSheet), c.sheet);
        EXPECT_EQ(combo->GetText(kRTValueLookup), c.lookup);
        page->removeFromSuperview();
    }
    auto page =
        show(R"(<f><s i="s" vi="1" in="0"><o v="-1">--请选择--</o><o v="k1">一</o></s></f>)");
    // The page's own placeholder item plus one option: no extra placeholder is added, so the list
    // has two items.
    EXPECT_EQ(ctrl<CComboBoxRT>(*page, "s")->att()->m_arDropdownlist().size(), 2u);
}

TEST_F(InputControlsTest, SettingAComboChoosesByKeyThenTextElseThePlaceholder) {
    auto page = show(R"(<f><s i="s" vi="1"><o v="k1">一</o><o v="k2">二</o></s></f>)");
    auto combo = ctrl<CComboBoxRT>(*page, "s");
    ASSERT_TRUE(combo);
    struct Case {
        const char* text;
        const char* title;
        const char* value;
    };
    // A value matching a key wins, then one matching a shown text; anything else, the placeholder
    // text included, shows the placeholder and reports an empty value.
    const Case cases[] = {
        {"k2", "二", "k2"},
        {"一", "一", "k1"},
        {"三", "--请选择--", ""},
        {"k1", "一", "k1"},
        {"--请选择--", "--请选择--", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        combo->SetText(c.text, kRTValueSheet);
        EXPECT_EQ(combo->m_ddbtn()->title(), c.title);
        EXPECT_EQ(combo->GetText(kRTValueSheet), c.value);
        // With rows present, nothing is ever held as pending text.
        EXPECT_FALSE(combo->att()->m_szTmptext());
    }
}

// The original list keeps items of its own: a pick checks only the shown items. A copy holds
// copies of both lists' items and not the pending text; a missing text chooses the first item.
TEST_F(InputControlsTest, TheOriginalListAndACopyKeepTheirOwnItems) {
    auto model = parse(R"(<f><s i="s" k="s" vi="1" in="0"><o v="k1">一</o><o v="k2">二</o></s>
                          <s i="n" k="n" vi="1" ds="shops"/></f>)");
    auto combo = std::dynamic_pointer_cast<CComboBoxRTAtt>(inputAttOfID(*model, "s"));
    ASSERT_TRUE(combo);
    const auto checked = [](const CDropDownList& list) {
        std::string marks;
        for (const auto& item : list) marks += item->m_nCheck() == 1 ? '1' : '0';
        return marks;
    };
    // The shown list gets a placeholder in front, so "in=0" checks item 1; the original list has
    // no placeholder and stays unchecked.
    EXPECT_EQ(checked(combo->m_arDropdownlist()), "010");
    EXPECT_EQ(checked(combo->m_arOrigdropdownlist()), "00");
    std::string text;
    // Index 2 of the shown list is "二", and choosing it marks only the shown list.
    EXPECT_TRUE(combo->chooseItemAtIndex(2, &text));
    EXPECT_EQ(checked(combo->m_arOrigdropdownlist()), "00");

    const auto copy = std::dynamic_pointer_cast<CComboBoxRTAtt>(combo->copyWithZone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->m_arDropdownlist().size(), 3u);
    // The pointers differ, so the copy holds items of its own.
    EXPECT_NE(copy->m_arDropdownlist()[2], combo->m_arDropdownlist()[2]);
    EXPECT_NE(copy->m_arOrigdropdownlist()[0], combo->m_arOrigdropdownlist()[0]);
    EXPECT_EQ(copy->GetText(kRTValueSheet), "k2");
    copy->SetText(std::nullopt, kRTValueSheet);
    EXPECT_EQ(checked(copy->m_arDropdownlist()), "100") << "no text: the first item";
    // The original still has index 2 chosen, so clearing the copy did not reach its items.
    EXPECT_EQ(checked(combo->m_arDropdownlist()), "001");

    auto pending = std::dynamic_pointer_cast<CComboBoxRTAtt>(inputAttOfID(*model, "n"));
    ASSERT_TRUE(pending);
    // With no rows yet, "s7" becomes pending text.
    pending->SetText("s7", kRTValueSheet);
    const auto pendingCopy = std::dynamic_pointer_cast<CComboBoxRTAtt>(pending->copyWithZone());
    // The copy leaves the pending text behind, so it reports no value.
    EXPECT_FALSE(pendingCopy->m_szTmptext());
    EXPECT_EQ(pendingCopy->GetText(kRTValueSheet), "");
}

TEST_F(InputControlsTest, AValueBeforeTheRowsIsPendingUntilTheyCome) {
    auto page = show(R"(<f><s i="s" k="s" vi="1" ds="shops" bk="id" kn="name"/></f>)");
    auto combo = ctrl<CComboBoxRT>(*page, "s");
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->att()->m_arDropdownlist().empty());
    EXPECT_EQ(combo->m_ddbtn()->title(), "");
    // With no rows, the value waits as pending text; both value types report it, and it is shown
    // as the title.
    combo->SetText("s7", kRTValueSheet);
    EXPECT_EQ(combo->att()->m_szTmptext(), "s7");
    EXPECT_EQ(combo->GetText(kRTValueSheet), "s7");
    EXPECT_EQ(combo->GetText(kRTValueLookup), "s7");
    EXPECT_EQ(combo->m_ddbtn()->title(), "s7");
    // The rows arrive: the list is rebuilt and the pending text set again.
    combo->att()->setM_arDropdownlist(
        {CDropDownListKv::initWithKey("s1", "一店"), CDropDownListKv::initWithKey("s7", "七店")});
    // Setting the pending text again after the rows arrive resolves it to its row's text and
    // clears the pending text.
    combo->SetText(*combo->att()->m_szTmptext(), kRTValueSheet);
    EXPECT_EQ(combo->m_ddbtn()->title(), "七店");
    EXPECT_EQ(combo->GetText(kRTValueSheet), "s7");
    EXPECT_FALSE(combo->att()->m_szTmptext());
}

TEST_F(InputControlsTest, AChoiceMadeWhileAValueIsPendingIsKeptWhenTheLoadEnds) {
    // A value came before the rows and waits for them; the rows are shown and the person
    // picks another store before the load sets the waiting value: the pick is the value, and
    // the load's end (which chooses a pending text over the list) keeps it.
    auto page = show(R"(<f><s i="s" k="s" vi="1" ds="shops" bk="id" kn="name"/></f>)");
    auto combo = ctrl<CComboBoxRT>(*page, "s");
    ASSERT_TRUE(combo);
    combo->SetText("s7", kRTValueSheet);
    ASSERT_EQ(combo->att()->m_szTmptext(), "s7");
    combo->att()->setM_arDropdownlist(
        {CDropDownListKv::initWithKey("s1", "一店"), CDropDownListKv::initWithKey("s7", "七店")});
    combo->m_ddbtn()->btnClick();
    ASSERT_TRUE(panel());
    // Row 0 is the placeholder, so row 1 is "s1", not the pending "s7".
    pickRow(1);
    EXPECT_EQ(combo->m_ddbtn()->title(), "一店");
    EXPECT_EQ(combo->GetText(kRTValueSheet), "s1");
    EXPECT_FALSE(combo->att()->m_szTmptext()) << "the pick replaces the waiting value";
    // Sheet gathering reports the pick as well, under key "s".
    const auto sheet = page->m_attribute()->GetAllKeyValueForSheet(false, false);
    EXPECT_EQ(sheet->kvPairAtKey(Value("s"))->idValue().stringValue(), "s1");
}

TEST_F(InputControlsTest, AViewBuiltWhileAValueIsPendingShowsNoTitleUntilTheRowsCome) {
    // A value set before the rows came (a previous sheet, another page's key) is what the
    // combo reports; a view built while it is pending starts without a title, since the
    // value is a key and not a shown text, and shows the choice once the rows arrive.
    auto model = parse(R"(<f><s i="s" k="s" vi="1" ds="shops" bk="id" kn="name"/>
                          <s i="n" k="n" vi="1" ds="shops"/>
                          <s i="p" k="p" vi="1" ds="shops"/></f>)");
    auto pending = std::dynamic_pointer_cast<CComboBoxRTAtt>(inputAttOfID(*model, "s"));
    auto placeholder = std::dynamic_pointer_cast<CComboBoxRTAtt>(inputAttOfID(*model, "p"));
    ASSERT_TRUE(pending && placeholder);
    // The values are set on the model before any view exists.
    pending->SetText("s7", kRTValueSheet);
    // Rows that came back empty leave the placeholder alone, unchosen; a value is pending.
    placeholder->setM_arDropdownlist({});
    placeholder->SetText("s9", kRTValueSheet);
    // The views are built from a model that already holds these values.
    auto page = showModel(model);
    auto combo = ctrl<CComboBoxRT>(*page, "s");
    auto empty = ctrl<CComboBoxRT>(*page, "n");
    auto withList = ctrl<CComboBoxRT>(*page, "p");
    ASSERT_TRUE(combo && empty && withList);
    EXPECT_EQ(combo->GetText(kRTValueSheet), "s7");
    EXPECT_EQ(combo->m_ddbtn()->title(), "") << "no list: no title";
    EXPECT_EQ(empty->m_ddbtn()->title(), "") << "no list and no value: no title";
    EXPECT_EQ(withList->m_ddbtn()->title(), "s9") << "a list without a choice shows the value";
    // The rows arrive and the value is set again: its shown text.
    combo->att()->setM_arDropdownlist(
        {CDropDownListKv::initWithKey("s1", "一店"), CDropDownListKv::initWithKey("s7", "七店")});
    combo->SetText(*combo->att()->m_szTmptext(), kRTValueSheet);
    EXPECT_EQ(combo->m_ddbtn()->title(), "七店");
    // The page is built again: the choice shows at once.
    page->removeFromSuperview();
    // The second build reads the resolved choice from the model.
    page = showModel(model);
    EXPECT_EQ(ctrl<CComboBoxRT>(*page, "s")->m_ddbtn()->title(), "七店");
}

TEST_F(InputControlsTest, WithOnlyThePlaceholderAValueIsPendingWhileTheButtonKeepsThePlaceholder) {
    auto page = show(R"(<f><s i="s" k="s" vi="1" ds="shops"/></f>)");
    auto combo = ctrl<CComboBoxRT>(*page, "s");
    ASSERT_TRUE(combo);
    // Rows that came back empty: the placeholder alone, chosen.
    combo->att()->setM_arDropdownlist({});
    // Setting the placeholder text with empty rows chooses the placeholder and leaves nothing
    // pending.
    combo->SetText(CComboBoxRTAtt::kPlaceholderText, kRTValueSheet);
    EXPECT_EQ(combo->m_ddbtn()->title(), "--请选择--");
    EXPECT_FALSE(combo->att()->m_szTmptext());
    // A key that is not in the list is reported as the value but never shown.
    combo->SetText("s7", kRTValueSheet);
    EXPECT_EQ(combo->GetText(kRTValueSheet), "s7");
    EXPECT_EQ(combo->m_ddbtn()->title(), "--请选择--");
    // Setting the placeholder text again clears the value.
    combo->SetText(CComboBoxRTAtt::kPlaceholderText, kRTValueSheet);
    EXPECT_EQ(combo->GetText(kRTValueSheet), "");
}

TEST_F(InputControlsTest, PickingInTheListPanelFiresAChangeOnlyForADifferentItem) {
    auto page =
        show(R"(<f><s i="s" k="s" vi="1" onchange="1:c"><o v="k1">一</o><o v="k2">二</o></s></f>)");
    auto combo = ctrl<CComboBoxRT>(*page, "s");
    ASSERT_TRUE(combo);
    combo->setM_ctrlinnerdelegate(inner);
    screen->clear();
    combo->m_ddbtn()->btnClick();
    auto* open = panel();
    ASSERT_TRUE(open);
    // The panel's rows are the placeholder plus the two options, and row 0 is chosen before any
    // pick.
    EXPECT_EQ(open->pickerPanelType(), PickerPanelTypeList);
    EXPECT_EQ(open->pickerView()->selectedRowInComponent(0), 0) << "the placeholder is chosen";
    EXPECT_EQ(combo->numberOfRowInPickerPanelViewController(*open), 3);
    EXPECT_EQ(combo->pickerPanelViewControllerTitleForRow(*open, 2, 0), "二");
    pickRow(2);
    EXPECT_EQ(combo->m_ddbtn()->title(), "二");
    // A real choice turns the title from grey to black.
    EXPECT_TRUE(inputIsColor(combo->m_ddbtn()->fontColor(), UIColor::blackColor()));
    EXPECT_EQ(combo->GetText(kRTValueSheet), "k2");
    EXPECT_EQ(screen->count("OnChange"), 1u);
    // The same item again: no event, the inner delegate hears that nothing changed.
    combo->m_ddbtn()->btnClick();
    ASSERT_TRUE(panel());
    // The panel opens on the current choice.
    EXPECT_EQ(panel()->pickerView()->selectedRowInComponent(0), 2);
    pickRow(2);
    EXPECT_EQ(screen->count("OnChange"), 1u);
    EXPECT_EQ(inner->heard, (std::vector<std::string>{"combo change k2", "combo same k2"}));
}

TEST_F(InputControlsTest, TheFullSheetCarriesTheComboList) {
    auto page = show(
        R"(<f><s i="s" k="shop" vi="1" in="0"><o v="k1">一</o></s><e i="e" k="e" vi="1" v="x"/></f>)");
    // The first argument decides whether the combo's extra key-value entries are gathered: the
    // full sheet has one under "shop", the plain sheet none.
    const auto full = page->m_attribute()->GetAllKeyValueForSheet(true, false);
    const auto plain = page->m_attribute()->GetAllKeyValueForSheet(false, false);
    EXPECT_EQ(full->kvPairAtKey(Value("shop"))->idValue().stringValue(), "k1");
    const auto extend = GetRTCtrlExtendKvFromKey(*full, "shop");
    ASSERT_TRUE(extend);
    EXPECT_EQ(extend->count(), 1u);
    EXPECT_EQ(GetRTCtrlExtendKvFromKey(*plain, "shop")->count(), 0u);
}

TEST_F(InputControlsTest, ValuesAreReadOnAnotherQueueWhileThePersonPicks) {
    auto page = show(R"(<f><s i="s" k="s" vi="1" in="0"><o v="k1">一</o><o v="k2">二</o></s>
                          <date i="d" k="d" vi="1" m="3" v="2024-03-05 08:00:00"/>
                          <g i="g" k="g" vi="1"><c c="a" ch="0"/><c c="b" ch="0"/></g></f>)");
    auto combo = ctrl<CComboBoxRT>(*page, "s");
    auto date = ctrl<CDateTimerRT>(*page, "d");
    auto group = ctrl<CSelectGroupRT>(*page, "g");
    ASSERT_TRUE(combo && date && group);
    // A data-source query gathers the values on the global queue meanwhile.
    auto seen = std::make_shared<std::atomic<int>>(0);
    const auto model = page->m_attribute();
    // Fifty readers each gather the whole sheet on the global queue, and each counts only if it
    // sees a complete combo key.
    for (int i = 0; i < 50; ++i) {
        DispatchQueue::global()->async([model, seen] {
            const auto sheet = model->GetAllKeyValueForSheet(true, false);
            const auto shop = sheet->kvPairAtKey(Value("s"))->idValue().stringValue();
            if (shop == "k1" || shop == "k2") seen->fetch_add(1);
        });
    }
    // The main thread changes the values while the readers run: even i picks row 1 ("k1"), odd i
    // picks row 2 ("k2").
    for (int i = 0; i < 50; ++i) {
        combo->pickerPanelViewControllerSelectedRowAtIndex(
            *std::make_shared<CPickerPanelViewController>(0), 1 + i % 2);
        group->SetText(i % 2 ? "a" : "a,b", kRTValueSheet);
        date->SetText(i % 2 ? "2024-03-06" : "10:00:00", kRTValueSheet);
    }
    {
        ExternalWork queries;
        // Waits up to 10 seconds for every reader to count; a reader that saw anything but k1 or
        // k2 never counts, so the wait would fail.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return seen->load() == 50; }, 10));
    }
    // The last i is 49, which is odd: row 2 for the combo and "a" for the group.
    EXPECT_EQ(combo->GetText(kRTValueSheet), "k2") << "the last pick, row 2";
    EXPECT_EQ(group->GetText(kRTValueSheet), "a");
}

// The dial, text-message and image values are written on the main thread and read by sheet
// gathering and data-source parameters on other queues; a read never sees half a value.
TEST_F(InputControlsTest, DialMessageAndImageValuesAreReadOnAnotherQueueWhileTheyChange) {
    auto page = show(R"(<f><d i="d" k="d" vi="1"/>
                          <sms i="m" k="m" vi="1" ct="111"/>
                          <i i="pic" k="pic" vi="1"><ic s="http://h/1.png"/></i></f>)");
    auto dial = ctrl<CDialRT>(*page, "d");
    auto message = ctrl<CRichTextCtrl>(*page, "m");
    auto image = ctrl<CRichTextCtrl>(*page, "pic");
    ASSERT_TRUE(dial && message && image);
    const auto recipient = std::dynamic_pointer_cast<CSMSRTAtt>(message->m_att());
    const auto pictures = std::dynamic_pointer_cast<CImageRTAtt>(image->m_att());
    ASSERT_TRUE(recipient && pictures);
    // Each change sets all three controls to one of two whole values.
    const auto change = [&](bool odd) {
        dial->SetText(std::string(odd ? "dial://111|1" : "dial://222|2"), kRTValueSheet);
        recipient->SetText(std::string(odd ? "111" : "222"), kRTValueSheet);
        pictures->SetText(std::string(odd ? "http://h/1.png" : "http://h/2.png|http://h/3.png"),
                          kRTValueSheet);
    };
    change(true);
    auto whole = std::make_shared<std::atomic<int>>(0);
    auto torn = std::make_shared<std::atomic<int>>(0);
    const auto model = page->m_attribute();
    constexpr int kReads = 50;
    for (int i = 0; i < kReads; ++i) {
        DispatchQueue::global()->async([model, recipient, pictures, whole, torn] {
            const auto sheet = model->GetAllKeyValueForSheet(true, false);
            const auto number = sheet->kvPairAtKey(Value("d"))->idValue().stringValue();
            const auto to = recipient->m_szPhoneNumber().value_or("");
            const auto urls = pictures->GetText(kRTValueSheet);
            // A read is whole only when each value equals one of its two forms; anything else
            // counts as torn.
            const bool ok = (number == "dial://111|1" || number == "dial://222|2") &&
                            (to == "111" || to == "222") &&
                            (urls == "http://h/1.png" || urls == "http://h/2.png|http://h/3.png");
            (ok ? whole : torn)->fetch_add(1);
        });
    }
    // 200 alternating changes run while the readers do; the last, i = 199, is odd, so the odd
    // values remain.
    for (int i = 0; i < 200; ++i) change(i % 2 != 0);
    {
        ExternalWork queries;
        // Waits until all 50 readers have finished, whole or torn.
        ASSERT_TRUE(
            RunLoop::main().runUntil([&] { return whole->load() + torn->load() == kReads; }, 10));
    }
    EXPECT_EQ(torn->load(), 0);
    EXPECT_EQ(dial->GetText(kRTValueSheet), "dial://111|1") << "the last value";
    EXPECT_EQ(recipient->m_szPhoneNumber(), "111");
    EXPECT_EQ(pictures->m_arImageUrls(), (RTTextList{"http://h/1.png"}));
}

// ---- Select group ----------------------------------------------------------------------

TEST_F(InputControlsTest, ASelectGroupReportsItsChosenTexts) {
    struct Case {
        const char* xml;
        int type;
        const char* set;  // nullptr: not set
        const char* value;
    };
    const char* checks =
        R"(<f><g i="g" k="g" vi="1"><c c="a" ch="0"/><c c="b" ch="0"/><c c="c" ch="0"/></g></f>)";
    const char* radios =
        R"(<f><g i="g" k="g" vi="1"><r c="a" ch="0"/><r c="b" ch="1"/><r c="c" ch="0"/></g></f>)";
    // Type 4 is a check group and type 5 a radio group. Set texts come back in item order, so
    // "c,a" gives "a,c"; unknown texts are dropped; a radio group set to an unknown text chooses
    // none; an unset radio group reports the item marked ch="1".
    const Case cases[] = {
        {checks, 4, nullptr, ""},
        {checks, 4, "c,a", "a,c"},
        {checks, 4, "a,zz,b", "a,b"},
        {checks, 4, "", ""},
        {radios, 5, nullptr, "b"},
        {radios, 5, "c", "c"},
        {radios, 5, "zz", ""},
        // The last child's name decides the type.
        {R"(<f><g i="g" vi="1"><r c="a" ch="1"/><r c="b" ch="1"/><c c="c" ch="0"/></g></f>)", 4,
         nullptr, "a,b"},
        {R"(<f><g i="g" vi="1"><c c="a" ch="0"/><r c="b" ch="0"/></g></f>)", 5, "b", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xml) + " / " + (c.set ? c.set : "-"));
        auto page = show(c.xml);
        auto group = ctrl<CSelectGroupRT>(*page, "g");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->m_att()->m_nCtrltype(), c.type);
        EXPECT_EQ(group->m_selectorGroup()->isMultiple(), c.type == 4);
        if (c.set) group->SetText(std::string(c.set), kRTValueSheet);
        EXPECT_EQ(group->GetText(kRTValueSheet), c.value);
        // The selectors show the check marks.
        const auto checksNow = group->att()->checks();
        // Each selector's shown state must match the attribute's check list at the same index.
        for (size_t i = 0; i < checksNow.size(); ++i)
            EXPECT_EQ(group->m_selectorGroup()->selectors()[i]->isSelected(), checksNow[i]) << i;
        page->removeFromSuperview();
    }
}

TEST_F(InputControlsTest, EveryTapOnASelectorFiresTheChangeEvent) {
    auto page = show(
        R"(<f><g i="g" k="g" c="目的" vi="1" onchange="1:c"><c c="巡店" ch="0"/><c c="补货" ch="0"/><c c="收款" ch="0"/></g></f>)");
    auto group = ctrl<CSelectGroupRT>(*page, "g");
    ASSERT_TRUE(group);
    group->setM_ctrlinnerdelegate(inner);
    // The control is at least tall enough to hold its selector group.
    EXPECT_GE(group->frame().size.height, CGRectGetMaxY(group->m_selectorGroup()->frame()));
    screen->clear();
    const auto result =
        HostScript::run("tap text \"收款\"\ntap text \"巡店\"\ntap text \"收款\"\n", window.get());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(screen->count("OnChange"), 3u);
    EXPECT_EQ(group->GetText(kRTValueSheet), "巡店");
    EXPECT_EQ(inner->heard,
              (std::vector<std::string>{"group 收款", "group 巡店,收款", "group 巡店"}));
}

// ---- Date-time -------------------------------------------------------------------------

TEST_F(InputControlsTest, DateValuesFollowTheKindAndTheServerClock) {
    // The manual clock starts at 2024-01-01 00:00:00 in Shanghai; move it to 09:30:15.
    Clock::advance(9 * 3600 + 30 * 60 + 15);
    struct Case {
        const char* xml;
        const char* set;  // nullptr: not set
        const char* title;
        const char* value;
    };
    // Worked: a date-time without a value takes now, 09:30:15, shown in its own format. Setting
    // only a date keeps now's time, and setting only a time keeps today's date. Kind 2 keeps only
    // the time of a full date-time. A text in another pattern leaves the old value; "0" or an
    // impossible day empties it; an empty text takes now. Kind 7 shows its date but reports
    // nothing, and a format that cannot be used shows nothing but keeps the value.
    const Case cases[] = {
        {R"(<f><date i="d" vi="1" m="3" l="yyyy/MM/dd HH:mm"/></f>)", nullptr, "2024/01/01 09:30",
         "2024-01-01 09:30:15"},
        {R"(<f><date i="d" vi="1" m="1" l="yyyy-MM-dd" v="0"/></f>)", nullptr, "", ""},
        {R"(<f><date i="d" vi="1" m="1" v="2013-09-03"/></f>)", nullptr, "", "2013-09-03"},
        {R"(<f><date i="d" vi="1" m="3" l="yyyy-MM-dd HH:mm:ss"/></f>)", "2013-09-03",
         "2013-09-03 09:30:15", "2013-09-03 09:30:15"},
        {R"(<f><date i="d" vi="1" m="3" l="yyyy-MM-dd HH:mm:ss"/></f>)", "18:05:00",
         "2024-01-01 18:05:00", "2024-01-01 18:05:00"},
        {R"(<f><date i="d" vi="1" m="2" l="HH:mm"/></f>)", "2013-09-03 18:05:00", "18:05",
         "18:05:00"},
        {R"(<f><date i="d" vi="1" m="1" l="yyyy-MM-dd" v="2020-02-02"/></f>)", "2013/9/3",
         "2020-02-02", "2020-02-02"},
        {R"(<f><date i="d" vi="1" m="1" l="yyyy-MM-dd" v="2020-02-02"/></f>)", "0", "", ""},
        {R"(<f><date i="d" vi="1" m="1" l="yyyy-MM-dd" v="0"/></f>)", "", "2024-01-01",
         "2024-01-01"},
        {R"(<f><date i="d" vi="1" m="1" l="yyyy-MM-dd" v="2020-02-02"/></f>)", "2013-02-30", "",
         ""},
        {R"(<f><date i="d" vi="1" m="7" l="yyyy-MM-dd" v="2020-02-02"/></f>)", nullptr,
         "2020-02-02", ""},
        {R"(<f><date i="d" vi="1" m="1" l="'bad" v="2020-02-02"/></f>)", nullptr, "", "2020-02-02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xml) + " / " + (c.set ? c.set : "-"));
        auto page = show(c.xml);
        auto date = ctrl<CDateTimerRT>(*page, "d");
        ASSERT_TRUE(date);
        if (c.set) date->SetText(std::string(c.set), kRTValueSheet);
        EXPECT_EQ(date->m_dropdownbtn()->title(), c.title);
        EXPECT_EQ(date->GetText(kRTValueSheet), c.value);
        page->removeFromSuperview();
    }
}

TEST_F(InputControlsTest, PickingADateFiresAChangeOnlyForADifferentSecond) {
    auto page = show(
        R"(<f><date i="d" k="d" vi="1" m="3" l="yyyy-MM-dd HH:mm" v="2024-03-05 08:00:00" onchange="1:c"/></f>)");
    auto date = ctrl<CDateTimerRT>(*page, "d");
    ASSERT_TRUE(date);
    date->setM_ctrlinnerdelegate(inner);
    screen->clear();
    date->m_dropdownbtn()->btnClick();
    auto* open = panel();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->pickerPanelType(), PickerPanelTypeDateAndTime);
    // The panel opens on the control's current value.
    EXPECT_EQ(open->datePicker()->date(), at("2024-03-05 08:00:00"));
    // The same second (a fraction later) changes nothing.
    pickDate(Date{at("2024-03-05 08:00:00").seconds + 0.4});
    EXPECT_EQ(screen->count("OnChange"), 0u);
    date->m_dropdownbtn()->btnClick();
    pickDate(at("2024-03-06 17:45:00"));
    EXPECT_EQ(screen->count("OnChange"), 1u);
    // The title uses the "l" format, down to minutes, while the value keeps the seconds.
    EXPECT_EQ(date->m_dropdownbtn()->title(), "2024-03-06 17:45");
    EXPECT_EQ(date->GetText(kRTValueSheet), "2024-03-06 17:45:00");
    EXPECT_EQ(inner->heard, (std::vector<std::string>{"date same 2024-03-05 08:00:00",
                                                      "date change 2024-03-06 17:45:00"}));
}

TEST_F(InputControlsTest, TheDatePanelFollowsTheKindAndAnUnknownKindOpensNothing) {
    // Kinds 1 to 3 each open a panel of that type; kinds 0 and 4 open none.
    for (int kind : {1, 2, 3, 0, 4}) {
        SCOPED_TRACE(kind);
        auto page =
            show("<f><date i=\"d\" vi=\"1\" m=\"" + std::to_string(kind) + "\" v=\"0\"/></f>");
        auto date = ctrl<CDateTimerRT>(*page, "d");
        ASSERT_TRUE(date);
        date->m_dropdownbtn()->btnClick();
        auto* open = panel();
        if (kind >= 1 && kind <= 3) {
            ASSERT_TRUE(open);
            EXPECT_EQ(open->pickerPanelType(), kind);
            // Without a date the panel starts at the server's now.
            EXPECT_EQ(date->currentDateInPickerPanelViewController(*open).seconds, Clock::now());
            // Closing and settling leave no panel behind to be found by the next kind.
            open->close();
            settle();
        } else {
            EXPECT_FALSE(open);
        }
        page->removeFromSuperview();
    }
}

TEST_F(InputControlsTest, ADateCopyHoldsTheSameInstant) {
    auto model =
        parse(R"(<f><date i="d" m="1" l="yyyy" v="2020-02-02"/><date i="n" m="1" v="0"/></f>)");
    auto date = std::dynamic_pointer_cast<CDateTimerRTAtt>(inputAttOfID(*model, "d"));
    auto none = std::dynamic_pointer_cast<CDateTimerRTAtt>(inputAttOfID(*model, "n"));
    ASSERT_TRUE(date && none);
    auto copy = std::dynamic_pointer_cast<CDateTimerRTAtt>(date->copyWithZone());
    // The copy holds the same date; a control given "0" has no date, and neither does its copy.
    EXPECT_EQ(copy->m_date(), date->m_date());
    EXPECT_EQ(copy->m_szFormat(), "yyyy");
    EXPECT_EQ(copy->m_nDatetimertype(), 1);
    EXPECT_FALSE(std::dynamic_pointer_cast<CDateTimerRTAtt>(none->copyWithZone())->m_date());
}

// ---- Dial ------------------------------------------------------------------------------

TEST_F(InputControlsTest, DialValuesCarryTheNumberAndTheDuration) {
    struct Case {
        const char* set;
        const char* number;
        unsigned duration;
    };
    const Case cases[] = {
        {"dial://13800138000|35", "13800138000", 35},
        {"dial://13900139000", "13800138000", 35},  // without "|" nothing changes
        {"02088886666", "02088886666", 35},         // a bare number
        {"dial://a/b/075512345|7|9", "075512345", 7},
        {"dial://|", "", 0},
    };
    auto page = show(R"(<f><d i="d" k="d" vi="1" c="店长电话" v="13700137000"/></f>)");
    auto dial = ctrl<CDialRT>(*page, "d");
    ASSERT_TRUE(dial);
    EXPECT_EQ(dial->m_numberLabel()->text(), "13700137000");
    EXPECT_EQ(dial->GetText(kRTValueSheet), "dial://13700137000|0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        dial->SetText(std::string(c.set), kRTValueSheet);
        EXPECT_EQ(dial->att()->m_szPhoneNumber().value_or(""), c.number);
        EXPECT_EQ(dial->att()->m_nDuration(), c.duration);
        EXPECT_EQ(dial->m_numberLabel()->text(), c.number);
    }
    dial->SetText(std::string("dial://13800138000|35"), kRTValueSheet);
    // Value types 0 to 4 get the whole dial text; any other type, negative ones included, gets the
    // number alone.
    for (int type : {0, 1, 2, 3, 4})
        EXPECT_EQ(dial->GetText(type), "dial://13800138000|35") << type;
    for (int type : {5, 9, -1, -100}) EXPECT_EQ(dial->GetText(type), "13800138000") << type;
    // A duration is read as a signed number and written back as one.
    for (const char* duration : {"-5", "0", "2147483647", "-2147483648"}) {
        SCOPED_TRACE(duration);
        dial->SetText("dial://13800138000|" + std::string(duration), kRTValueSheet);
        EXPECT_EQ(dial->GetText(kRTValueSheet), "dial://13800138000|" + std::string(duration));
        EXPECT_EQ(dial->GetText(kRTValueDataSource), "dial://13800138000|" + std::string(duration));
    }
    // A new attribute's caption.
    EXPECT_EQ(CDialRTAtt().m_szTitle(), "拨打电话");
}

TEST_F(InputControlsTest, TappingTheNumberLoadsTheCallIntoOneHiddenWebView) {
    // The record of loaded addresses is global, so it is cleared before this test.
    UIWebView::clearLoadedURLs();
    auto page = show(R"(<f><d i="d" vi="1" c="店长电话" v="13800138000"/></f>)");
    auto dial = ctrl<CDialRT>(*page, "d");
    ASSERT_TRUE(dial);
    // No web view exists until the first tap.
    EXPECT_FALSE(dial->m_callView());
    const auto result = HostScript::run("tap text \"13800138000\"\n", window.get());
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(dial->m_callView());
    const auto made = dial->m_callView();
    // The web view only loads the call and is never added to a view.
    EXPECT_FALSE(made->superview()) << "never shown";
    dial->callBtnClicked();
    // A second call reuses the same web view and loads the same address again.
    EXPECT_EQ(dial->m_callView(), made);
    EXPECT_EQ(UIWebView::allLoadedURLs(),
              (std::vector<std::string>{"tel://13800138000", "tel://13800138000"}));
    // The icon sits right of the number, both centred in the row.
    EXPECT_LT(CGRectGetMaxX(dial->m_numberLabel()->frame()), dial->iconView()->frame().origin.x);
}

// ---- Barcode ---------------------------------------------------------------------------

TEST_F(InputControlsTest, AScanFillsTheFieldAndTheEventFiresOnceTheReaderIsGone) {
    const std::string folder =
        formctrl::cameraFolderWithCode("input_camera", "6901234567892").string();
    ZBarReaderViewController::setCameraFolder(folder);
    auto page = show(R"(<f><ce i="c" k="c" c="条码" vi="1" onl="1:scanned"/></f>)");
    auto code = ctrl<CBarCodeRT>(*page, "c");
    ASSERT_TRUE(code);
    // The field is filled only by scanning, never by touch.
    EXPECT_FALSE(code->m_barCodeField()->isUserInteractionEnabled());
    EXPECT_EQ(code->m_barCodeField()->placeholder(), "--请扫描--");
    screen->clear();
    code->m_button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The button presents the reader on the root controller.
    auto reader =
        std::dynamic_pointer_cast<ZBarReaderViewController>(root->presentedViewController());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->scanCameraFolder());
    // The scan writes the field and the value at once, while the reader is still showing.
    EXPECT_EQ(code->m_barCodeField()->text(), "6901234567892");
    EXPECT_EQ(code->GetText(kRTValueSheet), "6901234567892");
    EXPECT_EQ(screen->count("OnSpecial1"), 0u) << "not before the reader is gone";
    // Settling dismisses the reader, and only then does the special event named by "onl" fire.
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(screen->whats("OnSpecial1"), std::vector<std::string>{"OnSpecial1 scanned"});

    // A read without symbols leaves the value; the event still fires.
    code->scan();
    reader = std::dynamic_pointer_cast<ZBarReaderViewController>(root->presentedViewController());
    ASSERT_TRUE(reader);
    // Finishing with empty media info and no picture reads no symbols.
    code->imagePickerControllerDidFinishPickingMedia(*reader, {}, nullptr);
    settle();
    EXPECT_EQ(code->GetText(kRTValueSheet), "6901234567892");
    EXPECT_EQ(code->m_barCodeField()->text(), "6901234567892");
    EXPECT_EQ(screen->count("OnSpecial1"), 2u);
    // Resets the reader's folder and deletes it, so later tests do not scan it.
    ZBarReaderViewController::setCameraFolder("");
    std::filesystem::remove_all(folder);
}

TEST_F(InputControlsTest, TheScanButtonLaysOutItsImageAboveItsTitle) {
    auto page = show(R"(<f><ce i="c" vi="1"/></f>)");
    auto code = ctrl<CBarCodeRT>(*page, "c");
    ASSERT_TRUE(code);
    auto& button = *code->m_button();
    struct Case {
        CGFloat w, h;
    };
    // Worked for 50 by 40: s = 3 × 40 / 5 - 4 = 20, so the image fits a box 20 wide whose left
    // edge is at x = 15, 3 below the top; the title starts at y = 23, is at most 40 wide and is
    // centred.
    for (const Case c : {Case{50, 40}, Case{80, 60}, Case{20, 10}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const CGFloat s = 3 * c.h / 5 - 4;
        const CGRect image =
            code->customButtonExImageContentRect(button, CGRectMake(0, 0, c.w, c.h));
        EXPECT_LE(image.size.width, std::max<CGFloat>(s, 0) + 0.001);
        EXPECT_NEAR(image.origin.x, (c.w - s) / 2 + (s - image.size.width) / 2, 0.001);
        EXPECT_NEAR(image.origin.y, (s - image.size.height) / 2 + 3, 0.001);
        const CGRect title =
            code->customButtonExTitleContentRect(button, CGRectMake(0, 0, c.w, c.h));
        EXPECT_LE(title.size.width, c.w - 10 + 0.001);
        EXPECT_NEAR(title.origin.x, (c.w - title.size.width) / 2, 0.001);
        EXPECT_NEAR(title.origin.y, 3 * c.h / 5 - 1, 0.001);
    }
    // The button is 50 wide and reaches 10 past the right edge of the content.
    EXPECT_EQ(button.frame().size.width, 50);
    EXPECT_EQ(CGRectGetMaxX(button.frame()), CGRectGetMaxX(code->contentFrame()) + 10);
}

}  // namespace
