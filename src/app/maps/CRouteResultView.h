#pragma once
// The plan list of the route search panel: one row per plan found (its kind, duration and
// summary), or a single row "查询失败，点击再次查询！" when nothing was found. While a
// search runs the list gives way to a spinning indicator.

#include <memory>
#include <string>

#include "CGroupTableView.h"
#include "MapSearch.h"
#include "UIActivityIndicatorView.h"
#include "UIView.h"

class CRouteResultView;

class CRouteResultViewDelegate {
public:
    virtual ~CRouteResultViewDelegate() = default;
    // The row of the plan (0 for the failure row) was tapped.
    virtual void routeResultViewPickUpPlanAtIndex(CRouteResultView&, uint32_t index) = 0;
};

class CRouteResultView : public UIView, public CGroupTableViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 70;
    static constexpr const char* kFailedText = "查询失败，点击再次查询！";

    explicit CRouteResultView(CGRect frame);
    std::string className() const override { return "CRouteResultView"; }

    const std::weak_ptr<CRouteResultViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CRouteResultViewDelegate> d) { m_delegate = std::move(d); }

    void startSearch();
    void endSearch();
    bool searching() const { return m_searching; }
    // Keeps the result (or none) and rebuilds the rows.
    void updateRouteResultWith(std::shared_ptr<MapRouteResult> result);
    const std::shared_ptr<MapRouteResult>& resultPlan() const { return m_resultPlan; }

    unsigned numberOfGroupInGroupTableView(CGroupTableView& table) override;
    int groupTableViewNumberOfRowsInGroup(CGroupTableView& table, int group) override;
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView& table,
                                                  const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(
        CGroupTableView& table, const NSIndexPath& indexPath) override;
    void groupTableViewDidSelectRowAtIndexPath(CGroupTableView& table,
                                               const NSIndexPath& indexPath) override;

    const std::shared_ptr<CGroupTableView>& m_groupView() const { return _groupView; }
    const std::shared_ptr<UIActivityIndicatorView>& m_processView() const { return _processView; }

private:
    bool hasPlans() const { return m_resultPlan && !m_resultPlan->plans().empty(); }

    std::shared_ptr<CGroupTableView> _groupView;
    std::shared_ptr<UIActivityIndicatorView> _processView;
    std::weak_ptr<CRouteResultViewDelegate> m_delegate;
    std::shared_ptr<MapRouteResult> m_resultPlan;
    bool m_searching = false;
};
