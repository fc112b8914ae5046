#include "CWriteLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "CDispatchHelpers.h"
#include "Calendar.h"
#include "Lock.h"
#include "NSDateExtend.h"

namespace {

Lock g_sharedLock;
std::shared_ptr<CWriteLog> g_shared;

std::shared_ptr<CWriteLog> shared() {
    std::lock_guard guard(g_sharedLock);
    return g_shared;
}

std::string dayFileName(Date date) {
    return NSDateExtend::formatNSDate(date, "yyyyMMdd") + ".log";
}

// One write(2) on an O_APPEND descriptor: the line lands whole at the end of the file even
// when other threads or processes append at the same time.
void appendLine(const std::string& file, const std::string& line) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written = 0;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    ::close(fd);
}

}  // namespace

CWriteLog::CWriteLog(std::string path) : _logPath(std::move(path)) {
    prune();
}

void CWriteLog::prune() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(_logPath, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec || names.size() <= kPruneAbove) return;

    // The names are dates, so name order is age order; the directory's own order is not.
    std::sort(names.begin(), names.end());
    const std::string today = dayFileName(Calendar::now());
    size_t remaining = names.size();
    for (const std::string& name : names) {
        if (remaining <= kPruneTo) break;
        if (name == today) continue;
        fs::remove_all(fs::path(_logPath) / name, ec);
        if (!ec) --remaining;
    }
}

void CWriteLog::writeLog(const std::string& text) const {
    dispatchOffMainThread([path = _logPath, text] {
        std::error_code ec;
        if (!std::filesystem::is_directory(path, ec)) return;
        const Date now = Calendar::now();
        // "hh": the 12-hour clock without a day-period mark, as the log has always read.
        const std::string line = NSDateExtend::formatNSDate(now, "hh:mm:ss") + " " + text + "\r\n";
        appendLine(path + "/" + dayFileName(now), line);
    });
}

void CWriteLog::initWriteLogPath(const std::string& path) {
    std::lock_guard guard(g_sharedLock);
    if (!g_shared) g_shared = std::make_shared<CWriteLog>(path);
}

void CWriteLog::releaseWriteLog() {
    std::lock_guard guard(g_sharedLock);
    g_shared.reset();
}

void CWriteLog::sharedWriteLog(const std::string& text) {
    if (const auto log = shared()) log->writeLog(text);
}
