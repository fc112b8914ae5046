#pragma once
// The attribute of a take-photo control: the photos in order, the settings of the definition
// (take mode, most photos, resolution, whether each photo is located and opened for editing)
// and the watermark stamped on new photos.
//
// Value, old form (no "num" in the definition): one photo, "img://<name>" (type 2: its path).
// New form: the photos' text forms joined by "|", behind one "img://" (type 2: without it and
// with full paths). The list is read by the submission's worker while the control changes it
// on the main thread: it is guarded.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CPhotoInfo.h"
#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "Geometry.h"

class CTakePhotoRTAtt : public CRichTextCtrlAtt {
public:
    using PhotoList = std::vector<std::shared_ptr<CPhotoInfo>>;
    static constexpr const char* kValuePrefix = "img://";

    OBRIN_RT_ATT_CLASS(CTakePhotoRTAtt)
    std::shared_ptr<CRichTextCtrlAtt> copyWithZone() const override;

    std::string GetText(int type) const override;
    // Empties the list, then reads the text's photos (an empty text: none).
    void SetText(const std::optional<std::string>& text, int type) override;

    // "width|height[|…]": the first two fields, both integers above 0, set the resolution;
    // anything else leaves it zero (the pictures keep their own size).
    void setResolutionWithStr(const std::optional<std::string>& text);
    // The text stamped on a new photo: the server time for an empty format, none for "0", the
    // page's expression for "le:" formats, else the format with "GetDate()" replaced by the
    // time and the control keys by their values.
    std::optional<std::string> packageWatermark() const;
    std::vector<std::string> allPhotoPath() const;
    std::vector<std::string> allPhotoRemark() const;

    // The photos (a copy of the list; the records are shared).
    PhotoList m_arPhotoInfo() const;
    void setM_arPhotoInfo(PhotoList photos);
    void addPhoto(std::shared_ptr<CPhotoInfo> photo);
    void removePhotoAtIndex(size_t index);
    size_t photoCount() const;
    std::shared_ptr<CPhotoInfo> photoAtIndex(size_t index) const;

    OBRIN_RT_FIELD(std::optional<std::string>, m_szWatermarkFormat, setM_szWatermarkFormat)
    // 1 camera only, 2 album only, 3 both.
    OBRIN_RT_FIELD(int, takeMode, setTakeMode, 1)
    OBRIN_RT_FIELD(bool, m_bOldVersion, setM_bOldVersion, false)
    OBRIN_RT_FIELD(bool, m_bPositioningEnable, setM_bPositioningEnable, false)
    OBRIN_RT_FIELD(bool, m_bAutoEdit, setM_bAutoEdit, false)
    OBRIN_RT_FIELD(int, m_nPhotoNumLimit, setM_nPhotoNumLimit, 0)
    OBRIN_RT_FIELD(CGSize, resolution, setResolution)
    // The chosen photo's resolution, file size and file name (set by no definition).
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTakephotoresolution, setM_szTakephotoresolution)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFilesize, setM_szFilesize)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFilename, setM_szFilename)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szFilepath, setM_szFilepath)

private:
    mutable std::mutex m_photoMutex;
    PhotoList m_photos;
};
