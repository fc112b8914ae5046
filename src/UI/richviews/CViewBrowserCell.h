#pragma once
// One page of the paging view browser: a zoomable image fitted into the page by the natural
// size it is told (not the image's own, so that a thumbnail can stand in for the full image),
// and a white activity indicator in the middle while the image is being fetched.

#include <memory>
#include <string>

#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "UIScrollView.h"

class CViewBrowserCell : public UIView {
public:
    static constexpr double kMinimumMaximumZoom = 4;

    // The style and reuse identifier are kept for callers' sake only.
    explicit CViewBrowserCell(int style = 0, std::string reuseIdentifier = {});
    ~CViewBrowserCell() override;

    std::string className() const override { return "CViewBrowserCell"; }

    CGSize imageOriginalSize() const { return m_imageOriginalSize; }
    void setImageOriginalSize(CGSize size) { m_imageOriginalSize = size; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UIActivityIndicatorView>& activity() const { return m_activity; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // Lays the page out from its natural size: fitted, centred, zoom limits set.
    void resetViewsFrame();
    // Zoom limits back, zoom 1, indicator stopped.
    void resetViews();
    void enableActivityIndicator();
    void disableActivityIndicator();

    // Zoom (the scroll view's delegate).
    UIView* viewForZoomingInScrollView(UIScrollView& scrollView);
    void scrollViewWillBeginZooming(UIScrollView& scrollView, UIView* view);
    void scrollViewDidZoom(UIScrollView& scrollView);
    void scrollViewDidEndZooming(UIScrollView& scrollView, UIView* view, double scale);

private:
    class Zooming;
    void centreImage();

    CGSize m_imageOriginalSize;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIActivityIndicatorView> m_activity;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::string m_szTag;
    std::string m_reuseIdentifier;
    std::shared_ptr<Zooming> m_zooming;
};
