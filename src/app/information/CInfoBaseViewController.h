#pragma once
// The base of the information centre's list pages (notices, files, favourites): a table
// screen with three mode flags (searching, filtered, batch mode), the page menu built from
// them, and the search and batch mechanics the pages share:
// - search: a bar (field, filter drop-down, hide button) slides in above the table; typing
//   filters by text, the drop-down's picker filters by an item, closing lifts every filter;
// - batch mode: every visible row shows its tick box and a tool bar slides in under the
//   table; confirming hands the ticks to the page, cancelling drops them.
// The pages give the data side through the protected hooks.
//
// Main thread only. Pages are owned by shared pointers (the table, the bars and the picker
// hold them weakly).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCustomSearchBar.h"
#include "CInfoCollectToolBar.h"
#include "CPickerPanelViewController.h"
#include "CTableViewBaseViewController.h"
#include "NotificationCenter.h"

class CInfoBaseViewController;

class CInfoBaseViewControllerDelegate {
public:
    virtual ~CInfoBaseViewControllerDelegate() = default;
    // The user opened a row (a notice's CInfoNotiSummaryData).
    virtual void infoBaseVclShowContentWithData(CInfoBaseViewController& page,
                                                const std::shared_ptr<Object>& data) = 0;
};

class CInfoBaseViewController : public CTableViewBaseViewController,
                                public CCustomSearchBarDelegate,
                                public CPickerPanelViewDataSource,
                                public CPickerPanelViewDelegate,
                                public CInfoCollectToolBarDelegate {
public:
    using CTableViewBaseViewController::responds;

    static constexpr const char* kMenuRefresh = "刷新";
    static constexpr const char* kMenuSearch = "搜索";
    static constexpr const char* kMenuCancelSearch = "取消搜索";
    static constexpr const char* kMenuCollect = "批量收藏";
    static constexpr const char* kMenuCancelCollect = "取消批量收藏";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kConfirmTitle = "确定";
    static constexpr const char* kAllFilterItem = "全部";
    static constexpr CGFloat kSearchBarHeight = 44;
    static constexpr int kSearchBarStyle = 11;
    static constexpr double kSearchAnimation = 0.25;
    static constexpr double kCollectAnimation = 0.3;
    // The tab bar's height, which the keyboard covers anyway.
    static constexpr CGFloat kTabBarHeight = 49;
    static constexpr uint32_t kSeparatorColor = 0xD2D8DF;

    CInfoBaseViewController(CGRect frame, ParamPtr param);
    ~CInfoBaseViewController() override;
    std::string className() const override { return "CInfoBaseViewController"; }

    // --- Menu -----------------------------------------------------------------------------
    // "刷新" (neither filtered nor in batch mode), "搜索"/"取消搜索", "批量收藏"/"取消批量收藏";
    // none when the page cannot offer a menu now.
    virtual std::optional<std::vector<std::string>> rightMenuTitles();
    virtual void selectRightMenuItemAtIndex(unsigned index);

    // --- Hooks of the pages ---------------------------------------------------------------
    virtual void startSearch() {}
    virtual void cancelSearch() {}
    virtual void startCollect() {}
    virtual void cancelCollect() {}
    // The tab screen moves away from the page: the search keyboard goes.
    virtual void willHide();
    virtual void willShow() {}

    bool m_bSearching() const { return _bSearching; }
    bool m_bHadFiltered() const { return _bHadFiltered; }
    bool m_bCollecting() const { return _bCollecting; }
    const std::shared_ptr<CCustomSearchBar>& m_searchBar() const { return _searchBar; }
    const std::shared_ptr<CInfoCollectToolBar>& m_collectToolBar() const { return _collectToolBar; }
    const std::vector<std::string>& m_arFilterItems() const { return _arFilterItems; }
    int m_curFilterItemId() const { return _curFilterItemId; }
    std::shared_ptr<CInfoBaseViewControllerDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<CInfoBaseViewControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    // The filter picker while it is open.
    std::shared_ptr<CPickerPanelViewController> filterPicker() const { return m_picker.lock(); }

    // --- Search bar -----------------------------------------------------------------------
    void searchBarTextDidChange(CCustomSearchBar& bar, const std::string& text) override;
    void dropDownButtonClick(CCustomSearchBar& bar, CDropDownButton& button) override;
    bool searchBarSearchButtonClicked(CCustomSearchBar& bar) override;
    void searchBarHideButtonClicked(CCustomSearchBar& bar) override;

    // --- Filter picker ----------------------------------------------------------------------
    int numberOfRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController& panel, int row,
                                                     int component) override;
    int defaultRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                     int row) override;

    // --- Tool bar ----------------------------------------------------------------------------
    void collectToolBarCancelBtnClecked() override;
    void collectToolBarConfirmBtnClecked() override;

    // --- Keyboard and touches ------------------------------------------------------------
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    void viewControllerDidTapDisappear() override;

    // --- Progress of the data manager ---------------------------------------------------
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override;
    void beginProgressView(const Manager& manager) override;
    // The progress panel goes and a pull-to-refresh ends.
    void endProgressView(const Manager& manager) override;

protected:
    // The table as the pages make it: the flags, separator #D2D8DF, white.
    void createListTable(unsigned flags);
    // Opens the search bar (made on first use) and moves the table down under it.
    void showSearchBar();
    // Closes it, lifting the filters, and gives the table its height back.
    void hideSearchBar();
    // Batch mode on: tick boxes, the tool bar under the table; `done` after the animation.
    void showCollectMode(std::function<void()> done);
    // Batch mode off; `done` after the animation. The bar is removed only when `removeBar`.
    void hideCollectMode(bool removeBar, std::function<void()> done);
    void showCellSelectors(bool show, bool animated);
    void resignSearchKeyboard();
    // A filter just applied shows its results from their first row, at the table's top.
    void showFilterResultsFromTop();
    // Observes a notification; a post from another thread is carried to the main thread.
    void observeOnMain(const std::string& name,
                       std::function<void(CInfoBaseViewController&, const Notification&)> handler);
    void stopObserving();
    void setFilterItems(std::vector<std::string> items) { _arFilterItems = std::move(items); }
    void setHadFiltered(bool filtered) { _bHadFiltered = filtered; }
    // Removes the pull-to-refresh head while filtered or in batch mode, creates it otherwise.
    virtual void resetRefreshState();
    virtual void resetLoadMoreState() {}
    virtual void resetSelectState() {}
    virtual void dataFilterWithString(const std::optional<std::string>& /*text*/) {}
    virtual void dataFilterWithCondition(const std::string& /*condition*/) {}
    // The confirm button of the tool bar, before batch mode ends.
    virtual void confirmCollectData() {}
    // "取消" / "确定" unless the page names its own.
    virtual std::shared_ptr<CInfoCollectToolBar> createCollectToolBar();
    // The page's view height at load, for the keyboard.
    void recordViewHeight();

    bool _bSearching = false;
    bool _bHadFiltered = false;
    bool _bCollecting = false;

private:
    std::shared_ptr<CInfoBaseViewController> me();

    std::shared_ptr<CCustomSearchBar> _searchBar;
    std::weak_ptr<CInfoBaseViewControllerDelegate> _delegate;
    std::shared_ptr<CInfoCollectToolBar> _collectToolBar;
    std::vector<std::string> _arFilterItems;
    int _curFilterItemId = 0;
    CGFloat m_viewH = 0;
    std::weak_ptr<CPickerPanelViewController> m_picker;
    bool m_observing = false;
    int m_progressHolds = 0;
};
