/*
 * Hosts the unfinished and the finished download lists under a segmented control in the navigation
 * bar and switches between them by tag. Segment index i maps to child tag 1000 + 1000 × i, and a
 * factory builds that child on demand. The navigation bar is raised over each child that is
 * switched in. Moving the screen in or out is passed on to the children, so they can start or stop
 * following the download manager.
 */
#include "CDownloadManagerController.h"

#include "CCustomNavigationBar.h"
#include "CDownloadOKController.h"
#include "CDownloadingController.h"
#include "WorkspaceTransferScreens.h"

CDownloadManagerController::CDownloadManagerController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

void CDownloadManagerController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    // The segment callback holds only a weak reference, so the control does not keep the screen
    // alive.
    std::weak_ptr<CDownloadManagerController> weak =
        std::static_pointer_cast<CDownloadManagerController>(self());
    m_segmented = makeTransferListSegments({"下载列表", "完成列表"}, this, [weak](int index) {
        if (auto me = weak.lock()) me->segmentAction(index);
    });
    createNavigationBar(Value(m_segmented), "返回", "");
    // Starts on index 0, which is tag 1000, the unfinished list.
    tapSwitchView(0, nullptr);
}

void CDownloadManagerController::segmentAction(int index) {
    tapSwitchView(index, nullptr);
}

void CDownloadManagerController::tapSwitchView(int32_t index, const ParamPtr& param) {
    const CGRect frame = transferListFrame(view()->bounds(), _navBar.get());
    std::weak_ptr<CDownloadManagerController> weak =
        std::static_pointer_cast<CDownloadManagerController>(self());
    // Index 0 gives tag 1000 and index 1 gives tag 2000. The factory returns null for any other
    // tag.
    tapSwitchViewWithFactory(
        1000 + 1000 * index, param,
        [frame](int32_t tag, const ParamPtr& given) -> Ptr {
            if (tag == CDownloadingController::kViewTag)
                return std::make_shared<CDownloadingController>(frame, given);
            if (tag == CDownloadOKController::kViewTag)
                return std::make_shared<CDownloadOKController>(frame, given);
            return nullptr;
        },
        [weak](const Ptr&, const Ptr&) {
            // The weak reference lets a late callback on a screen that is gone do nothing.
            if (auto me = weak.lock())
                if (me->_navBar) me->view()->bringSubviewToFront(me->_navBar.get());
        });
}

void CDownloadManagerController::barLeftBtnClick(Object*) {
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

void CDownloadManagerController::viewControllerDidMoveRightToCenter() {
    CViewBaseViewController::viewControllerDidMoveRightToCenter();
    // Only the unfinished list is told here, because it starts observing when the screen comes in.
    // The finished list reads its rows when its tab appears.
    if (auto list = findViewControllerWithViewTag(CDownloadingController::kViewTag))
        list->viewControllerDidMoveRightToCenter();
}

void CDownloadManagerController::viewControllerDidMoveCenterToRight() {
    CViewBaseViewController::viewControllerDidMoveCenterToRight();
    // Both lists are told when the screen leaves, so each one stops observing the manager.
    for (long tag : {CDownloadingController::kViewTag, CDownloadOKController::kViewTag})
        if (auto list = findViewControllerWithViewTag(tag))
            list->viewControllerDidMoveCenterToRight();
}
