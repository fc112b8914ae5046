#pragma once
// The send-queue screen (view id 180000): a two-segment switch in the navigation bar between
// the sending list ("发送列表", child 10001) and the finished list ("完成列表", child 10002),
// and the "发送" button that resends everything stopped or failed (hidden with the finished
// list). The sending list follows the queue while this screen is shown.

#include <memory>
#include <string>

#include "CSegmentedControl.h"
#include "CViewBaseViewController.h"

class CSendQueueManagerController : public CViewBaseViewController {
public:
    static constexpr int32_t kViewId = 180000;

    CSendQueueManagerController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CSendQueueManagerController"; }

    const std::shared_ptr<CSegmentedControl>& segmentedControl() const { return m_segmented; }

    void viewDidLoad() override;
    void segmentAction(int index);
    void tapSwitchView(int32_t vclId, const ParamPtr& param) override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;
    void viewControllerDidMoveRightToCenter() override;
    void viewControllerDidMoveCenterToRight() override;

private:
    std::shared_ptr<CSegmentedControl> m_segmented;
};
