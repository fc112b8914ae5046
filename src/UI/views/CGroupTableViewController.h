#pragma once
// A screen whose view is one group table with the screen as its delegate: a screen made of
// grouped rows only answers the table's questions. The base answers one group of one
// empty row.

#include <memory>
#include <string>

#include "CGroupTableView.h"
#include "CViewBaseViewController.h"

class CGroupTableViewController : public CViewBaseViewController, public CGroupTableViewDelegate {
public:
    explicit CGroupTableViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);
    ~CGroupTableViewController() override;

    std::string className() const override { return "CGroupTableViewController"; }

    // Made on first read: the view's bounds, stretching with it, the screen as delegate.
    const std::shared_ptr<CGroupTableView>& groupTableView();
    bool hasGroupTableView() const { return m_groupTableView != nullptr; }

    void viewDidLoad() override { CViewBaseViewController::viewDidLoad(); }

    int groupTableViewNumberOfRowsInGroup(CGroupTableView& table, int group) override;
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;
    unsigned numberOfGroupInGroupTableView(CGroupTableView& table) override;

private:
    std::shared_ptr<CGroupTableView> m_groupTableView;
};
