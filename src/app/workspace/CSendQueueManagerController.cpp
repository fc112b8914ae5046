/*
 * Hosts the send-queue screens behind a two-segment control in the navigation bar. Segment 0 shows
 * the sending list and segment 1 the finished list, each made on demand by the factory in
 * tapSwitchView and placed below the bar. The right "发送" button resends every item in the sending
 * list, refused while offline, and is hidden and disabled on the finished tab. Moving this screen
 * on or off centre is passed on to the sending list.
 */
#include "CSendQueueManagerController.h"

#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CSendQueueFinishedViewController.h"
#include "CSendQueueSendingViewController.h"
#include "WorkspaceTransferScreens.h"

CSendQueueManagerController::CSendQueueManagerController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

void CSendQueueManagerController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    std::weak_ptr<CSendQueueManagerController> weak =
        std::static_pointer_cast<CSendQueueManagerController>(self());
    // The segment callback holds the screen weakly, so the control does not keep the screen alive.
    m_segmented = makeTransferListSegments({"发送列表", "完成列表"}, this, [weak](int index) {
        if (auto me = weak.lock()) me->segmentAction(index);
    });
    createNavigationBar(Value(m_segmented), "返回", "发送");
    // The sending list is shown first, while the view is still loading.
    tapSwitchView(CSendQueueSendingViewController::kViewId, nullptr);
}

void CSendQueueManagerController::segmentAction(int index) {
    UIView* right = _rbtnItem ? _rbtnItem->customview().get() : nullptr;
    auto* button = dynamic_cast<UIControl*>(right);
    // Index 1 is the finished list; any other index shows the sending list.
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
    // Children are sized to the area the transfer-list helper leaves below the navigation bar.
    const CGRect frame = transferListFrame(view()->bounds(), _navBar.get());
    std::weak_ptr<CSendQueueManagerController> weak =
        std::static_pointer_cast<CSendQueueManagerController>(self());
    tapSwitchViewWithFactory(
        vclId, param,
        [frame](int32_t id, const ParamPtr& given) -> Ptr {
            if (id == CSendQueueSendingViewController::kViewId)
                return std::make_shared<CSendQueueSendingViewController>(frame, given);
            if (id == CSendQueueFinishedViewController::kViewId)
                return std::make_shared<CSendQueueFinishedViewController>(frame, given);
            // Any other id gives no screen.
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
        // When offline, only the message shows and nothing is resent.
        UIAlertViewExtend::showInfoMsg(CSendQueueSendingViewController::kOfflineSend);
        return;
    }
    // Resends only when the top child is the sending list.
    if (auto list =
            std::dynamic_pointer_cast<CSendQueueSendingViewController>(getTopViewController()))
        list->resendAll();
}

void CSendQueueManagerController::viewControllerDidMoveRightToCenter() {
    CViewBaseViewController::viewControllerDidMoveRightToCenter();
    if (auto list = findViewControllerWithViewTag(CSendQueueSendingViewController::kViewId)) {
        // The sending list is made while this screen's view loads, before its container tags
        // that view, so the switch gave it no previous id; it gets this screen's id now.
        if (list->prevVclID() == 0) list->setPrevVclID(static_cast<int32_t>(view()->tag()));
        list->viewControllerDidMoveRightToCenter();
    }
}

void CSendQueueManagerController::viewControllerDidMoveCenterToRight() {
    CViewBaseViewController::viewControllerDidMoveCenterToRight();
    if (auto list = findViewControllerWithViewTag(CSendQueueSendingViewController::kViewId))
        list->viewControllerDidMoveCenterToRight();
}
