/*
 * Runs the version check on the shared instance's system message manager, turns the result code
 * into the context flags and the stored "updateinfo", and hands the code on. Both checkNewVersion
 * variants go through _checkNewVersionComplete, which first stops any request still running on
 * that manager. One variant ends in a notification. The other ends in the caller's block, placed
 * between the progress object's begin and end hooks. saveUpdateInfo uses tipsOf to collect the tip
 * texts.
 */
#include "CCheckNewVersion.h"

#include <string>
#include <utility>

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "NotificationCenter.h"
#include "PropertyList.h"

namespace {

// These two codes both mean a newer version exists, and either one makes the reply get saved; the
// second also covers the case where installing it is required, which saveUpdateInfo reads from the
// reply itself.
constexpr int32_t kNewVersion = CSystemMessageManager::kNewVersion;
constexpr int32_t kForcedNewVersion = CSystemMessageManager::kForcedNewVersion;
// Both the begin and end hooks pass this name, so the progress object can tell this panel apart
// from others.
constexpr const char* kProgressName = "checkNewVersion";

// The texts of the first back-up item "remark": the names of its own back-up items.
Array tipsOf(const CUpdateSoftwareObj& reply) {
    Array tips;
    if (!reply.arBackupfield()) return tips;
    for (const auto& item : *reply.arBackupfield()) {
        if (!item || item->szItemcode() != "remark") continue;
        if (item->arBackupfield()) {
            for (const auto& tip : *item->arBackupfield())
                if (tip) tips.emplace_back(tip->szItemname().value_or(std::string()));
        }
        // The scan ends at the first "remark" item even when that item has no sub-items, which
        // gives an empty array; a later "remark" item is never read.
        break;
    }
    return tips;
}

}  // namespace

// Each instance makes its own system message manager, but the static methods only ever use the
// shared instance's manager.
CCheckNewVersion::CCheckNewVersion() : _smm(std::make_shared<CSystemMessageManager>()) {}

std::shared_ptr<CCheckNewVersion> CCheckNewVersion::getCheckNewVersion() {
    // A function-local static is made once on first call, thread-safely under C++11 rules, and
    // lives until the process exits.
    static const auto instance = std::make_shared<CCheckNewVersion>();
    return instance;
}

void CCheckNewVersion::_checkNewVersionComplete(Complete complete) {
    auto smm = getCheckNewVersion()->smm();
    // Stopping a running request first keeps two checks from overlapping on the same manager.
    smm->stopRequest();
    smm->CheckVersionAsyncComplete(
        [complete = std::move(complete)](int32_t code, std::shared_ptr<CUpdateSoftwareObj> reply,
                                         std::shared_ptr<NSError>) {
            // Success saves a null reply, which clears both context flags. A new-version code
            // saves the reply. Any other code saves nothing and hands the block a null reply, so
            // stale data never passes as an answer.
            if (code == GatewayResultCode::kSuccess) {
                saveUpdateInfo(nullptr);
            } else if (code == kNewVersion || code == kForcedNewVersion) {
                saveUpdateInfo(reply);
            } else {
                reply = nullptr;
            }
            if (complete) complete(code, std::move(reply));
        });
}

void CCheckNewVersion::checkNewVersion() {
    dispatchGlobalQueueAsync([] {
        // A failed check posts nothing, so observers keep whatever state the last answered check
        // gave them.
        _checkNewVersionComplete([](int32_t code, const std::shared_ptr<CUpdateSoftwareObj>&) {
            if (code == GatewayResultCode::kSuccess)
                notificationNewVersionTag(false);
            else if (code == kNewVersion || code == kForcedNewVersion)
                notificationNewVersionTag(true);
        });
    });
}

void CCheckNewVersion::checkNewVersion(std::weak_ptr<CBusinessDataRequestManagerDelegate> progress,
                                       std::function<void(int32_t code)> complete) {
    using Op = CBusinessDataRequestManagerDelegate::Op;
    // A screen's progress panel is shown and hidden on the main thread only.
    auto hook = [progress](Op op) {
        // Begin is queued on the main queue before the check starts, and end is queued only after
        // the check completes. The main queue runs them in that order.
        dispatchMainQueueAsync([progress, op] {
            auto receiver = progress.lock();
            // If the progress object is gone, or it does not handle this hook, the hook does
            // nothing.
            if (!receiver || !receiver->respondsTo(op)) return;
            if (op == Op::beginProgressViewFuncationName)
                receiver->beginProgressView(nullptr, kProgressName);
            else
                receiver->endProgressView(nullptr, kProgressName);
        });
    };
    dispatchGlobalQueueAsync([hook, complete = std::move(complete)] {
        hook(Op::beginProgressViewFuncationName);
        _checkNewVersionComplete(
            [hook, complete](int32_t code, const std::shared_ptr<CUpdateSoftwareObj>&) {
                // The caller's block is queued on the main queue before the end hook, so it runs
                // before the panel is hidden.
                if (complete) dispatchMainQueueAsync([complete, code] { complete(code); });
                hook(Op::endProgressViewFuncationName);
            });
    });
}

void CCheckNewVersion::saveUpdateInfo(const std::shared_ptr<CUpdateSoftwareObj>& reply) {
    const bool newVersion = reply != nullptr;
    // Only a value of exactly 1 marks the update as forced.
    const bool forced = reply && reply->bEnforceupdate() == 1;
    // Without a context the flags stay as they are, but "updateinfo" is still written.
    if (auto context = CContext::GetContext()) {
        context->setHadNewVsersion(newVersion);
        context->setForceUpdate(forced);
    }
    Array tips = reply ? tipsOf(*reply) : Array{};
    const std::string name = reply ? reply->szVersionmane().value_or(std::string()) : std::string();
    const std::string page = reply ? reply->szUpdateurl().value_or(std::string()) : std::string();
    // Read and written under the file's lock, so a "remind" set meanwhile is not lost.
    CContext::updateDocumentSysCfg([&](Dictionary& cfg) {
        bool remind = false;
        // A missing or non-dictionary "updateinfo" gives remind NO.
        if (const Dictionary* stored = cfg.get("updateinfo").dictionary())
            remind = stored->get("remind").boolValue();
        Dictionary info;
        info.set("newtag", newVersion);
        info.set("forceupdate", forced);
        info.set("tip", std::move(tips));
        info.set("newversionname", name);
        info.set("remind", remind);
        info.set("versionhttp", page);
        cfg.set("updateinfo", std::move(info));
    });
}

void CCheckNewVersion::notificationNewVersionTag(bool hasNewVersion) {
    dispatchMainQueueAsync([hasNewVersion] {
        Dictionary userInfo;
        userInfo.set(kResultNewKey, hasNewVersion);
        NotificationCenter::defaultCenter().postNotificationName(kResultNotification, {}, userInfo);
    });
}
