/*
 * Routes each finished download row to the package expanders of one process-wide registry. The
 * registry subscribes to the finish notification when it is made. The handler passes the row to
 * Add, which only checks whether any expander claims it. If one does, Add queues expand on the
 * single queue with a copy of the expander list taken at that moment. expand runs every claiming
 * expander in order and tells the manager's expansion-aware observers before and after each one,
 * all inside the request bookkeeping that ClearAll stops.
 */
#include "CDownloadManagerExpandDataPackage.h"

#include <algorithm>

#include "CDownloadManager.h"
#include "NotificationCenter.h"

namespace {

// Guards only the registry pointer; the expander list inside the registry has its own mutex.
std::mutex g_registryMutex;
// Lives as long as the process: it observes the default notification centre, which may be
// gone before static destructors would run.
auto& g_registry = *new std::shared_ptr<CDownloadManagerExpandDataPackageInternal>();

}  // namespace

std::shared_ptr<CDownloadManagerExpandDataPackageInternal>
CDownloadManagerExpandDataPackageInternal::GetCDownloadManagerExpandDataPackageInternal() {
    std::lock_guard lock(g_registryMutex);
    // Made lazily under the lock, so concurrent first callers share one instance; nothing here
    // resets it afterwards.
    if (!g_registry) g_registry = std::make_shared<CDownloadManagerExpandDataPackageInternal>();
    return g_registry;
}

void CDownloadManagerExpandDataPackageInternal::AddExpandDataPackageClassShared(
    const CExpandDataPackageList& expanders) {
    GetCDownloadManagerExpandDataPackageInternal()->AddExpandDataPackageClass(expanders);
}

void CDownloadManagerExpandDataPackageInternal::ClearAllShared() {
    GetCDownloadManagerExpandDataPackageInternal()->ClearAll();
}

CDownloadManagerExpandDataPackageInternal::CDownloadManagerExpandDataPackageInternal() {
    NotificationCenter::defaultCenter().addObserver(
        this,
        [this](const Notification& notification) {
            ObserverDonwloadManagerDownloadingFinish(notification);
        },
        CDownloadManager::kFinishNotification);
}

CDownloadManagerExpandDataPackageInternal::~CDownloadManagerExpandDataPackageInternal() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void CDownloadManagerExpandDataPackageInternal::ObserverDonwloadManagerDownloadingFinish(
    const Notification& notification) {
    // A notification whose object is not a message row is ignored.
    auto mi = std::dynamic_pointer_cast<CMessageInstanceObj>(notification.object.object());
    if (mi) Add(mi);
}

void CDownloadManagerExpandDataPackageInternal::AddExpandDataPackageClass(
    const CExpandDataPackageList& expanders) {
    std::lock_guard lock(m_mutex);
    // Each expander is asked once: one registered already keeps its place.
    for (const auto& expander : expanders)
        if (expander &&
            std::find(m_arExpandcls.begin(), m_arExpandcls.end(), expander) == m_arExpandcls.end())
            m_arExpandcls.push_back(expander);
}

CExpandDataPackageList CDownloadManagerExpandDataPackageInternal::expanders() const {
    std::lock_guard lock(m_mutex);
    return m_arExpandcls;
}

void CDownloadManagerExpandDataPackageInternal::Add(
    const std::shared_ptr<CMessageInstanceObj>& mi) {
    bool claimed = false;
    for (const auto& expander : expanders()) {
        // The claim stops at the first expander that answers 1; the expansion later asks each
        // expander again.
        if (expander->IsCanExpandDataPackage(*mi) == 1) {
            claimed = true;
            break;
        }
    }
    if (!claimed) return;
    // Needs the registry to be owned by a shared_ptr, as the getter makes it; self keeps it alive
    // until the queued expansion has run.
    auto self =
        std::static_pointer_cast<CDownloadManagerExpandDataPackageInternal>(shared_from_this());
    // The list is captured now, so expanders added or cleared after queuing do not change this
    // expansion.
    CSingleQueue::runAsyncComplete([self, mi, list = expanders()] { self->expand(mi, list); });
}

void CDownloadManagerExpandDataPackageInternal::expand(
    const std::shared_ptr<CMessageInstanceObj>& mi, const CExpandDataPackageList& list) {
    // Under the request bookkeeping, so that ClearAll waits for a running expansion.
    request([&] {
        auto manager = CDownloadManager::getDownloadManager();
        auto each = [&](const std::function<void(CDownloadManagerExpandDataPackageDelegate&)>&
                            call) {
            // Without a manager no observer is told, but the expanders still run.
            if (!manager) return;
            manager->enumDownloadManagerOperationDelegate(
                [&](size_t, const std::shared_ptr<CDownloadManagerDeletage>& observer, bool&) {
                    if (auto d =
                            std::dynamic_pointer_cast<CDownloadManagerExpandDataPackageDelegate>(
                                observer))
                        call(*d);
                });
        };
        for (const auto& expander : list) {
            // Every claiming expander runs, not only the first.
            if (expander->IsCanExpandDataPackage(*mi) == 1) {
                each([&](auto& d) { d.DownloadFinishWillExpandDataPackage(*mi); });
                const int32_t result = expander->ExpandingDataPackage(*mi);
                each([&](auto& d) { d.DownloadFinishDidExpandDataPackageResutl(*mi, result); });
            }
            // Checked after each expander, so a stop takes effect between expanders and never
            // interrupts one.
            if (!isCanRequest()) break;
        }
    });
}

void CDownloadManagerExpandDataPackageInternal::ClearAll() {
    stopRequest();
    std::lock_guard lock(m_mutex);
    // Runs after stopRequest; an already queued expansion keeps its own copy of the list.
    m_arExpandcls.clear();
}

void CDownloadManagerExpandDataPackage::Add(const CExpandDataPackageList& expanders) {
    CDownloadManagerExpandDataPackageInternal::AddExpandDataPackageClassShared(expanders);
}

void CDownloadManagerExpandDataPackage::ClearAll() {
    CDownloadManagerExpandDataPackageInternal::ClearAllShared();
}
