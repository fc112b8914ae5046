#pragma once
// One page of the image browser: a zoomable image. The image shows fitted into the page
// (never enlarged), centred, and zooms by pinch up to at least 4 times (up to its own size
// when it was shrunk more than that); after a zoom it is centred again along each side where
// it is smaller than the page, and left where the zoom put it along a side it overfills.

#include <functional>
#include <memory>
#include <string>

#include "CImageBrowserViewCellInfo.h"
#include "UIActivityIndicatorView.h"
#include "UICollectionViewCell.h"
#include "UIImageView.h"
#include "UIScrollView.h"

class CImageBrowserViewCell : public UICollectionViewCell {
public:
    static constexpr double kMinimumMaximumZoom = 4;
    static constexpr double kAdjustDuration = 0.25;

    explicit CImageBrowserViewCell(CGRect frame = CGRect{});

    std::string className() const override { return "CImageBrowserViewCell"; }

    // Zoom back to 1, no image.
    void prepareForReuse() override;

    // The spinning indicator of a page still being made, created on first request (centred
    // on the page).
    const std::shared_ptr<UIActivityIndicatorView>& progressView();
    // The second indicator; never created.
    const std::shared_ptr<UIActivityIndicatorView>& processView() const { return m_processView; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }

    std::shared_ptr<UIImage> image() const { return m_imageView->image(); }
    // Fits, centres and sets the zoom limits; the indicator stops.
    void setImage(std::shared_ptr<UIImage> image);
    // The page's content: a page still processing spins its indicator until an image comes.
    void updateWithCellInfo(const std::shared_ptr<CImageBrowserViewCellInfo>& info);
    // Where the image lies within the page.
    CGRect frameOfImage() const;

    // Zooms (animated as asked) and centres again; the block runs at the end (at once when
    // the zoom is already the value).
    void setImageZoomScale(double scale, bool animated, std::function<void()> complete);
    // Centres the image in 0.25 s along each side where it is smaller than the page; the
    // block runs at the end.
    void adjustImageViewFrameComplete(std::function<void()> complete);

private:
    class ScrollDelegate;
    std::shared_ptr<UIActivityIndicatorView> m_progressView;
    std::shared_ptr<UIActivityIndicatorView> m_processView;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<ScrollDelegate> m_scrollDelegate;
};
