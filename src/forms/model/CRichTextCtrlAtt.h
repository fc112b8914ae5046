#pragma once
// The attribute of one control of a form page: what the form definition says about the
// control (id, key, caption, initial value, conditions, event targets) and, while the page
// lives, the control's current value. The runtime control reads and writes its value through
// its attribute, and the page model reads every value from the attributes.
//
// Attributes form the page tree: each holds its children (arChildCtrlAtts) and points back to
// its parent and its page without owning them. Attributes are always held by std::shared_ptr.
//
// Threads: the tree is built and changed on one thread. Values (the value text, the live
// control, a full-screen control's selected row) may be written from any thread: they are
// guarded by the attribute's value lock, which subclasses use for their own value fields.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CGroupSearchAtt.h"
#include "CQueueDictionary.h"
#include "CRichTextEventTarget.h"
#include "CRichTextFields.h"
#include "Value.h"

class CRichTextCtrlAtt;
class CRichTextFrameAtt;
class CRichTextFullScreenCtrlAtt;
class CRichTextTemplateBase;
class CStatisticsRTAtt;

using CRichTextCtrlAttList = std::vector<std::shared_ptr<CRichTextCtrlAtt>>;

// What a value is wanted for (the value type of SetText/GetText). Each attribute class
// decides per type what it stores and answers; a drop-down, for example, answers with either
// the option's key or its caption.
enum RichTextValueType : int {
    kRTValueLookup = 0,      // look-ups by key and expression values
    kRTValueSheet = 2,       // the sheet's key/value list and restoring a previous sheet
    kRTValueDataSource = 3,  // data-source parameters and filling from data-source rows
    kRTValueRaw = 4,         // a statistics text's unrounded value
};

// The events a definition declares for a control (bits of m_nEvent).
enum RichTextCtrlEvent : int {
    kRTEventClick = 0x01,        // "onclick"
    kRTEventChange = 0x02,       // "onchange"
    kRTEventSpecial1 = 0x04,     // "onl"
    kRTEventF = 0x40,            // "onf"
    kRTEventValueChange = 0x80,  // "onvaluechange"
};

// The live control that shows an attribute, as the model sees it. The control registers
// itself in its attribute's m_rtctrl and clears it when it goes.
class CRichTextRuntimeCtrl {
public:
    virtual ~CRichTextRuntimeCtrl() = default;
    // Shows a value (and passes it on to the attribute). Called on the main thread only.
    virtual void SetText(const std::optional<std::string>& text, int type) = 0;
    // Shows a statistics text's new value; only the statistics control does anything.
    virtual void SetStatisticsRTText(const std::shared_ptr<CStatisticsRTAtt>& attribute,
                                     const std::optional<std::string>& text) {
        (void)attribute;
        (void)text;
    }
};

class CRichTextCtrlAtt : public Object {
public:
    // Called for each attribute of a walk; `stop` ends the whole walk, `skipChildren` passes
    // over the attribute's descendants. Both are NO before each call.
    using Visitor = std::function<void(const std::shared_ptr<CRichTextCtrlAtt>& attribute,
                                       bool& stop, bool& skipChildren)>;
    using StopVisitor =
        std::function<void(const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& stop)>;

    CRichTextCtrlAtt() = default;
    CRichTextCtrlAtt(const CRichTextCtrlAtt&) = delete;
    CRichTextCtrlAtt& operator=(const CRichTextCtrlAtt&) = delete;

    // A new attribute of the receiver's own class, as its constructor makes it. Every
    // attribute class overrides it.
    virtual std::shared_ptr<CRichTextCtrlAtt> create() const {
        return std::make_shared<CRichTextCtrlAtt>();
    }
    std::string className() const override { return "CRichTextCtrlAtt"; }
    // This attribute as a full-screen attribute; null for the others. Page walks ask every
    // attribute, so this is cheaper than a dynamic cast.
    virtual const CRichTextFullScreenCtrlAtt* asFullScreenCtrlAtt() const { return nullptr; }

    // ---- Value ------------------------------------------------------------------------------

    // Stores the value text; the base ignores the value type.
    virtual void SetText(const std::optional<std::string>& text, int type);
    // The value text, or "" when it is nil or empty; the base ignores the value type.
    virtual std::string GetText(int type) const;

    // A new attribute of the same class holding the definition's fields: type code, the
    // texts, the query and link flags, the page, the event bits and the change target. Not
    // the other event targets, the evaluated flags, the live control, the template, the
    // parent or the children. Classes that copy fields of their own override it.
    virtual std::shared_ptr<CRichTextCtrlAtt> copyWithZone() const;

    // ---- Tree -------------------------------------------------------------------------------

    const std::shared_ptr<CRichTextCtrlAttList>& arChildCtrlAtts() const { return m_children; }
    // Keeps the list and makes this attribute the parent of every element.
    void setArChildCtrlAtts(std::shared_ptr<CRichTextCtrlAttList> children);
    std::shared_ptr<CRichTextCtrlAtt> parentCtrlAtt() const { return m_parent.lock(); }
    void setParentCtrlAtt(const std::shared_ptr<CRichTextCtrlAtt>& parent) { m_parent = parent; }
    // The page the control belongs to (not owned).
    std::shared_ptr<CRichTextFrameAtt> m_frameatt() const { return m_frame.lock(); }
    // Stores the page here and in every attribute below, at every depth.
    virtual void setM_frameatt(const std::shared_ptr<CRichTextFrameAtt>& frame);

    // Depth first in document order, each attribute before its children, starting with this
    // one. YES exactly when a visitor set the stop flag.
    bool enumRichTextCtrlAtts(const Visitor& visitor);
    void enumRichTextCtrlAttsUsingBlock(const StopVisitor& visitor);
    // The same walk without the descendants of full-screen attributes.
    void enumRichTextCtrlAttsSkipFullScreenCtrlChildrenUsingBlock(const StopVisitor& visitor);

    // ---- Live control and value text (guarded) ------------------------------------------------

    std::shared_ptr<CRichTextRuntimeCtrl> m_rtctrl() const;
    void setM_rtctrl(const std::shared_ptr<CRichTextRuntimeCtrl>& control);
    std::optional<std::string> m_szText() const;
    // Stores the value text; an attribute whose value is not a text may read it instead.
    virtual void setM_szText(std::optional<std::string> text);

    // ---- Definition fields ------------------------------------------------------------------

    // The control type code (CRichTextCtrlTypes.h).
    OBRIN_RT_FIELD(int, m_nCtrltype, setM_nCtrltype, 0)
    // Unique within the page; event targets and look-ups by id name it.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szID, setM_szID)
    // The key under which the value is collected for the sheet and which key references of
    // expressions name.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szKey, setM_szKey)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szLink, setM_szLink)
    // The data source or data-source view bound to the control.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szDs, setM_szDs)
    // Conditions: "1", "0" or an expression.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szVisible, setM_szVisible, "1")
    OBRIN_RT_FIELD(std::optional<std::string>, m_szDisable, setM_szDisable, "0")
    OBRIN_RT_FIELD(std::optional<std::string>, m_szNA, setM_szNA, "1")
    // The evaluated conditions.
    OBRIN_RT_FIELD(bool, m_bNA, setM_bNA, false)
    OBRIN_RT_FIELD(bool, m_bAvailable, setM_bAvailable, false)
    // 1: the control is a query condition (a query page creates only those).
    OBRIN_RT_FIELD(int, m_nQ, setM_nQ, 0)
    // Link options passed on with the link.
    OBRIN_RT_FIELD(bool, m_bCP, setM_bCP, false)
    OBRIN_RT_FIELD(bool, m_bTS, setM_bTS, false)
    OBRIN_RT_FIELD(int, m_op, setM_op, 0)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextEventTarget>, m_onclickeventtarget,
                   setM_onclickeventtarget)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextEventTarget>, m_onchangeeventtarget,
                   setM_onchangeeventtarget)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextEventTarget>, m_onspecial1eventtarget,
                   setM_onspecial1eventtarget)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextEventTarget>, m_onspecial2eventtarget,
                   setM_onspecial2eventtarget)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextEventTarget>, m_onf, setM_onf)
    // RichTextCtrlEvent bits.
    OBRIN_RT_FIELD(int, m_nEvent, setM_nEvent, 0)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextTemplateBase>, m_template, setM_template)
    OBRIN_RT_FIELD(bool, m_bVisible, setM_bVisible, false)
    OBRIN_RT_FIELD(bool, m_bDisable, setM_bDisable, false)
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextEventTarget>, m_onvaluechange, setM_onvaluechange)

protected:
    // The lock of the value fields; subclasses guard their own value fields with it.
    std::mutex& valueMutex() const { return m_valueMutex; }
    // This attribute as the shared pointer that holds it; a pointer that owns nothing for an
    // attribute that no shared pointer holds.
    std::shared_ptr<CRichTextCtrlAtt> self() const;

private:
    static bool walk(const std::shared_ptr<CRichTextCtrlAtt>& node, const Visitor& visitor);

    mutable std::mutex m_valueMutex;
    std::optional<std::string> m_text;
    std::weak_ptr<CRichTextRuntimeCtrl> m_control;
    std::weak_ptr<CRichTextFrameAtt> m_frame;
    std::weak_ptr<CRichTextCtrlAtt> m_parent;
    std::shared_ptr<CRichTextCtrlAttList> m_children;
};

// The attribute of a control that fills the page and shows data-source rows.
class CRichTextFullScreenCtrlAtt : public CRichTextCtrlAtt {
public:
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CRichTextFullScreenCtrlAtt>();
    }
    std::string className() const override { return "CRichTextFullScreenCtrlAtt"; }
    const CRichTextFullScreenCtrlAtt* asFullScreenCtrlAtt() const override { return this; }

    // The data of the row the user selected, key -> value text (guarded).
    std::optional<Dictionary> m_dicSelecteditemdata() const;
    void setM_dicSelecteditemdata(std::optional<Dictionary> data);
    // The selected row's value for a key as text; nil when the row has none.
    std::optional<std::string> selectedItemText(std::string_view key) const;

    // The rows grouped by the value of a column, groups in order of first appearance, each
    // an array of its rows. Nil without rows or when the first row lacks the column; a later
    // row without the column is left out.
    static std::shared_ptr<CQueueDictionary> GroupDataSource(
        const std::shared_ptr<CDataSourceMessageOutputObj>& output, std::string_view column);
    // The keys of the text's key references, in order; nil when it has none.
    static std::optional<std::vector<std::string>> GetKeyArray(
        const std::optional<std::string>& text);
    // YES when a value of the list equals the text.
    static bool IsValueExist(std::string_view text, const CQueueDictionary& list);
    // Makes a group search's choices from rows: a key list becomes the distinct values of
    // its columns; both kinds get "全部" in front once.
    static void FillGroupSearchAtt(CGroupSearchAtt& setting,
                                   const std::shared_ptr<CDataSourceMessageOutputObj>& output);

    // The choice that stands for every group.
    static constexpr const char* kAllChoice = "全部";

private:
    std::optional<Dictionary> m_selected;
};
