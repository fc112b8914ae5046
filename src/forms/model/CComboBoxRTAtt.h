#pragma once
// The attribute of a combo box: its items, headed by the placeholder item from the moment a
// list is installed, and the choice (the first checked item). What it reports depends on the
// value type asked for: the "tv" table names the key or the shown text per type, and a type
// the table does not mention gives the key.
//
// A value set while the list has no real items yet is kept as the pending text: reported as
// the value until the next SetText (the form screen sets it again once its rows arrive).
//
// The items and the pending text are guarded by the value lock: data-source fills may run
// off the main thread.

#include <optional>
#include <string>

#include "CDropDownListKv.h"
#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"

class CComboBoxRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CComboBoxRTAtt)

    static constexpr const char* kPlaceholderKey = "-1";
    static constexpr const char* kPlaceholderText = "--请选择--";
    // What getter m_nSelectedindex answers: the choice lives in the items' check marks.
    static constexpr int kNoIndex = 0x7FFFFFFF;
    // Parts of the value a value type gives (m_dicKvoptype).
    static constexpr int kPartKey = 0;
    static constexpr int kPartText = 1;

    // A new placeholder item.
    static std::shared_ptr<CDropDownListKv> placeholderItem();

    // The items shown (a copy of the list; the items are shared).
    CDropDownList m_arDropdownlist() const;
    // Installs a new list holding the items, with the placeholder in front unless an item
    // shows the placeholder text.
    void setM_arDropdownlist(CDropDownList list);
    // Always kNoIndex.
    int m_nSelectedindex() const { return kNoIndex; }
    // Checks the item at the index (an index outside the list: the first) and unchecks the
    // others; nothing on an empty list.
    void setM_nSelectedindex(int index);
    // The chosen item; none when no item is checked.
    std::shared_ptr<CDropDownListKv> selectedItem() const;
    // The index of the chosen item; the item count when none is chosen.
    int selectedIndex() const;
    // Checks the item at the index and unchecks the others (nothing for an index outside
    // the list); answers whether the choice changed, and the chosen item's text. An item
    // chosen drops a pending text: the person's pick is the value from then on.
    bool chooseItemAtIndex(int index, std::string* text);
    std::optional<std::string> m_szTmptext() const;

    // The pending text; else the chosen item's part for the value type; "" for the
    // placeholder, no list or no choice.
    std::string GetText(int type) const override;
    // Chooses the item whose key, else whose shown text, is the text (none: the placeholder);
    // without real items the text becomes the pending text. The type is ignored.
    void SetText(const std::optional<std::string>& text, int type) override;
    // The base copy with copies of both lists' items, the value-type table and the
    // data-source columns; not the pending text.
    std::shared_ptr<CRichTextCtrlAtt> copyWithZone() const override;

    OBRIN_RT_FIELD(CDropDownList, m_arOrigdropdownlist, setM_arOrigdropdownlist)
    OBRIN_RT_FIELD(RTNumberMap, m_dicKvoptype, setM_dicKvoptype)
    // The data-source columns of an item's key and shown text.
    OBRIN_RT_FIELD(std::optional<std::string>, m_bk, setM_bk)
    OBRIN_RT_FIELD(std::optional<std::string>, m_kn, setM_kn)

private:
    CDropDownList m_dropdown;
    std::optional<std::string> m_pending;
};
