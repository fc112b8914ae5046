/*
 * Implements the key-value item's wire reader and writer, its dictionary and keyed-archive forms,
 * and its indented debug text. The reader, the writer, the archive and the debug text all recurse
 * through the back-up list, so a tree of items is handled depth first, with each nested item in
 * its own envelope on the wire.
 */
#include "CDictionaryObj.h"

#include "ModelFields.h"
#include "WireArchive.h"

namespace {
// Registers the class by name during static initialization, so decodeList can rebuild items,
// nested back-up items included, from a keyed archive.
const CodingRegistration<CDictionaryObj> registerCDictionaryObj("CDictionaryObj");
}

std::shared_ptr<CDictionaryObj> CDictionaryObj::InitWithItemcode(
    std::optional<std::string> itemcode, std::optional<std::string> itemname) {
    return std::make_shared<CDictionaryObj>(std::move(itemcode), std::move(itemname));
}

void CDictionaryObj::readBody(CProtocolStream& stream, std::shared_ptr<CDictionaryObj>& output) {
    // Lives until the body returns, so it spans the recursive read of the back-up items below;
    // each level of nesting holds one more live guard.
    modelfields::ReadDepthGuard depth;
    auto item = std::make_shared<CDictionaryObj>();
    // The int32 and the string that the client writes as 0 and "" are passed over by size,
    // so a server that sends other values there loses nothing the client uses.
    modelfields::skipInt32(stream);
    item->m_szItemcode = stream.readString();
    item->m_szItemname = stream.readString();
    modelfields::skipInt32(stream);
    modelfields::skipString(stream);
    item->m_szExtendcode = stream.readString();
    // Each nested item goes through this same readBody, so a back-up item can itself carry back-up
    // items.
    readObjs(stream, item->m_arBackupfield);
    // The item reaches `output` only after its whole subtree has been read.
    output = std::move(item);
}

void CDictionaryObj::writeBody(CProtocolStream& stream, const CDictionaryObj& input) {
    // The two constant slots mirror what readBody skips by size; whatever is written there is
    // never seen by this client's reader.
    stream.writeInt(0);
    stream.writeString(input.m_szItemcode);
    stream.writeString(input.m_szItemname);
    stream.writeInt(0);
    stream.writeString(std::string_view());
    stream.writeString(input.m_szExtendcode);
    writeObjs(stream, input.m_arBackupfield);
}

Dictionary CDictionaryObj::protocolObjToDictionary(const std::shared_ptr<CDictionaryObj>& object) {
    Dictionary dictionary;
    if (!object) return dictionary;
    dictionary.set("Itemcode", modelfields::textValue(object->m_szItemcode));
    dictionary.set("Itemname", modelfields::textValue(object->m_szItemname));
    // An unset list gives nil here, while a present but empty list gives an empty array, so the
    // two cases stay apart in the dictionary form.
    dictionary.set("backupfields",
                   object->m_arBackupfield
                       ? Value(protocolObjArrayToDictionaryArray(object->m_arBackupfield))
                       : Value());
    return dictionary;
}

Array CDictionaryObj::protocolObjArrayToDictionaryArray(
    const std::optional<ObjectArray<CDictionaryObj>>& list) {
    return modelfields::protocolObjArrayToDictionaryArray<CDictionaryObj>(list);
}

std::shared_ptr<CDictionaryObj> CDictionaryObj::dictionaryObjToProtocolObj(
    const Dictionary& dictionary) {
    // Only the code and the name are taken, so going from item to dictionary and back drops the
    // extension code and every nested item.
    return std::make_shared<CDictionaryObj>(modelfields::textFrom(dictionary["Itemcode"]),
                                            modelfields::textFrom(dictionary["Itemname"]));
}

std::optional<ObjectArray<CDictionaryObj>> CDictionaryObj::dictionaryObjArrayToProtocolObjArray(
    const Value& dictionaries) {
    return modelfields::dictionaryObjArrayToProtocolObjArray<CDictionaryObj>(dictionaries);
}

void CDictionaryObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeText(coder, m_szItemcode, "itemcode");
    wirearchive::encodeText(coder, m_szItemname, "itemname");
    wirearchive::encodeText(coder, m_szExtendcode, "extendcode");
    wirearchive::encodeList(coder, m_arBackupfield, "backupfield");
}

void CDictionaryObj::initWithCoder(KeyedUnarchiver& coder) {
    m_szItemcode = wirearchive::decodeText(coder, "itemcode");
    m_szItemname = wirearchive::decodeText(coder, "itemname");
    m_szExtendcode = wirearchive::decodeText(coder, "extendcode");
    m_arBackupfield = wirearchive::decodeList<CDictionaryObj>(coder, "backupfield");
}

std::string CDictionaryObj::descriptionWithIndent(unsigned level) const {
    // At level 2 this gives eight blanks. For example, an item "A"/"B" with one back-up item "C"
    // whose name is unset prints as "        A : B", then on the next line, twelve blanks and "C :
    // (null)".
    std::string text(4 * static_cast<size_t>(level), ' ');
    text += m_szItemcode.value_or("(null)");
    text += " : ";
    text += m_szItemname.value_or("(null)");
    // An unset list adds nothing, and null entries in the list are passed over without a line of
    // their own.
    if (m_arBackupfield)
        for (const auto& field : *m_arBackupfield)
            if (field) text += "\n" + field->descriptionWithIndent(level + 1);
    return text;
}
