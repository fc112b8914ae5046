#pragma once
// The card of one enterprise (view id 121000, opened with its CEnterpriseObj under key "1"):
// eleven rows of its information. Without a record the card shows empty values and no title.

#include <memory>
#include <string>

#include "CEnterpriseObj.h"
#include "CGroupTableView.h"
#include "CViewBaseViewController.h"

class CEnterpriseInfoController : public CViewBaseViewController, public CGroupTableViewDelegate {
public:
    static constexpr int32_t kViewId = 121000;
    static constexpr int kRowCount = 11;

    // The title and value of an information row.
    static std::pair<std::string, std::string> rowText(const CEnterpriseObj* enterprise, int row);

    CEnterpriseInfoController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CEnterpriseInfoController"; }

    const std::shared_ptr<CGroupTableView>& m_groupView() const { return _groupView; }
    const std::shared_ptr<CEnterpriseObj>& enterprise() const { return _enterprise; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    unsigned numberOfGroupInGroupTableView(CGroupTableView& table) override;
    int groupTableViewNumberOfRowsInGroup(CGroupTableView& table, int group) override;
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& table,
                                                  const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<CGroupTableView> _groupView;
    std::shared_ptr<CEnterpriseObj> _enterprise;
};
