#include "CLastUpdateTime.h"

#include <mutex>

#include "Lock.h"
#include "NSDateExtend.h"
#include "PropertyList.h"

namespace {

constexpr const char* kFileName = "lastupdatetime.plist";
constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";

Lock g_pathLock;
std::string g_directory;

}  // namespace

void CLastUpdateTime::storePath(const std::string& directory) {
    std::lock_guard guard(g_pathLock);
    g_directory = directory;
}

std::string CLastUpdateTime::filePath() {
    std::lock_guard guard(g_pathLock);
    return g_directory + "/" + kFileName;
}

Dictionary CLastUpdateTime::loadLastUpdateTime() {
    return PropertyList::readDictionary(filePath()).value_or(Dictionary{});
}

bool CLastUpdateTime::saveLastUpdateTime(const Dictionary& dictionary) {
    return PropertyList::writeDictionary(dictionary, filePath(), true);
}

std::optional<Date> CLastUpdateTime::getUpdateTime(const std::string& key) {
    const Dictionary dictionary = loadLastUpdateTime();
    const Value* text = dictionary.find(key);
    if (!text || !text->isString()) return std::nullopt;
    return NSDateExtend::formatNSStringDate(*text->string(), kDateFormat);
}

bool CLastUpdateTime::setUpdateTime(const std::string& key, Date dateTime) {
    // Read, change and write under the file's lock, so that concurrent setters keep each
    // other's keys.
    const std::string text = NSDateExtend::formatNSDate(dateTime, kDateFormat);
    return PropertyList::updateDictionary(
        filePath(), [&](Dictionary& dictionary) { dictionary.set(key, Value(text)); });
}
