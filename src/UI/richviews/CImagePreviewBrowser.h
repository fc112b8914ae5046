#pragma once
// A single sideways row of square images that comes to rest on image boundaries. An owner's
// view (the attached view, such as an add-photo button) rides just after the last image and
// sticks to the right edge when the row is longer than the strip; once the row is scrolled
// past its last images a swipe hint fades in after them. Taps report the image or the
// attached view hit.
//
// Image sources are file paths (texts with a "/"), names of bundle images, or images; any
// other source, or one that does not load, shows "image_error.png". The owner keeps the list
// and calls the insert and delete operations after changing it.

#include <memory>
#include <string>
#include <vector>

#include "OptionalMethods.h"
#include "UIGestureRecognizer.h"
#include "UIImageView.h"
#include "UIScrollView.h"
#include "Value.h"

class CImagePreviewBrowser;

enum class CImagePreviewBrowserDelegateOp {
    ClickImageAt,
    ScrollTo,
    AttachedView,
    AttachedViewClicked,
};

class CImagePreviewBrowserDelegate : public OptionalMethods<CImagePreviewBrowserDelegateOp> {
public:
    virtual int numberOfImagesInimagePreviewBrowser(CImagePreviewBrowser& strip) = 0;
    // A file path, a bundle image name, or an image.
    virtual Value imagePreviewBrowserSourceAtIndex(CImagePreviewBrowser& strip, int index) = 0;
    // Optional: an image was tapped.
    virtual void imagePreviewBrowserClickImageAt(CImagePreviewBrowser& /*strip*/, int) {}
    // Optional: a scroll came to rest with that image first in the strip.
    virtual void imagePreviewBrowserScrollTo(CImagePreviewBrowser& /*strip*/, int) {}
    // Optional: the view at the end of the row, or none.
    virtual std::shared_ptr<UIView> imagePreviewBrowserAttachedView(
        CImagePreviewBrowser& /*strip*/) {
        return nullptr;
    }
    // Optional: the attached view was tapped.
    virtual void imagePreviewBrowserAttachedViewClicked(CImagePreviewBrowser& /*strip*/) {}
};

class CImagePreviewBrowser : public UIView {
public:
    static constexpr CGFloat kGap = 10;
    static constexpr CGFloat kExtraHeight = 3;

    explicit CImagePreviewBrowser(CGRect frame = CGRect{});
    ~CImagePreviewBrowser() override;

    std::string className() const override { return "CImagePreviewBrowser"; }

    // The image side that makes 3 images (4 from a width of 400) with 10-point gaps fill the
    // width.
    static CGFloat heightForWidth(CGFloat width);

    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::vector<std::shared_ptr<UIImageView>>& imageViews() const { return m_arImageViews; }
    const std::weak_ptr<CImagePreviewBrowserDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CImagePreviewBrowserDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    CGSize imageSize() const { return m_imageSize; }
    const std::shared_ptr<UIView>& attachedView() const { return m_attachedView; }
    const std::shared_ptr<UIView>& tipsView() const { return m_tipsView; }
    // The distance from one image to the next.
    CGFloat pitch() const { return m_imageSize.width + kGap; }

    CGRect imageFrameAtIndex(int index) const;
    int numberOfImageViews();
    int firstImageViewIndex() const;
    std::shared_ptr<UIImage> imageForSource(const Value& source) const;
    void reloadImages();
    void reloadImageAtIndex(int index);
    void insertImageAtIndex(int index);
    void deleteImageAtIndex(int index);
    // Scrolls, animated, to put the image first in the strip.
    void moveToIndex(int index);
    void addAttachedView();
    void deleteAttachedView();
    void resetAttachedViewFrame();
    // The image view of the index; none out of range.
    std::shared_ptr<UIImageView> cellViewAtIndex(unsigned index) const;
    void tapGestureResponse(UIGestureRecognizer& recognizer);
    void resetTipsViewAlpha();
    void adjustScrollViewOffset();

    // Scroll view delegate.
    void scrollViewDidScroll(UIScrollView& scrollView);
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate);
    void scrollViewDidEndDecelerating(UIScrollView& scrollView);
    void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView);

private:
    class Scrolling;
    void setContentWidth(CGFloat width);
    // After an insert or delete: the attached view, the hint and its alpha.
    void placeEnd();

    std::shared_ptr<UIScrollView> m_scrollView;
    std::vector<std::shared_ptr<UIImageView>> m_arImageViews;
    std::weak_ptr<CImagePreviewBrowserDelegate> m_delegate;
    CGSize m_imageSize;
    std::shared_ptr<UIView> m_attachedView;
    std::shared_ptr<UIView> m_tipsView;
    std::shared_ptr<Scrolling> m_scrolling;
};
