/*
 * Shows a pill-shaped badge: a white view with round ends holding a red, round label set in by
 * kRing on every side, so the white shows as a ring around it. Text goes through setBadgeText to
 * applyText. applyText adds the badge to its weakly held parent when the first non-empty text
 * arrives, measures the text, clamps the width and places the pill against the parent's width. An
 * empty text after a non-empty one hides the label and shrinks the frame to nothing. The parent's
 * width counts as 0 once the parent is gone.
 */
#include "CTileBadgeView.h"

#include <algorithm>

#include "NSAttributedString.h"
#include "UIColorExtend.h"
#include "UIFont.h"

namespace {

constexpr uint32_t kTileBadgeRed = 0xE74C3C;
constexpr CGFloat kTileBadgeFontSize = 12;

}  // namespace

CTileBadgeView::CTileBadgeView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    setClipsToBounds(true);
    m_textLabel = std::make_shared<UILabel>();
    m_textLabel->setTextAlignment(NSTextAlignment::Center);
    m_textLabel->setFont(UIFont::systemFontOfSize(kTileBadgeFontSize));
    m_textLabel->setBackgroundColor(UIColorExtend::colorWithHex(kTileBadgeRed));
    m_textLabel->setClipsToBounds(true);
    addSubview(m_textLabel);
    setTextColor(UIColor::whiteColor());
    // Half the height rounds the ends; a badge made with CGRectZero starts with radius 0.
    layer()->setCornerRadius(frame.size.height / 2);
}

std::shared_ptr<CTileBadgeView> CTileBadgeView::tileBadgeViewForParentView(UIView* parentView) {
    auto badge = std::make_shared<CTileBadgeView>(CGRectZero);
    if (parentView) {
        // weak_from_this().lock() is empty for a parent not owned by a shared_ptr; the badge then
        // has no parent and is never added anywhere.
        badge->m_parentView = std::static_pointer_cast<UIView>(parentView->weak_from_this().lock());
    }
    return badge;
}

void CTileBadgeView::setTextColor(std::shared_ptr<UIColor> color) {
    m_textColor = color;
    m_textLabel->setTextColor(std::move(color));
}

UIView* CTileBadgeView::parentView() const {
    return m_parentView.lock().get();
}

CGFloat CTileBadgeView::parentWidth() const {
    auto parent = m_parentView.lock();
    return parent ? parent->bounds().size.width : 0;
}

void CTileBadgeView::setParentView(UIView* parentView) {
    m_parentView.reset();
    if (parentView) {
        m_parentView = std::static_pointer_cast<UIView>(parentView->weak_from_this().lock());
    }
    // The label's present size is used, not the pill's; without a parent, parentWidth is 0 and x
    // comes out negative.
    const CGSize label = m_textLabel->frame().size;
    setFrame(
        CGRectMake(parentWidth() - label.width - kRightMargin, kTop, label.width, label.height));
}

void CTileBadgeView::setBadgeText(const std::string& text) {
    applyText(text);
}

void CTileBadgeView::setBadgeText(const std::string& text, bool animated) {
    if (!animated) {
        applyText(text);
        return;
    }
    // The text is captured by copy, so the caller's string may change before the animation block
    // runs.
    UIView::animateWithDuration(kDuration, [this, text] { applyText(text); });
}

void CTileBadgeView::applyText(const std::string& text) {
    const CGFloat pw = parentWidth();
    if (!text.empty()) {
        // The badge is added only while it is outside any view, so later texts do not add it
        // again.
        if (!superview()) {
            if (auto parent = m_parentView.lock()) {
                parent->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
            }
        }
        const Dictionary attributes{{NSFontAttributeName, Value(m_textLabel->font())}};
        const CGFloat measured = NSAttributedString(text, attributes).size().width;
        // Example: a text 10 wide clamps to 20, giving a frame 24 wide at x = pw - 59; with pw 160
        // the right edge falls at 125, which is 35 from the parent's edge.
        const CGFloat w = std::clamp(measured, kMinTextWidth, kMaxTextWidth);
        setFrame(CGRectMake(pw - 2 * kRing - w - kRightMargin, kTop, w + 2 * kRing, kHeight));
        m_textLabel->setAlpha(1);
        const CGRect inner = CGRectInset(bounds(), kRing, kRing);
        m_textLabel->setFrame(inner);
        m_textLabel->layer()->setCornerRadius(inner.size.height / 2);
    } else if (!m_badgeText.empty()) {
        // Hidden in place: the badge keeps its spot in the parent for the next text.
        m_textLabel->setAlpha(0);
        // This zero frame sits where the pill's right edge stood. An empty text on an already
        // empty badge changes only the label's text.
        setFrame(CGRectMake(pw - kRightMargin, kTop, 0, 0));
    }
    m_textLabel->setText(text);
    // The last text is kept so the empty branch can tell whether there is anything to hide.
    m_badgeText = text;
}

void CTileBadgeView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIView::resizeSubviewsWithOldSize(oldSize);
    layer()->setCornerRadius(bounds().size.height / 2);
}
