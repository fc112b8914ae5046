#pragma once
// A row whose content slides left under the finger to uncover a strip behind its right
// edge. A horizontal scroll view holds the hidden view (kept in place, the size of the
// scroll view) and above it the sliding content view. Two states: 0 closed, 1 open.
//
// Letting go while closed opens on a quick flick (0.5 points per millisecond or more) or
// when the content would come to rest with the strip fully uncovered, else closes; while
// open any motion to the right (or none) closes and motion to the left leaves it open.
// The content never slides right of its place, and nothing slides without a strip.

#include <memory>
#include <string>

#include "OptionalMethods.h"
#include "UIScrollView.h"
#include "UIView.h"

class CSwipeHiddenView;
class CSwipeHiddenMenuView;

enum class CSwipeHiddenViewDelegateOp {
    ScrollingToState,
    DidClickContentView,
};

class CSwipeHiddenViewDelegate : public OptionalMethods<CSwipeHiddenViewDelegateOp> {
public:
    // The state was set (also to the value it had).
    virtual void swipeHiddenMenuViewScrollingToState(CSwipeHiddenView& /*view*/, int /*state*/) {}
};

class CSwipeHiddenView : public UIView, public UIScrollViewDelegate {
public:
    enum : int { kStateClosed = 0, kStateOpen = 1 };
    // A lift at this speed or more opens a closed row (points per millisecond).
    static constexpr double kOpeningVelocity = 0.5;

    explicit CSwipeHiddenView(CGRect frame = CGRect{});
    std::string className() const override { return "CSwipeHiddenView"; }

    const std::shared_ptr<UIView>& rightHiddenView() const { return m_rightHiddenView; }
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    // The scroll view hears this view once it is owned by a shared pointer.
    const std::shared_ptr<UIScrollView>& scrollView();

    CGFloat rightHiddenWidth() const { return m_rightHiddenWidth; }
    // Also sets the scroll content size (view width + width, view height).
    void setRightHiddenWidth(CGFloat width);
    int state() const { return m_state; }
    // Stores the state and tells the delegate.
    void setState(int state);
    // setState, then scrolls open or closed.
    void setState(int state, bool animated);
    const std::weak_ptr<CSwipeHiddenViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CSwipeHiddenViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // Aim the target offset at the open or the closed place, and set the state.
    void scrollToRight(CGPoint* targetContentOffset);
    void scrollToCenter(CGPoint* targetContentOffset);

    // --- As the scroll view's delegate ---------------------------------------------------
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewWillEndDragging(UIScrollView& scrollView, CGPoint velocity,
                                   CGPoint& targetContentOffset) override;

    void didMoveToSuperview() override;

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;
    void connect();

private:
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UIView> m_rightHiddenView;
    std::shared_ptr<UIView> m_contentView;
    CGFloat m_rightHiddenWidth = 0;
    int m_state = kStateClosed;
    std::weak_ptr<CSwipeHiddenViewDelegate> m_delegate;
    bool m_connected = false;
};
