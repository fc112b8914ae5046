// The bases of the runtime controls: events by bit, the tree, values kept in the attribute,
// the two title layouts and the keyboard-covered frame of a full-screen control.

#include <gtest/gtest.h>

#include "CEditRT.h"
#include "CListRT.h"
#include "CRichTextFullScreenCtrl.h"
#include "CRichTextUnitCtrl.h"
#include "FormControlsTestSupport.h"
#include "Keyboard.h"
#include "NSStringExtend.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UINotifications.h"

namespace {

using namespace formctrl;

using RichTextCtrlTest = FormControlsTest;

// The "all" element has a handler for every trigger and "none" has none. Each trigger sends its
// event name followed by the part of the handler after "menu:".
TEST_F(RichTextCtrlTest, EachTriggerSendsOnlyWhenItsBitIsSetAndADelegateListens) {
    auto page = show(R"(<f>
      <e i="all" vi="1" onclick="menu:c" onchange="menu:ch" onl="menu:s1" onf="menu:f" onvaluechange="menu:v"/>
      <e i="none" vi="1"/>
    </f>)");
    struct Case {
        void (CRichTextCtrl::*trigger)();
        const char* sent;
        const char* target;
    };
    const Case cases[] = {
        {&CRichTextCtrl::TriggerClickEvent, "OnClick", "c"},
        {&CRichTextCtrl::TriggerChangeEvent, "OnChange", "ch"},
        {&CRichTextCtrl::TriggerSpecila1Event, "OnSpecial1", "s1"},
        {&CRichTextCtrl::TriggerFEvent, "OnF", "f"},
        {&CRichTextCtrl::TriggerValueChangeEvent, "OnValueChange", "v"},
    };
    auto all = ctrl(*page, "all");
    auto none = ctrl(*page, "none");
    ASSERT_TRUE(all && none);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // The screen is cleared so that only this trigger's messages are counted.
        screen->clear();
        ((*none).*c.trigger)();
        EXPECT_TRUE(screen->whats("On").empty()) << "no bit, nothing sent";
        ((*all).*c.trigger)();
        EXPECT_EQ(screen->whats("On"),
                  std::vector<std::string>{std::string(c.sent) + " " + c.target});
    }
    // The bit set but no event delegate: nothing.
    all->setM_delegate({});
    screen->clear();
    for (const auto& c : cases) ((*all).*c.trigger)();
    EXPECT_TRUE(screen->whats("On").empty());
}

TEST_F(RichTextCtrlTest, AValueWrittenThroughAControlOutlivesTheControl) {
    auto model = parse(R"(<f><e i="name" k="name" vi="1"/></f>)");
    auto page = showModel(model);
    auto edit = ctrl<CEditRT>(*page, "name");
    ASSERT_TRUE(edit);
    const auto att = edit->m_att();
    // The attribute points back at the control that was made from it.
    EXPECT_EQ(att->m_rtctrl().get(), static_cast<CRichTextRuntimeCtrl*>(edit.get()));
    edit->SetText("王五", kRTValueLookup);
    EXPECT_EQ(edit->GetText(kRTValueLookup), "王五");
    EXPECT_EQ(edit->m_edit()->text(), "王五");
    edit.reset();
    page->removeFromSuperview();
    page.reset();
    // Once the control and its page are released, the attribute's link is empty, yet the value
    // stays in the attribute and in the model under the key "name".
    EXPECT_FALSE(att->m_rtctrl());
    EXPECT_EQ(att->GetText(kRTValueLookup), "王五");
    EXPECT_EQ(model->GetValueFromKey("name"), "王五");
}

// A control made by width is a 40-point row at the origin, registered with its attribute like
// one made by frame.
TEST_F(RichTextCtrlTest, AControlMadeByWidthIsARowOfFortyAtTheOrigin) {
    // Widths of 0.5 and 0 still give a 40-point row, and contentFrame equals the frame.
    for (const CGFloat width : {250.0, 0.5, 0.0}) {
        auto att = std::make_shared<CRichTextCtrlAtt>();
        auto control = CRichTextCtrl::create<CRichTextCtrl>(width, att,
                                                            std::weak_ptr<CRichTextCtrlDelegate>());
        EXPECT_EQ(control->frame(), CGRectMake(0, 0, width, 40)) << width;
        EXPECT_EQ(control->contentFrame(), CGRectMake(0, 0, width, 40)) << width;
        EXPECT_EQ(control->m_att(), att);
        EXPECT_EQ(att->m_rtctrl().get(), static_cast<CRichTextRuntimeCtrl*>(control.get()))
            << width;
    }
}

TEST_F(RichTextCtrlTest, TheTreeKnowsParentsAndWalksDepthFirst) {
    auto page = show(R"(<f><panel i="p" vi="1"><e i="a" vi="1"/><e i="b" vi="1"/></panel></f>)");
    auto a = ctrl(*page, "a");
    ASSERT_TRUE(a);
    auto view = a->parentRTCtrl();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->m_att()->m_nCtrltype(), kRTCtrlView);
    EXPECT_EQ(view->parentRTCtrl(), ctrl(*page, "p"));
    std::vector<std::string> walked;
    // The walk starts at the root view. Entries with no ID are recorded by their type number, and
    // the two unnamed entries are view containers: the root view and the view that holds p's
    // children. The walk stops at "a", so "b" is never visited and the call returns true.
    const bool stopped = page->rootViewCtrl()->enumRichTextCtrl(
        [&](const std::shared_ptr<CRichTextCtrl>& c, bool& stop) {
            walked.push_back(
                c->m_att()->m_szID().value_or(std::to_string(c->m_att()->m_nCtrltype())));
            stop = c->m_att()->m_szID() == std::optional<std::string>("a");
        });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(walked, (std::vector<std::string>{"30", "p", "30", "a"}));
}

// A unit control built directly over an attribute.
std::shared_ptr<CRichTextUnitCtrl> unitCtrl(CGFloat width, CGFloat height, std::string title,
                                            bool required, bool disabled) {
    // Builds an edit attribute with the given title, required flag (m_bNA) and disabled flag, and
    // no event delegate.
    auto att = std::make_shared<CEditRTAtt>();
    att->setM_nCtrltype(kRTCtrlEdit);
    att->setM_szTitle(std::move(title));
    att->setM_bNA(required);
    att->setM_bDisable(disabled);
    return CRichTextCtrl::create<CRichTextUnitCtrl>(CGRectMake(0, 0, width, height), att,
                                                    std::weak_ptr<CRichTextCtrlDelegate>());
}

TEST_F(RichTextCtrlTest, TitleAboveStartsTheContentBelowTheCaption) {
    // m.height is the padding that centres one line of 14-point text in a 40-point row.
    const CGSize m = CRichTextUnitCtrl::marginSizeForContent();
    EXPECT_EQ(m.width, 10);
    const CGFloat line =
        NSStringExtend::stringSizeWithFont("test", UIFont::systemFontOfSize(14)).height;
    EXPECT_DOUBLE_EQ(m.height, (40 - line) / 2);

    // No caption: no label, the content starts m.height down.
    auto bare = unitCtrl(250, 100, "", false, false);
    // With no caption, the content is inset 10 on each side (250 − 20 = 230) and by m.height at
    // top and bottom.
    const CGRect content = bare->CreateTitleWithType(CRichTextUnitCtrl::kTitleAbove);
    EXPECT_FALSE(bare->m_titleLabel());
    EXPECT_EQ(bare->m_titleType(), 2);
    EXPECT_DOUBLE_EQ(content.origin.y, m.height);
    EXPECT_EQ(content.origin.x, 10);
    EXPECT_EQ(content.size.width, 230);
    EXPECT_DOUBLE_EQ(content.size.height, 100 - 2 * m.height);

    // A caption wider than the control is cut at the width less 60; required: the red star.
    const std::string wide(60, 'W');
    auto titled = unitCtrl(250, 100, wide, true, false);
    const CGRect below = titled->CreateTitleWithType(CRichTextUnitCtrl::kTitleAbove);
    ASSERT_TRUE(titled->m_titleLabel());
    const CGRect label = titled->m_titleLabel()->frame();
    // The wide caption is cut at 250 − 60 = 190, and the red star sits 5 points right of it.
    EXPECT_EQ(label.size.width, 190);
    EXPECT_DOUBLE_EQ(below.origin.y, CGRectGetMaxY(label) + m.height);
    ASSERT_TRUE(titled->requiredMark());
    EXPECT_EQ(titled->requiredMark()->text(), "*");
    EXPECT_TRUE(titled->requiredMark()->textColor()->isEqual(*UIColor::redColor()));
    EXPECT_EQ(titled->requiredMark()->frame().origin.x, CGRectGetMaxX(label) + 5);

    // A control too low for its title gets no content height.
    auto low = unitCtrl(250, 30, "标题", false, false);
    // A 30-point control cannot hold the caption and its margins, so its content height is 0.
    EXPECT_EQ(low->CreateTitleWithType(CRichTextUnitCtrl::kTitleAbove).size.height, 0);
    // Other layouts: no title, the bounds.
    auto none = unitCtrl(250, 40, "标题", false, false);
    // Layout type 0 adds no label and returns the bounds.
    EXPECT_TRUE(CGRectEqualToRect(none->CreateTitleWithType(0), CGRectMake(0, 0, 250, 40)));
    EXPECT_FALSE(none->m_titleLabel());
}

// In a 250-point row the separator's middle is at x 100, which is two fifths of the width. Content
// runs from 110 to 240 (width 130). The label spans x 10 to 90, or 74 points wide when required,
// leaving room for the star.
TEST_F(RichTextCtrlTest, TitleBesideSplitsTheRowAtTwoFifths) {
    struct Case {
        bool required;
        bool disabled;
        CGFloat titleWidth;  // the label's width
        uint32_t color;
    };
    for (const Case c : {Case{false, false, 80, CRichTextUnitCtrl::kTitleColor},
                         Case{true, false, 74, CRichTextUnitCtrl::kTitleColor},
                         Case{false, true, 80, CRichTextUnitCtrl::kDisabledTitleColor}}) {
        SCOPED_TRACE(testing::Message() << c.required << c.disabled);
        auto unit = unitCtrl(250, 40, "客户名称", c.required, c.disabled);
        const CGRect content = unit->CreateTitleWithType(CRichTextUnitCtrl::kTitleBeside);
        EXPECT_TRUE(CGRectEqualToRect(content, CGRectMake(110, 0, 130, 40)));
        ASSERT_TRUE(unit->separatorView());
        EXPECT_DOUBLE_EQ(CGRectGetMidX(unit->separatorView()->frame()), 100);
        EXPECT_EQ(unit->separatorView()->frame().origin.y, 5);
        EXPECT_EQ(unit->separatorView()->frame().size.height, 30);
        // The separator is drawn: a grey line down the row.
        const auto pixel = Snapshot::imageOfView(*unit, 1)->pixelAt(100, 20);
        EXPECT_GT(pixel.alpha, 0);
        EXPECT_LT(pixel.red, 230);
        ASSERT_TRUE(unit->m_titleLabel());
        EXPECT_EQ(unit->m_titleLabel()->frame().origin.x, 10);
        EXPECT_EQ(unit->m_titleLabel()->frame().size.width, c.titleWidth);
        EXPECT_EQ(unit->m_titleLabel()->text(), "客户名称");
        EXPECT_TRUE(
            unit->m_titleLabel()->textColor()->isEqual(*UIColorExtend::colorWithHex(c.color)));
        EXPECT_EQ(static_cast<bool>(unit->requiredMark()), c.required);
        // The separator stretches with the row (its margins take their share).
        unit->setFrame(CGRectMake(0, 0, 250, 80));
        EXPECT_EQ(unit->separatorView()->frame().size.height, 60);
        EXPECT_EQ(unit->separatorView()->frame().origin.y, 10);
    }
}

TEST_F(RichTextCtrlTest, AFullScreenControlLosesOnlyTheHeightTheKeyboardCovers) {
    auto att = std::make_shared<CListRTAtt>();
    att->setM_nCtrltype(kRTCtrlList);
    auto list = CRichTextCtrl::create<CListRT>(CGRectMake(0, 100, 320, 300), att,
                                               std::weak_ptr<CRichTextCtrlDelegate>());
    // The list spans window y 100 to 400. A keyboard with its top at 420 covers none of it, so the
    // bounds are returned. A keyboard with its top at 264 covers 400 − 264 = 136 points, leaving a
    // height of 164.
    window->addSubview(list);
    const auto note = [](CGRect keyboard) {
        Notification n;
        n.name = UIKeyboardWillShowNotification;
        n.userInfo.set(UIKeyboardFrameEndUserInfoKey, keyboardFrameValue(keyboard));
        return n;
    };
    // Entirely above the keyboard: the bounds.
    EXPECT_TRUE(
        CGRectEqualToRect(list->contentFrameWithKeyboardNoti(note(CGRectMake(0, 420, 320, 216))),
                          CGRectMake(0, 0, 320, 300)));
    // The keyboard's top at 264: the bottom 136 points are covered.
    EXPECT_TRUE(
        CGRectEqualToRect(list->contentFrameWithKeyboardNoti(note(CGRectMake(0, 264, 320, 216))),
                          CGRectMake(0, 0, 320, 164)));
    // sizeWithAtt returns the size it is given unchanged.
    EXPECT_TRUE(CGSizeEqualToSize(CRichTextFullScreenCtrl::sizeWithAtt(att, CGSizeMake(3, 4)),
                                  CGSizeMake(3, 4)));
    list->removeFromSuperview();
}

}  // namespace
