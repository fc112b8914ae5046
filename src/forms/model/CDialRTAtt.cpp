/*
 * Implements the dial attribute's locked accessors and its value text. Each accessor takes the
 * value lock for its one field. GetText reads both fields under a single lock and writes the
 * scheme form for value types 0 to 4, else the bare number. SetText parses the scheme form back
 * into both fields, or takes any other text as the number.
 */
#include "CDialRTAtt.h"

#include <cstdint>

#include "Text.h"

std::optional<std::string> CDialRTAtt::m_szPhoneNumber() const {
    std::lock_guard lock(valueMutex());
    return m_number;
}

void CDialRTAtt::setM_szPhoneNumber(std::optional<std::string> number) {
    std::lock_guard lock(valueMutex());
    m_number = std::move(number);
}

unsigned CDialRTAtt::m_nDuration() const {
    std::lock_guard lock(valueMutex());
    return m_duration;
}

void CDialRTAtt::setM_nDuration(unsigned duration) {
    std::lock_guard lock(valueMutex());
    m_duration = duration;
}

std::string CDialRTAtt::GetText(int type) const {
    std::string number;
    unsigned duration = 0;
    {
        // Number and duration are read together, as one value.
        std::lock_guard lock(valueMutex());
        number = m_number.value_or("");
        duration = m_duration;
    }
    // The duration is written as a signed number: a value text's "-5" reads back as -5.
    if (static_cast<unsigned>(type) <= 4)
        return std::string(kScheme) + number + "|" + std::to_string(static_cast<int32_t>(duration));
    return number;
}

void CDialRTAtt::SetText(const std::optional<std::string>& text, int /*type*/) {
    if (text && text->rfind(kScheme, 0) == 0) {
        const std::string tail = text->substr(text->rfind('/') + 1);
        const auto parts = text::componentsSeparatedByString(tail, "|");
        if (parts.size() < 2) return;
        const auto duration = static_cast<unsigned>(Value(parts[1]).intValue());
        // The duration is parsed before locking; both fields are then set under one lock, so a
        // reader never sees a new number with an old duration.
        std::lock_guard lock(valueMutex());
        m_number = parts[0];
        m_duration = duration;
        return;
    }
    // Nothing, or text without the scheme, replaces only the number; the duration stays.
    setM_szPhoneNumber(text);
}
