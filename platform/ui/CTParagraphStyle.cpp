/*
 * Answers lookups on a paragraph style's list of settings and compares two styles setting by
 * setting.
 */
#include "CTParagraphStyle.h"

// Leaves value untouched when the style has no such setting.
bool CTParagraphStyle::getValueForSpecifier(CTParagraphStyleSpecifier specifier, CGFloat& value) const {
    const auto found = valueForSpecifier(specifier);
    if (found) value = *found;
    return found.has_value();
}

std::optional<CGFloat> CTParagraphStyle::valueForSpecifier(CTParagraphStyleSpecifier specifier) const {
    std::optional<CGFloat> out;
    // Scans every setting, so a later duplicate overrides an earlier one.
    for (const auto& setting : m_settings)
        if (setting.specifier == specifier) out = setting.value;
    return out;
}

bool CTParagraphStyle::isEqual(const Object& other) const {
    const auto* style = dynamic_cast<const CTParagraphStyle*>(&other);
    // Styles are equal only when their settings match in the same order; the same settings in
    // another order compare unequal.
    if (!style || style->m_settings.size() != m_settings.size()) return false;
    for (size_t i = 0; i < m_settings.size(); ++i)
        if (style->m_settings[i].specifier != m_settings[i].specifier ||
            style->m_settings[i].value != m_settings[i].value)
            return false;
    return true;
}
