/*
 * A base view controller that builds one of three table kinds below the navigation bar and acts as
 * its data source and delegate. It shows or hides the table's refresh view when a business data
 * manager begins or ends a pull refresh. Scroll and drag callbacks are passed on only when the
 * table is a CCustomBaseTableView.
 */
#include "CTableViewBaseViewController.h"

#include "CCustomNavigationBar.h"

CTableViewBaseViewController::CTableViewBaseViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Declares which optional callbacks this controller answers for the custom table and for the
    // table's scrolling.
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContent,
         CCustomBaseTableViewDelegateOp::LoadMoreTableContent,
         CCustomBaseTableViewDelegateOp::LoadMoreDataSourceIsLoading});
    UITableViewDelegate::setResponds(
        {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::DidEndDragging});
}

CTableViewBaseViewController::~CTableViewBaseViewController() = default;

void CTableViewBaseViewController::createCustomTableView(unsigned flags) {
    // Only the view's size is used; the origin is zero. With a view 600 high and a bar at y = 20
    // that is 44 high, the table starts at 64 and is 536 high.
    const CGRect bounds = view()->frame();
    CGRect frame = CGRectMake(0, 0, bounds.size.width, bounds.size.height);
    if (_navBar) {
        const CGRect bar = _navBar->frame();
        frame.origin.y = bar.origin.y + bar.size.height;
        frame.size.height = bounds.size.height - (bar.size.height + bar.origin.y);
    }
    createCustomTableView(frame, flags);
}

void CTableViewBaseViewController::createCustomTableView(CGRect frame, unsigned flags) {
    // If self() does not cast, the table is built with no data source or delegate.
    auto me = std::dynamic_pointer_cast<CTableViewBaseViewController>(self());
    // PlatformTable takes precedence over FoldList, which takes precedence over the custom table.
    // RefreshHead applies to the fold list and the custom table; SearchBar, LoadMore and Grouped
    // apply only to the custom table.
    if (flags & CustomTableViewPlatformTable) {
        auto table = std::make_shared<UITableView>(frame, UITableViewStyle::Plain);
        if (me) {
            table->setDataSource(std::weak_ptr<UITableViewDataSource>(me));
            table->setDelegate(std::weak_ptr<UITableViewDelegate>(
                std::shared_ptr<CCustomBaseTableViewDelegate>(me)));
        }
        m_ctable = table;
    } else if (flags & CustomTableViewFoldList) {
        auto list = std::make_shared<CFoldList>(frame);
        list->attachSelf();
        if (me) list->setM_foldlistdelegate(std::shared_ptr<CFoldListDelegate>(me));
        if (flags & CustomTableViewRefreshHead) list->createRefreshHead();
        m_ctable = list;
    } else {
        // With both Plain and Grouped set, the style is plain, yet the Grouped check below still
        // clears the background view.
        const bool grouped = (flags & CustomTableViewGrouped) && !(flags & CustomTableViewPlain);
        auto table = std::make_shared<CCustomBaseTableView>(
            frame, grouped ? UITableViewStyle::Grouped : UITableViewStyle::Plain);
        if (me) {
            table->setDataSource(std::weak_ptr<UITableViewDataSource>(me));
            table->setDelegate(std::shared_ptr<CCustomBaseTableViewDelegate>(me));
        }
        if (flags & CustomTableViewGrouped) table->setBackgroundView(nullptr);
        if (flags & CustomTableViewRefreshHead) table->createRefreshHead();
        if (flags & CustomTableViewSearchBar) table->createSearchBar();
        if (flags & CustomTableViewLoadMore) table->createLoadMoreView();
        m_ctable = table;
    }
    m_ctable->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
    // Inserted at index 0, so it sits below the navigation bar and any other subviews.
    view()->insertSubview(m_ctable, 0);
}

std::shared_ptr<CCustomBaseTableView> CTableViewBaseViewController::customTable() const {
    // Null when m_ctable is not a CCustomBaseTableView, and also before any table is created.
    return std::dynamic_pointer_cast<CCustomBaseTableView>(m_ctable);
}

void CTableViewBaseViewController::scrollViewDidScroll(UIScrollView& /*scrollView*/) {
    if (auto table = customTable()) table->loadMoreViewRefreshScrollViewDidScroll(*table);
}

void CTableViewBaseViewController::scrollViewDidEndDragging(UIScrollView& /*scrollView*/,
                                                            bool /*decelerate*/) {
    if (auto table = customTable()) table->loadMoreViewRefreshScrollViewDidEndDragging(*table);
}

bool CTableViewBaseViewController::loadMoreDataSourceIsLoading(CCustomBaseTableView& /*table*/) {
    // The table's load-more view reads this to tell whether a load is already running.
    return m_bLoadmoring;
}

bool CTableViewBaseViewController::respondsTo(CBusinessDataRequestManagerDelegate::Op op) const {
    using Op = CBusinessDataRequestManagerDelegate::Op;
    // Claims the four pull-refresh callbacks; every other op is answered by the base class.
    switch (op) {
        case Op::beginPullRefreshView:
        case Op::beginPullRefreshViewFuncationName:
        case Op::endPullRefreshView:
        case Op::endPullRefreshViewFuncationName:
            return true;
        default:
            return CBusinessDataRequestManagerDelegate::respondsTo(op);
    }
}

// Shows the refresh view when the table is a custom one, and marks the refresh as running either
// way; the overload that takes a name ignores it and forwards here.
void CTableViewBaseViewController::beginPullRefreshView(const Manager& /*manager*/) {
    if (auto table = customTable()) table->showRefreshView();
    m_bRefreshing = true;
}

void CTableViewBaseViewController::beginPullRefreshView(const Manager& manager,
                                                        const std::string& /*funcationName*/) {
    beginPullRefreshView(manager);
}

// The counterpart of beginPullRefreshView: hides the refresh view and clears the running flag.
void CTableViewBaseViewController::endPullRefreshView(const Manager& /*manager*/) {
    if (auto table = customTable()) table->hideRefreshView();
    m_bRefreshing = false;
}

void CTableViewBaseViewController::endPullRefreshView(const Manager& manager,
                                                      const std::string& /*funcationName*/) {
    endPullRefreshView(manager);
}
