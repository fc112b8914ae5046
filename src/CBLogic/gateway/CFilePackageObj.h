#pragma once
// One package of a file uploaded by packages on the long connection (write only).
//
// Request layout: int32 m_nFilelength; int32 m_nPackagenum; int32 m_nPackageid; int32
// m_nPackagelength; the content as a value list of single bytes (int32 0 and the byte 0x00
// without content; int32 length and the byte 0x01 for a length below 1; otherwise int32
// length and the bytes); ObjectArray of CDictionaryObj m_arBackupfield.
// The content bytes are not owned: the caller keeps them alive while the package is written.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CFilePackageObj : public Object {
public:
    CFilePackageObj() = default;

    static void writeBody(CProtocolStream& stream, const CFilePackageObj& input);
    static void writeObj(CProtocolStream& stream, const std::shared_ptr<CFilePackageObj>& input) {
        CModelBaseObj::writeObj(stream, input.get(), &CFilePackageObj::writeBody);
    }

    std::string className() const override { return "CFilePackageObj"; }

    int32_t nFilelength() const { return m_nFilelength; }
    void setNFilelength(int32_t value) { m_nFilelength = value; }
    int32_t nPackagenum() const { return m_nPackagenum; }
    void setNPackagenum(int32_t value) { m_nPackagenum = value; }
    int32_t nPackageid() const { return m_nPackageid; }
    void setNPackageid(int32_t value) { m_nPackageid = value; }
    int32_t nPackagelength() const { return m_nPackagelength; }
    void setNPackagelength(int32_t value) { m_nPackagelength = value; }
    const uint8_t* btPackagecontent() const { return m_btPackagecontent; }
    void setBtPackagecontent(const uint8_t* value) { m_btPackagecontent = value; }
    int32_t nPackagecontentLength() const { return m_nPackagecontentLength; }
    void setNPackagecontentLength(int32_t value) { m_nPackagecontentLength = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }

private:
    int32_t m_nFilelength = 0;
    int32_t m_nPackagenum = 0;
    int32_t m_nPackageid = 0;
    int32_t m_nPackagelength = 0;
    const uint8_t* m_btPackagecontent = nullptr;
    int32_t m_nPackagecontentLength = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
};
