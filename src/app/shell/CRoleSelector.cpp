/*
 * Builds the demo role picker: the constructor stacks one item per role, 10 apart and inset 10 on
 * each side, then shrinks or grows its own height to fit them; with three roles of height 40 that
 * is 10 + 3 × 50 = 160. Touches that end on the picker go to selectAtPoint, which moves the single
 * selection.
 */
#include "CRoleSelector.h"

#include "UITouch.h"

const std::vector<CRoleSelector::Role>& CRoleSelector::roles() {
    static const std::vector<Role> list = {
        {"老板（销售总监）", "超级管理员，拥有全部功能和数据权限"},
        {"业务经理", "普通管理员"},
        {"业务代表", "普通用户"},
    };
    return list;
}

CRoleSelector::CRoleSelector(CGRect frame) : UIView(frame) {
    const CGFloat width = frame.size.width - 20;
    CGFloat y = 10;
    for (const Role& role : roles()) {
        auto item = std::make_shared<CRoleSelectorItem>(width, role.title, role.detail);
        item->setFrame(CGRectMake(10, y, width, CRoleSelectorItem::kHeight));
        // Items take no touches, so a tap on one reaches this view and its touchesEnded.
        item->setUserInteractionEnabled(false);
        addSubview(item);
        m_arItem.push_back(item);
        y += CRoleSelectorItem::kHeight + 10;
    }
    CGRect f = frame;
    f.size.height = y;
    setFrame(f);
    m_arItem.front()->setSelected(true);
}

// Item frames are in this view's space, matching locationInView(this); the first item holding the
// point wins, and a tap on the chosen item returns without touching any item.
void CRoleSelector::selectAtPoint(CGPoint point) {
    for (size_t i = 0; i < m_arItem.size(); ++i) {
        if (!CGRectContainsPoint(m_arItem[i]->frame(), point)) continue;
        if (i == m_selectedIndex) return;
        m_arItem[m_selectedIndex]->setSelected(false);
        m_arItem[i]->setSelected(true);
        m_selectedIndex = static_cast<unsigned>(i);
        return;
    }
}

void CRoleSelector::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIView::touchesEnded(touches, event);
    // Only the touch the set yields first is used.
    if (touches.empty()) return;
    selectAtPoint((*touches.begin())->locationInView(this));
}
