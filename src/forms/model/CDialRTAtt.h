#pragma once
// The attribute of a dial control (and of the bluetooth print element): a telephone number
// and a duration carried with it. The value text is "dial://<number>|<duration>" for the
// sheet, expressions and data sources (value types 0 to 4) and the bare number for others.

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

    OBRIN_RT_FIELD(std::optional<std::string>, m_szPhoneNumber, setM_szPhoneNumber)
    OBRIN_RT_FIELD(unsigned, m_nDuration, setM_nDuration, 0)
};
