/*
 * Lays out a horizontally scrolling row of square images, each as tall as the strip, with a slide
 * hint in the slot after the last image. A delegate supplies the image count and sources. An
 * optional attached view from the delegate sits on the strip over a narrowed scroll view,
 * following the row's end until it pins near the right edge. The private Scrolling object forwards
 * scroll events here: each scroll moves the attached view and fades the hint, and the end of a
 * drag or deceleration snaps the row to an image and reports the index. Inserting, deleting and
 * reloading one image shift the existing views by one pitch instead of rebuilding the row; an
 * insert at a bad index falls back to a full reload.
 */
#include "CImagePreviewBrowser.h"

#include <algorithm>
#include <cmath>

#include "UIImage.h"
#include "UIImageExtend.h"

// The scroll view's delegate: passes the calls on to the strip while it lives.
class CImagePreviewBrowser::Scrolling : public UIScrollViewDelegate {
public:
    explicit Scrolling(CImagePreviewBrowser* strip) : m_strip(strip) {
        // Only the four scroll events the strip handles are claimed.
        setResponds({UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::DidEndDragging,
                     UIScrollViewDelegateOp::DidEndDecelerating,
                     UIScrollViewDelegateOp::DidEndScrollingAnimation});
    }
    void scrollViewDidScroll(UIScrollView& view) override {
        if (m_strip) m_strip->scrollViewDidScroll(view);
    }
    void scrollViewDidEndDragging(UIScrollView& view, bool decelerate) override {
        if (m_strip) m_strip->scrollViewDidEndDragging(view, decelerate);
    }
    void scrollViewDidEndDecelerating(UIScrollView& view) override {
        if (m_strip) m_strip->scrollViewDidEndDecelerating(view);
    }
    void scrollViewDidEndScrollingAnimation(UIScrollView& view) override {
        if (m_strip) m_strip->scrollViewDidEndScrollingAnimation(view);
    }
    // A non-owning back pointer that the strip's destructor clears.
    CImagePreviewBrowser* m_strip;
};

CImagePreviewBrowser::CImagePreviewBrowser(CGRect frame) : UIView(frame) {
    const CGFloat h = frame.size.height;
    m_scrolling = std::make_shared<Scrolling>(this);
    m_scrollView = std::make_shared<UIScrollView>(bounds());
    m_scrollView->setBackgroundColor(UIColor::clearColor());
    m_scrollView->setDelegate(m_scrolling);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    addSubview(m_scrollView);
    // Images are squares with a side equal to the strip's height, and the hint takes one such
    // slot.
    m_imageSize = CGSizeMake(h, h);

    m_tipsView = std::make_shared<UIView>(CGRectMake(0, 0, h, h));
    m_tipsView->setBackgroundColor(UIColor::clearColor());
    auto hint = std::make_shared<UIImageView>(UIImage::imageNamed("tprt_slipright"));
    hint->setCenter(CGPointMake(h / 2, h / 2));
    m_tipsView->addSubview(hint);

    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& recognizer) { tapGestureResponse(recognizer); });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    // The tap sits on the strip, not on the scroll view, so taps on the attached view reach it
    // too.
    addGestureRecognizer(tap);
}

CImagePreviewBrowser::~CImagePreviewBrowser() {
    // Scrolling can outlive the strip, so its back pointer is cleared.
    m_scrolling->m_strip = nullptr;
}

CGFloat CImagePreviewBrowser::heightForWidth(CGFloat width) {
    // Widths of 400 or more fit four images and narrower ones three, with kGap between images. At
    // 400 the height is (400 − 3·kGap)/4, and at 399 it is (399 − 2·kGap)/3.
    const int n = width >= 400 ? 4 : 3;
    return (width - kGap * (n - 1)) / n;
}

CGRect CImagePreviewBrowser::imageFrameAtIndex(int index) const {
    const CGFloat s = m_imageSize.width;
    // Slot index starts index pitches along, and its frame is kExtraHeight taller than the square.
    return CGRectMake(index * pitch(), 0, s, s + kExtraHeight);
}

int CImagePreviewBrowser::numberOfImageViews() {
    auto delegate = m_delegate.lock();
    // A negative count from the delegate becomes zero.
    return delegate ? std::max(0, delegate->numberOfImagesInimagePreviewBrowser(*this)) : 0;
}

int CImagePreviewBrowser::firstImageViewIndex() const {
    const CGFloat p = pitch();
    if (p <= 0) return 0;
    const CGFloat x = m_scrollView->contentOffset().x;
    // The part of the offset past a whole pitch decides the rounding. At an offset of 2.3 pitches,
    // k is 2, and it becomes 3 only if 0.3 pitch exceeds half an image plus kGap.
    int k = static_cast<int>(std::floor(x / p));
    if (x - k * p > m_imageSize.width / 2 + kGap) ++k;
    return k;
}

std::shared_ptr<UIImage> CImagePreviewBrowser::imageForSource(const Value& source) const {
    std::shared_ptr<UIImage> image;
    // A string containing a slash is loaded as a file path, and any other non-empty string by
    // bundle name. An object source is taken as a UIImage, and any other source gives none.
    if (const std::string* text = source.string()) {
        if (text->find('/') != std::string::npos)
            image = UIImage::imageWithContentsOfFile(*text);
        else if (!text->empty())
            image = UIImage::imageNamed(*text);
    } else if (source.isObject()) {
        image = source.objectAs<UIImage>();
    }
    // A bundle name that finds nothing gives an empty image.
    if (!image || image->size().width <= 0 || image->size().height <= 0)
        image = UIImage::imageNamed("image_error.png");
    // Every image, the fallback included, is scaled to the square size.
    return UIImageExtend::imageFromImage(image, m_imageSize, 5);
}

void CImagePreviewBrowser::setContentWidth(CGFloat width) {
    // The content height follows the scroll view's height, so only the width changes.
    m_scrollView->setContentSize(CGSizeMake(width, m_scrollView->frame().size.height));
}

void CImagePreviewBrowser::reloadImages() {
    const int n = numberOfImageViews();
    // The row is rebuilt from scratch: the old image views, the attached view and the hint leave
    // first.
    for (const auto& view : m_arImageViews) view->removeFromSuperview();
    m_arImageViews.clear();
    // The attached view is asked for again below: the row first takes the whole strip.
    if (m_attachedView) {
        m_attachedView->removeFromSuperview();
        m_attachedView.reset();
        m_scrollView->setFrame(bounds());
    }
    m_tipsView->removeFromSuperview();
    auto delegate = m_delegate.lock();
    for (int i = 0; i < n; ++i) {
        auto view = std::make_shared<UIImageView>(imageFrameAtIndex(i));
        view->setImage(imageForSource(
            delegate ? delegate->imagePreviewBrowserSourceAtIndex(*this, i) : Value()));
        m_arImageViews.push_back(view);
        m_scrollView->addSubview(view);
    }
    m_scrollView->setContentOffset(CGPointZero);
    const CGFloat width = m_scrollView->frame().size.width;
    // n images in a frame of width w give a content width of w + (n − 1)·pitch, so the row scrolls
    // until the last image reaches the left edge; with no images the width is w − pitch.
    setContentWidth(n > 0 ? width + (n - 1) * pitch() : width - pitch());
    // addAttachedView may narrow the scroll view and take one pitch off this width.
    addAttachedView();
    m_tipsView->setFrame(imageFrameAtIndex(n));
    m_scrollView->addSubview(m_tipsView);
    resetTipsViewAlpha();
}

void CImagePreviewBrowser::placeEnd() {
    resetAttachedViewFrame();
    m_tipsView->setFrame(imageFrameAtIndex(static_cast<int>(m_arImageViews.size())));
    resetTipsViewAlpha();
}

void CImagePreviewBrowser::insertImageAtIndex(int index) {
    const int count = static_cast<int>(m_arImageViews.size());
    // An insert at index count appends. A negative index, or one past the end, reloads the whole
    // row instead.
    if (index < 0 || index > count) {
        reloadImages();
        return;
    }
    const CGFloat p = pitch();
    // Each image from the insert index onward moves one pitch right to open the slot.
    for (int i = index; i < count; ++i) {
        auto& view = m_arImageViews[static_cast<size_t>(i)];
        CGRect frame = view->frame();
        frame.origin.x += p;
        view->setFrame(frame);
    }
    setContentWidth(m_scrollView->contentSize().width + p);
    auto view = std::make_shared<UIImageView>(imageFrameAtIndex(index));
    auto delegate = m_delegate.lock();
    view->setImage(imageForSource(
        delegate ? delegate->imagePreviewBrowserSourceAtIndex(*this, index) : Value()));
    // The array is kept in the same order as the frames along the row.
    m_arImageViews.insert(m_arImageViews.begin() + index, view);
    m_scrollView->addSubview(view);
    // The attached view and the hint move to the new end.
    placeEnd();
}

void CImagePreviewBrowser::deleteImageAtIndex(int index) {
    const int count = static_cast<int>(m_arImageViews.size());
    // An index out of range is ignored.
    if (index < 0 || index >= count) return;
    const CGFloat p = pitch();
    // The images in view stay put when one before them goes.
    if (index < firstImageViewIndex()) {
        CGPoint offset = m_scrollView->contentOffset();
        offset.x = std::max<CGFloat>(0, offset.x - p);
        m_scrollView->setContentOffset(offset);
    }
    // The content loses one pitch before the later images close the gap.
    setContentWidth(m_scrollView->contentSize().width - p);
    for (int i = index + 1; i < count; ++i) {
        auto& view = m_arImageViews[static_cast<size_t>(i)];
        CGRect frame = view->frame();
        frame.origin.x -= p;
        view->setFrame(frame);
    }
    m_arImageViews[static_cast<size_t>(index)]->removeFromSuperview();
    m_arImageViews.erase(m_arImageViews.begin() + index);
    // A row resting at its end would now show empty slots: it rests at its new end.
    const CGFloat end =
        std::max<CGFloat>(0, m_scrollView->contentSize().width - m_scrollView->frame().size.width);
    if (m_scrollView->contentOffset().x > end)
        m_scrollView->setContentOffset(CGPointMake(end, m_scrollView->contentOffset().y));
    placeEnd();
}

void CImagePreviewBrowser::reloadImageAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(m_arImageViews.size())) return;
    auto delegate = m_delegate.lock();
    // An index out of range is ignored; otherwise only that view gets a new image.
    m_arImageViews[static_cast<size_t>(index)]->setImage(imageForSource(
        delegate ? delegate->imagePreviewBrowserSourceAtIndex(*this, index) : Value()));
}

void CImagePreviewBrowser::moveToIndex(int index) {
    // The move is animated, and the end of the animation turns scrolling back on through
    // scrollViewDidEndScrollingAnimation.
    m_scrollView->setContentOffset(CGPointMake(index * pitch(), 0), true);
}

void CImagePreviewBrowser::addAttachedView() {
    auto delegate = m_delegate.lock();
    std::shared_ptr<UIView> view;
    if (delegate && delegate->responds(CImagePreviewBrowserDelegateOp::AttachedView))
        view = delegate->imagePreviewBrowserAttachedView(*this);
    // A different view replaces the current one. Removing the old one first widens the scroll view
    // again and gives the pitch back.
    if (m_attachedView && m_attachedView != view) deleteAttachedView();
    // With no view, or the same one, nothing else changes, so repeated calls leave the layout as
    // it is.
    if (!view || view == m_attachedView) return;
    m_attachedView = view;
    const CGSize size = bounds().size;
    // The scroll view gives up one image width and a gap on the right for the attached view, and
    // the content loses one pitch to match.
    m_scrollView->setFrame(CGRectMake(0, 0, size.width - m_imageSize.width - kGap, size.height));
    setContentWidth(m_scrollView->contentSize().width - pitch());
    // The view goes on the strip, not in the scroll view, so it does not scroll;
    // resetAttachedViewFrame moves it instead.
    addSubview(view);
    resetAttachedViewFrame();
}

void CImagePreviewBrowser::resetAttachedViewFrame() {
    if (!m_attachedView) return;
    // The view follows the end of the last image slot on screen until that end reaches one image
    // short of the right edge, where it stays. For example, 2 images at offset 0 put it at 2
    // pitches, or at the limit if 2 pitches reach it.
    CGFloat x = m_arImageViews.size() * pitch() - m_scrollView->contentOffset().x;
    const CGFloat limit = bounds().size.width - m_imageSize.width;
    if (x >= limit) x = limit;
    const CGSize size = m_attachedView->frame().size;
    m_attachedView->setFrame(CGRectMake(x, 0, size.width, size.height));
}

void CImagePreviewBrowser::deleteAttachedView() {
    if (!m_attachedView) return;
    m_attachedView->removeFromSuperview();
    m_attachedView.reset();
    m_scrollView->setFrame(bounds());
    setContentWidth(m_scrollView->contentSize().width + pitch());
    // With the attached view gone, the hint's alpha is computed again.
    resetTipsViewAlpha();
}

std::shared_ptr<UIImageView> CImagePreviewBrowser::cellViewAtIndex(unsigned index) const {
    return index < m_arImageViews.size() ? m_arImageViews[index] : nullptr;
}

void CImagePreviewBrowser::tapGestureResponse(UIGestureRecognizer& recognizer) {
    const CGPoint q = recognizer.locationInView(this);
    auto delegate = m_delegate.lock();
    if (!delegate) return;
    // The attached view is checked first, in strip coordinates, so a tap on it never selects an
    // image.
    if (m_attachedView && CGRectContainsPoint(m_attachedView->frame(), q) &&
        delegate->responds(CImagePreviewBrowserDelegateOp::AttachedViewClicked)) {
        delegate->imagePreviewBrowserAttachedViewClicked(*this);
        return;
    }
    const CGFloat p = pitch();
    if (p <= 0) return;
    // A tap in the gap after an image counts for that image.
    const double index = std::floor((q.x + m_scrollView->contentOffset().x) / p);
    // Taps past the last image, such as on the hint, do nothing.
    if (index >= 0 && index < static_cast<double>(m_arImageViews.size()) &&
        delegate->responds(CImagePreviewBrowserDelegateOp::ClickImageAt))
        delegate->imagePreviewBrowserClickImageAt(*this, static_cast<int>(index));
}

void CImagePreviewBrowser::resetTipsViewAlpha() {
    // The hint stays hidden while an attached view is shown.
    if (m_attachedView) {
        m_tipsView->setAlpha(0);
        return;
    }
    const int count = static_cast<int>(m_arImageViews.size());
    const CGFloat s = m_imageSize.width, p = pitch();
    // a is the count less three, from four images on, and zero below that. The hint fades in from
    // an offset a third of an image past a pitches to a whole image past them. For example, 5
    // images give a = 2, so alpha is 0 below 2·pitch + s/3, 1 above 2·pitch + s, and 0.5 at
    // 2·pitch + 2s/3.
    const CGFloat a = count >= 4 ? count - 3 : 0;
    const CGFloat x = m_scrollView->contentOffset().x;
    double alpha;
    if (x < s / 3 + a * p)
        alpha = 0;
    else if (x > s + a * p)
        alpha = 1;
    else
        alpha = s > 0 ? (x - a * p - s / 3) / (2 * s / 3) : 1;
    m_tipsView->setAlpha(std::clamp(alpha, 0.0, 1.0));
}

void CImagePreviewBrowser::adjustScrollViewOffset() {
    const CGFloat x = m_scrollView->contentOffset().x;
    const CGFloat p = pitch(), s = m_imageSize.width;
    if (p <= 0) return;
    int k = static_cast<int>(std::floor(x / p));
    const CGFloat r = x - k * p;
    // An offset already on a boundary stays put. Any other offset rounds the same way as in
    // firstImageViewIndex.
    if (r > 0) {
        if (r > s / 2 + kGap) ++k;
        CGFloat target = k * p;
        const CGFloat end = std::max<CGFloat>(
            0, m_scrollView->contentSize().width - m_scrollView->frame().size.width);
        // The target is capped at the furthest offset the content allows.
        if (target > end) target = end;
        if (target != x) {
            // No drag may start until the row has come to rest on the image.
            m_scrollView->setScrollEnabled(false);
            m_scrollView->setContentOffset(CGPointMake(target, 0), true);
        }
    }
    auto delegate = m_delegate.lock();
    // The delegate gets k even when the target was capped or the row did not move.
    if (delegate && delegate->responds(CImagePreviewBrowserDelegateOp::ScrollTo))
        delegate->imagePreviewBrowserScrollTo(*this, k);
}

void CImagePreviewBrowser::scrollViewDidScroll(UIScrollView& view) {
    // Events from any other scroll view are ignored.
    if (&view != m_scrollView.get()) return;
    resetAttachedViewFrame();
    resetTipsViewAlpha();
}

void CImagePreviewBrowser::scrollViewDidEndDragging(UIScrollView& view, bool decelerate) {
    // A drag that ends with momentum snaps later, when deceleration ends.
    if (&view == m_scrollView.get() && !decelerate) adjustScrollViewOffset();
}

void CImagePreviewBrowser::scrollViewDidEndDecelerating(UIScrollView& view) {
    if (&view == m_scrollView.get()) adjustScrollViewOffset();
}

void CImagePreviewBrowser::scrollViewDidEndScrollingAnimation(UIScrollView& view) {
    // This turns scrolling back on after the snap, and after moveToIndex.
    if (&view == m_scrollView.get()) m_scrollView->setScrollEnabled(true);
}
