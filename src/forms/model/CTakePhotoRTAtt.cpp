/*
 * Converts a take-photo control's photo list to and from its value text, turns a setting text into
 * a resolution and builds the watermark text. GetText and SetText branch on m_bOldVersion: the old
 * form holds a single path, while the new form holds one CPhotoInfo per "|"-separated part, and
 * each CPhotoInfo converts its own text. Each list accessor here locks m_photoMutex, and readers
 * get a copy of the vector, so a loop over it is not disturbed by concurrent adds or removals. The
 * CPhotoInfo records themselves are still shared.
 */
#include "CTakePhotoRTAtt.h"

#include <cstdio>

#include "CFileHelper.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextLogicExpress.h"
#include "CServiceTime.h"
#include "Calendar.h"
#include "FileManager.h"
#include "Text.h"

namespace {

// Keeps the part after the last '/', or the whole text when there is none: "a/b/c.jpg" gives
// "c.jpg".
std::string takePhotoAttFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Uses server time, not device time, zero-padded as "YYYY-MM-DD hh:mm:ss"; snprintf truncates
// rather than overflowing if a field is wider.
std::string takePhotoAttNow() {
    const DateComponents now = Calendar::components(CServiceTime::date());
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return text;
}

}  // namespace

// The static cast relies on the base copy having this class's dynamic type. Every field of this
// class is then carried over, and the photo list is copied as a vector whose records stay shared
// with the original.
std::shared_ptr<CRichTextCtrlAtt> CTakePhotoRTAtt::copyWithZone() const {
    auto copy = std::static_pointer_cast<CTakePhotoRTAtt>(CRichTextCtrlAtt::copyWithZone());
    copy->setM_szWatermarkFormat(m_szWatermarkFormat());
    copy->setResolution(resolution());
    copy->setM_szTakephotoresolution(m_szTakephotoresolution());
    copy->setM_szFilename(m_szFilename());
    copy->setM_szFilepath(m_szFilepath());
    copy->setM_szFilesize(m_szFilesize());
    copy->setM_arPhotoInfo(m_arPhotoInfo());
    copy->setM_nPhotoNumLimit(m_nPhotoNumLimit());
    copy->setM_bOldVersion(m_bOldVersion());
    copy->setM_bPositioningEnable(m_bPositioningEnable());
    copy->setM_bAutoEdit(m_bAutoEdit());
    copy->setTakeMode(takeMode());
    return copy;
}

std::string CTakePhotoRTAtt::GetText(int type) const {
    // One locked copy is taken, so the whole text comes from a single snapshot of the list.
    const PhotoList photos = m_arPhotoInfo();
    // The old form reads only the first photo; a missing or empty path gives an empty value.
    if (m_bOldVersion()) {
        if (photos.empty() || !photos.front()->m_szPath() || photos.front()->m_szPath()->empty())
            return "";
        const std::string& path = *photos.front()->m_szPath();
        return type == 2 ? path : std::string(kValuePrefix) + takePhotoAttFileName(path);
    }
    std::string joined;
    for (const auto& photo : photos) {
        const std::string one = photo->getText(type, m_bPositioningEnable());
        // A separator is added only once joined already has text.
        if (!joined.empty()) joined += "|";
        joined += one;
    }
    // No photos, or only empty texts, give "" without the prefix.
    if (joined.empty()) return "";
    return type == 2 ? joined : std::string(kValuePrefix) + joined;
}

void CTakePhotoRTAtt::SetText(const std::optional<std::string>& text, int type) {
    CRichTextCtrlAtt::SetText(text, type);
    PhotoList photos;
    if (text && !text->empty()) {
        std::string value = *text;
        if (type != 2) {
            if (const auto at = value.find(kValuePrefix); at != std::string::npos)
                value.erase(0, at + 6);
        }
        if (m_bOldVersion()) {
            auto photo = std::make_shared<CPhotoInfo>();
            // Type 2 carries a path; other types carry a name that findStoredImage resolves to a
            // stored file.
            photo->setM_szPath(type == 2 ? std::optional<std::string>(value)
                                         : CPhotoInfo::findStoredImage(value));
            // The size is read only when the path names an existing file.
            if (photo->m_szPath() && FileManager::isFile(*photo->m_szPath()))
                photo->setM_llSize(CFileHelper::getFileSize(*photo->m_szPath()));
            photos.push_back(std::move(photo));
        } else {
            // Each "|"-separated part of the stripped value becomes one photo that parses its own
            // text.
            for (const auto& part : text::componentsSeparatedByString(value, "|")) {
                auto photo = std::make_shared<CPhotoInfo>();
                photo->setText(part, type);
                photos.push_back(std::move(photo));
            }
        }
    }
    // The list is replaced in one locked step, so a reader sees either the old photos or the new
    // ones.
    setM_arPhotoInfo(std::move(photos));
}

void CTakePhotoRTAtt::setResolutionWithStr(const std::optional<std::string>& text) {
    // The size is reset first, so every early return leaves it zero.
    setResolution(CGSizeZero);
    if (!text || text->find('|') == std::string::npos) return;
    // The first two fields are width and height; anything after them is not read.
    const auto parts = text::componentsSeparatedByString(*text, "|");
    // Value parses each field: "640|480" gives 640 by 480.
    const int width = Value(parts[0]).intValue();
    const int height = Value(parts[1]).intValue();
    // A size that no picture can have keeps the pictures' own size rather than failing each.
    if (width <= 0 || height <= 0) return;
    setResolution(CGSize{static_cast<CGFloat>(width), static_cast<CGFloat>(height)});
}

std::optional<std::string> CTakePhotoRTAtt::packageWatermark() const {
    const std::string format = m_szWatermarkFormat().value_or("");
    if (format.empty()) return takePhotoAttNow();
    if (format == "0") return std::nullopt;
    const auto page = m_frameatt();
    // A format containing "le:" anywhere goes whole to the page's expression evaluator; without a
    // frame there is nothing to evaluate and no watermark.
    if (format.find("le:") != std::string::npos) {
        if (!page) return std::nullopt;
        return page->InitRichTextLExpWithRTCtrlKv().calculateExpressionWithString(format);
    }
    // "GetDate()" in any letter case.
    std::string text;
    // Matches are found in the lowercased copy, but the text is cut from the original format, so
    // the rest keeps its case. For example, "Shot GetDate()!" gives "Shot " plus the time plus
    // "!".
    const std::string lower = text::lowercaseString(format);
    size_t from = 0;
    for (size_t at = lower.find("getdate()"); at != std::string::npos;
         at = lower.find("getdate()", from)) {
        text += format.substr(from, at - from) + takePhotoAttNow();
        // 9 is the length of "getdate()"; the search resumes after the match.
        from = at + 9;
    }
    text += format.substr(from);
    // Without a frame, control keys are left as they are.
    if (!page) return text;
    return page->InitRichTextLExpWithRTCtrlKv().GetNoControllKeyStr(text);
}

std::vector<std::string> CTakePhotoRTAtt::allPhotoPath() const {
    std::vector<std::string> out;
    // A photo without a path gives an empty string, so the list keeps one entry per photo, in
    // order.
    for (const auto& photo : m_arPhotoInfo()) out.push_back(photo->m_szPath().value_or(""));
    return out;
}

std::vector<std::string> CTakePhotoRTAtt::allPhotoRemark() const {
    std::vector<std::string> out;
    for (const auto& photo : m_arPhotoInfo()) out.push_back(photo->m_szRemark());
    return out;
}

CTakePhotoRTAtt::PhotoList CTakePhotoRTAtt::m_arPhotoInfo() const {
    std::lock_guard lock(m_photoMutex);
    return m_photos;
}

void CTakePhotoRTAtt::setM_arPhotoInfo(PhotoList photos) {
    std::lock_guard lock(m_photoMutex);
    m_photos = std::move(photos);
}

void CTakePhotoRTAtt::addPhoto(std::shared_ptr<CPhotoInfo> photo) {
    std::lock_guard lock(m_photoMutex);
    m_photos.push_back(std::move(photo));
}

void CTakePhotoRTAtt::removePhotoAtIndex(size_t index) {
    std::lock_guard lock(m_photoMutex);
    // An index past the end is ignored.
    if (index < m_photos.size()) m_photos.erase(m_photos.begin() + static_cast<long>(index));
}

size_t CTakePhotoRTAtt::photoCount() const {
    std::lock_guard lock(m_photoMutex);
    return m_photos.size();
}

std::shared_ptr<CPhotoInfo> CTakePhotoRTAtt::photoAtIndex(size_t index) const {
    std::lock_guard lock(m_photoMutex);
    return index < m_photos.size() ? m_photos[index] : nullptr;
}
