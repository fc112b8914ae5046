/*
 * Builds sheet key/value entries: each gets its own empty extra-value dictionary, and the factory
 * also sets key and value.
 */
#include "CRichTextKv.h"

CRichTextKv::CRichTextKv() : m_qdExtendkvValue(std::make_shared<CQueueDictionary>()) {}

std::shared_ptr<CRichTextKv> CRichTextKv::richTextKVWithKey(std::string key, std::string value) {
    auto entry = std::make_shared<CRichTextKv>();
    entry->setSzKey(std::move(key));
    entry->setSzValue(std::move(value));
    return entry;
}
