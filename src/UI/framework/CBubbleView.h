#pragma once
// A speech bubble around a content view: a rounded rectangle (radius 5) with a small
// arrow (14 wide, 7 high) at the middle of its top or bottom edge, filled with its
// background colour, under a soft shadow. The content sits inside the insets, below the
// arrow when the arrow is on top. The bubble's size follows the content only when the
// content is set or its owner says that the content's size changed.

#include <memory>
#include <string>

#include "UIBezierPath.h"
#include "UIView.h"

class CBubbleView : public UIView {
public:
    static constexpr CGFloat kCornerRadius = 5;
    static constexpr CGFloat kArrowHeight = 7;
    static constexpr CGFloat kArrowHalfWidth = 7;
    static constexpr UIEdgeInsets kDefaultInsets{5, 15, 5, 15};

    explicit CBubbleView(CGRect frame = CGRect{});
    std::string className() const override { return "CBubbleView"; }

    // The outline of a bubble of the size, the arrow's tip at x on the top edge or the
    // bottom edge (corners arcs of radius 5, clockwise on the screen).
    static std::shared_ptr<UIBezierPath> bubbleOutline(CGSize size, bool arrowOnTop,
                                                       CGFloat arrowX);

    // The fill; the view's own background stays clear.
    void setBackgroundColor(std::shared_ptr<UIColor> color) override;
    // 0: the arrow on the top edge pointing up; anything else: on the bottom pointing down.
    int arrorDir() const { return arrorDir_; }
    void setArrorDir(int direction);
    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(UIEdgeInsets insets);
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    // The old content leaves; the new one goes into the bubble, which takes its size.
    void setContentView(std::shared_ptr<UIView> view);
    // The bubble takes the content's size plus the insets and the arrow (origin kept).
    void contentViewSizeHasChange();
    std::shared_ptr<UIBezierPath> bezierPathWithContentSize(CGSize size, int direction,
                                                            CGFloat arrowX) const;
    // The fill view takes the bubble's bounds and is masked to the outline.
    void setMaskPath(const UIBezierPath& path);
    void layoutSubviews() override;

    const std::shared_ptr<UIView>& maskView() const { return _maskView; }

private:
    std::shared_ptr<UIView> _maskView;
    int arrorDir_ = 0;
    std::shared_ptr<UIView> contentView_;
    UIEdgeInsets contentEdgeInsets_ = kDefaultInsets;
};
