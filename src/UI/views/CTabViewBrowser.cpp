/*
 * Couples a tab strip with a paging scroll view. The factories make the browser the delegate of
 * both, so a tap runs strip → tabViewDidSelectItemAtIndex → page offset and page load. A user drag
 * sets m_dragging and feeds the scroll fraction back to the strip. Pages come from the browser's
 * delegate by index, are kept in m_pages and are framed at index times the page width.
 */
#include "CTabViewBrowser.h"

#include <cmath>

std::shared_ptr<CTabViewBrowser> CTabViewBrowser::initWithFrame(CGRect frame) {
    auto browser = std::make_shared<CTabViewBrowser>(frame);
    // Both delegates are set after make_shared because weak pointers to the browser need an owning
    // shared_ptr; a browser built with the constructor alone has neither.
    browser->m_tabView->setDelegate(std::weak_ptr<CTabViewDelegate>(browser));
    browser->m_scrollView->setDelegate(std::weak_ptr<UIScrollViewDelegate>(browser));
    return browser;
}

std::shared_ptr<CTabViewBrowser> CTabViewBrowser::initWithFrame(
    CGRect frame, const std::vector<std::shared_ptr<CTabItem>>& items) {
    auto browser = initWithFrame(frame);
    browser->setTabItems(items);
    return browser;
}

CTabViewBrowser::CTabViewBrowser(CGRect frame) : UIView(frame) {
    // Declares only these three scroll callbacks as answered.
    UIScrollViewDelegate::setResponds({UIScrollViewDelegateOp::DidScroll,
                                       UIScrollViewDelegateOp::WillBeginDragging,
                                       UIScrollViewDelegateOp::DidEndDecelerating});
    const CGFloat width = frame.size.width;
    m_tabView = std::make_shared<CTabView>(CGRectMake(0, 0, width, kTabHeight));
    addSubview(m_tabView);
    m_scrollView = std::make_shared<UIScrollView>(
        CGRectMake(0, kTabHeight, width, frame.size.height - kTabHeight));
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    addSubview(m_scrollView);
}

CGRect CTabViewBrowser::pageFrame(unsigned index) const {
    const CGSize size = m_scrollView->frame().size;
    // Page i sits at x = i times the page width; with a width of 320, page 2 starts at 640.
    return CGRectMake(size.width * index, 0, size.width, size.height);
}

void CTabViewBrowser::setTabItems(const std::vector<std::shared_ptr<CTabItem>>& items) {
    m_tabView->setTabItems(items);
    const CGSize size = m_scrollView->frame().size;
    m_scrollView->setContentSize(
        CGSizeMake(size.width * static_cast<CGFloat>(items.size()), size.height));
}

void CTabViewBrowser::moveToViewIndex(unsigned index) {
    // Clearing the flag first makes scrollViewDidScroll and scrollViewDidEndDecelerating ignore
    // the paging that follows.
    m_dragging = false;
    m_tabView->moveToIndex(index);
}

void CTabViewBrowser::reloadViewAtIndex(unsigned index) {
    const auto delegate = m_delegate.lock();
    if (!delegate) return;
    auto view = delegate->tabViewBorwserContentViewAtIndex(*this, index);
    if (!view) return;
    const auto old = m_pages.find(index);
    // The old page is removed only when a different view comes back; the same view is just
    // reframed and re-added.
    if (old != m_pages.end() && old->second != view) old->second->removeFromSuperview();
    m_pages[index] = view;
    view->setFrame(pageFrame(index));
    m_scrollView->addSubview(view);
}

void CTabViewBrowser::disableItemFromIndex(unsigned index) {
    m_tabView->disableItemFromIndex(index);
    const CGSize size = m_scrollView->frame().size;
    const unsigned count = m_tabView->itemNum();
    // The page count is capped at the item count, so kAllEnabled keeps every page.
    const unsigned pages = index < count ? index : count;
    m_scrollView->setContentSize(CGSizeMake(size.width * pages, size.height));
}

void CTabViewBrowser::tabViewWillSelectItemAtIndex(CTabView& /*tabView*/, unsigned index) {
    sendOptional(
        m_delegate, CTabViewBrowserDelegateOp::WillMoveToIndex,
        [&](CTabViewBrowserDelegate& d) { d.tabViewBorwserWillMoveToIndex(*this, index); });
}

void CTabViewBrowser::tabViewDidSelectItemAtIndex(CTabView& /*tabView*/, unsigned index) {
    m_dragging = false;
    moveContentViewToIndex(index);
}

void CTabViewBrowser::moveContentViewToIndex(unsigned index) {
    // The offset animates while the page is loaded at once. The delegate hears DidMoveToIndex even
    // when it gives no page.
    m_scrollView->setContentOffset(CGPointMake(m_scrollView->frame().size.width * index, 0), true);
    loadContentViewAtIndex(index);
}

void CTabViewBrowser::loadContentViewAtIndex(unsigned index) {
    // Records the selection without telling anyone; after a drag, the strip's selection has not
    // been set any other way.
    m_tabView->setCurSelectedIndex(index);
    // A page is fetched only once, and a null result is not stored, so it is asked for again next
    // time.
    if (m_pages.find(index) == m_pages.end()) {
        if (const auto delegate = m_delegate.lock()) {
            if (auto view = delegate->tabViewBorwserContentViewAtIndex(*this, index)) {
                m_pages[index] = view;
                view->setFrame(pageFrame(index));
                m_scrollView->addSubview(view);
            }
        }
    }
    sendOptional(m_delegate, CTabViewBrowserDelegateOp::DidMoveToIndex,
                 [&](CTabViewBrowserDelegate& d) { d.tabViewBorwserDidMoveToIndex(*this, index); });
}

void CTabViewBrowser::scrollViewWillBeginDragging(UIScrollView& /*scrollView*/) {
    m_dragging = true;
    sendOptional(m_delegate, CTabViewBrowserDelegateOp::ContentWillMove,
                 [&](CTabViewBrowserDelegate& d) { d.tabViewBorwserContentWillMove(*this); });
}

void CTabViewBrowser::scrollViewDidScroll(UIScrollView& scrollView) {
    if (!m_dragging) return;
    const CGFloat width = scrollView.contentSize().width;
    if (width <= 0) return;
    // The fraction is of the full content width: with 4 pages of 320, an offset of 640 gives 0.5.
    m_tabView->moveToPositionRate(scrollView.contentOffset().x / width);
}

void CTabViewBrowser::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
    if (!m_dragging) return;
    const CGFloat width = scrollView.frame().size.width;
    if (width <= 0) return;
    // Adding one point keeps an offset just under a boundary on the right page: (959.5 + 1) / 320
    // is about 3.0016, which gives page 3 where 959.5 / 320 alone would give 2.
    loadContentViewAtIndex(static_cast<unsigned>((scrollView.contentOffset().x + 1) / width));
}
