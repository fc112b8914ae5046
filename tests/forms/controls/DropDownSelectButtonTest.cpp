// The drop-down select button: placeholder, chosen title, the kept popup menu and the
// value-changed event.

#include <gtest/gtest.h>

#include "CDropDownSelectButton.h"
#include "FormControlsTestSupport.h"
#include "Snapshot.h"

namespace {

using namespace formctrl;

// Tests CDropDownSelectButton placed in the test window: the placeholder shown for indexes outside
// the titles, the title of a chosen entry, the popup menu the button keeps until it is
// invalidated, and the value-changed event. make() registers a target for that event, and the
// fixture counts the events in changes. settle() advances the clock and runs pending work so that
// the menu's showing and closing complete. The last test checks that, however the menu closes, it
// releases the button.
class DropDownSelectButtonTest : public FormControlsTest {
protected:
    std::shared_ptr<CDropDownSelectButton> make() {
        auto button = std::make_shared<CDropDownSelectButton>(CGRectMake(20, 20, 160, 30));
        button->addTarget(this, {"changed:", [this](UIControl&, UIEvent*) { ++changes; }},
                          UIControlEventValueChanged);
        window->addSubview(button);
        return button;
    }
    void settle() {
        Clock::advance(1);
        RunLoop::main().runPending();
    }
    int changes = 0;
};

TEST_F(DropDownSelectButtonTest, ANewButtonShowsThePlaceholderAndTheFirstEntrySendsNothing) {
    auto button = make();
    EXPECT_EQ(button->titleLable()->text(), "--请选择--");
    EXPECT_EQ(button->selectedIndex(), 0);
    button->setArTitles({"本月", "本季", "本年"});
    ASSERT_TRUE(HeadlessHost::tapView(*button));
    settle();
    const auto menu = button->popupMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->titles(), (std::vector<std::string>{"本月", "本季", "本年"}));
    button->popupMenuViewDidSelectTitleAtIndex(*menu, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(button->titleLable()->text(), "--请选择--");
    button->popupMenuViewDidSelectTitleAtIndex(*menu, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(button->selectedIndex(), 2);
    EXPECT_EQ(button->titleLable()->text(), "本年");
    // The chosen entry again: no event.
    button->popupMenuViewDidSelectTitleAtIndex(*menu, 2);
    EXPECT_EQ(changes, 1);
    settle();
}

TEST_F(DropDownSelectButtonTest, IndexesOutsideTheTitlesShowThePlaceholder) {
    auto button = make();
    button->setArTitles({"甲", "乙"});
    struct Case {
        int index;
        const char* shown;
    };
    const Case cases[] = {{0, "甲"}, {1, "乙"}, {2, "--请选择--"}, {-1, "--请选择--"}};
    for (const auto& c : cases) {
        button->setSelectedIndex(c.index);
        EXPECT_EQ(button->titleLable()->text(), c.shown) << c.index;
    }
    button->setSelectedIndex(1);
    button->setPlaceHolder("请选择统计方式");
    EXPECT_EQ(button->titleLable()->text(), "请选择统计方式");
    button->setRenderingColor(UIColor::redColor());
    EXPECT_TRUE(button->titleLable()->textColor()->isEqual(*UIColor::redColor()));
    button->setHighlighted(true);
    EXPECT_TRUE(button->titleLable()->textColor()->isEqual(*UIColor::whiteColor()));
    button->setHighlighted(false);
    button->setSelectedIndex(0);
    window->layoutIfNeeded();
    EXPECT_FALSE(Snapshot::save(*window, "drop_down_select_button").empty());
}

TEST_F(DropDownSelectButtonTest, NewTitlesReachTheMenuOnlyAfterItIsInvalidated) {
    auto button = make();
    button->setArTitles({"一", "二"});
    const auto first = button->popupMenu();
    button->setArTitles({"三", "四", "五"});
    EXPECT_EQ(button->popupMenu(), first);
    EXPECT_EQ(button->popupMenu()->titles(), (std::vector<std::string>{"一", "二"}));
    button->invalidOldPopupView();
    EXPECT_NE(button->popupMenu(), first);
    EXPECT_EQ(button->popupMenu()->titles(), (std::vector<std::string>{"三", "四", "五"}));
}

TEST_F(DropDownSelectButtonTest, AButtonWhoseMenuWasShownGoesWithItsView) {
    // The kept menu must not keep its button alive once it has closed, whichever way.
    struct Case {
        const char* what;
        bool choose;
    };
    const Case cases[] = {{"an entry chosen", true}, {"a tap outside", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::weak_ptr<CDropDownSelectButton> weakButton;
        std::weak_ptr<CPopupMenuView> weakMenu;
        {
            auto button = make();
            button->setArTitles({"本月", "本季"});
            ASSERT_TRUE(HeadlessHost::tapView(*button));
            settle();
            weakButton = button;
            weakMenu = button->popupMenu();
            ASSERT_TRUE(button->popupMenu()->superview());
            if (c.choose) {
                UIView* second = HeadlessHost::findByText(*button->popupMenu(), "本季");
                ASSERT_TRUE(second);
                HeadlessHost::tap(HeadlessHost::centerInWindow(*second));
                EXPECT_EQ(button->selectedIndex(), 1);
            } else {
                HeadlessHost::tap(CGPointMake(300, 460));
            }
            settle();
            EXPECT_FALSE(button->popupMenu()->superview());
            button->removeFromSuperview();
        }
        EXPECT_TRUE(weakButton.expired());
        EXPECT_TRUE(weakMenu.expired());
    }
}

}  // namespace
