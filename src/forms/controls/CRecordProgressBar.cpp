/*
 * Shows playback progress as a filled track under a right-aligned title, with an optional bubble
 * that carries a rate title and follows the fill. Progress from outside arrives through
 * setRateOutside, while touches drag the fill directly. During a drag, outside updates are only
 * remembered, and the delegate hears the rate once, when the finger lifts. A cancelled drag goes
 * back to the last outside rate.
 */
#include "CRecordProgressBar.h"

#include "NSStringExtend.h"
#include "Text.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UITouch.h"

CRecordProgressBar::CRecordProgressBar(CGRect frame) : UIView(frame) {
    const CGFloat w = frame.size.width;
    // The qualified call colours the bar itself, because the override below colours the track,
    // which does not exist yet at this point.
    UIView::setBackgroundColor(UIColor::clearColor());
    // The title takes the right half of the bar and is 14 points tall.
    m_rightTitle = std::make_shared<UILabel>(CGRectMake(w / 2, 0, w / 2, 14));
    m_rightTitle->setTextAlignment(NSTextAlignment::Right);
    m_rightTitle->setBackgroundColor(UIColor::clearColor());
    m_rightTitle->setFont(UIFont::systemFontOfSize(12));
    m_rightTitle->setTextColor(UIColorExtend::colorWithHex(kTextColor));
    addSubview(m_rightTitle);

    m_track = std::make_shared<UIView>(CGRectMake(0, kTrackTop, w, kTrackHeight));
    m_track->setBackgroundColor(UIColor::whiteColor());
    m_track->layer()->setCornerRadius(3);
    addSubview(m_track);

    m_fill = std::make_shared<UIView>(CGRectMake(0, kTrackTop, 0, kTrackHeight));
    m_fill->setBackgroundColor(UIColor::blueColor());
    m_fill->layer()->setCornerRadius(3);
    addSubview(m_fill);

    // The bubble starts hidden, below the title, and only setShowRateTitle shows it.
    m_bubble = std::make_shared<UIView>(CGRectMake(0, 14, kBubbleSide, kBubbleSide));
    m_bubble->setBackgroundColor(UIColor::whiteColor());
    m_bubble->layer()->setCornerRadius(7);
    m_bubble->setHidden(true);
    m_bubbleLabel = std::make_shared<UILabel>(CGRectMake(7, 0, 0, 14));
    m_bubbleLabel->setBackgroundColor(UIColor::clearColor());
    m_bubbleLabel->setFont(UIFont::systemFontOfSize(12));
    m_bubbleLabel->setTextColor(UIColorExtend::colorWithHex(kTextColor));
    m_bubble->addSubview(m_bubbleLabel);
    addSubview(m_bubble);

    m_timeDrag = std::make_shared<UIView>(CGRectMake(0, 0, kBubbleSide, kBubbleSide));
}

void CRecordProgressBar::setBackgroundColor(std::shared_ptr<UIColor> color) {
    m_track->setBackgroundColor(std::move(color));
}

void CRecordProgressBar::setForegroundColor(std::shared_ptr<UIColor> color) {
    m_fill->setBackgroundColor(std::move(color));
}

void CRecordProgressBar::setRightTitle(const std::string& title) {
    m_rightTitle->setText(title);
}

void CRecordProgressBar::setRateTitle(const std::string& title) {
    // Lengths in characters, as the label counts them.
    if (text::utf16Length(title) != text::utf16Length(m_bubbleLabel->text())) {
        const CGFloat textWidth =
            NSStringExtend::stringSizeWithFont(title, m_bubbleLabel->font()).width;
        CGRect bubble = m_bubble->frame();
        // The bubble is the text width plus kBubbleSide wide, and it is pulled left when it would
        // pass the bar's right edge.
        bubble.size.width = textWidth + kBubbleSide;
        if (CGRectGetMaxX(bubble) > bounds().size.width)
            bubble.origin.x = bounds().size.width - bubble.size.width;
        m_bubble->setFrame(bubble);
        CGRect label = m_bubbleLabel->frame();
        label.size.width = textWidth;
        m_bubbleLabel->setFrame(label);
    }
    // The text is set even when the width is kept, so a title of the same length only swaps
    // characters.
    m_bubbleLabel->setText(title);
}

void CRecordProgressBar::setShowRateTitle(bool show) {
    m_showRateTitle = show;
    m_bubble->setHidden(!show);
}

void CRecordProgressBar::setRateOutside(float rate, bool outside) {
    if (outside && m_dragging) {
        // The rate is parked so it does not fight the finger; a cancelled drag shows it.
        m_curOutsideRate = rate;
        return;
    }
    m_rate = rate;
    const CGFloat w = bounds().size.width;
    CGRect fill = m_fill->frame();
    fill.size.width = static_cast<CGFloat>(rate) * w;
    m_fill->setFrame(fill);
    if (m_showRateTitle) {
        CGRect bubble = m_bubble->frame();
        // The bubble travels over the width left after its own, so it stays inside the bar. On a
        // 200-wide bar with a 40-wide bubble, rate 0.5 gives a fill 100 wide and a bubble at 80,
        // and rate 1 puts the bubble at 160, flush right.
        bubble.origin.x = static_cast<CGFloat>(rate) * (w - bubble.size.width);
        m_bubble->setFrame(bubble);
    }
}

void CRecordProgressBar::resetRateWithTitle(float rate, const std::string& title) {
    // Clearing the drag flag first ends any drag in progress, so later touch moves and ends are
    // ignored until a new touch begins.
    m_dragging = false;
    setRate(rate);
    setRateTitle(title);
}

float CRecordProgressBar::rateWithLocX(CGFloat x) const {
    const CGFloat w = bounds().size.width;
    // Touches map to rates from 0 to 1. On a 200-wide bar, x 50 gives 0.25, x -5 gives 0 and x 250
    // gives 1; a bar with no width always gives 0.
    if (x < 0 || w <= 0) return 0;
    if (x > w) return 1;
    return static_cast<float>(x / w);
}

CGFloat CRecordProgressBar::touchX(const UITouchSet& touches) const {
    // Only the first touch of the set counts, and an empty set reads as x 0.
    return touches.empty() ? 0 : touches.front()->locationInView(this).x;
}

void CRecordProgressBar::touchesBegan(const UITouchSet& touches, UIEvent* /*event*/) {
    m_dragging = true;
    // The current rate is saved as the one to return to if the drag is cancelled.
    m_curOutsideRate = m_rate;
    setRateOutside(rateWithLocX(touchX(touches)), false);
}

void CRecordProgressBar::touchesMoved(const UITouchSet& touches, UIEvent* /*event*/) {
    if (!m_dragging) return;
    setRateOutside(rateWithLocX(touchX(touches)), false);
}

void CRecordProgressBar::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    if (!m_dragging) return;
    const float rate = rateWithLocX(touchX(touches));
    setRateOutside(rate, false);
    m_dragging = false;
    // Only the end of a drag reports the rate, so the delegate sees one value per drag.
    if (const auto delegate = m_delegate.lock()) delegate->recordProgressBar(*this, rate);
}

void CRecordProgressBar::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (!m_dragging) return;
    // A cancelled drag tells the delegate nothing.
    setRateOutside(m_curOutsideRate, false);
    m_dragging = false;
}
