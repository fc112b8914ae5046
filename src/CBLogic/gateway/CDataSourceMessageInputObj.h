#pragma once
// The input of a data-source query or upload: the data source's id and its input items
// (item code = field or parameter code, item name = value). The form screen archives one
// with every queued submission and the send queue reads it back.
//
// Wire body (written only; the class has no reader):
//     string m_szDatasurceid
//     ObjectArray of CDictionaryObj: m_arInput
//     int32 0; the empty string
//     a missing ObjectArray (int32 0, int8 0); a missing ObjectEnvelope (int8 0, int32 0)
//     ObjectArray of CDictionaryObj: m_arBackupfield
// Keyed archive: "datasourceid", "input", "backupfield".
// Dictionary form: "DataSourceID" (nil without an id), "Values" and "backupfields" (the
// items as item dictionaries; an empty array for an unset list).

#include <memory>
#include <optional>
#include <string>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CDataSourceMessageInputObj : public Coding {
public:
    // Both lists unset, no id.
    CDataSourceMessageInputObj() = default;
    // A new input with an empty input list and an empty back-up list and no id.
    static std::shared_ptr<CDataSourceMessageInputObj> initWithArray();

    static void writeBody(CProtocolStream& stream, const CDataSourceMessageInputObj& input);
    static void writeObj(CProtocolStream& stream,
                         const std::shared_ptr<CDataSourceMessageInputObj>& input) {
        CModelBaseObj::writeObj<CDataSourceMessageInputObj>(stream, input);
    }

    static Dictionary protocolObjToDictionary(
        const std::shared_ptr<CDataSourceMessageInputObj>& object);
    static Array protocolObjArrayToDictionaryArray(
        const std::optional<ObjectArray<CDataSourceMessageInputObj>>& list);

    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    std::string className() const override { return "CDataSourceMessageInputObj"; }

    const std::optional<std::string>& szDatasurceid() const { return m_szDatasurceid; }
    void setSzDatasurceid(std::optional<std::string> value) { m_szDatasurceid = std::move(value); }
    const std::optional<ObjectArray<CDictionaryObj>>& arInput() const { return m_arInput; }
    std::optional<ObjectArray<CDictionaryObj>>& arInput() { return m_arInput; }
    void setArInput(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arInput = std::move(value);
    }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }

private:
    std::optional<std::string> m_szDatasurceid;
    std::optional<ObjectArray<CDictionaryObj>> m_arInput;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
};
