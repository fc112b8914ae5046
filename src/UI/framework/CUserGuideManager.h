#pragma once
// Which coach marks the user has seen: integers by key (1 once shown, 0 for a key never
// written) kept in "userGuideStatus.plist" in the documents folder. One shared manager,
// main thread only.
//
// A status file that is missing, or exists but is not a dictionary property list, starts
// an empty dictionary and is written anew; every change rewrites the whole file
// atomically through the property-list writer.

#include <cstdint>
#include <memory>
#include <string>

#include "Value.h"

class CUserGuideManager {
public:
    static constexpr const char* kFileName = "userGuideStatus.plist";

    // Reads (or makes) the file at the path.
    explicit CUserGuideManager(std::string statusFilePath);

    // The shared manager, made on first use in the current documents folder.
    static std::shared_ptr<CUserGuideManager> userGuideManager();
    // Drops the shared manager; the next request makes a new one.
    static void releaseUserGuideManager();

    // Forward to the shared manager.
    static int32_t userGuideStatusForKey(const std::string& key);
    static void setUserGuideStatus(int32_t status, const std::string& key);

    int32_t statusForKey(const std::string& key) const;
    // Stores the status and rewrites the file; false when the file could not be written.
    bool setStatus(int32_t status, const std::string& key);
    const std::string& userGuideStatusFilePath() const { return _userGuideStatusFilePath; }

private:
    Dictionary _status;
    std::string _userGuideStatusFilePath;
};
