/*
 * Lists the enterprise's offline data sources from a server check and queues downloads of their
 * new files. Loading or a pull queues CheckEnterpriseLocalDSUpdate on the operation queue. Its
 * result replaces _output and _arDatafile on the main queue, adds a status cell to each row and
 * registers the screen with the download manager. A row tap or the right button goes through
 * chooseAndFetch and GetEnterpriseLocalDSFilePath to answer, which may ask about duplicate
 * downloads before queueing. Worker methods copy the shared fields inside dispatchMainQueueSync.
 * Download reports are posted back to the main queue and matched to rows by title.
 */
#include "CEnterpriseLocalDSUpdateViewController.h"
#include "MainThreadHold.h"

#include <algorithm>
#include <cctype>

#include "CAlertView.h"
#include "CCustomNavigationBar.h"
#include "CDictionaryObj.h"
#include "CDispatchHelpers.h"
#include "CEntDSDataCell.h"
#include "CEntDSDataExpand.h"
#include "CGUID.h"
#include "CNeighbourServices.h"
#include "COperationQueueShell.h"
#include "CRowObj.h"
#include "NSError.h"
#include "UIColorExtend.h"

namespace {

// Column positions within a row's cells. The status column, kLocalDSStatus (9), is not in the
// server's rows: the check's completion cuts or pads each row to 9 cells and appends it.
constexpr size_t kLocalDSDsid = 1;
constexpr size_t kLocalDSName = 2;
constexpr size_t kLocalDSDate = 3;
constexpr size_t kLocalDSEmpty = 6;
constexpr size_t kLocalDSIsNew = 8;
constexpr size_t kLocalDSStatus = 9;

// Each byte is passed to tolower as unsigned char, because tolower is undefined for negative
// values other than EOF.
std::string localDSLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Writes only when the cell list exists, the index is in range and the cell is non-null. Any other
// index is ignored; the list is never grown here.
void localDSSetCell(CRowObj& row, size_t index, const std::string& value) {
    auto& cells = row.arRow();
    if (cells && index < cells->size() && (*cells)[index]) (*cells)[index]->setSzItemname(value);
}

// Case-insensitive: "1", "TRUE" and "Yes" give true; anything else, the empty string included,
// gives false.
bool localDSTrue(const std::string& value) {
    const std::string lower = localDSLower(value);
    return lower == "1" || lower == "true" || lower == "yes";
}

}  // namespace

// Returns "" for a missing list, an index out of range, a null cell or an unset name, so callers
// cannot tell a missing column from an empty one.
std::string CEnterpriseLocalDSUpdateViewController::cellOf(const CRowObj& row, size_t index) {
    const auto& cells = row.arRow();
    if (!cells || index >= cells->size() || !(*cells)[index]) return {};
    return (*cells)[index]->szItemname().value_or("");
}

// An empty a never matches, even when b is also empty; otherwise the ids are compared after
// lowercasing both.
bool CEnterpriseLocalDSUpdateViewController::sameDataSource(const std::string& a,
                                                            const std::string& b) {
    return !a.empty() && localDSLower(a) == localDSLower(b);
}

// Matching is by substring: a row matches when its lowercased id occurs anywhere in the lowercased
// title. Null rows and rows with an empty id are skipped, and the first match wins.
std::optional<size_t> CEnterpriseLocalDSUpdateViewController::indexOfDatasourceInRows(
    const ObjectArray<CRowObj>& rows, const std::string& title) {
    const std::string lowerTitle = localDSLower(title);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        const std::string dsid = localDSLower(cellOf(*rows[i], kLocalDSDsid));
        if (!dsid.empty() && lowerTitle.find(dsid) != std::string::npos) return i;
    }
    return std::nullopt;
}

// Success, offline and not-completed results show nothing. A server error shows the server's own
// text, code 80001 shows the fixed kNothingPublished text, and every other code shows
// kCheckFailed.
std::optional<std::string> CEnterpriseLocalDSUpdateViewController::messageForCheckResult(
    int32_t result, const std::string& serverMessage) {
    switch (result) {
        case GatewayResultCode::kSuccess:
        case GatewayResultCode::kOffline:
        case GatewayResultCode::kNotCompleted:
            return std::nullopt;
        case GatewayResultCode::kServerError:
            return serverMessage;
        case 80001:
            return std::string(kNothingPublished);
        default:
            return std::string(kCheckFailed);
    }
}

// Without a param or its dictionary, the enterprise number stays 0. Only the delegate operations
// listed here are marked as answered by this screen.
CEnterpriseLocalDSUpdateViewController::CEnterpriseLocalDSUpdateViewController(CGRect frame,
                                                                               ParamPtr param)
    : CTableViewBaseViewController(frame, param) {
    if (param && param->qdParam())
        _nEnterprisenumber = param->qdParam()->getValueForKey(Value("1")).intValue();
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContent});
}

CEnterpriseLocalDSUpdateViewController::~CEnterpriseLocalDSUpdateViewController() = default;

// Used wherever a block queued for later must capture the controller as a shared pointer of its
// own type.
std::shared_ptr<CEnterpriseLocalDSUpdateViewController>
CEnterpriseLocalDSUpdateViewController::me() {
    return std::static_pointer_cast<CEnterpriseLocalDSUpdateViewController>(self());
}

// Without an output or its row list, this returns a shared empty array, so callers may size and
// iterate without null checks.
const ObjectArray<CRowObj>& CEnterpriseLocalDSUpdateViewController::rows() const {
    static const ObjectArray<CRowObj> none;
    return _output && _output->arOutput() ? *_output->arOutput() : none;
}

// _localdsupdate and its delegate are set before the first check is queued, because the check
// reads that field and returns early while it is null.
void CEnterpriseLocalDSUpdateViewController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("离线数据源更新"), "返回", "更新");
    createCustomTableView(CustomTableViewRefreshHead | CustomTableViewPlain);
    if (m_ctable) m_ctable->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
    _localdsupdate = std::make_shared<CEnterpriseDataUpdate>();
    _localdsupdate->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(
        std::static_pointer_cast<CBusinessDataRequestManagerDelegate>(me())));
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock([self] { self->CheckEnterpriseLocalDSUpdate(); });
}

CGRect CEnterpriseLocalDSUpdateViewController::getProgressViewPanelCoverRect(
    CProgressViewPanel& panel) {
    return CTableViewBaseViewController::getProgressViewPanelCoverRect(panel);
}

// The right button is enabled only when at least one row still has a non-empty "is new" cell. With
// no rows it is disabled. The button is changed only if the bar item's custom view is a UIControl.
void CEnterpriseLocalDSUpdateViewController::updateRightButton() {
    bool anyNew = false;
    for (const auto& row : rows())
        if (row && !cellOf(*row, kLocalDSIsNew).empty()) anyNew = true;
    if (_rbtnItem)
        if (auto* button = dynamic_cast<UIControl*>(_rbtnItem->customview().get()))
            button->setEnabled(anyNew);
}

// A check or an address fetch has ended, so the button state is worked out again.
void CEnterpriseLocalDSUpdateViewController::progressViewPanelDidRemove(CProgressViewPanel& panel) {
    CTableViewBaseViewController::progressViewPanelDidRemove(panel);
    updateRightButton();
}

// A pull runs the same check that loading runs.
void CEnterpriseLocalDSUpdateViewController::refreshTableContent(CCustomBaseTableView&) {
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock([self] { self->CheckEnterpriseLocalDSUpdate(); });
}

// _localdsupdate and _nEnterprisenumber are main-thread fields, so they are copied inside a
// synchronous main-queue block before the blocking service call.
void CEnterpriseLocalDSUpdateViewController::CheckEnterpriseLocalDSUpdate() {
    std::shared_ptr<CEnterpriseDataUpdate> update;
    int32_t enterprise = 0;
    dispatchMainQueueSync([&] {
        update = _localdsupdate;
        enterprise = _nEnterprisenumber;
    });
    // Without a service, the check ends silently and shows no panel.
    if (!update) return;
    beginProgressViewPanel("检查更新中...");
    std::vector<std::shared_ptr<CDataFileObj>> files;
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    std::shared_ptr<NSError> error;
    // The screen's own panel says what runs: the service's panel stays off meanwhile.
    update->setMaskOffProgressView(true);
    const int32_t result =
        update->CheckEnterpriseLocalDSUpdate(enterprise, &files, &output, &error);
    update->setMaskOffProgressView(false);
    MainThreadHold self(me());
    // The results are captured by value, because the block runs on the main queue after this
    // worker method has returned.
    dispatchMainQueueAsync([self, result, files, output, error] {
        if (auto table = self->customTable()) table->hideRefreshView();
        // A not-completed check leaves the rows, files and button as they were; only the pull
        // indicator is hidden.
        if (result == GatewayResultCode::kNotCompleted) return;
        // When a server error comes without an error object, kCheckFailed is shown in its place.
        if (auto message = messageForCheckResult(result, error ? error->domain() : kCheckFailed)) {
            // Code 80001 is shown as information; every other message is shown as an error.
            if (result == 80001)
                UIAlertViewExtend::showInfoMsg(*message);
            else
                UIAlertViewExtend::showErrorMsg(*message);
        }
        // A check without output installs an empty object, so rows() afterwards gives no rows
        // rather than the old ones.
        self->_output = output ? output : std::make_shared<CDataSourceMessageOutputObj>();
        self->_arDatafile = files;
        // Resizing to 9 cells before the append puts the status at index 9 whatever cell count the
        // server sent. It starts as "2" for a row with a non-empty "is new" cell and "4"
        // otherwise.
        for (const auto& row : self->rows()) {
            if (!row) continue;
            if (!row->arRow()) row->arRow().emplace();
            row->arRow()->resize(kLocalDSStatus);
            row->arRow()->push_back(CDictionaryObj::InitWithItemcode(
                kStatusKey, cellOf(*row, kLocalDSIsNew).empty() ? "4" : "2"));
        }
        // The table is reloaded before the button and the download states are applied, so a state
        // found for a row can reach a cell that shows that row.
        if (auto table = self->customTable()) table->reloadData();
        self->updateRightButton();
        self->addDownloadDelegate();
    });
    endProgressViewPanel();
}

// The m_observing guard makes the screen register with the manager only once. Every call still
// enumerates the current downloads and posts each one's state, so each new set of rows picks up
// downloads that are already running.
void CEnterpriseLocalDSUpdateViewController::addDownloadDelegate() {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return;
    MainThreadHold self(me());
    if (!m_observing) {
        m_observing = true;
        manager->addDownloadManagerDelegate(self.get());
    }
    dispatchGlobalQueueAsync([manager, self] {
        manager->enumDownloadingIndex(
            [&](size_t, const std::shared_ptr<CDownloadOperation>& operation, bool&) {
                const std::string title = operation->mi()->szTitle().value_or("");
                const auto state = static_cast<uint32_t>(operation->mi()->nReadstatus());
                dispatchMainQueueAsync(
                    [self, title, state] { self->applyDownloadState(title, state); });
            });
    });
}

// Does nothing unless the screen is registered. Otherwise it leaves the manager at once and, on a
// global queue, leaves each running operation as well.
void CEnterpriseLocalDSUpdateViewController::removeDownloadDelegate() {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager || !m_observing) return;
    m_observing = false;
    MainThreadHold self(me());
    manager->removeDownloadManagerDelegate(self.get());
    dispatchGlobalQueueAsync([manager, self] {
        manager->enumDownloadingIndex(
            [&](size_t, const std::shared_ptr<CDownloadOperation>& operation, bool&) {
                operation->removeOperationDelegate(self.get());
            });
    });
}

// The row is found by a substring match of its id in the title. A finished download clears the
// row's "is new" cell, so it no longer counts for the right button. The state is then stored in
// decimal in the status cell and applied to the row's table cell when one is returned.
void CEnterpriseLocalDSUpdateViewController::applyDownloadState(const std::string& title,
                                                                uint32_t state) {
    auto index = indexOfDatasourceInRows(rows(), title);
    if (!index) return;
    auto& row = *rows()[*index];
    if (state == kDownloadItemFinished) localDSSetCell(row, kLocalDSIsNew, "");
    localDSSetCell(row, kLocalDSStatus, std::to_string(state));
    if (auto table = customTable()) {
        auto cell = std::dynamic_pointer_cast<CEntDSDataCell>(
            table->cellForRowAtIndexPath(NSIndexPath(0, int(*index))));
        if (cell) cell->setDownloadState(state);
    }
    updateRightButton();
}

// Reports arrive on the manager's queues. The item's operation type serves as the row state and is
// applied on the main queue, where the rows change.
void CEnterpriseLocalDSUpdateViewController::exchangeManager(
    CDownloadManager&, const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item) return;
    MainThreadHold self(me());
    const std::string title = item->title();
    const uint32_t state = item->operationType();
    dispatchMainQueueAsync([self, title, state] { self->applyDownloadState(title, state); });
}

// The progress is written divided by total; for example, 512 of 2048 bytes gives 0.25. A total of
// zero or less is skipped, which avoids dividing by zero. The row lookup runs on the main queue,
// because the rows change only there.
void CEnterpriseLocalDSUpdateViewController::refreshDownloadOperationItemPercent(
    const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item) return;
    MainThreadHold self(me());
    dispatchMainQueueAsync([self, item] {
        auto index = indexOfDatasourceInRows(self->rows(), item->title());
        auto table = self->customTable();
        if (!index || !table || item->totalSize() <= 0) return;
        auto cell = std::dynamic_pointer_cast<CEntDSDataCell>(
            table->cellForRowAtIndexPath(NSIndexPath(0, int(*index))));
        if (cell)
            cell->setDownloadProgress(
                static_cast<float>(double(item->writtenSize()) / double(item->totalSize())));
    });
}

// --- Choosing and downloading ------------------------------------------------------------------

void CEnterpriseLocalDSUpdateViewController::didSelectRowAtIndexPath(UITableView& table,
                                                                     const NSIndexPath& path) {
    // Only the first data file whose GUID string matches the row's id is chosen. A row without a
    // matching file gives an empty choice, which chooseAndFetch ignores.
    table.deselectRowAtIndexPath(path, false);
    if (path.row() < 0 || path.row() >= static_cast<int>(rows().size())) return;
    const std::string dsid = cellOf(*rows()[static_cast<size_t>(path.row())], kLocalDSDsid);
    std::vector<std::shared_ptr<CDataFileObj>> chosen;
    for (const auto& file : _arDatafile) {
        if (file && sameDataSource(CGUID::GUIDStringWithGUIDBytes(file->datasurceid()), dsid)) {
            chosen.push_back(file);
            break;
        }
    }
    chooseAndFetch(std::move(chosen));
}

// Collects one matching file for each row whose "is new" cell is non-empty. Rows without a
// matching file add nothing.
void CEnterpriseLocalDSUpdateViewController::barRightBtnClick(Object*) {
    std::vector<std::shared_ptr<CDataFileObj>> chosen;
    for (const auto& row : rows()) {
        if (!row || cellOf(*row, kLocalDSIsNew).empty()) continue;
        const std::string dsid = cellOf(*row, kLocalDSDsid);
        for (const auto& file : _arDatafile) {
            if (file && sameDataSource(CGUID::GUIDStringWithGUIDBytes(file->datasurceid()), dsid)) {
                chosen.push_back(file);
                break;
            }
        }
    }
    chooseAndFetch(std::move(chosen));
}

void CEnterpriseLocalDSUpdateViewController::chooseAndFetch(
    std::vector<std::shared_ptr<CDataFileObj>> files) {
    // One choice at a time: the panel comes only once the fetch runs on its queue, and a tap
    // before that would ask for the addresses and queue the downloads twice.
    if (files.empty() || m_fetching) return;
    // m_fetching stays set through the address fetch and answer. It is cleared only when the fetch
    // fails, a question is asked or the downloads are queued.
    m_fetching = true;
    _arDldatafile = std::move(files);
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock([self] { self->GetEnterpriseLocalDSFilePath(); });
}

// The files chosen on the main thread are copied with the service. Without a service, the flag is
// cleared on the main queue so that later choices work.
void CEnterpriseLocalDSUpdateViewController::GetEnterpriseLocalDSFilePath() {
    std::vector<std::shared_ptr<CDataFileObj>> files;
    std::shared_ptr<CEnterpriseDataUpdate> update;
    int32_t enterprise = 0;
    dispatchMainQueueSync([&] {
        files = _arDldatafile;
        update = _localdsupdate;
        enterprise = _nEnterprisenumber;
    });
    MainThreadHold self(me());
    if (!update) {
        dispatchMainQueueAsync([self] { self->m_fetching = false; });
        return;
    }
    beginProgressViewPanel("数据加载");
    bool ended = false;
    bool addressMissing = false;
    std::vector<std::shared_ptr<CDataFileObj>> kept;
    // Addresses are fetched one file at a time. For example, with three files where the second
    // comes back without an address, the other two are kept and one alert follows. Any failed
    // request stops the loop.
    for (const auto& file : files) {
        std::shared_ptr<NSError> error;
        update->setMaskOffProgressView(true);
        const int32_t result = update->GetEnterpriseLocalDSFilePath(enterprise, file, &error);
        update->setMaskOffProgressView(false);
        if (result == GatewayResultCode::kSuccess) {
            // A file the server gave no address for cannot be downloaded; the others still are,
            // and the person is told that an address could not be had.
            if (file->szDownloadpath().value_or("").empty()) {
                addressMissing = true;
                continue;
            }
            kept.push_back(file);
            continue;
        }
        // A not-completed request stops the loop without a message. A server error shows the
        // server's text, or kAddressFailed when there is no error object.
        if (result == GatewayResultCode::kServerError) {
            const std::string message = error ? error->domain() : kAddressFailed;
            dispatchMainQueueAsync([message] { UIAlertViewExtend::showErrorMsg(message); });
        } else if (result != GatewayResultCode::kNotCompleted) {
            dispatchMainQueueAsync([] { UIAlertViewExtend::showErrorMsg(kAddressFailed); });
        }
        ended = true;
        break;
    }
    endProgressViewPanel();
    // The missing-address alert is skipped after a failure, so a failed fetch shows only one
    // alert.
    if (addressMissing && !ended)
        dispatchMainQueueAsync([] { UIAlertViewExtend::showErrorMsg(kAddressFailed); });
    // When something was kept, the list is narrowed to files with addresses. Setting step 1 and
    // calling the dismissal handler with index 1 starts the duplicate check without asking the
    // person first.
    dispatchMainQueueAsync([self, ended, kept] {
        if (ended || kept.empty()) {
            self->m_fetching = false;
            self->_arDldatafile.clear();
            return;
        }
        self->_arDldatafile = kept;
        self->_nAlertviewdowhat = 1;
        self->alertViewDidDismissWithButtonIndex(1);
    });
}

// Only index 1 with step 1 or 2 acts, so a dismissal after step 3 or before any fetch queues
// nothing. Step 1 clears the remembered GUID lists for a fresh choice; step 2 keeps them for
// answer to clear.
void CEnterpriseLocalDSUpdateViewController::alertViewDidDismissWithButtonIndex(int index) {
    if (index != 1) return;
    const int what = _nAlertviewdowhat;
    if (what != 1 && what != 2) return;
    if (what == 1) {
        _arGuiddownloadtask.clear();
        _arGuiddownloadok.clear();
    }
    m_fetching = true;
    MainThreadHold self(me());
    COperationQueueShell::AddOperationWithBlock([self, what] { self->answer(what); });
}

// The chosen files, both GUID lists and the enterprise number are copied inside a synchronous
// main-queue block, because these fields change only on the main thread.
void CEnterpriseLocalDSUpdateViewController::answer(int what) {
    std::vector<std::shared_ptr<CDataFileObj>> files;
    std::vector<std::string> tasks, done;
    int32_t enterprise = 0;
    dispatchMainQueueSync([&] {
        files = _arDldatafile;
        tasks = _arGuiddownloadtask;
        done = _arGuiddownloadok;
        enterprise = _nEnterprisenumber;
    });
    MainThreadHold self(me());
    // ask stores the duplicate ids in the running-task list or in the finished-file list and moves
    // to step 2. The question's callback holds only a weak pointer, so an answer after the screen
    // is gone does nothing.
    auto ask = [self](std::vector<std::string> ids, bool running) {
        dispatchMainQueueAsync([self, ids, running] {
            (running ? self->_arGuiddownloadtask : self->_arGuiddownloadok) = ids;
            self->_nAlertviewdowhat = 2;
            // The question holds the screen until it is answered.
            self->m_fetching = false;
            std::weak_ptr<CEnterpriseLocalDSUpdateViewController> weak = self.get();
            CAlertView::InitWithAlertView("询问", running ? kAskAgainTask : kAskAgainFile, "取消",
                                          {"确定"}, [weak](int index) {
                                              if (auto me = weak.lock())
                                                  me->alertViewDidDismissWithButtonIndex(index);
                                          });
        });
    };
    // Step 1 asks first about downloads that are already running, then about finished files. It
    // queues nothing until the person answers.
    if (what == 1) {
        auto running = CEntDSDataExpand::ExistSameDownloadTasksForEnterpriseDataSourceUpdate(files);
        if (running && !running->empty()) {
            ask(*running, true);
            return;
        }
        auto finished = CEntDSDataExpand::ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
            enterprise, files);
        if (!finished.empty()) {
            ask(finished, false);
            return;
        }
    } else if (auto transfer = CTransferServices::shared()) {
        auto cleared = std::make_shared<DispatchSemaphore>(0);
        auto signal = [cleared](bool) { cleared->signal(); };
        if (!tasks.empty()) {
            transfer->clearExistSameDownloadingIndexWithGUIDs(tasks, signal);
            cleared->wait();
            transfer->clearExistSameDownloadFinishedFilesWithGUIDs(tasks, signal);
            cleared->wait();
        } else if (!done.empty()) {
            transfer->clearExistSameDownloadFinishedFilesWithGUIDs(done, signal);
            cleared->wait();
        }
    }
    // The downloads are queued through a new service object, with the screen as delegate.
    std::make_shared<CEnterpriseDataUpdate>()->AddEnterpriseOfflineDataFileDownloadIndex(
        enterprise, files, self.get());
    // Step 3 makes any later dismissal do nothing, and the cleared flag allows a new choice.
    dispatchMainQueueAsync([self] {
        self->_nAlertviewdowhat = 3;
        self->m_fetching = false;
    });
}

// The screen leaves the manager before the service is asked to stop, whether or not it then
// leaves. If the service refuses to stop, the screen stays.
void CEnterpriseLocalDSUpdateViewController::barLeftBtnClick(Object*) {
    removeDownloadDelegate();
    if (_localdsupdate && !_localdsupdate->terminateService()) return;
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

// A tap on the progress panel asks the service to stop; its answer is not used.
void CEnterpriseLocalDSUpdateViewController::touchProgressViewPanel(CProgressViewPanel&) {
    if (_localdsupdate) _localdsupdate->terminateService();
}

// --- The table ---------------------------------------------------------------------------------

int CEnterpriseLocalDSUpdateViewController::numberOfRowsInSection(UITableView&, int) {
    // Zero rows without a check output.
    return static_cast<int>(rows().size());
}

std::shared_ptr<UITableViewCell> CEnterpriseLocalDSUpdateViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    // Cells are reused under the identifier "cell", and a new one is made when none can be reused.
    auto cell =
        std::dynamic_pointer_cast<CEntDSDataCell>(table.dequeueReusableCellWithIdentifier("cell"));
    if (!cell) cell = std::make_shared<CEntDSDataCell>("cell");
    // A row out of range or a null row gets the cell without new texts.
    if (path.row() < 0 || path.row() >= static_cast<int>(rows().size()) ||
        !rows()[static_cast<size_t>(path.row())])
        return cell;
    const auto& row = *rows()[static_cast<size_t>(path.row())];
    cell->titleLable()->setText(cellOf(row, kLocalDSName));
    cell->dateLable()->setText(cellOf(row, kLocalDSDate));
    // The empty-data note is shown only when the row's empty cell reads as true to localDSTrue.
    cell->abnormalInfoLable()->setText(localDSTrue(cellOf(row, kLocalDSEmpty)) ? kEmptyData : "");
    const std::string status = cellOf(row, kLocalDSStatus);
    // An empty status shows state 4. Otherwise the status is parsed as decimal, and text that is
    // not a number parses as 0.
    const uint32_t state =
        status.empty() ? 4u : static_cast<uint32_t>(std::strtoul(status.c_str(), nullptr, 10));
    // The progress is reset before the state is set, so a reused cell does not keep another row's
    // progress.
    cell->progressView()->setProcessRate(0);
    cell->setDownloadState(state);
    return cell;
}

double CEnterpriseLocalDSUpdateViewController::heightForRowAtIndexPath(UITableView&,
                                                                       const NSIndexPath&) {
    return CEntDSDataCell::kRowHeight;
}
