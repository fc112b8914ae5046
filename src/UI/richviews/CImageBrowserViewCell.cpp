/*
 * Builds a page as a scroll view holding one image view, with a private ScrollDelegate that names
 * the image view as the zoom target and recentres the image after each pinch. setImage fits the
 * image into the scroll view's bounds and sets the zoom limits, insets and offset. Both
 * setImageZoomScale and the delegate end in adjustImageViewFrameComplete, which animates the
 * recentring.
 */
#include "CImageBrowserViewCell.h"

#include "UIImageExtend.h"

// The page's scroll view delegate: the image view zooms, and a finished zoom centres it where
// it is smaller than the page.
class CImageBrowserViewCell::ScrollDelegate : public UIScrollViewDelegate {
public:
    explicit ScrollDelegate(CImageBrowserViewCell* cell) : m_cell(cell) {
        setResponds(
            {UIScrollViewDelegateOp::ViewForZooming, UIScrollViewDelegateOp::DidEndZooming});
    }
    UIView* viewForZoomingInScrollView(UIScrollView&) override {
        return m_cell ? m_cell->m_imageView.get() : nullptr;
    }
    void scrollViewDidEndZooming(UIScrollView&, UIView*, double) override {
        // An empty block, since nothing waits on a pinch.
        if (m_cell) m_cell->adjustImageViewFrameComplete([] {});
    }
    CImageBrowserViewCell* m_cell;
};

CImageBrowserViewCell::CImageBrowserViewCell(CGRect frame) : UICollectionViewCell(frame) {
    m_scrollView =
        std::make_shared<UIScrollView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleHeight);
    // The cell's shared_ptr keeps the delegate alive; the delegate receives a raw this.
    m_scrollDelegate = std::make_shared<ScrollDelegate>(this);
    m_scrollView->setDelegate(m_scrollDelegate);
    contentView()->addSubview(m_scrollView);
    // Zero frame until setImage gives it the fitted size.
    m_imageView = std::make_shared<UIImageView>(CGRectZero);
    m_scrollView->addSubview(m_imageView);
}

void CImageBrowserViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    // The zoom is reset before the image is cleared, so a reused page does not keep the previous
    // page's zoom.
    m_scrollView->setZoomScale(1);
    setImage(nullptr);
}

const std::shared_ptr<UIActivityIndicatorView>& CImageBrowserViewCell::progressView() {
    if (!m_progressView) {
        m_progressView =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
        // Centred on the scroll view's centre when created, and added to the cell itself, so it
        // does not zoom or scroll with the image.
        m_progressView->setCenter(m_scrollView->center());
        addSubview(m_progressView);
    }
    return m_progressView;
}

void CImageBrowserViewCell::setImage(std::shared_ptr<UIImage> image) {
    m_imageView->setImage(image);
    if (image) {
        const CGSize page = m_scrollView->bounds().size;
        CGFloat w = 0, h = 0;
        // Fills w and h with the fitted size and returns a factor. A factor below 1 raises the
        // maximum zoom to 1/factor (0.1 gives 10), and one above 1 lowers the minimum. A factor of
        // exactly 0 or 1 leaves the limits as they were.
        const CGFloat factor = UIImageExtend::caleFitImageSize(image->size(), page, &w, &h);
        if (factor > 0 && factor < 1)
            m_scrollView->setMaximumZoomScale(1 / factor);
        else if (factor > 1)
            m_scrollView->setMinimumZoomScale(1 / factor);
        // Raises small maxima to 4: a factor of 0.5 gives 2, which becomes 4.
        if (m_scrollView->maximumZoomScale() < kMinimumMaximumZoom)
            m_scrollView->setMaximumZoomScale(kMinimumMaximumZoom);
        // Insets centre the fitted image: a page of 320 × 568 with an image fitted to 320 × 240
        // gives top 164 and left 0, and the offset (0, -164) shows all of it.
        const CGFloat top = (page.height - h) / 2, left = (page.width - w) / 2;
        m_scrollView->setContentInset(UIEdgeInsets{top, left, top, left});
        m_scrollView->setContentSize(CGSizeMake(w, h));
        m_scrollView->setContentOffset(CGPointMake(-left, -top));
        m_imageView->setFrame(CGRectMake(0, 0, w, h));
    }
    // The indicator stops whether or not an image came; updateWithCellInfo restarts it.
    if (m_progressView) m_progressView->stopAnimating();
}

void CImageBrowserViewCell::updateWithCellInfo(
    const std::shared_ptr<CImageBrowserViewCellInfo>& info) {
    const bool processing = info && info->processing();
    setImage(info ? info->image() : nullptr);
    // Setting an image stops the indicator; a page still in the making spins it until then.
    if (processing && !image()) progressView()->startAnimating();
}

CGRect CImageBrowserViewCell::frameOfImage() const {
    const UIEdgeInsets insets = m_scrollView->contentInset();
    return CGRectOffset(m_imageView->frame(), insets.left, insets.top);
}

void CImageBrowserViewCell::setImageZoomScale(double scale, bool animated,
                                              std::function<void()> complete) {
    // Exact comparison; an equal scale skips both the zoom and the recentring and runs the block
    // at once.
    if (m_scrollView->zoomScale() == scale) {
        if (complete) complete();
        return;
    }
    m_scrollView->setZoomScale(scale, animated);
    adjustImageViewFrameComplete(std::move(complete));
}

void CImageBrowserViewCell::adjustImageViewFrameComplete(std::function<void()> complete) {
    auto scroll = m_scrollView;
    auto imageView = m_imageView;
    UIView::animateWithDuration(
        kAdjustDuration,
        [scroll, imageView] {
            const CGRect f = imageView->frame();
            const CGRect b = scroll->bounds();
            // Centred along each side where the image is smaller than the page; where it
            // fills or overfills the page it stays as the zoom left it (what lay under the
            // fingers or the pointer stays there).
            CGPoint offset = scroll->contentOffset();
            // For example, an image 200 wide at x 0 in a page 320 wide has a midpoint of 100, so
            // offset.x = 100 - 160 = -60.
            if (f.size.width < b.size.width) offset.x = CGRectGetMidX(f) - b.size.width / 2;
            if (f.size.height < b.size.height) offset.y = CGRectGetMidY(f) - b.size.height / 2;
            scroll->setContentOffset(offset);
            // Half the leftover space on each side: a page 320 wide and an image 200 wide give u =
            // 60; an image that fills or overfills the page gives 0.
            const CGFloat u = b.size.width > f.size.width ? (b.size.width - f.size.width) / 2 : 0;
            const CGFloat v =
                b.size.height > f.size.height ? (b.size.height - f.size.height) / 2 : 0;
            scroll->setContentInset(UIEdgeInsets{v, u, -v, -u});
        },
        [complete = std::move(complete)](bool) {
            // The block runs whether or not the animation finished.
            if (complete) complete();
        });
}
