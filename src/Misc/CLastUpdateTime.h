#pragma once
// Named timestamps ("when was X last updated"), kept as "yyyy-MM-dd HH:mm:ss" texts in the
// dictionary of "lastupdatetime.plist" in a directory chosen once. Safe from any thread.

#include <optional>
#include <string>

#include "Value.h"

class CLastUpdateTime {
public:
    // The directory of the file (replacing the previous one). Until one is stored there is no
    // file: loading gives nothing and storing fails.
    static void storePath(const std::string& directory);
    // The file's dictionary; empty when the file is missing or unreadable.
    static Dictionary loadLastUpdateTime();
    // Writes the dictionary to the file atomically; false when it could not be written.
    static bool saveLastUpdateTime(const Dictionary& dictionary);
    // The date stored under the key; nothing when the key is absent or its text is no date.
    static std::optional<Date> getUpdateTime(const std::string& key);
    // Stores the date (to the second) under the key, keeping the other keys.
    static bool setUpdateTime(const std::string& key, Date dateTime);

private:
    // Nothing while no directory is stored.
    static std::optional<std::string> filePath();
};
