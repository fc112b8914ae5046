/*
 * Gathers file-system helpers, notification-centre wrappers, device queries and lock helpers over
 * the platform's file manager, notification centre and POSIX calls. The document path is filled
 * once by initPath under a mutex and read by getDocumentPath. The screen size sits behind its own
 * mutex and keeps its default until setMainScreenSize is called. Server-supplied names pass
 * through localFileName, which cuts a URL down to its last segment and refuses names that, raw or
 * percent-decoded, are a directory step or carry a separator.
 */
#include "CFileHelper.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "FileManager.h"
#include "KeyedArchive.h"
#include "NSStringExtend.h"
#include "NumberText.h"

namespace {

// The metadata entry name that the counts and listings below leave out.
const char* const kFinderEntry = ".DS_Store";

std::mutex& pathLock() {
    static std::mutex m;
    return m;
}

// Empty until initPath runs; read and written only under pathLock.
std::string& documentPath() {
    static std::string path;
    return path;
}

// Adds a separator only when dir lacks a trailing one: ("a", "b") and ("a/", "b") both give "a/b",
// and an empty dir gives just the name.
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string homeForSizes() {
    return FileManager::documentsDirectory();
}

}  // namespace

// --- CFileHelper ------------------------------------------------------------------------

void CFileHelper::initPath() {
    std::lock_guard<std::mutex> guard(pathLock());
    // Only the first call fills the path; later calls leave it as it is.
    if (documentPath().empty()) documentPath() = FileManager::documentsDirectory();
}

// Returns a copy taken under the lock; it is empty before initPath.
std::string CFileHelper::getDocumentPath() {
    std::lock_guard<std::mutex> guard(pathLock());
    return documentPath();
}

std::string CFileHelper::getTempPath() {
    return FileManager::temporaryDirectory();
}

void CFileHelper::createDir(const std::string& path) {
    FileManager::createDirectory(path, false);
}

// Counts the entries, less one when the metadata entry is present, yet hands back the full list
// including it. A missing or unreadable directory gives 0 and an empty list.
int32_t CFileHelper::isDirEmptyFiles(const std::string& path, std::vector<std::string>* files) {
    auto listing = FileManager::contentsOfDirectory(path);
    std::vector<std::string> names = listing ? std::move(*listing) : std::vector<std::string>();
    auto count = static_cast<int32_t>(names.size());
    for (const auto& n : names)
        if (n == kFinderEntry) {
            --count;
            break;
        }
    if (files) *files = std::move(names);
    return count;
}

// Like isDirEmptyFiles, but the metadata entry is dropped from the returned list too, so the count
// always equals the list's size.
int32_t CFileHelper::isDirEmptyContainFiles(const std::string& path,
                                            std::vector<std::string>* files) {
    auto listing = FileManager::contentsOfDirectory(path);
    std::vector<std::string> names;
    if (listing)
        for (auto& n : *listing)
            if (n != kFinderEntry) names.push_back(std::move(n));
    auto count = static_cast<int32_t>(names.size());
    if (files) *files = std::move(names);
    return count;
}

bool CFileHelper::isFileDirExist(const std::string& path) {
    return FileManager::fileExists(path);
}

bool CFileHelper::isFileExist(const std::string& path) {
    return FileManager::isFile(path);
}

bool CFileHelper::isDirExist(const std::string& path) {
    return FileManager::isDirectory(path);
}

namespace {

constexpr size_t kLongestFileName = 255;

int escapeDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text with every "%hh" escape decoded, repeatedly, so that "%252e" counts as "." too.
std::string percentDecoded(std::string text) {
    // At most four rounds, and a round that decodes nothing ends the loop: "%25252e" becomes
    // "%252e", then "%2e", then "." in three rounds.
    for (int round = 0; round < 4; ++round) {
        std::string out;
        out.reserve(text.size());
        bool changed = false;
        for (size_t i = 0; i < text.size(); ++i) {
            // An escape needs two hex digits after the percent; a lone or malformed percent is
            // copied as it stands.
            if (text[i] == '%' && i + 2 < text.size() && escapeDigit(text[i + 1]) >= 0 &&
                escapeDigit(text[i + 2]) >= 0) {
                out.push_back(
                    static_cast<char>(escapeDigit(text[i + 1]) * 16 + escapeDigit(text[i + 2])));
                i += 2;
                changed = true;
            } else {
                out.push_back(text[i]);
            }
        }
        text = std::move(out);
        if (!changed) break;
    }
    return text;
}

// The length limit applies to the raw text. Both the raw and the decoded forms must not be "." or
// "..", and must hold no slash, backslash or NUL, so "%2e%2e" and "a%2fb" are both refused.
bool usableName(const std::string& name) {
    if (name.empty() || name.size() > kLongestFileName) return false;
    for (const std::string& form : {name, percentDecoded(name)}) {
        if (form.empty() || form == "." || form == "..") return false;
        // The view of length 3 puts the NUL byte into the set instead of letting it end the set.
        if (form.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> CFileHelper::localFileName(std::string_view serverText,
                                                      CServerNameKind kind) {
    std::string name(serverText);
    // For a URL the query and fragment go first, then everything up to the last slash or
    // backslash. "dir/b.zip?x=1#top" gives "b.zip", while "dir/" leaves an empty name, which is
    // refused.
    if (kind == CServerNameKind::kURL) {
        name = name.substr(0, name.find_first_of("?#"));
        const size_t separator = name.find_last_of("/\\");
        if (separator != std::string::npos) name = name.substr(separator + 1);
    }
    if (!usableName(name)) return std::nullopt;
    return name;
}

std::optional<std::string> CFileHelper::localFilePath(const std::string& folder,
                                                      std::string_view serverText,
                                                      CServerNameKind kind) {
    // No path is made when the name is refused.
    auto name = localFileName(serverText, kind);
    if (!name) return std::nullopt;
    return joinPath(folder, *name);
}

bool CFileHelper::deleteSingleFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    // symlink_status looks at a link itself, so a link is removed rather than its target, and a
    // link to a directory counts as a file here.
    const auto status = std::filesystem::symlink_status(path, error);
    // Missing paths, status errors and directories all answer false without touching anything.
    if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
        return false;
    return std::filesystem::remove(path, error) && !error;
}

bool CFileHelper::deleteFileDir(const std::string& path) {
    return FileManager::removeItem(path);
}

int64_t CFileHelper::getFileSize(const std::string& path) {
    // Asked of the file system rather than by opening the file, so read-only files answer.
    if (!FileManager::isFile(path)) return 0;
    // A size the file manager cannot give counts as 0, the same as a path that is not a file.
    return FileManager::fileSize(path).value_or(0);
}

void CFileHelper::copySource(const std::string& source, const std::string& toTarget) {
    FileManager::copyItem(source, toTarget);
}

void CFileHelper::moveSource(const std::string& source, const std::string& toTarget) {
    FileManager::moveItem(source, toTarget);
}

// Answers 0 and leaves array untouched for a missing or empty directory. Otherwise it answers 1,
// even when no entry unarchives, and replaces array with whatever objects did unarchive.
int32_t CFileHelper::enumArchiveFileToObjs(const std::string& path, Array* array) {
    auto listing = FileManager::contentsOfDirectory(path);
    if (!listing || listing->empty()) return 0;
    Array objects;
    for (const auto& name : *listing) {
        if (name == kFinderEntry) continue;
        Value object = KeyedUnarchiver::unarchiveObjectWithFile(joinPath(path, name));
        if (!object.isNil()) objects.push_back(std::move(object));
    }
    if (array) *array = std::move(objects);
    return 1;
}

std::optional<Dictionary> CFileHelper::getFileAttributes(const std::string& path) {
    auto size = FileManager::fileSize(path);
    auto date = FileManager::modificationDate(path);
    // Both the size and the modification date are required; either one missing gives no attributes
    // at all.
    if (!size || !date) return std::nullopt;
    // Anything that is neither a directory nor a regular file is reported as NSFileTypeOther.
    const char* type = FileManager::isDirectory(path) ? "NSFileTypeDirectory"
                       : FileManager::isFile(path)    ? "NSFileTypeRegular"
                                                      : "NSFileTypeOther";
    Dictionary attributes;
    attributes.set("NSFileSize", Value(*size));
    attributes.set("NSFileModificationDate", Value(*date));
    attributes.set("NSFileType", Value(type));
    return attributes;
}

int64_t CFileHelper::getSystemFreeSize() {
    return FileManager::freeBytes(homeForSizes()).value_or(0);
}

int64_t CFileHelper::getSystemTotalSize() {
    return FileManager::totalBytes(homeForSizes()).value_or(0);
}

int64_t CFileHelper::getSystemUsedSize() {
    // Each side is 0 when the file manager cannot answer, and the difference is taken as it comes.
    return getSystemTotalSize() - getSystemFreeSize();
}

// --- NotificationCenterExtend -----------------------------------------------------------

void NotificationCenterExtend::addObserver(const void* observer,
                                           const NotificationHandlers& dictionarySelector,
                                           const NotificationObject& object) {
    auto& center = NotificationCenter::defaultCenter();
    // Registers one handler per name, all against the same object filter.
    for (const auto& [name, handler] : dictionarySelector)
        center.addObserver(observer, handler, name, object);
}

Dictionary NotificationCenterExtend::addMainThreadObserver(
    const std::shared_ptr<const void>& observer, const NotificationHandlers& dictionarySelector,
    const NotificationObject& object) {
    auto& center = NotificationCenter::defaultCenter();
    Dictionary tokens;
    for (const auto& [name, handler] : dictionarySelector) {
        // A null handler is skipped, so its name gets no token.
        if (!handler) continue;
        // The block holds a copy of observer's shared pointer, which keeps the observer alive for
        // as long as the block lives.
        auto block = [observer, handler = handler](const Notification& n) { handler(n); };
        // Each token is stored under its notification name, and removing that registration later
        // needs this token.
        tokens.set(name, Value(center.addObserverForName(name, object, block)));
    }
    return tokens;
}

void NotificationCenterExtend::removeObserverArrayName(const void* observer,
                                                       const std::vector<std::string>& arrayName,
                                                       const NotificationObject& object) {
    auto& center = NotificationCenter::defaultCenter();
    // An empty list removes the observer from every name and object at once.
    if (arrayName.empty()) {
        center.removeObserver(observer);
        return;
    }
    for (const auto& name : arrayName) {
        // An empty name would mean every name to the centre; here it names nothing.
        if (!name.empty()) center.removeObserver(observer, name, object);
    }
}

void NotificationCenterExtend::removeObserver(const void* observer, const std::string& name,
                                              const NotificationObject& object) {
    // An empty name reaches the loop below and removes nothing.
    removeObserverArrayName(observer, {name}, object);
}

void NotificationCenterExtend::removeObserver(const void* observer) {
    removeObserverArrayName(observer, {});
}

void NotificationCenterExtend::postNotification(const std::string& name) {
    NotificationCenter::defaultCenter().postNotificationName(name);
}

void NotificationCenterExtend::postNotification(const std::string& name,
                                                const NotificationObject& object) {
    NotificationCenter::defaultCenter().postNotificationName(name, object);
}

void NotificationCenterExtend::postNotification(const std::string& name,
                                                const NotificationObject& object,
                                                const Dictionary& userInfo) {
    NotificationCenter::defaultCenter().postNotificationName(name, object, userInfo);
}

void NotificationCenterExtend::postNotification(const std::string& name,
                                                const Dictionary& userInfo) {
    NotificationCenter::defaultCenter().postNotificationName(name, {}, userInfo);
}

void NotificationCenterExtend::postNotificationParam(const std::string& name, Value param) {
    postNotificationObjectParam(name, {}, std::move(param));
}

// userInfo carries the parameter under the notification's own name, so a handler reads it back
// with that name as the key.
void NotificationCenterExtend::postNotificationObjectParam(const std::string& name,
                                                           const NotificationObject& object,
                                                           Value param) {
    Dictionary userInfo;
    userInfo.set(name, std::move(param));
    NotificationCenter::defaultCenter().postNotificationName(name, object, userInfo);
}

// --- DeviceInfo -------------------------------------------------------------------------

namespace {

struct ScreenState {
    std::mutex lock;
    // Until setMainScreenSize is called, the size is 320 by 568.
    DeviceScreenSize size{320, 568};
};

ScreenState& screenState() {
    static ScreenState s;
    return s;
}

const char* const kSystemVersion = "8.4";
constexpr uint32_t kUnknownMemory = 2147483647;

}  // namespace

// The copy is taken under the lock, so width and height always come from the same
// setMainScreenSize call.
DeviceScreenSize DeviceInfo::screenSize() {
    ScreenState& s = screenState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.size;
}

void DeviceInfo::setMainScreenSize(double width, double height) {
    ScreenState& s = screenState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.size = DeviceScreenSize{width, height};
}

bool DeviceInfo::is35InchScreen() {
    // With the default height of 568, only is40InchScreen answers true. Any height of 480 or less
    // makes is35InchScreen true, and the others need their exact heights.
    return screenSize().height <= 480;
}
bool DeviceInfo::is40InchScreen() {
    return screenSize().height == 568;
}
bool DeviceInfo::is47InchScreen() {
    return screenSize().height == 667;
}
bool DeviceInfo::is55InchScreen() {
    return screenSize().height == 736;
}

std::string DeviceInfo::systemVersion() {
    // A fixed text, not read from the device, so every version check below gives the same answer
    // for the whole run.
    return kSystemVersion;
}

bool DeviceInfo::isIOS8() {
    return textIntValue(systemVersion()) == 8;
}
bool DeviceInfo::isIOS7() {
    return textIntValue(systemVersion()) == 7;
}
bool DeviceInfo::isIOS6() {
    return textIntValue(systemVersion()) == 6;
}
bool DeviceInfo::isIOS8OrNewer() {
    return textFloatValue(systemVersion()) >= 8;
}
bool DeviceInfo::isIOS7OrNewer() {
    return textFloatValue(systemVersion()) >= 7;
}
bool DeviceInfo::isIOS6OrNewer() {
    return textFloatValue(systemVersion()) >= 6;
}

namespace {
Lock g_memoryProviderLock;
std::function<uint32_t()> g_memoryProvider;
}  // namespace

// Passing an empty function brings back the sysconf path.
void DeviceInfo::setAvailableMemoryProviderForTesting(std::function<uint32_t()> provider) {
    std::lock_guard guard(g_memoryProviderLock);
    g_memoryProvider = std::move(provider);
}

uint32_t DeviceInfo::currentAvailableMemory() {
    std::function<uint32_t()> provider;
    {
        std::lock_guard guard(g_memoryProviderLock);
        // The provider is copied under the lock and called after the lock is released, so the call
        // never holds it.
        provider = g_memoryProvider;
    }
    if (provider) return provider();
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize <= 0) return kUnknownMemory;
    // Available pages times page size, shifted right by 20 to give MiB: 262144 pages of 4096 bytes
    // make 1 GiB and answer 1024.
    return static_cast<uint32_t>((static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >>
                                 20);
}

uint32_t DeviceInfo::currentUsedMemory() {
    // /proc/self/statm: total and resident sizes in pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t total = 0, resident = 0;
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // Either read failing, or an unusable page size, answers kUnknownMemory.
    if (!(statm >> total >> resident) || pageSize <= 0) return kUnknownMemory;
    // Only the resident figure is used: 25600 resident pages of 4096 bytes answer 100.
    return static_cast<uint32_t>(resident * static_cast<uint64_t>(pageSize) / 1024 / 1024);
}

NSObjectNotification::~NSObjectNotification() {
    for (const auto& token : m_mainThreadObserver)
        NotificationCenter::defaultCenter().removeObserver(token);
}

void NSObjectNotification::addMainThreadObserverWithDictionarySelector(
    const NotificationHandlers& dictionarySelector, const NotificationObject& object) {
    const Dictionary tokens =
        NotificationCenterExtend::addMainThreadObserver(nullptr, dictionarySelector, object);
    for (const auto& [name, token] : tokens) {
        if (auto kept = token.objectAs<NotificationToken>())
            m_mainThreadObserver.push_back(std::move(kept));
    }
}

void NSObjectNotification::removeObserver() {
    for (const auto& token : m_mainThreadObserver)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_mainThreadObserver.clear();
    // Casting to const void* gives the address of the most-derived object, matching registrations
    // made under that address.
    NotificationCenterExtend::removeObserver(dynamic_cast<const void*>(this));
}

Data NSDataExtend::hexStringToNSData(const std::vector<std::string>& hexStrings) {
    Data bytes;
    bytes.reserve(hexStrings.size());
    for (const std::string& text : hexStrings)
        bytes.push_back(static_cast<uint8_t>(NSStringExtend::hexToUInt(text) & 0xFF));
    return bytes;
}

void NSLockExtend::lock(Lock& lock, const std::function<void()>& block) {
    // The guard releases the lock even when block throws; a null block just locks and unlocks.
    LockGuard<Lock> guard(lock);
    if (block) block();
}

bool NSLockExtend::lockBeforeDate(Lock& lock, Date date, const std::function<void()>& block) {
    // When the lock cannot be taken before date, block is not run and false is answered.
    if (!lock.lockBeforeDate(date.seconds)) return false;
    // This local guard unlocks on every exit, including a throw from block.
    struct Unlock {
        Lock& lock;
        ~Unlock() { lock.unlock(); }
    } unlock{lock};
    if (block) block();
    return true;
}

void NSConditionExtend::lock(Condition& condition, const std::function<void()>& block) {
    // The same pattern as NSLockExtend::lock, on the condition's own lock.
    LockGuard<Condition> guard(condition);
    if (block) block();
}
