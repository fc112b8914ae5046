#include "CUserManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "CBundleResource.h"
#include "CContext.h"
#include "Encoding.h"
#include "FileManager.h"
#include "KeyedArchive.h"

namespace {

// The user folder of the context; empty without a context or before a login set it.
std::string userPath() {
    auto context = CContext::GetContext();
    return context ? context->m_szUserpath() : std::string();
}

// The password file of the documents directory's folder of a user number.
std::string passwordFileOf(const std::string& folder) {
    return FileManager::documentsDirectory() + "/" + folder + "/" + CUserManager::kPasswordFileName;
}

Data encodePassword(const std::string& password) {
    Data bytes;
    bytes.reserve(password.size() * 4);
    for (char c : password) {
        const auto value = static_cast<uint32_t>(2 * static_cast<int32_t>(static_cast<int8_t>(c)));
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    return bytes;
}

// What a reset leaves in the password file: one zero value, the end of the text before any
// byte of it. Every reader takes it for no password, and no saved password gives it: a
// password's bytes are never zero, and no password at all is the empty file (the session of
// a registration object saves that).
Data forgottenPassword() {
    return Data(4, 0);
}

// Nothing when the bytes up to the first zero byte are not UTF-8.
std::optional<std::string> decodePassword(const Data& bytes) {
    std::string text;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        const uint32_t raw =
            static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
            static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
        // Halving the signed value gives back the signed byte; its low 8 bits are the byte.
        const auto byte = static_cast<uint8_t>((static_cast<int32_t>(raw) / 2) & 0xFF);
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    if (!isValidUTF8(text)) return std::nullopt;
    return text;
}

// Writes the file readable by its owner only, into a temporary file beside it that is then
// renamed over it, so a reader sees the old password or the new one.
bool writePrivateFile(const Data& bytes, const std::string& path) {
    std::string name = path + ".XXXXXX";
    const int fd = ::mkstemp(name.data());  // created with mode 0600
    if (fd < 0) return false;
    bool written = true;
    for (size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) at += static_cast<size_t>(n);
    }
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (written && ::rename(name.c_str(), path.c_str()) == 0) return true;
    ::unlink(name.c_str());
    return false;
}

// The user's folders and files hold personal data: the owner's alone. Folders and files an
// earlier version left open are closed as well.
void makePrivateFolder(const std::string& path) {
    FileManager::createDirectory(path, true);
    ::chmod(path.c_str(), 0700);
}

void makePrivateFile(const std::string& path) {
    if (FileManager::isFile(path)) ::chmod(path.c_str(), 0600);
}

}  // namespace

CUserManager::CUserManager() = default;

CUserManager::CUserManager(std::weak_ptr<CManagerServiceDelegate> delegate)
    : CManagerService(std::move(delegate)) {}

int32_t CUserManager::InitUserDir() {
    auto context = CContext::GetContext();
    if (!context) return 0;
    const std::string userpath = context->m_szUserpath();
    const std::string usernumber = context->m_szUsernumber();
    if (userpath.empty() || usernumber.empty()) return 0;

    makePrivateFolder(userpath);
    makePrivateFolder(userpath + "/log");
    makePrivateFolder(FileManager::documentsDirectory() + "/log/" + usernumber);
    const std::string ent = userpath + "/ent";
    const bool entExisted = FileManager::isDirectory(ent);
    makePrivateFolder(ent);

    CBundleResource::copyToFolder("usercfg", "plist", userpath);
    CBundleResource::copyToFolder("location", "db", userpath);
    CBundleResource::copyToFolder("enterpriseinfo", "db", userpath);
    // Rewriting a file keeps its permissions, so these stay private from now on.
    for (const char* name : {"usercfg.plist", "location.db", "enterpriseinfo.db", kPasswordFileName,
                             kUserInfoFileName})
        makePrivateFile(userpath + "/" + name);
    return entExisted ? 1 : 0;
}

bool CUserManager::IsUserInfoExist() {
    const std::string userpath = userPath();
    return !userpath.empty() && FileManager::fileExists(userpath + "/" + kUserInfoFileName);
}

uint32_t CUserManager::GetUserInfo(bool local, bool isswitch, UserInfoComplete complete) {
    return getUserInfo(true, local, isswitch, std::move(complete));
}

uint32_t CUserManager::GetUserInfoSyncComplete(bool local, bool isswitch,
                                               UserInfoComplete complete) {
    return getUserInfo(false, local, isswitch, std::move(complete));
}

uint32_t CUserManager::getUserInfo(bool async, bool local, bool isswitch,
                                   UserInfoComplete complete) {
    auto stopped = answerStopped(complete);
    return request(
        async, false,
        [this, local, isswitch, complete = std::move(complete)] {
            int32_t code = 0;
            std::shared_ptr<CUserinfoObj> info;
            std::shared_ptr<NSError> error;
            auto context = CContext::GetContext();
            const std::string userpath = context ? context->m_szUserpath() : std::string();
            const std::string archive =
                userpath.empty() ? std::string() : userpath + "/" + kUserInfoFileName;

            if (local && !archive.empty()) {
                // A corrupt archive, or one of another class, reads as nothing: no cache.
                info = KeyedUnarchiver::unarchiveObjectWithFile(archive).objectAs<CUserinfoObj>();
                if (info) code = 1;
            }
            const bool online = context && !context->m_bIsoffline();
            if (online && (!local || (isswitch && !info))) {
                std::shared_ptr<CUserinfoObj> fetched;
                code = businessExchange({.endpoint = Endpoint::Gateway, .offlineTest = false},
                                        [&](CGWService& service, const CContextFields& f) {
                                            return service.GetUserInfo(
                                                f.m_sessionid, f.m_nUsernumber, &fetched, &error);
                                        });
                // The block gets whatever the sender read, also with a failure code; only a
                // success replaces the cached file.
                info = fetched;
                if (code == GatewayResultCode::kSuccess && info && !archive.empty()) {
                    const Data bytes = KeyedArchiver::archivedData(Value(info));
                    if (!bytes.empty()) writePrivateFile(bytes, archive);
                }
            }
            if (complete) complete(code, info, error);
        },
        std::move(stopped));
}

bool CUserManager::SavePsw(const std::string& password) {
    const std::string userpath = userPath();
    if (userpath.empty()) return false;
    return writePrivateFile(encodePassword(password), userpath + "/" + kPasswordFileName);
}

std::string CUserManager::GetPsw(const std::string& path) {
    auto bytes = FileManager::readFile(path);
    if (!bytes) return {};
    return decodePassword(*bytes).value_or(std::string());
}

bool CUserManager::CheckPassword(const std::string& folder, const std::string& password) {
    auto bytes = FileManager::readFile(passwordFileOf(folder));
    if (!bytes) return false;
    auto stored = decodePassword(*bytes);
    return stored && !stored->empty() && *stored == password;
}

bool CUserManager::IsPswForgotten(const std::string& folder) {
    if (folder.empty()) return false;
    auto bytes = FileManager::readFile(passwordFileOf(folder));
    return bytes && *bytes == forgottenPassword();
}

std::string CUserManager::UserNumberOfAccount(const std::string& account) {
    if (account.empty()) return {};
    auto isUserNumber = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    const std::string documents = FileManager::documentsDirectory();
    if (isUserNumber(account) && FileManager::isDirectory(documents + "/" + account))
        return account;
    // The last user's numbers, as the login recorded them.
    auto syscfg = CContext::getDocumentSysCfgDictionary();
    const Dictionary* lastuser = syscfg ? syscfg->get("lastuser").dictionary() : nullptr;
    const Dictionary* userinfo = lastuser ? lastuser->get("userinfo").dictionary() : nullptr;
    const std::string* lastNumber = userinfo ? userinfo->get("usernumber").string() : nullptr;
    if (lastNumber && isUserNumber(*lastNumber) &&
        FileManager::isDirectory(documents + "/" + *lastNumber)) {
        for (const auto& [key, value] : *userinfo) {
            const std::string* text = value.string();
            if (text && *text == account) return *lastNumber;
        }
    }
    // Users who logged in earlier: the mobile number of their cached information.
    for (const std::string& entry :
         FileManager::contentsOfDirectory(documents).value_or(std::vector<std::string>{})) {
        if (!isUserNumber(entry)) continue;
        const std::string archive = documents + "/" + entry + "/" + kUserInfoFileName;
        if (!FileManager::isFile(archive)) continue;
        auto cached = KeyedUnarchiver::unarchiveObjectWithFile(archive).objectAs<CUserinfoObj>();
        if (cached && cached->szMobile() == account) return entry;
    }
    return {};
}

std::string CUserManager::ForgetPswOfAccount(const std::string& account) {
    const std::string usernumber = UserNumberOfAccount(account);
    if (usernumber.empty()) return {};
    const std::string path = passwordFileOf(usernumber);
    if (!FileManager::isFile(path)) return {};
    return writePrivateFile(forgottenPassword(), path) ? usernumber : std::string();
}

void CUserManager::ClearUpDocumentDir() {
    auto document = CContext::getDocumentSysCfgDictionary();
    if (!document) return;
    auto bundle = CContext::getMainBundleSysCfgDictionary();
    const Value bundleVersion = bundle ? bundle->get("versionname") : Value();
    if (document->get("versionname") == bundleVersion) return;
    const std::string documents = FileManager::documentsDirectory();
    for (const auto& entry :
         FileManager::contentsOfDirectory(documents).value_or(std::vector<std::string>{}))
        FileManager::removeItem(documents + "/" + entry);
}
