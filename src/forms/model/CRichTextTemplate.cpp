#include "CRichTextTemplate.h"

std::shared_ptr<CRichTextTemplateBase> CRichTextTemplate::FindCtrlTemplete(
    std::string_view number) const {
    if (!m_arCtrl()) return nullptr;
    for (const auto& tmp : *m_arCtrl())
        if (tmp->m_szNo() && *tmp->m_szNo() == number) return tmp;
    return nullptr;
}
