/*
 * Fonts come only from the two factories, which pass the private key. The constructor bounds the
 * size and reads ascent and descent once from systemFontMetrics.
 */
#include "UIFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TextMeasure.h"

namespace {

CGFloat validPointSize(CGFloat pointSize) {
    // NaN, ±infinity, zero and negatives become 17; 20000 becomes 10000.
    if (!std::isfinite(pointSize) || pointSize <= 0) return UIFont::kDefaultPointSize;
    return std::min(pointSize, UIFont::kMaxPointSize);
}

}  // namespace

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat pointSize) {
    return std::make_shared<UIFont>(PassKey{}, pointSize, false);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat pointSize) {
    return std::make_shared<UIFont>(PassKey{}, pointSize, true);
}

UIFont::UIFont(PassKey, CGFloat pointSize, bool bold)
    : m_pointSize(validPointSize(pointSize)), m_bold(bold) {
    const FontMetrics metrics = systemFontMetrics(m_pointSize, m_bold);
    m_ascender = metrics.ascent;
    // Descent is negated to make the descender negative, so lineHeight becomes ascent plus
    // descent.
    m_descender = -metrics.descent;
}

bool UIFont::isEqual(const Object& other) const {
    const auto* font = dynamic_cast<const UIFont*>(&other);
    // Only weight and size are compared; the metrics follow from them.
    return font && font->m_bold == m_bold && font->m_pointSize == m_pointSize;
}

std::string UIFont::description() const {
    char buf[128];
    // Prints, for example, "<UIFont: DejaVu Sans,WenQuanYi Micro Hei bold 14pt>"; snprintf
    // truncates rather than overrunning the buffer.
    std::snprintf(buf, sizeof buf, "<UIFont: %s%s %gpt>", kSystemFamilies, m_bold ? " bold" : "",
                  m_pointSize);
    return buf;
}
