/*
 * Lays the plan editor and the plan list out on one panel and moves them together. move places
 * both at once: in, the editor sits at the top and the list right under it; out, the editor sits
 * its own height above the top and the list its own height further down. Example: editor 100 high
 * and list 400 high give y 0 and 100 in, and y -100 and 500 out. slide runs move inside an
 * animation.
 */
#include "CRouteSearchView.h"

#include "UIColor.h"

CRouteSearchView::CRouteSearchView(CGRect frame, std::shared_ptr<CMapRoutePlanData> plan)
    : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    m_editView = std::make_shared<CRoutePlanEditView>(CGRect{}, std::move(plan));
    addSubview(m_editView);
    const CGRect edit = m_editView->frame();
    const CGFloat width = frame.size.width;
    m_resultView = std::make_shared<CRouteResultView>(
        CGRectMake(0, CGRectGetMaxY(edit), width, frame.size.height - edit.size.height));
    // At index 0 the list lies below the editor, so it passes under the editor while they slide.
    insertSubview(m_resultView, 0);
    move(false);
}

void CRouteSearchView::move(bool in) {
    const CGFloat editH = m_editView->frame().size.height;
    const CGFloat resultH = m_resultView->frame().size.height;
    CGRect e = m_editView->frame();
    e.origin.y = in ? 0 : -editH;
    m_editView->setFrame(e);
    CGRect r = m_resultView->frame();
    r.origin.y = in ? editH : editH + resultH;
    m_resultView->setFrame(r);
}

void CRouteSearchView::showAnimated(bool animated, Complete complete) {
    if (!animated) {
        if (complete) complete(true);
        return;
    }
    slide(true, std::move(complete));
}

void CRouteSearchView::hideAnimated(bool animated, Complete complete) {
    if (!animated) {
        move(false);
        if (complete) complete(true);
        return;
    }
    slide(false, std::move(complete));
}

void CRouteSearchView::slide(bool in, Complete complete) {
    // The animation block checks this weak reference before moving anything, so a panel already
    // destroyed is left alone.
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    UIView::animateWithDuration(
        kSlideDuration,
        [this, weak, in] {
            if (!weak.expired()) move(in);
        },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}
