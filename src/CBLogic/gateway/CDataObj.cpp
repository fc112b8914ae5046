#include "CDataObj.h"

#include "WireArchive.h"
#include "WireEquality.h"

namespace {
const CodingRegistration<CDataObj> registerCDataObj("CDataObj");
}  // namespace

std::shared_ptr<CDataObj> CDataObj::initWithItemkey(std::optional<std::string> itemkey,
                                                    std::optional<std::string> itemvalue) {
    auto item = std::make_shared<CDataObj>();
    item->itemkey = std::move(itemkey);
    item->itemvalue = std::move(itemvalue);
    return item;
}

void CDataObj::readBody(CProtocolStream& stream, std::shared_ptr<CDataObj>& output) {
    auto item = std::make_shared<CDataObj>();
    item->itemkey = stream.readString();
    item->itemvalue = stream.readString();
    item->itemstream = stream.readData();
    item->itemextend = stream.readString();
    readObjs(stream, item->itembackup);
    output = std::move(item);
}

void CDataObj::writeBody(CProtocolStream& stream, const CDataObj& input) {
    stream.writeString(input.itemkey);
    stream.writeString(input.itemvalue);
    stream.writeData(input.itemstream);
    stream.writeString(input.itemextend);
    writeObjs(stream, input.itembackup);
}

void CDataObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeText(coder, itemkey, "itemkey");
    wirearchive::encodeText(coder, itemvalue, "itemvalue");
    wirearchive::encodeData(coder, itemstream, "itemstream");
    wirearchive::encodeText(coder, itemextend, "itemextend");
    wirearchive::encodeList(coder, itembackup, "itembackup");
}

void CDataObj::initWithCoder(KeyedUnarchiver& coder) {
    itemkey = wirearchive::decodeText(coder, "itemkey");
    itemvalue = wirearchive::decodeText(coder, "itemvalue");
    itemstream = wirearchive::decodeData(coder, "itemstream");
    itemextend = wirearchive::decodeText(coder, "itemextend");
    itembackup = wirearchive::decodeList<CDataObj>(coder, "itembackup");
}

bool CDataObj::isEqual(const Object& other) const {
    auto o = dynamic_cast<const CDataObj*>(&other);
    return o && itemkey == o->itemkey && itemvalue == o->itemvalue && itemstream == o->itemstream &&
           itemextend == o->itemextend && wireequality::sameList(itembackup, o->itembackup);
}
