#pragma once
// What the choice controls tell a containing control (their inner delegate) of a pick: the
// control and its value (value type 0). An inner delegate answers by deriving from the class.

#include <string>

class CRichTextCtrl;

class CComboBoxRTDelegate {
public:
    virtual ~CComboBoxRTDelegate() = default;
    virtual void ComboBoxRTSelectChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
    virtual void ComboBoxRTSelectNoChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};

class CDateTimerRTDelegate {
public:
    virtual ~CDateTimerRTDelegate() = default;
    virtual void DateTimerRTSelectChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
    virtual void DateTimerRTSelectNoChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};

class CSelectGroupRTDelegate {
public:
    virtual ~CSelectGroupRTDelegate() = default;
    virtual void SelectGroupRTSelectChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};
