/*
 * Maps a recording control's value to two local files, a WAV to play and an AMR to upload, and
 * converts between them. SetText derives both paths from the file name at the end of the value.
 * GetText turns the upload path back into a voice URL. The conversion methods read one file and
 * write the other, and a mutex guards both paths.
 */
#include "CRecordRTAtt.h"

#include <cstdio>

#include "AmrFile.h"
#include "CContext.h"
#include "CFileHelper.h"
#include "CGUID.h"

namespace {

std::string recordAttJoin(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string recordAttLastComponent(const std::string& text) {
    const auto slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

bool recordAttIsFileName(const std::string& name) {
    return CFileHelper::localFileName(name).has_value();
}

}  // namespace

void CRecordRTAtt::setFilePathWithFileName(const std::optional<std::string>& name) {
    const std::string temporary = CFileHelper::getTempPath();
    // No name means a new recording: both files share a fresh GUID stem in the temporary folder,
    // as <guid>.wav and <guid>.amr.
    if (!name || name->empty()) {
        const std::string guid = CGUID::GUIDLowString();
        std::lock_guard lock(m_pathMutex);
        m_playPath = recordAttJoin(temporary, guid + ".wav");
        m_uploadPath = recordAttJoin(temporary, guid + ".amr");
        return;
    }
    // A name rejected as a local file name clears both paths.
    if (!recordAttIsFileName(*name)) {
        std::lock_guard lock(m_pathMutex);
        m_playPath.reset();
        m_uploadPath.reset();
        return;
    }
    const auto context = CContext::GetContext();
    const std::string userPath = context ? context->m_szUserpath() : std::string();
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    std::string stem = *name;
    // A leading dot is kept, so ".hidden" stays whole, while "a.b.amr" becomes "a.b".
    if (const auto dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
        stem.erase(dot);
    std::lock_guard lock(m_pathMutex);
    // The play file keeps its full name in the enterprise download folder. Without a context this
    // path becomes "/ent/0/download/<name>".
    m_playPath = userPath + "/ent/" + std::to_string(enterprise) + "/download/" + *name;
    m_uploadPath = recordAttJoin(temporary, stem + ".amr");
}

void CRecordRTAtt::SetText(const std::optional<std::string>& text, int type) {
    CSimpelDownloadRTAtt::SetText(text, type);
    setM_szDlurl(text);
    // An absent or empty text gives an empty name and a new recording; a text ending in "/" also
    // gives an empty name but is caught below.
    const std::string name = recordAttLastComponent(text.value_or(""));
    if (name.empty() && text && !text->empty()) {
        // An address that names no file gives no local file.
        std::lock_guard lock(m_pathMutex);
        m_playPath.reset();
        m_uploadPath.reset();
        return;
    }
    setFilePathWithFileName(name);
}

std::string CRecordRTAtt::GetText(int type) const {
    const auto upload = m_szUploadFileFullPath();
    // Type 2 returns the full upload path; other types return the prefix plus the file name only.
    if (type == 2) return upload.value_or("");
    if (!upload || upload->empty()) return "";
    return std::string(kVoiceURLPrefix) + recordAttLastComponent(*upload);
}

bool CRecordRTAtt::converWavToAMR() {
    const auto play = m_szPlayFileFullPath();
    const auto upload = m_szUploadFileFullPath();
    // Fails before touching any file when the WAV is missing or no upload path is set.
    if (!play || !CFileHelper::isFileExist(*play)) return false;
    if (!upload || upload->empty()) return false;
    try {
        writeAmrFile(*upload, readWaveFile(*play));
    } catch (const WaveFormatError&) {
        // An earlier AMR file of this name belongs to no recording that can be sent now.
        std::remove(upload->c_str());
        return false;
    }
    // The recording counts as finished only after a successful conversion.
    setM_isRecording(false);
    return true;
}

bool CRecordRTAtt::converAMRToWav() {
    const auto play = m_szPlayFileFullPath();
    const auto upload = m_szUploadFileFullPath();
    if (!upload || !CFileHelper::isFileExist(*upload) || !play || play->empty()) return false;
    try {
        writeWaveFile(*play, readAmrFile(*upload));
    } catch (const WaveFormatError&) {
        return false;
    }
    return true;
}

std::optional<std::string> CRecordRTAtt::m_szPlayFileFullPath() const {
    std::lock_guard lock(m_pathMutex);
    return m_playPath;
}

void CRecordRTAtt::setM_szPlayFileFullPath(std::optional<std::string> path) {
    std::lock_guard lock(m_pathMutex);
    m_playPath = std::move(path);
}

std::optional<std::string> CRecordRTAtt::m_szUploadFileFullPath() const {
    std::lock_guard lock(m_pathMutex);
    return m_uploadPath;
}

void CRecordRTAtt::setM_szUploadFileFullPath(std::optional<std::string> path) {
    std::lock_guard lock(m_pathMutex);
    m_uploadPath = std::move(path);
}
