// The extended button: what each type code makes, and what its delegate may decide.

#include <gtest/gtest.h>

#include "CCustomButtonEx.h"
#include "Clock.h"
#include "DisplayCycle.h"
#include "HeadlessHost.h"
#include "NSStringExtend.h"
#include "RunLoop.h"
#include "UIColor.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIWindow.h"

namespace {

class ButtonDelegate : public CCustomButtonExDelegate {
public:
    explicit ButtonDelegate(std::initializer_list<CCustomButtonExDelegateOp> ops) {
        setResponds(ops);
    }
    bool handleTitleContentRectOfCustomButtonEx(CCustomButtonEx&) override { return handleTitle; }
    CGRect customButtonExTitleContentRect(CCustomButtonEx&, CGRect) override {
        return CGRectMake(1, 2, 3, 4);
    }
    CGRect customButtonExImageContentRect(CCustomButtonEx&, CGRect) override {
        return CGRectMake(5, 6, 7, 8);
    }
    std::shared_ptr<UIFont> titleFontInCustomButtonEx(CCustomButtonEx&) override { return font; }
    void clickCustomButtonExUpInside(CCustomButtonEx& button) override {
        clicks.push_back(button.customBtnType());
    }

    bool handleTitle = true;
    std::shared_ptr<UIFont> font;
    std::vector<int> clicks;
};

TEST(CustomButtonExTest, TypeCodesDecideTheButton) {
    EXPECT_FALSE(CCustomButtonEx::customBtnWithType(99999));
    struct Row {
        int type;
        UIButtonType platformType;
        bool custom;
    };
    for (const Row& row :
         {Row{0, UIButtonType::Custom, true}, Row{1, UIButtonType::System, false},
          Row{5, UIButtonType::ContactAdd, false}, Row{6, UIButtonType::Custom, true},
          Row{7, UIButtonType::Custom, true}, Row{8, UIButtonType::Custom, true},
          Row{42, UIButtonType::Custom, false}}) {
        SCOPED_TRACE(row.type);
        auto button = CCustomButtonEx::customBtnWithType(row.type);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->className(), "CCustomButtonEx");
        EXPECT_EQ(button->customBtnType(), row.type);
        EXPECT_EQ(button->buttonType(), row.platformType);
        if (row.custom) {
            EXPECT_TRUE(button->backgroundColor()->isEqual(*UIColor::clearColor()));
            EXPECT_TRUE(
                button->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::blackColor()));
        }
    }
    // Type 7: a centred 13-point title.
    auto seven = CCustomButtonEx::customBtnWithType(7);
    EXPECT_EQ(seven->titleLabel()->font()->pointSize(), 13);
    EXPECT_EQ(seven->titleLabel()->textAlignment(), NSTextAlignment::Center);
}

class CustomButtonExTestSubclass : public CCustomButtonEx {
public:
    std::string className() const override { return "CustomButtonExTestSubclass"; }
};

TEST(CustomButtonExTest, ASubclassGetsTheLookButNeitherTypeNorDelegate) {
    auto delegate =
        std::make_shared<ButtonDelegate>(std::initializer_list<CCustomButtonExDelegateOp>{
            CCustomButtonExDelegateOp::TitleContentRect, CCustomButtonExDelegateOp::TitleFont,
            CCustomButtonExDelegateOp::ClickUpInside});
    delegate->font = UIFont::boldSystemFontOfSize(11);
    EXPECT_FALSE(CCustomButtonEx::customBtnWithType<CustomButtonExTestSubclass>(99999, delegate));
    auto button = CCustomButtonEx::customBtnWithType<CustomButtonExTestSubclass>(7, delegate);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->className(), "CustomButtonExTestSubclass");
    EXPECT_EQ(button->customBtnType(), 0);
    EXPECT_FALSE(button->delegate().lock());
    EXPECT_TRUE(button->allTargets().empty());
    // The code's look: custom, clear, a black title in the 13-point font, centred.
    EXPECT_EQ(button->buttonType(), UIButtonType::Custom);
    EXPECT_TRUE(button->backgroundColor()->isEqual(*UIColor::clearColor()));
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 13);
    EXPECT_EQ(button->titleLabel()->textAlignment(), NSTextAlignment::Center);
    // The delegate's rectangle is not asked for.
    const CGRect content = CGRectMake(0, 0, 80, 40);
    EXPECT_NE(button->titleRectForContentRect(content), CGRectMake(1, 2, 3, 4));
    auto system = CCustomButtonEx::customBtnWithType<CustomButtonExTestSubclass>(1);
    EXPECT_EQ(system->buttonType(), UIButtonType::System);
}

TEST(CustomButtonExTest, TheDelegateDecidesWhatItAnswers) {
    ManualClockScope clock;
    const CGRect content = CGRectMake(0, 0, 80, 40);
    auto all = std::make_shared<ButtonDelegate>(std::initializer_list<CCustomButtonExDelegateOp>{
        CCustomButtonExDelegateOp::TitleContentRect, CCustomButtonExDelegateOp::ImageContentRect,
        CCustomButtonExDelegateOp::TitleFont, CCustomButtonExDelegateOp::ClickUpInside});
    all->font = UIFont::boldSystemFontOfSize(11);
    auto button = CCustomButtonEx::customBtnWithType(7, all);
    EXPECT_EQ(button->titleRectForContentRect(content), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(button->imageRectForContentRect(content), CGRectMake(5, 6, 7, 8));
    EXPECT_EQ(button->titleLabel()->font(), all->font);

    // A delegate that declines through its handle operation gets the platform's layout.
    auto declining =
        std::make_shared<ButtonDelegate>(std::initializer_list<CCustomButtonExDelegateOp>{
            CCustomButtonExDelegateOp::TitleContentRect,
            CCustomButtonExDelegateOp::HandleTitleContentRect});
    declining->handleTitle = false;
    auto plain = CCustomButtonEx::customBtnWithType(0);
    auto declined = CCustomButtonEx::customBtnWithType(0, declining);
    EXPECT_EQ(declined->titleRectForContentRect(content), plain->titleRectForContentRect(content));
    declining->handleTitle = true;
    EXPECT_EQ(declined->titleRectForContentRect(content), CGRectMake(1, 2, 3, 4));

    // A delegate without a font leaves the 13-point font; one gone changes nothing.
    auto silent =
        std::make_shared<ButtonDelegate>(std::initializer_list<CCustomButtonExDelegateOp>{});
    EXPECT_EQ(CCustomButtonEx::customBtnWithType(7, silent)->titleLabel()->font()->pointSize(), 13);
    {
        auto shortLived =
            std::make_shared<ButtonDelegate>(std::initializer_list<CCustomButtonExDelegateOp>{
                CCustomButtonExDelegateOp::TitleContentRect});
        button = CCustomButtonEx::customBtnWithType(0, shortLived);
    }
    EXPECT_EQ(button->titleRectForContentRect(content), plain->titleRectForContentRect(content));

    // The click is registered when the delegate answers it: a tap reaches it.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto tapped = CCustomButtonEx::customBtnWithType(8, all);
    tapped->setFrame(CGRectMake(10, 10, 34, 34));
    window->addSubview(tapped);
    auto quiet = CCustomButtonEx::customBtnWithType(8, silent);
    quiet->setFrame(CGRectMake(100, 10, 34, 34));
    window->addSubview(quiet);
    ASSERT_TRUE(HeadlessHost::tapView(*tapped));
    ASSERT_TRUE(HeadlessHost::tapView(*quiet));
    EXPECT_EQ(all->clicks, (std::vector<int>{8}));
    EXPECT_TRUE(silent->clicks.empty());
    EXPECT_TRUE(quiet->allTargets().empty());
    window->setHidden(true);
}

TEST(CustomButtonExTest, BuiltInLayoutsOfTheCustomTypes) {
    auto image = UIImage::imageNamed("image_default.png");
    ASSERT_TRUE(image);
    const CGSize imageSize = image->size();
    const CGFloat line = NSStringExtend::charSizeWithFont(UIFont::systemFontOfSize(13)).height;
    const CGRect content = CGRectMake(0, 0, 60, 80);

    // Type 7 without an image: the title at the bottom, one line high.
    auto seven = CCustomButtonEx::customBtnWithType(7);
    seven->setFrame(content);
    EXPECT_EQ(seven->titleRectForContentRect(content), CGRectMake(0, 80 - line, 60, line));

    // Type 7 with an image: the fitted image above the title, the three gaps equal.
    seven->setImage(image, UIControlStateNormal);
    const CGFloat side = std::min<CGFloat>(60, 80 - line);
    const CGSize fitted = UIImageExtend::caleFitImageSize(imageSize, CGSizeMake(side, side));
    const CGFloat gap = (80 - fitted.height - line) / 3;
    EXPECT_EQ(seven->imageRectForContentRect(content),
              CGRectMake((60 - fitted.width) / 2, gap, fitted.width, fitted.height));
    EXPECT_EQ(seven->titleRectForContentRect(content),
              CGRectMake(0, 2 * gap + fitted.height, 60, line));

    // A delegate declining the title rectangle gets the type's layout.
    auto declining =
        std::make_shared<ButtonDelegate>(std::initializer_list<CCustomButtonExDelegateOp>{
            CCustomButtonExDelegateOp::HandleTitleContentRect,
            CCustomButtonExDelegateOp::TitleContentRect});
    declining->handleTitle = false;
    auto declined = CCustomButtonEx::customBtnWithType(7, declining);
    declined->setFrame(content);
    EXPECT_EQ(declined->titleRectForContentRect(content), CGRectMake(0, 80 - line, 60, line));

    // Type 6 pulls the image 10 points left.
    auto six = CCustomButtonEx::customBtnWithType(6);
    six->setFrame(content);
    six->titleRectForContentRect(content);
    EXPECT_EQ(six->imageEdgeInsets().left, -10);
    EXPECT_EQ(six->imageEdgeInsets().top, 0);

    // Type 8 fits a larger image into the button and centres it; no image: an empty centre.
    auto eight = CCustomButtonEx::customBtnWithType(8);
    const CGRect small = CGRectMake(0, 0, imageSize.width / 2, imageSize.height / 4);
    eight->setFrame(small);
    EXPECT_EQ(eight->imageRectForContentRect(small).size, CGSizeZero);
    eight->setImage(image, UIControlStateNormal);
    const CGRect placed = eight->imageRectForContentRect(small);
    EXPECT_LE(placed.size.width, small.size.width + 1e-6);
    EXPECT_LE(placed.size.height, small.size.height + 1e-6);
    EXPECT_NEAR(CGRectGetMidX(placed), CGRectGetMidX(small), 1e-6);
    EXPECT_NEAR(CGRectGetMidY(placed), CGRectGetMidY(small), 1e-6);
    // An image that fits keeps its own size, centred.
    const CGRect large = CGRectMake(0, 0, imageSize.width * 2, imageSize.height * 3);
    eight->setFrame(large);
    const CGRect kept = eight->imageRectForContentRect(large);
    EXPECT_EQ(kept.size, imageSize);
    EXPECT_NEAR(CGRectGetMidX(kept), CGRectGetMidX(large), 1e-6);
    EXPECT_NEAR(CGRectGetMidY(kept), CGRectGetMidY(large), 1e-6);
}

// A type-6 button shown in a window is laid out in one display pass: its layout finds the
// insets already pulling the image left and asks for no further layout, so the main loop
// comes to rest. Left-aligned, the
// image moves by the whole 10 points; centred, the content is centred in a rectangle 10
// points wider on the left, so it moves by half of that.
TEST(CustomButtonExTest, AnImageLeftButtonSettlesInOneDisplayPass) {
    auto image = UIImage::imageNamed("image_default.png");
    ASSERT_TRUE(image);
    UIWindow window(CGRectMake(0, 0, 320, 480));
    window.makeKeyAndVisible();
    struct Row {
        UIControlContentHorizontalAlignment alignment;
        CGFloat pulledLeft;
    };
    for (const Row& row : {Row{UIControlContentHorizontalAlignment::Left, 10},
                           Row{UIControlContentHorizontalAlignment::Center, 5}}) {
        SCOPED_TRACE(int(row.alignment));
        std::vector<std::shared_ptr<CCustomButtonEx>> buttons;
        for (int type : {0, 6}) {
            auto button = CCustomButtonEx::customBtnWithType(type);
            button->setFrame(CGRectMake(20, 100 + 60 * type, 240, 44));
            button->setTitle("拜访", UIControlStateNormal);
            button->setImage(image, UIControlStateNormal);
            button->setContentHorizontalAlignment(row.alignment);
            window.addSubview(button);
            buttons.push_back(button);
        }
        const auto& plain = buttons[0];
        const auto& six = buttons[1];
        RunLoop::main().runPending();
        EXPECT_FALSE(six->needsLayout());
        EXPECT_EQ(six->imageEdgeInsets(), (UIEdgeInsets{0, -10, 0, 0}));
        EXPECT_EQ(six->imageView()->frame().origin.x,
                  plain->imageView()->frame().origin.x - row.pulledLeft);
        // What the pass asked for itself (titles drawn at their new size) takes one more;
        // then nothing is pending.
        for (int i = 0; i < 3 && DisplayCycle::isScheduled(); ++i) RunLoop::main().runPending();
        EXPECT_FALSE(DisplayCycle::isScheduled());
        EXPECT_FALSE(six->needsLayout());
        for (const auto& button : buttons) button->removeFromSuperview();
        RunLoop::main().runPending();
    }
    window.setHidden(true);
}

}  // namespace
