/*
 * Places each text in a single-line label of fixed height, filling a grid two columns wide row by
 * row, then sets its own height to fit the rows.
 */
#include "CAnnotationExtraTextView.h"

#include "UIColorExtend.h"
#include "UIFont.h"

CAnnotationExtraTextView::CAnnotationExtraTextView(CGRect frame,
                                                   const std::vector<std::string>& texts)
    : UIView(frame) {
    auto font = UIFont::systemFontOfSize(kFontSize);
    const CGFloat lineHeight = font->lineHeight();
    const CGFloat columnWidth = (frame.size.width - kColumnGap) / 2;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Even indexes go left and odd ones right. With width 290 each column is 140, and the
        // third text starts the second row at x 0, y line height + 5.
        auto label = std::make_shared<UILabel>(CGRectMake((columnWidth + kColumnGap) * (i % 2),
                                                          (lineHeight + kGap) * (i / 2),
                                                          columnWidth, lineHeight));
        label->setFont(font);
        label->setTextColor(UIColorExtend::colorWithHex(kTextColor));
        label->setBackgroundColor(UIColor::clearColor());
        label->setText(texts[i]);
        addSubview(label);
        m_labels.push_back(label);
    }
    const size_t rows = (texts.size() + 1) / 2;
    CGRect own = this->frame();
    own.size.height = rows == 0 ? 0 : rows * lineHeight + (rows - 1) * kGap;
    setFrame(own);
}
