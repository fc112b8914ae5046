/*
 * Shows unfinished downloads as a table whose cells are kept in m_arCell, and follows the download
 * manager while the screen is in the centre. Moving in snapshots each operation off the main
 * thread. A cell is built for each on the main queue and attached as that operation's delegate,
 * and the controller registers with the manager. Moving out undoes both. State reports pass
 * through the rest gate to applyState, which asks rowMoveForState whether to show, move or remove
 * the row. Progress reports go straight to the matching cell.
 */
#include "CDownloadingController.h"
#include "MainThreadHold.h"

#include "CAlertView.h"
#include "CContext.h"
#include "CDispatchHelpers.h"
#include "UIColor.h"
#include "UIColorExtend.h"

// Waiting places the row before the first stopped or failed row. Stopped places it before the
// first failed row after it. Failed sends it to the end. Finished or deleted removes it, and any
// other state leaves it in place. Example: states {downloading, waiting, stopped, failed} and row
// 3 becoming waiting gives to = 2.
CDownloadingController::RowMove CDownloadingController::rowMoveForState(
    const std::vector<uint32_t>& states, size_t row, uint32_t state) {
    RowMove move;
    move.to = row;
    // A row outside the list returns at once with to equal to row.
    if (row >= states.size()) return move;
    const size_t count = states.size();
    auto placeBefore = [&](size_t start, std::initializer_list<uint32_t> anchors) {
        move.kind = RowMove::kMove;
        for (size_t i = start; i < count; ++i) {
            if (i == row) continue;
            if (std::find(anchors.begin(), anchors.end(), states[i]) != anchors.end()) {
                // Indexes after the row shift down by one once the row is taken out. Example: row
                // 1 with its anchor at 3 gives to = 2.
                move.to = i < row ? i : i - 1;
                return;
            }
        }
        // When no anchor is found, the row goes to the last index, which is the end of the list
        // after removal.
        move.to = count - 1;
    };
    switch (state) {
        case kDownloadItemWaiting:
            placeBefore(0, {kDownloadItemStopped, kDownloadItemFailed});
            break;
        case kDownloadItemStopped:
            // Searches only after the row. A stopped row with no failed row after it goes to the
            // end.
            placeBefore(row + 1, {kDownloadItemFailed});
            break;
        case kDownloadItemFailed:
            placeBefore(count, {});
            break;
        case kDownloadItemFinished:
        case kDownloadItemDeleted:
            move.kind = RowMove::kRemove;
            break;
        default:
            move.kind = RowMove::kShow;
            break;
    }
    return move;
}

// The status images are loaded once and shared with every cell.
CDownloadingController::CDownloadingController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)),
      m_arStatusimg(CDownloadingTableViewCell::statusImages()) {
    // Every row can be deleted by a swipe.
    UITableViewDataSource::setResponds({UITableViewDataSourceOp::CommitEditingStyle});
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    UITableViewDelegate::OptionalMethods<UIScrollViewDelegateOp>::setResponds(
        {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::WillBeginDragging,
         UIScrollViewDelegateOp::DidEndDragging, UIScrollViewDelegateOp::DidEndDecelerating});
}

CDownloadingController::~CDownloadingController() {
    m_gate->close();
}

std::shared_ptr<CDownloadingController> CDownloadingController::me() {
    return std::static_pointer_cast<CDownloadingController>(self());
}

void CDownloadingController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createCustomTableView(CustomTableViewPlain);
    if (m_ctable) {
        m_ctable->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
        m_ctable->setBackgroundColor(UIColor::whiteColor());
    }
}

// If the controller is already observing, nothing happens, so cells are not duplicated and the
// delegate is not added twice. The flag is set before the hop so that InitCellOnMainThread accepts
// the cells.
void CDownloadingController::viewControllerDidMoveRightToCenter() {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager || m_observing) return;
    view();
    m_observing = true;
    m_gate->reopen();
    MainThreadHold self(me());
    // Each cell is queued to the main queue during the enumeration. The reload is queued after all
    // of them.
    dispatchGlobalQueueAsync([manager, self] {
        manager->enumDownloadingIndex(
            [&](size_t, const std::shared_ptr<CDownloadOperation>& operation, bool&) {
                // A snapshot of the row with its sizes, taken on the manager's list guard.
                const auto& row = operation->mi();
                auto mi = std::make_shared<CMessageInstanceObj>();
                mi->setSzTitle(row->szTitle());
                mi->setSzExtendid(row->szExtendid());
                mi->setSzContent(row->szContent());
                mi->setNReadstatus(row->nReadstatus());
                mi->setNTargettype(row->nTargettype());
                mi->setNEnterprisenumber(row->nEnterprisenumber());
                // The total size goes into nSender and the received size into nReceiver, both cast
                // to int32_t.
                mi->setNSender(static_cast<int32_t>(operation->totalSize()));
                mi->setNReceiver(static_cast<int32_t>(operation->currentSize()));
                dispatchMainQueueAsync(
                    [self, mi, operation] { self->InitCellOnMainThread(mi, operation); });
            });
        // Registers after the snapshot. A report for an item whose cell is not built yet finds no
        // cell in applyState and is ignored.
        manager->addDownloadManagerDelegate(self.get());
        dispatchMainQueueAsync([self] {
            if (auto table = self->customTable()) table->reloadData();
        });
    });
}

void CDownloadingController::InitCellOnMainThread(
    const std::shared_ptr<CMessageInstanceObj>& mi,
    const std::shared_ptr<CDownloadOperation>& operation) {
    // Drops cells that arrive after the screen has left.
    if (!m_observing) return;
    auto cell = std::make_shared<CDownloadingTableViewCell>("cell");
    m_arCell.push_back(cell);
    cell->setM_arStatusimg(m_arStatusimg);
    // As the operation's delegate, the cell gets that operation's reports directly.
    if (operation) operation->addOperationDelegate(cell);
    cell->ExchangeDownloadStatusFromMessageInstance(*mi);
}

// Returns the first cell whose extend id matches, or null if none does.
std::shared_ptr<CDownloadingTableViewCell> CDownloadingController::FindHttpItemCellByExtendid(
    const std::string& extendid) const {
    for (const auto& cell : m_arCell)
        if (cell->m_extendid() == extendid) return cell;
    return nullptr;
}

// Unregisters and detaches the cells off the main thread. The block works on a copy of m_arCell,
// not on the member, which the main thread keeps changing.
void CDownloadingController::viewControllerDidMoveCenterToRight() {
    if (!m_observing) return;
    m_observing = false;
    m_gate->close();
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return;
    MainThreadHold self(me());
    auto cells = m_arCell;
    dispatchOffMainThread([manager, self, cells] {
        manager->removeDownloadManagerDelegate(self.get());
        manager->enumDownloadingIndex(
            [&](size_t, const std::shared_ptr<CDownloadOperation>& operation, bool&) {
                // An operation without an extend id compares as an empty string. Only cells with
                // the same id are detached.
                const std::string id = operation->mi()->szExtendid().value_or("");
                for (const auto& cell : cells)
                    if (cell->m_extendid() == id) operation->removeOperationDelegate(cell);
            });
    });
}

void CDownloadingController::exchangeManager(CDownloadManager&,
                                             const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item) return;
    // Waits on the gate's queue, not on the manager's notification queue, which the main
    // thread may wait for (adding or removing a delegate) while only it can end a rest.
    std::weak_ptr<CDownloadingController> weak = me();
    // The id and state are copied into the block by value; the item itself is not captured.
    const std::string id = item->extendID();
    const uint32_t state = item->operationType();
    m_gate->afterRest([weak, id, state] {
        MainThreadHold self(weak.lock());
        if (self) dispatchMainQueueAsync([self, id, state] { self->applyState(id, state); });
    });
}

void CDownloadingController::applyState(const std::string& extendid, uint32_t state) {
    auto cell = FindHttpItemCellByExtendid(extendid);
    auto table = customTable();
    // Ignores reports with no matching cell and reports that come before the table exists.
    if (!cell || !table) return;
    size_t row = 0;
    std::vector<uint32_t> states;
    for (size_t i = 0; i < m_arCell.size(); ++i) {
        states.push_back(m_arCell[i]->m_nStatus());
        if (m_arCell[i] == cell) row = i;
    }
    const RowMove move = rowMoveForState(states, row, state);
    // A removed cell keeps its old status, because the status is not set on this path.
    if (move.kind == RowMove::kRemove) {
        m_arCell.erase(m_arCell.begin() + static_cast<long>(row));
        table->beginUpdates();
        table->deleteRowsAtIndexPaths({NSIndexPath(0, int(row))}, UITableViewRowAnimation::Fade);
        table->endUpdates();
        return;
    }
    // The status is set before the early return, so a row that is shown in place or not moved
    // still gets its new status.
    cell->SetDownLoadStatus(state);
    if (move.kind != RowMove::kMove || move.to == row) return;
    // Erases, then inserts at move.to, which rowMoveForState counted after the removal. The table
    // does the same delete and insert in one update.
    m_arCell.erase(m_arCell.begin() + static_cast<long>(row));
    m_arCell.insert(m_arCell.begin() + static_cast<long>(move.to), cell);
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({NSIndexPath(0, int(row))}, UITableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({NSIndexPath(0, int(move.to))}, UITableViewRowAnimation::Fade);
    table->endUpdates();
}

void CDownloadingController::refreshDownloadOperationItemPercent(
    const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item) return;
    MainThreadHold self(me());
    // Progress does not wait on the gate. A report for an item with no cell changes nothing.
    dispatchMainQueueAsync([self, item] {
        if (auto cell = self->FindHttpItemCellByExtendid(item->extendID()))
            cell->applyPercent(item->totalSize(), item->writtenSize());
    });
}

void CDownloadingController::CellImageButtonClick(CDownloadingTableViewCell& cell) {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return;
    const uint32_t state = cell.m_nStatus();
    // Downloading or waiting stops the download. Stopped or failed restarts it from the cell's
    // title and URL, unless the app is offline, in which case only an alert is shown. Any other
    // state does nothing, and both results are ignored.
    if (state == kDownloadItemDownloading || state == kDownloadItemWaiting) {
        manager->stopDownloadingIndexsWithURLs({cell.m_szContent()}, me(),
                                               [](const std::vector<std::string>&) {});
    } else if (state == kDownloadItemStopped || state == kDownloadItemFailed) {
        auto context = CContext::GetContext();
        if (context && context->m_bIsoffline()) {
            UIAlertViewExtend::showInfoMsg(kOfflineRestart);
            return;
        }
        manager->addDownloadTaskWithTaskName(cell.m_title()->text(), cell.m_szContent(), me(),
                                             [](bool) {});
    }
}

int CDownloadingController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(m_arCell.size());
}

std::shared_ptr<UITableViewCell> CDownloadingController::cellForRowAtIndexPath(
    UITableView&, const NSIndexPath& path) {
    // Returns a blank cell for a row outside the list.
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arCell.size()))
        return std::make_shared<UITableViewCell>();
    return m_arCell[static_cast<size_t>(path.row())];
}

double CDownloadingController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return CDownloadingTableViewCell::kRowHeight;
}

void CDownloadingController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arCell.size())) return;
    // A row tap acts the same as the cell's image button.
    CellImageButtonClick(*m_arCell[static_cast<size_t>(path.row())]);
}

void CDownloadingController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                                                const NSIndexPath& path) {
    if (style != UITableViewCellEditingStyle::Delete) return;
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arCell.size())) return;
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return;
    // The row goes when the manager reports the deletion.
    manager->deleteDownloadingIndexWithGUIDs(
        {m_arCell[static_cast<size_t>(path.row())]->m_extendid()},
        [](const std::vector<std::string>&) {});
}

void CDownloadingController::scrollViewDidScroll(UIScrollView& scrollView) {
    CTableViewBaseViewController::scrollViewDidScroll(scrollView);
}

void CDownloadingController::scrollViewWillBeginDragging(UIScrollView&) {
    // Dragging marks the table as moving. It is marked at rest when the drag ends without
    // deceleration, or when deceleration ends.
    m_gate->publish(false);
}

void CDownloadingController::scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) {
    CTableViewBaseViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (!decelerate) m_gate->publish(true);
}

void CDownloadingController::scrollViewDidEndDecelerating(UIScrollView&) {
    m_gate->publish(true);
}
