/*
 * Holds the combo box's items and its choice, which is the first item with a check mark, all under
 * the value lock. setM_arDropdownlist installs a list with a placeholder in front. SetText chooses
 * an item by key, then by shown text, or keeps the text as pending while there are no real items.
 * chooseItemAtIndex records a pick and drops any pending text. GetText reports the pending text
 * first, else the chosen item's key or text according to the value-type table. copyWithZone gives
 * the copy its own item objects.
 */
#include "CComboBoxRTAtt.h"

#include <algorithm>

std::shared_ptr<CDropDownListKv> CComboBoxRTAtt::placeholderItem() {
    return CDropDownListKv::initWithKey(kPlaceholderKey, kPlaceholderText);
}

CDropDownList CComboBoxRTAtt::m_arDropdownlist() const {
    std::lock_guard lock(valueMutex());
    return m_dropdown;
}

void CComboBoxRTAtt::setM_arDropdownlist(CDropDownList list) {
    // Null entries go first, since the placeholder check below dereferences every item.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    const bool hasPlaceholder = std::any_of(list.begin(), list.end(), [](const auto& item) {
        return item->m_szValue() == std::optional<std::string>(kPlaceholderText);
    });
    // The placeholder is recognised by its shown text only, so an item showing that text under
    // another key stops a new placeholder from being added.
    if (!hasPlaceholder) list.insert(list.begin(), placeholderItem());
    // The list is a local until here, so the lock only needs to cover the swap.
    std::lock_guard lock(valueMutex());
    m_dropdown = std::move(list);
}

void CComboBoxRTAtt::setM_nSelectedindex(int index) {
    std::lock_guard lock(valueMutex());
    if (m_dropdown.empty()) return;
    // An index outside the list falls back to the first item, which is normally the placeholder:
    // with 3 items, index 5 or -1 checks item 0.
    if (index < 0 || static_cast<size_t>(index) >= m_dropdown.size()) index = 0;
    for (const auto& item : m_dropdown) item->setM_nCheck(0);
    m_dropdown[static_cast<size_t>(index)]->setM_nCheck(1);
}

std::shared_ptr<CDropDownListKv> CComboBoxRTAtt::selectedItem() const {
    std::lock_guard lock(valueMutex());
    for (const auto& item : m_dropdown)
        if (item->m_nCheck() == 1) return item;
    return nullptr;
}

int CComboBoxRTAtt::selectedIndex() const {
    std::lock_guard lock(valueMutex());
    for (size_t i = 0; i < m_dropdown.size(); ++i)
        if (m_dropdown[i]->m_nCheck() == 1) return static_cast<int>(i);
    // The item count means no choice: with 3 items and none checked this answers 3, not -1.
    return static_cast<int>(m_dropdown.size());
}

bool CComboBoxRTAtt::chooseItemAtIndex(int index, std::string* text) {
    std::lock_guard lock(valueMutex());
    // The person's pick replaces a value that was waiting for the rows: a load that ends
    // later would otherwise choose that value over it.
    if (index >= 0 && static_cast<size_t>(index) < m_dropdown.size()) m_pending.reset();
    // Unchecking other items never counts as a change; only checking an item that was not already
    // checked does. An index outside the list unchecks every item, answers false and leaves the
    // text untouched.
    bool changed = false;
    for (size_t i = 0; i < m_dropdown.size(); ++i) {
        const auto& item = m_dropdown[i];
        if (static_cast<int>(i) == index) {
            if (item->m_nCheck() != 1) changed = true;
            item->setM_nCheck(1);
            if (text) *text = item->m_szValue().value_or("");
        } else {
            item->setM_nCheck(0);
        }
    }
    return changed;
}

std::optional<std::string> CComboBoxRTAtt::m_szTmptext() const {
    std::lock_guard lock(valueMutex());
    return m_pending;
}

std::string CComboBoxRTAtt::GetText(int type) const {
    std::shared_ptr<CDropDownListKv> chosen;
    {
        std::lock_guard lock(valueMutex());
        // A pending text wins over any check mark; a pending placeholder text reports "".
        if (m_pending) return *m_pending == kPlaceholderText ? std::string() : *m_pending;
        if (m_dropdown.empty()) return {};
        for (const auto& item : m_dropdown) {
            if (item->m_nCheck() == 1) {
                chosen = item;
                break;
            }
        }
    }
    // The placeholder is recognised here by its key, not by its text.
    if (chosen && chosen->m_szKey() == std::optional<std::string>(kPlaceholderKey)) return {};
    int part = kPartKey;
    // The first table entry for the type decides; a type with no entry keeps kPartKey.
    for (const auto& [valueType, valuePart] : m_dicKvoptype()) {
        if (valueType == type) {
            part = valuePart;
            break;
        }
    }
    if (!chosen) return {};
    if (part == kPartKey) return chosen->m_szKey().value_or("");
    if (part == kPartText) return chosen->m_szValue().value_or("");
    // A part that is neither key nor text gives "".
    return {};
}

void CComboBoxRTAtt::SetText(const std::optional<std::string>& text, int /*type*/) {
    std::lock_guard lock(valueMutex());
    // The pending text is dropped first, so every branch that chooses an item leaves no stale
    // pending value.
    m_pending.reset();
    // A list holding more than the lone placeholder is searched; a list that is empty or holds one
    // item falls through to the pending logic below.
    if (m_dropdown.size() > 1) {
        // A missing text matches the first item.
        std::shared_ptr<CDropDownListKv> found;
        if (!text) {
            found = m_dropdown.front();
        } else {
            for (const auto& item : m_dropdown) {
                // Keys are tried before shown texts: for the text "2", an item with key "2" beats
                // another item shown as "2".
                if (item->m_szKey() == text) {
                    found = item;
                    break;
                }
            }
            if (!found) {
                for (const auto& item : m_dropdown) {
                    if (item->m_szValue() == text) {
                        found = item;
                        break;
                    }
                }
            }
        }
        for (const auto& item : m_dropdown) item->setM_nCheck(0);
        if (found) {
            found->setM_nCheck(1);
        } else {
            // When nothing matches, the item showing the placeholder text is checked, so the
            // choice rests on the placeholder.
            for (const auto& item : m_dropdown) {
                if (item->m_szValue() == std::optional<std::string>(kPlaceholderText))
                    item->setM_nCheck(1);
            }
        }
        return;
    }
    const std::optional<std::string> placeholder(kPlaceholderText);
    // With only the placeholder present, setting the placeholder text checks it instead of making
    // it pending.
    if (m_dropdown.size() == 1 && m_dropdown.front()->m_szValue() == placeholder &&
        text == placeholder) {
        m_dropdown.front()->setM_nCheck(1);
        return;
    }
    // Otherwise the text waits (even a missing text), and GetText reports it until the next
    // SetText drops it.
    m_pending = text;
}

std::shared_ptr<CRichTextCtrlAtt> CComboBoxRTAtt::copyWithZone() const {
    auto copy = std::static_pointer_cast<CComboBoxRTAtt>(CRichTextCtrlAtt::copyWithZone());
    CDropDownList shown;
    // Items are copied one by one so the copy's check marks are not shared with this attribute's
    // items.
    for (const auto& item : m_arDropdownlist()) shown.push_back(item->copyWithZone());
    CDropDownList original;
    for (const auto& item : m_arOrigdropdownlist())
        if (item) original.push_back(item->copyWithZone());
    {
        // The list is set directly under the copy's lock, so the placeholder logic of
        // setM_arDropdownlist does not run again.
        std::lock_guard lock(copy->valueMutex());
        copy->m_dropdown = std::move(shown);
    }
    copy->setM_arOrigdropdownlist(std::move(original));
    copy->setM_dicKvoptype(m_dicKvoptype());
    copy->setM_bk(m_bk());
    copy->setM_kn(m_kn());
    return copy;
}
