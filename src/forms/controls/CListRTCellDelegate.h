#pragma once
// What a list cell tells the list control about its entry field.

class CListRTCell;

class CListRTCellDelegate {
public:
    virtual ~CListRTCellDelegate() = default;
    virtual void listRTCellTextFieldDidBeginEditing(CListRTCell& cell) = 0;
    virtual void listRTCellTextFieldDidEndEditing(CListRTCell& cell) = 0;
    // Every change of the entry field's text.
    virtual void listRTCellTextFieldValueDidChange(CListRTCell& cell) = 0;
};
