#pragma once
// The shared edit menu (copy, forward, …) shown over a target rectangle. There is no
// menu on screen here: the controller keeps what it was asked (items, target, visibility)
// and a log of the calls, for tests and the headless host to inspect.

#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"

class UIView;

struct UIMenuItem {
    std::string title;
    // The action's name, sent along the responder chain when the item is chosen.
    std::string action;
};

class UIMenuController {
public:
    static const std::shared_ptr<UIMenuController>& sharedMenuController();

    const std::vector<UIMenuItem>& menuItems() const { return m_items; }
    void setMenuItems(std::vector<UIMenuItem> items);
    // The rectangle (in the view's coordinates) the menu points at.
    void setTargetRect(CGRect rect, UIView* view);
    CGRect targetRect() const { return m_targetRect; }
    // The view given with the target rectangle (not owned; an identity only).
    const UIView* targetView() const { return m_targetView; }
    bool isMenuVisible() const { return m_visible; }
    void setMenuVisible(bool visible) { setMenuVisible(visible, false); }
    void setMenuVisible(bool visible, bool animated);
    void update() { m_log.emplace_back("update"); }

    // The calls made, one line each ("setMenuItems Copy,Forward", "setTargetRect x y w h",
    // "setMenuVisible 1 animated").
    const std::vector<std::string>& log() const { return m_log; }
    // Back to the state at start-up (between tests).
    void reset();

private:
    std::vector<UIMenuItem> m_items;
    std::vector<std::string> m_log;
    CGRect m_targetRect;
    const UIView* m_targetView = nullptr;
    bool m_visible = false;
};
