/*
 * Copies view declarations: each override builds on the base copy, which create() makes of the
 * right class, and a view copies each member through that member's own copyWithZone.
 */
#include "CDataSourceView.h"

std::shared_ptr<CDataSource> CDataSourceView::copyWithZone() const {
    auto copy = std::static_pointer_cast<CDataSourceView>(CDataSource::copyWithZone());
    for (const auto& member : m_arFromdatasource()) {
        // Null members are skipped, so the copy may hold fewer members.
        if (!member) continue;
        copy->m_arFromdatasource().push_back(
            std::static_pointer_cast<CFromDataSource>(member->copyWithZone()));
    }
    copy->setM_szMaindsid(m_szMaindsid());
    return copy;
}

std::shared_ptr<CDataSource> CFromDataSource::copyWithZone() const {
    auto copy = std::static_pointer_cast<CFromDataSource>(CDataSource::copyWithZone());
    copy->setM_bStatistics(m_bStatistics());
    copy->setM_szDidcol(m_szDidcol());
    copy->setM_szPro(m_szPro());
    copy->setM_szSid(m_szSid());
    copy->setM_szSidcol(m_szSidcol());
    copy->setM_szTi(m_szTi());
    return copy;
}
