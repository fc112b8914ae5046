#include "CFloatPlaceholder.h"

#include "UIView.h"

void CFloatPlaceholder::floatLabel(const std::shared_ptr<CStaticTextLabel>& label,
                                   CGFloat lineHeight, bool up, bool animated) {
    if (!label) return;
    const double target = up ? 1 : 0;
    if (label->alpha() == target) return;
    const CGFloat shift = (lineHeight + label->frame().size.height) / 2;
    auto change = [label, target, shift] {
        label->setAlpha(target);
        CGRect f = label->frame();
        f.origin.y += target == 1 ? -shift : shift;
        label->setFrame(f);
    };
    if (animated) {
        UIView::animateWithDuration(kAnimationDuration, change);
    } else {
        change();
    }
}

void CFloatPlaceholder::hideLabel(const std::shared_ptr<CStaticTextLabel>& label, bool hidden,
                                  bool animated) {
    if (!label) return;
    const double target = hidden ? 0 : 1;
    if (label->alpha() == target) return;
    if (animated) {
        UIView::animateWithDuration(kAnimationDuration,
                                    [label, target] { label->setAlpha(target); });
    } else {
        label->setAlpha(target);
    }
}

void CFloatPlaceholder::styleLabel(const std::shared_ptr<CStaticTextLabel>& label,
                                   const std::shared_ptr<UIColor>& color,
                                   const std::shared_ptr<NSAttributedString>& text) {
    if (!label) return;
    if (color) {
        label->setTextColor(color);
    } else if (text) {
        label->setAttributedString(text);
    }
}
