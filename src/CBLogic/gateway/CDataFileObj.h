#pragma once
// One downloadable data file of a data source (read only). The server puts the download
// path, the encryption flag, the table name and the file time into the back-up items
// "filepath", "enctrans", "tablename" and "filetime"; the data-source update copies them
// into the fields that are not on the wire.
//
// Wire body: GUID m_fileid; string m_szFilename; int32 m_nEnterprisenumber;
// GUID m_datasurceid; int32 m_nFiletype; date-time m_filedate; int32 m_filestatus;
// string m_nImportant (text despite its name: kept exactly, leading zeros included);
// ObjectArray of CDictionaryObj m_arBackupfield.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CDataFileObj : public Object {
public:
    CDataFileObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CDataFileObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CDataFileObj>& output) {
        CModelBaseObj::readObj<CDataFileObj>(stream, output);
    }
    static void readObjs(CProtocolStream& stream,
                         std::optional<ObjectArray<CDataFileObj>>& output) {
        CModelBaseObj::readObjs<CDataFileObj>(stream, output);
    }

    std::string className() const override { return "CDataFileObj"; }
    // Debug text: the file name, ", " and the table name.
    std::string description() const override;

    const _GUID& fileid() const { return m_fileid; }
    void setFileid(const _GUID& value) { m_fileid = value; }
    const std::optional<std::string>& szFilename() const { return m_szFilename; }
    void setSzFilename(std::optional<std::string> value) { m_szFilename = std::move(value); }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const _GUID& datasurceid() const { return m_datasurceid; }
    void setDatasurceid(const _GUID& value) { m_datasurceid = value; }
    int32_t nFiletype() const { return m_nFiletype; }
    void setNFiletype(int32_t value) { m_nFiletype = value; }
    const std::optional<Date>& filedate() const { return m_filedate; }
    void setFiledate(std::optional<Date> value) { m_filedate = std::move(value); }
    int32_t filestatus() const { return m_filestatus; }
    void setFilestatus(int32_t value) { m_filestatus = value; }
    const std::optional<std::string>& nImportant() const { return m_nImportant; }
    void setNImportant(std::optional<std::string> value) { m_nImportant = std::move(value); }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }
    const std::optional<std::string>& szDownloadpath() const { return m_szDownloadpath; }
    void setSzDownloadpath(std::optional<std::string> value) {
        m_szDownloadpath = std::move(value);
    }
    int8_t bEnc() const { return m_bEnc; }
    void setBEnc(int8_t value) { m_bEnc = value; }
    const std::optional<std::string>& szTablename() const { return m_szTablename; }
    void setSzTablename(std::optional<std::string> value) { m_szTablename = std::move(value); }
    const std::optional<std::string>& szFiletime() const { return m_szFiletime; }
    void setSzFiletime(std::optional<std::string> value) { m_szFiletime = std::move(value); }
    const std::optional<std::string>& szDatachangetime() const { return m_szDatachangetime; }
    void setSzDatachangetime(std::optional<std::string> value) {
        m_szDatachangetime = std::move(value);
    }

private:
    _GUID m_fileid;
    std::optional<std::string> m_szFilename;
    int32_t m_nEnterprisenumber = 0;
    _GUID m_datasurceid;
    int32_t m_nFiletype = 0;
    std::optional<Date> m_filedate;
    int32_t m_filestatus = 0;
    std::optional<std::string> m_nImportant;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
    std::optional<std::string> m_szDownloadpath;
    int8_t m_bEnc = 0;
    std::optional<std::string> m_szTablename;
    std::optional<std::string> m_szFiletime;
    std::optional<std::string> m_szDatachangetime;
};
