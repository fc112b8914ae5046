// The tab bar as a person uses it: equal tabs along the bar, a finger coming down on a tab
// reaching the delegate at once, the selection only through the delegate, badges as dots
// and texts, the tab container switching its screens by tab, and a snapshot of a bar with
// badges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "CBadgeView.h"
#include "CTapSwitchViewController.h"
#include "NSStringExtend.h"
#include "RWTabBar.h"
#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UIWindow.h"

namespace {

class RecordingBarDelegate : public RWTabBarDelegate {
public:
    void tabBarDidSelectTab(RWTabBar& /*bar*/, RWTab& tab) override { taps.push_back(tab.tag()); }
    std::vector<long> taps;
};

std::vector<std::shared_ptr<RWTab>> makeTabs(int count) {
    std::vector<std::shared_ptr<RWTab>> tabs;
    for (int i = 0; i < count; ++i) {
        tabs.push_back(RWTab::tabWithTitle("Tab " + std::to_string(i), "tab.png", 100 + i));
    }
    return tabs;
}

class TabBarTest : public ScreenTest {};

TEST_F(TabBarTest, TabsShareTheBarEquallyFromTheLeft) {
    struct Case {
        int count;
        CGFloat width;
        std::vector<CGFloat> xs;
        CGFloat tabWidth;
    };
    const Case cases[] = {
        {5, 320, {0, 64, 128, 192, 256}, 64},
        {3, 320, {0, 106, 213}, 106},
        {1, 320, {0}, 320},
        {4, 768, {0, 192, 384, 576}, 192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto bar = std::make_shared<RWTabBar>(CGRectMake(0, 431, c.width, 49));
        bar->setTabs(makeTabs(c.count));
        bar->layoutIfNeeded();
        ASSERT_EQ(bar->tabs().size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i) {
            const CGRect f = bar->tabs()[i]->frame();
            EXPECT_EQ(f.origin.x, c.xs[i]);
            EXPECT_EQ(f.origin.y, 0);
            EXPECT_EQ(f.size.width, c.tabWidth);
            EXPECT_EQ(f.size.height, 49);
            EXPECT_EQ(bar->tabs()[i]->superview(), bar.get());
        }
    }
}

TEST_F(TabBarTest, ATouchDownReachesTheDelegateWhichAloneSelects) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto bar = std::make_shared<RWTabBar>(CGRectMake(0, 431, 320, 49));
    auto delegate = std::make_shared<RecordingBarDelegate>();
    bar->setDelegate(delegate);
    bar->setShowMoveImage(true);
    bar->setTabs(makeTabs(5));
    window->addSubview(bar);
    bar->layoutIfNeeded();

    // The finger is still down: the delegate has heard, the bar has selected nothing.
    HeadlessHost::touchDown(HeadlessHost::centerInWindow(*bar->tabs()[2]));
    EXPECT_EQ(delegate->taps, (std::vector<long>{102}));
    EXPECT_EQ(bar->selectedTab(), nullptr);
    EXPECT_FALSE(bar->tabs()[2]->isSelected());
    // A tab never shows the highlighted state.
    EXPECT_FALSE(bar->tabs()[2]->isHighlighted());
    HeadlessHost::touchUp();
    EXPECT_EQ(delegate->taps.size(), 1u);

    // Selecting slides the selection image to the tab; selecting it again does nothing.
    RWTab* third = bar->tabs()[2].get();
    bar->setSelectedTab(third);
    EXPECT_EQ(bar->selectedTab(), third);
    for (const auto& t : bar->tabs()) EXPECT_EQ(t->isSelected(), t.get() == third);
    ASSERT_TRUE(bar->moveImage());
    EXPECT_EQ(bar->moveImage()->frame(), third->frame());
    const size_t animations = AnimationEngine::log().size();
    EXPECT_GT(animations, 0u);
    bar->setSelectedTab(third, true);
    EXPECT_EQ(AnimationEngine::log().size(), animations);
    EXPECT_EQ(bar->selectedTab(), third);
    AnimationEngine::advance(RWTabBar::kMoveDuration);
    bar->removeFromSuperview();
}

TEST_F(TabBarTest, ReplacingTheTabsLeavesNoneOfTheOldOnes) {
    auto bar = std::make_shared<RWTabBar>(CGRectMake(0, 0, 320, 49));
    auto delegate = std::make_shared<RecordingBarDelegate>();
    bar->setDelegate(delegate);
    const auto old = makeTabs(4);
    bar->setTabs(old);
    bar->layoutIfNeeded();
    bar->setSelectedTab(old[1].get(), false);
    bar->setTabs(makeTabs(2));
    bar->layoutIfNeeded();
    for (const auto& t : old) {
        EXPECT_EQ(t->superview(), nullptr);
        // An old tab no longer reports to the bar.
        t->sendActionsForControlEvents(UIControlEventTouchDown);
    }
    EXPECT_TRUE(delegate->taps.empty());
    EXPECT_EQ(bar->selectedTab(), nullptr);
    EXPECT_EQ(HeadlessHost::findByClass<RWTab>(*bar).size(), 2u);
}

TEST_F(TabBarTest, BadgesAreDotsOrTextsAndKeepTheirKind) {
    const CGFloat newWidth =
        NSStringExtend::stringSizeWithFont("NEW", UIFont::systemFontOfSize(11)).width;
    struct Case {
        std::vector<std::optional<std::string>> values;
        unsigned type;  // 0: no badge
        CGSize size;
        CGPoint offset;
    };
    const Case cases[] = {
        {{"point"}, CBadgeViewTypePoint, {12, 12}, {-15, 8}},
        // The dot is kept; the dot ignores the text; the offset is the text badge's.
        {{"point", "3"}, CBadgeViewTypePoint, {12, 12}, {-15, 10}},
        {{"NEW"}, CBadgeViewTypeText, {std::max(newWidth + 9, 20.0), 20}, {-15, 10}},
        {{""}, CBadgeViewTypeText, {20, 20}, {-15, 10}},
        {{"NEW", "point"}, CBadgeViewTypeText, {std::max(newWidth + 9, 20.0), 20}, {-15, 8}},
        {{"NEW", std::nullopt}, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.front().value_or("nil") + " … " + std::to_string(c.values.size()));
        auto tab = RWTab::tabWithTitle("Notices", "notice.png", 7);
        tab->setFrame(CGRectMake(0, 0, 64, 49));
        for (const auto& v : c.values) tab->setBadgeValue(v);
        EXPECT_EQ(tab->badgeValue(), c.values.back());
        if (c.type == 0) {
            EXPECT_EQ(tab->badgeView(), nullptr);
            EXPECT_TRUE(HeadlessHost::findByClass<CBadgeView>(*tab).empty());
            continue;
        }
        ASSERT_TRUE(tab->badgeView());
        EXPECT_EQ(HeadlessHost::findByClass<CBadgeView>(*tab).size(), 1u);
        const auto& badge = *tab->badgeView();
        EXPECT_EQ(badge.badgeViewType(), c.type);
        EXPECT_NEAR(badge.frame().size.width, c.size.width, 0.01);
        EXPECT_EQ(badge.frame().size.height, c.size.height);
        EXPECT_EQ(badge.badgeViewCenterOffset(), c.offset);
        // Its centre sits at the tab's top-right corner moved by the offset.
        tab->layoutIfNeeded();
        EXPECT_EQ(badge.center(), CGPointMake(64 + c.offset.x, c.offset.y));
    }
}

TEST_F(TabBarTest, ABadgeAlignsInItsParent) {
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 40));
    struct Case {
        unsigned alignment;
        CGPoint expected;
    };
    const Case cases[] = {
        {CBadgeViewAlignmentTopRight, {100 - 5, 0 + 3}},
        {CBadgeViewAlignmentRightMiddle, {100 - 5, 20 + 3}},
        // Its own centre: (6, 6) for a new dot.
        {0, {6 - 5, 6 + 3}},
    };
    for (const auto& c : cases) {
        auto badge =
            CBadgeView::badgeViewWithBadgeViewType(CBadgeViewTypePoint, parent.get(), c.alignment);
        badge->setFrame(CGRectMake(0, 0, 12, 12));
        badge->setBadgeViewCenterOffset(CGPointMake(-5, 3));
        badge->layoutIfNeeded();
        EXPECT_EQ(badge->center(), c.expected) << c.alignment;
        badge->removeFromSuperview();
    }
    // No parent, unknown types and texts on dots give nothing, never a crash.
    EXPECT_EQ(CBadgeView::badgeViewWithBadgeViewType(9, nullptr)->frame().size, CGSizeZero);
    auto dot = std::make_shared<CBadgeView>(CBadgeViewTypePoint);
    dot->setText("12");
    EXPECT_EQ(dot->text(), "");
    EXPECT_EQ(dot->frame().size, CGSizeMake(12, 12));
    // A badge of another kind has no label; a text still gives it the narrowest width.
    auto plain = std::make_shared<CBadgeView>(9);
    plain->setText("12");
    EXPECT_EQ(plain->text(), "12");
    EXPECT_EQ(plain->frame().size, CGSizeMake(20, 0));
}

TEST_F(TabBarTest, ABadgeAtItsOwnPlaceStaysThereOverManyLayouts) {
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 40));
    auto badge = CBadgeView::badgeViewWithBadgeViewType(CBadgeViewTypePoint, parent.get(), 0);
    badge->setFrame(CGRectMake(30, 10, 12, 12));  // centre (36, 16)
    badge->setBadgeViewCenterOffset(CGPointMake(-5, 3));
    for (int pass = 0; pass < 4; ++pass) {
        badge->setNeedsLayout();
        badge->layoutIfNeeded();
        EXPECT_EQ(badge->center(), CGPointMake(31, 19)) << "layout " << pass;
    }
    // A new offset replaces the old one; a badge moved by its owner takes the offset from there.
    badge->setBadgeViewCenterOffset(CGPointMake(2, 0));
    badge->layoutIfNeeded();
    EXPECT_EQ(badge->center(), CGPointMake(38, 16));
    badge->setCenter(CGPointMake(60, 20));
    badge->setNeedsLayout();
    badge->layoutIfNeeded();
    EXPECT_EQ(badge->center(), CGPointMake(62, 20));
    badge->setNeedsLayout();
    badge->layoutIfNeeded();
    EXPECT_EQ(badge->center(), CGPointMake(62, 20));
}

// A tab container whose factory makes recording screens named by the tab's tag.
class TabScreens : public CTabBarBaseViewController {
public:
    TabScreens(Trace& trace)
        : CTabBarBaseViewController(CGRectMake(0, 0, 320, 480)), m_trace(trace) {}
    void viewDidLoad() override { initViewDidLoad(); }
    void tapSwitchView(int32_t vclId, const ParamPtr& param) override {
        m_trace.push_back("switch " + std::to_string(vclId));
        tapSwitchViewWithFactory(
            vclId, param,
            [this](int32_t id, const ParamPtr&) -> Ptr {
                return std::make_shared<RecordingScreen>("s" + std::to_string(id), m_trace);
            },
            [](const Ptr&, const Ptr&) {});
    }

private:
    Trace& m_trace;
};

TEST_F(TabBarTest, TheTabContainerSwitchesScreensByTabAndKeepsTheBarInFront) {
    auto tabs = std::make_shared<TabScreens>(trace);
    const auto& bar = tabs->tabBar();
    tabs->view();
    ASSERT_TRUE(tabs->tabBar());
    EXPECT_EQ(tabs->tabBar()->frame(), CGRectMake(0, 431, 320, 49));
    EXPECT_EQ(tabs->tabBar()->superview(), tabs->view().get());
    tabs->tabBar()->setTabs(makeTabs(3));
    tabs->view()->layoutIfNeeded();

    // An id no tab has changes nothing.
    tabs->defaultSelectedTabID(999);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(tabs->tabBar()->selectedTab(), nullptr);

    tabs->defaultSelectedTabID(100);
    EXPECT_EQ(tabs->tabBar()->selectedTab(), tabs->tabBar()->tabs()[0].get());
    EXPECT_EQ(tabs->view()->subviews().back(), tabs->tabBar());

    // A tap on the second tab makes its screen; a tap on the first brings its screen back,
    // and the bar comes back in front of both.
    HeadlessHost::cancelAllTouches();
    tabs->tabBarDidSelectTab(*tabs->tabBar(), *tabs->tabBar()->tabs()[1]);
    auto first = tabs->findViewControllerWithViewTag(100);
    ASSERT_TRUE(first);
    trace.clear();
    tabs->tabBarDidSelectTab(*tabs->tabBar(), *tabs->tabBar()->tabs()[0]);
    EXPECT_EQ(trace, (Trace{"switch 100", "s101 DidTapDisappear", "s100 DidTapReAppear"}));
    EXPECT_EQ(tabs->getTopViewController(), first);
    EXPECT_FALSE(first->view()->isHidden());
    EXPECT_EQ(tabs->view()->subviews().back(), tabs->tabBar());
    EXPECT_EQ(tabs->tabBar()->selectedTab(), tabs->tabBar()->tabs()[0].get());
    (void)bar;
}

// A 30 × 30 icon: a filled circle of the colour.
std::shared_ptr<UIImage> icon(CGColor color) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(30, 30), false, 2);
    CGContext* c = UIGraphicsGetCurrentContext();
    c->setFillColor(color);
    c->fillEllipseInRect(CGRectMake(4, 4, 22, 22));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

TEST_F(TabBarTest, SnapshotOfATabBarWithBadges) {
    auto bar = std::make_shared<RWTabBar>(CGRectMake(0, 0, 320, 49));
    bar->setBackgroundColor(UIColor::colorWithRed(0.16, 0.18, 0.22, 1));
    const char* titles[] = {"Work", "Forms", "Notices", "Contacts", "Me"};
    std::vector<std::shared_ptr<RWTab>> tabs;
    for (int i = 0; i < 5; ++i) {
        auto tab = RWTab::tabWithTitle(titles[i], "missing.png", i);
        tab->setImage(icon(CGColor{0.62, 0.63, 0.64, 1}), UIControlStateNormal);
        tab->setImage(icon(CGColor{0.3, 0.7, 1, 1}), UIControlStateSelected);
        tabs.push_back(tab);
    }
    bar->setTabs(tabs);
    bar->layoutIfNeeded();
    bar->setSelectedTab(tabs[0].get(), false);
    tabs[1]->setBadgeValue("point");
    tabs[2]->setBadgeValue("NEW");
    tabs[3]->setBadgeValue("3");
    AnimationEngine::completeAll();

    const std::string path = Snapshot::save(*bar, "tab_bar_with_badges", 2);
    ASSERT_FALSE(path.empty());
    auto image = Snapshot::renderView(*bar, 1);
    ASSERT_TRUE(image);
    // The dot is red where its centre is: 15 left of the tab's right edge, 8 down.
    const RGBA8 dot = image->pixelAt(128 - 15, 8);
    EXPECT_GT(dot.red, 200);
    EXPECT_LT(dot.green, 60);
    // The text badge is red at its left part, off the white text.
    const RGBA8 text = image->pixelAt(192 - 15, 2);
    EXPECT_GT(text.red, 200);
    EXPECT_LT(text.green, 60);
}

}  // namespace
