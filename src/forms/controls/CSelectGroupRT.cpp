/*
 * Shows a group of options from its attribute as selectors and keeps the attribute's check flags
 * and the selectors in step. The group allows several choices for the check-group type and one
 * otherwise. The constructor builds the group under the title, sets the selectors from the
 * attribute and sizes the control to fit the group. A selector change writes every flag back,
 * tells an inner delegate the lookup text and fires the change event.
 */
#include "CSelectGroupRT.h"

#include "CRichTextCtrlTypes.h"

CSelectGroupRT::CSelectGroupRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                               std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    const CGRect content = CreateTitleWithType(kTitleAbove);
    setContentFrame(content);
    std::vector<std::string> titles;
    const auto group = att();
    // Without a group attribute, the selector group is built with no titles.
    if (group) {
        for (const auto& option : group->m_arSlkv()) titles.push_back(option->szValue());
    }
    const int type = m_att()->m_nCtrltype() == kRTCtrlCheckGroup ? SelectorGroupTypeMultiple
                                                                 : SelectorGroupTypeSingle;
    m_group =
        std::make_shared<CSelectorGroup>(CGRectOffset(content, content.origin.x, 0), titles, type);
    m_group->addTarget(
        this,
        UIControlAction{"selectorGroupValueChanged:",
                        [this](UIControl&, UIEvent*) { selectorGroupValueChanged(); }},
        UIControlEventValueChanged);
    CGRect f = m_group->frame();
    // The group's height is what it needs for its selectors.
    f.size.height = m_group->fitSize().height;
    m_group->setFrame(f);
    m_group->setEnabled(!m_att()->m_bDisable());
    addSubview(m_group);
    modifySelectedState();
    const CGRect mine = this->frame();
    // Calls UIView's setFrame directly, so CRichTextUnitCtrl's setFrame override does not run
    // here; the control ends one margin height below the group.
    UIView::setFrame(CGRectMake(mine.origin.x, mine.origin.y, mine.size.width,
                                CGRectGetMaxY(m_group->frame()) + marginSizeForContent().height));
}

std::shared_ptr<CSelectGroupRTAtt> CSelectGroupRT::att() const {
    return std::dynamic_pointer_cast<CSelectGroupRTAtt>(m_att());
}

void CSelectGroupRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    // This runs after the base stores the text, so the selectors reflect it.
    modifySelectedState();
}

void CSelectGroupRT::modifySelectedState() {
    const auto group = att();
    if (!group) return;
    const auto checks = group->checks();
    // Flag i goes to the selector at index i.
    for (size_t i = 0; i < checks.size(); ++i)
        m_group->setSelectedForSelectorAtIndex(checks[i], static_cast<int>(i), true);
}

void CSelectGroupRT::selectorGroupValueChanged() {
    const auto group = att();
    if (!group) return;
    const auto& selectors = m_group->selectors();
    // The attribute is updated first, so the text sent next already includes this change.
    for (size_t i = 0; i < selectors.size(); ++i) group->setCheck(i, selectors[i]->isSelected());
    if (auto* inner = dynamic_cast<CSelectGroupRTDelegate*>(m_ctrlinnerdelegate().lock().get()))
        inner->SelectGroupRTSelectChange(*this, GetText(kRTValueLookup));
    TriggerChangeEvent();
}
