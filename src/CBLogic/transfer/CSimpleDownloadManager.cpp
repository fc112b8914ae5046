/*
 * Runs light downloads for one owner: each added task becomes a helper whose delegate is this
 * manager; it is registered in the request channel pool, recorded in m_tasks and run as a blocking
 * receive on the base's queue pool. The helper leaves m_tasks when that receive returns or the
 * queue refuses it. Helper events are forwarded to the weakly held delegate, each with a freshly
 * built tag. Cancelling and destruction clear each helper's delegate before cancelling it. URL
 * rewriting asks the delegate first, then a process-wide block.
 */
#include "CSimpleDownloadManager.h"

#include <algorithm>

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "CRequestChannelPoolShell.h"

namespace {

// Shared by every manager in the process; operateNeedEncryptURLBlock writes the block and
// simpleDownloadHelperNeedEncryptURL reads it, both under this lock.
std::mutex g_encryptLock;
CSimpleDownloadManager::EncryptURLBlock g_encryptURL;

// The block captures the helper by shared_ptr, so the helper lives at least as long as the block
// does; each call builds a new block.
CRequestChannelPool::ChannelBlock channelOf(const std::shared_ptr<CSimpleDownloadHelper>& helper) {
    return [helper]() -> std::shared_ptr<CRequestChannel> { return helper; };
}

std::string lastURLComponent(const std::string& url) {
    const auto slash = url.find_last_of('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

}  // namespace

std::shared_ptr<CSimpleDownloadTaskTag> CSimpleDownloadTaskTag::taskTagWithURL(std::string url,
                                                                               std::string filePath,
                                                                               Value attachment) {
    auto tag = std::make_shared<CSimpleDownloadTaskTag>();
    tag->_URL = std::move(url);
    tag->_filePath = std::move(filePath);
    tag->_attachment = std::move(attachment);
    return tag;
}

// Swapping empties m_tasks under the lock, and the helpers are then called with the mutex
// released. Clearing each delegate first keeps a cancelled helper from reporting into a manager
// that is being destroyed.
CSimpleDownloadManager::~CSimpleDownloadManager() {
    std::vector<std::shared_ptr<CSimpleDownloadHelper>> tasks;
    {
        std::lock_guard lock(m_tasksMutex);
        tasks.swap(m_tasks);
    }
    for (const auto& helper : tasks) {
        helper->setDelegate({});
        helper->cancelRequest();
        CRequestChannelPoolShell::removeRequestChannel(channelOf(helper));
    }
}

// Works only while the manager is owned by a shared_ptr, so it cannot be used from the
// constructor.
std::shared_ptr<CSimpleDownloadManager> CSimpleDownloadManager::self() {
    return std::static_pointer_cast<CSimpleDownloadManager>(shared_from_this());
}

// The delegate shares the tasks' mutex, so downloadDelegate on a worker thread never reads it
// half-written; it is held weakly and never kept alive.
void CSimpleDownloadManager::initDownloadQueue(
    std::weak_ptr<CSimpleDownloadManagerDelegate> delegate) {
    std::lock_guard lock(m_tasksMutex);
    _delegate = std::move(delegate);
}

std::shared_ptr<CSimpleDownloadManagerDelegate> CSimpleDownloadManager::downloadDelegate() const {
    std::lock_guard lock(m_tasksMutex);
    return _delegate.lock();
}

// No duplicate check: adding the same URL twice makes two helpers and two transfers. The helper is
// pushed into m_tasks before it is queued, so isContainDownloadURL and cancelAllDownloadTask can
// already see it while it waits.
void CSimpleDownloadManager::addDownloadTask(const std::string& url, const std::string& path,
                                             Value attachment) {
    // A refused task is dropped silently; the delegate hears nothing of it.
    if (!isCanRequest()) return;
    auto helper = CSimpleDownloadHelper::initWithUrl(
        url, path, std::weak_ptr<CSimpleDownloadHelperDelegate>(self()));
    helper->setAttachment(std::move(attachment));
    CRequestChannelPoolShell::addRequestChannel(channelOf(helper));
    {
        std::lock_guard lock(m_tasksMutex);
        m_tasks.push_back(helper);
    }
    // The worker holds the helper strongly for the whole transfer but the manager only weakly, so
    // a queued or running task does not keep the manager alive; if the manager is gone, there is
    // nothing to forget.
    std::weak_ptr<CSimpleDownloadManager> weakSelf = self();
    const uint32_t answer = requestQueuePoolAsyncComplete([weakSelf, helper] {
        helper->startReceiveWaitUntilDone();
        if (auto s = weakSelf.lock()) s->forget(*helper);
    });
    // A refused task never runs its block, so the channel and list entry made above are undone
    // here.
    if (answer == kRequestRefused) {
        CRequestChannelPoolShell::removeRequestChannel(channelOf(helper));
        forget(*helper);
    }
}

// Matching is by address, so only this helper goes, even when another has the same URL. It does
// nothing when the helper is already gone, which happens when both cancelAllDownloadTask and the
// worker's end forget it.
void CSimpleDownloadManager::forget(const CSimpleDownloadHelper& helper) {
    std::lock_guard lock(m_tasksMutex);
    std::erase_if(m_tasks, [&](const auto& task) { return task.get() == &helper; });
}

// The list is copied rather than swapped, so each helper stays listed until it is forgotten below;
// the helpers are called without the mutex held.
void CSimpleDownloadManager::cancelAllDownloadTask() {
    std::vector<std::shared_ptr<CSimpleDownloadHelper>> tasks;
    {
        std::lock_guard lock(m_tasksMutex);
        tasks = m_tasks;
    }
    // Silence them first, so that their ends reach nobody.
    for (const auto& helper : tasks) helper->setDelegate({});
    // Cancelling only after every delegate is cleared means that no cancel event from one helper
    // can reach the delegate while others are still being silenced.
    for (const auto& helper : tasks) helper->cancelRequest();
    stopRequest();
    for (const auto& helper : tasks) {
        CRequestChannelPoolShell::removeRequestChannel(channelOf(helper));
        forget(*helper);
    }
}

void CSimpleDownloadManager::releaseDownloadQueue() {
    cancelAllDownloadTask();
}

// Always reports success.
bool CSimpleDownloadManager::terminateRequest() {
    cancelAllDownloadTask();
    return true;
}

// The strong manager captured here keeps the manager alive until the work has run; an empty
// complete is skipped.
void CSimpleDownloadManager::terminateRequestAsyncComplete(std::function<void(bool)> complete) {
    auto manager = self();
    dispatchOffMainThread([manager, complete = std::move(complete)] {
        const bool result = manager->terminateRequest();
        if (complete) complete(result);
    });
}

// Exact string comparison against each helper's urlString(), under the tasks' mutex.
bool CSimpleDownloadManager::isContainDownloadURL(const std::string& url) {
    std::lock_guard lock(m_tasksMutex);
    return std::any_of(m_tasks.begin(), m_tasks.end(),
                       [&](const auto& task) { return task->urlString() == url; });
}

void CSimpleDownloadManager::operateNeedEncryptURLBlock(EncryptURLBlock block) {
    std::lock_guard lock(g_encryptLock);
    g_encryptURL = std::move(block);
}

std::string CSimpleDownloadManager::currentSimpleDownloadManagerStorePath() {
    // No enterprise folder (no context, or none chosen yet): no store path, rather than a
    // folder at the root of the file system.
    auto context = CContext::GetContext();
    // For example, an enterprise folder "/data/ep" gives "/data/ep/SimpleDownload".
    const std::string enterprise = context ? context->m_szUserdefaulteppath() : std::string();
    if (enterprise.empty()) return {};
    return enterprise + "/SimpleDownload";
}

void CSimpleDownloadManager::addDownloadTaskInDefaultPathWithAttachment(const std::string& url,
                                                                        Value attachment) {
    const std::string folder = currentSimpleDownloadManagerStorePath();
    if (folder.empty()) {
        // The task runs without a path and fails with "保存路径不存在".
        addDownloadTask(url, std::string(), std::move(attachment));
        return;
    }
    // The folder is created before the task is queued so the helper can write into it. Two URLs
    // ending in the same last component map to the same file path here.
    CFileHelper::createDir(folder);
    addDownloadTask(url, folder + "/" + lastURLComponent(url), std::move(attachment));
}

void CSimpleDownloadManager::downloadFileWithStorePath(const std::string& fileServerPath,
                                                       const std::string& path, Value attachment) {
    // When no URL can be built from the server path, nothing is queued and the delegate is not
    // told.
    if (auto url = CContext::fileDownloadURL(fileServerPath))
        addDownloadTask(*url, path, std::move(attachment));
}

void CSimpleDownloadManager::downloadThumbImageFileWithStorePath(const std::string& fileServerPath,
                                                                 const std::string& path,
                                                                 Value attachment) {
    if (auto url = CContext::thumbImageDownloadURL(fileServerPath))
        addDownloadTask(*url, path, std::move(attachment));
}

bool CSimpleDownloadManager::isContainDownloadFile(const std::string& fileServerPath) {
    // Builds the URL the same way as downloadFileWithStorePath, so a task added there is found; no
    // URL gives false.
    auto url = CContext::fileDownloadURL(fileServerPath);
    return url && isContainDownloadURL(*url);
}

bool CSimpleDownloadManager::isContainDownloadThumbImageFile(const std::string& fileServerPath) {
    auto url = CContext::thumbImageDownloadURL(fileServerPath);
    return url && isContainDownloadURL(*url);
}

// --- The downloaders' events ---------------------------------------------------------------

void CSimpleDownloadManager::tell(
    CSimpleDownloadHelper& helper,
    const std::function<void(CSimpleDownloadManagerDelegate&, CSimpleDownloadManager&,
                             const CSimpleDownloadTaskTagPtr&)>& call) {
    // The delegate is locked on every event; once it is gone, the event is dropped. A new tag is
    // built from the helper each time, so tags for one task are never the same object.
    auto d = downloadDelegate();
    if (!d) return;
    call(*d, *this,
         CSimpleDownloadTaskTag::taskTagWithURL(helper.urlString(), helper.filePath(),
                                                helper.attachment()));
}

void CSimpleDownloadManager::simpleDownloadHelperWillStartConnect(CSimpleDownloadHelper& helper) {
    tell(helper, [](auto& d, auto& m, const auto& tag) {
        d.simpleDownloadManagerWillStartDownload(m, tag);
    });
}

void CSimpleDownloadManager::simpleDownloadHelperDidStartConnect(CSimpleDownloadHelper& helper) {
    tell(helper, [](auto& d, auto& m, const auto& tag) {
        d.simpleDownloadManagerDidStartDownload(m, tag);
    });
}

// The delegate hears of the end before the channel leaves the pool. The helper is only forgotten
// when its blocking receive returns in the worker.
void CSimpleDownloadManager::simpleDownloadHelperFinishLoading(CSimpleDownloadHelper& helper) {
    tell(helper, [](auto& d, auto& m, const auto& tag) {
        d.simpleDownloadManagerFinishedDownload(m, tag);
    });
    CRequestChannelPoolShell::removeRequestChannel(
        channelOf(std::static_pointer_cast<CSimpleDownloadHelper>(helper.shared_from_this())));
}

void CSimpleDownloadManager::simpleDownloadHelperError(CSimpleDownloadHelper& helper,
                                                       const std::shared_ptr<NSError>& error) {
    tell(helper, [&](auto& d, auto& m, const auto& tag) {
        d.simpleDownloadManagerTagError(m, tag, error);
    });
    // Like a finished download, an error removes the channel; cancel and progress events leave it.
    CRequestChannelPoolShell::removeRequestChannel(
        channelOf(std::static_pointer_cast<CSimpleDownloadHelper>(helper.shared_from_this())));
}

void CSimpleDownloadManager::simpleDownloadHelperCancelRequest(CSimpleDownloadHelper& helper) {
    tell(helper,
         [](auto& d, auto& m, const auto& tag) { d.simpleDownloadManagerCancelRequest(m, tag); });
}

void CSimpleDownloadManager::simpleDownloadHelperFileTotalSize(CSimpleDownloadHelper& helper,
                                                               int64_t total) {
    tell(helper, [&](auto& d, auto& m, const auto& tag) {
        d.simpleDownloadManagerTagFileTotalSize(m, tag, total);
    });
}

void CSimpleDownloadManager::simpleDownloadHelperFileTotalSizeFileWrittenSize(
    CSimpleDownloadHelper& helper, int64_t total, int64_t written) {
    tell(helper, [&](auto& d, auto& m, const auto& tag) {
        d.simpleDownloadManagerTagFileTotalSizeFileWrittenSize(m, tag, total, written);
    });
}

std::string CSimpleDownloadManager::simpleDownloadHelperNeedEncryptURL(CSimpleDownloadHelper&,
                                                                       const std::string& url) {
    // The delegate's answer is used only when it exists and differs from url; otherwise the
    // process-wide block rewrites it, and without one the URL is fetched unchanged. For example, a
    // delegate returning nullopt with a block set gives block(url).
    if (auto d = downloadDelegate())
        if (auto answer = d->simpleDownloadManagerNeedEncryptURL(*this, url);
            answer && *answer != url)
            return *answer;
    std::lock_guard lock(g_encryptLock);
    return g_encryptURL ? g_encryptURL(url) : url;
}
