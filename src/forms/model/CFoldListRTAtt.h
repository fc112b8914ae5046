#pragma once
// The attribute of a fold list: the settings of its "fl" element, the template controls of a
// section and the sections built from a result. Each row becomes one section: a header (the
// section information: title, statistics, highlight, warning) paired with an array holding
// the section content (the row's values as edited, and extended values). The live control
// shows the sections and writes user changes back through GetText/TextChange; the menu steps
// collect the changed sections with UpdataDataSourceForType.
//
// Threads: the sections belong to the main thread. A load sets its result there (once the
// control stands still); the warning walk and the collection of a menu-step worker run there
// too. The live control is only reached on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CGroupSearchAtt.h"
#include "CQueueDictionary.h"
#include "CRTRowDictionary.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "Value.h"

class CFoldListRTAtt;

using RTTextList = std::vector<std::string>;

// What a live fold list is told by its attribute.
class CFoldListRTAttDelegate {
public:
    virtual ~CFoldListRTAttDelegate() = default;
    // The sections' warnings changed (after a collection for saving); called on the main thread.
    virtual void FoldListWarningListUpdate(const std::shared_ptr<CFoldListRTAtt>& attribute) = 0;
};

class CFoldListRTAtt : public CRichTextFullScreenCtrlAtt {
public:
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CFoldListRTAtt>();
    }
    std::string className() const override { return "CFoldListRTAtt"; }

    // Keys of the section information.
    static constexpr const char* kTitleKey = "FLST";
    static constexpr const char* kStatisticsKey = "FLSV";
    static constexpr const char* kHighlightKey = "FLHL";
    static constexpr const char* kWarningKey = "FLSW";
    // Keys of the section content.
    static constexpr const char* kContentKey = "FLCD";
    static constexpr const char* kExtendKey = "FLECD";
    static constexpr const char* kFilePathKey = "filepath";
    // The control type whose extended value is a file path (take photo).
    static constexpr int kExtendCtrlType = 16;
    // The control type whose empty value is filled with its own text when saving (date).
    static constexpr int kDateCtrlType = 13;
    // Answers whether a value passes a search test.
    using Compare = std::function<bool(const std::optional<std::string>& value)>;

    // ---- Data ---------------------------------------------------------------------------------

    std::shared_ptr<CDataSourceMessageOutputObj> m_datasource() const { return m_output; }
    // Keeps the result, builds its sections and refills the filter drop-down from its rows.
    void setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output);
    // Section information -> [section content]; null before the first result.
    const std::shared_ptr<CQueueDictionary>& m_qdDatasource() const { return m_sections; }
    const std::shared_ptr<CQueueDictionary>& m_qdFilterdatasource() const { return m_filtered; }
    // The sections of a result (empty for a result without rows).
    static std::shared_ptr<CQueueDictionary> CreateFoldListCtrlData(
        CFoldListRTAtt& attribute, const std::shared_ptr<CDataSourceMessageOutputObj>& output);
    // The current sections: the filtered ones while searching, else all.
    std::shared_ptr<CQueueDictionary> GetDataSource() const;
    // The section information and content of a section of the current list; null out of range.
    CRTRowDictionaryPtr sectionInfo(size_t section) const;
    CRTRowDictionaryPtr sectionContent(size_t section) const;

    // The section's value of a key; nothing when it has none. The control's own text of a
    // type stays callable beside it.
    std::optional<std::string> GetText(size_t section, const std::string& key) const;
    using CRichTextFullScreenCtrlAtt::GetText;
    void TextChange(size_t section, const std::string& key, const std::string& value);
    std::optional<std::string> GetExtendText(size_t section, int ctrlType,
                                             const std::string& key) const;
    void TextChangeExtend(size_t section, int ctrlType, const std::string& key,
                          const std::string& text);
    // Evaluates a statistic over the section's values, stores and answers it.
    Value CaleStatisticsValue(size_t section, const std::string& expression);
    // The same for a section held by its information and content (a live control keeps the
    // section it shows by reference, whatever the list does meanwhile).
    Value CaleStatisticsValue(CRTRowDictionary& info, const CRTRowDictionary& content,
                              const std::string& expression);
    // The section's image URL from the image rule; nothing when no alternative is chosen.
    std::optional<std::string> UpdateImage(size_t section) const;
    void EnumUpdateImage(
        const std::function<void(size_t section, const std::optional<std::string>& url)>& block)
        const;
    // Every URL the image rule can give.
    RTTextList m_arPicpath() const;
    // The statistic expressions, in order.
    RTTextList statisticExpressions() const;

    // ---- Search -------------------------------------------------------------------------------

    // Rebuilds the filtered sections from a search text (or a scanned code); YES when any.
    bool searchWithContent(const std::string& content, bool isScan);
    // A key is nothing (every section passes), an array of columns (an empty array meaning
    // every column) or a link text evaluated over the section's values.
    bool searchWithContentKey(const Value& contentKey, const Compare& contentCompare,
                              const Value& filterKey, const Compare& filterCompare);
    bool checkData(const Dictionary& values, const Value& key, const Compare& compare) const;

    // ---- Warnings and saving ------------------------------------------------------------------

    bool hasSectionWarningIn(size_t section) const;
    bool hasSectionWarning() const;
    // The changed sections as rows (nothing without sections); marks the sections whose
    // required visible fields are empty and tells the live control on the main thread.
    std::shared_ptr<CDataSourceMessageOutputObj> UpdataDataSourceForType(int type);

    // ---- Definition fields ------------------------------------------------------------------

    OBRIN_RT_FIELD(std::optional<std::string>, m_szKeyid, setM_szKeyid)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitlecol, setM_szTitlecol)
    OBRIN_RT_FIELD(RTTextList, m_arSearchcondition, setM_arSearchcondition)
    OBRIN_RT_FIELD(CRichTextCtrlAttList, m_arCtrlatt, setM_arCtrlatt)
    OBRIN_RT_FIELD(CRichTextCtrlAttList, m_arDefCtrlatt, setM_arDefCtrlatt)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szPic, setM_szPic)
    // The statistics attributes; each one's m_szCont is a statistic expression.
    OBRIN_RT_FIELD(CRichTextCtrlAttList, m_arStat, setM_arStat)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szScan, setM_szScan)
    OBRIN_RT_FIELD(std::optional<RTTextList>, m_arSc, setM_arSc)
    OBRIN_RT_FIELD(std::shared_ptr<CGroupSearchAtt>, m_gsa, setM_gsa)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szImageStorepath, setM_szImageStorepath)
    OBRIN_RT_FIELD(bool, m_bIssearch, setM_bIssearch, false)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szHighlight, setM_szHighlight)
    OBRIN_RT_FIELD(RTTextList, arChangeableKey, setArChangeableKey)
    // The view attribute holding the fold list's row controls.
    OBRIN_RT_FIELD(std::shared_ptr<CViewRTAtt>, contentViewRTAtt, setContentViewRTAtt)

private:
    // The collection itself, on the main thread.
    std::shared_ptr<CDataSourceMessageOutputObj> collectChangedSections();
    // A statistic's value over section values: nothing when the expression gives no tree.
    Value statisticValue(const std::string& expression, const Dictionary& values) const;
    Dictionary* contentValues(size_t section) const;

    std::shared_ptr<CDataSourceMessageOutputObj> m_output;
    std::shared_ptr<CQueueDictionary> m_sections;
    std::shared_ptr<CQueueDictionary> m_filtered;
};
