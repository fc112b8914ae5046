#include "CInfoNotiListViewController.h"

#include "CAlertView.h"
#include "CInfoMsgManager.h"
#include "CQueueDictionary.h"
#include "Calendar.h"

CInfoNotiListViewController::CInfoNotiListViewController(CGRect frame, ParamPtr param)
    : CInfoBaseViewController(frame, param) {
    if (param && param->qdParam())
        _bNeedUpdate = param->qdParam()->getValueForKey(Value(kNeedUpdateKey)).boolValue();
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContentLastUpdateTime,
         CCustomBaseTableViewDelegateOp::LoadMoreClick});
}

CInfoNotiListViewController::~CInfoNotiListViewController() {
    removeKeyboardObserver();
    if (_dataManager) _dataManager->terminateRequest(true);
}

std::shared_ptr<CInfoNotiListViewController> CInfoNotiListViewController::page() {
    return std::static_pointer_cast<CInfoNotiListViewController>(self());
}

void CInfoNotiListViewController::viewDidLoad() {
    CInfoBaseViewController::viewDidLoad();
    createListTable(CustomTableViewRefreshHead | CustomTableViewPlain);
    _bCollecting = false;
    recordViewHeight();
    addKeyboardObserver();
    setFilterItems({kAllFilterItem, kFilterRead, kFilterUnread});
    _dataManager = CInfoNotiListDataManager::initWithDelegate(
        std::weak_ptr<CInfoNotiListDataManagerDelegate>(page()), _bNeedUpdate);
    observeOnMain(infonotice::kNotiCollectStateUpdateOutside,
                  [](CInfoBaseViewController& self, const Notification& n) {
                      static_cast<CInfoNotiListViewController&>(self).refreshCollectState(n);
                  });
    observeOnMain(infonotice::kNotiReadStateUpdateOutside,
                  [](CInfoBaseViewController& self, const Notification& n) {
                      static_cast<CInfoNotiListViewController&>(self).refreshReadState(n);
                  });
    observeOnMain(infonotice::kInsertNotiData,
                  [](CInfoBaseViewController& self, const Notification& n) {
                      static_cast<CInfoNotiListViewController&>(self).insertData(n);
                  });
}

void CInfoNotiListViewController::viewControllerWillDestoryAppear() {
    CInfoBaseViewController::viewControllerWillDestoryAppear();
    stopObserving();
    // Stopped here and now: a stop finished on a worker would release this screen there.
    if (_dataManager) _dataManager->terminateRequest(true);
}

std::optional<std::vector<std::string>> CInfoNotiListViewController::rightMenuTitles() {
    // While a list request runs the menu stays closed.
    if (_dataManager && _dataManager->isDOMAttachRequesting()) return std::nullopt;
    return CInfoBaseViewController::rightMenuTitles();
}

// --- Modes ------------------------------------------------------------------------------------

void CInfoNotiListViewController::startSearch() {
    showSearchBar();
}

void CInfoNotiListViewController::cancelSearch() {
    hideSearchBar();
}

void CInfoNotiListViewController::startCollect() {
    std::weak_ptr<CInfoNotiListViewController> weak = page();
    showCollectMode([weak] {
        if (auto self = weak.lock()) {
            self->resetRefreshState();
            self->resetLoadMoreState();
        }
    });
}

void CInfoNotiListViewController::cancelCollect() {
    std::weak_ptr<CInfoNotiListViewController> weak = page();
    hideCollectMode(true, [weak] {
        if (auto self = weak.lock()) {
            self->resetRefreshState();
            self->resetLoadMoreState();
        }
    });
}

void CInfoNotiListViewController::resetRefreshState() {
    CInfoBaseViewController::resetRefreshState();
}

void CInfoNotiListViewController::resetLoadMoreState() {
    if (_bHadFiltered || _bCollecting) return loadMoreViewStateChange(false);
    loadMoreViewStateChange(_dataManager && _dataManager->hasMoreData());
}

void CInfoNotiListViewController::loadMoreViewStateChange(bool state) {
    auto table = customTable();
    if (!table) return;
    if (state)
        table->createLoadMoreView();
    else
        table->removeLoadMoreView();
    m_bLoadmoring = false;
}

void CInfoNotiListViewController::resetSelectState() {
    if (!_dataManager) return;
    for (const auto& item : _dataManager->data()) item->setM_bSelected(item->m_bCollected());
}

void CInfoNotiListViewController::dataFilterWithString(const std::optional<std::string>& text) {
    if (_dataManager) _dataManager->filterWithString(text);
}

void CInfoNotiListViewController::dataFilterWithCondition(const std::string& condition) {
    if (_dataManager) _dataManager->filterWithCondition(condition);
}

void CInfoNotiListViewController::confirmCollectData() {
    if (_dataManager) _dataManager->confirmCollect();
}

// --- Refresh and paging -------------------------------------------------------------------------

void CInfoNotiListViewController::refreshTableContent(CCustomBaseTableView&) {
    resetSelectState();
    if (_dataManager) _dataManager->reloadData();
    NotificationCenter::defaultCenter().postNotificationName(
        infonotice::kRefreshSubTab, nullptr,
        Dictionary{{infonotice::kRefreshSubTab, Value(page())}});
}

void CInfoNotiListViewController::refreashData() {
    if (auto table = customTable()) refreshTableContent(*table);
}

Value CInfoNotiListViewController::refreshTableContentLastUpdateTime(CCustomBaseTableView&) {
    return Value(Calendar::now());
}

void CInfoNotiListViewController::loadMoreTableContent(CCustomBaseTableView&) {
    if (_dataManager && _dataManager->getMoreData()) m_bLoadmoring = true;
}

void CInfoNotiListViewController::loadMoreClick(CCustomBaseTableView& table, CLoadMoreView&) {
    loadMoreTableContent(table);
}

// --- Data manager -------------------------------------------------------------------------------

void CInfoNotiListViewController::infoNotiDataUpdate() {
    if (auto table = customTable()) table->reloadData();
    resetLoadMoreState();
}

void CInfoNotiListViewController::infoNotiDataAdd() {
    infoNotiDataUpdate();
}

void CInfoNotiListViewController::infoNotiDataFilterStateChange(bool filtering) {
    setHadFiltered(filtering);
    resetRefreshState();
}

void CInfoNotiListViewController::infoNotiDataError(const std::shared_ptr<NSError>& error) {
    if (error) UIAlertViewExtend::showErrorMsg(error->domain());
}

bool CInfoNotiListViewController::respondsTo(CBusinessDataRequestManagerDelegate::Op op) const {
    return CInfoBaseViewController::respondsTo(op);
}

void CInfoNotiListViewController::beginProgressView(const Manager& manager) {
    CInfoBaseViewController::beginProgressView(manager);
}

void CInfoNotiListViewController::endProgressView(const Manager& manager) {
    CInfoBaseViewController::endProgressView(manager);
}

// --- Table --------------------------------------------------------------------------------------

std::shared_ptr<CInfoNotiSummaryData> CInfoNotiListViewController::itemAt(size_t row) const {
    if (!_dataManager) return nullptr;
    const auto list = _dataManager->data();
    return row < list.size() ? list[row] : nullptr;
}

int CInfoNotiListViewController::numberOfRowsInSection(UITableView&, int) {
    return _dataManager ? static_cast<int>(_dataManager->data().size()) : 0;
}

std::shared_ptr<UITableViewCell> CInfoNotiListViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = CInfoNotiListCell::initWithReuseIdentifier(
            kCellIdentifier, std::weak_ptr<CInfoNotiListCellDelegate>(page()));
    cell->updateCellWithData(itemAt(static_cast<size_t>(path.row())), _bCollecting);
    return cell;
}

double CInfoNotiListViewController::heightForRowAtIndexPath(UITableView& table,
                                                            const NSIndexPath& path) {
    auto item = itemAt(static_cast<size_t>(path.row()));
    return CInfoNotiListCell::heightWithSummary(item ? item->m_notiObj()->szSummy() : std::nullopt,
                                                table.bounds().size.width);
}

void CInfoNotiListViewController::didSelectRowAtIndexPath(UITableView& table,
                                                          const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    resignSearchKeyboard();
    auto item = itemAt(static_cast<size_t>(path.row()));
    if (!item || !_dataManager) return;
    auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(table.cellForRowAtIndexPath(path));
    if (_bCollecting) {
        const bool state = !item->m_bSelected();
        _dataManager->selectStateChangeAtRow(static_cast<size_t>(path.row()), state);
        if (cell) cell->setCellViewSelectState(state);
        return;
    }
    if (!item->m_bReaded()) {
        _dataManager->readStateChangeAtRow(static_cast<size_t>(path.row()), true);
        if (cell) cell->setCellViewReadState(true);
    }
    if (auto d = delegate()) d->infoBaseVclShowContentWithData(*this, item);
}

void CInfoNotiListViewController::infoNotiTableViewCellSelectedState(CInfoNotiListCell& cell,
                                                                     bool state) {
    if (!m_ctable || !_dataManager) return;
    if (auto path = m_ctable->indexPathForCell(cell))
        _dataManager->selectStateChangeAtRow(static_cast<size_t>(path->row()), state);
}

// --- Changes made elsewhere ---------------------------------------------------------------------

void CInfoNotiListViewController::refreshCollectState(const Notification& notification) {
    refreshState(notification, true);
}

void CInfoNotiListViewController::refreshReadState(const Notification& notification) {
    refreshState(notification, false);
}

void CInfoNotiListViewController::refreshState(const Notification& notification, bool collect) {
    if (!_dataManager) return;
    const auto all = _dataManager->allData();
    for (const auto& key : notification.userInfo.keys()) {
        const bool flag = notification.userInfo[key].boolValue();
        for (const auto& item : all) {
            if (CGUID::GUIDStringWithGUIDBytes(item->m_notiObj()->infonotiid()) != key) continue;
            if (collect) {
                item->setM_bCollected(flag);
                item->setM_bSelected(flag);
            } else {
                item->setM_bReaded(flag);
            }
            const auto shown = _dataManager->data();
            const auto at = std::find(shown.begin(), shown.end(), item);
            if (at == shown.end() || !m_ctable) break;
            const NSIndexPath path(0, static_cast<int>(at - shown.begin()));
            auto cell =
                std::dynamic_pointer_cast<CInfoNotiListCell>(m_ctable->cellForRowAtIndexPath(path));
            if (!cell) break;
            if (collect)
                cell->setCellViewSelectState(item->m_bCollected());
            else
                cell->setCellViewReadState(item->m_bReaded());
            break;
        }
    }
}

void CInfoNotiListViewController::insertData(const Notification& notification) {
    auto item = notification.userInfo[infonotice::kInsertNotiData].objectAs<CInfoNotiSummaryData>();
    if (!item || !_dataManager || !m_ctable) return;
    auto& table = *m_ctable;
    table.beginUpdates();
    _dataManager->removeData(item, [&table](uint32_t index) {
        if (index != CInfoNotiListDataManager::kNotFound)
            table.deleteRowsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))},
                                         UITableViewRowAnimation::Top);
    });
    _dataManager->insertData(item);
    table.insertRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::Top);
    table.endUpdates();
    table.scrollToRowAtIndexPath(NSIndexPath(0, 0), UITableViewScrollPosition::Top, true);
}
