/*
 * Runs the sending list, whose rows are the CSendQueueSendingViewCell objects in m_arCell, each
 * keyed by its item's extend id. On attach every queued item is snapshotted off the main thread
 * and added as a row, and one relay object is registered with the queue for status and
 * progress-panel calls. Status changes wait on m_gate until the table is at rest, then run on the
 * main thread. There rowMoveForStatus or rowOrderForAllStatus, pure functions over the states the
 * rows show, decide how m_arCell is reordered and how the table is updated. Menu operations go to
 * the queue by key, and detaching removes every relay again off the main thread.
 */
#include "CSendQueueSendingViewController.h"
#include "MainThreadHold.h"

#include <algorithm>

#include "CAlertView.h"
#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CQueueDictionary.h"
#include "CRichTextKv.h"
#include "CSwitchViewParamForRT.h"
#include "KeyedArchive.h"
#include "Text.h"
#include "UIColor.h"
#include "UIColorExtend.h"

namespace {

// What the row of an item says while it is kept for the user; nothing in other states. Reads
// the submission's folder: off the main thread.
std::optional<std::string> keptSummaryOf(const CMessageInstanceObj& mi, int32_t state) {
    // Other states give nothing, so applyStatus leaves a cell's stored kept summary as it was.
    // Without a manager the reason falls back to Refused.
    if (state != kSendItemRefused) return std::nullopt;
    auto manager = CSendQueueManager::getSendQueueManager();
    return CSendQueueSendingViewCell::keptSummaryFor(manager ? manager->keptReasonOf(mi)
                                                             : CSendKeptReason::Refused);
}

// Whether a shown state is one of the listed states.
bool sendingListShows(uint32_t shown, std::initializer_list<uint32_t> states) {
    return std::find(states.begin(), states.end(), shown) != states.end();
}

// The index, in the list after the row leaves it, of the place before the anchor row; the end
// without an anchor.
size_t sendingListPlaceBefore(std::optional<size_t> anchor, size_t from, size_t count) {
    // Indices are counted after the row is taken out. For example, with count 5 and the row
    // leaving index 3: anchor 1 stays 1, anchor 4 becomes 3, and no anchor gives 4, the last slot.
    // Callers pass a row below count, so count is never 0 here.
    if (!anchor) return count - 1;
    return *anchor < from ? *anchor : *anchor - 1;
}

// What the queue holds of the list: it forwards to the list while the list exists, so the
// queue's threads never hold the screen itself.
class CSendQueueListRelay : public CSendQueueManagerDelegate,
                            public CSendQueueProgressViewDelegate {
public:
    // Each callback is dropped once the list is gone, because only a weak reference is kept.
    explicit CSendQueueListRelay(std::weak_ptr<CSendQueueSendingViewController> list)
        : m_list(std::move(list)) {}
    void exchangeManagerSendItemStatus(CSendQueueManager& manager,
                                       const std::shared_ptr<CSendItem>& item,
                                       int32_t state) override {
        MainThreadHold list(m_list.lock());
        if (list) list->exchangeManagerSendItemStatus(manager, item, state);
    }
    void exchangeManagerAllSendItemStatus(CSendQueueManager& manager, uint32_t from,
                                          uint32_t to) override {
        MainThreadHold list(m_list.lock());
        if (list) list->exchangeManagerAllSendItemStatus(manager, from, to);
    }
    void sendQueueBeginProgressView(CSendQueueManager& manager, const std::string& name) override {
        MainThreadHold list(m_list.lock());
        if (list) list->sendQueueBeginProgressView(manager, name);
    }
    void sendQueueEndProgressView() override {
        MainThreadHold list(m_list.lock());
        if (list) list->sendQueueEndProgressView();
    }

private:
    std::weak_ptr<CSendQueueSendingViewController> m_list;
};

using SendQueueCellList = std::vector<std::shared_ptr<CSendQueueSendingViewCell>>;

}  // namespace

// Decides from the shown states alone what one row does when its item enters a state. A row out of
// range returns the move as constructed. Groups are kept top to bottom as first/waiting, then
// stopped, failed and kept (refused) rows.
CSendQueueSendingViewController::RowMove CSendQueueSendingViewController::rowMoveForStatus(
    const std::vector<uint32_t>& shown, size_t row, uint32_t state) {
    RowMove move;
    if (row >= shown.size()) return move;
    move.from = row;
    move.to = row;
    move.shown = shown[row];
    // from and to start equal, so a move whose anchor is the row itself stays in place.
    const size_t count = shown.size();
    // The first row (from `start`) showing one of the states, the moving row taken with the
    // look it gets.
    auto firstShowing = [&](std::initializer_list<uint32_t> states, uint32_t own,
                            size_t start) -> std::optional<size_t> {
        // The moving row is judged by the state it is about to show, so it can find itself as the
        // anchor.
        for (size_t i = start; i < count; ++i)
            if (sendingListShows(i == row ? own : shown[i], states)) return i;
        return std::nullopt;
    };
    auto moveBefore = [&](std::optional<size_t> anchor) {
        move.kind = RowMove::kMove;
        // An anchor at the row means it already heads its group and stays; otherwise it goes just
        // before the anchor.
        move.to = anchor && *anchor == row ? row : sendingListPlaceBefore(anchor, row, count);
    };
    switch (state) {
        case kSendItemSent:
        case kSendItemDeleted:
            // Sent and deleted items leave the list.
            move.kind = RowMove::kRemove;
            return move;
        case kSendItemSending:
        case kSendItemInterrupted:
            // Sending and interrupted rows only change their look and keep their place.
            move.kind = RowMove::kShow;
            move.shown = state;
            return move;
        case kSendItemWaiting:
            // An interrupted row going back to waiting jumps to the top.
            if (shown[row] == kSendItemInterrupted) {
                move.kind = RowMove::kMove;
                move.to = 0;
            } else if (shown[row] == kSendItemWaiting) {
                moveBefore(firstShowing({kSendItemWaiting, kSendItemFirst}, kSendItemWaiting, 0));
            } else {
                // Coming from stopped, failed or kept, the row asks applyStatus to re-add its item
                // relay. It moves before the first stopped, failed or kept row. Example: shown
                // {Sending, Waiting, Stopped, Failed} with row 2 becoming waiting: the anchor is
                // 3, and the place is 3 - 1 = 2, so it stays in front of the failed row.
                move.reRegister = true;
                move.shown = kSendItemWaiting;
                moveBefore(firstShowing({kSendItemStopped, kSendItemFailed, kSendItemRefused},
                                        kSendItemWaiting, 0));
            }
            return move;
        case kSendItemStopped:
            move.shown = state;
            // A stopped row goes in front of the failed and kept rows.
            moveBefore(firstShowing({kSendItemFailed, kSendItemRefused}, state, 0));
            return move;
        case kSendItemFailed:
            move.shown = state;
            // The search starts below the row, so kept rows above it are not taken as its anchor.
            moveBefore(firstShowing({kSendItemRefused}, state, row + 1));
            return move;
        case kSendItemRefused:
            move.shown = state;
            // Kept rows go to the end of the list.
            moveBefore(std::nullopt);
            return move;
        case kSendItemFirst:
            move.shown = state;
            // A first row goes before every waiting, stopped, failed and kept row. Since it counts
            // itself, it stays where it is when nothing of those states lies above it.
            moveBefore(firstShowing({kSendItemWaiting, kSendItemFirst, kSendItemStopped,
                                     kSendItemFailed, kSendItemRefused},
                                    state, 0));
            return move;
        default:
            return move;
    }
}

// Returns the new order as old indices, and in shownAfter the state each position will show. Only
// failed-to-waiting reorders anything; for any other pair the order is the identity and shownAfter
// equals shown.
std::vector<size_t> CSendQueueSendingViewController::rowOrderForAllStatus(
    const std::vector<uint32_t>& shown, uint32_t from, uint32_t to,
    std::vector<uint32_t>* shownAfter) {
    std::vector<size_t> order;
    std::vector<size_t> moved;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (from == kSendItemFailed && to == kSendItemWaiting && shown[i] == kSendItemFailed)
            moved.push_back(i);
        else
            order.push_back(i);
    }
    // Failed rows keep their relative order and are inserted before the first remaining row that
    // is not sending, first, waiting or interrupted, or at the end if there is none. Example:
    // {Sending, Stopped, Failed, Waiting} gives order {0, 2, 1, 3} and shownAfter {Sending,
    // Waiting, Stopped, Waiting}.
    if (!moved.empty()) {
        auto at = std::find_if(order.begin(), order.end(), [&](size_t i) {
            return !sendingListShows(shown[i], {kSendItemSending, kSendItemFirst, kSendItemWaiting,
                                                kSendItemInterrupted});
        });
        order.insert(at, moved.begin(), moved.end());
    }
    if (shownAfter) {
        shownAfter->clear();
        for (size_t i : order)
            shownAfter->push_back(
                std::find(moved.begin(), moved.end(), i) != moved.end() ? to : shown[i]);
    }
    return order;
}

// Maps a queue operation name to the panel's text; any other name gives an empty string, and no
// panel is shown for it.
std::string CSendQueueSendingViewController::progressTextForOperation(const std::string& name) {
    if (name == "resend:delegate:asyncComplete:") return "正在重新发送处理,请稍候！";
    if (name == "stop:delegate:asyncComplete:") return "正在暂停发送项,请稍候！";
    if (name == "upPriority:delegate:asyncComplete:") return "正在优先发送处理,请稍候！";
    if (name == "delete:delegate:asyncComplete:") return "正在删除发送项,请稍候！";
    return {};
}

std::string CSendQueueSendingViewController::previewPath(const std::string& userPath,
                                                         int32_t enterprise,
                                                         const std::string& name) {
    // Fills the pattern in order: userPath/ent/<enterprise>/historyaffair/<name>/<name>.prekv.
    return text::stringWithFormat(
        "%@/%@/%i/%@/%@/%@.%@", {Value(userPath), Value("ent"), Value(enterprise),
                                 Value("historyaffair"), Value(name), Value(name), Value("prekv")});
}

CSendQueueSendingViewController::CSendQueueSendingViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Declares which optional table and scroll delegate methods this list answers; the scroll ones
    // keep m_gate informed of whether the table rests.
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    UITableViewDelegate::OptionalMethods<UIScrollViewDelegateOp>::setResponds(
        {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::WillBeginDragging,
         UIScrollViewDelegateOp::DidEndDragging, UIScrollViewDelegateOp::DidEndDecelerating});
    CSendQueueSendingViewCellDelegate::setResponds(
        {CSendQueueSendingViewCellDelegateOp::ScrollingToState});
}

CSendQueueSendingViewController::~CSendQueueSendingViewController() {
    // The gate is shut when the list goes away, as it is on detach.
    m_gate->close();
}

std::shared_ptr<CSendQueueSendingViewController> CSendQueueSendingViewController::me() {
    return std::static_pointer_cast<CSendQueueSendingViewController>(self());
}

bool CSendQueueSendingViewController::isOffline() {
    auto context = CContext::GetContext();
    // Without a context the app counts as online.
    return context && context->m_bIsoffline();
}

void CSendQueueSendingViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    m_table = std::make_shared<CCustomBaseTableView>(view()->bounds(), UITableViewStyle::Plain);
    m_table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                 UIViewAutoresizingFlexibleHeight);
    m_table->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
    m_table->setBackgroundColor(UIColor::whiteColor());
    MainThreadHold self(me());
    m_table->setDataSource(std::weak_ptr<UITableViewDataSource>(self.get()));
    m_table->setDelegate(std::shared_ptr<CCustomBaseTableViewDelegate>(self.get()));
    // One relay object serves as both the queue delegate and the progress-panel delegate.
    auto relay = std::make_shared<CSendQueueListRelay>(self.get());
    m_managerRelay = relay;
    m_progressRelay = relay;
    view()->addSubview(m_table);
}

void CSendQueueSendingViewController::publishRest() {
    if (!m_table) return;
    // The table rests only when it is not tracking, dragging or decelerating.
    m_gate->publish(!m_table->isTracking() && !m_table->isDragging() && !m_table->isDecelerating());
}

// --- Attaching and detaching -------------------------------------------------------------------

void CSendQueueSendingViewController::viewControllerDidMoveRightToCenter() {
    auto manager = CSendQueueManager::getSendQueueManager();
    // m_attached makes a second attach while attached do nothing.
    if (!manager || m_attached) return;
    // Called for loading the view, so that m_table exists before the first row arrives.
    view();
    m_attached = true;
    m_gate->reopen();
    MainThreadHold self(me());
    auto relay = m_managerRelay;
    // Each row is snapshotted inside the queue's enumeration and posted separately. The relay is
    // registered only after the enumeration. The final reloadData is posted last, so the serial
    // main queue runs it after every addRowForItem.
    dispatchGlobalQueueAsync([manager, self, relay] {
        manager->enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
            // The item's fields are read here, under the queue's list lock; they keep
            // changing on the queue's threads.
            const auto& mi = item->mi();
            RowSnapshot row{
                mi->extendid(), mi->szTitle().value_or(""), item->currentSendingFile().value_or(""),
                static_cast<uint32_t>(mi->nReadstatus()), keptSummaryOf(*mi, mi->nReadstatus())};
            dispatchMainQueueAsync([self, item, row] { self->addRowForItem(item, row); });
        });
        manager->addSendQueueManagerDelegate(relay);
        dispatchMainQueueAsync([self] {
            if (self->m_table) self->m_table->reloadData();
        });
    });
}

void CSendQueueSendingViewController::addRowForItem(const std::shared_ptr<CSendItem>& item,
                                                    const RowSnapshot& row) {
    // A row that arrives after a detach is dropped.
    if (!m_attached) return;
    auto cell = CSendQueueSendingViewCell::cellWithReuseIdentifier("cell");
    cell->setDelegate(std::weak_ptr<CSendQueueSendingViewCellDelegate>(me()));
    cell->setParentTableView(std::weak_ptr<UITableView>(m_table));
    cell->setExtedid(row.extendid);
    cell->setRate(0);
    cell->setTitle(row.title);
    cell->setSummary(row.sendingFile);
    // The kept summary goes in before the state, which is what lets state 6 show it.
    if (row.keptSummary) cell->setKeptSummary(*row.keptSummary);
    cell->setSendStatusType(row.state);
    // From here the item reports its progress to this row through the cell's relay.
    item->addSendItemDelegate(cell->itemRelay());
    m_arCell.push_back(cell);
}

void CSendQueueSendingViewController::viewControllerDidMoveCenterToRight() {
    // Detaching twice does nothing. m_arCell keeps its rows; only the registrations are undone.
    if (!m_attached) return;
    m_attached = false;
    m_gate->close();
    auto manager = CSendQueueManager::getSendQueueManager();
    if (!manager) return;
    auto cells = m_arCell;
    MainThreadHold self(me());
    auto relay = m_managerRelay;
    // The queue delegate is removed first. Then, for each queued item, the relay of every cell
    // whose key matches is removed from it; this runs on a global queue.
    dispatchGlobalQueueAsync([manager, relay,
                              cells = MainThreadHold<SendQueueCellList>(
                                  std::make_shared<SendQueueCellList>(std::move(cells)))] {
        manager->removeSendQueueManagerDelegate(relay);
        manager->enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
            for (const auto& cell : *cells)
                if (cell->extedid() == item->mi()->extendid())
                    item->removeSendItemDelegate(cell->itemRelay());
        });
    });
}

// --- The queue's callbacks ----------------------------------------------------------------------

// The change waits on the gate's queue until the table rests, never on the caller's thread:
// that may be the main thread (a resumed queue tells its delegates in place), which alone ends
// a rest, or the queue's notification thread, which the main thread may wait for.
void CSendQueueSendingViewController::exchangeManagerSendItemStatus(
    CSendQueueManager&, const std::shared_ptr<CSendItem>& item, int32_t state) {
    std::weak_ptr<CSendQueueSendingViewController> weak = me();
    // The key is read on the calling thread. The kept summary is computed inside the gate's job,
    // off the main thread, and the row change itself is applied on the main queue.
    const _GUID extendid = item->mi()->extendid();
    m_gate->afterRest([weak, item, extendid, state] {
        MainThreadHold self(weak.lock());
        if (!self) return;
        const std::optional<std::string> kept = keptSummaryOf(*item->mi(), state);
        dispatchMainQueueAsync([self, item, extendid, state, kept] {
            self->applyStatus(item, extendid, static_cast<uint32_t>(state), kept);
        });
    });
}

void CSendQueueSendingViewController::exchangeManagerAllSendItemStatus(CSendQueueManager&,
                                                                       uint32_t from, uint32_t to) {
    std::weak_ptr<CSendQueueSendingViewController> weak = me();
    // The same gate path as single changes, so a bulk change never runs ahead of earlier queued
    // ones.
    m_gate->afterRest([weak, from, to] {
        MainThreadHold self(weak.lock());
        if (self) dispatchMainQueueAsync([self, from, to] { self->applyAllStatus(from, to); });
    });
}

std::optional<size_t> CSendQueueSendingViewController::rowOf(const _GUID& extendid) const {
    // Linear search by extend id; nothing when the item has no row.
    for (size_t i = 0; i < m_arCell.size(); ++i)
        if (m_arCell[i]->extedid() == extendid) return i;
    return std::nullopt;
}

bool CSendQueueSendingViewController::rowVisible(size_t row) {
    if (!m_table) return false;
    // Compares only the row, since the table has a single section.
    for (const auto& path : m_table->indexPathsForVisibleRows())
        if (path.row() == static_cast<int>(row)) return true;
    return false;
}

void CSendQueueSendingViewController::applyStatus(const std::shared_ptr<CSendItem>& item,
                                                  const _GUID& extendid, uint32_t state,
                                                  const std::optional<std::string>& keptSummary) {
    auto row = rowOf(extendid);
    // A change for an item without a row is ignored.
    if (!row || !m_table) return;
    // Stored before any setSendStatusType below, so a row entering state 6 shows it.
    if (keptSummary) m_arCell[*row]->setKeptSummary(*keptSummary);
    std::vector<uint32_t> shown;
    for (const auto& cell : m_arCell) shown.push_back(cell->sendStatusType());
    const RowMove move = rowMoveForStatus(shown, *row, state);
    auto cell = m_arCell[*row];
    switch (move.kind) {
        case RowMove::kNone:
            return;
        case RowMove::kShow:
            cell->setSendStatusType(move.shown);
            return;
        case RowMove::kRemove: {
            m_table->setUserInteractionEnabled(false);
            // Visibility is read before the erase, while the index still names this row.
            const bool visible = rowVisible(*row);
            m_arCell.erase(m_arCell.begin() + static_cast<long>(*row));
            // The open-menu cell is forgotten if it is the one removed.
            if (m_curUnfoldCell.lock() == cell) m_curUnfoldCell.reset();
            // A visible row fades out; otherwise the whole table reloads. Interaction stays off
            // during the update.
            if (visible) {
                m_table->beginUpdates();
                m_table->deleteRowsAtIndexPaths({NSIndexPath(0, int(*row))},
                                                UITableViewRowAnimation::Fade);
                m_table->endUpdates();
            } else {
                m_table->reloadData();
            }
            m_table->setUserInteractionEnabled(true);
            return;
        }
        case RowMove::kMove:
            break;
    }
    // Re-adds the item relay when rowMoveForStatus asked for it.
    if (move.reRegister && item) item->addSendItemDelegate(cell->itemRelay());
    if (move.shown != cell->sendStatusType()) cell->setSendStatusType(move.shown);
    if (move.to == move.from) return;
    m_table->setUserInteractionEnabled(false);
    // last is taken before the erase; the target row is clamped to it when its visibility is
    // checked.
    const size_t last = m_arCell.size() - 1;
    const bool fromVisible = rowVisible(move.from);
    const bool toVisible = rowVisible(std::min(move.to, last));
    // Erase, then insert at move.to, which rowMoveForStatus already counted in the list without
    // the row.
    m_arCell.erase(m_arCell.begin() + static_cast<long>(move.from));
    m_arCell.insert(m_arCell.begin() + static_cast<long>(move.to), cell);
    // Animates as a delete plus an insert when either end is on screen; otherwise the table
    // reloads.
    if (fromVisible || toVisible) {
        m_table->beginUpdates();
        m_table->deleteRowsAtIndexPaths({NSIndexPath(0, int(move.from))},
                                        UITableViewRowAnimation::Fade);
        m_table->insertRowsAtIndexPaths({NSIndexPath(0, int(move.to))},
                                        UITableViewRowAnimation::Fade);
        if (fromVisible && toVisible) m_table->reloadData();
        m_table->endUpdates();
    } else {
        m_table->reloadData();
    }
    m_table->setUserInteractionEnabled(true);
}

void CSendQueueSendingViewController::applyAllStatus(uint32_t from, uint32_t to) {
    if (!m_table) return;
    std::vector<uint32_t> shown;
    for (const auto& cell : m_arCell) shown.push_back(cell->sendStatusType());
    std::vector<uint32_t> after;
    // m_arCell is rebuilt in the new order, and only cells whose shown state changes get
    // setSendStatusType; the whole table then reloads.
    const auto order = rowOrderForAllStatus(shown, from, to, &after);
    std::vector<std::shared_ptr<CSendQueueSendingViewCell>> cells;
    for (size_t i = 0; i < order.size(); ++i) {
        auto cell = m_arCell[order[i]];
        if (after[i] != cell->sendStatusType()) cell->setSendStatusType(after[i]);
        cells.push_back(cell);
    }
    m_arCell = std::move(cells);
    m_table->reloadData();
}

void CSendQueueSendingViewController::sendQueueBeginProgressView(CSendQueueManager&,
                                                                 const std::string& name) {
    // Names that progressTextForOperation does not know show no panel.
    const std::string text = progressTextForOperation(name);
    if (!text.empty()) beginProgressViewPanel(text);
}

void CSendQueueSendingViewController::sendQueueEndProgressView() {
    // Ends the panel on any end call, whatever began it.
    endProgressViewPanel();
}

// --- The user's operations -----------------------------------------------------------------------

_GUID CSendQueueSendingViewController::keyOf(const CSendQueueSendingViewCell& cell) const {
    // The key is returned only for a cell still listed; any other cell gets a value-initialised
    // _GUID.
    for (const auto& listed : m_arCell)
        if (listed.get() == &cell) return cell.extedid();
    return _GUID{};
}

void CSendQueueSendingViewController::cellTriggerOperationDel(CSendQueueSendingViewCell& cell) {
    // The completion result is ignored; progress panels arrive through m_progressRelay.
    if (auto manager = CSendQueueManager::getSendQueueManager())
        manager->deleteItem(keyOf(cell), m_progressRelay, [](bool) {});
}

void CSendQueueSendingViewController::cellTriggerOperationPrior(CSendQueueSendingViewCell& cell) {
    // Offline, prior and continue stop with a message, while delete and pause still go to the
    // queue.
    if (isOffline()) {
        UIAlertViewExtend::showInfoMsg(kOfflinePrior);
        return;
    }
    if (auto manager = CSendQueueManager::getSendQueueManager())
        manager->upPriority(keyOf(cell), m_progressRelay, [](bool) {});
}

void CSendQueueSendingViewController::cellTriggerOperationPause(CSendQueueSendingViewCell& cell) {
    if (auto manager = CSendQueueManager::getSendQueueManager())
        manager->stop(keyOf(cell), m_progressRelay, [](bool) {});
}

void CSendQueueSendingViewController::cellTriggerOperationContinue(
    CSendQueueSendingViewCell& cell) {
    if (isOffline()) {
        UIAlertViewExtend::showInfoMsg(kOfflineContinue);
        return;
    }
    if (auto manager = CSendQueueManager::getSendQueueManager())
        manager->resend(keyOf(cell), m_progressRelay, [](bool) {});
}

void CSendQueueSendingViewController::resendAll() {
    if (isOffline()) {
        UIAlertViewExtend::showInfoMsg(kOfflineSend);
        return;
    }
    auto manager = CSendQueueManager::getSendQueueManager();
    if (!manager) return;
    // Keys are collected during the enumeration, and resend is called for each only after it has
    // returned.
    std::vector<_GUID> ids;
    manager->enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
        // Stopped, failed, kept, and waiting for the next retry after an attempt that reached
        // nothing of the server (interrupted): each is sent again now.
        const int32_t state = item->mi()->nReadstatus();
        if (state == kSendItemStopped || state == kSendItemFailed || state == kSendItemRefused ||
            state == kSendItemInterrupted)
            ids.push_back(item->mi()->extendid());
    });
    for (const auto& id : ids) manager->resend(id, m_progressRelay, [](bool) {});
}

void CSendQueueSendingViewController::sendQueueSendingViewCellDidTriggerOperation(
    CSendQueueSendingViewCell& cell, int operation) {
    // The menu closes before the operation runs; unknown codes only close it.
    cell.hideOperationMenu();
    switch (operation) {
        case CSendQueueSendingViewCell::kOperationDelete:
            cellTriggerOperationDel(cell);
            break;
        case CSendQueueSendingViewCell::kOperationPrior:
            cellTriggerOperationPrior(cell);
            break;
        case CSendQueueSendingViewCell::kOperationPause:
            cellTriggerOperationPause(cell);
            break;
        case CSendQueueSendingViewCell::kOperationContinue:
            cellTriggerOperationContinue(cell);
            break;
        default:
            break;
    }
}

void CSendQueueSendingViewController::sendQueueSendingViewCellScrollingToState(
    CSendQueueSendingViewCell& cell, int state) {
    // Keeps at most one open menu. Opening another row's menu closes the previous one, and
    // m_curUnfoldCell takes the listed shared_ptr of the cell that opened it.
    auto open = m_curUnfoldCell.lock();
    if (state != 0) {
        if (open && open.get() != &cell) open->hideOperationMenu();
        for (const auto& listed : m_arCell)
            if (listed.get() == &cell) m_curUnfoldCell = listed;
    } else if (open.get() == &cell) {
        m_curUnfoldCell.reset();
    }
}

// --- Preview -----------------------------------------------------------------------------------

void CSendQueueSendingViewController::previewRow(size_t row) {
    if (row >= m_arCell.size()) return;
    auto context = CContext::GetContext();
    if (!context) return;
    // The preview file is named after the row's key as a lowercase GUID string.
    const std::string name = CGUID::GUIDLowStringWithGUIDBytes(m_arCell[row]->extedid());
    const std::string path =
        previewPath(context->m_szUserpath(), context->m_nEnterprisenumber(), name);
    Value archived;
    try {
        // A throwing unarchive is treated like a missing file: both end in the error message
        // below.
        archived = KeyedUnarchiver::unarchiveObjectWithFile(path);
    } catch (const std::exception&) {
        archived = Value();
    }
    const Dictionary* dictionary = archived.dictionary();
    if (!dictionary) {
        UIAlertViewExtend::showErrorMsg(kNoPreview);
        return;
    }
    auto param = std::make_shared<CSwitchViewParamForRT>();
    // The previous view id is this view's tag when prevVclID is nonzero; otherwise it is 40000.
    param->setPrevVclID(prevVclID() != 0 ? static_cast<int32_t>(view()->tag()) : 40000);
    auto list = std::make_shared<CQueueDictionary>(kvPairClass<CRichTextKv>());
    list->addKvPairFromDictionary(*dictionary);
    param->setQdParam(list);
    param->setM_previewSendMsgWorkFlowFileName(name);
    auto container = superViewController();
    auto outer = container ? container->superViewController() : nullptr;
    // The browser opens through the grandparent controller; without one nothing happens.
    if (outer) outer->switchViewNext(kAffairBrowserViewID, param);
}

// --- The table ---------------------------------------------------------------------------------

int CSendQueueSendingViewController::numberOfRowsInSection(UITableView&, int) {
    // m_arCell is the whole data source of the single section.
    return static_cast<int>(m_arCell.size());
}

std::shared_ptr<UITableViewCell> CSendQueueSendingViewController::cellForRowAtIndexPath(
    UITableView&, const NSIndexPath& path) {
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arCell.size()))
        return std::make_shared<UITableViewCell>();
    return m_arCell[static_cast<size_t>(path.row())];
}

double CSendQueueSendingViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return CSendQueueSendingViewCell::kRowHeight;
}

void CSendQueueSendingViewController::didSelectRowAtIndexPath(UITableView& table,
                                                              const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    // Deselects with animation, then opens the row's preview.
    if (path.row() >= 0) previewRow(static_cast<size_t>(path.row()));
}

void CSendQueueSendingViewController::scrollViewDidScroll(UIScrollView&) {
    // Scrolling closes any open menu and republishes whether the table rests.
    if (auto open = m_curUnfoldCell.lock()) {
        m_curUnfoldCell.reset();
        open->hideOperationMenu();
    }
    publishRest();
}

void CSendQueueSendingViewController::scrollViewWillBeginDragging(UIScrollView&) {
    // A drag marks the table busy, so gated changes wait.
    m_gate->publish(false);
}

void CSendQueueSendingViewController::scrollViewDidEndDragging(UIScrollView&, bool decelerate) {
    // With deceleration, the rest is published by scrollViewDidEndDecelerating instead.
    if (!decelerate) m_gate->publish(true);
}

void CSendQueueSendingViewController::scrollViewDidEndDecelerating(UIScrollView&) {
    // Deceleration ending is a rest, which lets waiting changes run.
    m_gate->publish(true);
}
