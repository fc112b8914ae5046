#pragma once
// What alerts and action sheets share of their plain look: white rounded boxes with thin
// grey lines between their rows, over a dark backdrop.

#include <memory>

#include "UIColor.h"
#include "UIView.h"

namespace dialoglook {

// In points.
constexpr CGFloat kLine = 0.5;
constexpr CGFloat kCornerRadius = 12;

inline std::shared_ptr<UIColor> backdropColor() {
    return UIColor::colorWithWhite(0, 0.4);
}

// A white rounded box that clips its rows.
inline std::shared_ptr<UIView> box() {
    auto view = std::make_shared<UIView>(CGRect{});
    view->setBackgroundColor(UIColor::whiteColor());
    view->layer()->setCornerRadius(kCornerRadius);
    view->setClipsToBounds(true);
    return view;
}

// A line between rows; touches pass through it.
inline std::shared_ptr<UIView> separator() {
    auto line = std::make_shared<UIView>(CGRect{});
    line->setBackgroundColor(UIColor::colorWithWhite(0.8, 1));
    line->setUserInteractionEnabled(false);
    return line;
}

}  // namespace dialoglook
