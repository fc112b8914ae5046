/*
 * Builds and animates the browser's stage. The constructor stacks a hidden black backdrop under a
 * clipping mask view that holds the content view, all at the stage's bounds. Show and dismiss both
 * take the anchor's rectangle in the key window and use scaleViewToOrgFrame to put the mask over
 * the thumbnail's image. They then animate between that state and the full stage while fading the
 * backdrop. The mask's transform is reset before its frame is set and applied after, because a
 * frame on a transformed view is not well defined.
 */
#include "CImageAnimatedShowView.h"

#include <algorithm>

#include "UIApplication.h"
#include "UIImageExtend.h"
#include "UIWindow.h"

CImageAnimatedShowView::CImageAnimatedShowView(CGRect frame) : UIView(frame) {
    m_bgView = std::make_shared<UIView>(bounds());
    m_bgView->setBackgroundColor(UIColor::blackColor());
    m_bgView->setAlpha(0);
    addSubview(m_bgView);
    m_maskView = std::make_shared<UIView>(bounds());
    m_maskView->setClipsToBounds(true);
    addSubview(m_maskView);
    m_contentView = std::make_shared<UIView>(m_maskView->bounds());
    m_maskView->addSubview(m_contentView);
}

CGRect CImageAnimatedShowView::anchorRectInKeyWindow(UIView* anchorView) {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!anchorView || !window) return CGRectZero;
    // Converting bounds rather than frame gives the anchor's own rectangle whatever its superview
    // is.
    return anchorView->convertRectToView(anchorView->bounds(), window);
}

void CImageAnimatedShowView::scaleViewToOrgFrame(CGRect orgFrame,
                                                 const std::shared_ptr<UIImage>& image,
                                                 int fillStyle) {
    const CGFloat rw = orgFrame.size.width, rh = orgFrame.size.height;
    const CGSize stage = bounds().size;
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    // s relates the stage-fitted content to the thumbnail's image. The mask is made the
    // thumbnail's size divided by s and then scaled by s, so on screen it covers exactly the
    // thumbnail while the content appears s times smaller. Example: fitted widths 375 on stage and
    // 100 in the thumbnail give s ≈ 0.267.
    double s = 1;
    if (image && imageSize.width > 0 && imageSize.height > 0) {
        const CGFloat cw = UIImageExtend::caleFitImageSize(imageSize, stage).width;
        if (fillStyle == 2 && cw > 0) {
            s = UIImageExtend::caleFitImageSize(imageSize, orgFrame.size).width / cw;
        } else if (fillStyle == 5 && cw > 0) {
            // k is the aspect-fill factor: image 1000×500 into 100×100 gives min(10, 5) = 5, so k
            // = 0.2 and a filled width of 200.
            const double k = 1 / std::min(imageSize.width / rw, imageSize.height / rh);
            s = k * imageSize.width / cw;
        }
    }
    // Zero, negative and NaN values fall back to 1, since NaN fails every comparison.
    if (!(s > 0)) s = 1;
    const CGFloat mw = rw / s, mh = rh / s;
    m_maskView->setTransform(CGAffineTransformIdentity);
    m_maskView->setFrame(
        CGRectMake(orgFrame.origin.x - (mw - rw) / 2, orgFrame.origin.y - (mh - rh) / 2, mw, mh));
    // The content is centred in the mask and the mask on the thumbnail, so the clip is centred on
    // the image.
    m_contentView->setFrame(
        CGRectMake((mw - stage.width) / 2, (mh - stage.height) / 2, stage.width, stage.height));
    m_maskView->setTransform(CGAffineTransformMakeScale(s, s));
}

void CImageAnimatedShowView::showContentViewForImage(const std::shared_ptr<UIImage>& image,
                                                     UIView* anchorView, int fillStyle,
                                                     std::function<void()> complete) {
    const CGRect rect = anchorRectInKeyWindow(anchorView);
    auto done = [complete = std::move(complete)](bool) {
        if (complete) complete();
    };
    auto bg = m_bgView;
    if (rect.size.width > 0 && rect.size.height > 0) {
        scaleViewToOrgFrame(rect, image, fillStyle);
        auto mask = m_maskView;
        auto content = m_contentView;
        const CGRect stage = bounds();
        UIView::animateWithDuration(
            kDuration, 0, 0,
            [bg, mask, content, stage] {
                bg->setAlpha(1);
                mask->setTransform(CGAffineTransformIdentity);
                mask->setFrame(stage);
                content->setFrame(mask->bounds());
            },
            done);
    } else {
        // The content shows at full size at once, even after a close into a thumbnail.
        m_maskView->setTransform(CGAffineTransformIdentity);
        m_maskView->setFrame(bounds());
        m_contentView->setFrame(m_maskView->bounds());
        UIView::animateWithDuration(kDuration, 0, 0, [bg] { bg->setAlpha(1); }, done);
    }
}

void CImageAnimatedShowView::dismissContentViewForImage(const std::shared_ptr<UIImage>& image,
                                                        UIView* anchorView, int fillStyle,
                                                        std::function<void()> complete) {
    const CGRect rect = anchorRectInKeyWindow(anchorView);
    auto bg = m_bgView;
    UIView::animateWithDuration(
        kDuration,
        [this, bg, rect, image, fillStyle] {
            if (rect.size.width > 0 && rect.size.height > 0)
                scaleViewToOrgFrame(rect, image, fillStyle);
            bg->setAlpha(0);
        },
        [complete = std::move(complete)](bool) {
            if (complete) complete();
        });
}
