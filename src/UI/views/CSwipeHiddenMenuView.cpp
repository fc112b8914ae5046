/*
 * Lays menu items into the swipe view's hidden strip, from its right edge leftwards, and turns
 * their button taps into index reports for the menu delegate. A tap recogniser on the whole view
 * handles taps on the content: it closes an open menu or passes the point on. The menu delegate is
 * also set as the base view's delegate, so state changes reach it.
 */
#include "CSwipeHiddenMenuView.h"

CSwipeHiddenMenuView::CSwipeHiddenMenuView(
    CGRect frame, const std::vector<std::shared_ptr<CSwipeHiddenMenuItemView>>& menuItems)
    : CSwipeHiddenView(frame) {
    setMenuItems(menuItems);
    m_tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& recognizer) { tapGestureRecognizer(recognizer); });
    addGestureRecognizer(m_tap);
}

void CSwipeHiddenMenuView::setDelegate(std::weak_ptr<CSwipeHiddenMenuViewDelegate> delegate) {
    m_menuDelegate = delegate;
    // The weak pointer is locked to convert it; if the delegate is already gone, the base view
    // gets an empty delegate.
    CSwipeHiddenView::setDelegate(std::weak_ptr<CSwipeHiddenViewDelegate>(delegate.lock()));
}

void CSwipeHiddenMenuView::setMenuItems(
    const std::vector<std::shared_ptr<CSwipeHiddenMenuItemView>>& items) {
    UIView& hidden = *rightHiddenView();
    const auto old = hidden.subviews();
    // Removes every subview of the strip, not only the views listed in m_menuItems.
    for (const auto& view : old) view->removeFromSuperview();
    // Items that leave this menu stop calling it.
    for (const auto& item : m_menuItems) {
        if (item->itemBtn()) {
            item->itemBtn()->removeTarget(this, "itemBtnClicked:", UIControlEventTouchUpInside);
        }
    }
    m_menuItems.clear();
    const CGFloat width = hidden.bounds().size.width;
    CGFloat used = 0;
    long index = 0;
    // Example: with strip width 320 and items 60 and 80 wide, the first goes to x = 260 and the
    // second to x = 180, and the strip width becomes 140.
    for (const auto& item : items) {
        if (!item) continue;
        CGRect f = item->frame();
        used += f.size.width;
        f.origin.x = width - used;
        item->setFrame(f);
        // Items keep to the right edge when the row changes width.
        item->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        if (const auto& button = item->itemBtn()) {
            // The tag is the item's position among the non-null items and is the index reported
            // later; null entries are skipped without using up an index.
            button->setTag(index);
            // An item taken over from another menu reports to this one only.
            button->removeTarget(nullptr, "itemBtnClicked:", UIControlEventTouchUpInside);
            button->addTarget(
                this,
                UIControlAction{"itemBtnClicked:",
                                [this](UIControl& sender, UIEvent*) { itemBtnClicked(sender); }},
                UIControlEventTouchUpInside);
        }
        hidden.addSubview(item);
        m_menuItems.push_back(item);
        ++index;
    }
    // This makes the scroll content width view width + used, which limits how far the content can
    // slide.
    setRightHiddenWidth(used);
}

void CSwipeHiddenMenuView::itemBtnClicked(UIView& button) {
    if (auto delegate = m_menuDelegate.lock()) {
        // Reported only to a live menu delegate, with the tag cast to unsigned.
        delegate->swipeHiddenMenuViewDidClickMenuItemAtIndex(*this,
                                                             static_cast<unsigned>(button.tag()));
    }
}

void CSwipeHiddenMenuView::tapGestureRecognizer(UIGestureRecognizer& recognizer) {
    // Only finished taps count, and only those whose point lies within the content view's frame.
    if (recognizer.state() != UIGestureRecognizerState::Ended) return;
    const CGPoint location = recognizer.locationInView(this);
    if (!CGRectContainsPoint(contentView()->frame(), location)) return;
    // While the menu is open, a content tap only closes it, with animation, and is not reported.
    if (state() == kStateOpen) {
        setState(kStateClosed, true);
        return;
    }
    // The reported point is converted to the content view's coordinates.
    const CGPoint inContent = recognizer.locationInView(contentView().get());
    sendOptional(m_menuDelegate, CSwipeHiddenViewDelegateOp::DidClickContentView,
                 [&](CSwipeHiddenMenuViewDelegate& d) {
                     d.swipeHiddenMenuViewDidClickContentViewAtPoint(*this, inContent);
                 });
}
