/*
 * Declares a read-only field definition. readBody fills it from a reply, and readObj and readObjs
 * forward to CModelBaseObj templates instantiated for CFieldObj to read one object or a list. The
 * class derives only from Object and declares these wrappers itself; with no writeBody it cannot
 * be sent. Each wire field has a getter and a setter, and optional members are set by move.
 */
#pragma once
// One column or query parameter of a data-source definition (read only).
//
// Wire body: GUID m_fieldid; GUID m_datasourceid; int32 m_fieldtype; string m_szFieldname;
// int32 m_readwrite; string m_szDescription; string m_szDisplayname; int8 m_isprimarykey
// (any non-zero byte is true); string m_szDefaultvalue; int32 m_fieldlength;
// int32 m_fieldlorder; int32 m_usetype; ObjectArray of CDictionaryObj m_arBackupfields.
// m_backupfieldsLength is never set by the reader and stays 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CFieldObj : public Object {
public:
    CFieldObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CFieldObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CFieldObj>& output) {
        CModelBaseObj::readObj<CFieldObj>(stream, output);
    }
    // The list arrives inside an optional, so callers should check that it holds a value before
    // iterating.
    static void readObjs(CProtocolStream& stream, std::optional<ObjectArray<CFieldObj>>& output) {
        CModelBaseObj::readObjs<CFieldObj>(stream, output);
    }

    std::string className() const override { return "CFieldObj"; }

    // Independent of m_arBackupfields: changing the list does not update this count, and the count
    // is not used to read the list.
    int32_t backupfieldsLength() const { return m_backupfieldsLength; }
    void setBackupfieldsLength(int32_t value) { m_backupfieldsLength = value; }
    // Returns a reference into this object, valid only while the object lives.
    const _GUID& fieldid() const { return m_fieldid; }
    void setFieldid(const _GUID& value) { m_fieldid = value; }
    const _GUID& datasourceid() const { return m_datasourceid; }
    void setDatasourceid(const _GUID& value) { m_datasourceid = value; }
    int32_t fieldtype() const { return m_fieldtype; }
    void setFieldtype(int32_t value) { m_fieldtype = value; }
    const std::optional<std::string>& szFieldname() const { return m_szFieldname; }
    void setSzFieldname(std::optional<std::string> value) { m_szFieldname = std::move(value); }
    int32_t readwrite() const { return m_readwrite; }
    void setReadwrite(int32_t value) { m_readwrite = value; }
    const std::optional<std::string>& szDescription() const { return m_szDescription; }
    void setSzDescription(std::optional<std::string> value) { m_szDescription = std::move(value); }
    const std::optional<std::string>& szDisplayname() const { return m_szDisplayname; }
    void setSzDisplayname(std::optional<std::string> value) { m_szDisplayname = std::move(value); }
    // Only whether the wire byte was non-zero survives; its exact value is lost.
    bool isprimarykey() const { return m_isprimarykey; }
    void setIsprimarykey(bool value) { m_isprimarykey = value; }
    const std::optional<std::string>& szDefaultvalue() const { return m_szDefaultvalue; }
    void setSzDefaultvalue(std::optional<std::string> value) {
        m_szDefaultvalue = std::move(value);
    }
    int32_t fieldlength() const { return m_fieldlength; }
    void setFieldlength(int32_t value) { m_fieldlength = value; }
    int32_t fieldlorder() const { return m_fieldlorder; }
    void setFieldlorder(int32_t value) { m_fieldlorder = value; }
    int32_t usetype() const { return m_usetype; }
    void setUsetype(int32_t value) { m_usetype = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() const {
        return m_arBackupfields;
    }
    // This non-const overload exposes the optional itself, so a caller can add, replace or reset
    // items in place without going through the setter.
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() { return m_arBackupfields; }
    void setArBackupfields(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfields = std::move(value);
    }

private:
    // Starts at 0 and changes only through setBackupfieldsLength.
    int32_t m_backupfieldsLength = 0;
    // The two GUIDs have no in-class initializer, so a default-built object holds whatever _GUID
    // default construction gives until readBody or a setter assigns them.
    _GUID m_fieldid;
    _GUID m_datasourceid;
    int32_t m_fieldtype = 0;
    std::optional<std::string> m_szFieldname;
    int32_t m_readwrite = 0;
    std::optional<std::string> m_szDescription;
    std::optional<std::string> m_szDisplayname;
    bool m_isprimarykey = false;
    std::optional<std::string> m_szDefaultvalue;
    int32_t m_fieldlength = 0;
    int32_t m_fieldlorder = 0;
    int32_t m_usetype = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfields;
};
