/*
 * Keeps, in one process-wide manager, a per-affair count of new messages, read from and written
 * back to a property-list file chosen by the current user and enterprise. Pushes reach it through
 * a relay installed as the shared affair services, which forwards each message to whatever
 * defMagager returns at that moment. Each change of the counts and its file write run under the
 * manager's mutex. The change is then posted with the affair id and the new count, and the icon
 * badge gets the new total through numbered tickets, so that an older total never overwrites a
 * newer one.
 */
#include "CAffairNewMessageManager.h"

#include <atomic>

#include "CContext.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "UIApplication.h"

namespace {

// Guards only the singleton pointer; the counts use each manager's own m_mutex.
std::mutex affairNewMessageSingletonMutex;
// The badge tickets handed out (under each manager's lock) and the last one set on the main
// thread.
std::atomic<uint64_t> badgeTicketsIssued{0};
// Read and written only inside setIconBadge's main-thread lambda.
uint64_t badgeTicketApplied = 0;
std::shared_ptr<CAffairNewMessageManager> affairNewMessageSingleton;

// The dispatch's slot outlives any one manager: it always reaches the current one.
class CAffairNewMessageManagerRelay : public CAffairServices {
public:
    void reciveNewMessage(const std::shared_ptr<CMessageInstanceObj>& message) override {
        CAffairNewMessageManager::defMagager()->reciveNewMessage(message);
    }
};

}  // namespace

// The singleton lock is released before the badge is computed and set, so no other caller waits on
// that work.
std::shared_ptr<CAffairNewMessageManager> CAffairNewMessageManager::defMagager() {
    std::shared_ptr<CAffairNewMessageManager> made;
    {
        std::lock_guard lock(affairNewMessageSingletonMutex);
        if (affairNewMessageSingleton) return affairNewMessageSingleton;
        made = std::make_shared<CAffairNewMessageManager>();
        affairNewMessageSingleton = made;
    }
    BadgeTotal total;
    {
        std::lock_guard lock(made->m_mutex);
        made->loadIfNeeded();
        total = made->badgeTotal();
    }
    setIconBadge(total);
    return made;
}

void CAffairNewMessageManager::releaseDefMagager() {
    std::lock_guard lock(affairNewMessageSingletonMutex);
    affairNewMessageSingleton.reset();
}

void CAffairNewMessageManager::installAffairServices() {
    CAffairServices::setShared(std::make_shared<CAffairNewMessageManagerRelay>());
}

CAffairNewMessageManager::CAffairNewMessageManager() {
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
}

std::string CAffairNewMessageManager::affairNewMessagePath() {
    const auto context = CContext::GetContext();
    if (!context) return {};
    const std::string userPath = context->m_szUserpath();
    if (userPath.empty()) return {};
    return userPath + "/ent/" + std::to_string(context->m_nEnterprisenumber()) + "/infodir/" +
           kFileName;
}

void CAffairNewMessageManager::loadIfNeeded() {
    const std::string path = affairNewMessagePath();
    // A changed path, for example after the enterprise changes, clears the counts and reads the
    // new file. An empty path leaves the counts empty and uses no file.
    if (m_loaded && path == m_loadedPath) return;
    m_loaded = true;
    m_loadedPath = path;
    m_dicNewTag = Dictionary();
    if (path.empty()) return;
    if (auto stored = PropertyList::readDictionary(path)) {
        // Only positive integer counts are counts; anything else is dropped.
        for (const auto& [key, value] : *stored) {
            if (value.isNumber() && value.integerValue() > 0)
                m_dicNewTag.set(std::string(key), Value(value.integerValue()));
        }
        return;
    }
    // An existing file that does not read is logged. In that case, and when there is no file, the
    // empty counts are written to the path.
    if (FileManager::fileExists(path)) {
        ConsoleLog::format("new affairs: %s does not read as a list; starting empty", path.c_str());
    }
    write();
}

void CAffairNewMessageManager::write() {
    if (m_loadedPath.empty()) return;
    // A failed write is not reported: the counts stay in memory and the next change writes
    // the whole list again.
    PropertyList::writeDictionary(m_dicNewTag, m_loadedPath, true);
}

int64_t CAffairNewMessageManager::sum() const {
    int64_t total = 0;
    for (const auto& [key, value] : m_dicNewTag) total += value.integerValue();
    return total;
}

CAffairNewMessageManager::BadgeTotal CAffairNewMessageManager::badgeTotal() const {
    // fetch_add returns the value before the increment, so the first ticket handed out is 1.
    return {sum(), badgeTicketsIssued.fetch_add(1) + 1};
}

void CAffairNewMessageManager::setIconBadge(BadgeTotal total) {
    auto set = [total] {
        // Main thread only.
        if (total.ticket <= badgeTicketApplied) return;
        badgeTicketApplied = total.ticket;
        UIApplication::sharedApplication()->setApplicationIconBadgeNumber(
            static_cast<long>(total.number));
    };
    if (isMainThread()) {
        set();
    } else {
        DispatchQueue::main()->async(set);
    }
}

void CAffairNewMessageManager::reciveNewMessage(
    const std::shared_ptr<CMessageInstanceObj>& message) {
    // Only messages of kNewAffairMessageType are counted.
    if (!message || message->nMessagetype() != kNewAffairMessageType) return;
    const std::string affairId = message->szContent().value_or("");
    // Without an id there is no affair to count.
    if (affairId.empty()) return;
    int64_t count = 0;
    BadgeTotal total;
    {
        std::lock_guard lock(m_mutex);
        loadIfNeeded();
        count = m_dicNewTag[affairId].integerValue() + 1;
        m_dicNewTag.set(affairId, Value(count));
        write();
        total = badgeTotal();
    }
    // The notification is posted outside the lock, on the caller's thread.
    Dictionary info;
    info.set(kAffairIdKey, Value(affairId));
    info.set(kValueKey, Value(count));
    NotificationCenter::defaultCenter().postNotificationName(kNotification, {}, info);
    setIconBadge(total);
}

int64_t CAffairNewMessageManager::newMessageNum() {
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    return sum();
}

int64_t CAffairNewMessageManager::newMessageNumForAffairId(const std::string& affairId) {
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    return m_dicNewTag[affairId].integerValue();
}

void CAffairNewMessageManager::clearNewTagForAffairId(const std::string& affairId) {
    BadgeTotal total;
    {
        std::lock_guard lock(m_mutex);
        loadIfNeeded();
        // When nothing is removed, nothing is written and the badge stays as it is.
        if (!m_dicNewTag.remove(affairId)) return;
        write();
        total = badgeTotal();
    }
    setIconBadge(total);
}

Dictionary CAffairNewMessageManager::dicNewTag() {
    std::lock_guard lock(m_mutex);
    loadIfNeeded();
    return m_dicNewTag;
}
