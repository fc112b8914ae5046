/*
 * Lays out the title part of a single-value control and returns the frame left for its value.
 * Title-above mode stacks the title over the content; title-beside mode splits the row at two
 * fifths of the width with a separator image; any other type takes the whole bounds. The mode is
 * kept so setFrame can refit m_group after a resize.
 */
#include "CRichTextUnitCtrl.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"

namespace {

// A red 18-point asterisk on a clear background, left unsized; each caller frames it.
std::shared_ptr<UILabel> unitCtrlRequiredMark() {
    auto mark = std::make_shared<UILabel>();
    mark->setText("*");
    mark->setFont(UIFont::systemFontOfSize(18));
    mark->setTextColor(UIColor::redColor());
    mark->setBackgroundColor(UIColor::clearColor());
    return mark;
}

}  // namespace

CGSize CRichTextUnitCtrl::marginSizeForContent() {
    const CGSize line = NSStringExtend::stringSizeWithFont("test", UIFont::systemFontOfSize(14));
    return CGSizeMake(10, (40 - line.height) / 2);
}

CGRect CRichTextUnitCtrl::CreateTitleWithType(int type) {
    const CGRect b = bounds();
    const CGSize m = marginSizeForContent();
    const std::string title = m_att()->m_szTitle().value_or("");
    const auto font = UIFont::systemFontOfSize(14);
    const CGSize s = NSStringExtend::stringSizeWithFont(title, font);
    m_type = type;
    const auto color =
        UIColorExtend::colorWithHex(m_att()->m_bDisable() ? kDisabledTitleColor : kTitleColor);
    // Example: bounds 320 by 100, margin height 11.5, title 17 high: the title spans 11.5 to 28.5,
    // content starts at 40 and is 100 - 51.5 = 48.5 high, inset 10 on each side.
    if (type == kTitleAbove) {
        CGFloat top = b.origin.y + m.height;
        if (!title.empty()) {
            m_title = std::make_shared<UILabel>(
                CGRectMake(m.width, m.height, std::min(s.width, b.size.width - 60), s.height));
            m_title->setText(title);
            m_title->setFont(font);
            m_title->setTextColor(color);
            m_title->setBackgroundColor(UIColor::clearColor());
            addSubview(m_title);
            if (m_att()->m_bNA()) {
                const CGRect f = m_title->frame();
                m_required = unitCtrlRequiredMark();
                m_required->setFrame(
                    CGRectMake(CGRectGetMaxX(f) + 5, f.origin.y + 4, 10, f.size.height));
                addSubview(m_required);
            }
            top = b.origin.y + CGRectGetMaxY(m_title->frame()) + m.height;
        }
        // A title taller than the room leaves a zero-height content frame, never a negative one.
        const CGFloat height = b.size.height - (top + m.height);
        return CGRectMake(b.origin.x + 10, top, b.size.width - 20, height > 0 ? height : 0);
    }
    if (type == kTitleBeside) {
        // Width 320 gives x = 128: content from 138, 172 wide; the title gets 108 points, or 102
        // when the required mark takes the 16 points left of the split.
        const CGFloat x = b.size.width / 2.5;
        const CGRect content =
            CGRectMake(x + 10, b.origin.y, b.size.width - (x + 20), b.size.height);
        auto picture =
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline"));
        const CGSize p = picture ? picture->size() : CGSizeMake(1, 1);
        m_separator = std::make_shared<UIImageView>(picture);
        m_separator->setFrame(CGRectMake(x - p.width / 2, 5, p.width, b.size.height - 10));
        m_separator->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin |
                                         UIViewAutoresizingFlexibleHeight |
                                         UIViewAutoresizingFlexibleBottomMargin);
        addSubview(m_separator);
        CGFloat w = x - 10;
        if (m_att()->m_bNA()) {
            m_required = unitCtrlRequiredMark();
            const CGSize r = NSStringExtend::stringSizeWithFont("*", UIFont::systemFontOfSize(18));
            m_required->setFrame(
                CGRectMake(x - (16 - r.width) / 2 - r.width, m.height + 2, r.width, r.height));
            addSubview(m_required);
            w = x - 16;
        }
        if (!m_title) {
            m_title = std::make_shared<UILabel>(CGRectMake(10, m.height, w - 10, s.height));
            m_title->setTextAlignment(NSTextAlignment::Left);
            m_title->setBackgroundColor(UIColor::clearColor());
            m_title->setFont(font);
            m_title->setNumberOfLines(0);
            m_title->setTextColor(color);
            addSubview(m_title);
        }
        m_title->setText(title);
        return content;
    }
    return b;
}

void CRichTextUnitCtrl::setFrame(CGRect frame) {
    CRichTextCtrl::setFrame(frame);
    if (m_type == kTitleAbove && m_group) m_group->setFrame(bounds());
}
