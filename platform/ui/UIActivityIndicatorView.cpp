#include "UIActivityIndicatorView.h"

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : m_style(style) {
    setFrame(CGRect{CGPointZero, sizeThatFits(CGSizeZero)});
    setHidden(true);  // stopped
}

void UIActivityIndicatorView::setStyle(UIActivityIndicatorViewStyle style) {
    m_style = style;
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    if (!m_animating) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    m_animating = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    m_animating = false;
    if (m_hidesWhenStopped) setHidden(true);
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const {
    return m_style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSizeMake(37, 37)
                                                               : CGSizeMake(20, 20);
}

CGSize UIActivityIndicatorView::intrinsicContentSize() const {
    return sizeThatFits(CGSizeZero);
}
