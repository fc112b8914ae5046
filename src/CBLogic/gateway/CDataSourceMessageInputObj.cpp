/*
 * Builds, writes and converts the input of a data-source query. initWithArray gives an input whose
 * two lists are present but empty. writeBody lays out the wire body in a fixed order.
 * protocolObjToDictionary gives the dictionary form, and the coder pair archives the id and both
 * lists under keys so a queued submission can be rebuilt.
 */
#include "CDataSourceMessageInputObj.h"

#include "ModelFields.h"
#include "WireArchive.h"

namespace {
// A namespace-scope object, so it is constructed during static initialization; it registers under
// the same text that className() returns.
const CodingRegistration<CDataSourceMessageInputObj> registerCDataSourceMessageInputObj(
    "CDataSourceMessageInputObj");
}

std::shared_ptr<CDataSourceMessageInputObj> CDataSourceMessageInputObj::initWithArray() {
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    // emplace turns both lists from unset into present and empty, so callers can append items
    // through the non-const arInput() and arBackupfield() at once.
    input->m_arInput.emplace();
    input->m_arBackupfield.emplace();
    return input;
}

void CDataSourceMessageInputObj::writeBody(CProtocolStream& stream,
                                           const CDataSourceMessageInputObj& input) {
    stream.writeString(input.m_szDatasurceid);
    CDictionaryObj::writeObjs(stream, input.m_arInput);
    // These two values fill fixed slots between the inputs and the back-up list; the server reads
    // the body by position, so they must be written in this order even though they are constant.
    stream.writeInt(0);
    stream.writeString(std::string_view());
    // Two slots the server knows and the client never fills: a list and an object.
    stream.writeListMarker(0, CBitConvert::kMissingMarker);
    // Without this empty envelope, every byte after it would be off by its size and the back-up
    // list would be read from the wrong place.
    CModelBaseObj::writeMissingEnvelope(stream);
    CDictionaryObj::writeObjs(stream, input.m_arBackupfield);
}

Dictionary CDataSourceMessageInputObj::protocolObjToDictionary(
    const std::shared_ptr<CDataSourceMessageInputObj>& object) {
    Dictionary dictionary;
    // A null object gives a dictionary with no keys at all, not one with nil values.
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
    wirearchive::encodeText(coder, m_szDatasurceid, "datasourceid");
    wirearchive::encodeList(coder, m_arInput, "input");
    wirearchive::encodeList(coder, m_arBackupfield, "backupfield");
}

// Reads the same three keys that encodeWithCoder writes, so an archived input round-trips; the
// constant wire slots are never archived and need no restoring.
void CDataSourceMessageInputObj::initWithCoder(KeyedUnarchiver& coder) {
    m_szDatasurceid = wirearchive::decodeText(coder, "datasourceid");
    m_arInput = wirearchive::decodeList<CDictionaryObj>(coder, "input");
    m_arBackupfield = wirearchive::decodeList<CDictionaryObj>(coder, "backupfield");
}
