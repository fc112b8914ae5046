#pragma once
// An item of a toolbar (or a navigation bar): a system item, a titled button, a space or a
// custom view. A tap on an enabled item runs its action with the item as sender.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Geometry.h"
#include "Value.h"

class UIImage;
class UIView;

enum class UIBarButtonSystemItem {
    Done = 0,
    Cancel = 1,
    Edit = 2,
    Save = 3,
    Add = 4,
    FlexibleSpace = 5,
    FixedSpace = 6,
};
enum class UIBarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

class UIBarButtonItem : public Object {
public:
    using Action = std::function<void(UIBarButtonItem& sender)>;

    UIBarButtonItem(UIBarButtonSystemItem item, const void* target, Action action);
    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, const void* target,
                    Action action);
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);

    std::string className() const override { return "UIBarButtonItem"; }

    // None for titled items and custom views.
    std::optional<UIBarButtonSystemItem> systemItem() const { return m_systemItem; }
    bool isSpace() const;
    // The title shown: the given one, or the system item's ("完成", "取消", "编辑", "保存", "+").
    std::string title() const;
    void setTitle(std::string title) { m_title = std::move(title); }
    UIBarButtonItemStyle style() const { return m_style; }
    void setStyle(UIBarButtonItemStyle style) { m_style = style; }
    // 0: the item's natural width (a fixed space's width is this).
    CGFloat width() const { return m_width; }
    void setWidth(CGFloat width) { m_width = width; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    const std::shared_ptr<UIView>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<UIView> view) { m_customView = std::move(view); }
    const void* target() const { return m_target; }
    void setTarget(const void* target) { m_target = target; }
    void setAction(Action action) { m_action = std::move(action); }
    bool hasAction() const { return static_cast<bool>(m_action); }

    // The user taps the item: runs the action when enabled; answers whether it ran.
    bool tap();

private:
    std::optional<UIBarButtonSystemItem> m_systemItem;
    std::string m_title;
    UIBarButtonItemStyle m_style = UIBarButtonItemStyle::Plain;
    CGFloat m_width = 0;
    bool m_enabled = true;
    long m_tag = 0;
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIView> m_customView;
    const void* m_target = nullptr;
    Action m_action;
};
