/*
 * Shows one zoomable image page: the constructor stacks a scroll view holding an image view, plus
 * an activity indicator, and registers a Zooming object as the scroll view's delegate. Zooming
 * forwards each zoom call to the cell's own handlers for as long as the cell is alive.
 * resetViewsFrame fits the image to the page from m_imageOriginalSize, so that size must be set
 * before it runs. The zoom handlers keep an image that is smaller than the page centred, and let a
 * larger one scroll.
 */
#include "CViewBrowserCell.h"

#include "UIImageExtend.h"

// The scroll view's delegate: passes the zoom calls on to the page while it lives.
class CViewBrowserCell::Zooming : public UIScrollViewDelegate {
public:
    explicit Zooming(CViewBrowserCell* cell) : m_cell(cell) {
        setResponds({UIScrollViewDelegateOp::ViewForZooming,
                     UIScrollViewDelegateOp::WillBeginZooming, UIScrollViewDelegateOp::DidZoom,
                     UIScrollViewDelegateOp::DidEndZooming});
    }
    UIView* viewForZoomingInScrollView(UIScrollView& view) override {
        // With the cell destroyed the scroll view gets no view to zoom.
        return m_cell ? m_cell->viewForZoomingInScrollView(view) : nullptr;
    }
    void scrollViewWillBeginZooming(UIScrollView& view, UIView* zoomed) override {
        if (m_cell) m_cell->scrollViewWillBeginZooming(view, zoomed);
    }
    void scrollViewDidZoom(UIScrollView& view) override {
        if (m_cell) m_cell->scrollViewDidZoom(view);
    }
    void scrollViewDidEndZooming(UIScrollView& view, UIView* zoomed, double scale) override {
        if (m_cell) m_cell->scrollViewDidEndZooming(view, zoomed, scale);
    }
    CViewBrowserCell* m_cell;
};

CViewBrowserCell::CViewBrowserCell(int, std::string reuseIdentifier)
    : UIView(CGRectZero), m_reuseIdentifier(std::move(reuseIdentifier)) {
    // The delegate is created before setDelegate and is held in m_zooming so it lives as long as
    // the cell does.
    m_zooming = std::make_shared<Zooming>(this);
    m_scrollView = std::make_shared<UIScrollView>(CGRectZero);
    m_scrollView->setCenter(center());
    m_scrollView->setDelegate(m_zooming);
    m_scrollView->setBackgroundColor(UIColor::clearColor());
    m_scrollView->setAutoresizingMask(63);
    addSubview(m_scrollView);
    m_imageView = std::make_shared<UIImageView>(CGRectZero);
    m_imageView->setCenter(m_scrollView->center());
    m_scrollView->addSubview(m_imageView);
    m_activity = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    m_activity->setHidesWhenStopped(true);
    m_activity->setCenter(center());
    addSubview(m_activity);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setAutoresizesSubviews(true);
}

CViewBrowserCell::~CViewBrowserCell() {
    // Zooming is held through a shared pointer, so it may outlive the cell; clearing its back
    // pointer turns any later zoom call into a no-op.
    m_zooming->m_cell = nullptr;
}

void CViewBrowserCell::resetViewsFrame() {
    m_scrollView->setFrame(bounds());
    m_imageView->setFrame(m_scrollView->bounds());
    m_scrollView->setContentInset(UIEdgeInsets{});
    // The zoom goes back to 1 before the frame is read, so the fit below is computed in unzoomed
    // points.
    m_scrollView->setZoomScale(1);
    m_scrollView->setContentOffset(CGPointZero);
    const CGSize area = m_scrollView->frame().size;
    // At zoom 1 the content is the page, also when the zoom was 1 already and the page has
    // changed its size (a turn of the device): else a page at rest could be scrolled.
    m_scrollView->setContentSize(area);
    CGFloat w = 0, h = 0;
    // w and h receive the fitted image size that is used for the frame below.
    const CGFloat f = UIImageExtend::caleFitImageSize(m_imageOriginalSize, area, &w, &h);
    // Limits not named here keep what an earlier layout gave them.
    if (f > 0 && f < 1) m_scrollView->setMaximumZoomScale(1 / f);
    if (f > 1) m_scrollView->setMinimumZoomScale(1 / f);
    // Whatever the fit gives, the zoom-in limit is never below 4.
    if (m_scrollView->maximumZoomScale() < kMinimumMaximumZoom)
        m_scrollView->setMaximumZoomScale(kMinimumMaximumZoom);
    m_imageView->setFrame(CGRectMake((area.width - w) / 2, (area.height - h) / 2, w, h));
    m_imageView->setCenter(CGPointMake(area.width / 2, area.height / 2));
    m_activity->setCenter(CGPointMake(bounds().size.width / 2, bounds().size.height / 2));
}

void CViewBrowserCell::resetViews() {
    m_scrollView->setMinimumZoomScale(1);
    m_scrollView->setMaximumZoomScale(kMinimumMaximumZoom);
    m_scrollView->setZoomScale(1);
    disableActivityIndicator();
}

void CViewBrowserCell::enableActivityIndicator() {
    m_activity->startAnimating();
}

void CViewBrowserCell::disableActivityIndicator() {
    m_activity->stopAnimating();
}

UIView* CViewBrowserCell::viewForZoomingInScrollView(UIScrollView&) {
    return m_imageView.get();
}

void CViewBrowserCell::scrollViewWillBeginZooming(UIScrollView& view, UIView*) {
    view.setContentInset(UIEdgeInsets{});
}

void CViewBrowserCell::centreImage() {
    const CGSize area = m_scrollView->frame().size;
    m_imageView->setCenter(CGPointMake(area.width / 2, area.height / 2));
}

void CViewBrowserCell::scrollViewDidZoom(UIScrollView& view) {
    // Below zoom 1 the image is smaller than the page, so it is recentred on every step of the
    // pinch.
    if (view.zoomScale() < 1) centreImage();
}

void CViewBrowserCell::scrollViewDidEndZooming(UIScrollView& view, UIView*, double) {
    const CGRect f = m_imageView->frame();
    const CGSize s = view.frame().size;
    const bool wider = f.size.width > s.width, higher = f.size.height > s.height;
    // Small both ways: no inset, and the image is centred.
    if (!wider && !higher) {
        view.setContentInset(UIEdgeInsets{});
        centreImage();
    } else if (wider && higher) {
        // Large both ways: the negated origin becomes the inset, so every edge of the image can be
        // scrolled to.
        view.setContentInset(UIEdgeInsets{-f.origin.y, -f.origin.x, f.origin.y, f.origin.x});
    } else if (wider) {
        // Only wider: it scrolls sideways and is centred vertically; for example, on a 480-high
        // page the centre y becomes 240.
        m_imageView->setCenter(CGPointMake(m_imageView->center().x, s.height / 2));
    } else {
        m_imageView->setCenter(CGPointMake(s.width / 2, m_imageView->center().y));
    }
}
