#include "CDialRTAtt.h"

#include <cstdint>

#include "Text.h"

std::string CDialRTAtt::GetText(int type) const {
    const std::string number = m_szPhoneNumber().value_or("");
    // The duration is written as a signed number: a value text's "-5" reads back as -5.
    if (static_cast<unsigned>(type) <= 4)
        return std::string(kScheme) + number + "|" +
               std::to_string(static_cast<int32_t>(m_nDuration()));
    return number;
}

void CDialRTAtt::SetText(const std::optional<std::string>& text, int /*type*/) {
    if (text && text->rfind(kScheme, 0) == 0) {
        const std::string tail = text->substr(text->rfind('/') + 1);
        const auto parts = text::componentsSeparatedByString(tail, "|");
        if (parts.size() < 2) return;
        setM_szPhoneNumber(parts[0]);
        setM_nDuration(static_cast<unsigned>(Value(parts[1]).intValue()));
        return;
    }
    setM_szPhoneNumber(text);
}
