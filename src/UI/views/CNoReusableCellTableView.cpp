/*
 * Keeps the table's rows in a queue dictionary whose entries pair a tag with a (height, cell)
 * pair, and answers the table's row-count, cell and height questions from it. AddCell stores a row
 * without touching the table, while AddOneCell and the delete methods also update the table. The
 * single-row updates animate only when the table already shows exactly the stored rows, and reload
 * it otherwise. attachSelf must run after the object is owned by a shared pointer, because it
 * calls shared_from_this.
 */
#include "CNoReusableCellTableView.h"

#include "CKvPair.h"

CNoReusableCellTableView::CNoReusableCellTableView(CGRect frame, UITableViewStyle style)
    : CCustomBaseTableView(frame, style), m_qdData(std::make_shared<CQueueDictionary>()) {
    // Of the delegate's optional operations, only the row height is declared answered.
    UITableViewDelegate::setResponds({UITableViewDelegateOp::HeightForRow});
}

void CNoReusableCellTableView::attachSelf() {
    auto self = std::static_pointer_cast<CNoReusableCellTableView>(shared_from_this());
    setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    // The delegate pointer shares ownership with self but points at the delegate base of the same
    // object.
    setDelegate(std::shared_ptr<CCustomBaseTableViewDelegate>(self, self.get()));
}

void CNoReusableCellTableView::AddCell(const std::string& tag, CGFloat height,
                                       const std::shared_ptr<UIView>& view) {
    // A null view stores nothing.
    if (!view) return;
    auto cell = std::dynamic_pointer_cast<UITableViewCell>(view);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "");
        cell->contentView()->addSubview(view);
    }
    // A height of 0 or less falls back to the view's own frame height.
    if (height <= 0) height = view->frame().size.height;
    m_qdData->addKvPairDirect(
        CKvPair::kvPairWithKey(Value(tag), CKvPair::kvPairWithKey(Value(height), Value(cell))));
}

bool CNoReusableCellTableView::tableMatchesRows() {
    // The table must have one section whose row count equals the number of stored rows.
    return UITableView::numberOfSections() == 1 &&
           UITableView::numberOfRowsInSection(0) == static_cast<int>(Count());
}

void CNoReusableCellTableView::AddOneCell(const std::string& tag, CGFloat height,
                                          const std::shared_ptr<UIView>& view) {
    const size_t before = Count();
    // Rows added with AddCell since the last reload are not in the table yet: one row cannot
    // be inserted then, and the table is reloaded instead.
    const bool matches = tableMatchesRows();
    AddCell(tag, height, view);
    // An unchanged count means AddCell stored nothing (a null view), so the table is left alone.
    if (Count() == before) return;
    if (!matches) {
        reloadData();
        return;
    }
    // The new row is the last stored one, so it is inserted at index Count() - 1 of section 0.
    insertRowsAtIndexPaths({NSIndexPath(0, static_cast<int>(Count() - 1))},
                           UITableViewRowAnimation::Fade);
}

void CNoReusableCellTableView::DeleteOneCellWithIndex(size_t index) {
    if (index >= Count()) return;
    // Checked before the removal, while the stored count can still be compared with the table's
    // rows.
    const bool matches = tableMatchesRows();
    m_qdData->removeObjectAtIndex(index);
    if (!matches) {
        reloadData();
        return;
    }
    deleteRowsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))},
                           UITableViewRowAnimation::Fade);
}

void CNoReusableCellTableView::DeleteOneCellWithTag(const std::string& tag) {
    const auto& rows = m_qdData->arQueue();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Tags are compared as strings, and only the first match is removed.
        if (rows[i]->idKey().stringValue() == tag) {
            DeleteOneCellWithIndex(i);
            return;
        }
    }
}

std::shared_ptr<UITableViewCell> CNoReusableCellTableView::cellAt(size_t index) const {
    if (index >= Count()) return nullptr;
    // The indexed value is the inner (height, cell) pair; its value is the cell.
    auto entry = m_qdData->getValueForIndex(index).objectAs<CKvPair>();
    return entry ? entry->idValue().objectAs<UITableViewCell>() : nullptr;
}

std::vector<std::shared_ptr<UITableViewCell>> CNoReusableCellTableView::AllCell() const {
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (size_t i = 0; i < Count(); ++i) cells.push_back(cellAt(i));
    return cells;
}

int CNoReusableCellTableView::numberOfRowsInSection(UITableView& /*table*/, int /*section*/) {
    return static_cast<int>(Count());
}

std::shared_ptr<UITableViewCell> CNoReusableCellTableView::cellForRowAtIndexPath(
    UITableView& /*table*/, const NSIndexPath& path) {
    // A negative row has no cell.
    return path.row() < 0 ? nullptr : cellAt(static_cast<size_t>(path.row()));
}

double CNoReusableCellTableView::heightForRowAtIndexPath(UITableView& /*table*/,
                                                         const NSIndexPath& path) {
    // A row outside the stored rows has height 0.
    if (path.row() < 0 || static_cast<size_t>(path.row()) >= Count()) return 0;
    auto entry = m_qdData->getValueForIndex(static_cast<size_t>(path.row())).objectAs<CKvPair>();
    // The height is the key of the inner pair, stored when the row was added.
    return entry ? entry->idKey().doubleValue() : 0;
}
