/*
 * Builds chart labels from the set's font, colour and alignment code; the defaults are the
 * 12-point system font in black.
 */
#include "CFontSet.h"

#include "NSStringDrawing.h"
#include "UILabel.h"

CFontSet::CFontSet() : _font(UIFont::systemFontOfSize(12)), _color(UIColor::blackColor()) {}

std::shared_ptr<UILabel> CFontSet::CreateLabel(CGRect frame, const std::string& text) const {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    label->setTextColor(_color);
    // Codes 0 to 4 are cast straight onto the alignment; -1 or 7 align left.
    label->setTextAlignment(_align >= 0 && _align <= 4 ? static_cast<NSTextAlignment>(_align)
                                                       : NSTextAlignment::Left);
    if (_font) label->setFont(_font);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}
