#pragma once
// A node of the form and information directories.
//
// Reply layout (read): a skipped GUID, string m_szNodename, string m_szNodecode; the rest of
// the body (the back-up fields among it) is passed over.
// Request layout (written; nothing in the system sends it): the all-zero GUID;
// string m_szNodecode; string m_szNodename; five int32 0; the all-zero GUID; ""; int8 48;
// int32 0; int32 0; ""; int32 0; ""; ObjectArray of CDictionaryObj m_arBackupfield.
// The code comes before the name in the request, after it in the reply: a node written and
// read back has the two exchanged.
// Keyed archive: "nodecode", "nodename"; the back-up fields are not archived.

#include <memory>
#include <optional>
#include <string>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CDirectoryObj : public Coding, public CModelBaseObjDelegate<CDirectoryObj> {
public:
    CDirectoryObj() = default;

    // Reply layout.
    static void readBody(CProtocolStream& stream, std::shared_ptr<CDirectoryObj>& output);
    // Request layout (writeObj:intput: / writeObjs:intput:).
    static void writeBody(CProtocolStream& stream, const CDirectoryObj& input);

    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    std::string className() const override { return "CDirectoryObj"; }

    const std::optional<std::string>& szNodename() const { return m_szNodename; }
    void setSzNodename(std::optional<std::string> value) { m_szNodename = std::move(value); }
    const std::optional<std::string>& szNodecode() const { return m_szNodecode; }
    void setSzNodecode(std::optional<std::string> value) { m_szNodecode = std::move(value); }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }

private:
    std::optional<std::string> m_szNodename;
    std::optional<std::string> m_szNodecode;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
};
