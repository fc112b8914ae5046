/*
 * Keeps what the edit menu was asked to do: each setter stores its arguments and appends one text
 * line to m_log, and reset clears all of it.
 */
#include "UIMenuController.h"

#include <cstdio>

namespace {

std::string number(double value) {
    char text[32];
    // %g drops trailing zeros, so 10.0 logs as "10" and 2.50 as "2.5".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

const std::shared_ptr<UIMenuController>& UIMenuController::sharedMenuController() {
    // There is one instance, created on the first call and kept until the program exits.
    static const std::shared_ptr<UIMenuController> shared = std::make_shared<UIMenuController>();
    return shared;
}

void UIMenuController::setMenuItems(std::vector<UIMenuItem> items) {
    m_items = std::move(items);
    std::string line = "setMenuItems ";
    // Titles are joined by commas with no spaces; an empty list logs "setMenuItems " with its
    // trailing space.
    for (size_t i = 0; i < m_items.size(); ++i) line += (i ? "," : "") + m_items[i].title;
    m_log.push_back(line);
}

void UIMenuController::setTargetRect(CGRect rect, UIView* view) {
    m_targetRect = rect;
    // Only the pointer is kept; the view is not owned.
    m_targetView = view;
    m_log.push_back("setTargetRect " + number(rect.origin.x) + " " + number(rect.origin.y) + " " +
                    number(rect.size.width) + " " + number(rect.size.height));
}

void UIMenuController::setMenuVisible(bool visible, bool animated) {
    m_visible = visible;
    m_log.push_back(std::string("setMenuVisible ") + (visible ? "1" : "0") +
                    (animated ? " animated" : ""));
}

void UIMenuController::reset() {
    m_items.clear();
    m_log.clear();
    // Clears the state but keeps the same shared instance.
    m_targetRect = CGRect{};
    m_targetView = nullptr;
    m_visible = false;
}
