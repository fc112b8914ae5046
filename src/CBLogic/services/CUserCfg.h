#pragma once
// "usercfg.plist", the user's configuration list in the user folder: the default
// enterprise, the login screen's switches, the saved-password flag and the refresh marks of
// the push messages. Several threads write single keys of it.

#include <string>

#include "Value.h"

class CUserCfg {
public:
    static constexpr const char* kFileName = "usercfg.plist";

    // The list in the context's user folder; empty without a context or a user folder.
    static std::string path();
    // Sets one key (a nil value removes it), under the file's lock and atomically, so no
    // other key is lost. False, with the file left as it is, when the list is missing or
    // does not read: an unreadable list is never replaced by one that holds a single key.
    static bool saveValue(const Value& value, const std::string& key);
};
