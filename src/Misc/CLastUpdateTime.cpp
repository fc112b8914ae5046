/*
 * Keeps named timestamps in a property-list file. The directory is shared process state behind
 * g_pathLock. Loading and getting read the whole dictionary each time, and setting changes one key
 * through PropertyList::updateDictionary. Dates round-trip through the second-precision format, so
 * fractions of a second are lost.
 */
#include "CLastUpdateTime.h"

#include <mutex>

#include "Lock.h"
#include "NSDateExtend.h"
#include "PropertyList.h"

namespace {

constexpr const char* kFileName = "lastupdatetime.plist";
constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";

// Guards only g_directory. Access to the file itself is left to PropertyList.
Lock g_pathLock;
std::string g_directory;

}  // namespace

void CLastUpdateTime::storePath(const std::string& directory) {
    std::lock_guard guard(g_pathLock);
    g_directory = directory;
}

std::optional<std::string> CLastUpdateTime::filePath() {
    std::lock_guard guard(g_pathLock);
    // Without a directory the joined path would name the file system's root.
    if (g_directory.empty()) return std::nullopt;
    return g_directory + "/" + kFileName;
}

Dictionary CLastUpdateTime::loadLastUpdateTime() {
    const auto path = filePath();
    if (!path) return {};
    // A missing or unreadable file gives an empty dictionary, never an error.
    return PropertyList::readDictionary(*path).value_or(Dictionary{});
}

bool CLastUpdateTime::saveLastUpdateTime(const Dictionary& dictionary) {
    const auto path = filePath();
    return path && PropertyList::writeDictionary(dictionary, *path, true);
}

std::optional<Date> CLastUpdateTime::getUpdateTime(const std::string& key) {
    const Dictionary dictionary = loadLastUpdateTime();
    const Value* text = dictionary.find(key);
    if (!text || !text->isString()) return std::nullopt;
    // A stored text that does not parse in kDateFormat gives no date.
    return NSDateExtend::formatNSStringDate(*text->string(), kDateFormat);
}

bool CLastUpdateTime::setUpdateTime(const std::string& key, Date dateTime) {
    // Read, change and write under the file's lock, so that concurrent setters keep each
    // other's keys.
    const auto path = filePath();
    if (!path) return false;
    // For example, a date is written as "2000-01-02 03:04:05"; any sub-second part is dropped.
    const std::string text = NSDateExtend::formatNSDate(dateTime, kDateFormat);
    return PropertyList::updateDictionary(
        *path, [&](Dictionary& dictionary) { dictionary.set(key, Value(text)); });
}
