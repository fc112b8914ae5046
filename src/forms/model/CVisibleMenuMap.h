#pragma once
// One visible item of a form's menu, as the menu reader lists them.

#include <optional>
#include <string>

#include "CRichTextFields.h"
#include "Value.h"

class CVisibleMenuMap : public Object {
public:
    std::string className() const override { return "CVisibleMenuMap"; }

    // Position among the visible items, from 0.
    OBRIN_RT_FIELD(int, m_nShowindex, setM_nShowindex, 0)
    // The item's index in the menu's item list.
    OBRIN_RT_FIELD(int, m_nMenuindex, setM_nMenuindex, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
};
