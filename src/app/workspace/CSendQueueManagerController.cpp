#include "CSendQueueManagerController.h"

#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CSendQueueFinishedViewController.h"
#include "CSendQueueSendingViewController.h"
#include "UIColor.h"
#include "UIColorExtend.h"

CSendQueueManagerController::CSendQueueManagerController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

void CSendQueueManagerController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    m_segmented =
        std::make_shared<CSegmentedControl>(std::vector<std::string>{"发送列表", "完成列表"});
    m_segmented->setFrame(CGRectMake(0, 0, 160, 32));
    // White on the blue bar: the selected segment filled white, its title in the bar's blue.
    m_segmented->setRenderColor(UIColor::whiteColor());
    m_segmented->setSelectedColor(UIColorExtend::colorWithHex(0x2083C3));
    m_segmented->setSelectedSegmentIndex(0);
    createNavigationBar(Value(m_segmented), "返回", "发送");
    std::weak_ptr<CSendQueueManagerController> weak =
        std::static_pointer_cast<CSendQueueManagerController>(self());
    m_segmented->addTarget(this,
                           UIControlAction{"segmentAction:",
                                           [weak](UIControl& control, UIEvent*) {
                                               auto me = weak.lock();
                                               auto* seg =
                                                   dynamic_cast<CSegmentedControl*>(&control);
                                               if (me && seg)
                                                   me->segmentAction(seg->selectedSegmentIndex());
                                           }},
                           UIControlEventValueChanged);
    tapSwitchView(CSendQueueSendingViewController::kViewId, nullptr);
}

void CSendQueueManagerController::segmentAction(int index) {
    UIView* right = _rbtnItem ? _rbtnItem->customview().get() : nullptr;
    auto* button = dynamic_cast<UIControl*>(right);
    if (index == 1) {
        if (right) right->setHidden(true);
        if (button) button->setEnabled(false);
        tapSwitchView(CSendQueueFinishedViewController::kViewId, nullptr);
    } else {
        if (right) right->setHidden(false);
        if (button) button->setEnabled(true);
        tapSwitchView(CSendQueueSendingViewController::kViewId, nullptr);
    }
}

void CSendQueueManagerController::tapSwitchView(int32_t vclId, const ParamPtr& param) {
    const CGRect bounds = view()->bounds();
    const CGFloat top = _navBar ? _navBar->frame().origin.y + _navBar->frame().size.height : 0;
    const CGRect frame = CGRectMake(0, top, bounds.size.width, bounds.size.height - top);
    std::weak_ptr<CSendQueueManagerController> weak =
        std::static_pointer_cast<CSendQueueManagerController>(self());
    tapSwitchViewWithFactory(
        vclId, param,
        [frame](int32_t id, const ParamPtr& given) -> Ptr {
            if (id == CSendQueueSendingViewController::kViewId)
                return std::make_shared<CSendQueueSendingViewController>(frame, given);
            if (id == CSendQueueFinishedViewController::kViewId)
                return std::make_shared<CSendQueueFinishedViewController>(frame, given);
            return nullptr;
        },
        [weak](const Ptr&, const Ptr&) {
            if (auto me = weak.lock())
                if (me->_navBar) me->view()->bringSubviewToFront(me->_navBar.get());
        });
}

void CSendQueueManagerController::barLeftBtnClick(Object*) {
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

void CSendQueueManagerController::barRightBtnClick(Object*) {
    auto context = CContext::GetContext();
    if (context && context->m_bIsoffline()) {
        UIAlertViewExtend::showInfoMsg(CSendQueueSendingViewController::kOfflineSend);
        return;
    }
    if (auto list =
            std::dynamic_pointer_cast<CSendQueueSendingViewController>(getTopViewController()))
        list->resendAll();
}

void CSendQueueManagerController::viewControllerDidMoveRightToCenter() {
    CViewBaseViewController::viewControllerDidMoveRightToCenter();
    if (auto list = findViewControllerWithViewTag(CSendQueueSendingViewController::kViewId))
        list->viewControllerDidMoveRightToCenter();
}

void CSendQueueManagerController::viewControllerDidMoveCenterToRight() {
    CViewBaseViewController::viewControllerDidMoveCenterToRight();
    if (auto list = findViewControllerWithViewTag(CSendQueueSendingViewController::kViewId))
        list->viewControllerDidMoveCenterToRight();
}
