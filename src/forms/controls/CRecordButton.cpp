/*
 * Builds the record button from three centred image views: a frame ring, a processing ring stacked
 * above it at zero opacity, and a function icon made on first use. changeFrame moves and shows the
 * button and cross-fades between the two rings, starting or stopping the spin. The spin is a chain
 * of animations in which each finished turn chooses the next from m_isProcessing and its own
 * curve. Both the chain and changeFrame call shared_from_this, so the button must be owned by a
 * shared_ptr before either runs.
 */
#include "CRecordButton.h"

#include <cmath>

#include "CDispatchHelpers.h"
#include "UIImage.h"
#include "UIViewAnimation.h"

namespace {

std::shared_ptr<UIImageView> recordButtonCentredImage(const char* name, CGRect bounds) {
    auto image = UIImage::imageNamed(name);
    auto view = std::make_shared<UIImageView>(image);
    // A missing image makes the view fill the bounds.
    const CGSize size = image ? image->size() : bounds.size;
    view->setFrame(CGRectMake((bounds.size.width - size.width) / 2,
                              (bounds.size.height - size.height) / 2, size.width, size.height));
    return view;
}

}  // namespace

CRecordButton::CRecordButton(CGRect frame) : UIButton(frame) {
    // This order of adding keeps the processing ring above the frame ring, so fading it in covers
    // the frame.
    addSubview(unprocessingImage());
    processingImage()->setAlpha(0);
    addSubview(processingImage());
}

const std::shared_ptr<UIImageView>& CRecordButton::processingImage() {
    if (!m_processing) m_processing = recordButtonCentredImage("recordrt_processing", bounds());
    return m_processing;
}

const std::shared_ptr<UIImageView>& CRecordButton::unprocessingImage() {
    if (!m_unprocessing) m_unprocessing = recordButtonCentredImage("recordrt_btn_frame", bounds());
    return m_unprocessing;
}

const std::shared_ptr<UIImageView>& CRecordButton::functionImageView() {
    if (!m_function) {
        m_function = std::make_shared<UIImageView>(
            CGRectMake(bounds().size.width / 2, bounds().size.height / 2, 0, 0));
        addSubview(m_function);
    }
    return m_function;
}

void CRecordButton::setFunctionImage(std::shared_ptr<UIImage> image, bool animated,
                                     std::function<void(bool)> complete) {
    const auto& function = functionImageView();
    const CGSize size = image ? image->size() : CGSizeZero;
    const CGRect centred =
        CGRectMake((bounds().size.width - size.width) / 2, (bounds().size.height - size.height) / 2,
                   size.width, size.height);
    if (!animated) {
        function->setImage(std::move(image));
        function->setFrame(centred);
        if (complete) complete(true);
        return;
    }
    // When animated, a copy of the old icon stays at the old frame above the new one while the new
    // icon fades in and the copy fades out. The copy is removed when the fade ends.
    auto old = std::make_shared<UIImageView>(function->image());
    old->setFrame(function->frame());
    addSubview(old);
    function->setImage(std::move(image));
    function->setFrame(centred);
    function->setAlpha(0);
    // The blocks hold the views by shared_ptr, so the views stay alive for the whole animation.
    const std::shared_ptr<UIImageView> shown = function;
    UIView::animateWithDuration(
        kMoveDuration,
        [shown, old] {
            shown->setAlpha(1);
            old->setAlpha(0);
        },
        [old, complete = std::move(complete)](bool finished) {
            old->removeFromSuperview();
            if (complete) complete(finished);
        });
}

void CRecordButton::spinWithOptions(unsigned options) {
    m_spinning = true;
    // m_turns counts each quarter turn started. For example, a start followed by stopSpin during
    // the second linear turn gives ease-in, linear, linear and ease-out: four turns, one full
    // circle.
    ++m_turns;
    m_lastTurnOptions = options;
    const auto ring = processingImage();
    // The chain holds the button weakly, so a released button ends the chain at its next turn.
    const std::weak_ptr<CRecordButton> weak =
        std::static_pointer_cast<CRecordButton>(shared_from_this());
    UIView::animateWithDuration(
        kTurnDuration, 0, options,
        [ring] { ring->setTransform(CGAffineTransformRotate(ring->transform(), M_PI / 2)); },
        [weak, options](bool finished) {
            const auto button = weak.lock();
            if (!button) return;
            if (!finished) {
                button->m_spinning = false;
                return;
            }
            if (button->m_isProcessing) {
                button->spinWithOptions(UIViewAnimationOptionCurveLinear);
            } else if (UIViewAnimationOptionsCurve(options) !=
                       UIViewAnimationOptionsCurve(UIViewAnimationOptionCurveEaseOut)) {
                button->spinWithOptions(UIViewAnimationOptionCurveEaseOut);
            } else {
                button->m_spinning = false;
            }
        });
}

void CRecordButton::startSpin() {
    if (m_isProcessing) return;
    m_isProcessing = true;
    // A chain still turning picks the flag up at its next quarter turn.
    if (!m_spinning) spinWithOptions(UIViewAnimationOptionCurveEaseIn);
}

void CRecordButton::stopSpin() {
    m_isProcessing = false;
}

void CRecordButton::changeFrame(CGRect frame, bool show, bool processing,
                                std::function<void(bool)> complete) {
    // A hidden button stops taking touches at once, before the fade ends.
    setUserInteractionEnabled(show);
    const std::weak_ptr<CRecordButton> weak =
        std::static_pointer_cast<CRecordButton>(shared_from_this());
    UIView::animateWithDuration(
        kMoveDuration,
        [this, frame, show] {
            setFrame(frame);
            setAlpha(show ? 1 : 0);
        },
        [weak, show, complete = std::move(complete)](bool finished) {
            // When a hide finishes, the button's own layer animations are removed before the
            // caller's block hears finished.
            if (const auto button = weak.lock(); button && !show)
                button->layer()->removeAllAnimations();
            if (complete) complete(finished);
        });
    if (!show) return;
    const auto ring = processingImage();
    const auto frameRing = unprocessingImage();
    if (processing) {
        // The ring cross-fade runs alongside the move, over the same 0.25 s.
        UIView::animateWithDuration(kMoveDuration, [ring, frameRing] {
            frameRing->setAlpha(0);
            ring->setAlpha(1);
        });
        startSpin();
    } else {
        UIView::animateWithDuration(kMoveDuration, [ring, frameRing] {
            frameRing->setAlpha(1);
            ring->setAlpha(0);
        });
        // The spin winds down only after the frame ring has faded in; a button released by then is
        // skipped.
        dispatchMainThreadAfterDelay(kMoveDuration, [weak] {
            if (const auto button = weak.lock()) button->stopSpin();
        });
    }
}
