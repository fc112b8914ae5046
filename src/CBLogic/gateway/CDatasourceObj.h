/*
 * Holds one data-source definition as a plain value object. readBody fills every wire field in
 * order, and the getters and setters give callers access afterwards. Strings and lists are
 * optional, so an unset value stays distinct from an empty one; numbers default to 0 and the
 * anonymity flag to false. Setters accept any value, and nothing in the class ties one field to
 * another.
 */
#pragma once
// A data source's definition as the server delivers it: its id, access data, columns and
// query parameters (read only). The item "lastupdatetime" of its back-up fields carries the
// definition's update time.
//
// Wire body: GUID m_datasourceid; int32 m_datasourcetype; string m_szDatasourcename;
// string m_szUrl; string m_szUserid; string m_szPassword; int8 m_isanonymity (any non-zero
// byte is true); int32 m_returntype; string m_szDescription; string m_szDisplayname;
// string m_szRemark; int32 m_enterprisenumber; ObjectArray of CFieldObj m_arFields;
// ObjectArray of CFieldObj m_arParas; int32 m_pushtype; ObjectArray of CDictionaryObj
// m_arBackupfields. The three count fields are never set by the reader and stay 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CFieldObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

// Derives from Object rather than Coding, so it has no keyed-archive form and no writer; an
// instance comes only from the wire reader or from its setters.
class CDatasourceObj : public Object {
public:
    CDatasourceObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CDatasourceObj>& output);
    // readObj hands the envelope to CModelBaseObj and lets readBody fill the body; readObjs reads
    // a counted list through the same template.
    static void readObj(CProtocolStream& stream, std::shared_ptr<CDatasourceObj>& output) {
        CModelBaseObj::readObj<CDatasourceObj>(stream, output);
    }
    // This is the same CModelBaseObj list reader the other gateway objects use, so a caller must
    // be ready for `output` to stay unset rather than become an empty list.
    static void readObjs(CProtocolStream& stream,
                         std::optional<ObjectArray<CDatasourceObj>>& output) {
        CModelBaseObj::readObjs<CDatasourceObj>(stream, output);
    }

    std::string className() const override { return "CDatasourceObj"; }
    // Debug text: the description with blanks trimmed at both ends, ", " and the name.
    std::string description() const override;

    // These counts are independent of the lists: setting one neither resizes arFields, arParas or
    // arBackupfields nor follows their sizes.
    int32_t fieldsLength() const { return m_fieldsLength; }
    void setFieldsLength(int32_t value) { m_fieldsLength = value; }
    int32_t parasLength() const { return m_parasLength; }
    void setParasLength(int32_t value) { m_parasLength = value; }
    int32_t backupfieldsLength() const { return m_backupfieldsLength; }
    void setBackupfieldsLength(int32_t value) { m_backupfieldsLength = value; }
    // Returned by reference into this object, so a caller that keeps the id beyond the object's
    // life must copy it.
    const _GUID& datasourceid() const { return m_datasourceid; }
    void setDatasourceid(const _GUID& value) { m_datasourceid = value; }
    int32_t datasourcetype() const { return m_datasourcetype; }
    void setDatasourcetype(int32_t value) { m_datasourcetype = value; }
    const std::optional<std::string>& szDatasourcename() const { return m_szDatasourcename; }
    void setSzDatasourcename(std::optional<std::string> value) {
        m_szDatasourcename = std::move(value);
    }
    const std::optional<std::string>& szUrl() const { return m_szUrl; }
    void setSzUrl(std::optional<std::string> value) { m_szUrl = std::move(value); }
    const std::optional<std::string>& szUserid() const { return m_szUserid; }
    void setSzUserid(std::optional<std::string> value) { m_szUserid = std::move(value); }
    const std::optional<std::string>& szPassword() const { return m_szPassword; }
    void setSzPassword(std::optional<std::string> value) { m_szPassword = std::move(value); }
    bool isanonymity() const { return m_isanonymity; }
    void setIsanonymity(bool value) { m_isanonymity = value; }
    int32_t returntype() const { return m_returntype; }
    void setReturntype(int32_t value) { m_returntype = value; }
    const std::optional<std::string>& szDescription() const { return m_szDescription; }
    void setSzDescription(std::optional<std::string> value) { m_szDescription = std::move(value); }
    const std::optional<std::string>& szDisplayname() const { return m_szDisplayname; }
    void setSzDisplayname(std::optional<std::string> value) { m_szDisplayname = std::move(value); }
    const std::optional<std::string>& szRemark() const { return m_szRemark; }
    void setSzRemark(std::optional<std::string> value) { m_szRemark = std::move(value); }
    int32_t enterprisenumber() const { return m_enterprisenumber; }
    void setEnterprisenumber(int32_t value) { m_enterprisenumber = value; }
    const std::optional<ObjectArray<CFieldObj>>& arFields() const { return m_arFields; }
    // The non-const list getters hand out the stored optional itself, so callers can emplace,
    // append or reset the list in place without a setter.
    std::optional<ObjectArray<CFieldObj>>& arFields() { return m_arFields; }
    void setArFields(std::optional<ObjectArray<CFieldObj>> value) { m_arFields = std::move(value); }
    const std::optional<ObjectArray<CFieldObj>>& arParas() const { return m_arParas; }
    std::optional<ObjectArray<CFieldObj>>& arParas() { return m_arParas; }
    void setArParas(std::optional<ObjectArray<CFieldObj>> value) { m_arParas = std::move(value); }
    int32_t pushtype() const { return m_pushtype; }
    void setPushtype(int32_t value) { m_pushtype = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() const {
        return m_arBackupfields;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() { return m_arBackupfields; }
    void setArBackupfields(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfields = std::move(value);
    }

private:
    int32_t m_fieldsLength = 0;
    int32_t m_parasLength = 0;
    int32_t m_backupfieldsLength = 0;
    // Unlike the numeric fields it has no initializer here; it gets its value from _GUID's default
    // constructor until readBody or setDatasourceid sets it.
    _GUID m_datasourceid;
    int32_t m_datasourcetype = 0;
    std::optional<std::string> m_szDatasourcename;
    std::optional<std::string> m_szUrl;
    std::optional<std::string> m_szUserid;
    // Kept exactly as read from the wire; description() leaves it out of the debug text, which
    // uses only the description and the name.
    std::optional<std::string> m_szPassword;
    bool m_isanonymity = false;
    int32_t m_returntype = 0;
    std::optional<std::string> m_szDescription;
    std::optional<std::string> m_szDisplayname;
    std::optional<std::string> m_szRemark;
    int32_t m_enterprisenumber = 0;
    std::optional<ObjectArray<CFieldObj>> m_arFields;
    std::optional<ObjectArray<CFieldObj>> m_arParas;
    // On the wire this sits between the parameter list and the back-up fields, so it is read only
    // after both field lists.
    int32_t m_pushtype = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfields;
};
