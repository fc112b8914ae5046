/*
 * Shows at most one photo. While empty, the take-button image fills the view; once a path is
 * added, a preview of the photo replaces it, with a tap area above the info bar. Adding, replacing
 * and deleting keep m_paths at zero or one entry and fade between the two states, and every index
 * argument is ignored.
 */
#include "CTakePhotoSingleView.h"

#include "UIImage.h"
#include "UIImageExtend.h"

namespace {
constexpr int kTakePhotoSingleFill = 5;
}

CTakePhotoSingleView::CTakePhotoSingleView(CGRect frame, std::vector<std::string> imagePaths,
                                           int limitNum, int takeMode)
    : CTakePhotoView(frame, {}, limitNum, takeMode) {
    m_takeImage->setImage(UIImageExtend::imageFromImage(UIImage::imageNamed("tprt_bg_single"),
                                                        frame.size, kTakePhotoSingleFill));
    m_photo = std::make_shared<UIImageView>(bounds());
    m_photo->setImage(UIImage::imageNamed("image_error"));
    m_preview->addSubview(m_photo);
    // Only the first path is shown. The alphas and hidden flags set here put the preview in place
    // at once, instead of waiting on the fade that addImageWithPath started.
    if (!imagePaths.empty()) {
        addImageWithPath(imagePaths.front());
        m_take->setAlpha(0);
        m_take->setHidden(true);
        m_preview->setAlpha(1);
        m_preview->setHidden(false);
    }
    m_previewButton = std::make_shared<UIButton>(
        CGRectMake(0, 0, frame.size.width, frame.size.height - kInfoBarHeight));
    m_previewButton->setBackgroundColor(UIColor::clearColor());
    m_previewButton->addTarget(
        this,
        UIControlAction{"previewImageBtnClick:",
                        [this](UIControl&, UIEvent*) { previewImageBtnClick(); }},
        UIControlEventTouchUpInside);
    m_preview->addSubview(m_previewButton);
    // The button stops at the info bar's height and the bar is raised above it, so taps on the bar
    // reach the bar.
    m_preview->bringSubviewToFront(m_bar.get());
}

void CTakePhotoSingleView::addImageWithPath(const std::string& path) {
    // A path that does not load keeps the image already shown, yet the path is still recorded.
    if (const auto image = UIImage::imageWithContentsOfFile(path))
        m_photo->setImage(
            UIImageExtend::imageFromImage(image, bounds().size, kTakePhotoSingleFill));
    const bool first = m_paths.empty();
    if (first)
        m_paths.push_back(path);
    else
        m_paths.front() = path;
    // Only the first photo fades in; a replacement just swaps the image.
    if (!first) return;
    m_preview->setHidden(false);
    const auto take = m_take;
    const auto preview = m_preview;
    UIView::animateWithDuration(
        kFadeDuration,
        [take, preview] {
            preview->setAlpha(1);
            take->setAlpha(0);
        },
        [take](bool) { take->setHidden(true); });
}

void CTakePhotoSingleView::replaceImageWithPath(const std::string& path, int /*index*/) {
    addImageWithPath(path);
}

void CTakePhotoSingleView::delImageAtIndex(int /*index*/) {
    if (m_paths.empty()) return;
    m_paths.clear();
    m_take->setHidden(false);
    const auto take = m_take;
    const auto preview = m_preview;
    const auto photo = m_photo;
    UIView::animateWithDuration(
        kFadeDuration,
        [take, preview] {
            preview->setAlpha(0);
            take->setAlpha(1);
        },
        [preview, photo](bool) {
            preview->setHidden(true);
            photo->setImage(nullptr);
        });
}

void CTakePhotoSingleView::delAllImage() {
    m_paths.clear();
    m_take->setHidden(false);
    m_take->setAlpha(1);
    m_preview->setAlpha(0);
    m_preview->setHidden(true);
    m_photo->setImage(nullptr);
}

std::shared_ptr<UIView> CTakePhotoSingleView::cellViewAtIndex(int /*index*/) {
    return m_photo;
}

void CTakePhotoSingleView::previewImageBtnClick() {
    if (const auto owner = m_owner.lock()) owner->takePhotoView(*this, 0);
}
