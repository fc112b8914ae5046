/*
 * Turns each pair of an ordered key-value list into one request item, in list order. A nil key or
 * value becomes an absent text, and other values become their string value.
 */
#include "CQueueDictionary+DictionaryObj.h"

namespace {

std::optional<std::string> itemText(const Value& value) {
    if (value.isNil()) return std::nullopt;
    return value.stringValue();
}

}  // namespace

ObjectArray<CDictionaryObj> ToDictionaryObjArray(const CQueueDictionary& list) {
    ObjectArray<CDictionaryObj> items;
    items.reserve(list.count());
    for (const auto& pair : list)
        items.push_back(
            CDictionaryObj::InitWithItemcode(itemText(pair->idKey()), itemText(pair->idValue())));
    return items;
}
