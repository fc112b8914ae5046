#pragma once
// Counts the pushed "new affair" messages (type 15, content = the affair's id) per affair,
// keeps the counts in "affairNewMessage.plist" of the enterprise's "infodir" folder, shows
// their sum as the application's icon badge and tells the affair list through the
// "qzMessageNewAffairTag" notification.
//
// Pushes arrive on the main queue and on the worker that fetches the offline message list,
// and the screen clears counts on the main thread: every read and change of the counts, and
// the file write that follows it, happen under one lock. The counts belong to the file they
// were read from: when the user or the enterprise changes, the next call reloads from the new
// enterprise's file, so counts never land in another enterprise's file. The notification is
// posted on the caller's thread; the icon badge is set on the main thread, in the order of
// the changes (a total computed before a later change never lands after it).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "CMessageInstanceObj.h"
#include "CNeighbourServices.h"
#include "Value.h"

class CAffairNewMessageManager {
public:
    static constexpr int32_t kNewAffairMessageType = 15;
    static constexpr const char* kNotification = "qzMessageNewAffairTag";
    static constexpr const char* kAffairIdKey = "qzMessageNewAffairTagAffairId";
    static constexpr const char* kValueKey = "qzMessageNewAffairTagValue";
    static constexpr const char* kFileName = "affairNewMessage.plist";

    // The process-wide manager, made (and its file loaded, the icon badge set) on first use.
    static std::shared_ptr<CAffairNewMessageManager> defMagager();
    // Drops the process-wide manager (the logged-in state's teardown); the next use makes a
    // new one from the file.
    static void releaseDefMagager();
    // Puts the manager behind the push dispatch's slot for new-affair messages.
    static void installAffairServices();

    CAffairNewMessageManager();

    // The file of the current user and enterprise; empty before a user is known.
    static std::string affairNewMessagePath();

    void reciveNewMessage(const std::shared_ptr<CMessageInstanceObj>& message);
    int64_t newMessageNum();
    int64_t newMessageNumForAffairId(const std::string& affairId);
    void clearNewTagForAffairId(const std::string& affairId);

    // A copy of the counts.
    Dictionary dicNewTag();

private:
    // Under m_mutex: loads the file of the current context when it is not the one loaded.
    void loadIfNeeded();
    // Under m_mutex.
    void write();
    int64_t sum() const;
    // Under m_mutex: the sum with the next badge ticket. Tickets are taken in the order of
    // the changes they follow.
    struct BadgeTotal {
        int64_t number = 0;
        uint64_t ticket = 0;
    };
    BadgeTotal badgeTotal() const;
    // Sets the icon badge on the main thread, at once when called there, unless a total of a
    // later ticket was set already: a total queued from a worker never replaces a newer one.
    static void setIconBadge(BadgeTotal total);

    std::mutex m_mutex;
    Dictionary m_dicNewTag;
    std::string m_loadedPath;
    bool m_loaded = false;
};
