#pragma once
// The declaration of a data-source view: a main data source joined with member data sources
// into one row set. A plain member adds the columns of its matching rows, a statistics member
// sums and a count of its rows grouped by the join column.

#include <memory>
#include <string>
#include <vector>

#include "CDataSource.h"
#include "CRichTextFields.h"

class CFromDataSource;

class CDataSourceView : public CDataSource {
public:
    std::string className() const override { return "CDataSourceView"; }
    std::shared_ptr<CDataSource> create() const override {
        return std::make_shared<CDataSourceView>();
    }
    // The declaration with copies of the members.
    std::shared_ptr<CDataSource> copyWithZone() const override;

    // The members, in declaration order.
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CFromDataSource>>, m_arFromdatasource,
                   setM_arFromdatasource)
    // The id of the main data source; "" in a new view.
    OBRIN_RT_FIELD(std::string, m_szMaindsid, setM_szMaindsid)
};

// One member of a view. Its m_szDsid names its data source and the keys of m_arOparam are its
// columns.
class CFromDataSource : public CDataSource {
public:
    std::string className() const override { return "CFromDataSource"; }
    std::shared_ptr<CDataSource> create() const override {
        return std::make_shared<CFromDataSource>();
    }
    std::shared_ptr<CDataSource> copyWithZone() const override;

    // Sums and a count instead of the rows' columns.
    OBRIN_RT_FIELD(bool, m_bStatistics, setM_bStatistics, false)
    // The member's join column.
    OBRIN_RT_FIELD(std::string, m_szDidcol, setM_szDidcol)
    // The alias that prefixes the member's columns in the result.
    OBRIN_RT_FIELD(std::string, m_szPro, setM_szPro)
    // The main side of the join: any text, ":" and the main source's join column.
    OBRIN_RT_FIELD(std::string, m_szSid, setM_szSid)
    // The main source's join column (what follows the last ":" of m_szSid).
    OBRIN_RT_FIELD(std::string, m_szSidcol, setM_szSidcol)
    OBRIN_RT_FIELD(std::vector<std::string>, m_szTi, setM_szTi)
};
