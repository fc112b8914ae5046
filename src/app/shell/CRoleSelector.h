#pragma once
// The role picker of the demo sign-in: three roles, one chosen at a time (the first at
// start). A tap on a role chooses it; a tap beside every role changes nothing.

#include <memory>
#include <string>
#include <vector>

#include "CRoleSelectorItem.h"
#include "UIView.h"

class CRoleSelector : public UIView {
public:
    struct Role {
        const char* title;
        const char* detail;
    };
    static const std::vector<Role>& roles();

    explicit CRoleSelector(CGRect frame);
    std::string className() const override { return "CRoleSelector"; }

    unsigned selectedIndex() const { return m_selectedIndex; }
    const std::vector<std::shared_ptr<CRoleSelectorItem>>& arItem() const { return m_arItem; }
    // Chooses the item under the point (in this view's space); nothing beside every item.
    void selectAtPoint(CGPoint point);

    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    std::vector<std::shared_ptr<CRoleSelectorItem>> m_arItem;
    unsigned m_selectedIndex = 0;
};
