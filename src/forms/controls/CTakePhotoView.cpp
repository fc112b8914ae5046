/*
 * Builds the two full-size layers of the photo area and passes a tap on the take button to the
 * owner. The take layer stacks an image view, a centred prompt and a clear button that covers it.
 * The preview layer holds the info bar along its bottom. Only one layer shows, chosen by whether
 * any paths were given.
 */
#include "CTakePhotoView.h"

#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"

CTakePhotoView::CTakePhotoView(CGRect frame, std::vector<std::string> imagePaths, int limitNum,
                               int takeMode)
    : UIView(frame), m_paths(std::move(imagePaths)), m_limit(limitNum) {
    // Both layers keep the size set here; the image view and button stretch with the take layer.
    const unsigned flexible = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    m_take = std::make_shared<UIView>(bounds());
    m_take->setBackgroundColor(UIColor::clearColor());
    addSubview(m_take);
    m_takeImage = std::make_shared<UIImageView>(m_take->bounds());
    m_takeImage->setAutoresizingMask(flexible);
    m_take->addSubview(m_takeImage);
    // takeMode 1 picks one prompt; any other value picks the other.
    const std::string prompt = takeMode == 1 ? "点击拍照" : "点击添加照片";
    m_tips = std::make_shared<UILabel>(CGRectZero);
    m_tips->setFont(UIFont::boldSystemFontOfSize(18));
    m_tips->setTextAlignment(NSTextAlignment::Center);
    m_tips->setTextColor(UIColorExtend::colorWithHex(kPromptColor));
    m_tips->setBackgroundColor(UIColor::clearColor());
    m_tips->setText(prompt);
    const CGSize size = NSStringExtend::stringSizeWithFont(prompt, m_tips->font());
    // The label is sized to its text and centred across the frame at y 93: a 320-wide frame and a
    // 108-wide text give x 106. Flexible side margins keep it centred when the width changes.
    m_tips->setFrame(CGRectMake((frame.size.width - size.width) / 2, 93, size.width, size.height));
    m_tips->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                UIViewAutoresizingFlexibleRightMargin);
    // The prompt is a subview of the image view, so it stays above whatever image that view shows.
    m_takeImage->addSubview(m_tips);
    m_takeButton = std::make_shared<UIButton>(m_take->bounds());
    m_takeButton->setBackgroundColor(UIColor::clearColor());
    m_takeButton->setAutoresizingMask(flexible);
    m_takeButton->addTarget(
        this,
        UIControlAction{"takePhotoButtonClecked:",
                        [this](UIControl&, UIEvent*) { takePhotoButtonClecked(); }},
        UIControlEventTouchUpInside);
    m_take->addSubview(m_takeButton);

    m_preview = std::make_shared<UIView>(bounds());
    m_preview->setBackgroundColor(UIColor::clearColor());
    addSubview(m_preview);
    // The bar fills the last kInfoBarHeight points of the frame: a 200-high frame puts it at y
    // 170.
    m_bar = std::make_shared<CTakePhotoRTInfoBar>(
        CGRectMake(0, frame.size.height - kInfoBarHeight, frame.size.width, kInfoBarHeight));
    m_preview->addSubview(m_bar);
    // Alpha and hidden are set to agree on each layer: with paths the preview is at alpha 1 and
    // the take layer is hidden at 0; with none, the reverse.
    const bool hasPhotos = !m_paths.empty();
    m_take->setAlpha(hasPhotos ? 0 : 1);
    m_take->setHidden(hasPhotos);
    m_preview->setAlpha(hasPhotos ? 1 : 0);
    m_preview->setHidden(!hasPhotos);
}

void CTakePhotoView::takePhotoButtonClecked() {
    // The owner is held weakly; once it is gone, a tap does nothing.
    if (const auto owner = m_owner.lock()) owner->takePhotoViewDidClickTakePhotoBtn(*this);
}
