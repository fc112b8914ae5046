#pragma once
// A stand-alone version checker: it runs the version check on its own system message
// manager, stores the answer as "updateinfo" in the documents copy of "syscfg.plist" and
// announces whether a newer version exists.
//
// "updateinfo" holds exactly six keys: "newtag" (a newer version exists), "forceupdate" (it
// must be installed), "tip" (the texts of the reply's "remark" item, in order), "newversionname",
// "remind" (kept from the stored dictionary: the user's choice survives every check) and
// "versionhttp" (the download page).

#include <cstdint>
#include <functional>
#include <memory>

#include "CBusinessDataRequestManager.h"
#include "CSystemMessageManager.h"
#include "CUpdateSoftwareObj.h"

class CCheckNewVersion {
public:
    using Complete = std::function<void(int32_t code, std::shared_ptr<CUpdateSoftwareObj> reply)>;

    // Posted on the main queue after a check that answered; its user info holds
    // kResultNewKey: whether a newer version exists.
    static constexpr const char* kResultNotification =
        "CheckNewVersionCheckNewVersionResultNotification";
    static constexpr const char* kResultNewKey = "CheckNewVersionCheckNewVersionResultNewKey";

    // Use the shared instance.
    CCheckNewVersion();
    CCheckNewVersion(const CCheckNewVersion&) = delete;
    CCheckNewVersion& operator=(const CCheckNewVersion&) = delete;

    // The shared instance, made on first use.
    static std::shared_ptr<CCheckNewVersion> getCheckNewVersion();
    std::shared_ptr<CSystemMessageManager> smm() const { return _smm; }

    // Stops a check of the shared manager that is still running, then checks: 1 saves "no
    // newer version", 90001 and 90002 save the reply; the block gets the code and, for those
    // three, the reply. Other codes save nothing.
    static void _checkNewVersionComplete(Complete complete);
    // On a global queue: the check, then the notification (not for a check that failed).
    static void checkNewVersion();
    // On a global queue: the check between the progress object's begin and end hooks
    // ("checkNewVersion", no manager), then the block with the code on the main queue. The
    // hooks reach the progress object on the main queue.
    static void checkNewVersion(std::weak_ptr<CBusinessDataRequestManagerDelegate> progress,
                                std::function<void(int32_t code)> complete);
    // Sets the context's hadNewVsersion and forceUpdate from the reply (both NO without one)
    // and stores "updateinfo", keeping its stored "remind", under the file's lock (a
    // documents copy that does not read is left as it is).
    static void saveUpdateInfo(const std::shared_ptr<CUpdateSoftwareObj>& reply);
    // Posts kResultNotification on the main queue.
    static void notificationNewVersionTag(bool hasNewVersion);

private:
    std::shared_ptr<CSystemMessageManager> _smm;
};
