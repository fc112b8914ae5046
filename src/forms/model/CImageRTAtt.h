#pragma once
// The attribute of an image control: the pictures' addresses in document order and the wanted
// size of a single thumbnail. Its value is the addresses joined by "|"; the addresses are
// guarded by the value lock.

#include <optional>
#include <string>

#include "CRichTextFields.h"
#include "CSimpelDownloadRTAtt.h"

class CImageRTAtt : public CSimpelDownloadRTAtt {
public:
    OBRIN_RT_ATT_CLASS(CImageRTAtt)

    // Keeps the text as the last address given and makes its "|"-separated parts the
    // addresses (an empty text: none).
    void SetText(const std::optional<std::string>& text, int type) override;
    // The addresses joined by "|", whatever the type.
    std::string GetText(int type) const override;

    // "w" and "h" of the definition.
    OBRIN_RT_FIELD(float, m_nWidth, setM_nWidth, 0)
    OBRIN_RT_FIELD(float, m_nHeight, setM_nHeight, 0)
    RTTextList m_arImageUrls() const;
    void setM_arImageUrls(RTTextList urls);

private:
    RTTextList m_imageUrls;
};
