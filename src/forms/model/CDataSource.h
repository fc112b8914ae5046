#pragma once
// A data source declared by a form definition: a named table of the enterprise's business
// data, reachable in the local store, through the server's data-source query, or both; and
// its parameters (the condition keys a query is given and the columns it returns).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CModelBaseObj.h"
#include "CRichTextKv.h"

struct _xmlNode;

// The order in which the control and sheet queries consult the remote query and the local
// table (the values of CDataSource::m_nOp). Any other value means no query.
enum DataSourceQueryOrder : int {
    kDSQueryRemoteThenStore = 1,  // remote; on success its rows replace the local table
    kDSQueryLocalOnly = 2,        // the local table only
    kDSQueryLocalThenRemote = 3,  // local; when that fails or is empty, remote and store
    kDSQueryRemoteElseLocal = 4,  // remote and store; when it fails, the local table
};

// How a parameter is compared in a WHERE text.
enum DataSourceRelationType : int {
    kDSRelationEqual = 0,
    kDSRelationIn = 1,    // the value is a comma-separated list
    kDSRelationLike = 2,  // the column contains the value
};

class CDataSourceIOParam : public CRichTextKv {
public:
    // What m_nIOColnum holds while the parameter's column is absent from received rows.
    static constexpr int kNoColumn = 2147483647;

    std::shared_ptr<CKvPair> create() const override {
        return std::make_shared<CDataSourceIOParam>();
    }
    // A new parameter with the same key and relation type; the value and the column position
    // are not copied (a copy is filled afresh for each run).
    std::shared_ptr<CKvPair> copyWithZone() const override;
    std::string className() const override { return "CDataSourceIOParam"; }

    // Working field of the row operations: the position of the parameter's column in
    // received rows.
    int m_nIOColnum() const { return m_nIOColnumValue; }
    void setM_nIOColnum(int column) { m_nIOColnumValue = column; }
    int m_relationtype() const { return m_relationtypeValue; }
    void setM_relationtype(int relation) { m_relationtypeValue = relation; }

private:
    int m_nIOColnumValue = kNoColumn;
    int m_relationtypeValue = kDSRelationEqual;
};

using DataSourceIOParamList = std::vector<std::shared_ptr<CDataSourceIOParam>>;

class CDataSource : public Object {
public:
    std::string className() const override { return "CDataSource"; }

    // A new, empty data source of the receiver's own class. Every subclass overrides it.
    virtual std::shared_ptr<CDataSource> create() const { return std::make_shared<CDataSource>(); }
    // A new data source of the same class with the same declaration; its parameters are
    // copies (CDataSourceIOParam::copyWithZone). Subclasses add their own fields.
    virtual std::shared_ptr<CDataSource> copyWithZone() const;

    // The keys of the input (condition) parameters, in order.
    std::vector<std::string> AllIkey() const;
    // The keys of the output (column) parameters, in order.
    std::vector<std::string> allOkey() const;

    // Reads the data sources of a form's "data" element: one per child element, in document
    // order, each with its parameters. Nothing when the element has no data-source children.
    static std::optional<ObjectArray<CDataSource>> ParseDataSourceAtt(const _xmlNode* data);

    const std::string& m_szDsid() const { return m_szDsidValue; }
    void setM_szDsid(std::string value) { m_szDsidValue = std::move(value); }
    const std::string& m_szDsname() const { return m_szDsnameValue; }
    void setM_szDsname(std::string value) { m_szDsnameValue = std::move(value); }
    // The local table; a name beginning with "enc_" (any case) lives in the encrypted store.
    const std::string& m_szTable() const { return m_szTableValue; }
    void setM_szTable(std::string value) { m_szTableValue = std::move(value); }
    int m_nOp() const { return m_nOpValue; }
    void setM_nOp(int value) { m_nOpValue = value; }
    int8_t m_bEnc() const { return m_bEncValue; }
    void setM_bEnc(int8_t value) { m_bEncValue = value; }
    // SQL text whose "@key" placeholders are filled from the keys of a run; when present it
    // replaces the statement the store would build from the table and the keys.
    const std::optional<std::string>& m_szSQL() const { return m_szSQLValue; }
    void setM_szSQL(std::optional<std::string> value) { m_szSQLValue = std::move(value); }
    const DataSourceIOParamList& m_arIparam() const { return m_arIparamValue; }
    DataSourceIOParamList& m_arIparam() { return m_arIparamValue; }
    const DataSourceIOParamList& m_arOparam() const { return m_arOparamValue; }
    DataSourceIOParamList& m_arOparam() { return m_arOparamValue; }
    // 0 an ordinary data source, 1 a view.
    int m_type() const { return m_typeValue; }
    void setM_type(int value) { m_typeValue = value; }

private:
    std::string m_szDsidValue;
    std::string m_szDsnameValue;
    std::string m_szTableValue;
    int m_nOpValue = 0;
    int8_t m_bEncValue = 0;
    std::optional<std::string> m_szSQLValue;
    DataSourceIOParamList m_arIparamValue;
    DataSourceIOParamList m_arOparamValue;
    int m_typeValue = 0;
};
