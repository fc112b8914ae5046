#pragma once
// A table of fixed rows: each row is an arbitrary view or cell added with its height and a
// tag (tags need not be unique). Cells are never reused; the table is its own delegate and
// data source.

#include <memory>
#include <string>
#include <vector>

#include "CCustomBaseTableView.h"
#include "CQueueDictionary.h"

class CNoReusableCellTableView : public CCustomBaseTableView,
                                 public CCustomBaseTableViewDelegate,
                                 public UITableViewDataSource {
public:
    explicit CNoReusableCellTableView(CGRect frame = CGRect{},
                                      UITableViewStyle style = UITableViewStyle::Plain);

    std::string className() const override { return "CNoReusableCellTableView"; }

    // Becomes its own delegate and data source (after it is owned by a shared pointer).
    void attachSelf();

    size_t Count() const { return m_qdData->count(); }
    // Appends a row without inserting it (the caller reloads). A view that is not a cell
    // goes into the content view of a new cell; a height of 0 or less takes the view's.
    void AddCell(const std::string& tag, CGFloat height, const std::shared_ptr<UIView>& view);
    // Appends the row and inserts it at once (reloads when the table's rows no longer match
    // the stored ones, e.g. after AddCell without a reload).
    void AddOneCell(const std::string& tag, CGFloat height, const std::shared_ptr<UIView>& view);
    // Removes the row and deletes it at once (or reloads, as AddOneCell). An index outside
    // the rows does nothing.
    void DeleteOneCellWithIndex(size_t index);
    // The first row stored under the tag; nothing when no row has it.
    void DeleteOneCellWithTag(const std::string& tag);
    std::vector<std::shared_ptr<UITableViewCell>> AllCell() const;
    const std::shared_ptr<CQueueDictionary>& qdData() const { return m_qdData; }

    // The table's own questions stay reachable beside the data source's answers.
    using UITableView::cellForRowAtIndexPath;
    using UITableView::numberOfRowsInSection;
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;

private:
    std::shared_ptr<UITableViewCell> cellAt(size_t index) const;
    // Whether the table shows exactly the stored rows, so one row can be inserted or deleted.
    bool tableMatchesRows();

    std::shared_ptr<CQueueDictionary> m_qdData;
};
