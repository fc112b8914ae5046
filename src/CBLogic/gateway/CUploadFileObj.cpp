/*
 * Stores an attachment's form id, file type, name and path in a keyed archive and loads the file's
 * bytes only when first asked for them. If the file is gone, it first retries under the current
 * home directory's container name. The registration ties the class to the name "CUploadFileObj"
 * for the keyed unarchiver.
 */
#include "CUploadFileObj.h"

#include "CFileHelper.h"
#include "FileManager.h"
#include "WireArchive.h"

namespace {
const CodingRegistration<CUploadFileObj> registerCUploadFileObj("CUploadFileObj");

// The last path component, trailing slashes ignored.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Example: "/a/b/" is trimmed to "/a/b" and gives "b". A path with no slash comes back whole.
    // A lone "/" is never trimmed and gives an empty string.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

void CUploadFileObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeGUID(coder, m_formid, "formid");
    coder.encodeInt32(m_nFiletype, "filetype");
    wirearchive::encodeText(coder, m_szFilename, "filename");
    wirearchive::encodeText(coder, m_szFullpath, "fullpath");
}

void CUploadFileObj::initWithCoder(KeyedUnarchiver& coder) {
    m_formid = wirearchive::decodeGUID(coder, "formid");
    m_nFiletype = coder.decodeInt32("filetype");
    m_szFilename = wirearchive::decodeText(coder, "filename");
    m_szFullpath = wirearchive::decodeText(coder, "fullpath");
}

std::optional<std::string> CUploadFileObj::repairedPath(const std::string& path,
                                                        const std::string& home) {
    static const std::string kApplications = "Applications/";
    static const std::string kDocuments = "/Documents";
    // Only the first occurrence of each marker counts, so a second "Applications/" or "/Documents"
    // later in the path is ignored.
    const size_t applications = path.find(kApplications);
    const size_t documents = path.find(kDocuments);
    if (applications == std::string::npos || documents == std::string::npos) return std::nullopt;
    const size_t from = applications + kApplications.size();
    // A "/Documents" that comes before the container name leaves nothing to replace.
    if (documents < from) return std::nullopt;
    // Example: path "/x/Applications/OLD/Documents/a.jpg" with home "/y/NEW" gives
    // "/x/Applications/" + "NEW" + "/Documents/a.jpg".
    return path.substr(0, from) + lastComponent(home) + path.substr(documents);
}

const std::optional<Data>& CUploadFileObj::buffer() {
    if (m_buffer) return m_buffer;
    // With no path there is nothing to read, and the buffer stays unset.
    if (!m_szFullpath) return m_buffer;
    if (!CFileHelper::isFileExist(*m_szFullpath)) {
        if (auto repaired = repairedPath(*m_szFullpath, FileManager::homeDirectory());
            repaired && CFileHelper::isFileExist(*repaired))
            m_szFullpath = std::move(*repaired);
    }
    // The cache test above checks m_buffer itself, so a failed read leaves it unset and the next
    // call tries the file again.
    m_buffer = FileManager::readFile(*m_szFullpath);
    return m_buffer;
}
