/*
 * Joins the generic list page to the file data manager and file cells, and acts as the delegate of
 * every row's data so download progress and state updates reach the visible cells. A tap is routed
 * by batch mode and download state. When downloads are deleted elsewhere, the matching items are
 * reset. When the page stops or is destroyed, the rows are first detached from their downloads so
 * running operations no longer report to them.
 */
#include "CInfoFileListViewController.h"

#include "CContext.h"
#include "CFileView.h"

CInfoFileListViewController::CInfoFileListViewController(CGRect frame, ParamPtr param)
    : CInfoListViewControllerBase(
          frame, param,
          {infonotice::kFileCollectStateUpdateOutside, infonotice::kFileReadStateUpdateOutside,
           infonotice::kInsertFileData},
          {kAllFilterItem, kFilterDownloaded, kFilterNotDownloaded}) {
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContentLastUpdateTime});
}

CInfoFileListViewController::~CInfoFileListViewController() {
    // Running downloads keep no delegate pointing at this page's items.
    if (_dataManager) _dataManager->removeAllDownload();
}

void CInfoFileListViewController::viewDidLoad() {
    CInfoListViewControllerBase::viewDidLoad();
    observeOnMain(infonotice::kDownloadDelFile,
                  [](CInfoBaseViewController& self, const Notification& n) {
                      // The handler receives the base controller, so it is cast back to this class
                      // to reach delFile.
                      static_cast<CInfoFileListViewController&>(self).delFile(n);
                  });
}

void CInfoFileListViewController::stopDataManager() {
    if (_dataManager) _dataManager->removeAllDownload();
    CInfoListViewControllerBase::stopDataManager();
}

bool CInfoFileListViewController::offline() const {
    auto context = CContext::GetContext();
    return context && context->m_bIsoffline();
}

// --- Data manager and row data ----------------------------------------------------------------

void CInfoFileListViewController::infoDataUpdate() {
    showData();
    // The page is set as delegate after showData, and only on the items data() returns.
    setCellsDataDelegate();
}

void CInfoFileListViewController::setCellsDataDelegate() {
    if (!_dataManager) return;
    // A weak reference, so the row data does not keep the page alive.
    std::weak_ptr<CInfoFileSummaryDataDelegate> me = page();
    for (const auto& item : _dataManager->data()) item->setM_delegate(me);
}

void CInfoFileListViewController::infoDataFilterStateChange(bool filtering) {
    filterStateChanged(filtering);
}

void CInfoFileListViewController::infoDataError(const std::shared_ptr<NSError>& error) {
    showError(error);
}

void CInfoFileListViewController::infoDocumentCellData(
    const std::shared_ptr<CInfoFileSummaryData>& data, float progress) {
    // A row that is not in the list or not on screen is skipped.
    if (auto path = pathOf(data))
        if (auto cell = visibleCell(*path)) cell->updateDownloadProgress(progress);
}

void CInfoFileListViewController::infoDocumentCellDataDownloadStateUpdate(
    const std::shared_ptr<CInfoFileSummaryData>& data, uint32_t state) {
    auto path = pathOf(data);
    if (!path || !m_ctable) return;
    // A finished download reloads the whole row, so the cell is rebuilt from the data. Its tick
    // box and "已下载" text depend on the finished state.
    if (state == CInfoFileSummaryData::kStateFinished) {
        m_ctable->reloadRowsAtIndexPaths({*path}, UITableViewRowAnimation::Fade);
        return;
    }
    if (auto cell = visibleCell(*path)) cell->updateDownloadState(state, data->m_bDownloading());
}

// --- Table --------------------------------------------------------------------------------------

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
    // In batch mode a tap only toggles the favourite selection and never downloads.
    if (_bCollecting) {
        // Only a downloaded file can be a favourite.
        if (state != kFinished) return;
        const bool selected = !item->m_bSelected();
        _dataManager->selectStateChangeAtRow(row, selected);
        if (cell) cell->setCellViewSelectState(selected);
        return;
    }
    auto start = [&] {
        // Offline, only the message is shown and the item is left unchanged.
        if (offline()) return UIAlertViewExtend::showInfoMsg(kOfflineMessage);
        item->setM_bDownloading(true);
        item->setM_delegate(std::weak_ptr<CInfoFileSummaryDataDelegate>(page()));
        // The data manager is the observer, so its exchangeManager receives this download's state
        // reports.
        item->startDownloadWith(_dataManager);
    };
    // A row that is neither downloading nor finished starts a download whatever its state. For
    // example, state 2 with no download running starts one.
    if (!item->m_bDownloading() && state != kFinished) return start();
    // The switch is reached only when the row is downloading or finished.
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
            // A first open marks the file read before the viewer loads it.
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
    selectStateOfCell(cell, state);
}

// --- Changes made elsewhere ---------------------------------------------------------------------

void CInfoFileListViewController::prepareInsertedItem(
    const std::shared_ptr<CInfoFileSummaryData>& item) {
    // The item's state comes from the disk and any running download before the page becomes its
    // delegate.
    _dataManager->updateDownloadStateFor(item);
    item->setM_delegate(std::weak_ptr<CInfoFileSummaryDataDelegate>(page()));
}

void CInfoFileListViewController::delFile(const Notification& notification) {
    if (!_dataManager) return;
    const std::string url = notification.userInfo[infonotice::kDownloadFileUrlKey].stringValue();
    // A notification without a URL changes nothing.
    if (url.empty()) return;
    // Every item of the URL is reset, shown or not; a shown row is refilled.
    for (const auto& item : _dataManager->allData()) {
        if (item->m_fileObj()->szUrl().value_or("") != url) continue;
        item->setM_bCollected(false);
        item->setM_bSelected(false);
        item->setM_bReaded(false);
        item->setM_bDownloading(false);
        // Flags and progress are reset to what a never-downloaded file shows.
        item->setM_downloadState(CInfoFileSummaryData::kStateStopped);
        item->setM_downloadProgress(0);
        if (auto path = pathOf(item))
            if (auto cell = visibleCell(*path)) cell->updateCellWithData(item, _bCollecting);
    }
}
