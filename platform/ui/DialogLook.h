#pragma once
// What alerts and action sheets share of their plain look: white rounded boxes with thin
// grey lines between their rows, over a dark backdrop.

#include <memory>
#include <string>

#include "UIButton.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"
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

// A centred label of as many lines as its text needs, over the box.
inline std::shared_ptr<UILabel> label(const std::string& text, std::shared_ptr<UIFont> font) {
    auto l = std::make_shared<UILabel>(CGRect{});
    l->setText(text);
    l->setFont(std::move(font));
    l->setTextAlignment(NSTextAlignment::Center);
    l->setNumberOfLines(0);
    l->setBackgroundColor(nullptr);
    return l;
}

// A row whose tap answers the dialog (an alert or a sheet, held weakly) with the button
// of `index`, as the user's choice.
template <typename Dialog>
std::shared_ptr<UIButton> answerButton(Dialog& dialog, long index, CGFloat fontSize, bool bold) {
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setTitle(dialog.buttonTitleAtIndex(index), UIControlStateNormal);
    button->titleLabel()->setFont(bold ? UIFont::boldSystemFontOfSize(fontSize)
                                       : UIFont::systemFontOfSize(fontSize));
    std::weak_ptr<Object> weak = dialog.weak_from_this();
    button->addTarget(&dialog,
                      {"answer",
                       [weak, index](UIControl&, UIEvent*) {
                           if (auto self = std::static_pointer_cast<Dialog>(weak.lock()))
                               self->tapButtonAtIndex(index);
                       }},
                      UIControlEventTouchUpInside);
    return button;
}

}  // namespace dialoglook
