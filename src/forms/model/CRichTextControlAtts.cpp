#include "CRichTextControlAtts.h"

#include "Text.h"

void CTakePhotoRTAtt::setResolutionWithStr(const std::optional<std::string>& text) {
    setResolution(CGSizeZero);
    if (!text || text->find('|') == std::string::npos) return;
    const auto parts = text::componentsSeparatedByString(*text, "|");
    if (parts.size() != 2) return;
    const int width = Value(parts[0]).intValue();
    const int height = Value(parts[1]).intValue();
    if (width == 0 || height == 0) return;
    setResolution(CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)});
}
