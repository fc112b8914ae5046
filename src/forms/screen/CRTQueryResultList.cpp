/*
 * Shows the rows of m_rows in a CCustomBaseTableView that fills this view and resizes with it. The
 * view becomes the table's data source and delegate only after it has been added to a superview
 * while owned by a shared_ptr (connect); until then, new rows are only stored. Each cell shows the
 * first cell of its row. A selection is passed to the weak delegate, and so is a pull refresh when
 * the delegate responds to it.
 */
#include "CRTQueryResultList.h"

#include "CCustomBaseTableViewCell.h"
#include "CRowObj.h"
#include "UIColor.h"
#include "UILabel.h"

namespace {

// The value of the row's first cell, "" when the row has none.
std::string queryResultListRowTitle(const std::shared_ptr<CRowObj>& row) {
    // The callback runs until it sets goOn to false, so the first cell visited gives the title; a
    // missing item name gives "".
    std::string title;
    if (!row) return title;
    row->FindColValue([&](const std::optional<std::string>&,
                          const std::optional<std::string>& itemname, bool& goOn) {
        title = itemname.value_or("");
        goOn = false;
    });
    return title;
}

}  // namespace

CRTQueryResultList::CRTQueryResultList(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContent});
    m_tableView = std::make_shared<CCustomBaseTableView>(bounds(), UITableViewStyle::Plain);
    m_tableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    addSubview(m_tableView);
}

void CRTQueryResultList::connect() {
    if (m_connected) return;
    // A shared owner is needed to hand this view to the table, so the constructor cannot connect.
    // If there is none yet, m_connected stays false and the next move to a superview tries again.
    auto self = std::dynamic_pointer_cast<CRTQueryResultList>(weak_from_this().lock());
    if (!self) return;
    m_connected = true;
    m_tableView->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::shared_ptr<CCustomBaseTableViewDelegate>(self));
}

void CRTQueryResultList::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Removal from a superview also calls this method, with no superview; nothing is connected or
    // reloaded then.
    if (!superview()) return;
    connect();
    m_tableView->reloadData();
}

void CRTQueryResultList::setM_output(std::shared_ptr<CDataSourceMessageOutputObj> rows) {
    m_rows = std::move(rows);
    // An unconnected table has no data source yet; didMoveToSuperview reloads it when it connects.
    if (m_connected) m_tableView->reloadData();
}

int CRTQueryResultList::numberOfSectionsInTableView(UITableView& /*table*/) {
    return 1;
}

int CRTQueryResultList::numberOfRowsInSection(UITableView& /*table*/, int /*section*/) {
    if (!m_rows || !m_rows->arOutput()) return 0;
    return static_cast<int>(m_rows->arOutput()->size());
}

std::shared_ptr<UITableViewCell> CRTQueryResultList::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<CCustomBaseTableViewCell>(UITableViewCellStyle::Default,
                                                          kCellIdentifier);
        cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        cell->textLabel()->setBackgroundColor(UIColor::clearColor());
    }
    std::shared_ptr<CRowObj> row;
    // An index outside the current rows gives a null row, so the cell shows an empty title instead
    // of reading past the array.
    if (m_rows && m_rows->arOutput() && indexPath.row() >= 0 &&
        static_cast<size_t>(indexPath.row()) < m_rows->arOutput()->size())
        row = (*m_rows->arOutput())[static_cast<size_t>(indexPath.row())];
    cell->textLabel()->setText(queryResultListRowTitle(row));
    return cell;
}

double CRTQueryResultList::heightForRowAtIndexPath(UITableView& /*table*/,
                                                   const NSIndexPath& /*indexPath*/) {
    return kRowHeight;
}

void CRTQueryResultList::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    // If the delegate is gone, a tap only clears the selection.
    if (const auto delegate = m_delegate.lock()) delegate->QueryResultListClick(indexPath);
}

void CRTQueryResultList::refreshTableContent(CCustomBaseTableView& /*table*/) {
    const auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(CQueryResultListDelegateOp::PullRefreshQueryResultList))
        delegate->PullRefreshQueryResultList();
}
