#pragma once
// The select group of a form page: its caption above a group of check boxes (type 4) or
// radio buttons (type 5), one per option. Every tap writes the check marks back into the
// attribute and fires the change event.

#include <memory>
#include <string>

#include "CRichTextUnitCtrl.h"
#include "CSelectGroupRTAtt.h"
#include "CSelectGroupRTDelegate.h"
#include "CSelectorGroup.h"

class CSelectGroupRT : public CRichTextUnitCtrl {
public:
    CSelectGroupRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                   std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CSelectGroupRT"; }

    std::shared_ptr<CSelectGroupRTAtt> att() const;
    const std::shared_ptr<CSelectorGroup>& m_selectorGroup() const { return m_group; }

    void SetText(const std::optional<std::string>& text, int type) override;
    // Sets every selector as its option's check mark.
    void modifySelectedState();
    // The group's value-changed action.
    void selectorGroupValueChanged();

private:
    std::shared_ptr<CSelectorGroup> m_group;
};
