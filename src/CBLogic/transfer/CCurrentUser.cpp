/*
 * Keeps one process-wide holder of the signed-in user, made on first use under g_currentUserMutex
 * and dropped by releaseCurrentUser, and keeps that user's head image as the single file in the
 * head image folder. initCurrentUser and downloadCurrentUserHeadImage check for the file and for a
 * queued fetch under m_headImageMutex, and start a download only when both are missing; that start
 * empties the folder first. When the download ends, the holder's manager calls
 * simpleDownloadManagerFinishedDownload, which records the path and posts the update from the main
 * queue. copyAndCacheNewHeadImagePathWithNewFileName replaces the folder's content with a local
 * picture and posts at once. Readers copy the holder and the user out through short locks and work
 * on those copies.
 */
#include "CCurrentUser.h"

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "CHeadImageCache.h"
#include "FileManager.h"
#include "NSStringExtend.h"
#include "UIImage.h"

namespace {

// Guards only the g_currentUser pointer: every lookup copies the shared_ptr out and releases the
// lock before using it.
std::mutex g_currentUserMutex;
// Never destroyed: a holder still set at exit must not be torn down after the queues it uses.
auto& g_currentUser = *new std::shared_ptr<CCurrentUser>();

// "<folder>/<name>".
std::string currentUserPathIn(const std::string& folder, const std::string& name) {
    // Avoids a doubled slash, so "a/" with "x" and "a" with "x" both give "a/x". An empty folder
    // would give "/x", which is why callers return on an empty folder before joining.
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The last component of a path ("" for one ending in "/").
std::string currentUserFileName(const std::string& path) {
    // rfind answers npos for a path without a slash, and npos + 1 wraps to 0, so "pic.png" comes
    // back whole while "a/b.png" gives "b.png".
    return path.substr(path.rfind('/') + 1);
}

// Unlike sharedInstance it never makes a holder. Asking for the user after releaseCurrentUser
// therefore answers null rather than bringing a holder back.
std::shared_ptr<CCurrentUser> currentUserHolder() {
    std::lock_guard lock(g_currentUserMutex);
    return g_currentUser;
}

}  // namespace

// The manager is handed a weak reference, so the manager the holder owns does not keep the holder
// alive. The weak_ptr can only lock because make_shared already put the holder under a shared_ptr.
std::shared_ptr<CCurrentUser> CCurrentUser::init() {
    auto holder = std::make_shared<CCurrentUser>();
    holder->_sdm = std::make_shared<CSimpleDownloadManager>();
    holder->_sdm->initDownloadQueue(std::weak_ptr<CSimpleDownloadManagerDelegate>(holder));
    return holder;
}

std::shared_ptr<CCurrentUser> CCurrentUser::sharedInstance() {
    std::lock_guard lock(g_currentUserMutex);
    // Made on first use and made again after releaseCurrentUser emptied the slot; the lock makes
    // two first callers share one holder.
    if (!g_currentUser) g_currentUser = init();
    return g_currentUser;
}

std::shared_ptr<CCurrentUserBaseAttributeDelegate> CCurrentUser::user() const {
    std::lock_guard lock(m_userMutex);
    return _user;
}

void CCurrentUser::setUser(std::shared_ptr<CCurrentUserBaseAttributeDelegate> user) {
    std::lock_guard lock(m_userMutex);
    _user = std::move(user);
}

std::string CCurrentUser::headImageFolder(
    const std::shared_ptr<CCurrentUserBaseAttributeDelegate>& user) {
    // The user's own context comes first; without a user or without its context, the process's
    // context is used. A missing user path answers "", so callers stop before touching files.
    auto context = user ? user->context() : nullptr;
    if (!context) context = CContext::GetContext();
    const std::string userPath = context ? context->m_szUserpath() : std::string();
    if (userPath.empty()) return "";
    return currentUserPathIn(userPath, kHeadImageFolderName);
}

void CCurrentUser::postHeadImageUpdate(const std::string& path) {
    NotificationCenterExtend::postNotificationParam(kHeadImageUpdateNotification, Value(path));
}

void CCurrentUser::startHeadImageDownload(const std::string& url, const std::string& folder,
                                          const std::string& path) {
    // Removing and remaking the folder keeps it to the one head image, and the folder exists again
    // before the task that writes into it is queued.
    CFileHelper::deleteFileDir(folder);
    CFileHelper::createDir(folder);
    _sdm->addDownloadTask(url, path, Value());
}

// --- Class operations ----------------------------------------------------------------------

void CCurrentUser::initCurrentUser(std::shared_ptr<CCurrentUserBaseAttributeDelegate> user) {
    // Because sharedInstance makes the holder when needed, initCurrentUser also brings a holder
    // back after releaseCurrentUser.
    auto holder = sharedInstance();
    holder->setUser(user);
    // A null user clears the current user and nothing more happens.
    if (!user) return;
    const std::string url = user->headImageURL();
    // A URL that is not a web address leaves any head image path already on the user as it was.
    if (!NSStringExtend::isHttpString(url)) return;
    const std::string folder = headImageFolder(user);
    const std::string name = CHeadImageCache::fileNameOfURL(url);
    if (folder.empty() || name.empty()) return;
    // The folder is made before the lock so that the file check has a folder to look in; a
    // download start empties and remakes it anyway.
    if (!CFileHelper::isDirExist(folder)) CFileHelper::createDir(folder);
    const std::string path = currentUserPathIn(folder, name);
    {
        std::lock_guard lock(holder->m_headImageMutex);
        if (!CFileHelper::isFileExist(path)) {
            // Being fetched already: the end of that download posts.
            if (!holder->_sdm->isContainDownloadURL(url))
                holder->startHeadImageDownload(url, folder, path);
            return;
        }
    }
    // Reached only when the file is already on disk: the path is set and the update posted on the
    // calling thread, outside the lock.
    user->setHeadImagePath(path);
    postHeadImageUpdate(path);
}

void CCurrentUser::downloadCurrentUserHeadImage(const std::string& url) {
    auto holder = sharedInstance();
    auto user = holder->user();
    // The URL is recorded even when it is not a web address. A download still finishing for an
    // older URL then no longer matches in simpleDownloadManagerFinishedDownload and is ignored.
    if (user) user->setHeadImageURL(url);
    if (!NSStringExtend::isHttpString(url)) return;
    const std::string folder = headImageFolder(user);
    const std::string name = CHeadImageCache::fileNameOfURL(url);
    if (folder.empty() || name.empty()) return;
    const std::string path = currentUserPathIn(folder, name);
    std::lock_guard lock(holder->m_headImageMutex);
    // Unlike initCurrentUser, an existing file neither posts nor sets the user's head image path
    // here.
    if (CFileHelper::isFileExist(path) || holder->_sdm->isContainDownloadURL(url)) return;
    holder->startHeadImageDownload(url, folder, path);
}

std::shared_ptr<CCurrentUserBaseAttributeDelegate> CCurrentUser::currentUser() {
    auto holder = currentUserHolder();
    return holder ? holder->user() : nullptr;
}

std::shared_ptr<UIImage> CCurrentUser::currentUserHeadImage() {
    auto user = currentUser();
    if (!user) return nullptr;
    const std::string headImagePath = user->headImagePath();
    const std::string folder = headImageFolder(user);
    if (!headImagePath.empty() && !folder.empty()) {
        // Only the file name of the stored path is used, joined to the current folder:
        // "/old/CurrentUserHeadImage/a.jpg" looks up "<folder>/a.jpg".
        const std::string path = currentUserPathIn(folder, currentUserFileName(headImagePath));
        if (CFileHelper::isFileExist(path))
            if (auto image = CHeadImageCache::initWithContentsOfFile(path)) return image;
    }
    // Reached for no stored path, no folder, a missing file, or a file that does not load as an
    // image.
    return user->defaultHeadImage();
}

void CCurrentUser::copyAndCacheNewHeadImagePath(const std::string& path) {
    // The picture keeps its own name: "/tmp/x.png" becomes "<folder>/x.png".
    copyAndCacheNewHeadImagePathWithNewFileName(path, currentUserFileName(path));
}

void CCurrentUser::copyAndCacheNewHeadImagePathWithNewFileName(const std::string& path,
                                                               const std::string& fileName) {
    auto holder = sharedInstance();
    auto user = holder->user();
    const std::string folder = headImageFolder(user);
    // Only the last component of the given name is kept, so "dir/x.png" is written as "x.png" in
    // the folder.
    const std::string name = currentUserFileName(fileName);
    // Empty, "." and ".." are refused, so the target stays a file directly inside the folder.
    if (folder.empty() || name.empty() || name == "." || name == ".." || name == "/") return;
    // Read before the folder is emptied: the picture may be the current head image itself.
    const auto picture = FileManager::readFile(path);
    // An unreadable picture returns before the folder is touched, and the old head image stays in
    // place.
    if (!picture) return;
    const std::string target = currentUserPathIn(folder, name);
    {
        std::lock_guard lock(holder->m_headImageMutex);
        CFileHelper::deleteFileDir(folder);
        CFileHelper::createDir(folder);
        // A failed write leaves the folder empty and the user's path unchanged, and nothing is
        // posted.
        if (!FileManager::writeFile(*picture, target, false)) return;
    }
    // A null user is skipped here, but the notification is still posted with the new path.
    if (user) user->setHeadImagePath(target);
    postHeadImageUpdate(target);
}

void CCurrentUser::releaseCurrentUser() {
    std::shared_ptr<CCurrentUser> holder;
    {
        std::lock_guard lock(g_currentUserMutex);
        // The slot is emptied under the lock and the holder is torn down outside it, so
        // currentUser answers null at once while the downloads are being cancelled.
        holder = std::move(g_currentUser);
    }
    if (!holder) return;
    holder->_sdm->cancelAllDownloadTask();
    holder->_sdm->releaseDownloadQueue();
}

// --- The head image download ---------------------------------------------------------------

void CCurrentUser::simpleDownloadManagerFinishedDownload(CSimpleDownloadManager&,
                                                         const CSimpleDownloadTaskTagPtr& tag) {
    const std::string path = tag->filePath();
    // A download begun for an earlier user or head image URL is not this user's head image.
    auto u = user();
    if (!u || u->headImageURL() != tag->URL()) return;
    u->setHeadImagePath(path);
    // The path is set at once on the downloader's thread. The post goes to the main queue and
    // checks the file again there, so the notification only names a file that exists.
    dispatchMainQueueAsync([path] {
        if (CFileHelper::isFileExist(path)) postHeadImageUpdate(path);
    });
}
