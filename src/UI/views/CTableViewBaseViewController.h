#pragma once
// The base of every screen whose body is one table. It builds the table below the
// navigation bar from a set of flags, becomes the table's delegate and data source, feeds
// the load-more footer from its scroll callbacks, answers the footer's loading question,
// and opens and closes the pull-to-refresh header around the screen's data requests (the
// request manager's pull-refresh notices). Screens override the table questions and the
// refresh and load-more hooks.
//
// The screen must be owned by a shared pointer when it creates its table (the table holds
// it weakly as its delegate).

#include <memory>
#include <string>

#include "CBusinessDataRequestManager.h"
#include "CCustomBaseTableView.h"
#include "CFoldList.h"
#include "CViewBaseViewController.h"

// The bits of createCustomTableView's flags.
enum CustomTableViewFlags : unsigned {
    // A pull-to-refresh header.
    CustomTableViewRefreshHead = 0x1,
    // Plain style even with CustomTableViewGrouped.
    CustomTableViewPlain = 0x2,
    // Grouped style (unless CustomTableViewPlain) and no background view.
    CustomTableViewGrouped = 0x4,
    // A search bar as the table header.
    CustomTableViewSearchBar = 0x8,
    // A fold list; of the other bits only the refresh header applies.
    CustomTableViewFoldList = 0x10,
    // A load-more footer.
    CustomTableViewLoadMore = 0x20,
    // A plain platform table; every other bit is ignored.
    CustomTableViewPlatformTable = 0x100,
};

class CTableViewBaseViewController : public CViewBaseViewController,
                                     public CFoldListDelegate,
                                     public CCustomBaseTableViewDelegate,
                                     public UITableViewDataSource,
                                     public CBusinessDataRequestManagerDelegate {
public:
    using CCustomBaseTableViewDelegate::responds;
    using CFoldListDelegate::responds;
    using UITableViewDataSource::responds;

    explicit CTableViewBaseViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);
    ~CTableViewBaseViewController() override;

    std::string className() const override { return "CTableViewBaseViewController"; }

    // The table below the navigation bar (the whole view without one), then the table of
    // the flags in that frame.
    virtual void createCustomTableView(unsigned flags);
    // The table of the flags in the frame, resizing with the screen, as the lowest subview.
    virtual void createCustomTableView(CGRect frame, unsigned flags);

    // --- Scroll callbacks: fed to the load-more footer ---------------------------------
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) override;

    // --- The table's questions (screens override them) -------------------------------------
    void refreshTableContent(CCustomBaseTableView& /*table*/) override {}
    bool loadMoreDataSourceIsLoading(CCustomBaseTableView& table) override;
    void loadMoreTableContent(CCustomBaseTableView& /*table*/) override {}
    int numberOfRowsInSection(UITableView& /*table*/, int /*section*/) override { return 0; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& /*table*/,
                                                           const NSIndexPath& /*path*/) override {
        return nullptr;
    }

    // --- The request manager's pull-refresh notices ----------------------------------------
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override;
    // The header shows the refresh without asking the screen to refresh.
    void beginPullRefreshView(const Manager& manager) override;
    void beginPullRefreshView(const Manager& manager, const std::string& funcationName) override;
    // The header closes and asks for the last-update time.
    void endPullRefreshView(const Manager& manager) override;
    void endPullRefreshView(const Manager& manager, const std::string& funcationName) override;

    bool bRefreshing() const { return m_bRefreshing; }
    bool bLoadmoring() const { return m_bLoadmoring; }
    // The table: a plain platform table, a fold list or a toolkit table by the flags.
    // Reload a toolkit table or fold list through customTable(): its own reload also
    // empties the head cache and refits the search bar.
    const std::shared_ptr<UITableView>& ctable() const { return m_ctable; }
    // The table as a toolkit table; none for a plain platform table or before creation.
    std::shared_ptr<CCustomBaseTableView> customTable() const;

protected:
    bool m_bRefreshing = false;
    // The loading-more answer given to the table; the base never changes it.
    bool m_bLoadmoring = false;
    std::shared_ptr<UITableView> m_ctable;
};
