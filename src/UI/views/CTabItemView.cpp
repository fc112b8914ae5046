/*
 * Lays out one tab's title label inside the view's bounds. When the given head width is positive,
 * room for the head view is kept on the left; the same layout is applied either at once or
 * animated.
 */
#include "CTabItemView.h"

#include "NSStringExtend.h"
#include "UIFont.h"

CTabItemView::CTabItemView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
}

// The label is built once, with a 14-point system font, up to two centred lines and a clear
// background, and added as a subview. Later calls return that same label.
const std::shared_ptr<UILabel>& CTabItemView::titleLable() {
    if (!m_titleLable) {
        m_titleLable = std::make_shared<UILabel>(CGRect{});
        m_titleLable->setBackgroundColor(UIColor::clearColor());
        m_titleLable->setFont(UIFont::systemFontOfSize(14));
        m_titleLable->setNumberOfLines(2);
        m_titleLable->setTextAlignment(NSTextAlignment::Center);
        addSubview(m_titleLable);
    }
    return m_titleLable;
}

void CTabItemView::setWithTitle(const std::string& title, const std::shared_ptr<UIColor>& color,
                                CGSize headViewSize, bool animated) {
    const auto& label = titleLable();
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    const CGFloat t = NSStringExtend::stringSizeWithFont(title, label->font()).width;
    const CGFloat h = headViewSize.width;
    CGFloat f = 0;
    CGFloat x = 0;
    // With W = 100, h = 20 and a title 90 wide, f is capped at 100 - 15 - 20 = 65 and x = 20 +
    // (100 - 65 - 5 - 20) / 2 + 5 = 30, so the label spans 30 to 95. With no head, the label is
    // capped at W - 10 and centred.
    if (h <= 0) {
        f = t < W - 10 ? t : W - 10;
        x = (W - f) / 2;
    } else {
        f = t < W - 15 - h ? t : W - 15 - h;
        x = h + (W - f - 5 - h) / 2 + 5;
    }
    label->setText(title);
    label->setTextColor(color);
    const CGRect target = CGRectMake(x, 0, f, H);
    if (animated) {
        UIView::animateWithDuration(kAnimationDuration, [&] { label->setFrame(target); });
    } else {
        label->setFrame(target);
    }
}
