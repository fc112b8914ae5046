#pragma once
// Two additions every text field may use.
//
// NumberTextField: the keypad type of a text field, the keypad that the program draws itself
// for numbers (see CCustomNumberKeyBoard). The type is kept on the field as an associated
// value under "numberKeyBoardType"; a field that never received one reads 0.
//
// UITextFieldExtend: lets a field take over what its clear button does. The take-over waits
// half a second on the main run loop, so that a field whose text has just appeared has its
// clear button in place before it is rewired.

#include <functional>
#include <memory>

#include "UITextField.h"

// Keypad types. Each has the bit of value 4 (the platform number pad's keyboard type) set.
inline constexpr int kNumberKeyBoardTypeDecimal = 4;
inline constexpr int kNumberKeyBoardTypeInteger = 1004;
inline constexpr int kNumberKeyBoardTypeSigned = 2004;
// The bit every keypad type, and every keyboard type the keypad covers, carries.
inline constexpr int kNumberKeyBoardTypeBit = 4;

class NumberTextField {
public:
    // The key of the associated value.
    static constexpr const char* kAssociatedKey = "numberKeyBoardType";

    // With bit 4 set: the field gets the platform number pad as keyboard type, its clear
    // button is never shown, and the type is stored. Any other value changes nothing.
    static void setNumberKeyBoardType(UITextField& field, int type);
    // The stored type; 0 when none.
    static int numberKeyBoardType(const UITextField& field);
};

class UITextFieldExtend {
public:
    using ClearAction = std::function<void(UITextField& field)>;
    // How long the take-over waits.
    static constexpr double kExchangeDelay = 0.5;

    // After kExchangeDelay, on the main thread, _ExchangeClearBtnClearResponse with the same
    // action. A field that is gone by then is left alone.
    static void exchangeClearBtnClearResponse(const std::shared_ptr<UITextField>& field,
                                              ClearAction action);
    // From now on a tap on the field's clear button runs the action instead of the
    // platform's clearing.
    static void _ExchangeClearBtnClearResponse(UITextField& field, ClearAction action);
};
