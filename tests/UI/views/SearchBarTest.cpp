// The search bar laid out from its style bits, typed into and tapped as a person would.

#include "CCustomSearchBar.h"
#include "CUIStyleSkin.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "Snapshot.h"
#include "ViewsTestSupport.h"

namespace {

using Op = CCustomSearchBarDelegateOp;

// Records each delegate callback as a string in log, in arrival order, so a test can compare the
// whole sequence at once. The ops passed to setResponds are the callbacks it announces to the bar.
// An owner built with an empty list still implements every method but announces none, and
// AnOwnerThatAnswersNothingAllowsEverything expects the bar then to call none of them.
class BarOwner : public CCustomSearchBarDelegate {
public:
    explicit BarOwner(std::initializer_list<Op> ops) { setResponds(ops); }
    void barCodeClicked(CCustomSearchBar&) override { log.push_back("barCode"); }
    // Answers with allowClear, so ScanThenClear can switch the owner to refusing a clear after
    // first letting two through.
    bool clearSearchField(CCustomSearchBar&) override {
        log.push_back("clear");
        return allowClear;
    }
    // Logs "dropDown?" when the button passed in is not the bar's own ddbtn, so a wrong argument
    // makes the log comparison fail instead of passing silently.
    void dropDownButtonClick(CCustomSearchBar& bar, CDropDownButton& button) override {
        log.push_back(&button == bar.ddbtn().get() ? "dropDown" : "dropDown?");
    }
    bool searchBarShouldBeginEditing(CCustomSearchBar&) override {
        log.push_back("shouldBegin");
        return true;
    }
    void searchBarTextDidBeginEditing(CCustomSearchBar&) override { log.push_back("didBegin"); }
    bool searchBarShouldEndEditing(CCustomSearchBar&) override {
        log.push_back("shouldEnd");
        return true;
    }
    void searchBarTextDidEndEditing(CCustomSearchBar&) override { log.push_back("didEnd"); }
    void searchBarTextDidChange(CCustomSearchBar&, const std::string& text) override {
        log.push_back("changed " + text);
    }
    // Logs the range location with the replacement text. Typing 户 right after 客 therefore logs
    // "shouldChange 1 户", because one character already sits before the insertion point.
    bool searchBarShouldChangeTextInRangeReplacementText(CCustomSearchBar&, NSRange range,
                                                         const std::string& text) override {
        log.push_back("shouldChange " + std::to_string(range.location) + " " + text);
        return true;
    }
    // Returns false; TypingAndTappingAStyle11Bar checks that the field's own textFieldShouldReturn
    // hands back exactly this answer.
    bool searchBarSearchButtonClicked(CCustomSearchBar&) override {
        log.push_back("search");
        return false;
    }
    void searchBarHideButtonClicked(CCustomSearchBar&) override { log.push_back("hide"); }
    void searchBarResetFilter(CCustomSearchBar&, CDropDownButton&) override {
        log.push_back("resetFilter");
    }
    void searchBarBookmarkButtonClicked(CCustomSearchBar&) override { log.push_back("bookmark"); }

    bool allowClear = true;
    std::vector<std::string> log;
};

// Every delegate op, so the fixture's default owner announces all thirteen callbacks and each one
// shows up in the log.
const std::initializer_list<Op> kAll = {
    Op::BarCodeClicked,       Op::ClearSearchField,    Op::DropDownButtonClick,
    Op::ShouldBeginEditing,   Op::TextDidBeginEditing, Op::ShouldEndEditing,
    Op::TextDidEndEditing,    Op::TextDidChange,       Op::ShouldChangeTextInRange,
    Op::SearchButtonClicked,  Op::HideButtonClicked,   Op::ResetFilter,
    Op::BookmarkButtonClicked};

// Each bar is 320 by 44, placed in the ViewsTest window and wired to the same owner. The owner
// stays alive through the fixture's shared_ptr, since the bar is given it as a delegate pointer it
// does not own.
class SearchBarTest : public ViewsTest {
protected:
    // y lets a second bar sit below the first in the same window, as TheFieldAndItsSkin does at
    // 50.
    std::shared_ptr<CCustomSearchBar> place(int style, CGFloat y = 0) {
        auto bar = std::make_shared<CCustomSearchBar>(CGRectMake(0, y, 320, 44), style);
        bar->setDelegate(owner);
        window->addSubview(bar);
        return bar;
    }
    std::shared_ptr<BarOwner> owner = std::make_shared<BarOwner>(kAll);
};

// Maps an absent subview to the empty rectangle, so "this style has no such button" compares equal
// to none in the layout tables.
CGRect frameOf(const std::shared_ptr<UIView>& view) {
    return view ? view->frame() : CGRect{};
}

// From the rows, the style is a set of bits: 1 adds the field, 2 the drop-down, 4 the scan button
// and 8 the hide button. Controls run left to right with 5-point margins and gaps, and the field
// takes what is left. For style 15 that is hide 275–315 (40 wide), scan 230–270, drop-down 145–225
// (80 wide) and field 5–140, so 135 wide.
TEST_F(SearchBarTest, LayoutByStyle) {
    const CGRect none{};
    struct Row {
        int style;
        CGRect field, dropDown, scan, hide;
    };
    for (const Row& row : {
             Row{1, CGRectMake(5, 5, 310, 34), none, none, none},
             Row{2, none, CGRectMake(5, 5, 310, 34), none, none},
             Row{11, CGRectMake(5, 5, 180, 34), CGRectMake(190, 5, 80, 34), none,
                 CGRectMake(275, 5, 40, 34)},
             Row{14, none, CGRectMake(5, 5, 220, 34), CGRectMake(230, 5, 40, 34),
                 CGRectMake(275, 5, 40, 34)},
             Row{15, CGRectMake(5, 5, 135, 34), CGRectMake(145, 5, 80, 34),
                 CGRectMake(230, 5, 40, 34), CGRectMake(275, 5, 40, 34)},
         }) {
        SCOPED_TRACE(row.style);
        auto bar = place(row.style);
        EXPECT_EQ(bar->type(), row.style);
        EXPECT_EQ(frameOf(bar->searchfield()), row.field);
        EXPECT_EQ(frameOf(bar->ddbtn()), row.dropDown);
        EXPECT_EQ(frameOf(bar->barCodeBtn()), row.scan);
        EXPECT_EQ(frameOf(bar->hideBtn()), row.hide);
        // The picture lies under everything, bar-sized.
        ASSERT_TRUE(bar->bgimage());
        // The picture is the first subview, so it draws beneath every control, and it covers the
        // bar's bounds.
        EXPECT_EQ(bar->subviews().front(), bar->bgimage());
        EXPECT_EQ(bar->bgimage()->frame(), bar->bounds());
        if (bar->hideBtn()) {
            // This default hide title is also what AHostScriptTypesAndTaps taps by text;
            // BackgroundAndLabels replaces it with setHiddenLabelText.
            EXPECT_EQ(bar->hideBtn()->titleForState(UIControlStateNormal), "取消");
        }
        if (bar->barCodeBtn()) {
            EXPECT_EQ(bar->barCodeBtn()->titleForState(UIControlStateNormal), "扫码");
        }
        // Saved at scale 2, one image per style. Removing the bar leaves the next row's bar alone
        // in the window.
        Snapshot::save(*bar, "search_bar_style_" + std::to_string(row.style), 2);
        bar->removeFromSuperview();
    }
}

TEST_F(SearchBarTest, TheFieldAndItsSkin) {
    auto plain = place(1);
    const auto& field = plain->searchfield();
    EXPECT_EQ(field->placeholder(), "搜索");
    EXPECT_EQ(field->returnKeyType(), UIReturnKeySearch);
    EXPECT_EQ(field->borderStyle(), UITextBorderStyle::RoundedRect);
    EXPECT_EQ(field->clearButtonMode(), UITextFieldViewMode::WhileEditing);
    EXPECT_EQ(field->leftViewMode(), UITextFieldViewMode::Always);
    EXPECT_TRUE(field->leftView());
    EXPECT_EQ(field->font()->pointSize(), 15);
    EXPECT_FALSE(field->background());

    // Skins are checked on a bar built after the registration, placed at y 50 below the plain one.
    // The return key type is compared as a raw number.
    registerLaunchStyleSkins();
    auto skinned = place(1, 50);
    EXPECT_EQ(skinned->searchfield()->borderStyle(), UITextBorderStyle::None);
    EXPECT_EQ(skinned->searchfield()->returnKeyType(), 6);
    EXPECT_TRUE(skinned->searchfield()->background());
}

// With side views 15 by 15 in a 34-high field, each sits at y (34 − 15) / 2 = 9.5. The left view
// sits at x 7 and the right view at 200 − 5 − 15 = 180. Without side views the text starts at 7
// and is 190 wide, while editing leaves 4 more on the right, giving 186. A left view pushes the
// text to 7 + 15 + 5 = 27. Once a right view is set, every rectangle is the full bounds.
TEST_F(SearchBarTest, FieldRectangles) {
    CCustomSearchBarTextField field(CGRectMake(0, 0, 200, 34));
    const CGRect b = CGRectMake(0, 0, 200, 34);
    const CGRect side = CGRectMake(180, 9.5, 15, 15);
    struct Row {
        const char* name;
        bool left, right;
        CGRect text, edit;
    };
    for (const Row& row : {
             Row{"no side views", false, false, CGRectMake(7, 0, 190, 34),
                 CGRectMake(7, 0, 186, 34)},
             Row{"left view", true, false, CGRectMake(27, 0, 150, 34), CGRectMake(27, 0, 146, 34)},
             Row{"right view", true, true, b, b},
         }) {
        SCOPED_TRACE(row.name);
        // nullptr removes the view, so each row starts from exactly its own side views and none
        // carry over from the row before.
        field.setLeftView(row.left ? std::make_shared<UIView>() : nullptr);
        field.setRightView(row.right ? std::make_shared<UIView>() : nullptr);
        EXPECT_EQ(field.textRectForBounds(b), row.text);
        EXPECT_EQ(field.placeholderRectForBounds(b), row.edit);
        EXPECT_EQ(field.editingRectForBounds(b), row.edit);
        // The clear button and the right view share one rectangle in every row, whatever side
        // views are set.
        EXPECT_EQ(field.clearButtonRectForBounds(b), side);
        EXPECT_EQ(field.rightViewRectForBounds(b), side);
        EXPECT_EQ(field.leftViewRectForBounds(b), CGRectMake(7, 9.5, 15, 15));
    }
}

// A style-11 bar has a field, a drop-down and a hide button. The taps below run in order against
// the one owner log.
TEST_F(SearchBarTest, TypingAndTappingAStyle11Bar) {
    auto bar = place(11, 20);
    ASSERT_TRUE(HeadlessHost::tapView(*bar->searchfield()));
    EXPECT_TRUE(bar->searchfield()->isEditing());
    ASSERT_TRUE(Keyboard::type("客户"));
    Snapshot::save(*window, "search_bar_typing", 1);
    EXPECT_EQ(bar->searchText(), "客户");
    ASSERT_TRUE(Keyboard::pressReturn());
    ASSERT_TRUE(HeadlessHost::tapView(*bar->ddbtn()));
    bar->ddbtn()->reset();
    ASSERT_TRUE(HeadlessHost::tapView(*bar->hideBtn()));
    // Each typed character gets its own shouldChange and changed pair, at locations 0 and 1. The
    // return key gives "search", and reset on the drop-down gives "resetFilter". No shouldEnd or
    // didEnd appears after return or the taps, so the field is still editing when
    // resignFirstResponder is called further down.
    EXPECT_EQ(owner->log,
              (std::vector<std::string>{"shouldBegin", "didBegin", "shouldChange 0 客",
                                        "changed 客", "shouldChange 1 户", "changed 客户", "search",
                                        "dropDown", "resetFilter", "hide"}));
    // The owner's answer to the return key is the field's.
    EXPECT_FALSE(bar->searchfield()->delegate().lock()->textFieldShouldReturn(*bar->searchfield()));
    // Code that sets the text tells the owner only of a change.
    owner->log.clear();
    // Setting the same text again logs nothing. New text logs only "changed", with no shouldChange
    // first.
    bar->setSearchText("客户");
    EXPECT_TRUE(owner->log.empty());
    bar->setSearchText("订单");
    EXPECT_EQ(owner->log, (std::vector<std::string>{"changed 订单"}));
    owner->log.clear();
    // Resigning the bar ends the field's editing and reports shouldEnd, then didEnd.
    EXPECT_TRUE(bar->resignFirstResponder());
    EXPECT_EQ(owner->log, (std::vector<std::string>{"shouldEnd", "didEnd"}));
}

TEST_F(SearchBarTest, ScanThenClear) {
    auto bar = place(5);  // field and scan button
    auto& field = *bar->searchfield();
    ASSERT_TRUE(bar->becomeFirstResponder());
    Keyboard::type("a");
    // Tapping scan sets scanButtonClicked and ends the editing that the typing started.
    ASSERT_TRUE(HeadlessHost::tapView(*bar->barCodeBtn()));
    EXPECT_TRUE(bar->scanButtonClicked());
    EXPECT_FALSE(field.isEditing());
    // Right after the scan the clear button also puts the keyboard away.
    ASSERT_TRUE(bar->becomeFirstResponder());
    owner->log.clear();
    // While the scan flag is up, the clear button ends editing first; that is why the log starts
    // with "shouldEnd". The owner's clear callback still comes somewhere after it.
    ASSERT_TRUE(field.tapClearButton());
    EXPECT_FALSE(field.isEditing());
    EXPECT_EQ(bar->searchText(), "");
    EXPECT_EQ(owner->log.front(), "shouldEnd");
    EXPECT_NE(std::find(owner->log.begin(), owner->log.end(), "clear"), owner->log.end());
    // Typing ends that: the clear button clears and the keyboard stays.
    ASSERT_TRUE(bar->becomeFirstResponder());
    // Typing drops the scan flag, so the clear that follows empties the text but keeps the
    // keyboard up.
    Keyboard::type("b");
    EXPECT_FALSE(bar->scanButtonClicked());
    ASSERT_TRUE(field.tapClearButton());
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(bar->searchText(), "");
    // The owner may refuse to clear.
    Keyboard::type("c");
    owner->allowClear = false;
    // Accepts either outcome of a refused clear, the tap failing or the text surviving. The next
    // line then demands that "c" is still there.
    EXPECT_FALSE(field.tapClearButton() && bar->searchText().empty());
    EXPECT_EQ(bar->searchText(), "c");
}

// setType rebuilds the buttons only when the type actually changes. The field object is reused
// across types.
TEST_F(SearchBarTest, TypeChanges) {
    auto bar = place(11);
    auto hide = bar->hideBtn();
    auto field = bar->searchfield();
    bar->setType(11);
    EXPECT_EQ(bar->hideBtn(), hide);  // the same type: nothing rebuilt
    // Without bit 1 the field stays but refuses editing and typing.
    bar->setType(10);
    EXPECT_EQ(bar->searchfield(), field);
    EXPECT_EQ(field->superview(), bar.get());
    EXPECT_FALSE(field->isHidden());
    EXPECT_NE(bar->hideBtn(), hide);
    EXPECT_FALSE(hide->superview());
    EXPECT_EQ(frameOf(bar->ddbtn()), CGRectMake(5, 5, 265, 34));
    owner->log.clear();
    // The field without bit 1 refuses focus before asking the owner, so the log stays empty with
    // not even "shouldBegin".
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(owner->log.empty());
    // Back with the field: it only moves.
    bar->setType(3);
    EXPECT_EQ(bar->searchfield(), field);
    EXPECT_EQ(field->frame(), CGRectMake(5, 5, 225, 34));
}

// With the area set to 290 the right edge moves to 285. For style 11, hide takes 245–285, the
// drop-down 160–240 and the field 5–155. For style 10, the lone drop-down stretches to 5–240.
TEST_F(SearchBarTest, AreaWidthChanges) {
    struct Row {
        int style;
        CGRect field, dropDown, hide;
    };
    const CGRect none{};
    // The area shrinks by 30 (a section index): the field (or the lone drop-down) gives
    // the width, the buttons follow the right edge.
    for (const Row& row : {
             Row{1, CGRectMake(5, 5, 280, 34), none, none},
             Row{11, CGRectMake(5, 5, 150, 34), CGRectMake(160, 5, 80, 34),
                 CGRectMake(245, 5, 40, 34)},
             Row{10, none, CGRectMake(5, 5, 235, 34), CGRectMake(245, 5, 40, 34)},
         }) {
        SCOPED_TRACE(row.style);
        auto bar = place(row.style);
        bar->setCustomAreaW(290);
        EXPECT_EQ(bar->customAreaW(), 290);
        EXPECT_EQ(frameOf(bar->searchfield()), row.field);
        EXPECT_EQ(frameOf(bar->ddbtn()), row.dropDown);
        EXPECT_EQ(frameOf(bar->hideBtn()), row.hide);
    }
}

// A hidden-label text replaces the hide button's title.
TEST_F(SearchBarTest, BackgroundAndLabels) {
    auto bar = place(11);
    bar->setHiddenLabelText("完成");
    EXPECT_EQ(bar->hiddenLabelText(), "完成");
    EXPECT_EQ(bar->hideBtn()->titleForState(UIControlStateNormal), "完成");
    auto picture = bar->bgimage();
    // A background colour removes the picture from the bar, and bgimage becomes null. A later
    // setType neither restores the picture nor drops the colour.
    bar->setBackgroundColor(UIColor::whiteColor());
    EXPECT_FALSE(bar->bgimage());
    EXPECT_FALSE(picture->superview());
    bar->setType(15);
    EXPECT_FALSE(bar->bgimage());
    EXPECT_TRUE(bar->backgroundColor()->isEqual(*UIColor::whiteColor()));
}

// The loop runs twice: once with an owner that announces nothing, then with no owner at all. Both
// times, typing, return, clear and every button go ahead, and none of the owner's methods run.
TEST_F(SearchBarTest, AnOwnerThatAnswersNothingAllowsEverything) {
    auto silent = std::make_shared<BarOwner>(std::initializer_list<Op>{});
    for (bool withOwner : {true, false}) {
        SCOPED_TRACE(withOwner);
        auto bar = place(15);
        // An empty weak_ptr leaves the bar with no delegate.
        bar->setDelegate(withOwner ? std::weak_ptr<CCustomSearchBarDelegate>(silent)
                                   : std::weak_ptr<CCustomSearchBarDelegate>());
        auto& field = *bar->searchfield();
        ASSERT_TRUE(bar->becomeFirstResponder());
        ASSERT_TRUE(Keyboard::type("x"));
        EXPECT_EQ(bar->searchText(), "x");
        EXPECT_TRUE(field.delegate().lock()->textFieldShouldReturn(field));
        ASSERT_TRUE(field.tapClearButton());
        EXPECT_EQ(bar->searchText(), "");
        ASSERT_TRUE(HeadlessHost::tapView(*bar->barCodeBtn()));
        ASSERT_TRUE(HeadlessHost::tapView(*bar->ddbtn()));
        ASSERT_TRUE(HeadlessHost::tapView(*bar->hideBtn()));
        // As in TypingAndTappingAStyle11Bar, reset would report resetFilter to an owner that
        // announced it.
        bar->ddbtn()->reset();
        EXPECT_TRUE(silent->log.empty());
        bar->removeFromSuperview();
    }
}

// The script finds the field by the accessibility label set just below and types into it. It then
// saves a snapshot and taps the view showing the hide button's default title. On failure, result
// gives the script line and a message.
TEST_F(SearchBarTest, AHostScriptTypesAndTaps) {
    auto bar = place(11, 20);
    bar->searchfield()->setAccessibilityLabel("search");
    const HostScriptResult result = HostScript::run(
        "tap label \"search\"\n"
        "type \"合同\"\n"
        "snapshot \"search_bar_script_typing.png\"\n"
        "tap text \"取消\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(bar->searchText(), "合同");
    EXPECT_EQ(owner->log.back(), "hide");
}

}  // namespace
