#pragma once
// The toolkit's table: a platform table that can carry a pull-to-refresh header above
// its rows, a search bar as its table header and a load-more footer, and that reports
// refresh and load-more requests to its delegate. It also keeps a cache of section head
// views for its owner (emptied by every reload), shows one cell's edit menu at a time and
// can let its cells draw their own separator lines.

#include <memory>
#include <string>

#include "CCustomSearchBar.h"
#include "CLoadMoreView.h"
#include "CRefreshHeaderView.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "Value.h"

class CCustomBaseTableView;

enum class CCustomBaseTableViewDelegateOp {
    RefreshTableContent,
    RefreshTableContentLastUpdateTime,
    LoadMoreTableContent,
    LoadMoreClick,
    LoadMoreDataSourceIsLoading,
};

// Every operation is optional: declare the ones answered with setResponds.
class CCustomBaseTableViewDelegate : public UITableViewDelegate,
                                     public OptionalMethods<CCustomBaseTableViewDelegateOp> {
public:
    using OptionalMethods<CCustomBaseTableViewDelegateOp>::responds;
    using UITableViewDelegate::responds;

    // The user let go of the refresh header: the owner reloads.
    virtual void refreshTableContent(CCustomBaseTableView& /*table*/) {}
    // A text or a date for the header's last-update line.
    virtual Value refreshTableContentLastUpdateTime(CCustomBaseTableView& /*table*/) { return {}; }
    // The user dragged past the end of the rows with the footer armed.
    virtual void loadMoreTableContent(CCustomBaseTableView& /*table*/) {}
    virtual void loadMoreClick(CCustomBaseTableView& /*table*/, CLoadMoreView& /*footer*/) {}
    // While a load runs the footer ignores drags and taps.
    virtual bool loadMoreDataSourceIsLoading(CCustomBaseTableView& /*table*/) { return false; }

protected:
    using OptionalMethods<CCustomBaseTableViewDelegateOp>::setResponds;
    using UITableViewDelegate::setResponds;
};

class CCustomBaseTableView : public UITableView,
                             public CRefreshHeaderViewDelegate,
                             public CLoadMoreViewDelegate {
public:
    // Height of the search bar and of the load-more footer.
    static constexpr CGFloat kSearchBarHeight = 44;
    static constexpr CGFloat kLoadMoreHeight = 32;

    explicit CCustomBaseTableView(CGRect frame = CGRect{},
                                  UITableViewStyle style = UITableViewStyle::Plain);
    ~CCustomBaseTableView() override;

    std::string className() const override { return "CCustomBaseTableView"; }

    void layoutSubviews() override;

    bool separatorExistFollowCell() const { return m_separatorExistFollowCell; }
    // YES: the cells draw their own separators and the table none.
    void setSeparatorExistFollowCell(bool follow);

    // The parts made on demand (once; a second call puts them back in place).
    void createRefreshHead();
    void removeRefreshHead();
    void createSearchBar();
    void createLoadMoreView();
    void removeLoadMoreView();

    void showRefreshView();
    void hideRefreshView();
    void showLoadMoreStatus();
    void hideLoadMoreStatus();
    // The owner passes its scroll callbacks on to the footer.
    void loadMoreViewRefreshScrollViewDidScroll(UIScrollView& scrollView);
    void loadMoreViewRefreshScrollViewDidEndDragging(UIScrollView& scrollView);

    void selectRowAtIndexPath(const NSIndexPath& indexPath);
    // None means the selected row; nothing when there is none.
    void deselectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath);
    // Recomputes the search bar's custom area and empties the head cache first.
    void reloadData();

    // A second call (or a call while another cell's menu is up) closes the menu.
    void showMenuAtCell(const std::shared_ptr<UITableViewCell>& cell);
    void resignFirstResponderMenuAtCell();
    std::shared_ptr<UITableViewCell> showmenucell() const { return m_showmenucell; }
    std::shared_ptr<UITableViewCell> findVisibleCellWithTag(const std::string& tag);

    const std::shared_ptr<CRefreshHeaderView>& refreshHeaderView() const {
        return m_refreshHeaderView;
    }
    const std::shared_ptr<CCustomSearchBar>& searchBar() const { return m_searchBar; }
    const std::shared_ptr<CLoadMoreView>& loadMoreView() const { return m_loadMoreView; }
    Dictionary& dicCellhead() { return m_dicCellhead; }

    std::shared_ptr<CCustomBaseTableViewDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<CCustomBaseTableViewDelegate>& delegate);

    // --- As the header's delegate -------------------------------------------------------
    Value refreshHeaderViewLastUpdateTime(CRefreshHeaderView& header) override;
    void refreshHeaderViewBeginRefreshing(CRefreshHeaderView& header) override;
    // --- As the footer's delegate -------------------------------------------------------
    bool loadMoreRefreshScrollViewIsLoading(UIScrollView* scrollView) override;
    void loadMoreRefreshScrollViewDidEndDragging(UIScrollView& scrollView) override;
    void loadMoreClick(CLoadMoreView& footer) override;

private:
    // The search bar's custom area: narrower by the index strip when there is one.
    CGFloat searchAreaWidth();
    void applySkin();

    std::shared_ptr<CRefreshHeaderView> m_refreshHeaderView;
    std::shared_ptr<CCustomSearchBar> m_searchBar;
    std::shared_ptr<CLoadMoreView> m_loadMoreView;
    Dictionary m_dicCellhead;
    std::shared_ptr<UITableViewCell> m_showmenucell;
    bool m_separatorExistFollowCell = false;
    std::weak_ptr<CCustomBaseTableViewDelegate> m_delegate;
};
