#pragma once
// What a date-time control tells its inner delegate of a pick, with its value (type 0).
// An inner delegate (a containing control such as a fold list) answers by deriving from it.

#include <string>

class CRichTextCtrl;

class CDateTimerRTDelegate {
public:
    virtual ~CDateTimerRTDelegate() = default;
    virtual void DateTimerRTSelectChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
    virtual void DateTimerRTSelectNoChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};
