/*
 * Implements the three codecs of the generic item: the protocol stream body, the keyed archive and
 * equality. All three cover the same five fields in the same order. The nested back-up list is
 * handled by recursion: readObjs and writeObjs on the stream, and the list helpers in the archive
 * and comparison.
 */
#include "CDataObj.h"

#include "ModelFields.h"
#include "WireArchive.h"
#include "WireEquality.h"

namespace {
const CodingRegistration<CDataObj> registerCDataObj("CDataObj");
}  // namespace

std::shared_ptr<CDataObj> CDataObj::initWithItemkey(std::optional<std::string> itemkey,
                                                    std::optional<std::string> itemvalue) {
    auto item = std::make_shared<CDataObj>();
    item->m_itemkey = std::move(itemkey);
    item->m_itemvalue = std::move(itemvalue);
    return item;
}

// The guard lives until readBody returns, so it spans the nested readObjs call; each level of
// nesting holds one more guard.
void CDataObj::readBody(CProtocolStream& stream, std::shared_ptr<CDataObj>& output) {
    // Items nest in items: the depth is bounded so that a hostile body cannot exhaust the
    // stack.
    modelfields::ReadDepthGuard depth;
    auto item = std::make_shared<CDataObj>();
    item->m_itemkey = stream.readString();
    item->m_itemvalue = stream.readString();
    item->m_itemstream = stream.readData();
    item->m_itemextend = stream.readString();
    // Each nested item comes back through readBody. The read order here must match writeBody
    // exactly, or every later field is misread.
    readObjs(stream, item->m_itembackup);
    output = std::move(item);
}

// Writes in exactly the order readBody reads; changing one side alone breaks every item on the
// wire.
void CDataObj::writeBody(CProtocolStream& stream, const CDataObj& input) {
    stream.writeString(input.m_itemkey);
    stream.writeString(input.m_itemvalue);
    stream.writeData(input.m_itemstream);
    stream.writeString(input.m_itemextend);
    writeObjs(stream, input.m_itembackup);
}

void CDataObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeText(coder, m_itemkey, "itemkey");
    wirearchive::encodeText(coder, m_itemvalue, "itemvalue");
    wirearchive::encodeData(coder, m_itemstream, "itemstream");
    wirearchive::encodeText(coder, m_itemextend, "itemextend");
    wirearchive::encodeList(coder, m_itembackup, "itembackup");
}

void CDataObj::initWithCoder(KeyedUnarchiver& coder) {
    m_itemkey = wirearchive::decodeText(coder, "itemkey");
    m_itemvalue = wirearchive::decodeText(coder, "itemvalue");
    m_itemstream = wirearchive::decodeData(coder, "itemstream");
    m_itemextend = wirearchive::decodeText(coder, "itemextend");
    m_itembackup = wirearchive::decodeList<CDataObj>(coder, "itembackup");
}

// An object of another class fails the cast and compares unequal. The nested lists are compared
// through sameList, not by comparing the arrays directly.
bool CDataObj::isEqual(const Object& other) const {
    auto o = dynamic_cast<const CDataObj*>(&other);
    return o && m_itemkey == o->m_itemkey && m_itemvalue == o->m_itemvalue &&
           m_itemstream == o->m_itemstream && m_itemextend == o->m_itemextend &&
           wireequality::sameList(m_itembackup, o->m_itembackup);
}
