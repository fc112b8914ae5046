/*
 * Looks up a page's templates: a control template by its exact number, and a list's item slot by a
 * key compared without regard to case.
 */
#include "CRichTextTemplate.h"

#include "Text.h"

std::shared_ptr<CRichTextTemplateBase> CRichTextTemplate::FindCtrlTemplete(
    std::string_view number) const {
    if (!m_arCtrl()) return nullptr;
    for (const auto& tmp : *m_arCtrl())
        if (tmp->m_szNo() && *tmp->m_szNo() == number) return tmp;
    return nullptr;
}

std::shared_ptr<CListTmpItem> CListRTTmp::itemForKey(std::string_view key) const {
    for (const auto& item : m_arListRTTmp()) {
        // Null slots and slots without a key are skipped.
        if (item && item->m_szTkey() && text::isEqualIgnoringCase(*item->m_szTkey(), key))
            return item;
    }
    return nullptr;
}
