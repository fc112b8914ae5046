#pragma once
// The attribute of a one-line edit: the value text of the base, the greatest length, the
// highlight rule and the input kind.

#include <optional>
#include <string>

#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"

class CEditRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CEditRTAtt)

    // Input kinds of m_szNumtype.
    static constexpr const char* kWholeNumber = "n";
    static constexpr const char* kDecimalNumber = "nd";
    static constexpr const char* kNeverHighlighted = "l";

    // The base copy with the greatest length, the highlight rule and the input kind.
    std::shared_ptr<CRichTextCtrlAtt> copyWithZone() const override;

    // The greatest length; 0 for none.
    OBRIN_RT_FIELD(int, m_nMaxlength, setM_nMaxlength, 0)
    // "1" (or any text but "0") highlights; "le:" and an id follows that logic expression.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFoucus, setM_szFoucus)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szNumtype, setM_szNumtype)
};
