#pragma once
// What a select group tells its inner delegate of a tap, with its value (type 0).
// An inner delegate (a containing control such as a fold list) answers by deriving from it.

#include <string>

class CRichTextCtrl;

class CSelectGroupRTDelegate {
public:
    virtual ~CSelectGroupRTDelegate() = default;
    virtual void SelectGroupRTSelectChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};
