/*
 * Shows pages side by side in a paging scroll view, each page as wide as the browser's bounds at
 * the offset of its index. m_dicCellIndex maps each index to its page and m_currentIndex follows
 * the page under the offset. Scroll events reach the browser through a Paging object, whose
 * pointer back the destructor clears; the delegate supplies the count and the pages and hears when
 * pages show, hide, are tapped or are paged to.
 */
#include "CViewBrowser.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "UIScreen.h"

// The scroll view's delegate: passes the calls on to the browser while it lives.
class CViewBrowser::Paging : public UIScrollViewDelegate {
public:
    // Holds a raw pointer to the browser; each forward checks it, since the destructor nulls it.
    explicit Paging(CViewBrowser* browser) : m_browser(browser) {
        setResponds(
            {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::DidEndDecelerating});
    }
    void scrollViewDidScroll(UIScrollView& view) override {
        if (m_browser) m_browser->scrollViewDidScroll(view);
    }
    void scrollViewDidEndDecelerating(UIScrollView& view) override {
        if (m_browser) m_browser->scrollViewDidEndDecelerating(view);
    }
    CViewBrowser* m_browser;
};

CViewBrowser::CViewBrowser(CGRect frame) : UIView(frame) {
    const unsigned flexible = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    m_paging = std::make_shared<Paging>(this);
    m_scrollView = std::make_shared<UIScrollView>(bounds());
    m_scrollView->setDelegate(m_paging);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setBounces(false);
    m_scrollView->setBackgroundColor(UIColor::blackColor());
    m_scrollView->setAutoresizingMask(flexible);
    m_scrollView->setAutoresizesSubviews(true);
    addSubview(m_scrollView);
    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& recognizer) { tapGestureResponse(recognizer); });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    addGestureRecognizer(tap);
    // Orders the remaining indexes when deleteCellAtIndex renumbers pages; ascending unless
    // replaced.
    m_sortFun = [](unsigned a, unsigned b) { return a < b; };
}

CViewBrowser::~CViewBrowser() {
    m_paging->m_browser = nullptr;
}

std::shared_ptr<CViewBrowserCell> CViewBrowser::cellAtIndex(unsigned index) const {
    auto found = m_dicCellIndex.find(index);
    return found == m_dicCellIndex.end() ? nullptr : found->second;
}

unsigned CViewBrowser::indexAtOffset() const {
    const CGFloat width = m_scrollView->frame().size.width;
    if (width <= 0) return 0;
    // A width of 320 and an offset of 650 give page 2; negative offsets give 0.
    const double page = std::floor(m_scrollView->contentOffset().x / width);
    return page > 0 ? static_cast<unsigned>(page) : 0;
}

void CViewBrowser::reloadView() {
    auto delegate = m_delegate.lock();
    // A negative count is treated as zero pages.
    const int n = delegate ? std::max(0, delegate->numberOfViews(*this)) : 0;
    const CGSize size = bounds().size;
    // Every old page goes, not only those the new count replaces: pages past a smaller count
    // would stay on screen beyond the content.
    for (const auto& [index, cell] : m_dicCellIndex) cell->removeFromSuperview();
    m_dicCellIndex.clear();
    m_scrollView->setContentSize(CGSizeMake(size.width * n, size.height));
    m_scrollView->setContentOffset(CGPointZero);
    m_currentIndex = 0;
    // A page the delegate does not supply leaves its index empty in the map.
    for (int i = 0; i < n; ++i) reloadCellViewAtIndex(i);
    // With no page there is nothing shown to report.
    if (delegate && n > 0) delegate->viewBrowserDidShowViewAtIndex(*this, 0);
}

void CViewBrowser::reloadCellViewAtIndex(int index) {
    if (index < 0) return;
    const unsigned key = static_cast<unsigned>(index);
    // The old page goes before the delegate is asked, so a missing new page leaves the index
    // empty.
    if (auto old = cellAtIndex(key)) {
        old->removeFromSuperview();
        m_dicCellIndex.erase(key);
    }
    auto delegate = m_delegate.lock();
    auto cell = delegate ? delegate->viewBrowserCellViewAtIndex(*this, index) : nullptr;
    if (!cell) return;
    const CGSize size = bounds().size;
    cell->setFrame(CGRectMake(size.width * index, 0, size.width, size.height));
    cell->resetViewsFrame();
    m_dicCellIndex[key] = cell;
    m_scrollView->addSubview(cell);
}

void CViewBrowser::selectCellAtIndex(int index) {
    const size_t count = m_dicCellIndex.size();
    if (count == 0 || index < 0) return;
    // An index past the pages shows the last one.
    const unsigned target =
        std::min(static_cast<unsigned>(index), static_cast<unsigned>(count - 1));
    m_scrollView->setContentOffset(CGPointMake(bounds().size.width * target, 0));
    m_currentIndex = indexAtOffset();
    if (auto delegate = m_delegate.lock())
        delegate->viewBrowserDidShowViewAtIndex(*this, static_cast<int>(target));
}

void CViewBrowser::deleteCellAtIndex(int index) {
    if (index < 0) return;
    const unsigned key = static_cast<unsigned>(index);
    auto removed = cellAtIndex(key);
    if (!removed) return;
    removed->removeFromSuperview();
    m_dicCellIndex.erase(key);
    const CGSize size = bounds().size;
    const size_t remaining = m_dicCellIndex.size();
    m_scrollView->setContentSize(CGSizeMake(size.width * remaining, size.height));
    // The offset stays within the pages left.
    const CGFloat last = remaining > 0 ? size.width * (remaining - 1) : 0;
    if (m_scrollView->contentOffset().x > last)
        m_scrollView->setContentOffset(CGPointMake(last, 0));
    // Read before the renumbering below.
    m_currentIndex = indexAtOffset();
    if (remaining == 0) return;
    std::vector<unsigned> keys;
    for (const auto& entry : m_dicCellIndex) keys.push_back(entry.first);
    // Deleting 1 from 0, 1, 2, 3 leaves 0, 2, 3; pages 2 and 3 move one width left and become 1
    // and 2.
    std::sort(keys.begin(), keys.end(), m_sortFun);
    std::map<unsigned, std::shared_ptr<CViewBrowserCell>> pages;
    for (size_t position = 0; position < keys.size(); ++position) {
        auto cell = m_dicCellIndex[keys[position]];
        if (position >= key) {
            // The pages after the gap close it.
            CGRect frame = cell->frame();
            frame.origin.x -= frame.size.width;
            cell->setFrame(frame);
        }
        pages[static_cast<unsigned>(position)] = cell;
    }
    m_dicCellIndex = std::move(pages);
    // The page now at the deleted index, or the last page when the deleted one was last.
    const unsigned shown = key < remaining ? key : static_cast<unsigned>(remaining - 1);
    if (auto cell = cellAtIndex(shown)) cell->resetViewsFrame();
    if (auto delegate = m_delegate.lock())
        delegate->viewBrowserDidShowViewAtIndex(*this, static_cast<int>(shown));
}

void CViewBrowser::resetViewContentLocation(UIInterfaceOrientation orientation) {
    // Sized from the screen, not the bounds, and rounded down to whole points.
    CGSize page = UIScreen::mainScreen()->bounds().size;
    page = CGSizeMake(std::floor(page.width), std::floor(page.height));
    if (orientation == UIInterfaceOrientation::LandscapeRight ||
        orientation == UIInterfaceOrientation::LandscapeLeft)
        page = CGSizeMake(page.height, page.width);
    m_scrollView->setContentSize(CGSizeMake(page.width * m_dicCellIndex.size(), page.height));
    // Stays on the current page at the new width.
    m_scrollView->setContentOffset(CGPointMake(page.width * m_currentIndex, 0));
    for (const auto& [index, cell] : m_dicCellIndex) {
        cell->setFrame(CGRectMake(index * page.width, 0, page.width, page.height));
        cell->resetViewsFrame();
    }
}

void CViewBrowser::tapGestureResponse(UIGestureRecognizer&) {
    if (auto delegate = m_delegate.lock())
        delegate->viewBrowserClickViewAtIndex(*this, static_cast<int>(m_currentIndex));
}

void CViewBrowser::enableActivityIndicatorAtIndex(int index) {
    if (auto cell = index >= 0 ? cellAtIndex(static_cast<unsigned>(index)) : nullptr)
        cell->enableActivityIndicator();
}

void CViewBrowser::disableActivityIndicatorAtIndex(int index) {
    if (auto cell = index >= 0 ? cellAtIndex(static_cast<unsigned>(index)) : nullptr)
        cell->disableActivityIndicator();
}

void CViewBrowser::updateCellAtIndex(int index, std::shared_ptr<UIImage> image,
                                     CGSize originalSize) {
    auto cell = index >= 0 ? cellAtIndex(static_cast<unsigned>(index)) : nullptr;
    if (!cell) return;
    cell->setImageOriginalSize(originalSize);
    cell->imageView()->setImage(std::move(image));
    cell->resetViewsFrame();
}

void CViewBrowser::scrollViewDidScroll(UIScrollView&) {}

void CViewBrowser::scrollViewDidEndDecelerating(UIScrollView& view) {
    if (&view != m_scrollView.get()) return;
    const unsigned index = indexAtOffset();
    // Only a change of page is reported; settling back on the same page is silent.
    if (index == m_currentIndex) return;
    const unsigned old = m_currentIndex;
    auto delegate = m_delegate.lock();
    // Show and hide arrive while m_currentIndex still holds the old page; the new-index call comes
    // after it is updated.
    if (delegate) delegate->viewBrowserDidShowViewAtIndex(*this, static_cast<int>(index));
    if (delegate) delegate->viewBrowserDidHideViewAtIndex(*this, static_cast<int>(old));
    m_currentIndex = index;
    if (delegate) delegate->viewBrowserDidScrollToNewIndex(*this, static_cast<int>(index));
}
