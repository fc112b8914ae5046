#pragma once
// What the text controls tell a containing control (their inner delegate, such as a fold
// list) of each change of their text. An inner delegate answers by deriving from the class.

#include <string>

class CRichTextCtrl;

class CEditRTDelegate {
public:
    virtual ~CEditRTDelegate() = default;
    virtual void EditRTTextChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};

class CEditAreaRTDelegate {
public:
    virtual ~CEditAreaRTDelegate() = default;
    virtual void EditAreaRTTextChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};
