/*
 * Builds the date-time row, which is both the drop-down button's delegate and the date picker's
 * data source. The button title always comes from the attribute's displayText, both after SetText
 * and after a pick. A pick is compared with the stored date in whole seconds. A different date is
 * stored and shown, the inner delegate is told, and the change event fires; an equal one only
 * sends the no-change notice.
 */
#include "CDateTimerRT.h"

#include <cmath>

#include "CServiceTime.h"
#include "UIFont.h"

// The height is always kRowHeight (40); only the origin and width of the frame are kept.
CDateTimerRT::CDateTimerRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                           std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kRowHeight),
                        std::move(attribute), std::move(ctrldelegate)) {
    CDropDownButtonDelegate::setResponds({CDropDownButtonDelegateOp::DropDownButtonClick});
    const CGRect content = CreateTitleWithType(kTitleBeside);
    setContentFrame(content);
    m_button = std::make_shared<CDropDownButton>(content);
    m_button->setLeftSpace(0);
    m_button->setBackgroundImage(nullptr);
    m_button->setFont(UIFont::systemFontOfSize(14));
    m_button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    const auto date = att();
    // Without a date attribute the button starts with an empty title.
    m_button->setTitle(date ? date->displayText() : std::string());
    addSubview(m_button);
}

void CDateTimerRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // The weak link is made here because sharedCtrl yields the owning pointer only once the
    // control exists.
    m_button->setDelegate(std::weak_ptr<CDropDownButtonDelegate>(
        std::static_pointer_cast<CDateTimerRT>(sharedCtrl())));
}

std::shared_ptr<CDateTimerRTAtt> CDateTimerRT::att() const {
    return std::dynamic_pointer_cast<CDateTimerRTAtt>(m_att());
}

// The type is ignored. Without a date attribute nothing changes, not even the title.
void CDateTimerRT::SetText(const std::optional<std::string>& text, int /*type*/) {
    const auto date = att();
    if (!date) return;
    date->setM_szText(text);
    m_button->setTitle(date->displayText());
}

void CDateTimerRT::dropDownButtonClick(CDropDownButton& button) {
    if (const auto page = m_ctrldelegate().lock()) page->DateTimerRTClick(*this, &button);
}

Date CDateTimerRT::currentDateInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    const auto date = att();
    const auto stored = date ? date->m_date() : std::nullopt;
    // The server's now is used both when the attribute is missing and when it holds no date.
    return stored ? *stored : CServiceTime::date();
}

void CDateTimerRT::pickerPanelViewControllerSelectedDate(CPickerPanelViewController& /*panel*/,
                                                         Date chosen) {
    const auto date = att();
    if (!date) return;
    const auto stored = date->m_date();
    // Fractions are dropped on both sides, so 100.2 s and 100.9 s count as the same. A missing
    // date counts as 0, so picking exactly second 0 is then treated as no change.
    const double before = stored ? std::trunc(stored->seconds) : 0;
    auto* inner = dynamic_cast<CDateTimerRTDelegate*>(m_ctrlinnerdelegate().lock().get());
    if (std::trunc(chosen.seconds) == before) {
        if (inner) inner->DateTimerRTSelectNoChange(*this, GetText(kRTValueLookup));
        return;
    }
    // The date is stored before the title and notices, so both read the new value.
    date->setM_date(chosen);
    m_button->setTitle(date->displayText());
    if (inner) inner->DateTimerRTSelectChange(*this, GetText(kRTValueLookup));
    TriggerChangeEvent();
}
