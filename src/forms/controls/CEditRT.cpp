/*
 * Builds the one-line edit: a caption beside a field of fixed row height. The field is a number
 * field when the attribute's number type names whole or decimal numbers, and a plain text field
 * otherwise. didCreate sets the field's delegate through the number-field interface, so the text
 * field callbacks and the keypad's text-will-change callback both reach this control. Every change
 * goes through textChanged, which stores the text, tells an inner delegate, fires the value-change
 * event and reapplies the highlight. When editing ends after a change, one change event fires.
 */
#include "CEditRT.h"

#include "Text.h"
#include "UIColorExtend.h"
#include "UIFont.h"

CEditRT::CEditRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                 std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kRowHeight),
                        std::move(attribute), std::move(ctrldelegate)) {
    UITextFieldDelegate::setResponds(
        {UITextFieldDelegateOp::DidBeginEditing, UITextFieldDelegateOp::DidEndEditing,
         UITextFieldDelegateOp::ShouldChangeCharacters, UITextFieldDelegateOp::ShouldReturn});
    OptionalMethods<CNumberTextFieldDeleteOp>::setResponds(
        {CNumberTextFieldDeleteOp::TextWillChange});
    const CGRect content = CreateTitleWithType(kTitleBeside);
    setContentFrame(content);
    const auto edit = att();
    // Without an edit attribute the kind is empty, so a plain text field is made.
    const std::string kind = edit ? edit->m_szNumtype().value_or("") : "";
    const CGRect fieldFrame = CGRectMake(content.origin.x, 0, content.size.width, kRowHeight);
    if (kind == CEditRTAtt::kWholeNumber || kind == CEditRTAtt::kDecimalNumber) {
        auto number = std::make_shared<CNumberTextField>(fieldFrame);
        // A whole-number kind gets kWholeNumberKeyBoard; the decimal kind gets
        // kDecimalNumberKeyBoard.
        number->setNumberKeyBoardType(kind == CEditRTAtt::kWholeNumber ? kWholeNumberKeyBoard
                                                                       : kDecimalNumberKeyBoard);
        m_field = number;
    } else {
        m_field = std::make_shared<UITextField>(fieldFrame);
    }
    // The field starts with the attribute's text; a missing text shows as empty.
    m_field->setText(m_att()->m_szText().value_or(""));
    m_field->setBorderStyle(UITextBorderStyle::None);
    m_field->setFont(UIFont::systemFontOfSize(14));
    m_field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    m_field->setReturnKeyType(UIReturnKeyDone);
    m_field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    // A disabled edit gets the disabled colour and no placeholder.
    if (m_att()->m_szDisable() == std::optional<std::string>("1")) {
        m_field->setTextColor(UIColorExtend::colorWithHex(kDisabledTitleColor));
    } else {
        m_field->setPlaceholder(kPlaceholder);
    }
    // A number field reports its keypad's changes on its own event; it is heard as well as
    // the platform's edits (a paste), so that no typed text misses the attribute.
    const unsigned changes =
        std::dynamic_pointer_cast<CNumberTextField>(m_field)
            ? UIControlEventEditingChanged | CNumberTextField::kNumberTextFieldEditingChanged
            : UIControlEventEditingChanged;
    m_field->addTarget(
        this, UIControlAction{"textChanged", [this](UIControl&, UIEvent*) { textChanged(); }},
        changes);
    m_field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(m_field);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // Applied once here; afterwards only Reload and textChanged apply it again.
    IsTextNeedHeightLight();
}

void CEditRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    const auto self = std::static_pointer_cast<CEditRT>(sharedCtrl());
    m_field->setDelegate(
        std::weak_ptr<UITextFieldDelegate>(std::static_pointer_cast<CNumberTextFieldDelete>(self)));
}

std::shared_ptr<CEditRTAtt> CEditRT::att() const {
    return std::dynamic_pointer_cast<CEditRTAtt>(m_att());
}

void CEditRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    // Shows the attribute's stored text instead of the argument, matching what the base class
    // kept.
    m_field->setText(m_att()->m_szText().value_or(""));
}

void CEditRT::Reload() {
    m_field->setText(m_att()->m_szText().value_or(""));
    // The highlight can only turn the text red and never restores another colour, so a field that
    // was red stays red after a reload.
    IsTextNeedHeightLight();
}

void CEditRT::ResignFirstResponder() {
    m_field->resignFirstResponder();
}

// Example: the rule "le:12" asks the page whether expression "12" holds. The rule "1" always holds
// and "0" never does. A number type equal to kNeverHighlighted, or an empty rule, leaves the
// colour as it is.
void CEditRT::IsTextNeedHeightLight() {
    const auto edit = att();
    if (!edit) return;
    const std::string rule = edit->m_szFoucus().value_or("");
    if (edit->m_szNumtype() == std::optional<std::string>(CEditRTAtt::kNeverHighlighted) ||
        rule.empty())
        return;
    bool holds = false;
    // "le:" is searched anywhere in the rule, but the id is taken as everything after the first
    // three characters.
    if (rule.find("le:") != std::string::npos) {
        const auto page = m_ctrldelegate().lock();
        // Without a page to evaluate the expression, the colour is left unchanged.
        if (!page) return;
        holds = page->TextNeedHeightLightByLE(rule.size() > 3 ? rule.substr(3) : std::string());
    } else {
        holds = rule != "0";
    }
    if (holds) m_field->setTextColor(UIColor::redColor());
}

void CEditRT::textChanged() {
    const std::string text = m_field->text();
    // The attribute is written before any delegate or event hears of the change, so listeners read
    // the new text.
    m_att()->setM_szText(text);
    if (auto* inner = dynamic_cast<CEditRTDelegate*>(m_ctrlinnerdelegate().lock().get()))
        inner->EditRTTextChange(*this, text);
    TriggerValueChangeEvent();
    IsTextNeedHeightLight();
    _valueHasChanged = true;
}

void CEditRT::textFieldDidBeginEditing(UITextField& field) {
    if (const auto page = m_ctrldelegate().lock()) page->TextFieldDidBeginEditing(*this, &field);
}

void CEditRT::textFieldDidEndEditing(UITextField& field) {
    if (const auto page = m_ctrldelegate().lock()) page->TextFieldDidEndEditing(*this, &field);
    // Fires one change event for the whole session, then clears the flag.
    if (_valueHasChanged) TriggerChangeEvent();
    _valueHasChanged = false;
}

bool CEditRT::acceptsChange(const std::string& text, NSRange range, const std::string& replacement,
                            int maxLength) {
    // A zero or negative maximum means no limit. An empty replacement is a deletion and is always
    // accepted, even when the text is already over the limit.
    if (maxLength <= 0 || replacement.empty()) return true;
    const size_t length = text::utf16Length(text);
    // The range is clamped to the text's UTF-16 length. Example: 8 units of text, range {6, 5}, a
    // 3-unit replacement and a maximum of 10 give start 6, removed 2 and a result of 9 units,
    // which is accepted.
    const size_t start = std::min<size_t>(range.location, length);
    const size_t removed = std::min<size_t>(range.length, length - start);
    return length - removed + text::utf16Length(replacement) <= static_cast<size_t>(maxLength);
}

bool CEditRT::textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                              const std::string& replacement) {
    const auto edit = att();
    return acceptsChange(field.text(), range, replacement, edit ? edit->m_nMaxlength() : 0);
}

bool CEditRT::textFieldShouldReturn(UITextField& field) {
    // The return key ends editing, which in turn fires textFieldDidEndEditing.
    field.resignFirstResponder();
    return true;
}

std::string CEditRT::numberTextFieldTextWillChange(CNumberTextField& field,
                                                   const std::string& willChangeText) {
    // Keypad text is normalised by the field's mathNumberText before it reaches the field.
    return field.mathNumberText(willChangeText);
}
