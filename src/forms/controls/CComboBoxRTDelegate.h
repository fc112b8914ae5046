#pragma once
// What a combo box tells its inner delegate of a pick, with its value (type 0).
// An inner delegate (a containing control such as a fold list) answers by deriving from it.

#include <string>

class CRichTextCtrl;

class CComboBoxRTDelegate {
public:
    virtual ~CComboBoxRTDelegate() = default;
    virtual void ComboBoxRTSelectChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
    virtual void ComboBoxRTSelectNoChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};
