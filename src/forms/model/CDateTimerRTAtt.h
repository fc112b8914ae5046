#pragma once
// The attribute of a date-time control. The value is a date (none: no value); its text form
// is fixed by the kind (m_nDatetimertype): "yyyy-MM-dd", "HH:mm:ss" or both, while the view
// shows the date in the display pattern m_szFormat. The definition's value text lands in the
// date: none means the server's now, "0" no date.
//
// The date is guarded by the value lock.

#include <optional>
#include <string>

#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"
#include "Value.h"

// The kinds of CDateTimerRTAtt::m_nDatetimertype.
enum DateTimerType : int {
    kDateTimerDate = 1,
    kDateTimerTime = 2,
    kDateTimerDateTime = 3,
};

class CDateTimerRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CDateTimerRTAtt)

    static constexpr const char* kFullPattern = "yyyy-MM-dd HH:mm:ss";

    // The text form of a kind; none for any other kind.
    static std::optional<std::string> patternOfType(int type);

    std::optional<Date> m_date() const;
    void setM_date(std::optional<Date> date);

    // "0" clears the date; another non-empty text is set as by SetText; none or "" sets the
    // server's now.
    void setM_szText(std::optional<std::string> text) override;
    // "" without a date or for an unknown kind; else the date in the kind's form. The value
    // type is ignored.
    std::string GetText(int type) const override;
    // A full "yyyy-MM-dd HH:mm:ss" text, a date alone (completed with the server's time of
    // day) or a time alone (completed with the server's date) sets the date; an empty text
    // or any other form changes nothing; a completed text that is no date clears it.
    void SetText(const std::optional<std::string>& text, int type) override;
    // The base copy with the pattern, the kind and the same instant.
    std::shared_ptr<CRichTextCtrlAtt> copyWithZone() const override;
    // The date in the display pattern; "" without a date or pattern.
    std::string displayText() const;

    OBRIN_RT_FIELD(int, m_nDatetimertype, setM_nDatetimertype, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFormat, setM_szFormat)

private:
    std::optional<Date> m_dateValue;
};
