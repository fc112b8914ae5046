/*
 * Builds the paths of form media files and converts between a file's name and its form value,
 * upload name and media type. Each full path first passes isSafeFileName, then goes onto the
 * temporary folder or onto a per-type folder under the user's enterprise media folder.
 * findFileStoreFullPath tries the media folder before the temporary one.
 */
#include "CRichTextFilePathHelper.h"

#include "CContext.h"
#include "CFileHelper.h"

namespace {

// Adds a "/" only when the folder lacks a trailing one: "tmp/" and "tmp" both give "tmp/a.jpg",
// and an empty folder gives "/a.jpg".
std::string filePathHelperJoin(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool filePathHelperStartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

bool CRichTextFilePathHelper::isSafeFileName(const std::string& name) {
    return CFileHelper::localFileName(name).has_value();
}

std::string CRichTextFilePathHelper::fileStoreTmpPath() {
    return CFileHelper::getTempPath();
}

std::string CRichTextFilePathHelper::fileStorePathForType(int type) {
    const auto context = CContext::GetContext();
    // Without a context the path falls back to an empty user path and enterprise 0, e.g.
    // "/ent/0/dsmultimedia/Image" for type 0.
    const std::string userPath = context ? context->m_szUserpath() : std::string();
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    const char* folder = type == kFormMediaImage   ? kImageFolder
                         : type == kFormMediaVoice ? kVoiceFolder
                                                   : "";
    return userPath + "/ent/" + std::to_string(enterprise) + "/dsmultimedia/" + folder;
}

std::optional<std::string> CRichTextFilePathHelper::fileStoreTmpFullPath(const std::string& name) {
    if (!isSafeFileName(name)) return std::nullopt;
    return filePathHelperJoin(fileStoreTmpPath(), name);
}

std::optional<std::string> CRichTextFilePathHelper::fileStoreFullPath(const std::string& name,
                                                                      int type) {
    if (!isSafeFileName(name)) return std::nullopt;
    return filePathHelperJoin(fileStorePathForType(type), name);
}

std::optional<std::string> CRichTextFilePathHelper::findFileStoreFullPath(const std::string& name,
                                                                          int type) {
    // A file present in both folders resolves to the media folder; an unsafe name fails both
    // lookups, so the result is none.
    if (auto stored = fileStoreFullPath(name, type); stored && CFileHelper::isFileExist(*stored))
        return stored;
    if (auto temporary = fileStoreTmpFullPath(name);
        temporary && CFileHelper::isFileExist(*temporary))
        return temporary;
    return std::nullopt;
}

std::string CRichTextFilePathHelper::fileNameWithURL(const std::string& url) {
    // The last path component: trailing slashes name no empty component ("a/b.jpg/" is
    // "b.jpg"), and a text of slashes alone is the root, "/".
    const auto end = url.find_last_not_of('/');
    if (end == std::string::npos) return url.empty() ? url : "/";
    const auto slash = url.find_last_of('/', end);
    return slash == std::string::npos ? url.substr(0, end + 1) : url.substr(slash + 1, end - slash);
}

std::optional<std::string> CRichTextFilePathHelper::uploadBinaryFileNameFor(const std::string& path,
                                                                            int type) {
    const char* extension = type == kFormMediaImage   ? kImageUploadExtension
                            : type == kFormMediaVoice ? kVoiceUploadExtension
                                                      : nullptr;
    if (!extension) return std::nullopt;
    std::string name = fileNameWithURL(path);
    // dot > 0 keeps a leading-dot name whole: "x/photo.jpg" with type 0 gives "photo.wsimage",
    // ".hidden" gives ".hidden.wsimage", and "a.b.c" gives "a.b.wsimage".
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + "." + extension;
}

std::string CRichTextFilePathHelper::fileDSUrlWithName(const std::string& name, int type) {
    if (type == kFormMediaImage) return kImageURLPrefix + name;
    if (type == kFormMediaVoice) return kVoiceURLPrefix + name;
    return name;
}

int CRichTextFilePathHelper::fileTypeForFileURL(const std::optional<std::string>& url) {
    if (!url) return kFormMediaOther;
    if (filePathHelperStartsWith(*url, kImageURLPrefix)) return kFormMediaImage;
    if (filePathHelperStartsWith(*url, kVoiceURLPrefix)) return kFormMediaVoice;
    return kFormMediaOther;
}

int CRichTextFilePathHelper::fileTypeForCtrlType(int ctrlType) {
    if (ctrlType == kVoiceRecordCtrlType) return kFormMediaVoice;
    if (ctrlType == kTakePhotoCtrlType) return kFormMediaImage;
    return kFormMediaOther;
}
