#pragma once
// The combo box of a form page: its caption beside a drop-down button showing the chosen
// item's text ("--请选择--" in light grey while nothing is chosen). A tap asks the page for
// the list picker, which this control fills; picking a different item fires the change event.

#include <memory>
#include <string>

#include "CComboBoxRTAtt.h"
#include "CComboBoxRTDelegate.h"
#include "CDropDownButton.h"
#include "CPickerPanelViewController.h"
#include "CRichTextUnitCtrl.h"

class CComboBoxRT : public CRichTextUnitCtrl,
                    public CDropDownButtonDelegate,
                    public CPickerPanelViewDataSource {
public:
    static constexpr CGFloat kRowHeight = 40;
    static constexpr uint32_t kHighlightedTitleColor = 0x0C9BDD;

    CComboBoxRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CComboBoxRT"; }

    std::shared_ptr<CComboBoxRTAtt> att() const;
    const std::shared_ptr<CDropDownButton>& m_ddbtn() const { return m_button; }

    // Shows the chosen item's text, else the pending text, else leaves the title.
    void SetText(const std::optional<std::string>& text, int type) override;
    void setButtonTitle(const std::string& title);

    void dropDownButtonClick(CDropDownButton& button) override;

    // ---- List picker ----
    int numberOfRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController& panel, int row,
                                                     int component) override;
    // The chosen item's row; the row count when none is chosen.
    int defaultRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                     int row) override;

    void didCreate() override;

private:
    void showChoice();

    std::shared_ptr<CDropDownButton> m_button;
};
