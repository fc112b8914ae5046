#pragma once
// One item of a drop-down: the key (submitted by default), the shown text and whether it is
// the chosen item. Also the item of the grid's drop-down columns and of other lists the form
// screen fills.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CRichTextFields.h"
#include "Value.h"

class CDropDownListKv : public Object {
public:
    // The item, not chosen.
    static std::shared_ptr<CDropDownListKv> initWithKey(std::optional<std::string> key,
                                                        std::optional<std::string> value) {
        auto entry = std::make_shared<CDropDownListKv>();
        entry->setM_szKey(std::move(key));
        entry->setM_szValue(std::move(value));
        return entry;
    }
    std::string className() const override { return "CDropDownListKv"; }

    // A new item with the same key, text and check mark.
    std::shared_ptr<CDropDownListKv> copyWithZone() const {
        auto copy = initWithKey(m_szKey(), m_szValue());
        copy->setM_nCheck(m_nCheck());
        return copy;
    }

    // 1 for the chosen item, else 0.
    OBRIN_RT_FIELD(int, m_nCheck, setM_nCheck, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szKey, setM_szKey)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szValue, setM_szValue)
};
using CDropDownList = std::vector<std::shared_ptr<CDropDownListKv>>;
