#pragma once
// The attribute of a control that fetches files into a folder of its own: the folder (set by
// the form screen before the control loads) and the address last given. The image and voice
// record attributes build on it; its value is the base's.

#include <optional>
#include <string>

#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"

class CSimpelDownloadRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CSimpelDownloadRTAtt)
    // The local folder the file is downloaded into.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szStorepath, setM_szStorepath)
    // The download address; the image and voice record attributes keep their value in it, so
    // it is guarded by the value lock.
    std::optional<std::string> m_szDlurl() const {
        std::lock_guard lock(valueMutex());
        return m_dlurl;
    }
    void setM_szDlurl(std::optional<std::string> url) {
        std::lock_guard lock(valueMutex());
        m_dlurl = std::move(url);
    }

private:
    std::optional<std::string> m_dlurl;
};
