/*
 * Builds the combo box row, which is both the drop-down button's delegate and the list picker's
 * data source. The constructor lays out the caption and a button across the rest of the row.
 * didCreate then gives the button a weak link back to this control. A tap goes to the page
 * delegate, which opens the picker, and the picker reads its rows and default row from the combo
 * attribute. A pick updates the attribute, retitles the button and tells the inner delegate
 * whether the choice changed; the change event fires only when it did.
 */
#include "CComboBoxRT.h"

#include "UIColorExtend.h"
#include "UIFont.h"

// Only the origin and width of the frame are kept; the height is always kRowHeight (40).
CComboBoxRT::CComboBoxRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                         std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kRowHeight),
                        std::move(attribute), std::move(ctrldelegate)) {
    // Only the click op is registered, so the button reports taps to this control and nothing
    // else.
    CDropDownButtonDelegate::setResponds({CDropDownButtonDelegateOp::DropDownButtonClick});
    // CreateTitleWithType places the caption beside the content and returns the rect left over,
    // which becomes both the content frame and the button's frame.
    const CGRect content = CreateTitleWithType(kTitleBeside);
    setContentFrame(content);
    m_button = std::make_shared<CDropDownButton>(content);
    m_button->setLeftSpace(0);
    m_button->setBackgroundImage(nullptr);
    m_button->setFont(UIFont::systemFontOfSize(14));
    m_button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(m_button);
    // With a list: the chosen item's text, else the pending text. Without one the button
    // starts without a title until the rows come (a pending value is a key, not a text).
    if (const auto combo = att(); combo && !combo->m_arDropdownlist().empty()) showChoice();
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
}

void CComboBoxRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // The link is set here rather than in the constructor because sharedCtrl yields the owning
    // pointer only once the control exists.
    m_button->setDelegate(std::weak_ptr<CDropDownButtonDelegate>(
        std::static_pointer_cast<CComboBoxRT>(sharedCtrl())));
}

// Gives null when the attribute is not a combo attribute, so every caller checks the result.
std::shared_ptr<CComboBoxRTAtt> CComboBoxRT::att() const {
    return std::dynamic_pointer_cast<CComboBoxRTAtt>(m_att());
}

void CComboBoxRT::showChoice() {
    const auto combo = att();
    if (!combo) return;
    // The chosen item wins, and one without value text shows an empty title; with neither a choice
    // nor pending text the title is left as it was.
    if (const auto chosen = combo->selectedItem()) {
        setButtonTitle(chosen->m_szValue().value_or(""));
    } else if (const auto pending = combo->m_szTmptext()) {
        setButtonTitle(*pending);
    }
}

void CComboBoxRT::SetText(const std::optional<std::string>& text, int type) {
    // The base stores the text first, so showChoice reads the updated attribute.
    CRichTextUnitCtrl::SetText(text, type);
    showChoice();
}

void CComboBoxRT::setButtonTitle(const std::string& title) {
    m_button->setTitle(title);
    // The title is compared by value: exactly kPlaceholderText is light grey, anything else black,
    // and the highlighted colour is reset with every title.
    m_button->setFontColor(title == CComboBoxRTAtt::kPlaceholderText ? UIColor::lightGrayColor()
                                                                     : UIColor::blackColor());
    m_button->setTitleColor(UIColorExtend::colorWithHex(kHighlightedTitleColor),
                            UIControlStateHighlighted);
}

void CComboBoxRT::dropDownButtonClick(CDropDownButton& button) {
    // If the page is gone the tap is dropped.
    if (const auto page = m_ctrldelegate().lock()) page->ComboBoxRTClick(*this, &button);
}

int CComboBoxRT::numberOfRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    const auto combo = att();
    return combo ? static_cast<int>(combo->m_arDropdownlist().size()) : 0;
}

std::string CComboBoxRT::pickerPanelViewControllerTitleForRow(CPickerPanelViewController& /*panel*/,
                                                              int row, int /*component*/) {
    const auto combo = att();
    if (!combo) return {};
    const auto list = combo->m_arDropdownlist();
    // A row outside the list gives an empty title rather than an index; with 3 items, rows -1 and
    // 3 both give "".
    if (row < 0 || static_cast<size_t>(row) >= list.size()) return {};
    return list[static_cast<size_t>(row)]->m_szValue().value_or("");
}

int CComboBoxRT::defaultRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    const auto combo = att();
    // Without a combo attribute the picker starts at row 0.
    return combo ? combo->selectedIndex() : 0;
}

void CComboBoxRT::pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                              int row) {
    // The panel's delegate and data source are cleared first, so it makes no further calls into
    // this control after the pick.
    panel.setDelegate({});
    panel.setDataSource({});
    const auto combo = att();
    std::string title;
    // chooseItemAtIndex fills the title and reports whether the selection changed; with no
    // attribute this counts as no change.
    const bool changed = combo && combo->chooseItemAtIndex(row, &title);
    // Only an in-range row retitles the button; any other row keeps the old title.
    if (combo && row >= 0 && row < static_cast<int>(combo->m_arDropdownlist().size()))
        setButtonTitle(title);
    // The value is read after the choice, so delegates get the new value (kRTValueLookup).
    const std::string value = GetText(kRTValueLookup);
    // An inner delegate that does not derive from CComboBoxRTDelegate gives null here, and only
    // the change event remains.
    auto* inner = dynamic_cast<CComboBoxRTDelegate*>(m_ctrlinnerdelegate().lock().get());
    if (changed) {
        if (inner) inner->ComboBoxRTSelectChange(*this, value);
        // The change event fires after the inner delegate has heard of the change.
        TriggerChangeEvent();
    } else if (inner) {
        inner->ComboBoxRTSelectNoChange(*this, value);
    }
}
