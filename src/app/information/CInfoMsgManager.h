#pragma once
// The information centre's message manager; one per process, from the post-login service
// start to the logout. It stores pushed notices and files, keeps the enterprise's flags file
// "InfoDataUpdate.plist" (a daily need-update flag and a "new" tag for each kind), announces
// new items to the tab bar and the information screens, and clears a file's marks when the
// user deletes its downloaded copy.
//
// Tag changes and the notifications about stored items happen on the main thread; the store
// work runs on the store's worker threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "NotificationCenter.h"
#include "Value.h"

class CMessageInstanceObj;

// Notification names of the information centre and their user-info keys.
namespace infonotice {
inline constexpr const char* kAddNewTabTag = "ingoMessageAddNewTabTag";
inline constexpr const char* kDelNewTabTag = "ingoMessageDelNewTabTag";
inline constexpr const char* kNewSubTabTag = "INASNT";
inline constexpr const char* kInsertNotiData = "infoMessageInsertNotiData";
inline constexpr const char* kInsertFileData = "infoMessageInsertFileData";
inline constexpr const char* kNotiReadStateUpdate = "infoMessageNotiReadStateUpdate";
inline constexpr const char* kFileReadStateUpdate = "infoMessageFileReadStateUpdate";
inline constexpr const char* kNotiCollectStateUpdate = "infoMessageNotiCollectStateUpdate";
inline constexpr const char* kFileCollectStateUpdate = "infoMessageFileCollectStateUpdate";
inline constexpr const char* kNotiCollectStateUpdateOutside =
    "infoMessageNotiCollectStateUpdateOutside";
inline constexpr const char* kFileCollectStateUpdateOutside =
    "infoMessageFileCollectStateUpdateOutside";
inline constexpr const char* kNotiReadStateUpdateOutside = "infoMessageNotiReadStateUpdateOutside";
inline constexpr const char* kFileReadStateUpdateOutside = "infoMessageFileReadStateUpdateOutside";
inline constexpr const char* kRefreshSubTab = "INRSNT";
inline constexpr const char* kDownloadDelFile = "downloadMsgDelFile";
inline constexpr const char* kDownloadFileUrlKey = "kDownloadFileUrl";
inline constexpr const char* kNotiIdKey = "kInfoNotiId";
inline constexpr const char* kFileIdKey = "kInfoFileId";
}  // namespace infonotice

class CInfoMsgManager : public std::enable_shared_from_this<CInfoMsgManager> {
public:
    // Keys of "InfoDataUpdate.plist".
    static constexpr const char* kUpdateDate = "kInfoUpdateDate";
    static constexpr const char* kNotiNeedUpdate = "kInfoUpdateNotiNeedUpdate";
    static constexpr const char* kFileNeedUpdate = "kInfoUpdateFileNeedUpdate";
    static constexpr const char* kNotiHasNewTag = "kInfoUpdateNotiHasNewTag";
    static constexpr const char* kFileHasNewTag = "kInfoUpdateFileHasNewTag";

    CInfoMsgManager();
    ~CInfoMsgManager();
    CInfoMsgManager(const CInfoMsgManager&) = delete;
    CInfoMsgManager& operator=(const CInfoMsgManager&) = delete;

    static std::shared_ptr<CInfoMsgManager> initInfoMsgManager();
    static std::shared_ptr<CInfoMsgManager> infoMsgManager();
    static void releaseInfoMsgManager();
    // Fills the session services' information slot with this manager (service start,
    // teardown and push dispatch reach it through there).
    static void installInformationServices();

    std::string infoDataUpdatePath() const;
    bool isNeedUpdateFor(int32_t type) const;
    void setUpdate(bool update, int32_t type);
    bool isHasNewTagFor(int32_t type) const;
    bool isHasNewTag() const;
    bool hasNewTag() const;
    void setNewTag(bool tag, int32_t type);
    // Takes pushed messages of type 1 (notice) and 2 (file); others are ignored.
    void NewMessageObj(const std::shared_ptr<CMessageInstanceObj>& message);
    void reciveNewMessage(const std::shared_ptr<CMessageInstanceObj>& message);
    void downloadFileDelete(const Notification& notification);

    Dictionary m_dicFlag() const;

private:
    void start();
    void writeFlags();
    bool flag(const char* key) const;

    mutable std::mutex m_mutex;
    Dictionary _dicFlag;
    bool m_hasNewTag = false;
};
