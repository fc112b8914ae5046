/*
 * Shows a content view over the topmost presented screen: a full-size grey backdrop fades in while
 * a clipping frame around the content grows from the start frame to the host's centre. Hiding runs
 * the same animation back and then takes the container's view out. Views left from an earlier show
 * are removed before new ones are made.
 */
#include "CDropViewController.h"

#include "UIApplication.h"
#include "UIViewAnimation.h"
#include "UIWindow.h"

void CDropViewController::showContentViewWithStartFrame(CGRect startFrame,
                                                        const Completion& complete) {
    // Above the topmost presented screen, where the person sees and taps it.
    const auto top = getTopmostPresentedViewController();
    const auto host = top ? top->view() : nullptr;
    // Without a host or a content view nothing happens, and the completion block is not run
    // either.
    if (!host || !_contentView) return;
    _startFrame = startFrame;
    const auto& me = view();
    me->setFrame(host->bounds());
    host->addSubview(me);

    if (_bgView) _bgView->removeFromSuperview();
    _bgView = std::make_shared<UIView>(me->bounds());
    _bgView->setBackgroundColor(UIColor::grayColor());
    _bgView->setAlpha(0);
    me->addSubview(_bgView);

    if (_contentFrameView) _contentFrameView->removeFromSuperview();
    // The clipping frame starts at the start frame's size while the content keeps its own size at
    // the frame's corner, so at first only its top-left part shows.
    _contentFrameView = std::make_shared<UIView>(startFrame);
    _contentFrameView->setClipsToBounds(true);
    me->addSubview(_contentFrameView);
    const CGSize size = _contentView->frame().size;
    _contentView->setFrame(CGRectMake(0, 0, size.width, size.height));
    _contentFrameView->addSubview(_contentView);
    _contentFrameView->setAlpha(0.5);

    const CGRect b = me->bounds();
    // For a 320 by 480 host and a 200 by 300 content, the centred frame sits at (60, 90).
    const CGRect centred = CGRectMake((b.size.width - size.width) / 2,
                                      (b.size.height - size.height) / 2, size.width, size.height);
    // Local copies let the blocks hold the views without holding the container.
    auto bg = _bgView;
    auto frame = _contentFrameView;
    UIView::animateWithDuration(
        kDuration, 0, UIViewAnimationOptionCurveEaseIn,
        [bg, frame, centred] {
            bg->setAlpha(0.5);
            frame->setFrame(centred);
            frame->setAlpha(1);
        },
        [complete](bool) {
            if (complete) complete();
        });
}

void CDropViewController::hideContentViewComplete(const Completion& complete) {
    // Nothing was shown, so the block runs at once without animating.
    if (!_bgView || !_contentFrameView) {
        if (complete) complete();
        return;
    }
    auto bg = _bgView;
    auto frame = _contentFrameView;
    const CGRect start = _startFrame;
    // Held weakly so the animation doesn't keep the view alive; if it is gone by the end, only the
    // block runs.
    std::weak_ptr<UIView> weakView = view();
    UIView::animateWithDuration(
        kDuration, 0, UIViewAnimationOptionCurveEaseOut,
        [bg, frame, start] {
            bg->setAlpha(0);
            frame->setFrame(start);
            frame->setAlpha(0.5);
        },
        [weakView, complete](bool) {
            if (auto v = weakView.lock()) v->removeFromSuperview();
            if (complete) complete();
        });
}
