/*
 * Implements FileManager's static operations on POSIX calls, with std::filesystem for trees and
 * paths. Each operation reports failure through its result: the error_code overloads keep
 * filesystem calls from throwing, and the stat helpers treat an empty path as nothing there.
 * homeDirectory feeds the documents and temporary directories; copyItem and removeItem serve
 * moveItem across file systems, and writeAll serves both modes of writeFile.
 */
#include "FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool statPath(const std::string& path, struct stat& st) {
    // An empty path is refused before the system call, so every query on "" finds nothing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool lstatPath(const std::string& path, struct stat& st) {
    // lstat does not follow a final symbolic link, so a dangling link still counts as present.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// Writes every byte, retrying after interruptions and short writes.
bool writeAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write moves past the bytes taken and loops for the rest; an EINTR retries the
        // same write.
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// The system's shared temporary folder: only for a home when there is no other.
std::string systemTemporaryDirectory() {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    if (ec || p.empty()) return "/tmp";
    return p.string();
}

std::string parentOf(const std::string& path) {
    fs::path p(path);
    fs::path parent = p.parent_path();
    // A bare file name has no parent part; "." keeps the temporary file beside it in the working
    // directory.
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::string FileManager::homeDirectory() {
    // $OBRIN_HOME is used as given, with nothing appended; the fallbacks $HOME, the password
    // entry's directory and the system temporary folder each get ".obrin" appended.
    if (const char* home = std::getenv("OBRIN_HOME"); home && *home) return home;
    std::string base;
    if (const char* h = std::getenv("HOME"); h && *h) {
        base = h;
    } else if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        base = pw->pw_dir;
    } else {
        base = systemTemporaryDirectory();
    }
    return (fs::path(base) / ".obrin").string();
}

std::string FileManager::documentsDirectory() {
    std::string path = (fs::path(homeDirectory()) / "Documents").string();
    std::error_code ec;
    // Errors are ignored: the path is returned even when it could not be created.
    fs::create_directories(path, ec);
    return path;
}

std::string FileManager::temporaryDirectory() {
    // An unset or empty $TMPDIR, or one that is not a directory, falls back to the home's own tmp.
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir && isDirectory(dir)) return dir;
    return homeTemporaryDirectory();
}

std::string FileManager::homeTemporaryDirectory() {
    const std::string home = homeDirectory();
    const std::string path = (fs::path(home) / "tmp").string();
    std::error_code ec;
    // The home is made first because mkdir below creates only one level.
    fs::create_directories(home, ec);
    // mkdir succeeds only when the folder is new (0700, reduced by the umask); otherwise the
    // existing one is examined.
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    // A folder left by an earlier version may be open to others: it is the home's own, so it
    // is closed (a link the person put there is left as it is).
    struct stat st;
    // Only a real directory owned by this user with any group or other bit set is tightened.
    if (lstatPath(path, st) && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0700);
    return path;
}

bool FileManager::fileExists(const std::string& path) {
    struct stat st;
    return statPath(path, st);
}

bool FileManager::isFile(const std::string& path) {
    struct stat st;
    return statPath(path, st) && !S_ISDIR(st.st_mode);
}

bool FileManager::isDirectory(const std::string& path) {
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool FileManager::createDirectory(const std::string& path, bool withIntermediates) {
    if (path.empty()) return false;
    if (!withIntermediates) return ::mkdir(path.c_str(), 0755) == 0;
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec && isDirectory(path);
}

bool FileManager::removeItem(const std::string& path) {
    struct stat st;
    // Nothing at the path returns false, while a dangling link is still removed; remove_all
    // removes links rather than following them.
    if (!lstatPath(path, st)) return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

bool FileManager::copyItem(const std::string& source, const std::string& target) {
    struct stat st;
    // Refuses a missing source, an empty target, or a target occupied by anything, even a dangling
    // link; st is only scratch here.
    if (!lstatPath(source, st) || target.empty() || lstatPath(target, st)) return false;
    std::error_code ec;
    // copy_symlinks copies links as links rather than the files they point to.
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return !ec;
}

bool FileManager::moveItem(const std::string& source, const std::string& target) {
    struct stat st;
    if (!lstatPath(source, st) || target.empty() || lstatPath(target, st)) return false;
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    // EXDEV means source and target lie on different file systems; any other rename error is
    // final.
    if (errno != EXDEV) return false;
    // Another file system: copy, then remove the source only once the copy is complete.
    if (!copyItem(source, target)) {
        // A partial copy is cleared so that the target stays free.
        removeItem(target);
        return false;
    }
    return removeItem(source);
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path) {
    if (path.empty()) return std::nullopt;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

std::optional<int64_t> FileManager::fileSize(const std::string& path) {
    struct stat st;
    if (!statPath(path, st)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

std::optional<Date> FileManager::modificationDate(const std::string& path) {
    struct stat st;
    if (!statPath(path, st)) return std::nullopt;
    // Nanoseconds are added as a fraction: 12 s and 500000000 ns give 12.5.
    return Date{static_cast<double>(st.st_mtim.tv_sec) +
                static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
}

std::optional<int64_t> FileManager::freeBytes(const std::string& path) {
    struct statvfs sv;
    if (path.empty() || ::statvfs(path.c_str(), &sv) != 0) return std::nullopt;
    // f_bavail counts the blocks free to unprivileged processes, in units of f_frsize.
    return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
}

std::optional<int64_t> FileManager::totalBytes(const std::string& path) {
    struct statvfs sv;
    if (path.empty() || ::statvfs(path.c_str(), &sv) != 0) return std::nullopt;
    return static_cast<int64_t>(sv.f_blocks) * static_cast<int64_t>(sv.f_frsize);
}

std::optional<Data> FileManager::readFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    // fstat on the open descriptor checks the same file that will be read, and rejects directories
    // and devices.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    Data data;
    // The size is only a capacity hint; reading goes on to end of file, so a file that changes
    // meanwhile is read as it then is.
    data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

bool FileManager::writeFile(const Data& data, const std::string& path, bool atomically) {
    return writeFile(data.data(), data.size(), path, atomically);
}

bool FileManager::writeFile(const uint8_t* bytes, size_t length, const std::string& path,
                            bool atomically) {
    if (path.empty() || (length > 0 && !bytes)) return false;
    if (!atomically) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = writeAll(fd, bytes, length);
        // close can report a deferred write error, so its result counts too.
        return (::close(fd) == 0) && ok;
    }
    // A hidden temporary file in the target's own directory, so that the rename stays on one
    // file system and replaces the target in one step.
    fs::path target(path);
    std::string tmpl =
        (fs::path(parentOf(path)) / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // A file replaced keeps its permissions (a private file stays private); a new one is
    // readable by everybody, as one written in place.
    mode_t mode = 0644;
    struct stat existing;
    // Only the permission bits of an existing regular file are kept; stat follows a link to the
    // file it names.
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;
    // mkostemp replaces the six X's with a unique suffix and creates the file for its owner only,
    // so fchmod below sets the chosen mode.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes, length) && ::fchmod(fd, mode) == 0;
    ok = (::close(fd) == 0) && ok;
    // rename replaces the target in one step; after any failure the temporary file is unlinked.
    if (ok && ::rename(name.data(), path.c_str()) == 0) return true;
    ::unlink(name.data());
    return false;
}
