// Frame accessors of views, the descendant search by class, the rectangle object and the
// button shorthands.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CGRectEx.h"
#include "UIButton.h"
#include "UIButtonExtend.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIViewExtend.h"

namespace {

using V = UIViewExtend;

// Each case starts from a new view at (10, 0, 30, 20), calls one setter and compares the whole
// frame, so a setter that also moves another edge or changes the size fails here.
TEST(ViewExtendTest, SettersChangeOneValueAndKeepTheRest) {
    struct Case {
        const char* what;
        std::function<void(UIView*)> change;
        CGRect expected;
    };
    const CGRect start = CGRectMake(10, 0, 30, 20);
    // Worked values from the start frame: setRight(100) with width 30 puts the left edge at 70;
    // setBottom(50) with height 20 puts the top at 30; setCenterX(100) gives 100 − 15 = 85;
    // setCenterY(100) gives 100 − 10 = 90; setOffsetX(5) moves the left edge from 10 to 15, and
    // setOffsetX(−15) moves it to −5.
    const Case cases[] = {
        {"setRight", [](UIView* v) { V::setRight(v, 100); }, CGRectMake(70, 0, 30, 20)},
        {"setBottom", [](UIView* v) { V::setBottom(v, 50); }, CGRectMake(10, 30, 30, 20)},
        {"setLeft", [](UIView* v) { V::setLeft(v, -5); }, CGRectMake(-5, 0, 30, 20)},
        {"setTop", [](UIView* v) { V::setTop(v, 7); }, CGRectMake(10, 7, 30, 20)},
        {"setWidth", [](UIView* v) { V::setWidth(v, 50); }, CGRectMake(10, 0, 50, 20)},
        {"setHeight", [](UIView* v) { V::setHeight(v, 5); }, CGRectMake(10, 0, 30, 5)},
        {"setSize",
         [](UIView* v) {
             // Only the size changes, so the origin stays at (10, 0).
             V::setSize(v, {1, 2});
         },
         CGRectMake(10, 0, 1, 2)},
        {"setOrigin",
         [](UIView* v) {
             V::setOrigin(v, {3, 4});
         },
         CGRectMake(3, 4, 30, 20)},
        {"setCenterX", [](UIView* v) { V::setCenterX(v, 100); }, CGRectMake(85, 0, 30, 20)},
        {"setCenterY", [](UIView* v) { V::setCenterY(v, 100); }, CGRectMake(10, 90, 30, 20)},
        {"setOffsetX", [](UIView* v) { V::setOffsetX(v, 5); }, CGRectMake(15, 0, 30, 20)},
        {"setOffsetX back", [](UIView* v) { V::setOffsetX(v, -15); }, CGRectMake(-5, 0, 30, 20)},
        {"setOffsetY", [](UIView* v) { V::setOffsetY(v, 5); }, CGRectMake(10, 5, 30, 20)},
    };
    // A new view for each case keeps the changes from adding up across cases.
    for (const Case& c : cases) {
        UIView view(start);
        c.change(&view);
        EXPECT_EQ(view.frame(), c.expected) << c.what;
        // Every case expects offsetX and offsetY to read 0 afterwards, the offset setters
        // included.
        EXPECT_EQ(V::offsetX(&view), 0) << c.what;
        EXPECT_EQ(V::offsetY(&view), 0) << c.what;
    }

    // The getters on the start frame: right is 10 + 30 = 40, bottom is 0 + 20 = 20, and the centre
    // is (10 + 15, 0 + 10) = (25, 10).
    UIView view(start);
    EXPECT_EQ(V::left(&view), 10);
    EXPECT_EQ(V::right(&view), 40);
    EXPECT_EQ(V::top(&view), 0);
    EXPECT_EQ(V::bottom(&view), 20);
    EXPECT_EQ(V::width(&view), 30);
    EXPECT_EQ(V::height(&view), 20);
    EXPECT_EQ(V::centerX(&view), 25);
    EXPECT_EQ(V::centerY(&view), 10);
    EXPECT_EQ(V::size(&view), (CGSize{30, 20}));
    EXPECT_EQ(V::origin(&view), (CGPoint{10, 0}));

    // No view: reads 0, writes nothing.
    EXPECT_EQ(V::right(nullptr), 0);
    EXPECT_EQ(V::size(nullptr), (CGSize{}));
    // The setters on a null view only have to return; there is nothing to check afterwards.
    V::setRight(nullptr, 5);
    V::setCenterX(nullptr, 5);
}

// The tree is root → first → grandchild, with later as root's second child, so finding grandchild
// rather than later shows that the search goes into first before it moves on to later.
TEST(ViewExtendTest, DescendantSearchGoesDepthFirst) {
    UIView root;
    auto first = std::make_shared<UIView>();
    auto grandchild = std::make_shared<UILabel>();
    auto later = std::make_shared<UILabel>();
    root.addSubview(first);
    first->addSubview(grandchild);
    root.addSubview(later);
    EXPECT_EQ(V::parentView<UILabel>(&root), grandchild.get());
    // first is itself a UIView and comes before its own child, so it is the match.
    EXPECT_EQ(V::parentView<UIView>(&root), first.get());
    // Nothing in the tree is a UIImageView, so the search returns null.
    EXPECT_EQ(V::parentView<UIImageView>(&root), nullptr);
    EXPECT_EQ(V::parentView<UILabel>(nullptr), nullptr);
    // The view passed in is never the answer.
    UILabel alone;
    EXPECT_EQ(V::parentView<UILabel>(&alone), nullptr);
}

TEST(RectExTest, EdgesSizeAndCentre) {
    // From (10, 20, 30, 40): right is 10 + 30 = 40, bottom is 20 + 40 = 60, and the centre is (10
    // + 15, 20 + 20) = (25, 40).
    auto r = CGRectEx::InitWithRect(10, 20, 30, 40);
    EXPECT_EQ(r->m_rect(), CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(r->m_nL(), 10);
    EXPECT_EQ(r->m_nT(), 20);
    EXPECT_EQ(r->m_nR(), 40);
    EXPECT_EQ(r->m_nB(), 60);
    EXPECT_EQ(r->m_centerpoint(), (CGPoint{25, 40}));
    // Setting right or bottom keeps the opposite edge, so the width becomes 100 − 10 = 90 and the
    // height becomes 30 − 20 = 10.
    r->setM_nR(100);
    EXPECT_EQ(r->m_nWidth(), 90);
    r->setM_nB(30);
    EXPECT_EQ(r->m_nHeight(), 10);
    // Setting left to 0 keeps the width at 90, so the right edge moves with it.
    r->setM_nL(0);
    EXPECT_EQ(r->m_rect(), CGRectMake(0, 20, 90, 10));
    r->setM_nWidth(4);
    r->setM_nHeight(6);
    r->setM_nT(1);
    EXPECT_EQ(r->m_rect(), CGRectMake(0, 1, 4, 6));
    // A negative width reads as its standardised form.
    auto negative = CGRectEx::InitWithRect(CGRectMake(50, 0, -20, 10));
    // A rect at x 50 with width −20 spans 30 to 50, so the centre is (40, 5).
    EXPECT_EQ(negative->m_nL(), 30);
    EXPECT_EQ(negative->m_nR(), 50);
    EXPECT_EQ(negative->m_nWidth(), 20);
    EXPECT_EQ(negative->m_centerpoint(), (CGPoint{40, 5}));
}

TEST(ButtonExtendTest, NormalStateShorthands) {
    UIButton button(CGRectMake(0, 0, 100, 40));
    // The selected-state title is set first so the test can show that the shorthands touch only
    // the normal state.
    button.setTitle("选中", UIControlStateSelected);
    UIButtonExtend::SetTitle(button, "确定");
    EXPECT_EQ(UIButtonExtend::GetTitle(button), "确定");
    EXPECT_EQ(UIButtonExtend::title(button), "确定");
    EXPECT_EQ(button.titleForState(UIControlStateSelected), "选中");

    auto image = UIImage::emptyImage();
    UIButtonExtend::SetImage(button, image);
    EXPECT_EQ(UIButtonExtend::GetImage(button), image);
    UIButtonExtend::SetBackgroundImage(button, image);
    EXPECT_EQ(UIButtonExtend::backgroundImage(button), image);
    UIButtonExtend::SetTitleColor(button, UIColor::redColor());
    EXPECT_TRUE(button.titleColorForState(UIControlStateNormal)->isEqual(*UIColor::redColor()));
    auto font = UIFont::boldSystemFontOfSize(15);
    UIButtonExtend::SetFont(button, font);
    EXPECT_EQ(UIButtonExtend::GetFont(button), font);

    // Value 1 maps to Center. The test expects an unmapped value such as 42 to leave the alignment
    // unchanged.
    UIButtonExtend::SetTextAlignment(button, 1);
    EXPECT_EQ(button.titleLabel()->textAlignment(), NSTextAlignment::Center);
    UIButtonExtend::SetTextAlignment(button, 42);
    EXPECT_EQ(button.titleLabel()->textAlignment(), NSTextAlignment::Center);
    UIButtonExtend::SetTextLineBreakMode(button, 5);
    EXPECT_EQ(button.titleLabel()->lineBreakMode(), LineBreakMode::TruncatingMiddle);
    // Value 5 maps to TruncatingMiddle, and −1 leaves it as it was.
    UIButtonExtend::SetTextLineBreakMode(button, -1);
    EXPECT_EQ(button.titleLabel()->lineBreakMode(), LineBreakMode::TruncatingMiddle);
}

}  // namespace
