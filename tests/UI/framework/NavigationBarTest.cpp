// The custom navigation bar: holders of an item's contents, the centre squeezed between
// the buttons, content changes, item replacement and the background under the status bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CCustomButtonEx.h"
#include "CCustomNavigationBar.h"
#include "CUIStyleSkinManager.h"
#include "NSStringExtend.h"
#include "ScreenTestSupport.h"
#include "TextContrast.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"

namespace {

class NavigationBarTest : public ScreenTest {
protected:
    // Skins are cleared before and after each test so that one registered here does not reach the
    // next test.
    void SetUp() override {
        ScreenTest::SetUp();
        CUIStyleSkinManager::resetForTesting();
        bar = std::make_shared<CCustomNavigationBar>(CGRectMake(0, 0, 320, 44));
        item = std::make_shared<CCustomNavigationBarItem>();
    }
    void TearDown() override {
        CUIStyleSkinManager::resetForTesting();
        ScreenTest::TearDown();
    }

    static std::shared_ptr<CCustomButtonEx> textButton(const std::string& title) {
        // Type 1 matters: the right holder's width rule applies to this button type but not to a
        // plain UIButton.
        auto button = CCustomButtonEx::customBtnWithType(1);
        button->setFrame(CGRectMake(0, 0, 48, 34));
        button->setTitle(title, UIControlStateNormal);
        return button;
    }
    static std::shared_ptr<UILabel> label(const std::string& text) {
        auto font = UIFont::boldSystemFontOfSize(17);
        // The label's frame is the text's natural size in bold 17, so its width is exactly what
        // the centre has to fit.
        const CGSize s = NSStringExtend::stringSizeWithFont(text, font);
        auto l = std::make_shared<UILabel>(CGRectMake(0, 0, s.width, s.height));
        l->setFont(font);
        l->setText(text);
        return l;
    }
    CCustomerNavigationBarItemView& itemView() {
        // The container's last subview is the view of the top item; the dynamic_cast throws if
        // that view has another type.
        return dynamic_cast<CCustomerNavigationBarItemView&>(
            *bar->m_containview()->subviews().back());
    }
    // Left and right buttons and a centre view, then the item shown.
    void showItem(std::shared_ptr<UIView> centre) {
        item->m_leftitemcontent()->setCustomview(textButton("返回"));
        item->m_rightitemcontent()->setCustomview(textButton("保存"));
        item->m_centeritemcontent()->setCustomview(std::move(centre));
        // A single-item list makes the item the top item and builds its view.
        bar->setM_arItem({item});
    }

    std::shared_ptr<CCustomNavigationBar> bar;
    std::shared_ptr<CCustomNavigationBarItem> item;
};

TEST_F(NavigationBarTest, TheCentreIsSqueezedBetweenTheButtonsOnlyWhenItReachesThem) {
    struct Row {
        const char* title;
        bool squeezed;
    };
    // The long title is wider than the room between the buttons and gets squeezed; the short one
    // keeps its own width.
    for (const Row& row :
         {Row{"门店拜访与库存盘点记录的详细信息和审批流程", true}, Row{"拜访", false}}) {
        SCOPED_TRACE(row.title);
        // A fresh item for each row, because showItem fills whatever item it is given.
        item = std::make_shared<CCustomNavigationBarItem>();
        auto centre = label(row.title);
        // 310 is the bar's 320 less 5 on each side.
        const CGFloat own = std::min<CGFloat>(centre->frame().size.width, 310);
        showItem(centre);
        auto& view = itemView();
        auto* left = view.holderAt(kNavigationBarPositionLeft);
        auto* right = view.holderAt(kNavigationBarPositionRight);
        auto* middle = view.holderAt(kNavigationBarPositionCenter);
        ASSERT_TRUE(left && right && middle);
        // Holders sit 5 from each side and are centred vertically: (44 − 34) / 2 = 5, and the
        // right one starts at 320 − 5 − 48 = 267.
        EXPECT_EQ(left->frame(), CGRectMake(5, 5, 48, 34));
        EXPECT_EQ(right->frame(), CGRectMake(267, 5, 48, 34));
        if (row.squeezed) {
            // Squeezed, the centre starts 5 past the left holder, at 53 + 5 = 58, and ends 5
            // before the right one: 267 − 5 − 58 = 204.
            EXPECT_EQ(middle->frame().origin.x, 58);
            EXPECT_EQ(middle->frame().size.width, 204);
            EXPECT_EQ(centre->frame(), middle->bounds());
        } else {
            EXPECT_EQ(middle->frame().size.width, own);
            EXPECT_EQ(middle->center().x, 160);
        }
        EXPECT_TRUE(middle->clipsToBounds());
    }
}

TEST_F(NavigationBarTest, ARightTextButtonKeepsItsRightEdgeAndAMinimumWidth) {
    showItem(label("订单"));
    auto& view = itemView();
    // The font comes from the button's own title label, so the expected width is measured in the
    // font the bar will use.
    auto font = item->m_rightitemcontent()->customview()
                    ? dynamic_cast<UIButton&>(*item->m_rightitemcontent()->customview())
                          .titleLabel()
                          ->font()
                    : nullptr;
    ASSERT_TRUE(font);
    for (const char* title : {"提交审批并通知", "好", "保存"}) {
        SCOPED_TRACE(title);
        item->m_rightitemcontent()->setM_szTitle(std::string(title));
        auto* holder = view.holderAt(kNavigationBarPositionRight);
        // The width is the title's width plus 10, but never less than 48, so "好" falls back to 48;
        // the right edge stays at 320 − 5 = 315.
        const CGFloat want =
            std::max<CGFloat>(NSStringExtend::stringSizeWithFont(title, font).width + 10, 48);
        EXPECT_EQ(holder->frame().size.width, want);
        EXPECT_EQ(CGRectGetMaxX(holder->frame()), 315);
        auto& button = dynamic_cast<UIButton&>(*holder->subviews().front());
        EXPECT_EQ(button.frame(), holder->bounds());
        EXPECT_EQ(button.titleForState(UIControlStateNormal), title);
    }
    // A right view that is not exactly the extended button keeps its size.
    auto plain = UIButton::buttonWithType(UIButtonType::Custom);
    plain->setFrame(CGRectMake(0, 0, 40, 30));
    item->m_rightitemcontent()->setCustomview(plain);
    item->m_rightitemcontent()->setM_szTitle(std::string("很长很长的标题"));
    // The plain 40×30 button keeps its size: x = 315 − 40 = 275 and y = (44 − 30) / 2 = 7.
    EXPECT_EQ(view.holderAt(kNavigationBarPositionRight)->frame(), CGRectMake(275, 7, 40, 30));
}

TEST_F(NavigationBarTest, ContentChangesReachTheirHolders) {
    showItem(label("客户"));

    // A view wider than the item view less 10 is cut (alone in its item: nothing squeezes).
    auto lone = std::make_shared<CCustomNavigationBarItem>();
    auto wide = std::make_shared<UIView>(CGRectMake(0, 0, 400, 60));
    lone->m_centeritemcontent()->setCustomview(wide);
    // The lone item comes last, so its view is the one laid out.
    bar->setM_arItem({item, lone});
    // Its width is cut to 320 − 10 = 310 and its height to the bar's 44.
    EXPECT_EQ(wide->frame().size, CGSizeMake(310, 44));
    EXPECT_EQ(wide->superview()->frame(), CGRectMake(5, 0, 310, 44));
    // Going back to the first item alone makes its view the last subview again before itemView
    // reads it.
    bar->setM_arItem({item});
    auto& view = itemView();

    // A centre title with no custom view becomes a bold label; its title changes resize it.
    item->m_centeritemcontent()->setCustomview(nullptr);
    EXPECT_FALSE(view.holderAt(kNavigationBarPositionCenter));
    item->m_centeritemcontent()->setM_szTitle(std::string("拜访"));
    auto* middle = view.holderAt(kNavigationBarPositionCenter);
    ASSERT_TRUE(middle);
    auto& title = dynamic_cast<UILabel&>(*middle->subviews().front());
    EXPECT_EQ(title.text(), "拜访");
    EXPECT_TRUE(title.font()->isBold());
    item->m_centeritemcontent()->setM_szTitle(std::string("拜访计划"));
    // The label is resized to the new text's width, and the holder stays centred at 160.
    EXPECT_EQ(title.frame().size.width,
              NSStringExtend::stringSizeWithFont("拜访计划", title.font()).width);
    EXPECT_EQ(middle->center().x, 160);

    // A width change keeps each holder at its side.
    item->m_leftitemcontent()->modifyCustomViewWidth(60);
    EXPECT_EQ(view.holderAt(kNavigationBarPositionLeft)->frame(), CGRectMake(5, 5, 60, 34));
    item->m_rightitemcontent()->modifyCustomViewWidth(60);
    EXPECT_EQ(view.holderAt(kNavigationBarPositionRight)->frame(), CGRectMake(255, 5, 60, 34));

    // The enabled flag decides whether the holder takes touches.
    item->m_rightitemcontent()->setM_bEnable(false);
    EXPECT_FALSE(view.holderAt(kNavigationBarPositionRight)->isUserInteractionEnabled());
    item->m_rightitemcontent()->setM_bEnable(true);
    EXPECT_TRUE(view.holderAt(kNavigationBarPositionRight)->isUserInteractionEnabled());

    // A nil view removes the holder; a new one brings it back at its side.
    item->m_leftitemcontent()->setCustomview(nullptr);
    EXPECT_FALSE(view.holderAt(kNavigationBarPositionLeft));
    item->m_leftitemcontent()->setCustomview(textButton("关闭"));
    EXPECT_EQ(view.holderAt(kNavigationBarPositionLeft)->frame(), CGRectMake(5, 5, 48, 34));
}

TEST_F(NavigationBarTest, SlotSettersPutTheNewContentInTheSlotsPlace) {
    showItem(label("首页"));
    auto& view = itemView();
    // The old button is kept so the test can check that it has left its holder.
    auto oldButton = item->m_rightitemcontent()->customview();
    auto replacement = std::make_shared<CCustomNavigationBarItemContent>();
    replacement->setCustomview(textButton("完成"));
    item->setM_rightitemcontent(replacement);
    EXPECT_EQ(item->m_rightitemcontent(), replacement);
    EXPECT_EQ(replacement->m_position(), kNavigationBarPositionRight);
    EXPECT_FALSE(oldButton->superview());
    EXPECT_EQ(view.holderAt(kNavigationBarPositionRight)->subviews().front(),
              replacement->customview());

    // A slot never read before: the new content takes the slot's own position.
    for (int32_t position :
         {kNavigationBarPositionLeft, kNavigationBarPositionCenter, kNavigationBarPositionRight}) {
        SCOPED_TRACE(position);
        auto fresh = std::make_shared<CCustomNavigationBarItem>();
        auto content = std::make_shared<CCustomNavigationBarItemContent>();
        // Position 7 matches no slot, so seeing the slot's own position afterwards shows that the
        // setter overwrote it.
        content->setM_position(7);
        if (position == kNavigationBarPositionLeft) fresh->setM_leftitemcontent(content);
        if (position == kNavigationBarPositionCenter) fresh->setM_centeritemcontent(content);
        if (position == kNavigationBarPositionRight) fresh->setM_rightitemcontent(content);
        EXPECT_EQ(content->m_position(), position);
    }
    // Reading an empty slot makes its content.
    auto empty = std::make_shared<CCustomNavigationBarItem>();
    EXPECT_EQ(empty->m_leftitemcontent()->m_position(), kNavigationBarPositionLeft);
    EXPECT_EQ(empty->m_centeritemcontent()->m_position(), kNavigationBarPositionCenter);
    EXPECT_TRUE(empty->m_rightitemcontent()->m_bEnable());
}

TEST_F(NavigationBarTest, ReplacingTheItemsRemovesTheOldItemViews) {
    showItem(label("一"));
    auto oldView = bar->m_containview()->subviews();
    ASSERT_EQ(oldView.size(), 1u);
    auto second = std::make_shared<CCustomNavigationBarItem>();
    auto third = std::make_shared<CCustomNavigationBarItem>();
    // The container keeps one view per item and the last item is the top one; its view is the
    // container's last subview.
    bar->setM_arItem({second, third});
    EXPECT_FALSE(oldView[0]->superview());
    EXPECT_EQ(bar->m_arItem(),
              (std::vector<std::shared_ptr<CCustomNavigationBarItem>>{second, third}));
    EXPECT_EQ(bar->m_topitem(), third);
    EXPECT_EQ(bar->m_containview()->subviews().size(), 2u);
    EXPECT_EQ(third->m_containview().get(), bar->m_containview()->subviews().back().get());
    // An empty list leaves no top item.
    bar->setM_arItem({});
    EXPECT_FALSE(bar->m_topitem());
}

TEST_F(NavigationBarTest, TheBackgroundReachesUnderAStatusBarAbove) {
    struct Row {
        const char* name;
        std::string version;
        CGFloat top;
        int skinAttach;  // -1: no skin registered
        CGRect background;
    };
    // On system 7.0 a bar at y 20 has its background reach 20 up, to (0, −20, 320, 64). A bar at y
    // 0, system 6.1, or a skin with attach 0 leaves it at the bar's own 44 high; attach 1 brings
    // the reach back.
    const std::vector<Row> rows = {
        {"below the status bar", "7.0", 20, -1, CGRectMake(0, -20, 320, 64)},
        {"at the top", "7.0", 0, -1, CGRectMake(0, 0, 320, 44)},
        {"an older system", "6.1", 20, -1, CGRectMake(0, 0, 320, 44)},
        {"a skin that keeps it in", "7.0", 20, 0, CGRectMake(0, 0, 320, 44)},
        {"a skin that attaches it", "7.0", 20, 1, CGRectMake(0, -20, 320, 64)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CUIStyleSkinManager::resetForTesting();
        UIDevice::currentDevice()->setSystemVersion(row.version);
        // −1 registers no skin, so the rows without a skin show the default behaviour.
        if (row.skinAttach >= 0) {
            CUIStyleSkinManager::initUIStyleSkin(
                UIStyleSkinTypeNavigationBar, [&](CUIStyleSkin& skin) {
                    static_cast<CNavigationBarStyleSkin&>(skin).setBBackgroundTopAttach(
                        static_cast<uint8_t>(row.skinAttach));
                });
        }
        auto s = screen("s");
        auto navBar = std::make_shared<CCustomNavigationBar>(CGRectMake(0, row.top, 320, 44));
        EXPECT_FALSE(navBar->m_backgroundimage()->isEmpty());  // "nav_navbg.png"
        // The background moves only once the bar is added to a screen's view, so it is checked
        // after this line.
        s->view()->addSubview(navBar);
        EXPECT_EQ(navBar->m_backgroundview()->frame(), row.background);
    }
    // A bar that leaves its screen and enters it again keeps its background in place.
    {
        CUIStyleSkinManager::resetForTesting();
        UIDevice::currentDevice()->setSystemVersion("7.0");
        auto s = screen("again");
        auto navBar = std::make_shared<CCustomNavigationBar>(CGRectMake(0, 20, 320, 44));
        // Three entries check that the shift is not added each time: the background stays at −20
        // rather than going to −40 and −60.
        for (int entry = 0; entry < 3; ++entry) {
            s->view()->addSubview(navBar);
            EXPECT_EQ(navBar->m_backgroundview()->frame(), CGRectMake(0, -20, 320, 64))
                << "entry " << entry;
            navBar->removeFromSuperview();
        }
    }
    // Outside a screen nothing moves.
    UIDevice::currentDevice()->setSystemVersion("7.0");
    // A plain view is not a screen, so a bar at y 20 on 7.0 keeps its background in place.
    auto plain = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto navBar = std::make_shared<CCustomNavigationBar>(CGRectMake(0, 20, 320, 44));
    plain->addSubview(navBar);
    EXPECT_EQ(navBar->m_backgroundview()->frame(), CGRectMake(0, 0, 320, 44));

    // A skin's background image replaces the bundle's.
    CUIStyleSkinManager::resetForTesting();
    // Any bundle picture will do here; the check is that the skin's image object is used instead
    // of the bar's default.
    auto image = UIImage::imageNamed("tabbar_bg.png");
    CUIStyleSkinManager::initUIStyleSkin(UIStyleSkinTypeNavigationBar, [&](CUIStyleSkin& skin) {
        static_cast<CNavigationBarStyleSkin&>(skin).setBackgroundImage(image);
    });
    EXPECT_EQ(
        std::make_shared<CCustomNavigationBar>(CGRectMake(0, 0, 320, 44))->m_backgroundimage(),
        image);
}

using textcontrast::weakestContrast;

TEST_F(NavigationBarTest, TheLaunchSkinsTitlesAndButtonTextsReadOnTheBarsPictures) {
    // The contrast of the registered launch skins' text colours is checked against the pictures
    // they are drawn on.
    registerLaunchStyleSkins();
    auto skin = CUIStyleSkinManager::getNavigationBarStyleSkin();
    ASSERT_TRUE(skin && skin->titleColor() && skin->navBtnTextColor());
    auto background = UIImage::imageNamed("nav_navbg.png");
    ASSERT_FALSE(background->isEmpty());
    // The title sits in the middle of the bar; the hairline at its foot is no ground for text.
    EXPECT_GE(weakestContrast(*skin->titleColor(), *background, 0.2, 0.8), 4.5);
    for (const char* name : {"barleftbtn_normal.png", "barleftbtn_press.png",
                             "barrightbtn_normal.png", "barrightbtn_press.png"}) {
        auto button = UIImage::imageNamed(name);
        ASSERT_FALSE(button->isEmpty()) << name;
        EXPECT_GE(weakestContrast(*skin->navBtnTextColor(), *button, 0.25, 0.75), 4.5) << name;
    }
}

}  // namespace
