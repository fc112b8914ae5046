/*
 * Lays out two title/value pairs in four labels. setTitle1 measures each text, picks style 0 or 1,
 * works out four frames and applies them: both titles move in one animation, and each value goes
 * through setValue. setValue cross-fades a changed value by using a temporary copy of the label,
 * which is removed when its fade ends. Titles are grey; value labels keep whatever colour the
 * owner sets.
 */
#include "CTileDownView.h"

#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"

namespace {

// A text without characters takes no room at all.
CGSize tileDownMeasure(const std::string& text, const std::shared_ptr<UIFont>& font) {
    if (text.empty()) return CGSizeZero;
    return NSStringExtend::stringSizeWithFont(text, font);
}

}  // namespace

CTileDownView::CTileDownView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    const CGFloat w = frame.size.width, h = frame.size.height;
    // The labels start with zero width and are vertically centred on one line of kFontSize until
    // setTitle1 sizes them.
    const CGFloat y = (h - kFontSize) / 2;
    m_titleLabel1 = makeLabel(CGRectMake(5, y, 0, kFontSize), true);
    m_valueLabel1 = makeLabel(CGRectMake(5, y, 0, kFontSize), false);
    m_titleLabel2 = makeLabel(CGRectMake(w / 2 + 5, y, 0, kFontSize), true);
    m_valueLabel2 = makeLabel(CGRectMake(w / 2 + 5, y, 0, kFontSize), false);
}

std::shared_ptr<UILabel> CTileDownView::makeLabel(CGRect frame, bool title) {
    auto label = std::make_shared<UILabel>(frame);
    label->setFont(UIFont::systemFontOfSize(kFontSize));
    label->setBackgroundColor(UIColor::clearColor());
    if (title) label->setTextColor(UIColorExtend::colorWithHex(kTitleColor));
    addSubview(label);
    return label;
}

void CTileDownView::setTitle1(const std::string& title1, const std::string& value1,
                              const std::string& title2, const std::string& value2, bool animated) {
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    const CGSize t1 = tileDownMeasure(title1, m_titleLabel1->font());
    const CGSize v1 = tileDownMeasure(value1, m_valueLabel1->font());
    const CGSize t2 = tileDownMeasure(title2, m_titleLabel2->font());
    const CGSize v2 = tileDownMeasure(value2, m_valueLabel2->font());
    // Example: with w 150, half is 62.5. A pair 30 + 25 = 55 wide fits, but style 0 needs both
    // pairs to stay strictly under half.
    const CGFloat half = (w - 25) / 2;
    m_style = (t1.width + v1.width < half && t2.width + v2.width < half) ? 0 : 1;

    CGRect title1Frame, value1Frame, title2Frame, value2Frame;
    if (m_style == 0) {
        title1Frame = CGRectMake(5, (h - t1.height) / 2, t1.width, t1.height);
        // The value starts 5 after its title and ends at w/2 - 2.5. The second pair runs from w/2
        // + 2.5 to w - 5.
        value1Frame =
            CGRectMake(t1.width + 10, (h - v1.height) / 2, w / 2 - 12.5 - t1.width, v1.height);
        title2Frame = CGRectMake(w / 2 + 2.5, (h - t2.height) / 2, t2.width, t2.height);
        value2Frame = CGRectMake(w / 2 + 7.5 + t2.width, (h - v2.height) / 2,
                                 w / 2 - 12.5 - t2.width, v2.height);
    } else {
        // The first pair's heights centre the two-line block, and both columns use the same y0.
        const CGFloat y0 = (h - t1.height - v1.height) / 2;
        // Each column is w/2 - 7.5 wide: from 5 to w/2 - 2.5, and from w/2 + 2.5 to w - 5.
        const CGFloat m = w / 2 - 7.5;
        title1Frame = CGRectMake(5, y0, m, t1.height);
        value1Frame = CGRectMake(5, y0 + t1.height, m, v1.height);
        title2Frame = CGRectMake(w / 2 + 2.5, y0, m, t2.height);
        // The second value lines up under the first pair's title, as the two titles share
        // one line.
        value2Frame = CGRectMake(w / 2 + 2.5, y0 + t1.height, m, v2.height);
    }

    // Strings and frames are captured by copy so the block can run after this call returns.
    const auto titles = [this, title1, title2, title1Frame, title2Frame] {
        m_titleLabel1->setFrame(title1Frame);
        m_titleLabel1->setText(title1);
        m_titleLabel2->setFrame(title2Frame);
        m_titleLabel2->setText(title2);
    };
    if (animated) {
        UIView::animateWithDuration(kDuration, titles);
    } else {
        titles();
    }
    setValue(value1, m_valueLabel1, value1Frame, animated);
    setValue(value2, m_valueLabel2, value2Frame, animated);
}

void CTileDownView::setValue(const std::string& value, const std::shared_ptr<UILabel>& label,
                             CGRect newFrame, bool animated) {
    if (!label) return;
    // A label with no text has nothing to fade out, so it takes the new text and frame at once.
    if (!animated || label->text().empty()) {
        label->setText(value);
        label->setFrame(newFrame);
        return;
    }
    // The text is unchanged, so there is no fade; the label is animated only when its frame
    // differs.
    if (label->text() == value) {
        if (!CGRectEqualToRect(label->frame(), newFrame)) {
            UIView::animateWithDuration(kDuration,
                                        [label, newFrame] { label->setFrame(newFrame); });
        }
        return;
    }
    // The old text fades out in a copy while the label fades in with the new one.
    auto old = std::make_shared<UILabel>(label->frame());
    old->setFont(label->font());
    old->setTextColor(label->textColor());
    old->setTextAlignment(label->textAlignment());
    old->setBackgroundColor(UIColor::clearColor());
    old->setText(label->text());
    addSubview(old);
    // The label is hidden before its text changes, so the new text never shows at full strength
    // before the fade.
    label->setAlpha(0);
    label->setText(value);
    UIView::animateWithDuration(
        kDuration,
        [label, old, newFrame] {
            label->setFrame(newFrame);
            label->setAlpha(1);
            // The copy moves with the label, so both fades happen in the same place.
            old->setFrame(newFrame);
            old->setAlpha(0);
        },
        [old](bool) { old->removeFromSuperview(); });
}
