/*
 * Drives what the information list pages share: it builds the page menu from the three mode flags
 * and maps taps back onto the page's hooks. It also runs the slide animations of the search bar
 * and the batch tool bar, each of which resizes the table and blocks touches on the view until its
 * completion block runs. The search bar, its drop-down picker and the tool bar report back through
 * the delegate methods here, which clear selections, call the page's filter hooks and reset the
 * scroll position. Keyboard notifications shrink and restore the view against the height kept by
 * recordViewHeight, and progress requests are counted.
 */
#include "CInfoBaseViewController.h"

#include "CInfoListCellBase.h"
#include "Dispatch.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UINotifications.h"

CInfoBaseViewController::CInfoBaseViewController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    // The lists name the optional callbacks this class overrides, so the search bar, scroll view
    // and table have a registered answer for each of them.
    OptionalMethods<CCustomSearchBarDelegateOp>::setResponds(
        {CCustomSearchBarDelegateOp::TextDidChange, CCustomSearchBarDelegateOp::DropDownButtonClick,
         CCustomSearchBarDelegateOp::SearchButtonClicked,
         CCustomSearchBarDelegateOp::HideButtonClicked});
    UITableViewDelegate::setResponds({UIScrollViewDelegateOp::WillBeginDragging});
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
}

CInfoBaseViewController::~CInfoBaseViewController() {
    // m_observing is set by observeOnMain and cleared by stopObserving, so the centre is only
    // asked to drop this page when it registered.
    if (m_observing) NotificationCenter::defaultCenter().removeObserver(this);
    // Bars held elsewhere keep an empty delegate link instead of one that names this page.
    if (_searchBar) _searchBar->setDelegate({});
    if (_collectToolBar) _collectToolBar->setM_delegate({});
}

std::shared_ptr<CInfoBaseViewController> CInfoBaseViewController::me() {
    // Casts the base's shared pointer down to this class; the weak links handed to the bars, the
    // picker and the animation blocks are made from it.
    return std::static_pointer_cast<CInfoBaseViewController>(self());
}

// --- Menu -------------------------------------------------------------------------------------

std::optional<std::vector<std::string>> CInfoBaseViewController::rightMenuTitles() {
    // Example: neither filtered nor collecting gives 刷新, 搜索, 批量收藏; filtered and searching gives
    // 取消搜索, 批量收藏, with no refresh entry.
    std::vector<std::string> titles;
    if (!_bHadFiltered && !_bCollecting) titles.emplace_back(kMenuRefresh);
    titles.emplace_back(_bSearching ? kMenuCancelSearch : kMenuSearch);
    titles.emplace_back(_bCollecting ? kMenuCancelCollect : kMenuCollect);
    return titles;
}

void CInfoBaseViewController::selectRightMenuItemAtIndex(unsigned index) {
    auto toggleSearch = [this] { _bSearching ? cancelSearch() : startSearch(); };
    // The test mirrors the one in rightMenuTitles, so each index meets the title at that position:
    // with refresh shown, 1 is search and 2 is batch mode; otherwise 0 is search and 1 is batch
    // mode.
    if (!_bHadFiltered && !_bCollecting) {
        switch (index) {
            case 0:
                if (auto table = customTable()) refreshTableContent(*table);
                return;
            case 1:
                return toggleSearch();
            case 2:
                // _bCollecting is false in this branch, so the third entry can only start batch
                // mode.
                return startCollect();
            default:
                return;
        }
    }
    switch (index) {
        case 0:
            return toggleSearch();
        case 1:
            return _bCollecting ? cancelCollect() : startCollect();
        default:
            return;
    }
}

void CInfoBaseViewController::willHide() {
    resignSearchKeyboard();
}

void CInfoBaseViewController::resignSearchKeyboard() {
    // Nothing is done while the page is not searching or has no bar yet.
    if (_bSearching && _searchBar) _searchBar->searchfield()->resignFirstResponder();
}

// --- Table ------------------------------------------------------------------------------------

void CInfoBaseViewController::createListTable(unsigned flags) {
    // createCustomTableView must leave m_ctable set, since the two colours are applied through it
    // straight away.
    createCustomTableView(flags);
    m_ctable->setSeparatorColor(UIColorExtend::colorWithHex(kSeparatorColor));
    m_ctable->setBackgroundColor(UIColor::whiteColor());
}

void CInfoBaseViewController::recordViewHeight() {
    // keyboardWillShow subtracts from this height and keyboardWillHide restores it, so it has to
    // be taken before the keyboard first appears.
    m_viewH = view()->frame().size.height;
}

void CInfoBaseViewController::resetRefreshState() {
    auto table = customTable();
    if (!table) return;
    // Pull-to-refresh goes in the same states in which rightMenuTitles drops 刷新.
    if (_bHadFiltered || _bCollecting)
        table->removeRefreshHead();
    else
        table->createRefreshHead();
}

void CInfoBaseViewController::showCellSelectors(bool show, bool animated) {
    if (!m_ctable) return;
    // Only the cells now on screen change, and rows of other cell classes are skipped.
    for (const auto& cell : m_ctable->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<CInfoListCellBase>(cell))
            show ? row->showSelector(animated) : row->hideSelector(animated);
    }
}

// --- Search -----------------------------------------------------------------------------------

void CInfoBaseViewController::showSearchBar() {
    // The flag is set before the animation, so the menu already offers 取消搜索 while the bar slides
    // in.
    _bSearching = true;
    const CGFloat width = view()->bounds().size.width;
    if (!_searchBar) {
        // The bar starts one bar height above the view's top edge, and the animation brings it
        // down to y = 0.
        _searchBar = std::make_shared<CCustomSearchBar>(
            CGRectMake(0, -kSearchBarHeight, width, kSearchBarHeight), kSearchBarStyle);
        _searchBar->setDelegate(std::weak_ptr<CCustomSearchBarDelegate>(
            std::static_pointer_cast<CCustomSearchBarDelegate>(me())));
        if (const auto& button = _searchBar->ddbtn()) button->setTitle(kAllFilterItem);
        _searchBar->searchfield()->setReturnKeyType(UIReturnKeyDone);
    }
    // Inserted just above the table in the stacking order; a bar still in the view from an earlier
    // search is reused as it is.
    if (!_searchBar->superview()) view()->insertSubviewAbove(_searchBar, m_ctable.get());
    // Touches stay off until the completion block turns them back on.
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<CInfoBaseViewController> weak = me();
    UIView::animateWithDuration(
        kSearchAnimation,
        [this] {
            CGRect bar = _searchBar->frame();
            // Example: a table at y 0 that is 500 tall ends at y 44 and 456 tall, with the bar
            // over the 44 points it gave up.
            bar.origin.y += kSearchBarHeight;
            _searchBar->setFrame(bar);
            CGRect table = m_ctable->frame();
            table.origin.y += kSearchBarHeight;
            table.size.height -= kSearchBarHeight;
            m_ctable->setFrame(table);
        },
        [weak](bool) {
            if (auto page = weak.lock()) page->view()->setUserInteractionEnabled(true);
        });
}

void CInfoBaseViewController::hideSearchBar() {
    _bSearching = false;
    // Selections are cleared before the rows change under them.
    resetSelectState();
    if (!_searchBar) return;
    // The text, the drop-down title and the item index all return to their starting state, so the
    // next search opens unfiltered; the title becomes the first filter item, or 全部 when there is
    // none.
    _searchBar->searchfield()->setText("");
    if (const auto& button = _searchBar->ddbtn())
        button->setTitle(_arFilterItems.empty() ? std::string(kAllFilterItem) : _arFilterItems[0]);
    _curFilterItemId = 0;
    // An empty string is what searchBarTextDidChange passes when the field is cleared, so the page
    // gets the same request to lift the text filter.
    dataFilterWithString(std::string());
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<CInfoBaseViewController> weak = me();
    UIView::animateWithDuration(
        kSearchAnimation,
        [this] {
            // The reverse of the opening slide: the bar goes back above the top edge and the table
            // gets its 44 points back, while the bar stays in the view.
            CGRect bar = _searchBar->frame();
            bar.origin.y -= kSearchBarHeight;
            _searchBar->setFrame(bar);
            CGRect table = m_ctable->frame();
            table.origin.y -= kSearchBarHeight;
            table.size.height += kSearchBarHeight;
            m_ctable->setFrame(table);
        },
        [weak](bool) {
            auto page = weak.lock();
            if (!page) return;
            // The field gives up the keyboard only once the bar has left.
            page->_searchBar->searchfield()->resignFirstResponder();
            page->view()->setUserInteractionEnabled(true);
        });
}

void CInfoBaseViewController::searchBarTextDidChange(CCustomSearchBar& bar,
                                                     const std::string& text) {
    resetSelectState();
    // A typed text replaces the filter item, so the drop-down no longer names one.
    if (const auto& button = bar.ddbtn()) button->setTitle(text.empty() ? kAllFilterItem : "");
    // Example: typing abc blanks the drop-down title and filters by abc; deleting it all puts 全部
    // back and passes an empty string.
    dataFilterWithString(text);
    // Runs after the filter hook, so _bHadFiltered already tells whether a filter now applies.
    showFilterResultsFromTop();
}

void CInfoBaseViewController::dropDownButtonClick(CCustomSearchBar& bar, CDropDownButton&) {
    // The keyboard is dismissed so it does not stay over the picker.
    bar.searchfield()->resignFirstResponder();
    // A new picker is made on each tap; it reads its rows and default row from this page and
    // reports the choice back here.
    auto picker = std::make_shared<CPickerPanelViewController>(PickerPanelTypeList);
    picker->setDataSource(std::weak_ptr<CPickerPanelViewDataSource>(
        std::static_pointer_cast<CPickerPanelViewDataSource>(me())));
    picker->setDelegate(std::weak_ptr<CPickerPanelViewDelegate>(
        std::static_pointer_cast<CPickerPanelViewDelegate>(me())));
    // Only a weak link is kept, so filterPicker() returns null once nothing else holds the picker.
    m_picker = picker;
    picker->show();
}

bool CInfoBaseViewController::searchBarSearchButtonClicked(CCustomSearchBar&) {
    // The keyboard's Done key and the bar's hide button both end the search through the page's
    // cancelSearch hook.
    cancelSearch();
    return true;
}

void CInfoBaseViewController::searchBarHideButtonClicked(CCustomSearchBar&) {
    cancelSearch();
}

int CInfoBaseViewController::numberOfRowInPickerPanelViewController(CPickerPanelViewController&) {
    return static_cast<int>(_arFilterItems.size());
}

std::string CInfoBaseViewController::pickerPanelViewControllerTitleForRow(
    CPickerPanelViewController&, int row, int) {
    // A row outside the item list gets an empty title.
    return row >= 0 && static_cast<size_t>(row) < _arFilterItems.size()
               ? _arFilterItems[static_cast<size_t>(row)]
               : std::string();
}

int CInfoBaseViewController::defaultRowInPickerPanelViewController(CPickerPanelViewController&) {
    // The picker opens on the item last chosen, which hideSearchBar resets to 0.
    return _curFilterItemId;
}

void CInfoBaseViewController::pickerPanelViewControllerSelectedRowAtIndex(
    CPickerPanelViewController&, int row) {
    // An index outside the list is ignored before any state changes.
    if (row < 0 || static_cast<size_t>(row) >= _arFilterItems.size()) return;
    resetSelectState();
    _curFilterItemId = row;
    const std::string item = _arFilterItems[static_cast<size_t>(row)];
    if (_searchBar) {
        if (const auto& button = _searchBar->ddbtn()) button->setTitle(item);
        // The item replaces the typed text.
        _searchBar->searchfield()->setText("");
        _searchBar->searchfield()->resignFirstResponder();
    }
    // Example: choosing row 2 stores 2 as the current item, puts its title on the drop-down,
    // empties the field and filters by that item.
    dataFilterWithCondition(item);
    showFilterResultsFromTop();
}

void CInfoBaseViewController::showFilterResultsFromTop() {
    // The results replace the rows whatever part of the whole list was in view; the whole
    // list coming back when a filter is lifted stays where it is.
    if (!_bHadFiltered || !m_ctable) return;
    // The jump is not animated.
    m_ctable->setContentOffset(m_ctable->minimumContentOffset(), false);
}

// --- Batch mode -------------------------------------------------------------------------------

std::shared_ptr<CInfoCollectToolBar> CInfoBaseViewController::createCollectToolBar() {
    return std::make_shared<CInfoCollectToolBar>(kCancelTitle, kConfirmTitle);
}

void CInfoBaseViewController::showCollectMode(std::function<void()> done) {
    // The flag and the tick boxes come first; the bar is made once and reused by later entries.
    _bCollecting = true;
    showCellSelectors(true, true);
    if (!_collectToolBar) {
        _collectToolBar = createCollectToolBar();
        // The bar is placed flush under the table's bottom edge and inserted below the table in
        // the stacking order.
        const CGRect table = m_ctable->frame();
        _collectToolBar->setFrame(
            CGRectMake(0, CGRectGetMaxY(table), table.size.width, CInfoCollectToolBar::kHeight));
        // Flexible top and bottom margins keep the bar's height fixed when the view's height
        // changes, as it does for the keyboard.
        _collectToolBar->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin |
                                             UIViewAutoresizingFlexibleBottomMargin);
        _collectToolBar->setM_delegate(std::weak_ptr<CInfoCollectToolBarDelegate>(
            std::static_pointer_cast<CInfoCollectToolBarDelegate>(me())));
    }
    if (!_collectToolBar->superview()) view()->insertSubviewBelow(_collectToolBar, m_ctable.get());
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<CInfoBaseViewController> weak = me();
    UIView::animateWithDuration(
        kCollectAnimation,
        [this] {
            CGRect table = m_ctable->frame();
            // Example: a table at y 44 that is 456 tall, with a bar 50 tall, becomes 406 tall, and
            // the bar moves to y 450, filling the space freed.
            table.size.height -= CInfoCollectToolBar::kHeight;
            m_ctable->setFrame(table);
            CGRect bar = _collectToolBar->frame();
            bar.origin.y = CGRectGetMaxY(table);
            _collectToolBar->setFrame(bar);
        },
        [weak, done = std::move(done)](bool) {
            auto page = weak.lock();
            if (!page) return;
            page->view()->setUserInteractionEnabled(true);
            // done runs only after touches are back on, and not at all if the page is gone.
            if (done) done();
        });
}

void CInfoBaseViewController::hideCollectMode(bool removeBar, std::function<void()> done) {
    _bCollecting = false;
    showCellSelectors(false, true);
    // With no bar ever made there is nothing to animate, so the state is reset and done runs
    // before this method returns.
    if (!_collectToolBar) {
        resetSelectState();
        if (auto table = customTable()) table->reloadData();
        if (done) done();
        return;
    }
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<CInfoBaseViewController> weak = me();
    UIView::animateWithDuration(
        kCollectAnimation,
        [this] {
            CGRect table = m_ctable->frame();
            // The table gets the bar's height back, and the bar moves to the new bottom edge.
            table.size.height += CInfoCollectToolBar::kHeight;
            m_ctable->setFrame(table);
            CGRect bar = _collectToolBar->frame();
            bar.origin.y = CGRectGetMaxY(table);
            _collectToolBar->setFrame(bar);
        },
        [weak, removeBar, done = std::move(done)](bool) {
            auto page = weak.lock();
            if (!page) return;
            page->view()->setUserInteractionEnabled(true);
            // Selections are cleared and the table is reloaded once the animation ends, so every
            // row is redrawn from the cleared state.
            page->resetSelectState();
            if (auto table = page->customTable()) table->reloadData();
            // A bar that is kept stays in the view and is reused by the next showCollectMode.
            if (removeBar) page->_collectToolBar->removeFromSuperview();
            if (done) done();
        });
}

void CInfoBaseViewController::collectToolBarCancelBtnClecked() {
    cancelCollect();
}

void CInfoBaseViewController::collectToolBarConfirmBtnClecked() {
    // The page reads the ticks before cancelCollect runs, so the ticked rows are still marked when
    // it does.
    confirmCollectData();
    cancelCollect();
}

// --- Keyboard and touches -------------------------------------------------------------------

bool CInfoBaseViewController::keyboardWillShow(const Notification& notification) {
    // When the base class does not handle the notification, the view keeps its size.
    if (!CTableViewBaseViewController::keyboardWillShow(notification)) return false;
    const double duration =
        notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    // Example: with m_viewH 600 and nKboffSet() 300, the view becomes 600 - (300 - 49) = 349 tall;
    // the part of the keyboard over the tab bar is not taken off.
    const CGFloat height = m_viewH - (nKboffSet() - kTabBarHeight);
    UIView::animateWithDuration(duration, [this, height] {
        CGRect frame = view()->frame();
        frame.size.height = height;
        view()->setFrame(frame);
    });
    return true;
}

bool CInfoBaseViewController::keyboardWillHide(const Notification& notification) {
    if (!CTableViewBaseViewController::keyboardWillHide(notification)) return false;
    const double duration =
        notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    UIView::animateWithDuration(duration, [this] {
        CGRect frame = view()->frame();
        // The view returns to the recorded height, animated over the keyboard's own duration.
        frame.size.height = m_viewH;
        view()->setFrame(frame);
    });
    return true;
}

void CInfoBaseViewController::scrollViewWillBeginDragging(UIScrollView& scrollView) {
    CTableViewBaseViewController::scrollViewWillBeginDragging(scrollView);
    resignSearchKeyboard();
}

void CInfoBaseViewController::viewControllerDidTapDisappear() {
    CTableViewBaseViewController::viewControllerDidTapDisappear();
    resignSearchKeyboard();
}

// --- Progress ---------------------------------------------------------------------------------

bool CInfoBaseViewController::respondsTo(CBusinessDataRequestManagerDelegate::Op op) const {
    using Op = CBusinessDataRequestManagerDelegate::Op;
    // The two progress calls are added to the operations the base class answers.
    if (op == Op::beginProgressView || op == Op::endProgressView) return true;
    return CTableViewBaseViewController::respondsTo(op);
}

void CInfoBaseViewController::beginProgressView(const Manager&) {
    // Each begin adds a hold and each end removes one; an end with no hold left is ignored and
    // does not close the panel.
    ++m_progressHolds;
    beginProgressViewPanel();
}

void CInfoBaseViewController::endProgressView(const Manager&) {
    if (m_progressHolds > 0) {
        --m_progressHolds;
        endProgressViewPanel();
    }
}

// --- Notifications ----------------------------------------------------------------------------

void CInfoBaseViewController::observeOnMain(
    const std::string& name,
    std::function<void(CInfoBaseViewController&, const Notification&)> handler) {
    std::weak_ptr<CInfoBaseViewController> weak = me();
    NotificationCenter::defaultCenter().addObserver(
        this,
        [weak, handler = std::move(handler)](const Notification& notification) {
            // A post on the main thread is handled at once; from another thread, the handler and a
            // copy of the notification are queued onto the main queue.
            if (isMainThread()) {
                // Through the weak link, a post for a destroyed page does nothing.
                if (auto page = weak.lock()) handler(*page, notification);
                return;
            }
            DispatchQueue::main()->async([weak, handler, notification] {
                if (auto page = weak.lock()) handler(*page, notification);
            });
        },
        name);
    m_observing = true;
}

void CInfoBaseViewController::stopObserving() {
    // A page that never registered, or has already stopped, returns at once.
    if (!m_observing) return;
    NotificationCenter::defaultCenter().removeObserver(this);
    m_observing = false;
}
