#pragma once
// The download screen (view id 130000): a segmented control in the navigation bar switches
// between the unfinished downloads ("下载列表", child tag 1000) and the finished ones
// ("完成列表", child tag 2000).

#include <memory>
#include <string>

#include "CSegmentedControl.h"
#include "CViewBaseViewController.h"

class CDownloadManagerController : public CViewBaseViewController {
public:
    static constexpr int32_t kViewId = 130000;

    CDownloadManagerController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CDownloadManagerController"; }

    const std::shared_ptr<CSegmentedControl>& segmentedControl() const { return m_segmented; }

    void viewDidLoad() override;
    void segmentAction(int index);
    // The segment index: its child (tag 1000 + 1000 × index).
    void tapSwitchView(int32_t index, const ParamPtr& param) override;
    void barLeftBtnClick(Object* sender) override;
    void viewControllerDidMoveRightToCenter() override;
    void viewControllerDidMoveCenterToRight() override;

private:
    std::shared_ptr<CSegmentedControl> m_segmented;
};
