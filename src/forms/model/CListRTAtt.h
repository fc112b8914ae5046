#pragma once
// The attribute of a list control: the settings of its "ls" element and the list's data. A
// result is not shown row by row: each row becomes a row dictionary (keys in CListRTRowKeys.h)
// with its titles, highlight, image, group and edit state, and the rows are grouped. The live
// control shows those dictionaries and writes the user's changes back into them; the menu
// steps collect the changed rows with UpdataDataSource.
//
// Threads: a result may be set on a worker thread while the control is not interacting; the
// save runs on the menu-step worker. The group arrays are swapped under the attribute's value
// lock; the live control is only ever reached on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CGroupSearchAtt.h"
#include "CListRTRowKeys.h"
#include "CRTRowDictionary.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "CStaticTextRTAtt.h"
#include "Value.h"

using RTTextList = std::vector<std::string>;

// One group of list rows (statistics rows included) and the list of groups.
using CListRTGroup = std::vector<CRTRowDictionaryPtr>;
using CListRTGroups = std::vector<CListRTGroup>;

class CListRTAtt : public CRichTextFullScreenCtrlAtt {
public:
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CListRTAtt>();
    }
    std::string className() const override { return "CListRTAtt"; }

    // The share of the title width given to the left title of a title pair by default.
    static constexpr float kDefaultSegmentRate = 0.66f;

    // ---- Data ---------------------------------------------------------------------------------

    // The result shown.
    std::shared_ptr<CDataSourceMessageOutputObj> m_datasource() const;
    // Keeps the result, builds its groups and refills the filter drop-down from its rows.
    void setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output);
    // The groups of the result shown; null when it had no rows. A new result replaces the
    // list; a list once handed out does not change (its rows do).
    std::shared_ptr<const CListRTGroups> m_arGroupds() const;
    // The groups that passed the last search (same row objects as m_arGroupds).
    std::shared_ptr<const CListRTGroups> m_arFilterDataSource() const;
    // The distinct values of the column m_szSearchCondition names, collected from the rows.
    RTTextList m_filterCondition() const;

    // The groups of a result, in order of first appearance of their group values, the list's
    // statistics row ending the last; nothing for a result without rows.
    static std::optional<CListRTGroups> CreateListCtrlData(
        CListRTAtt& attribute, const std::shared_ptr<CDataSourceMessageOutputObj>& output);
    // The row dictionaries of one group, its statistics row last when there is one.
    static CListRTGroup CreateListRTDataGroup(CListRTAtt& attribute,
                                              const std::vector<std::shared_ptr<CRowObj>>& rows);

    // The source rows to save with a save type: 2 the rows changed on screen, 1 the ticked
    // rows, any other all rows (a check list then marks every other row "0"). The rows are
    // the result's own row objects, written with the rows' edit and parameter values.
    // Nothing when no row is selected.
    std::shared_ptr<CDataSourceMessageOutputObj> UpdataDataSource(int saveType);
    // Writes each value into the row's first cell of the same item code.
    static void writeDataFromAffairsParam(const Dictionary& values, CRowObj& row);
    // Per group, the rows' "LONGITUDE", "LATITUDE" and "SHOWTITLE" (each only when not empty);
    // nothing without groups.
    std::optional<std::vector<std::vector<Dictionary>>> GetLonAndLatDatas() const;

    // The highlight of a row with those source values: "HLIY" or "HLIN".
    std::string highlightOfRow(const Dictionary& parameters) const;

    // ---- Search and filter --------------------------------------------------------------------

    // The test of one value (a row's value under a key; nothing when the row lacks the key).
    using Compare = std::function<bool(const std::optional<std::string>& value)>;

    // Rebuilds the filtered groups from a search text and the filter drop-down's choice; YES
    // when any row passed. A scanned text must equal the scan column and ignores the
    // drop-down; a typed one must be contained in a search column (by default the title's
    // columns, all columns when the title names none).
    bool searchWithContent(const std::string& content, bool isScan);
    // Keeps, group by group, the rows that pass both tests; YES when any group is left. A row
    // without source values (a statistics row) passes only when neither key is given.
    bool searchWithContentKey(const Value& contentKey, const Compare& contentCompare,
                              const Value& filterKey, const Compare& filterCompare);
    // A key is nothing (every row passes), an array of columns (an empty array meaning every
    // column of the row) or a choice text whose first holding condition selects the label
    // that is tested; anything else passes nothing.
    bool checkData(const Dictionary* values, const Value& key, const Compare& compare) const;

    // ---- Definition fields ------------------------------------------------------------------

    // 0 check rows, 1 entry rows, 2 click rows, other values plain rows.
    OBRIN_RT_FIELD(int, m_itemtype, setM_itemtype, 0)
    // 2 tiles, other values a table.
    OBRIN_RT_FIELD(int, m_modetype, setM_modetype, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szKeyid, setM_szKeyid)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFoucus, setM_szFoucus)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szRowtitle, setM_szRowtitle)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szEdit, setM_szEdit)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szStat, setM_szStat)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szGs, setM_szGs)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szGnstat, setM_szGnstat)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szImage, setM_szImage)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szScan, setM_szScan)
    OBRIN_RT_FIELD(std::optional<std::string>, uploadStatusField, setUploadStatusField)
    OBRIN_RT_FIELD(float, segmentRate, setSegmentRate, kDefaultSegmentRate)
    OBRIN_RT_FIELD(std::shared_ptr<CStaticTextRTAtt>, m_linkatt, setM_linkatt)
    OBRIN_RT_FIELD(int, m_listSearchBarStyle, setM_listSearchBarStyle, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szSearchCondition, setM_szSearchCondition)
    OBRIN_RT_FIELD(std::optional<std::string>, m_codeString, setM_codeString)
    OBRIN_RT_FIELD(std::optional<RTTextList>, m_arSc, setM_arSc)
    OBRIN_RT_FIELD(std::shared_ptr<CGroupSearchAtt>, m_gsaGn, setM_gsaGn)
    OBRIN_RT_FIELD(std::shared_ptr<CViewRTAtt>, embeddedViewAtt, setEmbeddedViewAtt)

private:
    // The edit column: the first key reference of m_szEdit, or the text itself.
    std::string editColumn() const;

    std::shared_ptr<CDataSourceMessageOutputObj> m_output;
    std::shared_ptr<const CListRTGroups> m_groups;
    std::shared_ptr<const CListRTGroups> m_filtered;
    RTTextList m_conditions;
};
