#pragma once
// What an edit tells its inner delegate of each change of its text.
// An inner delegate (a containing control such as a fold list) answers by deriving from it.

#include <string>

class CRichTextCtrl;

class CEditRTDelegate {
public:
    virtual ~CEditRTDelegate() = default;
    virtual void EditRTTextChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};
