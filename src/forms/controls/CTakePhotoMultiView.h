#pragma once
// The photo area of a take-photo control that holds several photos: a sideways strip of
// thumbnails ending in an "add" tile with the countdown of photos still needed ("还需%d张"),
// above the info bar inside a callout outline. The tile goes once the limit is reached and
// comes back when a photo is deleted; without a limit it always shows, without countdown.
// Deleting the last photo brings the large take area back.

#include <memory>

#include "CAShapeLayer.h"
#include "CImagePreviewBrowser.h"
#include "CTakePhotoView.h"

class CTakePhotoMultiView : public CTakePhotoView, public CImagePreviewBrowserDelegate {
public:
    static constexpr CGFloat kStripGap = 10;

    CTakePhotoMultiView(CGRect frame, std::vector<std::string> imagePaths, int limitNum,
                        int takeMode);
    std::string className() const override { return "CTakePhotoMultiView"; }
    // Hands the strip this view as its delegate (needs the shared pointer).
    void attachStrip();

    int curImageIndex() const override;
    void replaceImageWithPath(const std::string& path, int index) override;
    void addImageWithPath(const std::string& path) override;
    void delImageAtIndex(int index) override;
    void delAllImage() override;
    void moveToIndex(int index) override;
    std::shared_ptr<UIView> cellViewAtIndex(int index) override;
    void updateLimitLabelText();
    // The callout outline around the info bar with its pointer x from the bar's left edge.
    std::shared_ptr<CAShapeLayer> arrawLayerAt(CGFloat x) const;

    int numberOfImagesInimagePreviewBrowser(CImagePreviewBrowser& strip) override;
    Value imagePreviewBrowserSourceAtIndex(CImagePreviewBrowser& strip, int index) override;
    void imagePreviewBrowserClickImageAt(CImagePreviewBrowser& strip, int index) override;
    void imagePreviewBrowserScrollTo(CImagePreviewBrowser& strip, int index) override;
    std::shared_ptr<UIView> imagePreviewBrowserAttachedView(CImagePreviewBrowser& strip) override;
    void imagePreviewBrowserAttachedViewClicked(CImagePreviewBrowser& strip) override;

    const std::shared_ptr<CImagePreviewBrowser>& m_previewBroswer() const { return m_strip; }
    const std::shared_ptr<UIView>& m_addPhotoView() const { return m_addTile; }
    const std::shared_ptr<UILabel>& m_limitLabel() const { return m_countdown; }

private:
    bool limitReached() const;
    void showTakeArea(bool animated);

    std::shared_ptr<CImagePreviewBrowser> m_strip;
    std::shared_ptr<UIView> m_addTile;
    std::shared_ptr<UILabel> m_countdown;
};
