#pragma once
// The finished list (child 10002 of the send-queue screen): the last delivered submissions,
// newest first, with their send times. Read when the list is made and on every pull down; it
// does not follow the queue.

#include <memory>
#include <string>

#include "CMessageInstanceObj.h"
#include "CTableViewBaseViewController.h"

class CSendQueueFinishedViewController : public CTableViewBaseViewController {
public:
    static constexpr int32_t kViewId = 10002;
    static constexpr double kRowHeight = 50;

    CSendQueueFinishedViewController(CGRect frame, ParamPtr param);
    std::string className() const override { return "CSendQueueFinishedViewController"; }

    const ObjectArray<CMessageInstanceObj>& arItems() const { return m_arItems; }
    // The send time as a row shows it.
    static std::string sendTimeText(const CMessageInstanceObj& mi);

    void viewDidLoad() override;
    void reloadData();

    void refreshTableContent(CCustomBaseTableView& table) override;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView& table,
                                                        const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) override { return false; }

private:
    ObjectArray<CMessageInstanceObj> m_arItems;
};
