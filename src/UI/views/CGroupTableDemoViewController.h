#pragma once
// A demonstration of the group table screen: four groups of five rows; the "function"
// button swaps three rows between 44 and 80 points high.

#include <string>

#include "CGroupTableViewController.h"

class CGroupTableDemoViewController : public CGroupTableViewController {
public:
    static constexpr CGFloat kShortRow = 44;
    static constexpr CGFloat kTallRow = 80;

    explicit CGroupTableDemoViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);
    std::string className() const override { return "CGroupTableDemoViewController"; }

    // Shared by every demonstration screen, as the rows' height is a program-wide switch.
    static bool tallRows();
    static void setTallRows(bool tall);

    void viewDidLoad() override;
    void barRightBtnClick(Object* sender) override;

    unsigned numberOfGroupInGroupTableView(CGroupTableView& table) override;
    int groupTableViewNumberOfRowsInGroup(CGroupTableView& table, int group) override;
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& table,
                                                  const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;
    void groupTableViewDidSelectRowAtIndexPath(CGroupTableView& /*table*/,
                                               const NSIndexPath& /*indexPath*/) override {}
};
