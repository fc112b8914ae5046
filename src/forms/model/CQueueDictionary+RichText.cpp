/*
 * Two look-ups over a key/value list: one returns the extra key/value list held by a rich-text
 * pair, the other returns the value of a key as text.
 */
#include "CQueueDictionary+RichText.h"

#include "CRichTextKv.h"

std::shared_ptr<CQueueDictionary> GetRTCtrlExtendKvFromKey(const CQueueDictionary& list,
                                                           std::string_view key) {
    const auto pair = std::dynamic_pointer_cast<CRichTextKv>(list.kvPairAtKey(Value(key)));
    return pair ? pair->m_qdExtendkv() : nullptr;
}

std::optional<std::string> GetRTCtrlStringValueFromKey(const CQueueDictionary& list,
                                                       std::string_view key) {
    const Value value = list.getValueForKey(Value(key));
    // Keeps a nil value distinct from an empty text.
    if (value.isNil()) return std::nullopt;
    return value.stringValue();
}
