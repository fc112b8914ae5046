/*
 * Builds a 320-by-22 section header or footer with a near-white background. A transparent content
 * view fills it, and a bold 14-point grey label sits inside the content view; layout keeps the
 * content view on the bounds.
 */
#include "UITableViewHeaderFooterView.h"

#include <algorithm>

#include "UIFont.h"

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 22)), m_reuseIdentifier(std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    m_contentView = std::make_shared<UIView>(bounds());
    m_contentView->setOpaque(false);
    addSubview(m_contentView);
    m_textLabel = std::make_shared<UILabel>(CGRectZero);
    m_textLabel->setFont(UIFont::boldSystemFontOfSize(14));
    m_textLabel->setTextColor(UIColor::colorWithWhite(0.3, 1));
    m_textLabel->setBackgroundColor(UIColor::clearColor());
    m_textLabel->setOpaque(false);
    m_contentView->addSubview(m_textLabel);
}

void UITableViewHeaderFooterView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    m_contentView->setFrame(b);
    // The label is inset 15 points on each side, and its width clamps at 0 when the view is under
    // 30 points wide.
    m_textLabel->setFrame(CGRectMake(15, 0, std::max(0.0, b.size.width - 30), b.size.height));
}
