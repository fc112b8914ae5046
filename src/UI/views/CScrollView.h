#pragma once
// A scroll view that leaves touches to the view behind it while it is not being dragged, so
// that the owner (a table of plain views) can track taps on its rows itself; during a drag
// the scroll view keeps them.

#include <string>

#include "UIScrollView.h"

class CScrollView : public UIScrollView {
public:
    using UIScrollView::UIScrollView;
    std::string className() const override { return "CScrollView"; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    // A cancellation goes the other way round: to the owner while dragging (the drag took
    // the touch away from a row it was tracking), else to the scroll view's own handling.
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
};
