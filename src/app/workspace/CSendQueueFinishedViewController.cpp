/*
 * Shows the delivered send-queue items as a plain table: one row each, with title and
 * right-aligned send time, and no row can be selected. reloadData asks the send-queue manager for
 * the finished items asynchronously. It replaces m_arItems on the main thread and reloads the
 * table. It runs once when the view loads and again on every pull down.
 */
#include "CSendQueueFinishedViewController.h"
#include "MainThreadHold.h"

#include "CDispatchHelpers.h"
#include "CSendQueueManager.h"
#include "NSDateExtend.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UILabel.h"

CSendQueueFinishedViewController::CSendQueueFinishedViewController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    // Handles row height and will-select, plus the custom table's pull-to-refresh call.
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::WillSelectRow});
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContent});
}

std::string CSendQueueFinishedViewController::sendTimeText(const CMessageInstanceObj& mi) {
    // An item with no send time shows an empty time.
    if (!mi.sendtime()) return {};
    return NSDateExtend::formatNSDate(*mi.sendtime(), "yyyy-MM-dd HH:mm");
}

void CSendQueueFinishedViewController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createCustomTableView(CustomTableViewRefreshHead | CustomTableViewPlain);
    if (m_ctable) {
        m_ctable->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
        m_ctable->setBackgroundColor(UIColor::whiteColor());
    }
    // Loads the list once, as soon as the table exists.
    reloadData();
}

void CSendQueueFinishedViewController::reloadData() {
    auto manager = CSendQueueManager::getSendQueueManager();
    if (!manager) {
        // Without a manager, the pull header is closed so it does not stay turning.
        if (auto table = customTable()) table->hideRefreshView();
        return;
    }
    beginProgressViewPanel("获取数据中...");
    MainThreadHold self(std::static_pointer_cast<CSendQueueFinishedViewController>(this->self()));
    // The result may arrive off the main thread; the items are copied into a main-thread block
    // before the list and the table are touched.
    manager->getFinishSendItemsAsyncComplete([self](const ObjectArray<CMessageInstanceObj>& items) {
        dispatchMainThread(false, [self, items] {
            // The whole list is replaced on each load, never merged with the old one.
            self->m_arItems = items;
            self->endProgressViewPanel();
            if (auto table = self->customTable()) {
                table->hideRefreshView();
                table->reloadData();
            }
        });
    });
}

void CSendQueueFinishedViewController::refreshTableContent(CCustomBaseTableView&) {
    reloadData();
}

int CSendQueueFinishedViewController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(m_arItems.size());
}

std::shared_ptr<UITableViewCell> CSendQueueFinishedViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "cell");
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    // Row indexes outside the list get an empty reused cell.
    if (path.row() < 0 || path.row() >= static_cast<int>(m_arItems.size())) return cell;
    const auto& mi = m_arItems[static_cast<size_t>(path.row())];
    cell->textLabel()->setFont(UIFont::systemFontOfSize(16));
    cell->textLabel()->setText(mi ? mi->szTitle().value_or("") : "");
    UILabel* detail = cell->detailTextLabel();
    detail->setFont(UIFont::systemFontOfSize(14));
    detail->setTextColor(UIColorExtend::colorWithHex(0x72767D));
    detail->setTextAlignment(NSTextAlignment::Right);
    detail->setText(mi ? sendTimeText(*mi) : "");
    return cell;
}

double CSendQueueFinishedViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

std::optional<NSIndexPath> CSendQueueFinishedViewController::willSelectRowAtIndexPath(
    UITableView&, const NSIndexPath&) {
    // Returning no index path blocks every row from being selected.
    return std::nullopt;
}
