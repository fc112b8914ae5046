#pragma once
// One role of the role picker: a single-choice icon, the role's title and a detail line
// below it. 40 high; starts unselected.

#include <memory>
#include <string>

#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

class CRoleSelectorItem : public UIView {
public:
    static constexpr CGFloat kHeight = 40;

    CRoleSelectorItem(CGFloat width, const std::string& title, const std::string& detail);
    std::string className() const override { return "CRoleSelectorItem"; }

    bool selected() const { return m_selected; }
    void setSelected(bool selected);

    const std::shared_ptr<UIImageView>& selectorIcon() const { return m_selectorIcon; }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UILabel>& detailLabel() const { return m_detailLabel; }

private:
    std::shared_ptr<UIImageView> m_selectorIcon;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_detailLabel;
    bool m_selected = false;
};
