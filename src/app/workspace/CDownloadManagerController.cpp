#include "CDownloadManagerController.h"

#include "CCustomNavigationBar.h"
#include "CDownloadOKController.h"
#include "CDownloadingController.h"
#include "UIColor.h"
#include "UIColorExtend.h"

CDownloadManagerController::CDownloadManagerController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

void CDownloadManagerController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    m_segmented =
        std::make_shared<CSegmentedControl>(std::vector<std::string>{"下载列表", "完成列表"});
    m_segmented->setFrame(CGRectMake(0, 0, 160, 32));
    m_segmented->setRenderColor(UIColor::whiteColor());
    m_segmented->setSelectedColor(UIColorExtend::colorWithHex(0x2083C3));
    m_segmented->setSelectedSegmentIndex(0);
    createNavigationBar(Value(m_segmented), "返回", "");
    std::weak_ptr<CDownloadManagerController> weak =
        std::static_pointer_cast<CDownloadManagerController>(self());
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
    tapSwitchView(0, nullptr);
}

void CDownloadManagerController::segmentAction(int index) {
    tapSwitchView(index, nullptr);
}

void CDownloadManagerController::tapSwitchView(int32_t index, const ParamPtr& param) {
    const CGRect bounds = view()->bounds();
    const CGFloat top = _navBar ? _navBar->frame().origin.y + _navBar->frame().size.height : 0;
    const CGRect frame = CGRectMake(0, top, bounds.size.width, bounds.size.height - top);
    std::weak_ptr<CDownloadManagerController> weak =
        std::static_pointer_cast<CDownloadManagerController>(self());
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
            if (auto me = weak.lock())
                if (me->_navBar) me->view()->bringSubviewToFront(me->_navBar.get());
        });
}

void CDownloadManagerController::barLeftBtnClick(Object*) {
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

void CDownloadManagerController::viewControllerDidMoveRightToCenter() {
    CViewBaseViewController::viewControllerDidMoveRightToCenter();
    if (auto list = findViewControllerWithViewTag(CDownloadingController::kViewTag))
        list->viewControllerDidMoveRightToCenter();
}

void CDownloadManagerController::viewControllerDidMoveCenterToRight() {
    CViewBaseViewController::viewControllerDidMoveCenterToRight();
    for (long tag : {CDownloadingController::kViewTag, CDownloadOKController::kViewTag})
        if (auto list = findViewControllerWithViewTag(tag))
            list->viewControllerDidMoveCenterToRight();
}
