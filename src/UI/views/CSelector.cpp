/*
 * Lays out a check box, radio or image sign (a CSelectorSignView) beside an optional title and
 * drives it from touches. The tracking methods highlight the sign while the finger is inside; on a
 * lift inside they toggle selection and send value-changed. While the base touch handlers run, the
 * one-argument setHighlighted does nothing, so only the tracking methods' animated highlighting
 * reaches the sign. layoutSubviews places the two elements from the alignment, the direction and
 * the size calculateSignSize works out.
 */
#include "CSelector.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "UITouch.h"

CSelector::CSelector(CGRect frame) : UIControl(frame) {
    setupWithFrame(std::nullopt, nullptr, nullptr, SelectorSignTypeCheckBox);
}

CSelector::CSelector(CGRect frame, std::optional<std::string> title, unsigned type)
    : UIControl(frame) {
    // This constructor has no images, so an image type falls back to a check box.
    setupWithFrame(title, nullptr, nullptr,
                   type == SelectorSignTypeImage ? SelectorSignTypeCheckBox : type);
}

CSelector::CSelector(CGRect frame, std::optional<std::string> title,
                     std::shared_ptr<UIImage> headImage, std::shared_ptr<UIImage> highlightedImage)
    : UIControl(frame) {
    setupWithFrame(title, std::move(headImage), std::move(highlightedImage), SelectorSignTypeImage);
}

void CSelector::setupWithFrame(const std::optional<std::string>& title,
                               std::shared_ptr<UIImage> headImage,
                               std::shared_ptr<UIImage> highlightedImage, unsigned type) {
    // Every constructor enables toggling on a lift inside; endTrackingWithTouch reads this flag.
    m_changeSelectedStateWhenTouchUpInside = true;
    if (type == SelectorSignTypeImage) {
        m_selectorSignType = SelectorSignTypeImage;
        // An image sign takes the head image's own size; without a head image it is 0 by 0.
        const CGSize size = headImage ? headImage->size() : CGSize{0, 0};
        m_signView =
            std::make_shared<CSelectorSignView>(CGRectMake(0, 0, size.width, size.height),
                                                std::move(headImage), std::move(highlightedImage));
    } else {
        // Any type other than check box (and image) gives a radio sign.
        m_selectorSignType =
            type == SelectorSignTypeCheckBox ? SelectorSignTypeCheckBox : SelectorSignTypeRadio;
        m_signView = std::make_shared<CSelectorSignView>(CGRect{}, m_selectorSignType);
    }
    // A label is made whenever a title is passed, even an empty one; titleTextSize then reports
    // size 0 for it.
    if (title) {
        m_titleLabel = std::make_shared<UILabel>(CGRect{});
        m_titleLabel->setText(*title);
        m_titleLabel->setFont(UIFont::systemFontOfSize(kTitleFontSize));
        m_titleLabel->setBackgroundColor(UIColor::clearColor());
    }
    addSubview(m_signView);
    if (m_titleLabel) addSubview(m_titleLabel);
    m_align = SelectorAlignLeft;
    m_direction = SelectorDirectionSignFirst;
}

void CSelector::setAlign(unsigned align) {
    m_align = align;
    setNeedsLayout();
}

void CSelector::setDirection(unsigned direction) {
    m_direction = direction;
    setNeedsLayout();
}

void CSelector::setSignViewWidth(float width) {
    m_signViewWidth = width;
    setNeedsLayout();
}

void CSelector::setRenderColor(std::shared_ptr<UIColor> color) {
    m_signView->setRenderColor(std::move(color));
}

void CSelector::setTitleLabelFont(std::shared_ptr<UIFont> font) {
    if (m_titleLabel && font) m_titleLabel->setFont(std::move(font));
    setNeedsLayout();
}

CGSize CSelector::calculateSignSize() const {
    // Image signs keep the size set up from the head image; signViewWidth only applies to the
    // other types.
    if (m_selectorSignType == SelectorSignTypeImage) return m_signView->frame().size;
    CGFloat side = m_signViewWidth;
    // A width of 0 means automatic. A check box gets kCheckBoxLineShare of the title font's line
    // height and a radio the full line height. With no title the sign is the shorter side of the
    // bounds, e.g. bounds of 40 by 24 give 24 by 24.
    if (side == 0) {
        if (m_titleLabel) {
            const CGFloat line = m_titleLabel->font()->lineHeight();
            side =
                m_selectorSignType == SelectorSignTypeCheckBox ? line * kCheckBoxLineShare : line;
        } else {
            side = std::min(bounds().size.width, bounds().size.height);
        }
    }
    return CGSizeMake(side, side);
}

CGSize CSelector::titleTextSize() const {
    if (!m_titleLabel || m_titleLabel->text().empty()) return CGSize{0, 0};
    return NSStringExtend::stringSizeWithFont(m_titleLabel->text(), m_titleLabel->font());
}

CGSize CSelector::fitSize() const {
    CGSize t{0, 0};
    if (m_titleLabel) {
        t = titleTextSize();
        // The gap between sign and title counts only when there is a title.
        t.width += kGap;
    }
    const CGSize s = calculateSignSize();
    return CGSizeMake(s.width + t.width, std::max(t.height, s.height));
}

void CSelector::layoutSubviews() {
    UIControl::layoutSubviews();
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    const CGSize s = calculateSignSize();
    CGSize t = titleTextSize();
    // A title too long for the control is cut (never below nothing).
    if (W < t.width + s.width + kGap) t.width = std::max<CGFloat>(W - (s.width + kGap), 0);

    CGFloat x0 = 0;
    CGFloat gap = kGap;
    if (m_titleLabel) {
        switch (m_align) {
            case SelectorAlignCenter:
                x0 = (W - t.width - s.width - kGap) / 2;
                break;
            case SelectorAlignSpread: {
                const CGFloat free = W - t.width - s.width;
                // Spread splits the free width. If it exceeds three gaps, the left margin, the gap
                // and the right margin each get a third (90 free gives 30 each); otherwise the
                // pair is centred with the plain gap.
                if (free > 3 * kGap) {
                    gap = x0 = free / 3;
                } else {
                    x0 = (free - kGap) / 2;
                }
                break;
            }
            case SelectorAlignRight:
                x0 = W - t.width - s.width - kGap;
                break;
            default:
                break;
        }
    } else {
        // Without a title there is no gap and the sign is placed alone; spread acts like centre.
        gap = 0;
        if (m_align == SelectorAlignCenter || m_align == SelectorAlignSpread) {
            x0 = (W - s.width) / 2;
        } else if (m_align == SelectorAlignRight) {
            x0 = W - s.width;
        }
    }

    UIView* sign = m_signView.get();
    UIView* title = m_titleLabel.get();
    UIView* first = sign;
    UIView* second = title;
    CGSize firstSize = s;
    CGSize secondSize = t;
    // Any direction other than sign-first puts the title first.
    if (m_direction != SelectorDirectionSignFirst) {
        std::swap(first, second);
        std::swap(firstSize, secondSize);
    }
    // Without a title the sign is the only element, wherever the direction puts it.
    CGFloat x = x0;
    if (first) {
        first->setFrame(
            CGRectMake(x0, (H - firstSize.height) / 2, firstSize.width, firstSize.height));
        x = x0 + firstSize.width + gap;
    }
    if (second) {
        second->setFrame(
            CGRectMake(x, (H - secondSize.height) / 2, secondSize.width, secondSize.height));
    }
}

// Repeated values return early, so the sign view only animates on a real change.
void CSelector::setSelected(bool selected, bool animated) {
    if (isSelected() == selected) return;
    UIControl::setSelected(selected);
    m_signView->setSelected(selected, animated);
}

void CSelector::setHighlighted(bool highlighted) {
    // This form is ignored during the base control's touch handlers. The tracking methods use the
    // two-argument form, which the flag does not stop.
    if (m_inBaseTouchHandling) return;
    setHighlighted(highlighted, false);
}

void CSelector::setHighlighted(bool highlighted, bool animated) {
    if (isHighlighted() == highlighted) return;
    UIControl::setHighlighted(highlighted);
    m_signView->setHighlighted(highlighted, animated);
}

void CSelector::setEnabled(bool enabled, bool animated) {
    if (isEnabled() == enabled) return;
    UIControl::setEnabled(enabled);
    m_signView->setEnabled(enabled, animated);
    // The title label follows the enabled state too.
    if (m_titleLabel) m_titleLabel->setEnabled(enabled);
}

bool CSelector::touchInBounds(const UITouch* touch) const {
    return touch && pointInside(touch->locationInView(this));
}

bool CSelector::beginTrackingWithTouch(UITouch& /*touch*/, UIEvent* /*event*/) {
    setHighlighted(true, true);
    return true;
}

bool CSelector::continueTrackingWithTouch(UITouch& touch, UIEvent* /*event*/) {
    // The highlight follows whether the touch is still inside the bounds, so dragging out and back
    // turns it off and on.
    setHighlighted(touchInBounds(&touch), true);
    return true;
}

void CSelector::endTrackingWithTouch(UITouch* touch, UIEvent* /*event*/) {
    setHighlighted(false, true);
    // A lift outside the bounds, or a null touch, only removes the highlight.
    if (m_changeSelectedStateWhenTouchUpInside && touchInBounds(touch)) {
        setSelected(!isSelected(), true);
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

void CSelector::cancelTrackingWithEvent(UIEvent* /*event*/) {
    setHighlighted(false, true);
}

namespace {

// Runs one of the base control's touch steps with its plain highlight changes held back.
template <typename Step>
void selectorBaseTouchStep(CSelector& selector, bool& flag, Step step) {
    // Targets may let the selector go while it reports.
    auto keep = selector.weak_from_this().lock();
    // The previous flag is restored rather than cleared, so a nested step leaves an outer one
    // still guarded.
    const bool was = flag;
    flag = true;
    step();
    flag = was;
}

}  // namespace

void CSelector::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    selectorBaseTouchStep(*this, m_inBaseTouchHandling,
                          [&] { UIControl::touchesBegan(touches, event); });
}

void CSelector::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    selectorBaseTouchStep(*this, m_inBaseTouchHandling,
                          [&] { UIControl::touchesMoved(touches, event); });
}

void CSelector::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    selectorBaseTouchStep(*this, m_inBaseTouchHandling,
                          [&] { UIControl::touchesEnded(touches, event); });
}

void CSelector::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    selectorBaseTouchStep(*this, m_inBaseTouchHandling,
                          [&] { UIControl::touchesCancelled(touches, event); });
}
