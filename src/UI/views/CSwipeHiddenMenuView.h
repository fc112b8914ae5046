#pragma once
// A swipe row whose uncovered strip holds menu buttons, laid from the right edge leftwards
// in the order given. Taps on a button report its index; a tap on the content closes an
// open menu, or reports the point when the menu is closed.

#include <memory>
#include <string>
#include <vector>

#include "CSwipeHiddenMenuItemView.h"
#include "CSwipeHiddenView.h"
#include "UIGestureRecognizer.h"

class CSwipeHiddenMenuView;

// The item tap is required; the content tap is asked only when declared
// (DidClickContentView).
class CSwipeHiddenMenuViewDelegate : public CSwipeHiddenViewDelegate {
public:
    virtual void swipeHiddenMenuViewDidClickMenuItemAtIndex(CSwipeHiddenMenuView& view,
                                                            unsigned index) = 0;
    // The point is in the content view.
    virtual void swipeHiddenMenuViewDidClickContentViewAtPoint(CSwipeHiddenMenuView& /*view*/,
                                                               CGPoint /*point*/) {}
};

class CSwipeHiddenMenuView : public CSwipeHiddenView {
public:
    explicit CSwipeHiddenMenuView(
        CGRect frame = CGRect{},
        const std::vector<std::shared_ptr<CSwipeHiddenMenuItemView>>& menuItems = {});
    std::string className() const override { return "CSwipeHiddenMenuView"; }

    std::weak_ptr<CSwipeHiddenMenuViewDelegate> menuDelegate() const { return m_menuDelegate; }
    void setDelegate(std::weak_ptr<CSwipeHiddenMenuViewDelegate> delegate);

    // Replaces the items: item i's right edge lies where item i − 1's left edge is, the
    // first at the right edge; the strip becomes as wide as the items.
    void setMenuItems(const std::vector<std::shared_ptr<CSwipeHiddenMenuItemView>>& items);
    const std::vector<std::shared_ptr<CSwipeHiddenMenuItemView>>& menuItems() const {
        return m_menuItems;
    }
    void itemBtnClicked(UIView& button);
    void tapGestureRecognizer(UIGestureRecognizer& recognizer);

private:
    std::weak_ptr<CSwipeHiddenMenuViewDelegate> m_menuDelegate;
    std::vector<std::shared_ptr<CSwipeHiddenMenuItemView>> m_menuItems;
    std::shared_ptr<UITapGestureRecognizer> m_tap;
};
