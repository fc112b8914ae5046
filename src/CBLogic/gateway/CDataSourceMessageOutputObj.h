#pragma once
// The result of a data-source query: its rows in server order.
//
// Wire body (read only): a skipped string, then an ObjectArray of CRowObj into m_arOutput
// (unset when the reply holds no rows). The back-up fields do not travel on the wire.
// Dictionary form (read only): "Values", a list of row dictionaries.

#include <memory>
#include <optional>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "CRowObj.h"
#include "Value.h"

class CDataSourceMessageOutputObj : public Object {
public:
    // Rows and back-up fields unset: what the reader and the dictionary forms create.
    CDataSourceMessageOutputObj() = default;
    // A new output with an empty row list; the back-up list stays unset.
    static std::shared_ptr<CDataSourceMessageOutputObj> initWithArray();

    static void readBody(CProtocolStream& stream,
                         std::shared_ptr<CDataSourceMessageOutputObj>& output);
    static void readObj(CProtocolStream& stream,
                        std::shared_ptr<CDataSourceMessageOutputObj>& output) {
        CModelBaseObj::readObj<CDataSourceMessageOutputObj>(stream, output);
    }

    static std::shared_ptr<CDataSourceMessageOutputObj> dictionaryObjToProtocolObj(
        const Dictionary& dictionary);
    static std::optional<ObjectArray<CDataSourceMessageOutputObj>>
    dictionaryObjArrayToProtocolObjArray(const Value& dictionaries);

    std::string className() const override { return "CDataSourceMessageOutputObj"; }

    const std::optional<ObjectArray<CRowObj>>& arOutput() const { return m_arOutput; }
    std::optional<ObjectArray<CRowObj>>& arOutput() { return m_arOutput; }
    void setArOutput(std::optional<ObjectArray<CRowObj>> value) { m_arOutput = std::move(value); }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }

private:
    std::optional<ObjectArray<CRowObj>> m_arOutput;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
};
