#include "CImageRTAtt.h"

#include "Text.h"

void CImageRTAtt::SetText(const std::optional<std::string>& text, int type) {
    (void)type;
    setM_szDlurl(text);
    RTTextList urls;
    if (text && !text->empty()) urls = text::componentsSeparatedByString(*text, "|");
    setM_arImageUrls(std::move(urls));
}

std::string CImageRTAtt::GetText(int type) const {
    (void)type;
    return text::componentsJoinedByString(m_arImageUrls(), "|");
}
