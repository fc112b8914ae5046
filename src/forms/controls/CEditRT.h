#pragma once
// The one-line edit of a form page: its caption beside a text field that shows the value and
// writes every change back into the attribute at once. Whole ("n") and decimal ("nd") numbers
// are typed on the program's number keypad. The highlight rule turns the text red: always
// ("focus" other than "0"), or while a logic expression of the form holds ("le:" and its id),
// and once red it stays red.
//
// Each change fires the value-change event; ending an editing session that changed the text
// fires one change event. A greatest length (above 0) refuses a change whose result would be
// longer; deleting is always accepted.

#include <memory>
#include <string>

#include "CEditRTAtt.h"
#include "CEditRTDelegate.h"
#include "CNumberTextField.h"
#include "CRichTextUnitCtrl.h"

class CEditRT : public CRichTextUnitCtrl, public CNumberTextFieldDelete {
public:
    static constexpr CGFloat kRowHeight = 40;
    static constexpr const char* kPlaceholder = "请输入";
    // The number keypad types of whole and decimal numbers.
    static constexpr int kWholeNumberKeyBoard = 1004;
    static constexpr int kDecimalNumberKeyBoard = 4;

    CEditRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
            std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CEditRT"; }

    std::shared_ptr<CEditRTAtt> att() const;
    const std::shared_ptr<UITextField>& m_edit() const { return m_field; }

    void SetText(const std::optional<std::string>& text, int type) override;
    void Reload() override;
    void ResignFirstResponder() override;
    // Applies the highlight rule to the field's text colour.
    void IsTextNeedHeightLight();
    // The field's editing-changed action.
    void textChanged();

    // ---- Field delegate ----
    void textFieldDidBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    bool textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField& field) override;
    std::string numberTextFieldTextWillChange(CNumberTextField& field,
                                              const std::string& willChangeText) override;

    // Whether a change of `range` (UTF-16 units) of `text` into `replacement` keeps within
    // the greatest length (0: none). Deleting is always accepted.
    static bool acceptsChange(const std::string& text, NSRange range,
                              const std::string& replacement, int maxLength);

    void didCreate() override;

private:
    std::shared_ptr<UITextField> m_field;
    bool _valueHasChanged = false;
};
