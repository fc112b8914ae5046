/*
 * Drives the notice table from its data manager. Manager callbacks redraw the rows and decide
 * whether the load-more footer shows. A footer tap or the table's load-more request asks the
 * manager for the next page. A row tap either flips that row's batch selection, or marks the
 * notice read and hands it to the delegate to open. m_bLoadmoring is set only when a page request
 * is accepted and is cleared whenever the footer is shown or removed, so each update from the
 * manager ends a load-more cycle.
 */
#include "CInfoNotiListViewController.h"

// The base gets the notices the rows follow (favourite and read changes made on other screens,
// inserted notices) and the filter choices, with the all-items entry first.
CInfoNotiListViewController::CInfoNotiListViewController(CGRect frame, ParamPtr param)
    : CInfoListViewControllerBase(
          frame, param,
          {infonotice::kNotiCollectStateUpdateOutside, infonotice::kNotiReadStateUpdateOutside,
           infonotice::kInsertNotiData},
          {kAllFilterItem, kFilterRead, kFilterUnread}) {
    // Only these two optional table delegate operations are declared as answered.
    CCustomBaseTableViewDelegate::setResponds(
        {CCustomBaseTableViewDelegateOp::RefreshTableContentLastUpdateTime,
         CCustomBaseTableViewDelegateOp::LoadMoreClick});
}

// --- Paging -------------------------------------------------------------------------------------

void CInfoNotiListViewController::resetLoadMoreState() {
    // A filtered list or batch mode never shows the footer, whatever the manager still holds.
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
    // Every footer change ends a pending load-more, so a later accepted request can set the flag
    // again.
    m_bLoadmoring = false;
}

void CInfoNotiListViewController::loadMoreTableContent(CCustomBaseTableView&) {
    // A refused request, for example when no page is left, leaves the flag false.
    if (_dataManager && _dataManager->getMoreData()) m_bLoadmoring = true;
}

void CInfoNotiListViewController::loadMoreClick(CCustomBaseTableView& table, CLoadMoreView&) {
    loadMoreTableContent(table);
}

// --- Data manager -------------------------------------------------------------------------------

void CInfoNotiListViewController::infoNotiDataUpdate() {
    showData();
    resetLoadMoreState();
}

void CInfoNotiListViewController::infoNotiDataAdd() {
    // An appended page is handled exactly like a full replacement.
    infoNotiDataUpdate();
}

void CInfoNotiListViewController::infoNotiDataFilterStateChange(bool filtering) {
    filterStateChanged(filtering);
}

void CInfoNotiListViewController::infoNotiDataError(const std::shared_ptr<NSError>& error) {
    showError(error);
}

// --- Table --------------------------------------------------------------------------------------

double CInfoNotiListViewController::heightForRowAtIndexPath(UITableView& table,
                                                            const NSIndexPath& path) {
    // The height depends only on the notice summary and the table width; a row that is out of
    // range is measured with no summary.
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
    // In batch mode a tap flips the row's selection in both the manager and the visible cell, and
    // opens nothing.
    if (_bCollecting) {
        const bool state = !item->m_bSelected();
        _dataManager->selectStateChangeAtRow(static_cast<size_t>(path.row()), state);
        if (cell) cell->setCellViewSelectState(state);
        return;
    }
    // An unread notice is marked read before it opens, and the cell is updated at once instead of
    // waiting for a reload.
    if (!item->m_bReaded()) {
        _dataManager->readStateChangeAtRow(static_cast<size_t>(path.row()), true);
        if (cell) cell->setCellViewReadState(true);
    }
    if (auto d = delegate()) d->infoBaseVclShowContentWithData(*this, item);
}

void CInfoNotiListViewController::infoNotiTableViewCellSelectedState(CInfoNotiListCell& cell,
                                                                     bool state) {
    selectStateOfCell(cell, state);
}
