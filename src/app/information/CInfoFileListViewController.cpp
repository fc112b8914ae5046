#include "CInfoFileListViewController.h"

#include <algorithm>

#include "CAlertView.h"
#include "CContext.h"
#include "CFileView.h"
#include "CInfoMsgManager.h"
#include "CQueueDictionary.h"
#include "Calendar.h"

CInfoFileListViewController::CInfoFileListViewController(CGRect frame, ParamPtr param)
    : CInfoBaseViewController(frame, param) {
    if (param && param->qdParam())
        _bNeedUpdate = param->qdParam()->getValueForKey(Value(kNeedUpdateKey)).boolValue();
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContentLastUpdateTime});
}

CInfoFileListViewController::~CInfoFileListViewController() {
    removeKeyboardObserver();
    if (_dataManager) {
        _dataManager->removeAllDownload();
        _dataManager->terminateRequest(true);
    }
}

std::shared_ptr<CInfoFileListViewController> CInfoFileListViewController::page() {
    return std::static_pointer_cast<CInfoFileListViewController>(self());
}

void CInfoFileListViewController::viewDidLoad() {
    CInfoBaseViewController::viewDidLoad();
    createListTable(CustomTableViewRefreshHead | CustomTableViewPlain);
    _bCollecting = false;
    recordViewHeight();
    addKeyboardObserver();
    setFilterItems({kAllFilterItem, kFilterDownloaded, kFilterNotDownloaded});
    _dataManager = CInfoFileListDataManager::initWithDelegate(
        std::weak_ptr<CInfoFileListDataManagerDelegate>(page()), _bNeedUpdate);
    using Self = CInfoFileListViewController;
    observeOnMain(infonotice::kFileCollectStateUpdateOutside,
                  [](CInfoBaseViewController& self, const Notification& n) {
                      static_cast<Self&>(self).refreshCollectState(n);
                  });
    observeOnMain(infonotice::kFileReadStateUpdateOutside,
                  [](CInfoBaseViewController& self, const Notification& n) {
                      static_cast<Self&>(self).refreshReadState(n);
                  });
    observeOnMain(infonotice::kInsertFileData,
                  [](CInfoBaseViewController& self, const Notification& n) {
                      static_cast<Self&>(self).insertData(n);
                  });
    observeOnMain(infonotice::kDownloadDelFile,
                  [](CInfoBaseViewController& self, const Notification& n) {
                      static_cast<Self&>(self).delFile(n);
                  });
}

void CInfoFileListViewController::viewControllerWillDestoryAppear() {
    CInfoBaseViewController::viewControllerWillDestoryAppear();
    stopObserving();
    if (_dataManager) {
        _dataManager->removeAllDownload();
        // Stopped here and now: a stop finished on a worker would release this screen there.
        _dataManager->terminateRequest(true);
    }
}

std::optional<std::vector<std::string>> CInfoFileListViewController::rightMenuTitles() {
    if (_dataManager && _dataManager->isDOMAttachRequesting()) return std::nullopt;
    return CInfoBaseViewController::rightMenuTitles();
}

bool CInfoFileListViewController::offline() const {
    auto context = CContext::GetContext();
    return context && context->m_bIsoffline();
}

// --- Modes ------------------------------------------------------------------------------------

void CInfoFileListViewController::startSearch() {
    showSearchBar();
}

void CInfoFileListViewController::cancelSearch() {
    hideSearchBar();
}

void CInfoFileListViewController::startCollect() {
    std::weak_ptr<CInfoFileListViewController> weak = page();
    showCollectMode([weak] {
        if (auto self = weak.lock()) self->resetRefreshState();
    });
}

void CInfoFileListViewController::cancelCollect() {
    std::weak_ptr<CInfoFileListViewController> weak = page();
    hideCollectMode(true, [weak] {
        if (auto self = weak.lock()) self->resetRefreshState();
    });
}

void CInfoFileListViewController::resetSelectState() {
    if (!_dataManager) return;
    for (const auto& item : _dataManager->data()) item->setM_bSelected(item->m_bCollected());
}

void CInfoFileListViewController::dataFilterWithString(const std::optional<std::string>& text) {
    if (_dataManager) _dataManager->filterWithString(text);
}

void CInfoFileListViewController::dataFilterWithCondition(const std::string& condition) {
    if (_dataManager) _dataManager->filterWithCondition(condition);
}

void CInfoFileListViewController::confirmCollectData() {
    if (_dataManager) _dataManager->confirmCollect();
}

void CInfoFileListViewController::refreshTableContent(CCustomBaseTableView&) {
    resetSelectState();
    if (_dataManager) _dataManager->reloadData();
    NotificationCenter::defaultCenter().postNotificationName(
        infonotice::kRefreshSubTab, nullptr,
        Dictionary{{infonotice::kRefreshSubTab, Value(page())}});
}

void CInfoFileListViewController::refreashData() {
    if (auto table = customTable()) refreshTableContent(*table);
}

Value CInfoFileListViewController::refreshTableContentLastUpdateTime(CCustomBaseTableView&) {
    return Value(Calendar::now());
}

// --- Data manager and row data ----------------------------------------------------------------

void CInfoFileListViewController::infoDataUpdate() {
    if (auto table = customTable()) table->reloadData();
    setCellsDataDelegate();
}

void CInfoFileListViewController::setCellsDataDelegate() {
    if (!_dataManager) return;
    std::weak_ptr<CInfoFileSummaryDataDelegate> me = page();
    for (const auto& item : _dataManager->data()) item->setM_delegate(me);
}

void CInfoFileListViewController::infoDataFilterStateChange(bool filtering) {
    setHadFiltered(filtering);
    resetRefreshState();
}

void CInfoFileListViewController::infoDataError(const std::shared_ptr<NSError>& error) {
    if (error) UIAlertViewExtend::showErrorMsg(error->domain());
}

std::optional<NSIndexPath> CInfoFileListViewController::pathOf(
    const std::shared_ptr<CInfoFileSummaryData>& item) const {
    if (!_dataManager || !item) return std::nullopt;
    const auto shown = _dataManager->data();
    const auto at = std::find(shown.begin(), shown.end(), item);
    if (at == shown.end()) return std::nullopt;
    return NSIndexPath(0, static_cast<int>(at - shown.begin()));
}

std::shared_ptr<CInfoFileListCell> CInfoFileListViewController::visibleCell(
    const NSIndexPath& path) const {
    if (!m_ctable) return nullptr;
    return std::dynamic_pointer_cast<CInfoFileListCell>(m_ctable->cellForRowAtIndexPath(path));
}

void CInfoFileListViewController::infoDocumentCellData(
    const std::shared_ptr<CInfoFileSummaryData>& data, float progress) {
    if (auto path = pathOf(data))
        if (auto cell = visibleCell(*path)) cell->updateDownloadProgress(progress);
}

void CInfoFileListViewController::infoDocumentCellDataDownloadStateUpdate(
    const std::shared_ptr<CInfoFileSummaryData>& data, uint32_t state) {
    auto path = pathOf(data);
    if (!path || !m_ctable) return;
    if (state == CInfoFileSummaryData::kStateFinished) {
        m_ctable->reloadRowsAtIndexPaths({*path}, UITableViewRowAnimation::Fade);
        return;
    }
    if (auto cell = visibleCell(*path)) cell->updateDownloadState(state, data->m_bDownloading());
}

bool CInfoFileListViewController::respondsTo(CBusinessDataRequestManagerDelegate::Op op) const {
    return CInfoBaseViewController::respondsTo(op);
}

void CInfoFileListViewController::beginProgressView(const Manager& manager) {
    CInfoBaseViewController::beginProgressView(manager);
}

void CInfoFileListViewController::endProgressView(const Manager& manager) {
    CInfoBaseViewController::endProgressView(manager);
}

// --- Table --------------------------------------------------------------------------------------

std::shared_ptr<CInfoFileSummaryData> CInfoFileListViewController::itemAt(size_t row) const {
    if (!_dataManager) return nullptr;
    const auto list = _dataManager->data();
    return row < list.size() ? list[row] : nullptr;
}

int CInfoFileListViewController::numberOfRowsInSection(UITableView&, int) {
    return _dataManager ? static_cast<int>(_dataManager->data().size()) : 0;
}

std::shared_ptr<UITableViewCell> CInfoFileListViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<CInfoFileListCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = CInfoFileListCell::initWithReuseIdentifier(
            kCellIdentifier, std::weak_ptr<CInfoFileListCellDelegate>(page()));
    cell->updateCellWithData(itemAt(static_cast<size_t>(path.row())), _bCollecting);
    return cell;
}

double CInfoFileListViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return CInfoFileListCell::heightWithDownloadState();
}

void CInfoFileListViewController::didSelectRowAtIndexPath(UITableView& table,
                                                          const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    resignSearchKeyboard();
    const size_t row = static_cast<size_t>(path.row());
    auto item = itemAt(row);
    if (!item || !_dataManager) return;
    auto cell = visibleCell(path);
    const uint32_t state = item->m_downloadState();
    constexpr uint32_t kFinished = CInfoFileSummaryData::kStateFinished;
    if (_bCollecting) {
        // Only a downloaded file can be a favourite.
        if (state != kFinished) return;
        const bool selected = !item->m_bSelected();
        _dataManager->selectStateChangeAtRow(row, selected);
        if (cell) cell->setCellViewSelectState(selected);
        return;
    }
    auto start = [&] {
        if (offline()) return UIAlertViewExtend::showInfoMsg(kOfflineMessage);
        item->setM_bDownloading(true);
        item->setM_delegate(std::weak_ptr<CInfoFileSummaryDataDelegate>(page()));
        item->startDownloadWith(_dataManager);
    };
    if (!item->m_bDownloading() && state != kFinished) return start();
    switch (state) {
        case 0:
        case 1:
            item->pauseDownload();
            return;
        case 2:
        case 3:
        case 7:
            return start();
        case kFinished:
            if (!item->m_bReaded()) {
                _dataManager->readStateChangeAtRow(row, true);
                if (cell) cell->setCellViewReadState(true);
            }
            CFileView::loadWithPath(item->m_szPath());
            return;
        default:
            // A finish being reported or a suspended task: the download manager decides.
            return;
    }
}

void CInfoFileListViewController::infoFileTableViewCellSelectedState(CInfoFileListCell& cell,
                                                                     bool state) {
    if (!m_ctable || !_dataManager) return;
    if (auto path = m_ctable->indexPathForCell(cell))
        _dataManager->selectStateChangeAtRow(static_cast<size_t>(path->row()), state);
}

// --- Changes made elsewhere ---------------------------------------------------------------------

void CInfoFileListViewController::refreshCollectState(const Notification& notification) {
    refreshState(notification, true);
}

void CInfoFileListViewController::refreshReadState(const Notification& notification) {
    refreshState(notification, false);
}

void CInfoFileListViewController::refreshState(const Notification& notification, bool collect) {
    if (!_dataManager) return;
    const auto all = _dataManager->allData();
    for (const auto& key : notification.userInfo.keys()) {
        const bool flag = notification.userInfo[key].boolValue();
        for (const auto& item : all) {
            if (CGUID::GUIDStringWithGUIDBytes(item->m_fileObj()->infofileid()) != key) continue;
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

void CInfoFileListViewController::insertData(const Notification& notification) {
    auto item = notification.userInfo[infonotice::kInsertFileData].objectAs<CInfoFileSummaryData>();
    if (!item || !_dataManager || !m_ctable) return;
    _dataManager->updateDownloadStateFor(item);
    item->setM_delegate(std::weak_ptr<CInfoFileSummaryDataDelegate>(page()));
    auto& table = *m_ctable;
    table.beginUpdates();
    _dataManager->removeData(item, [&table](uint32_t index) {
        if (index != CInfoFileListDataManager::kNotFound)
            table.deleteRowsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))},
                                         UITableViewRowAnimation::Top);
    });
    _dataManager->insertData(item);
    table.insertRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::Top);
    table.endUpdates();
    table.scrollToRowAtIndexPath(NSIndexPath(0, 0), UITableViewScrollPosition::Top, true);
}

void CInfoFileListViewController::delFile(const Notification& notification) {
    if (!_dataManager) return;
    const std::string url = notification.userInfo[infonotice::kDownloadFileUrlKey].stringValue();
    if (url.empty()) return;
    // Every item of the URL is reset, shown or not; a shown row is refilled.
    for (const auto& item : _dataManager->allData()) {
        if (item->m_fileObj()->szUrl().value_or("") != url) continue;
        item->setM_bCollected(false);
        item->setM_bSelected(false);
        item->setM_bReaded(false);
        item->setM_bDownloading(false);
        item->setM_downloadState(CInfoFileSummaryData::kStateStopped);
        item->setM_downloadProgress(0);
        if (auto path = pathOf(item))
            if (auto cell = visibleCell(*path)) cell->updateCellWithData(item, _bCollecting);
    }
}
