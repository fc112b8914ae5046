#pragma once
// The page model of a parsed form: its id, title, flags and page events, the tree of control
// attributes, the compiled logic expressions, the data sources and views, the menu and the
// templates. The rest of the system meets the values of a form here: the form screen collects
// the sheet's key/value list, restores a previous sheet, fills controls from data-source rows
// and builds the parameters of data-source queries; expressions read control values through
// it; links are resolved by it.
//
// Every look-up and walk starts at rootViewRTAtt and goes depth first, each attribute before
// its children. Where several controls share a key the first in walk order answers.
//
// Threads: the page is built and walked on one thread at a time, normally the main thread.
// Values may be set from any thread (setValueFromKey); a live control is always updated on the
// main thread. Pages are held by std::shared_ptr (attributes and evaluators point back to
// them without owning them).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CDataSource.h"
#include "CDataSourceMessageOutputObj.h"
#include "CLogicExpNode.h"
#include "CQueueDictionary.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextEventTarget.h"
#include "CRichTextFields.h"
#include "CRichTextLogicExpress.h"
#include "CVisibleMenuMap.h"
#include "Value.h"

class CMenuRTAtt;
class CRichTextTemplate;
class CWorkflowObj;

// The page events a definition declares (bits of CRichTextFrameAtt::m_nEvent).
enum RichTextPageEvent : int {
    kRTPageEventBack = 0x10,  // "onback"
    kRTPageEventLoad = 0x20,  // "onload"
};

// Compiled logic expressions by id.
using CRichTextLogicExpressions =
    std::unordered_map<std::string, std::shared_ptr<CLogicExpNodeArray>>;

class CRichTextFrameAtt : public Object {
public:
    // Called for each attribute of the page; clearing `goOn` ends the walk.
    using AttVisitor =
        std::function<void(const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& goOn)>;
    // Receives the form id and the parameters of a resolved form link.
    using LinkComplete =
        std::function<void(const std::string& formId, const Dictionary& parameters)>;

    // Parameter keys that the page fills itself.
    static constexpr const char* kUserNumberKey = "usernumber";    // any letter case
    static constexpr const char* kCreateTimeKey = "QZCREATETIME";  // exactly so
    static constexpr const char* kCtrlKeyKey = "QZCtrlKey";        // any letter case
    static constexpr const char* kCreateTimeFormat = "yyyy-MM-dd HH:mm:ss";
    // Extra keys of a take-photo parameter.
    static constexpr const char* kPhotoResolutionKey = "resoultion";
    static constexpr const char* kPhotoFileSizeKey = "filesize";
    static constexpr const char* kPhotoFileNameKey = "filename";

    std::string className() const override { return "CRichTextFrameAtt"; }

    // ---- Walks ------------------------------------------------------------------------------

    void EnumRichTextCtrlAtt(const AttVisitor& visitor) const;
    // The same walk; YES when the visitor never cleared the flag.
    bool EnumRichTextCtrlAtt(const Value& unused, const AttVisitor& visitor) const;
    // Every statistics attribute (type 12), in walk order.
    CRichTextCtrlAttList m_arStatisticsatt() const;
    // The last direct child of the root that is a table chart, multi-level group, list, table
    // grid or fold list; nil when none.
    std::shared_ptr<CRichTextCtrlAtt> FindFirstFullScreenCtrlAtt() const;
    std::shared_ptr<CDataSource> FindDS(std::string_view dsid) const;

    // ---- Values by key ----------------------------------------------------------------------

    std::optional<std::string> GetValueFromKey(std::string_view key) const;
    std::optional<std::string> GetValueFromKey(std::string_view key, int type) const;
    std::optional<std::string> GetValueFromKey(std::string_view key,
                                               const Dictionary* extendKv) const;
    // The dictionary's entry for the key when it has one; else the first attribute in walk
    // order that has a value for the key: a full-screen control's selected row (a fold list
    // also its row controls), another control's GetText(type) when its key is the key.
    std::optional<std::string> GetValueFromKey(std::string_view key, const Dictionary* extendKv,
                                               int type) const;
    // Sets the first attribute with the key: through its live control on the main thread
    // (at once when called there), or at once on the attribute without a live control.
    void setValueFromKey(std::string_view key, const std::optional<std::string>& value,
                         int type) const;
    void SetValueFromKey(std::string_view key, const std::optional<std::string>& value) const;

    // ---- Sheet key/values ---------------------------------------------------------------------

    // A list of CRichTextKv: each keyed control's GetText(kRTValueSheet) and type code (a later
    // control with a key replaces an earlier one in place); with `sheet` a drop-down's options
    // as extra key/value; with `full` the selected rows of full-screen controls; a position
    // control's address under its address key.
    std::shared_ptr<CQueueDictionary> GetAllKeyValueForSheet(bool sheet, bool full) const;
    // Gives such a list back to the controls of the same keys (kRTValueSheet).
    void SetKeyValueFromLastSheet(const CQueueDictionary& lastSheet) const;
    // Sets each cell of each row on the control of the cell's code (kRTValueDataSource); a
    // later row overwrites an earlier one.
    void SetKeyValueFromDataSource(
        const std::shared_ptr<CDataSourceMessageOutputObj>& output) const;

    // ---- Data-source parameters ---------------------------------------------------------------

    // The data source, with new lists of CDataSourceIOParam for its input and output parameters
    // stored where asked; nil for an unknown id, the out-pointers then untouched.
    std::shared_ptr<CDataSource> GetKeyValueFromDSID(
        std::string_view dsid, std::shared_ptr<CQueueDictionary>* input,
        std::shared_ptr<CQueueDictionary>* output) const;

    // ---- Conditions ---------------------------------------------------------------------------

    // NO for nil, "" and "0"; YES for "1"; any other text is an expression over the page's
    // values whose result is read as a boolean.
    bool calculateStringValueToBoolValue(const std::optional<std::string>& condition) const;
    // Evaluates the visibility, read-only and required conditions into their flags.
    void updateCtrlAtt(CRichTextCtrlAtt& attribute) const;
    // updateCtrlAtt for each; a panel's own controls too.
    void updateCtrlAtts(const CRichTextCtrlAttList& attributes) const;

    // ---- Evaluators ---------------------------------------------------------------------------

    CRichTextLogicExpress InitRichTextLExp() const;
    // Values from the block; logic expressions from the page; "RTLEXGFIDK" gives the page id.
    CRichTextLogicExpress InitRichTextLExpValueBlock(
        CRichTextLogicExpress::KeyValueBlock valueBlock) const;
    CRichTextLogicExpress InitRichTextLExpWithRTCtrlKv() const;
    CRichTextLogicExpress InitRichTextLExpWithRTCtrlKvAndDic(Dictionary dictionary) const;
    CRichTextLogicExpress InitRichTextLExpWithDictionary(Dictionary dictionary) const;
    CRichTextLogicExpress InitRichTextLExpWithGSTextType(int type) const;

    // ---- Links --------------------------------------------------------------------------------

    // 1 when the link was opened ("http://", "https://") or resolved, 0 otherwise.
    int ParseLinkString(const std::optional<std::string>& link, const LinkComplete& complete) const;
    // Chooses the link's target with an evaluator over the page's values; 1 when one was chosen.
    int AnalysisLinkString(std::string_view link,
                           const std::function<void(const std::string&)>& analysisresult) const;
    // Opens a web target; decodes a form target ("qz-affairs://" or "qz-uiframe://", id, "?",
    // "^"-separated name=value assignments whose key references take the page's values) into
    // the finish block; any other target gives the finish block no form and no parameters.
    void ParseLinkStringKV(std::string_view target, const LinkComplete& complete) const;

    // ---- Fields -------------------------------------------------------------------------------

    OBRIN_RT_FIELD(std::optional<std::string>, m_szID, setM_szID)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szDS, setM_szDS)
    // The definition's "q" flags; 0x10 when the page has a top-level full-screen control.
    OBRIN_RT_FIELD(int, m_nQ, setM_nQ, 0)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextEventTarget>, m_onloadeventtarget,
                   setM_onloadeventtarget)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextEventTarget>, m_onbackeventtarget,
                   setM_onbackeventtarget)
    // RichTextPageEvent bits.
    OBRIN_RT_FIELD(int, m_nEvent, setM_nEvent, 0)
    OBRIN_RT_FIELD(CRichTextLogicExpressions, m_dicLexp, setM_dicLexp)
    OBRIN_RT_FIELD(ObjectArray<CDataSource>, m_arDs, setM_arDs)
    OBRIN_RT_FIELD(std::shared_ptr<CMenuRTAtt>, m_menu, setM_menu)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CVisibleMenuMap>>, m_arVisiblemenumap,
                   setM_arVisiblemenumap)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szDsmultimediafolderpath,
                   setM_szDsmultimediafolderpath)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextTemplate>, m_template, setM_template)
    OBRIN_RT_FIELD(std::shared_ptr<CWorkflowObj>, m_workFlowObj, setM_workFlowObj)
    // The root of the page tree.
    OBRIN_RT_FIELD(std::shared_ptr<CViewRTAtt>, rootViewRTAtt, setRootViewRTAtt)

    // The top-level attributes in document order, from which the tree is built.
    const CRichTextCtrlAttList& m_arCtrlAtt() const { return m_topLevel; }
    CRichTextCtrlAttList& m_arCtrlAtt() { return m_topLevel; }

private:
    std::weak_ptr<const CRichTextFrameAtt> weakSelf() const;
    // The evaluator's value block over GetValueFromKey with a dictionary and a type.
    CRichTextLogicExpress evaluatorOverPage(std::optional<Dictionary> dictionary, int type) const;
    std::shared_ptr<CRichTextCtrlAtt> firstAttributeWithKey(std::string_view key) const;
    void fillParameters(const DataSourceIOParamList& declared, CQueueDictionary& list) const;

    CRichTextCtrlAttList m_topLevel;
};
