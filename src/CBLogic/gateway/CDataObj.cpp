#include "CDataObj.h"

#include "ModelFields.h"
#include "WireEquality.h"

namespace {
const CodingRegistration<CDataObj> registerCDataObj("CDataObj");

Value dataValue(const std::optional<Data>& data) {
    return data ? Value(*data) : Value();
}
std::optional<Data> dataFrom(const Value& value) {
    if (const Data* data = value.data()) return *data;
    return std::nullopt;
}
}  // namespace

std::shared_ptr<CDataObj> CDataObj::initWithItemkey(std::optional<std::string> itemkey,
                                                    std::optional<std::string> itemvalue) {
    auto item = std::make_shared<CDataObj>();
    item->m_itemkey = std::move(itemkey);
    item->m_itemvalue = std::move(itemvalue);
    return item;
}

void CDataObj::readBody(CProtocolStream& stream, std::shared_ptr<CDataObj>& output) {
    // Items nest in items: the depth is bounded so that a hostile body cannot exhaust the
    // stack.
    modelfields::ReadDepthGuard depth;
    auto item = std::make_shared<CDataObj>();
    item->m_itemkey = stream.readString();
    item->m_itemvalue = stream.readString();
    item->m_itemstream = stream.readData();
    item->m_itemextend = stream.readString();
    readObjs(stream, item->m_itembackup);
    output = std::move(item);
}

void CDataObj::writeBody(CProtocolStream& stream, const CDataObj& input) {
    stream.writeString(input.m_itemkey);
    stream.writeString(input.m_itemvalue);
    stream.writeData(input.m_itemstream);
    stream.writeString(input.m_itemextend);
    writeObjs(stream, input.m_itembackup);
}

void CDataObj::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeObject(modelfields::textValue(m_itemkey), "itemkey");
    coder.encodeObject(modelfields::textValue(m_itemvalue), "itemvalue");
    coder.encodeObject(dataValue(m_itemstream), "itemstream");
    coder.encodeObject(modelfields::textValue(m_itemextend), "itemextend");
    coder.encodeObject(modelfields::objectsValue(m_itembackup), "itembackup");
}

void CDataObj::initWithCoder(KeyedUnarchiver& coder) {
    m_itemkey = modelfields::textFrom(coder.decodeObject("itemkey"));
    m_itemvalue = modelfields::textFrom(coder.decodeObject("itemvalue"));
    m_itemstream = dataFrom(coder.decodeObject("itemstream"));
    m_itemextend = modelfields::textFrom(coder.decodeObject("itemextend"));
    m_itembackup = modelfields::objectsFrom<CDataObj>(coder.decodeObject("itembackup"));
}

bool CDataObj::isEqual(const Object& other) const {
    auto o = dynamic_cast<const CDataObj*>(&other);
    return o && m_itemkey == o->m_itemkey && m_itemvalue == o->m_itemvalue &&
           m_itemstream == o->m_itemstream && m_itemextend == o->m_itemextend &&
           wireequality::sameList(m_itembackup, o->m_itembackup);
}
