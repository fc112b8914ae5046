#pragma once
// The attribute classes of the form engine itself: the view and panel containers that give
// the page its tree, the tab with its items, the statistics text and the button. None copies
// fields of its own: a copy holds the base fields only (a copied panel is an empty panel with
// its own new content view, a copied tab has no items).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextFields.h"
#include "CStaticTextRTAtt.h"

// A view container: the page's root, the content view of a panel or fold list, the embedded
// view of a list. Its controls are its child list.
class CViewRTAtt : public CRichTextCtrlAtt {
public:
    CViewRTAtt() { setM_nCtrltype(kRTCtrlView); }

    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CViewRTAtt>();
    }
    std::string className() const override { return "CViewRTAtt"; }

    OBRIN_RT_FIELD(bool, isEmbed, setIsEmbed, false)
};

// A panel: shows its controls inside its content view, which is the panel's only child.
// Panels are made with make() (the content view needs the panel as its parent).
class CPanelRTAtt : public CRichTextCtrlAtt {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit CPanelRTAtt(Passkey);
    // A panel with empty lists and a new content view as its only child.
    static std::shared_ptr<CPanelRTAtt> make();

    std::shared_ptr<CRichTextCtrlAtt> create() const override { return make(); }
    std::string className() const override { return "CPanelRTAtt"; }

    const std::shared_ptr<CViewRTAtt>& contentViewRTAtt() const { return m_contentView; }

    // The panel's controls as the panel reader lists them; the reader gives this very list
    // to the content view as its child list.
    OBRIN_RT_FIELD(std::shared_ptr<CRichTextCtrlAttList>, m_arCtrlatt, setM_arCtrlatt,
                   std::make_shared<CRichTextCtrlAttList>())
    OBRIN_RT_FIELD(CRichTextCtrlAttList, m_arVisibleCtrlatt, setM_arVisibleCtrlatt)

private:
    std::shared_ptr<CViewRTAtt> m_contentView;
};

// One tab of a tab control.
class CTabItemAtt : public Object {
public:
    std::string className() const override { return "CTabItemAtt"; }

    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
    // The link naming the form whose page the tab shows.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szUrl, setM_szUrl)
    // Visibility condition.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szVisiable, setM_szVisiable)
    // Background state (1 shows the second background image).
    OBRIN_RT_FIELD(int, m_nBgs, setM_nBgs, 0)
};

// A tab control.
class CTabRTAtt : public CRichTextFullScreenCtrlAtt {
public:
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CTabRTAtt>();
    }
    std::string className() const override { return "CTabRTAtt"; }

    const std::shared_ptr<CDataSourceMessageOutputObj>& m_datasource() const {
        return m_datasourceValue;
    }
    // Stores the rows that define the tab items and resets the selection to the first item;
    // rows (cells "t" caption, "url" link) replace the items, no rows keep them.
    void setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> datasource);
    // The selected item's caption; "" when the index is outside the items.
    std::string TabItemTitle() const;
    // Every item's caption in order ("" for none).
    std::vector<std::string> TabItemTitles() const;

    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CTabItemAtt>>, m_arTabitem, setM_arTabitem)
    OBRIN_RT_FIELD(int, m_nSelectedindex, setM_nSelectedindex, 0)
    // The data source of the items' background states, and its two columns: the one whose
    // value is looked for in the items' links, and the state.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szBgsds, setM_szBgsds)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szBgsl, setM_szBgsl)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szBgsk, setM_szBgsk)
    OBRIN_RT_FIELD(bool, enableProcessControl, setEnableProcessControl, false)

private:
    std::shared_ptr<CDataSourceMessageOutputObj> m_datasourceValue;
};

// A statistics text: the form screen computes its value (an expression or a data-source
// column) and shows it rounded down to two decimals.
class CStatisticsRTAtt : public CStaticTextRTAtt {
public:
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CStatisticsRTAtt>();
    }
    std::string className() const override { return "CStatisticsRTAtt"; }

    // The unrounded value for kRTValueRaw, else the shown text.
    std::string GetText(int type) const override;
    // A decimal number is cut after two decimals; any other value is shown as it is.
    std::string m_szShowtext() const;
    // Stores the value and tells the live control.
    void DelegateSetStatisticsRTText(const std::optional<std::string>& text);

    // 1 an expression, 2 a data-source column.
    OBRIN_RT_FIELD(int, m_statistacstype, setM_statistacstype, 0)
    // The page computes its statistics in the order of their priorities.
    OBRIN_RT_FIELD(int, m_nPriority, setM_nPriority, 0)
    // What is computed.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szCont, setM_szCont)
};

// The bits of CButtonRTAtt::position.
enum ButtonPosition : int {
    kButtonLeft = 1,
    kButtonTop = 2,
    kButtonRight = 4,
    kButtonBottom = 8,  // the page moves the button to its end
};

class CButtonRTAtt : public CRichTextCtrlAtt {
public:
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CButtonRTAtt>();
    }
    std::string className() const override { return "CButtonRTAtt"; }

    // "|"-separated words: "left", "top", "right", "bottom" (also written "buttom"); other
    // words add nothing.
    void setPositionWithString(const std::optional<std::string>& text);

    OBRIN_RT_FIELD(int, position, setPosition, 0)
};
