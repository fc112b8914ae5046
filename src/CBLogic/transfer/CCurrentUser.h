#pragma once
// The signed-in user and that user's head image. The login hands its user object to
// initCurrentUser; others read it back through currentUser. The head image is kept as one file
// in "<user path>/CurrentUserHeadImage", fetched through the holder's own simple download
// manager when it is missing. Whenever the file is in place the holder posts
// "CurrentUserCurrentUserHeadImageUpdateNotification" with the file's path as the parameter
// (the user information's entry under the notification's name). The notification only ever
// names a file that exists: while the file is being fetched, the end of the download posts it.
#include <memory>
#include <mutex>
#include <string>

#include "CSimpleDownloadManager.h"

class CContext;
class UIImage;

// The user object the holder keeps. The holder sets the head image path from the downloader's
// thread, so an implementation answers and changes its values from any thread.
class CCurrentUserBaseAttributeDelegate {
public:
    virtual ~CCurrentUserBaseAttributeDelegate() = default;
    virtual std::string userNumber() const = 0;
    virtual void setUserNumber(const std::string& userNumber) = 0;
    virtual std::string userName() const = 0;
    virtual void setUserName(const std::string& userName) = 0;
    virtual std::string headImagePath() const = 0;
    virtual void setHeadImagePath(const std::string& headImagePath) = 0;
    virtual std::string headImageURL() const = 0;
    virtual void setHeadImageURL(const std::string& headImageURL) = 0;
    // The picture shown when there is no head image.
    virtual std::shared_ptr<UIImage> defaultHeadImage() const = 0;
    // The context whose user path holds the head image folder; null: the process's context.
    virtual std::shared_ptr<CContext> context() const = 0;
};

class CCurrentUser : public CSimpleDownloadManagerDelegate,
                     public std::enable_shared_from_this<CCurrentUser> {
public:
    static constexpr const char* kHeadImageUpdateNotification =
        "CurrentUserCurrentUserHeadImageUpdateNotification";
    static constexpr const char* kHeadImageFolderName = "CurrentUserHeadImage";

    // Makes the user current and makes sure its head image file is there: posts at once when
    // the file exists, else empties the folder and fetches it. A head image URL that is not a
    // web address only sets the user.
    static void initCurrentUser(std::shared_ptr<CCurrentUserBaseAttributeDelegate> user);
    // Sets the current user's head image URL and fetches the image unless it is there or
    // being fetched.
    static void downloadCurrentUserHeadImage(const std::string& url);
    // Null before initCurrentUser and after releaseCurrentUser.
    static std::shared_ptr<CCurrentUserBaseAttributeDelegate> currentUser();
    // The image of the head image file in the folder, else the user's default picture (also
    // for a file that is not a readable image). Null without a user.
    static std::shared_ptr<UIImage> currentUserHeadImage();
    // Makes a local picture the head image under its own file name (or the name given): the
    // folder is emptied, the picture copied in, the user's head image path set and the
    // notification posted. Nothing changes when the picture cannot be read.
    static void copyAndCacheNewHeadImagePath(const std::string& path);
    static void copyAndCacheNewHeadImagePathWithNewFileName(const std::string& path,
                                                            const std::string& fileName);
    // Cancels the head image download and drops the holder with its user.
    static void releaseCurrentUser();

    // A holder with its own download manager; the process's one is made by the class
    // operations above.
    static std::shared_ptr<CCurrentUser> init();

    const std::shared_ptr<CSimpleDownloadManager>& sdm() const { return _sdm; }
    std::shared_ptr<CCurrentUserBaseAttributeDelegate> user() const;
    void setUser(std::shared_ptr<CCurrentUserBaseAttributeDelegate> user);

    // CSimpleDownloadManagerDelegate: the head image arrived. Ignored when the user or its
    // head image URL changed since the download began.
    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& manager,
                                               const CSimpleDownloadTaskTagPtr& tag) override;

private:
    static std::shared_ptr<CCurrentUser> sharedInstance();
    // "<user path>/CurrentUserHeadImage" of the user's context; empty without a user path.
    static std::string headImageFolder(
        const std::shared_ptr<CCurrentUserBaseAttributeDelegate>& user);
    static void postHeadImageUpdate(const std::string& path);
    // Empties the folder (removed and made again) and fetches the URL into it.
    void startHeadImageDownload(const std::string& url, const std::string& folder,
                                const std::string& path);

    std::shared_ptr<CSimpleDownloadManager> _sdm;
    // Makes "is it there or being fetched, else fetch it" one step, so that two callers at
    // once start one download.
    std::mutex m_headImageMutex;
    mutable std::mutex m_userMutex;
    std::shared_ptr<CCurrentUserBaseAttributeDelegate> _user;
};
