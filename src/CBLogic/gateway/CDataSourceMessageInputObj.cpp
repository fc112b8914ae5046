#include "CDataSourceMessageInputObj.h"

#include "ModelFields.h"

namespace {
const CodingRegistration<CDataSourceMessageInputObj> registerCDataSourceMessageInputObj(
    "CDataSourceMessageInputObj");
}

std::shared_ptr<CDataSourceMessageInputObj> CDataSourceMessageInputObj::initWithArray() {
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    input->m_arInput.emplace();
    input->m_arBackupfield.emplace();
    return input;
}

void CDataSourceMessageInputObj::writeBody(CProtocolStream& stream,
                                           const CDataSourceMessageInputObj& input) {
    stream.writeString(input.m_szDatasurceid);
    CDictionaryObj::writeObjs(stream, input.m_arInput);
    stream.writeInt(0);
    stream.writeString(std::string_view());
    // Two slots the server knows and the client never fills: a list and an object.
    stream.writeListMarker(0, CBitConvert::kMissingMarker);
    CModelBaseObj::writeMissingEnvelope(stream);
    CDictionaryObj::writeObjs(stream, input.m_arBackupfield);
}

Dictionary CDataSourceMessageInputObj::protocolObjToDictionary(
    const std::shared_ptr<CDataSourceMessageInputObj>& object) {
    Dictionary dictionary;
    if (!object) return dictionary;
    dictionary.set("DataSourceID", modelfields::textValue(object->m_szDatasurceid));
    dictionary.set("Values", CDictionaryObj::protocolObjArrayToDictionaryArray(object->m_arInput));
    dictionary.set("backupfields",
                   CDictionaryObj::protocolObjArrayToDictionaryArray(object->m_arBackupfield));
    return dictionary;
}

Array CDataSourceMessageInputObj::protocolObjArrayToDictionaryArray(
    const std::optional<ObjectArray<CDataSourceMessageInputObj>>& list) {
    return modelfields::protocolObjArrayToDictionaryArray<CDataSourceMessageInputObj>(list);
}

void CDataSourceMessageInputObj::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeObject(modelfields::textValue(m_szDatasurceid), "datasourceid");
    coder.encodeObject(modelfields::objectsValue(m_arInput), "input");
    coder.encodeObject(modelfields::objectsValue(m_arBackupfield), "backupfield");
}

void CDataSourceMessageInputObj::initWithCoder(KeyedUnarchiver& coder) {
    m_szDatasurceid = modelfields::textFrom(coder.decodeObject("datasourceid"));
    m_arInput = modelfields::objectsFrom<CDictionaryObj>(coder.decodeObject("input"));
    m_arBackupfield = modelfields::objectsFrom<CDictionaryObj>(coder.decodeObject("backupfield"));
}
