#pragma once
// What an edit area tells its inner delegate of each change of its text.
// An inner delegate (a containing control such as a fold list) answers by deriving from it.

#include <string>

class CRichTextCtrl;

class CEditAreaRTDelegate {
public:
    virtual ~CEditAreaRTDelegate() = default;
    virtual void EditAreaRTTextChange(CRichTextCtrl& /*ctrl*/, const std::string& /*text*/) {}
};
