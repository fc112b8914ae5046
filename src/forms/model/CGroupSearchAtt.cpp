/*
 * Parses a group-search definition text into a setting whose choices dictionary pairs each option
 * with itself. The mode is key or value depending on whether the text contains "|".
 */
#include "CGroupSearchAtt.h"

#include "Text.h"

std::shared_ptr<CGroupSearchAtt> CGroupSearchAtt::initWithProtocolStr(
    const std::optional<std::string>& text) {
    auto setting = std::make_shared<CGroupSearchAtt>();
    if (!text || text->empty()) return setting;
    setting->setM_szExpress(*text);
    auto choices = std::make_shared<CQueueDictionary>();
    if (text->find('|') == std::string::npos) {
        setting->setM_type(kGroupSearchKeys);
        for (const auto& part : text::componentsSeparatedByString(*text, ";")) {
            choices->addKey(Value(part), Value(part));
        }
    } else {
        setting->setM_type(kGroupSearchValues);
        for (const auto& group : text::componentsSeparatedByString(*text, "|")) {
            const auto parts = text::componentsSeparatedByString(group, ";");
            // Only the last ";" part of each group counts. For example, "x;A|y;B" yields the
            // choices A and B.
            choices->addKey(Value(parts.back()), Value(parts.back()));
        }
    }
    setting->setM_qdValue(std::move(choices));
    return setting;
}
