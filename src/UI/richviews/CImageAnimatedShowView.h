#pragma once
// The stage of the image browser's opening and closing: content seen through a clipping
// window that grows out of a thumbnail's rectangle to the whole stage (show) or shrinks
// back into it (dismiss), over a black backdrop that fades in or out.
//
// Fill style says how the thumbnail shows its image: 2 aspect-fitted, 5 aspect-filled and
// centred; any other code is taken as unscaled.

#include <functional>
#include <memory>
#include <string>

#include "UIImage.h"
#include "UIView.h"

class CImageAnimatedShowView : public UIView {
public:
    static constexpr double kDuration = 0.3;

    explicit CImageAnimatedShowView(CGRect frame = CGRect{});

    std::string className() const override { return "CImageAnimatedShowView"; }

    const std::shared_ptr<UIView>& bgView() const { return m_bgView; }
    const std::shared_ptr<UIView>& maskView() const { return m_maskView; }
    // Where the owner puts what is shown.
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }

    // Scales and clips the content so that the image shows where the thumbnail in the
    // rectangle (key window space) shows it.
    void scaleViewToOrgFrame(CGRect orgFrame, const std::shared_ptr<UIImage>& image, int fillStyle);
    // Grows the content out of the anchor in 0.3 s while the backdrop fades in; without an
    // anchor (or key window) only the backdrop fades in. The block runs at the end.
    void showContentViewForImage(const std::shared_ptr<UIImage>& image, UIView* anchorView,
                                 int fillStyle, std::function<void()> complete);
    // Shrinks the content into the anchor in 0.3 s while the backdrop fades out. The block
    // runs at the end.
    void dismissContentViewForImage(const std::shared_ptr<UIImage>& image, UIView* anchorView,
                                    int fillStyle, std::function<void()> complete);

    // The anchor's bounds in the key window; zero without anchor or key window.
    static CGRect anchorRectInKeyWindow(UIView* anchorView);

private:
    std::shared_ptr<UIView> m_bgView;
    std::shared_ptr<UIView> m_maskView;
    std::shared_ptr<UIView> m_contentView;
};
