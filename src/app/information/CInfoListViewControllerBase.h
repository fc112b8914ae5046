#pragma once
// What the notices page and the files page have in common: the data manager made at load
// (from the server when the page was opened with "kInfoNeedUpdate", else from the store),
// the search and batch modes handed to it, pull-to-refresh, the rows and their tick boxes,
// and the changes other screens make (read and favourite marks, pushed items taken in at
// the top). Each page names its manager, its cell, the notifications it follows, and keeps
// its own row height, row tap and delegate calls.
//
// Main thread only; the data manager reports on the main thread and notifications posted
// elsewhere are carried there.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CAlertView.h"
#include "CInfoBaseViewController.h"
#include "CInfoMsgManager.h"
#include "CQueueDictionary.h"
#include "Calendar.h"
#include "NSError.h"

// The notifications a list page follows; `insertData` is also the key of the pushed item.
struct CInfoListPageNotifications {
    const char* collectStateOutside;
    const char* readStateOutside;
    const char* insertData;
};

template <class Derived, class DataManager, class Cell>
class CInfoListViewControllerBase : public CInfoBaseViewController,
                                    public Cell::Delegate,
                                    public DataManager::Delegate {
public:
    using Manager = CBusinessDataRequestManagerDelegate::Manager;
    using Item = typename DataManager::ItemType;
    using CInfoBaseViewController::responds;

    static constexpr const char* kNeedUpdateKey = "kInfoNeedUpdate";
    static constexpr const char* kCellIdentifier = "cell";

    ~CInfoListViewControllerBase() override {
        removeKeyboardObserver();
        if (_dataManager) _dataManager->terminateRequest(true);
    }

    void viewDidLoad() override {
        CInfoBaseViewController::viewDidLoad();
        createListTable(CustomTableViewRefreshHead | CustomTableViewPlain);
        _bCollecting = false;
        recordViewHeight();
        addKeyboardObserver();
        setFilterItems(m_filterItems);
        _dataManager = DataManager::initWithDelegate(
            std::weak_ptr<typename DataManager::Delegate>(page()), _bNeedUpdate);
        using Base = CInfoListViewControllerBase;
        observeOnMain(m_notifications.collectStateOutside,
                      [](CInfoBaseViewController& self, const Notification& n) {
                          static_cast<Base&>(self).refreshCollectState(n);
                      });
        observeOnMain(m_notifications.readStateOutside,
                      [](CInfoBaseViewController& self, const Notification& n) {
                          static_cast<Base&>(self).refreshReadState(n);
                      });
        observeOnMain(m_notifications.insertData,
                      [](CInfoBaseViewController& self, const Notification& n) {
                          static_cast<Base&>(self).insertData(n);
                      });
    }

    void viewControllerWillDestoryAppear() override {
        CInfoBaseViewController::viewControllerWillDestoryAppear();
        stopObserving();
        // Stopped here and now: a stop finished on a worker would release this screen there.
        stopDataManager();
    }

    std::optional<std::vector<std::string>> rightMenuTitles() override {
        // While a list request runs the menu stays closed.
        if (_dataManager && _dataManager->isDOMAttachRequesting()) return std::nullopt;
        return CInfoBaseViewController::rightMenuTitles();
    }

    void startSearch() override { showSearchBar(); }
    void cancelSearch() override { hideSearchBar(); }

    void startCollect() override {
        std::weak_ptr<CInfoListViewControllerBase> weak = page();
        showCollectMode([weak] {
            if (auto self = weak.lock()) self->resetPullStates();
        });
    }

    void cancelCollect() override {
        std::weak_ptr<CInfoListViewControllerBase> weak = page();
        hideCollectMode(true, [weak] {
            if (auto self = weak.lock()) self->resetPullStates();
        });
    }

    void refreshTableContent(CCustomBaseTableView&) override {
        resetSelectState();
        if (_dataManager) _dataManager->reloadData();
        NotificationCenter::defaultCenter().postNotificationName(
            infonotice::kRefreshSubTab, nullptr,
            Dictionary{{infonotice::kRefreshSubTab, Value(page())}});
    }

    void refreashData() {
        if (auto table = customTable()) refreshTableContent(*table);
    }

    Value refreshTableContentLastUpdateTime(CCustomBaseTableView&) override {
        return Value(Calendar::now());
    }

    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override {
        return CInfoBaseViewController::respondsTo(op);
    }

    void beginProgressView(const Manager& manager) override {
        CInfoBaseViewController::beginProgressView(manager);
    }

    void endProgressView(const Manager& manager) override {
        CInfoBaseViewController::endProgressView(manager);
    }

    // The data manager reaches the page through its delegate base, which has its own empty
    // pull-refresh operations: they go on to the table screen's, which open and close the
    // table's header.
    void beginPullRefreshView(const Manager& manager) override {
        CInfoBaseViewController::beginPullRefreshView(manager);
    }

    void beginPullRefreshView(const Manager& manager, const std::string& funcationName) override {
        CInfoBaseViewController::beginPullRefreshView(manager, funcationName);
    }

    void endPullRefreshView(const Manager& manager) override {
        CInfoBaseViewController::endPullRefreshView(manager);
    }

    void endPullRefreshView(const Manager& manager, const std::string& funcationName) override {
        CInfoBaseViewController::endPullRefreshView(manager, funcationName);
    }

    // --- Table --------------------------------------------------------------------------------
    int numberOfRowsInSection(UITableView&, int) override {
        return _dataManager ? static_cast<int>(_dataManager->data().size()) : 0;
    }

    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override {
        auto cell = std::dynamic_pointer_cast<Cell>(
            table.dequeueReusableCellWithIdentifier(kCellIdentifier));
        if (!cell)
            cell = Cell::initWithReuseIdentifier(kCellIdentifier,
                                                 std::weak_ptr<typename Cell::Delegate>(page()));
        cell->updateCellWithData(itemAt(static_cast<size_t>(path.row())), _bCollecting);
        return cell;
    }

    // --- Changes made elsewhere ---------------------------------------------------------------
    void refreshCollectState(const Notification& notification) { refreshState(notification, true); }
    void refreshReadState(const Notification& notification) { refreshState(notification, false); }

    // The pushed item goes to the top; an older copy of it leaves its row.
    void insertData(const Notification& notification) {
        auto item = notification.userInfo[m_notifications.insertData].objectAs<Item>();
        if (!item || !_dataManager || !m_ctable) return;
        prepareInsertedItem(item);
        auto& table = *m_ctable;
        table.beginUpdates();
        _dataManager->removeData(item, [&table](uint32_t index) {
            if (index != DataManager::kNotFound)
                table.deleteRowsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))},
                                             UITableViewRowAnimation::Top);
        });
        _dataManager->insertData(item);
        table.insertRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::Top);
        table.endUpdates();
        table.scrollToRowAtIndexPath(NSIndexPath(0, 0), UITableViewScrollPosition::Top, true);
    }

    const std::shared_ptr<DataManager>& m_dataManager() const { return _dataManager; }
    bool m_bNeedUpdate() const { return _bNeedUpdate; }

protected:
    // Reads "kInfoNeedUpdate" from the parameter.
    CInfoListViewControllerBase(CGRect frame, ParamPtr param,
                                CInfoListPageNotifications notifications,
                                std::vector<std::string> filterItems)
        : CInfoBaseViewController(frame, param),
          m_notifications(notifications),
          m_filterItems(std::move(filterItems)) {
        if (param && param->qdParam())
            _bNeedUpdate = param->qdParam()->getValueForKey(Value(kNeedUpdateKey)).boolValue();
    }

    std::shared_ptr<Derived> page() { return std::static_pointer_cast<Derived>(self()); }

    void resetSelectState() override {
        if (!_dataManager) return;
        for (const auto& item : _dataManager->data()) item->setM_bSelected(item->m_bCollected());
    }

    void dataFilterWithString(const std::optional<std::string>& text) override {
        if (_dataManager) _dataManager->filterWithString(text);
    }

    void dataFilterWithCondition(const std::string& condition) override {
        if (_dataManager) _dataManager->filterWithCondition(condition);
    }

    void confirmCollectData() override {
        if (_dataManager) _dataManager->confirmCollect();
    }

    // The page leaves: its manager stops its requests.
    virtual void stopDataManager() {
        if (_dataManager) _dataManager->terminateRequest(true);
    }

    // A pushed item, before it takes the top row.
    virtual void prepareInsertedItem(const std::shared_ptr<Item>&) {}

    // The data manager's reports.
    void showData() {
        if (auto table = customTable()) table->reloadData();
    }

    void filterStateChanged(bool filtering) {
        setHadFiltered(filtering);
        resetRefreshState();
    }

    void showError(const std::shared_ptr<NSError>& error) {
        if (error) UIAlertViewExtend::showErrorMsg(error->domain());
    }

    // The tick box of the cell was tapped.
    void selectStateOfCell(Cell& cell, bool state) {
        if (!m_ctable || !_dataManager) return;
        if (auto path = m_ctable->indexPathForCell(cell))
            _dataManager->selectStateChangeAtRow(static_cast<size_t>(path->row()), state);
    }

    std::shared_ptr<Item> itemAt(size_t row) const {
        if (!_dataManager) return nullptr;
        const auto list = _dataManager->data();
        return row < list.size() ? list[row] : nullptr;
    }

    // The row of the item in the shown list, when it is there.
    std::optional<NSIndexPath> pathOf(const std::shared_ptr<Item>& item) const {
        if (!_dataManager || !item) return std::nullopt;
        const auto shown = _dataManager->data();
        const auto at = std::find(shown.begin(), shown.end(), item);
        if (at == shown.end()) return std::nullopt;
        return NSIndexPath(0, static_cast<int>(at - shown.begin()));
    }

    std::shared_ptr<Cell> visibleCell(const NSIndexPath& path) const {
        if (!m_ctable) return nullptr;
        return std::dynamic_pointer_cast<Cell>(m_ctable->cellForRowAtIndexPath(path));
    }

    std::shared_ptr<DataManager> _dataManager;
    bool _bNeedUpdate = false;

private:
    void resetPullStates() {
        resetRefreshState();
        resetLoadMoreState();
    }

    // The notification's keys are item ids, its values the new mark.
    void refreshState(const Notification& notification, bool collect) {
        if (!_dataManager) return;
        const auto all = _dataManager->allData();
        for (const auto& key : notification.userInfo.keys()) {
            const bool flag = notification.userInfo[key].boolValue();
            for (const auto& item : all) {
                if (CGUID::GUIDStringWithGUIDBytes(_dataManager->itemId(*item)) != key) continue;
                if (collect) {
                    item->setM_bCollected(flag);
                    item->setM_bSelected(flag);
                } else {
                    item->setM_bReaded(flag);
                }
                auto path = pathOf(item);
                auto cell = path ? visibleCell(*path) : nullptr;
                if (cell) {
                    if (collect)
                        cell->setCellViewSelectState(item->m_bCollected());
                    else
                        cell->setCellViewReadState(item->m_bReaded());
                }
                break;
            }
        }
    }

    CInfoListPageNotifications m_notifications;
    std::vector<std::string> m_filterItems;
};
