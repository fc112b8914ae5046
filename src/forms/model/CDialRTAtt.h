#pragma once
// The attribute of a dial control (and of the bluetooth print element): a telephone number
// and a duration carried with it. The value text is "dial://<number>|<duration>" for the
// sheet, expressions and data sources (value types 0 to 4) and the bare number for others.
//
// The number and the duration are guarded by the value lock: the page shows a value on the
// main thread while data-source parameters and the sheet read it on other threads.

#include <optional>
#include <string>

#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"

class CDialRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CDialRTAtt)

    static constexpr const char* kScheme = "dial://";
    static constexpr const char* kDefaultTitle = "拨打电话";

    CDialRTAtt() { setM_szTitle(kDefaultTitle); }

    std::string GetText(int type) const override;
    // A "dial://" text sets the number and the duration from "<number>|<duration>" after its
    // last "/" (without "|" nothing changes); any other text is the number.
    void SetText(const std::optional<std::string>& text, int type) override;

    std::optional<std::string> m_szPhoneNumber() const;
    void setM_szPhoneNumber(std::optional<std::string> number);
    unsigned m_nDuration() const;
    void setM_nDuration(unsigned duration);

private:
    std::optional<std::string> m_number;
    unsigned m_duration = 0;
};
