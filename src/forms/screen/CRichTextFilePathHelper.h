#pragma once
// Where the media files of form values live, and how their names turn into paths, form
// values and upload names. A photo is named in a form value as "img://" plus its file name, a
// voice record as "radio://" plus its file name. The files sit in the enterprise's media
// folder, in a sub-folder per media type, or, while the form is being filled, in the
// temporary folder.
//
// File names come from form values, which come from the server: a name that is empty, "." or
// "..", or that holds "/", gives no path, so no name reaches outside those folders.
//
// Class operations only; any thread.

#include <optional>
#include <string>

// The media types of form values.
enum FormMediaFileType : int {
    kFormMediaImage = 0,
    kFormMediaVoice = 1,
    kFormMediaOther = 2,  // and every other value
};

class CRichTextFilePathHelper {
public:
    static constexpr const char* kImageURLPrefix = "img://";
    static constexpr const char* kVoiceURLPrefix = "radio://";
    static constexpr const char* kImageUploadExtension = "wsimage";
    static constexpr const char* kVoiceUploadExtension = "wsradio";
    static constexpr const char* kImageFolder = "Image";
    static constexpr const char* kVoiceFolder = "Audio";
    static constexpr int kTakePhotoCtrlType = 16;
    static constexpr int kVoiceRecordCtrlType = 24;

    CRichTextFilePathHelper() = delete;

    // The temporary folder.
    static std::string fileStoreTmpPath();
    // {userpath}/ent/{enterprise}/dsmultimedia/{sub-folder}; type 2 (and any other) ends in "/".
    static std::string fileStorePathForType(int type);
    static std::optional<std::string> fileStoreTmpFullPath(const std::string& name);
    static std::optional<std::string> fileStoreFullPath(const std::string& name, int type);
    // The media-folder path when the file is there, else the temporary one when it is there.
    static std::optional<std::string> findFileStoreFullPath(const std::string& name, int type);
    // The last path component.
    static std::string fileNameWithURL(const std::string& url);
    // The file's name without extension, with the type's upload extension; nil for type 2.
    static std::optional<std::string> uploadBinaryFileNameFor(const std::string& path, int type);
    static std::string fileDSUrlWithName(const std::string& name, int type);
    static int fileTypeForFileURL(const std::optional<std::string>& url);
    static int fileTypeForCtrlType(int ctrlType);

    // Whether a name from a form value may name a file in a media folder.
    static bool isSafeFileName(const std::string& name);
};
