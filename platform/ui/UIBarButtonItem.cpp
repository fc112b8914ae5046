/*
 * Builds bar items from a system item, a title with a style, or a custom view, and works out the
 * title shown. A tap runs the stored action with the item as sender, but only for an enabled,
 * non-space item that has an action.
 */
#include "UIBarButtonItem.h"

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem item, const void* target, Action action)
    : m_systemItem(item), m_target(target), m_action(std::move(action)) {
    // Only the Done system item starts with the Done style; every other item keeps the default
    // Plain style.
    if (item == UIBarButtonSystemItem::Done) m_style = UIBarButtonItemStyle::Done;
}

UIBarButtonItem::UIBarButtonItem(std::string title, UIBarButtonItemStyle style, const void* target,
                                 Action action)
    : m_title(std::move(title)), m_style(style), m_target(target), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView)
    : m_customView(std::move(customView)) {}

bool UIBarButtonItem::isSpace() const {
    return m_systemItem == UIBarButtonSystemItem::FlexibleSpace ||
           m_systemItem == UIBarButtonSystemItem::FixedSpace;
}

std::string UIBarButtonItem::title() const {
    // A title set by the caller wins over the system item's. Titled items and custom views answer
    // their own title, which may be empty.
    if (!m_title.empty() || !m_systemItem) return m_title;
    switch (*m_systemItem) {
        case UIBarButtonSystemItem::Done:
            return "完成";
        case UIBarButtonSystemItem::Cancel:
            return "取消";
        case UIBarButtonSystemItem::Edit:
            return "编辑";
        case UIBarButtonSystemItem::Save:
            return "保存";
        case UIBarButtonSystemItem::Add:
            return "+";
        case UIBarButtonSystemItem::FlexibleSpace:
        case UIBarButtonSystemItem::FixedSpace:
            return {};
    }
    return {};
}

bool UIBarButtonItem::tap() {
    if (!m_enabled || isSpace() || !m_action) return false;
    // Holds a strong reference so the item stays alive while the action runs, even if the action
    // releases the item's last owner.
    auto keep = shared_from_this();
    // A copy: the action may replace itself (a toggle) while it runs.
    const Action action = m_action;
    action(*this);
    return true;
}
