/*
 * Builds, copies and describes key-value pairs. describe picks a form by what a value holds, so
 * pairs and lists nested inside a pair indent four more spaces per level, and other values fall
 * back to NSObjectProperty.
 */
#include "CKvPair.h"

#include "CObjectMapping.h"
#include "CQueueDictionary.h"

std::shared_ptr<CKvPair> CKvPair::kvPairWithKey(Value key, Value value) {
    auto pair = std::make_shared<CKvPair>();
    pair->m_key = std::move(key);
    pair->m_value = std::move(value);
    return pair;
}

std::shared_ptr<CKvPair> CKvPair::copyWithZone() const {
    // Uses create() rather than a fixed class, so copying a CStringKv or another subclass keeps
    // its class.
    auto pair = create();
    pair->m_key = m_key;
    pair->m_value = m_value;
    return pair;
}

std::string CKvPair::describe(const Value& value, const std::string& indent) {
    // A pair is tried first, then a CQueueDictionary. Both print their own braces at the given
    // indent.
    if (auto pair = value.objectAs<CKvPair>()) return pair->descriptionWithSpace(indent);
    if (auto list = value.objectAs<CQueueDictionary>()) return list->descriptionWithSpace(indent);
    return NSObjectProperty::descriptionWithSpace(value, indent);
}

std::string CKvPair::descriptionWithSpace(const std::string& indent) const {
    const std::string inner = indent + "    ";
    return "\n" + indent + "{\n" + indent + "    key = " + describe(m_key, inner) + "\n" + indent +
           "    value = " + describe(m_value, inner) + "\n" + indent + "}";
}

CStringKv::CStringKv() {
    // Starts both slots as texts, so szKey and szValue give "" before anything is set.
    m_key = "";
    m_value = "";
}

std::shared_ptr<CStringKv> CStringKv::stringKvWithKey(std::string key, std::string value) {
    auto pair = std::make_shared<CStringKv>();
    pair->setSzKey(std::move(key));
    pair->setSzValue(std::move(value));
    return pair;
}

std::string CStringKv::szKey() const {
    // A key set through setIdKey with a non-text value reads back here as "".
    return m_key.isString() ? *m_key.string() : std::string();
}

std::string CStringKv::szValue() const {
    return m_value.isString() ? *m_value.string() : std::string();
}
