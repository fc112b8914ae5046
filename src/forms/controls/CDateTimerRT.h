#pragma once
// The date-time control of a form page: its caption beside a drop-down button showing the
// date in the display pattern ("l"; none: an empty title). A tap asks the page for the date
// panel of the control's kind, which this control presets; choosing a different second fires
// the change event.

#include <memory>
#include <string>

#include "CDateTimerRTAtt.h"
#include "CDateTimerRTDelegate.h"
#include "CDropDownButton.h"
#include "CPickerPanelViewController.h"
#include "CRichTextUnitCtrl.h"

class CDateTimerRT : public CRichTextUnitCtrl,
                     public CDropDownButtonDelegate,
                     public CPickerPanelViewDataSource {
public:
    static constexpr CGFloat kRowHeight = 40;

    CDateTimerRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                 std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CDateTimerRT"; }

    std::shared_ptr<CDateTimerRTAtt> att() const;
    const std::shared_ptr<CDropDownButton>& m_dropdownbtn() const { return m_button; }

    // The text goes to the attribute as its value text ("" the server's now, "0" no date).
    void SetText(const std::optional<std::string>& text, int type) override;
    void dropDownButtonClick(CDropDownButton& button) override;

    // The stored date, or the server's now without one.
    Date currentDateInPickerPanelViewController(CPickerPanelViewController& panel) override;
    void pickerPanelViewControllerSelectedDate(CPickerPanelViewController& panel,
                                               Date date) override;

    void didCreate() override;

private:
    std::shared_ptr<CDropDownButton> m_button;
};
