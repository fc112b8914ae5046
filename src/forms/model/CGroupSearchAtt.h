#pragma once
// The group-search setting of a data-bound control (a list, grid or fold list): the choices
// of its filter drop-down.

#include <memory>
#include <optional>
#include <string>

#include "CQueueDictionary.h"
#include "CRichTextFields.h"
#include "Value.h"

enum GroupSearchType : int {
    kGroupSearchNone = 0,
    kGroupSearchKeys = 1,    // the choices are the distinct values of the named columns
    kGroupSearchValues = 2,  // the choices are written out in the setting
};

class CGroupSearchAtt : public Object {
public:
    // Without "|": a key list, each ";"-separated part paired with itself. With "|": a value
    // list, the last ";"-separated part of each "|"-separated group paired with itself. Nil or
    // empty text: an empty setting without list.
    static std::shared_ptr<CGroupSearchAtt> initWithProtocolStr(
        const std::optional<std::string>& text);

    std::string className() const override { return "CGroupSearchAtt"; }

    OBRIN_RT_FIELD(int, m_type, setM_type, kGroupSearchNone)
    // Key -> value pairs, the choices offered.
    OBRIN_RT_FIELD(std::shared_ptr<CQueueDictionary>, m_qdValue, setM_qdValue)
    // The setting as written in the definition.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szExpress, setM_szExpress)
    // Index of the default choice.
    OBRIN_RT_FIELD(int, m_nDefault, setM_nDefault, 0)
};
