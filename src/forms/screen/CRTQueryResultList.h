#pragma once
// The list of a query's result rows shown by a form screen in query-result mode: one row per
// result, titled by the value of the row's first cell, 50 points high, with a disclosure
// mark. Picking a row tells the delegate (the form screen), which opens a form filled from
// it. There is no pull-to-refresh. Main thread only.

#include <memory>

#include "CCustomBaseTableView.h"
#include "CDataSourceMessageOutputObj.h"
#include "NSIndexPath.h"
#include "OptionalMethods.h"
#include "UIView.h"

class CRTQueryResultList;

enum class CQueryResultListDelegateOp { PullRefreshQueryResultList };

class CQueryResultListDelegate : public OptionalMethods<CQueryResultListDelegateOp> {
public:
    // A row was picked.
    virtual void QueryResultListClick(const NSIndexPath& /*indexPath*/) {}
    virtual void PullRefreshQueryResultList() {}
};

class CRTQueryResultList : public UIView,
                           public UITableViewDataSource,
                           public CCustomBaseTableViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 50;
    static constexpr const char* kCellIdentifier = "h";

    explicit CRTQueryResultList(CGRect frame = CGRect{});
    std::string className() const override { return "CRTQueryResultList"; }

    const std::shared_ptr<CCustomBaseTableView>& m_table() const { return m_tableView; }
    std::weak_ptr<CQueryResultListDelegate> m_queryresultlistdelegate() const { return m_delegate; }
    void setM_queryresultlistdelegate(std::weak_ptr<CQueryResultListDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<CDataSourceMessageOutputObj>& m_output() const { return m_rows; }
    void setM_output(std::shared_ptr<CDataSourceMessageOutputObj> rows);

    void didMoveToSuperview() override;

    int numberOfSectionsInTableView(UITableView& table) override;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void refreshTableContent(CCustomBaseTableView& table) override;

private:
    void connect();

    std::shared_ptr<CCustomBaseTableView> m_tableView;
    std::weak_ptr<CQueryResultListDelegate> m_delegate;
    std::shared_ptr<CDataSourceMessageOutputObj> m_rows;
    bool m_connected = false;
};
