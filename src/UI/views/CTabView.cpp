/*
 * Builds and drives a tab strip. setTabItems stacks three rows inside a scroll view that is made
 * on first use: the normal titles, a clipped highlight window that holds the same titles in the
 * selected colour over a selected background, and the heads. The background image sits behind the
 * scroll view. Taps and moveToIndex move the window to a tab's frame, while moveToPositionRate
 * moves it to a fraction of the strip. adjustScrollViewWithRect keeps the window in view.
 * m_disableIndex limits which tabs take taps, how far the window slides and which titles are grey.
 */
#include "CTabView.h"

#include <algorithm>

#include "CUIStyleSkinManager.h"
#include "UIColorExtend.h"
#include "UIGestureRecognizer.h"
#include "UIImageExtend.h"

CTabView::CTabView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    // A skin colour, if given, is used as the selected colour. Otherwise selectedTitleColor falls
    // back to white on its first call.
    if (const auto skin = CUIStyleSkinManager::getTabViewStyleSkin()) {
        if (skin->selectedTitleColor()) m_selectedColor = skin->selectedTitleColor();
    }
    // The recogniser belongs to the strip and goes with it.
    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& recognizer) { handleTap(recognizer); });
    addGestureRecognizer(tap);
}

// Made on first call with the strip's bounds at that moment. The delegate is set only when
// weak_from_this locks to a CTabView, that is, when the strip is already held by a shared_ptr.
const std::shared_ptr<UIScrollView>& CTabView::scrollView() {
    if (!m_scrollView) {
        m_scrollView = std::make_shared<UIScrollView>(bounds());
        m_scrollView->setShowsHorizontalScrollIndicator(false);
        m_scrollView->setBackgroundColor(UIColor::clearColor());
        // The strip is the scroll view's delegate; it answers none of the optional calls.
        if (const auto self = std::dynamic_pointer_cast<CTabView>(weak_from_this().lock()))
            m_scrollView->setDelegate(std::weak_ptr<UIScrollViewDelegate>(self));
        addSubview(m_scrollView);
    }
    return m_scrollView;
}

// Both colours are made on first call unless a setter has already supplied one.
const std::shared_ptr<UIColor>& CTabView::titleColor() {
    if (!m_titleColor) m_titleColor = UIColorExtend::colorWithHex(kTitleColor);
    return m_titleColor;
}

const std::shared_ptr<UIColor>& CTabView::selectedTitleColor() {
    if (!m_selectedColor) m_selectedColor = UIColor::whiteColor();
    return m_selectedColor;
}

// Both background views are made on first call from stretchable images; a view given earlier
// through a setter is used as it is.
const std::shared_ptr<UIImageView>& CTabView::backgroundView() {
    if (!m_background) {
        m_background = std::make_shared<UIImageView>(
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("tabview_bg")));
    }
    return m_background;
}

const std::shared_ptr<UIImageView>& CTabView::selectedBackgroundView() {
    if (!m_selectedBackground) {
        m_selectedBackground = std::make_shared<UIImageView>(
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("tabview_bg_selected")));
    }
    return m_selectedBackground;
}

unsigned CTabView::itemNum() const {
    return m_titlesView ? static_cast<unsigned>(m_titlesView->itemViews().size()) : 0;
}

// For a strip 350 wide: two tabs get 175 each, three get about 116.7, and four or more get 100
// each (350 / 3.5). A zero count gives zero width, which handleTap treats as having no items.
CGSize CTabView::calculateItemSizeWithItemsNumber(unsigned count) const {
    const CGSize size = bounds().size;
    if (count == 0) return CGSizeMake(0, size.height);
    const CGFloat width = count <= 3 ? size.width / count : size.width / 3.5;
    return CGSizeMake(width, size.height);
}

void CTabView::setTabItems(const std::vector<std::shared_ptr<CTabItem>>& items) {
    // An empty list leaves the current tabs, selection and views unchanged.
    if (items.empty()) return;
    const auto& scroll = scrollView();
    backgroundView()->setFrame(bounds());
    // The background view goes to index 0, below the scroll view; on repeated calls the same view
    // is reinserted.
    insertSubview(backgroundView(), 0);
    m_itemSize = calculateItemSizeWithItemsNumber(static_cast<unsigned>(items.size()));
    // Each earlier row is removed before it is replaced, so repeated calls do not stack old rows
    // in the scroll view.
    if (m_titlesView) m_titlesView->removeFromSuperview();
    m_titlesView = std::make_shared<CTabTitlesView>(m_itemSize, items, titleColor());
    scroll->addSubview(m_titlesView);
    if (m_maskView) m_maskView->removeFromSuperview();
    m_maskView = std::make_shared<CTabTitlesMaskView>(m_itemSize, items, selectedTitleColor());
    selectedBackgroundView()->setFrame(m_maskView->bounds());
    // The selected background goes below the mask's titles so the highlighted titles are drawn
    // over it.
    m_maskView->insertSubviewBelow(selectedBackgroundView(), m_maskView->titlesView().get());
    scroll->addSubview(m_maskView);
    if (m_headsView) m_headsView->removeFromSuperview();
    m_headsView = std::make_shared<CTabHeadsView>(m_itemSize, items);
    scroll->addSubview(m_headsView);
    scroll->setContentSize(CGSizeMake(m_titlesView->frame().size.width, bounds().size.height));
    // The strip scrolls only when the row is wider than the strip, which with
    // calculateItemSizeWithItemsNumber means more than three tabs.
    scroll->setScrollEnabled(m_titlesView->frame().size.width > bounds().size.width);
    // The highlight and the selection never disagree: the selection stays within the new
    // items and the window stands on it.
    m_selected = std::min(m_selected, itemNum() - 1);
    // Setting the mask frame also shifts its inner titles, so the highlight shows the selected
    // tab's own title.
    m_maskView->setFrame(m_titlesView->itemViews()[m_selected]->frame());
    // Tabs from the disable index on stay disabled, and so they keep looking disabled: new
    // titles in the normal colour would invite taps that are ignored.
    if (m_disableIndex != kAllEnabled) disableItemFromIndex(m_disableIndex);
}

void CTabView::setTabItem(const std::shared_ptr<CTabItem>& item, unsigned index, bool animated) {
    // itemNum is zero until setTabItems has run, so every call before that returns here.
    if (!item || index >= itemNum()) return;
    m_headsView->setWithItem(item, m_itemSize, index, animated);
    const auto& head = item->headView();
    const CGSize headSize = head ? head->frame().size : CGSizeZero;
    // A disabled tab keeps its grey title, as setTabItems gives it.
    const auto& color =
        index < m_disableIndex ? titleColor() : UIColorExtend::colorWithHex(kDisabledTitleColor);
    m_titlesView->itemViews()[index]->setWithTitle(item->title(), color, headSize, true);
    m_maskView->titlesView()->itemViews()[index]->setWithTitle(item->title(), selectedTitleColor(),
                                                               headSize, true);
}

void CTabView::moveToIndex(unsigned index) {
    // The will-callback runs before m_selected changes and the did-callback after it. The
    // browser's did-handler pages its content, and only then do the strip scroll and the window
    // animate.
    if (index == m_selected || index >= itemNum()) return;
    const auto delegate = m_delegate.lock();
    if (delegate) delegate->tabViewWillSelectItemAtIndex(*this, index);
    m_selected = index;
    if (delegate) delegate->tabViewDidSelectItemAtIndex(*this, index);
    const CGRect target = m_titlesView->itemViews()[index]->frame();
    adjustScrollViewWithRect(target, true);
    UIView::animateWithDuration(kAnimationDuration, [&] { m_maskView->setFrame(target); });
}

void CTabView::moveToPositionRate(CGFloat rate) {
    if (!m_maskView) return;
    const auto& scroll = scrollView();
    CGFloat length = scroll->contentSize().width;
    // With 5 tabs 100 wide and a disable index of 3, the length is 300, so rate 0.5 puts the
    // window at x = 150. This matches the browser, which shrinks its pages to the same count.
    if (m_disableIndex < itemNum()) length = m_itemSize.width * m_disableIndex;
    const CGRect frame =
        CGRectMake(rate * length, 0, m_itemSize.width, scroll->frame().size.height);
    m_maskView->setFrame(frame);
    adjustScrollViewWithRect(frame, false);
}

void CTabView::disableItemFromIndex(unsigned index) {
    // The index is stored even before titles exist, so a later setTabItems can apply it.
    m_disableIndex = index;
    if (!m_titlesView) return;
    const auto disabled = UIColorExtend::colorWithHex(kDisabledTitleColor);
    const auto& views = m_titlesView->itemViews();
    for (size_t i = 0; i < views.size(); ++i) {
        // Only the normal row changes colour; the mask row keeps the selected colour.
        views[i]->titleLable()->setTextColor(i < index ? titleColor() : disabled);
    }
}

void CTabView::adjustScrollViewWithRect(CGRect rect, bool animated) {
    const auto& scroll = scrollView();
    const CGFloat half = m_itemSize.width / 2;
    const CGFloat o = scroll->contentOffset().x;
    const CGFloat V = scroll->frame().size.width;
    const CGFloat C = scroll->contentSize().width;
    // With a half-tab of 50, V = 350 and C = 500: if o = 150 and rect.x = 100, the offset becomes
    // 50. If o = 0 and the rect spans 300 to 400, then 450 > 350 and the offset becomes min(100,
    // 150) = 100. The left case needs o > 0 and the right case needs room left to scroll.
    if (o > 0 && rect.origin.x < o + half) {
        scroll->setContentOffset(CGPointMake(std::max<CGFloat>(rect.origin.x - half, 0), 0),
                                 animated);
    } else if (o < C - V && CGRectGetMaxX(rect) + half > o + V) {
        scroll->setContentOffset(CGPointMake(std::min(CGRectGetMaxX(rect) + half - V, C - V), 0),
                                 animated);
    }
}

void CTabView::handleTap(UIGestureRecognizer& recognizer) {
    // Returns before any items are set (zero width), which also avoids dividing by zero.
    if (m_itemSize.width <= 0) return;
    const CGFloat x = recognizer.locationInView(scrollView().get()).x;
    if (x < 0) return;
    // The location is in scroll-view content coordinates, so the offset is included; 250 / 100
    // gives tab 2. moveToIndex still rejects indices past the last tab.
    const auto index = static_cast<unsigned>(x / m_itemSize.width);
    if (index < m_disableIndex) moveToIndex(index);
}
