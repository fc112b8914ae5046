// The skin registry: registration by code and its refusals, the launch registration, the
// kinds' defaults and the copies the registry keeps.

#include <gtest/gtest.h>

#include "CUIStyleSkinManager.h"
#include "UIColorExtend.h"
#include "UIDevice.h"

namespace {

// Each test starts and ends with an empty registry, so no slot filled by one test is seen by the
// next; TearDown also resets the device, because one test changes the reported system version and
// the navigation defaults read it.
class StyleSkinTest : public ::testing::Test {
protected:
    void SetUp() override { CUIStyleSkinManager::resetForTesting(); }
    void TearDown() override {
        CUIStyleSkinManager::resetForTesting();
        UIDevice::currentDevice()->reset();
    }
};

// Yields false when either side is null, so a skin with a missing colour fails the check instead
// of matching another missing one.
bool sameColour(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) {
    return a && b && a->isEqual(*b);
}

TEST_F(StyleSkinTest, CodesThatNameNoKindChangeNothing) {
    // The last code is -1 converted to the unsigned type, which is its largest value; none of the
    // three codes may call the fill block or keep the skin handed in.
    for (UIStyleSkinType code : {8u, 9u, static_cast<UIStyleSkinType>(-1)}) {
        bool called = false;
        CUIStyleSkinManager::initUIStyleSkin(code, [&](CUIStyleSkin&) { called = true; });
        EXPECT_FALSE(called) << code;
        CUIStyleSkinManager::initUIStyleSkin(code, std::make_shared<CTabViewStyleSkin>());
        EXPECT_EQ(CUIStyleSkinManager::UIStyleSkin(code), nullptr) << code;
    }
    // Every valid slot is still empty afterwards, so a refused code was not folded into some slot
    // in range.
    for (UIStyleSkinType code = 0; code < UIStyleSkinTypeCount; ++code) {
        EXPECT_EQ(CUIStyleSkinManager::UIStyleSkin(code), nullptr) << code;
    }
    // A skin of another kind is not put in a slot.
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeNavigationBar,
                                         std::make_shared<CTabViewStyleSkin>());
    // Neither a tab-view skin nor a null pointer fills the navigation-bar slot.
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeNavigationBar,
                                         std::shared_ptr<CUIStyleSkin>());
    EXPECT_EQ(CUIStyleSkinManager::getNavigationBarStyleSkin(), nullptr);
}

TEST_F(StyleSkinTest, LaunchRegistersFourSkins) {
    registerLaunchStyleSkins();
    // After the launch registration only four slots are filled: segmented, navigation bar, search
    // bar and refresh header; codes 3, 5, 6, 7 and 9, the table and the tab slot stay empty.
    for (UIStyleSkinType unset : {3u, 5u, 6u, 7u, 9u}) {
        EXPECT_EQ(CUIStyleSkinManager::UIStyleSkin(unset), nullptr) << unset;
    }
    EXPECT_EQ(CUIStyleSkinManager::getCustomerTableViewStyleSkin(), nullptr);
    EXPECT_EQ(CUIStyleSkinManager::getTabViewStyleSkin(), nullptr);

    auto segmented = CUIStyleSkinManager::getSTSegmentedStyleSkin();
    ASSERT_TRUE(segmented);
    EXPECT_TRUE(sameColour(segmented->normalTextColor(), UIColorExtend::colorWithHex(0x72767D)));
    EXPECT_TRUE(sameColour(segmented->selectedTextColor(), UIColor::whiteColor()));

    auto nav = CUIStyleSkinManager::getNavigationBarStyleSkin();
    ASSERT_TRUE(nav);
    // The typed getter and the lookup by code return the same stored pointer.
    EXPECT_EQ(CUIStyleSkinManager::UIStyleSkin(UIStyleSkinTypeNavigationBar), nav);
    EXPECT_TRUE(sameColour(nav->normalTextColor(), UIColorExtend::colorWithHex(0x585D64)));
    EXPECT_TRUE(sameColour(nav->selectedTextColor(), UIColor::whiteColor()));
    EXPECT_TRUE(sameColour(nav->titleColor(), UIColorExtend::colorWithHex(0x464A50)));
    EXPECT_TRUE(sameColour(nav->navBtnTextColor(), UIColorExtend::colorWithHex(0x464A50)));
    EXPECT_FALSE(nav->navBtnFont());
    EXPECT_EQ(nav->bShadow(), 0);

    auto search = CUIStyleSkinManager::getCustomerBarBarStyleSkin();
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->searchFieldBorderImage());
    const CGSize size = search->searchFieldBorderImage()->size();
    EXPECT_GT(size.width, 0);
    // The border image stretches from its middle: each cap is half of that side, so a 30 by 40
    // image would give insets of 20, 15, 20, 15 in top, left, bottom, right order.
    EXPECT_EQ(search->searchFieldBorderImage()->capInsets(),
              (UIEdgeInsets{size.height / 2, size.width / 2, size.height / 2, size.width / 2}));
    EXPECT_EQ(search->searchFieldBorderStyle(), 0);
    EXPECT_EQ(search->searchFieldReturnKeyType(), 6);

    auto refresh = CUIStyleSkinManager::getRefreshHeaderViewStyleSkin();
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->endRefreshingImmediately(), 1);
    EXPECT_EQ(refresh->refreshIndicatorAnimatedType(), 1u);
    EXPECT_EQ(refresh->stateTextAlignment(), 0);
    EXPECT_EQ(refresh->hiddenTitle(), 1);
    EXPECT_EQ(refresh->presentType(), 1u);
    EXPECT_EQ(refresh->refreshingAnimatedType(), 1u);
    ASSERT_TRUE(refresh->refreshIndicatorImage());
    EXPECT_FALSE(refresh->refreshIndicatorImage()->isEmpty());
    EXPECT_FALSE(refresh->titlePrefixText());
    EXPECT_TRUE(refresh->arRefreshingImage().isNil());
}

// The fill block sets only the title colour, so the font and the background top attach seen here
// are the defaults the registry chose from the system version.
TEST_F(StyleSkinTest, NavigationDefaultsFollowTheSystem) {
    struct Case {
        const char* version;
        uint8_t topAttach;
    };
    // Versions 7.0 and 8.1 give a top attach of 1 and 6.1 gives 0; the bold 19-point title font is
    // the same for all three.
    for (const Case c : {Case{"7.0", 1}, Case{"8.1", 1}, Case{"6.1", 0}}) {
        UIDevice::currentDevice()->setSystemVersion(c.version);
        CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeNavigationBar, [](CUIStyleSkin& s) {
            static_cast<CNavigationBarStyleSkin&>(s).setTitleColor(UIColor::redColor());
        });
        auto nav = CUIStyleSkinManager::getNavigationBarStyleSkin();
        ASSERT_TRUE(nav);
        ASSERT_TRUE(nav->titleFont());
        EXPECT_TRUE(nav->titleFont()->isEqual(*UIFont::boldSystemFontOfSize(19))) << c.version;
        EXPECT_EQ(nav->bBackgroundTopAttach(), c.topAttach) << c.version;
        EXPECT_TRUE(sameColour(nav->titleColor(), UIColor::redColor()));
    }
}

// The skin reports each side of an unset separator inset as 2147483648.0 and says it has no inset
// while all four sides keep that value.
TEST_F(StyleSkinTest, TableInsetStaysUnsetUntilOneFieldIsSet) {
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeCustomTableView, [](CUIStyleSkin& s) {
        static_cast<CCustomTableViewStyleSkin&>(s).setSeparatorColor(UIColor::grayColor());
    });
    auto table = CUIStyleSkinManager::getCustomerTableViewStyleSkin();
    ASSERT_TRUE(table);
    const UIEdgeInsets unset{2147483648.0, 2147483648.0, 2147483648.0, 2147483648.0};
    EXPECT_EQ(table->separatorInset(), unset);
    EXPECT_FALSE(table->hasSeparatorInset());

    // Registering the slot again replaces the skin; changing just the left side to 0 is enough for
    // the inset to count as set.
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeCustomTableView, [&](CUIStyleSkin& s) {
        UIEdgeInsets one = unset;
        one.left = 0;
        static_cast<CCustomTableViewStyleSkin&>(s).setSeparatorInset(one);
    });
    EXPECT_TRUE(CUIStyleSkinManager::getCustomerTableViewStyleSkin()->hasSeparatorInset());
}

TEST_F(StyleSkinTest, TheRegistryKeepsACopyWithEveryField) {
    auto nav = std::make_shared<CNavigationBarStyleSkin>();
    nav->setNormalTextColor(UIColor::blueColor());
    nav->setSelectedTextColor(UIColor::greenColor());
    nav->setBShadow(1);
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeNavigationBar, nav);
    auto stored = CUIStyleSkinManager::getNavigationBarStyleSkin();
    ASSERT_TRUE(stored);
    // The registry keeps its own skin object, yet the colour pointers compare equal, so the
    // colours are shared by pointer rather than copied.
    EXPECT_NE(stored, nav);
    EXPECT_EQ(stored->normalTextColor(), nav->normalTextColor());
    EXPECT_EQ(stored->selectedTextColor(), nav->selectedTextColor());
    EXPECT_EQ(stored->bShadow(), 1);
    // Later changes to the caller's skin do not reach the registry.
    nav->setBShadow(0);
    EXPECT_EQ(CUIStyleSkinManager::getNavigationBarStyleSkin()->bShadow(), 1);

    CEmbeddedViewControllerStyleSkin embedded;
    embedded.setCenterMaskColorAlpha(0.4f);
    embedded.setCenterShadow(1);
    embedded.setEmbedZoomScale(0.8f);
    embedded.setNormalTextColor(UIColor::redColor());
    // The copy carries both the embedded-only fields and the base colour fields of the source
    // skin.
    auto copy = CEmbeddedViewControllerStyleSkin::initWithUIStyleSkin(embedded);
    EXPECT_EQ(copy->centerMaskColorAlpha(), 0.4f);
    EXPECT_EQ(copy->centerShadow(), 1);
    EXPECT_EQ(copy->embedZoomScale(), 0.8f);
    EXPECT_EQ(copy->normalTextColor(), embedded.normalTextColor());

    // A skin changed by its fill block after registration stays as registered.
    CUIStyleSkin* handed = nullptr;
    CUIStyleSkinManager::initUIStyleSkin(
        UIStyleSkinTypePanToPrevViewController, [&](CUIStyleSkin& s) {
            static_cast<CPanToPrevViewControllerStyleSkin&>(s).setMoveType(2);
            handed = &s;
        });
    // The object the fill block changed is not the one kept, yet the kept one has move type 2, so
    // the registry copies the skin after the block has run.
    EXPECT_NE(handed, CUIStyleSkinManager::getPanToPrevViewControllerStyleSkin().get());
    EXPECT_EQ(CUIStyleSkinManager::getPanToPrevViewControllerStyleSkin()->moveType(), 2);
}

}  // namespace
