/*
 * A form header record: id, title, a parameter flag, data-source id, two type codes and two key
 * names.
 */
#pragma once
// The header of a form as a record.

#include <optional>
#include <string>

#include "CRichTextFields.h"
#include "Value.h"

// Unset text fields stay empty optionals; the flag defaults to false and both type codes to 0.
class CRTXForm : public Object {
public:
    std::string className() const override { return "CRTXForm"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szID, setSzID)
    OBRIN_RT_FIELD(std::optional<std::string>, szTitle, setSzTitle)
    OBRIN_RT_FIELD(bool, bParam, setBParam, false)
    OBRIN_RT_FIELD(std::optional<std::string>, szDS, setSzDS)
    OBRIN_RT_FIELD(int, nFtype, setNFtype, 0)
    OBRIN_RT_FIELD(int, nLftype, setNLftype, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, szKey, setSzKey)
    OBRIN_RT_FIELD(std::optional<std::string>, szTitlekey, setSzTitlekey)
};
