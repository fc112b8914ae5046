/*
 * Shows the photos of a take-photo control that allows more than one. The base view's large take
 * area gives way, after the first photo, to a strip of thumbnails whose cells come from m_paths
 * through the preview-browser data-source methods below. A trailing "add" tile is built lazily, is
 * removed at the limit and reports taps to the owner as a take-photo click. attachStrip must run
 * once the view is held by a shared pointer, since it hands shared_from_this to the strip. Every
 * add, replace and delete changes m_paths and the strip at the same index, so the strip's counts
 * always match the list.
 */
#include "CTakePhotoMultiView.h"

#include <cmath>

#include "CGPath.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIImage.h"
#include "UIImageExtend.h"

namespace {
// Passed to UIImageExtend::imageFromImage when the take-area background is sized to this view's
// frame.
constexpr int kTakePhotoMultiFill = 5;
}

CTakePhotoMultiView::CTakePhotoMultiView(CGRect frame, std::vector<std::string> imagePaths,
                                         int limitNum, int takeMode)
    : CTakePhotoView(frame, std::move(imagePaths), limitNum, takeMode) {
    CGRect tips = m_tips->frame();
    tips.origin.y -= 10;
    m_tips->setFrame(tips);
    m_bar->m_bgView()->setBackgroundColor(UIColor::clearColor());
    // Inserted at sublayer index 0 so the outline draws beneath the preview's other content; the
    // pointer sits at (bar width − 10) / 6 from the bar's left, so a 310-wide bar puts it at x =
    // 50.
    m_preview->layer()->insertSublayer(arrawLayerAt((m_bar->frame().size.width - 10) / 6), 0);
    m_takeImage->setImage(UIImageExtend::imageFromImage(UIImage::imageNamed("tprt_bg_multi"),
                                                        frame.size, kTakePhotoMultiFill));
    // The strip fills the preview except for the info bar's height and kStripGap at the bottom.
    m_strip = std::make_shared<CImagePreviewBrowser>(
        CGRectMake(0, 0, frame.size.width, frame.size.height - kInfoBarHeight - kStripGap));
    m_preview->addSubview(m_strip);
}

void CTakePhotoMultiView::attachStrip() {
    // shared_from_this needs an existing owning shared pointer, which is why this is not done in
    // the constructor; CTakePhotoRT::didCreate calls it.
    m_strip->setDelegate(std::static_pointer_cast<CTakePhotoMultiView>(shared_from_this()));
    // Only these four optional callbacks are declared, matching the four implemented at the end of
    // this file.
    CImagePreviewBrowserDelegate::setResponds(
        {CImagePreviewBrowserDelegateOp::ClickImageAt, CImagePreviewBrowserDelegateOp::ScrollTo,
         CImagePreviewBrowserDelegateOp::AttachedView,
         CImagePreviewBrowserDelegateOp::AttachedViewClicked});
    m_strip->reloadImages();
    updateLimitLabelText();
}

// The outline starts on the left edge just below a radius-3 top-left corner and runs along the top
// to x − 5. It rises 5 points to the tip at x and drops back at x + 5. The remaining three corners
// are rounded before the path closes, so the pointer sticks up above the bar.
std::shared_ptr<CAShapeLayer> CTakePhotoMultiView::arrawLayerAt(CGFloat x) const {
    const CGRect bar = m_bar->frame();
    const CGFloat left = bar.origin.x, top = bar.origin.y, right = CGRectGetMaxX(bar),
                  bottom = CGRectGetMaxY(bar), r = 3;
    CGPath path;
    path.moveToPoint(CGPointMake(left, top + r));
    path.addArcToPoint(CGPointMake(left, top), CGPointMake(left + r, top), r);
    path.addLineToPoint(CGPointMake(left + x - 5, top));
    path.addLineToPoint(CGPointMake(left + x, top - 5));
    path.addLineToPoint(CGPointMake(left + x + 5, top));
    path.addArcToPoint(CGPointMake(right, top), CGPointMake(right, top + r), r);
    path.addArcToPoint(CGPointMake(right, bottom), CGPointMake(right - r, bottom), r);
    path.addArcToPoint(CGPointMake(left, bottom), CGPointMake(left, bottom - r), r);
    path.closeSubpath();
    auto layer = std::make_shared<CAShapeLayer>();
    layer->setPath(path);
    layer->setFillColor(UIColor::whiteColor()->cgColor());
    layer->setStrokeColor(UIColorExtend::colorWithHex(kPromptColor)->cgColor());
    layer->setLineWidth(0.5);
    layer->setOpacity(0.5);
    return layer;
}

bool CTakePhotoMultiView::limitReached() const {
    // A limit of zero or less means no limit, so it is never reached; with a limit of 3, three
    // paths give true.
    return m_limit > 0 && static_cast<int>(m_paths.size()) >= m_limit;
}

int CTakePhotoMultiView::curImageIndex() const {
    return m_strip->firstImageViewIndex();
}

void CTakePhotoMultiView::replaceImageWithPath(const std::string& path, int index) {
    // Out-of-range indexes are ignored, and only that one strip cell reloads.
    if (index < 0 || index >= static_cast<int>(m_paths.size())) return;
    m_paths[static_cast<size_t>(index)] = path;
    m_strip->reloadImageAtIndex(index);
}

void CTakePhotoMultiView::addImageWithPath(const std::string& path) {
    if (path.empty()) return;
    // For the first photo the preview is unhidden and fades in while the take area fades out,
    // shrinks to the middle third and is hidden when the fade ends. Locals are copied so the
    // blocks do not capture this.
    if (m_paths.empty()) {
        m_preview->setHidden(false);
        const auto take = m_take;
        const auto preview = m_preview;
        const CGRect shrunk = CGRectMake(bounds().size.width / 3, 5, bounds().size.width / 3,
                                         bounds().size.height - 5 - kInfoBarHeight);
        UIView::animateWithDuration(
            kFadeDuration,
            [take, preview, shrunk] {
                preview->setAlpha(1);
                take->setAlpha(0);
                take->setFrame(shrunk);
            },
            [take](bool) { take->setHidden(true); });
    }
    // The path is appended before the strip inserts, so numberOfImagesInimagePreviewBrowser
    // already counts it.
    m_paths.push_back(path);
    m_strip->insertImageAtIndex(static_cast<int>(m_paths.size()) - 1);
    // With a limit of 3, the first two adds refresh the countdown and the third deletes the add
    // tile.
    if (m_limit >= 1) {
        if (!limitReached())
            updateLimitLabelText();
        else
            m_strip->deleteAttachedView();
    }
}

// With animated false the take area fills the bounds and the preview is hidden at once, without
// waiting for a fade.
void CTakePhotoMultiView::showTakeArea(bool animated) {
    m_take->setHidden(false);
    const auto take = m_take;
    const auto preview = m_preview;
    const CGRect full = bounds();
    auto change = [take, preview, full] {
        take->setFrame(full);
        take->setAlpha(1);
        preview->setAlpha(0);
    };
    if (!animated) {
        change();
        preview->setHidden(true);
        return;
    }
    UIView::animateWithDuration(kFadeDuration, change,
                                [preview](bool) { preview->setHidden(true); });
}

void CTakePhotoMultiView::delImageAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(m_paths.size())) return;
    m_paths.erase(m_paths.begin() + index);
    m_strip->deleteImageAtIndex(index);
    if (m_paths.empty()) showTakeArea(true);
    if (m_limit > 0) {
        // The tile comes back only on the delete that drops the count from the limit to one below
        // it (3 to 2 for a limit of 3), since that is when it was removed.
        if (static_cast<int>(m_paths.size()) == m_limit - 1) m_strip->addAttachedView();
        updateLimitLabelText();
    }
    // The owner is told the new first visible index so its info bar follows the strip.
    if (!m_paths.empty())
        if (const auto owner = m_owner.lock())
            owner->takePhotoViewScrollTo(*this, m_strip->firstImageViewIndex());
}

void CTakePhotoMultiView::delAllImage() {
    // Removing from the front one by one keeps the strip's deletes in step with the list.
    while (!m_paths.empty()) {
        m_paths.erase(m_paths.begin());
        m_strip->deleteImageAtIndex(0);
    }
    if (m_limit > 0) {
        m_strip->addAttachedView();
        updateLimitLabelText();
    }
    showTakeArea(false);
}

void CTakePhotoMultiView::moveToIndex(int index) {
    setUserInteractionEnabled(false);
    m_strip->moveToIndex(index);
    const std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    // The empty animation only times kFadeDuration, after which interaction is re-enabled; the
    // weak pointer lets the view be released in the meantime.
    UIView::animateWithDuration(
        kFadeDuration, [] {},
        [weak](bool) {
            if (const auto view = weak.lock()) view->setUserInteractionEnabled(true);
        });
}

std::shared_ptr<UIView> CTakePhotoMultiView::cellViewAtIndex(int index) {
    return index < 0 ? nullptr : m_strip->cellViewAtIndex(static_cast<unsigned>(index));
}

void CTakePhotoMultiView::updateLimitLabelText() {
    // The label exists only when the tile was built with a positive limit; for a limit of 5 with 2
    // photos it shows 3.
    if (!m_countdown) return;
    m_countdown->setText("还需" + std::to_string(m_limit - static_cast<int>(m_paths.size())) +
                         "张");
}

int CTakePhotoMultiView::numberOfImagesInimagePreviewBrowser(CImagePreviewBrowser& /*strip*/) {
    return static_cast<int>(m_paths.size());
}

Value CTakePhotoMultiView::imagePreviewBrowserSourceAtIndex(CImagePreviewBrowser& /*strip*/,
                                                            int index) {
    // An out-of-range index gives an empty Value.
    if (index < 0 || index >= static_cast<int>(m_paths.size())) return Value();
    return Value(m_paths[static_cast<size_t>(index)]);
}

void CTakePhotoMultiView::imagePreviewBrowserClickImageAt(CImagePreviewBrowser& /*strip*/,
                                                          int index) {
    if (const auto owner = m_owner.lock()) owner->takePhotoView(*this, index);
}

void CTakePhotoMultiView::imagePreviewBrowserScrollTo(CImagePreviewBrowser& /*strip*/, int index) {
    if (const auto owner = m_owner.lock()) owner->takePhotoViewScrollTo(*this, index);
}

std::shared_ptr<UIView> CTakePhotoMultiView::imagePreviewBrowserAttachedView(
    CImagePreviewBrowser& strip) {
    // Returning null at the limit leaves the strip without a tile. The tile is built once and
    // reused; its side is the strip's image height, or the strip's own height when that is not
    // positive. The countdown occupies the bottom 22 points.
    if (limitReached()) return nullptr;
    if (!m_addTile) {
        const CGFloat side =
            strip.imageSize().height > 0 ? strip.imageSize().height : strip.bounds().size.height;
        auto tile = std::make_shared<UIImageView>(UIImage::imageNamed("tprt_bg_small"));
        tile->setFrame(CGRectMake(0, 0, side, side));
        tile->setUserInteractionEnabled(true);
        if (m_limit > 0) {
            m_countdown = std::make_shared<UILabel>(CGRectMake(0, side - 22, side, 22));
            m_countdown->setTextAlignment(NSTextAlignment::Center);
            m_countdown->setFont(UIFont::systemFontOfSize(14));
            m_countdown->setTextColor(UIColorExtend::colorWithHex(kPromptColor));
            m_countdown->setBackgroundColor(UIColor::clearColor());
            m_countdown->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                             UIViewAutoresizingFlexibleTopMargin);
            tile->addSubview(m_countdown);
        }
        m_addTile = tile;
        updateLimitLabelText();
    }
    return m_addTile;
}

void CTakePhotoMultiView::imagePreviewBrowserAttachedViewClicked(CImagePreviewBrowser& /*strip*/) {
    // A tap on the add tile reaches the owner as if the take-photo button were pressed.
    if (const auto owner = m_owner.lock()) owner->takePhotoViewDidClickTakePhotoBtn(*this);
}
