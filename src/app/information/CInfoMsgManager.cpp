/*
 * The information centre's process-wide keeper of two per-type marks, "needs update" and "new",
 * and the receiver of pushed notice and file messages. One manager is created and started under a
 * lock. Its start loads or recreates the enterprise's flags file, sets the update flags again once
 * a day, and listens for deleted downloads. The flags live in _dicFlag under m_mutex, and each
 * change is written back to the file; m_hasNewTag holds the tab state last announced, so the add
 * and remove notifications are posted only when it changes. A pushed item not yet cached is
 * stored, then announced on the main thread.
 */
#include "CInfoMsgManager.h"

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CInfoFileSummaryData.h"
#include "CInfoLocalDataManager.h"
#include "CInfoNotiSummaryData.h"
#include "CMessageInstanceObj.h"
#include "CNeighbourServices.h"
#include "Calendar.h"
#include "ConsoleLog.h"
#include "FileManager.h"
#include "PropertyList.h"

namespace {

// Pushed message types; reciveNewMessage maps 1 to content kind 0 (notice) and any other type that
// passes NewMessageObj, which can only be 2, to kind 1 (file).
constexpr int32_t kInfoMsgNoticeType = 1;
constexpr int32_t kInfoMsgFileType = 2;

// Function-local statics, built on first use; the lock guards creating, reading and releasing the
// singleton.
std::shared_ptr<CInfoMsgManager>& infoMsgSingleton() {
    static std::shared_ptr<CInfoMsgManager> manager;
    return manager;
}
std::mutex& infoMsgSingletonLock() {
    static std::mutex lock;
    return lock;
}

// The session services' view of the manager.
class CInfoMsgServices : public CInformationServices {
public:
    void initInfoMsgManager() override { CInfoMsgManager::initInfoMsgManager(); }
    void releaseInfoMsgManager() override { CInfoMsgManager::releaseInfoMsgManager(); }
    void NewMessageObj(const std::shared_ptr<CMessageInstanceObj>& message) override {
        // Pushed messages are dropped when no manager exists, before init or after release.
        if (auto manager = CInfoMsgManager::infoMsgManager()) manager->NewMessageObj(message);
    }
};

// Kinds other than notice and file give null, which flag() reads as false and setUpdate and
// setNewTag ignore, though those two still rewrite the file.
const char* infoMsgNeedKey(int32_t type) {
    if (type == kInfoContentNoti) return CInfoMsgManager::kNotiNeedUpdate;
    if (type == kInfoContentFile) return CInfoMsgManager::kFileNeedUpdate;
    return nullptr;
}
const char* infoMsgTagKey(int32_t type) {
    if (type == kInfoContentNoti) return CInfoMsgManager::kNotiHasNewTag;
    if (type == kInfoContentFile) return CInfoMsgManager::kFileHasNewTag;
    return nullptr;
}

}  // namespace

std::shared_ptr<CInfoMsgManager> CInfoMsgManager::initInfoMsgManager() {
    // start runs while this lock is held, so a second caller waits and gets the started manager;
    // start never runs twice for one manager.
    std::lock_guard lock(infoMsgSingletonLock());
    auto& manager = infoMsgSingleton();
    if (!manager) {
        manager = std::make_shared<CInfoMsgManager>();
        manager->start();
    }
    return manager;
}

std::shared_ptr<CInfoMsgManager> CInfoMsgManager::infoMsgManager() {
    std::lock_guard lock(infoMsgSingletonLock());
    return infoMsgSingleton();
}

void CInfoMsgManager::releaseInfoMsgManager() {
    std::shared_ptr<CInfoMsgManager> released;
    {
        std::lock_guard lock(infoMsgSingletonLock());
        // The observer is removed here because other holders of the pointer may keep the manager
        // alive past release.
        released.swap(infoMsgSingleton());
    }
    if (released) NotificationCenter::defaultCenter().removeObserver(released.get());
}

void CInfoMsgManager::installInformationServices() {
    CInformationServices::setShared(std::make_shared<CInfoMsgServices>());
}

CInfoMsgManager::CInfoMsgManager() = default;

CInfoMsgManager::~CInfoMsgManager() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::string CInfoMsgManager::infoDataUpdatePath() const {
    auto context = CContext::GetContext();
    // Empty without a context, and writeFlags then skips writing. Example: user path "/u",
    // enterprise 7 gives "/u/ent/7/infodir/InfoDataUpdate.plist".
    if (!context) return {};
    return context->m_szUserpath() + "/ent/" + std::to_string(context->m_nEnterprisenumber()) +
           "/infodir/InfoDataUpdate.plist";
}

void CInfoMsgManager::start() {
    const Date now = Calendar::now();
    bool tagged = false;
    {
        std::lock_guard lock(m_mutex);
        // An unreadable file counts as missing: a fresh one is written at once.
        if (auto stored = PropertyList::readDictionary(infoDataUpdatePath())) {
            _dicFlag = std::move(*stored);
            const Date midnight = Calendar::startOfDay(now);
            const Value& date = _dicFlag.get(kUpdateDate);
            // A missing or non-date stamp, or one before today's midnight, starts a new day: a
            // stamp from yesterday 23:00 is before today's 00:00, so both need-update flags become
            // true and the stamp becomes now. The new marks are left as stored.
            if (!date.date() || *date.date() < midnight) {
                _dicFlag.set(kUpdateDate, Value(now));
                _dicFlag.set(kNotiNeedUpdate, Value(true));
                _dicFlag.set(kFileNeedUpdate, Value(true));
                writeFlags();
            }
        } else {
            _dicFlag = Dictionary{{kUpdateDate, Value(now)},
                                  {kNotiNeedUpdate, Value(true)},
                                  {kFileNeedUpdate, Value(true)},
                                  {kNotiHasNewTag, Value(false)},
                                  {kFileHasNewTag, Value(false)}};
            writeFlags();
        }
        // m_hasNewTag is set to mirror the stored new marks, so the first later change of
        // setNewTag posts the right transition.
        m_hasNewTag = false;
        tagged =
            _dicFlag.get(kNotiHasNewTag).boolValue() || _dicFlag.get(kFileHasNewTag).boolValue();
        if (tagged) m_hasNewTag = true;
    }
    // Posted after m_mutex is released, so observers that query the manager do not wait on the
    // lock.
    if (tagged) NotificationCenter::defaultCenter().postNotificationName(infonotice::kAddNewTabTag);
    // A weak pointer, so the observer block does not keep the manager alive; the destructor and
    // release remove the observer.
    std::weak_ptr<CInfoMsgManager> weak = weak_from_this();
    NotificationCenter::defaultCenter().addObserver(
        this,
        [weak](const Notification& notification) {
            if (auto manager = weak.lock()) manager->downloadFileDelete(notification);
        },
        infonotice::kDownloadDelFile);
}

// Under m_mutex.
void CInfoMsgManager::writeFlags() {
    // Callers hold m_mutex. A failed write is only logged, and the flags in memory keep the
    // change.
    const std::string path = infoDataUpdatePath();
    if (path.empty()) return;
    if (!PropertyList::writeDictionary(_dicFlag, path, true))
        ConsoleLog::write("information: flags file not written");
}

// Returns a copy, so the caller reads it without the lock.
Dictionary CInfoMsgManager::m_dicFlag() const {
    std::lock_guard lock(m_mutex);
    return _dicFlag;
}

bool CInfoMsgManager::flag(const char* key) const {
    if (!key) return false;
    std::lock_guard lock(m_mutex);
    return _dicFlag.get(key).boolValue();
}

bool CInfoMsgManager::isNeedUpdateFor(int32_t type) const {
    return flag(infoMsgNeedKey(type));
}

void CInfoMsgManager::setUpdate(bool update, int32_t type) {
    std::lock_guard lock(m_mutex);
    if (const char* key = infoMsgNeedKey(type)) _dicFlag.set(key, Value(update));
    writeFlags();
}

bool CInfoMsgManager::isHasNewTagFor(int32_t type) const {
    return flag(infoMsgTagKey(type));
}

bool CInfoMsgManager::isHasNewTag() const {
    return hasNewTag();
}

bool CInfoMsgManager::hasNewTag() const {
    return flag(kNotiHasNewTag) || flag(kFileHasNewTag);
}

// Example: notice mark set true while the file mark is false and m_hasNewTag is false gives any
// true, so the add notification is posted. Setting the notice mark false again gives any false
// with m_hasNewTag true, so the remove notification is posted. Repeating either call posts
// nothing.
void CInfoMsgManager::setNewTag(bool tag, int32_t type) {
    const char* post = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (const char* key = infoMsgTagKey(type)) _dicFlag.set(key, Value(tag));
        writeFlags();
        const bool any =
            _dicFlag.get(kNotiHasNewTag).boolValue() || _dicFlag.get(kFileHasNewTag).boolValue();
        if (any && !m_hasNewTag) {
            m_hasNewTag = true;
            post = infonotice::kAddNewTabTag;
        } else if (!any && m_hasNewTag) {
            m_hasNewTag = false;
            post = infonotice::kDelNewTabTag;
        }
    }
    if (post) NotificationCenter::defaultCenter().postNotificationName(post);
}

void CInfoMsgManager::NewMessageObj(const std::shared_ptr<CMessageInstanceObj>& message) {
    if (!message) return;
    const int32_t type = message->nMessagetype();
    if (type != kInfoMsgNoticeType && type != kInfoMsgFileType) return;
    reciveNewMessage(message);
}

void CInfoMsgManager::reciveNewMessage(const std::shared_ptr<CMessageInstanceObj>& message) {
    if (!message) return;
    // Without the item's id there is nothing to look up or store under, so the message is only
    // logged.
    if (CGUID::isEmptyGUID(message->parentmessageid())) {
        ConsoleLog::write("information: pushed item without an id ignored");
        return;
    }
    const int32_t kind =
        message->nMessagetype() == kInfoMsgNoticeType ? kInfoContentNoti : kInfoContentFile;
    // A store of its own with no delegate; the completion blocks capture it so that it lives until
    // the work is done.
    auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    std::weak_ptr<CInfoMsgManager> weak = weak_from_this();
    store->checkInfoExistForId(
        message->parentmessageid(), kind, [store, weak, message, kind](bool prepared, bool exists) {
            // When the lookup failed or the id is already cached, nothing is added or announced,
            // so a repeated push adds no second row.
            if (!prepared || exists) return;
            std::string creator;
            // The creator is the "qzmisendername" parameter, or empty when that parameter is
            // absent or not a string.
            if (auto params = message->SplitParam()) {
                if (const Value* name = params->find("qzmisendername"); name && name->string())
                    creator = *name->string();
            }
            const std::string messageId = CGUID::GUIDStringWithGUIDBytes(message->messageid());
            const Date now = Calendar::now();
            // On the main thread: the kind's new mark is set and the sub-tab notification,
            // carrying the kind, is posted only when the mark was not set yet. The insert
            // notification carries the stored summary. The mark is read and set in two separate
            // locked calls.
            auto announce = [weak, kind](Value item) {
                dispatchMainThread(false, [weak, kind, item] {
                    auto manager = weak.lock();
                    if (!manager) return;
                    if (!manager->isHasNewTagFor(kind)) {
                        manager->setNewTag(true, kind);
                        NotificationCenter::defaultCenter().postNotificationName(
                            infonotice::kNewSubTabTag, nullptr,
                            Dictionary{{infonotice::kNewSubTabTag, Value(kind)}});
                    }
                    const char* name = kind == kInfoContentNoti ? infonotice::kInsertNotiData
                                                                : infonotice::kInsertFileData;
                    NotificationCenter::defaultCenter().postNotificationName(
                        name, nullptr, Dictionary{{name, item}});
                });
            };
            if (kind == kInfoContentNoti) {
                auto data = std::make_shared<CInfoNotiSummaryData>();
                auto& obj = data->m_notiObj();
                obj->setInfonotiid(message->parentmessageid());
                obj->setSzCreateor(creator);
                obj->setCreatedate(message->sendtime());
                obj->setSzTitle(message->szTitle());
                // For a notice the message content becomes the summary; for a file it becomes the
                // URL.
                obj->setSzSummy(message->szContent());
                data->setM_szMessageId(messageId);
                data->setM_reciveDate(now);
                // The item is announced only after the store reports a successful write.
                store->addInfoNotiData(data, [data, announce](bool ok) {
                    if (ok) announce(Value(data));
                });
            } else {
                auto data = std::make_shared<CInfoFileSummaryData>();
                auto obj = std::make_shared<CInfoFileObj>();
                obj->setInfofileid(message->parentmessageid());
                obj->setSzCreateor(creator);
                obj->setCreatedate(message->sendtime());
                obj->setSzTitle(message->szTitle());
                obj->setSzUrl(message->szContent());
                data->setM_fileObj(obj);
                data->setM_szMessageId(messageId);
                data->setM_reciveDate(now);
                store->addInfoFileData(data, [data, announce](bool ok) {
                    if (ok) announce(Value(data));
                });
            }
        });
}

void CInfoMsgManager::downloadFileDelete(const Notification& notification) {
    const Value& url = notification.userInfo.get(infonotice::kDownloadFileUrlKey);
    // Notifications without a string URL are ignored.
    if (!url.string()) return;
    auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    store->updateInfoFileStateWithUrl(
        *url.string(), [store](bool ok, const std::vector<std::string>&) {
            // A failed update posts nothing; on success the favourites screen is told on the main
            // thread.
            if (!ok) return;
            // The favourites screen listens: tell it on the main thread.
            dispatchMainThread(false, [] {
                NotificationCenter::defaultCenter().postNotificationName(
                    infonotice::kFileCollectStateUpdate);
            });
        });
}
