#pragma once
// The attribute of a table grid: the settings of its "tb" element, its columns and the grid
// data built from a result. Each result row becomes a row: its source values (TGLP, what the
// grid submits) and one cell attribute per shown column (TGRD, what the grid shows). Computed
// columns are evaluated from expressions over the row, a statistics row may end every group,
// and an edit recalculates what depends on it.
//
// Columns are bound per result: a data column that a result lacks is not shown for that result
// and comes back with a later result that has it.
//
// Threads: the grid data belongs to the main thread. A load sets its result there (once the
// grid stands still), edits and searches run there, and the rows a menu-step worker collects
// for saving are copied there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CFormCellIndex.h"
#include "CGroupSearchAtt.h"
#include "CQueueDictionary.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "CStaticTextRTAtt.h"
#include "Value.h"

class CComboBoxRTAtt;

using RTTextList = std::vector<std::string>;

// One column of a table grid.
class CTableGridColumnAtt : public Object {
public:
    std::string className() const override { return "CTableGridColumnAtt"; }

    // 0 a data column (its value comes from the result row), 1 a computed column.
    OBRIN_RT_FIELD(int, m_type, setM_type, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szColname, setM_szColname)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szColshowname, setM_szColshowname)
    // The cell kind: 2 editable text, 3 check, 4 link, 5 photo mark, 6 drop-down, 7 read-only
    // check, 8 image, 10 telephone, others plain text; 99 and 88 in a statistics row.
    OBRIN_RT_FIELD(int, m_mode, setM_mode, 0)
    OBRIN_RT_FIELD(std::shared_ptr<CStaticTextRTAtt>, m_linkatt, setM_linkatt)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFocus, setM_szFocus)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szStat, setM_szStat)
    // The checked and unchecked values of a check cell, "checked:unchecked".
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTf, setM_szTf)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szEditinput, setM_szEditinput)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szLexp, setM_szLexp)
    OBRIN_RT_FIELD(bool, m_bNa, setM_bNa, false)
    // The column's drop-down; its m_szDs names the data source of the choices.
    OBRIN_RT_FIELD(std::shared_ptr<CComboBoxRTAtt>, m_comboboxatt, setM_comboboxatt)
};

// The attribute of one grid cell: its column's fields and the cell's own state.
class CTableGridColumnCellAtt : public CTableGridColumnAtt {
public:
    std::string className() const override { return "CTableGridColumnCellAtt"; }

    // A new cell with the column's fields (texts and attributes shared), no text, unchecked
    // and not highlighted.
    static std::shared_ptr<CTableGridColumnCellAtt> InitWithCTableGridColumnAtt(
        const CTableGridColumnAtt& column);

    OBRIN_RT_FIELD(std::optional<std::string>, m_szText, setM_szText)
    OBRIN_RT_FIELD(bool, m_bCheck, setM_bCheck, false)
    OBRIN_RT_FIELD(bool, m_bFocus, setM_bFocus, false)
};

using CTableGridCellList = std::vector<std::shared_ptr<CTableGridColumnCellAtt>>;

// One row of the grid data. A statistics row has cells only.
class CTableGridRowData : public Object {
public:
    static constexpr const char* kParametersKey = "TGLP";
    static constexpr const char* kCellsKey = "TGRD";

    std::string className() const override { return "CTableGridRowData"; }

    // The source row: item code -> value text; nothing for a statistics row.
    const std::optional<Dictionary>& TGLP() const { return m_parameters; }
    std::optional<Dictionary>& TGLP() { return m_parameters; }
    // One cell per shown column, in column order.
    const CTableGridCellList& TGRD() const { return m_cells; }
    CTableGridCellList& TGRD() { return m_cells; }
    bool isStatisticsRow() const { return !m_parameters; }

private:
    std::optional<Dictionary> m_parameters;
    CTableGridCellList m_cells;
};

using CTableGridRowPtr = std::shared_ptr<CTableGridRowData>;
using CTableGridRows = std::vector<CTableGridRowPtr>;

class CTableGridRTAtt : public CRichTextFullScreenCtrlAtt {
public:
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CTableGridRTAtt>();
    }
    std::string className() const override { return "CTableGridRTAtt"; }

    // Statistics-row cell modes: the column has a statistics rule, or has none.
    static constexpr int kStatisticsMode = 99;
    static constexpr int kNoStatisticsMode = 88;
    // Gets the changed cells of an edit (form rows, the title row being 0).
    using RelatedValueChange = std::function<void(const std::vector<CFormCellIndexPtr>& cells)>;
    // A content or filter test of the search.
    using Compare = std::function<bool(const std::optional<std::string>& value)>;

    // ---- Data ---------------------------------------------------------------------------------

    std::shared_ptr<CDataSourceMessageOutputObj> m_datasource() const { return m_output; }
    // Keeps the result and builds its grid data.
    void setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output);
    // Group value ("" without group column) -> array of CTableGridRowData; null without rows.
    const std::shared_ptr<CQueueDictionary>& m_qdDatasource() const { return m_data; }
    // The grid data that passed the last search; null before the first search.
    const std::shared_ptr<CQueueDictionary>& m_qdFilterdatasource() const { return m_filtered; }
    // What the control shows: the filtered data while filtering, else the grid data.
    std::shared_ptr<CQueueDictionary> dataSource() const;
    // The columns shown for the current result, in column order (one per TGRD cell).
    const std::vector<std::shared_ptr<CTableGridColumnAtt>>& m_arShownColumn() const {
        return m_shown;
    }
    // The rows of a group of a grid data list; empty for a group index out of range.
    static CTableGridRows rowsOfGroup(const CQueueDictionary* data, size_t group);

    // The grid data of a result; null without rows. Also refills the filter drop-down.
    static std::shared_ptr<CQueueDictionary> CreateTableGridCtrlData(
        CTableGridRTAtt& attribute, const std::shared_ptr<CDataSourceMessageOutputObj>& output);
    // The rows of one group, its statistics row last when the grid has one; empty for no rows.
    static CTableGridRows CreateTableGridRTDataGroup(
        CTableGridRTAtt& attribute, const std::vector<std::shared_ptr<CRowObj>>& rows);

    // Recalculates after an edit of the cell (form row and column) in the shown group and
    // tells the block the cells whose text changed, when there are any.
    void valueHasChangedInGroup(size_t group, const CFormCellIndex& index,
                                const RelatedValueChange& relatedValueChange);
    // Recomputes the computed columns of a row of the shown group; YES when there are any.
    bool ReStatisticWithRow(size_t group, size_t row);
    // Recomputes the summing statistics cells of a group; YES when there are any.
    bool RefreshStatisticResultAtEndRow(size_t group);

    // Rebuilds the filtered data from a search text (or a scanned code); YES when it has a
    // group. Does not change m_bIsFiltering.
    bool searchWithContent(const std::string& content, bool isScan);
    // Keeps the rows passing both tests. A key is nothing (every row passes), an array of
    // columns (an empty array meaning every column) or a condition-list text.
    bool searchWithContentKey(const Value& contentKey, const Compare& contentCompare,
                              const Value& filterKey, const Compare& filterCompare);
    bool checkData(const CTableGridRowData& row, const Value& key, const Compare& compare) const;

    // Every source row of every group (edits included), in order; with the upload flag nothing
    // when a required editable column is empty in a row.
    std::shared_ptr<CDataSourceMessageOutputObj> UpdataDataSource(int type, bool isUpload) const;

    // ---- Definition fields ------------------------------------------------------------------

    OBRIN_RT_FIELD(std::optional<std::string>, m_szFz, setM_szFz)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szGs, setM_szGs)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szScan, setM_szScan)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szKeycolname, setM_szKeycolname)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szKeycolshowname, setM_szKeycolshowname)
    OBRIN_RT_FIELD(int, m_keycolmode, setM_keycolmode, 0)
    OBRIN_RT_FIELD(unsigned, m_freezeRowNum, setM_freezeRowNum, 0)
    OBRIN_RT_FIELD(unsigned, m_freezeColNum, setM_freezeColNum, 0)
    OBRIN_RT_FIELD(std::optional<RTTextList>, m_arSc, setM_arSc)
    OBRIN_RT_FIELD(std::shared_ptr<CGroupSearchAtt>, m_gsaGn, setM_gsaGn)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CTableGridColumnAtt>>, m_arColumn, setM_arColumn)
    OBRIN_RT_FIELD(bool, m_bIsFiltering, setM_bIsFiltering, false)
    OBRIN_RT_FIELD(bool, m_bHasLastStatRow, setM_bHasLastStatRow, false)

private:
    // The text of a computed cell over the row's source values.
    std::string computedText(const CTableGridColumnAtt& column, const Dictionary& row) const;
    // The sum of a column's number cells over a group's data rows, "%0.2f".
    static std::string columnSum(const CTableGridRows& rows, size_t column);

    std::shared_ptr<CDataSourceMessageOutputObj> m_output;
    std::shared_ptr<CQueueDictionary> m_data;
    std::shared_ptr<CQueueDictionary> m_filtered;
    std::vector<std::shared_ptr<CTableGridColumnAtt>> m_shown;
};
