/*
 * Stores a number-keypad type on a text field and reads it back, and swaps a field's clear-button
 * action after a delay on the main thread.
 */
#include "UITextFieldExtend.h"

#include "CDispatchHelpers.h"

namespace {
// The associated value's key: its address identifies it.
constexpr char kNumberTextFieldTypeKey[] = "numberKeyBoardType";
}  // namespace

void NumberTextField::setNumberKeyBoardType(UITextField& field, int type) {
    // Example: 1004 & 4 is 4, so the integer type is applied; 2 & 4 is 0, so the field stays as it
    // was.
    if ((type & kNumberKeyBoardTypeBit) == 0) return;
    field.setKeyboardType(UIKeyboardTypeNumberPad);
    field.setClearButtonMode(UITextFieldViewMode::Never);
    field.setAssociatedValue(kNumberTextFieldTypeKey, Value(type));
}

int NumberTextField::numberKeyBoardType(const UITextField& field) {
    const Value* value = field.associatedValue(kNumberTextFieldTypeKey);
    return value && value->isNumber() ? value->intValue() : 0;
}

void UITextFieldExtend::exchangeClearBtnClearResponse(const std::shared_ptr<UITextField>& field,
                                                      ClearAction action) {
    if (!field) return;
    // If the field is destroyed during the delay, the lock fails and the action is dropped.
    std::weak_ptr<UITextField> weak = field;
    dispatchMainThreadAfterDelay(kExchangeDelay, [weak, action = std::move(action)]() mutable {
        if (auto f = weak.lock()) _ExchangeClearBtnClearResponse(*f, std::move(action));
    });
}

void UITextFieldExtend::_ExchangeClearBtnClearResponse(UITextField& field, ClearAction action) {
    field.setClearButtonAction(std::move(action));
}
