/*
 * Keeps a date-time control's date under the value lock and converts it to and from text. SetText
 * completes a lone date or time with the server's now and parses the result in the full pattern.
 * GetText formats the date by kind, and displayText formats it by the display pattern.
 */
#include "CDateTimerRTAtt.h"

#include <algorithm>

#include "CServiceTime.h"
#include "DateFormat.h"

std::optional<std::string> CDateTimerRTAtt::patternOfType(int type) {
    switch (type) {
        case kDateTimerDate:
            return "yyyy-MM-dd";
        case kDateTimerTime:
            return "HH:mm:ss";
        case kDateTimerDateTime:
            return kFullPattern;
        default:
            return std::nullopt;
    }
}

std::optional<Date> CDateTimerRTAtt::m_date() const {
    std::lock_guard lock(valueMutex());
    return m_dateValue;
}

void CDateTimerRTAtt::setM_date(std::optional<Date> date) {
    std::lock_guard lock(valueMutex());
    m_dateValue = date;
}

void CDateTimerRTAtt::setM_szText(std::optional<std::string> text) {
    // "0" is tested before emptiness, so it clears the date instead of being parsed.
    if (text && *text == "0") {
        setM_date(std::nullopt);
    } else if (text && !text->empty()) {
        SetText(text, kRTValueLookup);
    } else {
        setM_date(CServiceTime::date());
    }
}

std::string CDateTimerRTAtt::GetText(int /*type*/) const {
    const auto date = m_date();
    const auto pattern = patternOfType(m_nDatetimertype());
    // An unknown kind gives "" even when a date is set.
    if (!date || !pattern) return {};
    return formatDate(*date, *pattern);
}

void CDateTimerRTAtt::SetText(const std::optional<std::string>& text, int /*type*/) {
    if (!text || text->empty()) return;
    // The form is judged only by counts of '-' and ':': "12:30:00" has two colons and no dashes,
    // so the server's date is put in front; "12:30" has one colon and changes nothing.
    const auto dashes = std::count(text->begin(), text->end(), '-');
    const auto colons = std::count(text->begin(), text->end(), ':');
    std::string full;
    if (dashes == 2 && colons == 2) {
        full = *text;
    } else if (dashes == 2) {
        full = *text + " " + formatDate(CServiceTime::date(), "HH:mm:ss");
    } else if (colons == 2) {
        full = formatDate(CServiceTime::date(), "yyyy-MM-dd") + " " + *text;
    } else {
        return;
    }
    // The parsed result is stored as it is, so a completed text that does not parse clears the
    // date.
    setM_date(parseDate(full, kFullPattern));
}

std::shared_ptr<CRichTextCtrlAtt> CDateTimerRTAtt::copyWithZone() const {
    auto copy = std::static_pointer_cast<CDateTimerRTAtt>(CRichTextCtrlAtt::copyWithZone());
    copy->setM_szFormat(m_szFormat());
    copy->setM_nDatetimertype(m_nDatetimertype());
    // The copy holds the same instant.
    copy->setM_date(m_date());
    return copy;
}

std::string CDateTimerRTAtt::displayText() const {
    const auto date = m_date();
    const auto pattern = m_szFormat();
    // An empty display pattern counts as none.
    if (!date || !pattern || pattern->empty()) return {};
    return formatDate(*date, *pattern);
}
