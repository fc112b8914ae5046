/*
 * Stores an image control's text and splits it on "|" into an address list kept under the value
 * lock. GetText rejoins that list, so an absent or empty text reads back as an empty string.
 */
#include "CImageRTAtt.h"

#include "Text.h"

void CImageRTAtt::SetText(const std::optional<std::string>& text, int type) {
    (void)type;
    RTTextList urls;
    if (text && !text->empty()) urls = text::componentsSeparatedByString(*text, "|");
    setM_szDlurl(text);
    setM_arImageUrls(std::move(urls));
}

RTTextList CImageRTAtt::m_arImageUrls() const {
    std::lock_guard lock(valueMutex());
    return m_imageUrls;
}

void CImageRTAtt::setM_arImageUrls(RTTextList urls) {
    std::lock_guard lock(valueMutex());
    m_imageUrls = std::move(urls);
}

std::string CImageRTAtt::GetText(int type) const {
    (void)type;
    return text::componentsJoinedByString(m_arImageUrls(), "|");
}
