#pragma once
// Lays an attributed string out in lines within a width: line breaks follow the Unicode
// rules (ICU): between words in Latin text, between any two Chinese characters, always
// after a line break character; a word wider than a line breaks between characters.
// White space at the end of a line hangs past the width.
//
// Lines stack from the top: each line's baseline sits its ascent below the previous
// line's descent (plus its leading and the paragraph style's line spacing adjustment,
// taken from the paragraph style at the line's first character). Lines are kept while
// their bottom stays within the height. The paragraph style's alignment places each line.

#include <memory>

#include "CGPath.h"
#include "CTFrame.h"
#include "Geometry.h"
#include "NSAttributedString.h"
#include "NSRange.h"

struct CTFramesetterText;

class CTFramesetter {
public:
    // Takes a copy of the string.
    static std::shared_ptr<CTFramesetter> createWithAttributedString(
        const NSAttributedString& text);

    explicit CTFramesetter(const NSAttributedString& text);
    ~CTFramesetter();

    // The characters of the range (length 0: to the end of the string) laid out within the
    // path's bounding rectangle.
    std::shared_ptr<CTFrame> createFrame(NSRange stringRange, const CGPath& path) const;
    // The size the characters of the range need within the constraints (width and height;
    // CGFLOAT_MAX or larger for no limit), and the range that fits.
    CGSize suggestFrameSizeWithConstraints(NSRange stringRange, CGSize constraints,
                                           NSRange* fitRange = nullptr) const;

    const NSAttributedString& attributedString() const;

private:
    std::unique_ptr<CTFramesetterText> m_text;
};

using CTFramesetterRef = std::shared_ptr<const CTFramesetter>;
