/*
 * Opens a local file in a viewer chosen from its extension, all through one shared instance.
 * loadWithPath checks the file, records the path and the current root controller on the instance,
 * and hands off to the image browser, a document screen with a web view, or the movie player; a
 * missing file or an unknown extension gets a one-button alert. The later callbacks (the browser
 * asking for its picture, the back button, the end of playback) read that recorded path, root
 * controller and player, so each new file overwrites what the previous one left.
 */
#include "CFileView.h"

#include <algorithm>
#include <cctype>

#include "CViewBaseViewController.h"
#include "FileManager.h"
#include "UIApplication.h"
#include "UIImage.h"
#include "UINotifications.h"
#include "UIScreen.h"
#include "UIWebView.h"

namespace {

// A function-local static, so the instance exists only after the first getFileView and is gone
// after releaseFileView.
std::shared_ptr<CFileView>& fileViewSharedInstance() {
    static std::shared_ptr<CFileView> instance;
    return instance;
}

std::string fileViewFileURL(const std::string& path) {
    return "file://" + path;
}

}  // namespace

CFileView::~CFileView() {
    // Drops every registration this object made with the centre, the playback-finish observers
    // included.
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<CFileView> CFileView::getFileView() {
    auto& instance = fileViewSharedInstance();
    if (!instance) instance = std::make_shared<CFileView>();
    return instance;
}

void CFileView::releaseFileView() {
    fileViewSharedInstance().reset();
}

int CFileView::fileViewTypeOfFilePath(const std::string& path) {
    // Only the last path component is searched, so a dot in a folder name does not count.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // Examples: "/a.b/readme" has no dot and is unknown; "x/Report.PDF" lowers to "pdf";
    // "a.tar.gz" gives "gz", unknown; "note." gives an empty extension, unknown.
    if (dot == std::string::npos) return kFileViewUnknown;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Matches are exact, so "jpeg" or "htm" fall through to unknown.
    if (ext == "png" || ext == "jpg") return kFileViewImage;
    if (ext == "doc") return kFileViewDoc;
    if (ext == "xls") return kFileViewXls;
    if (ext == "ppt") return kFileViewPpt;
    if (ext == "pdf") return kFileViewPdf;
    if (ext == "txt") return kFileViewTxt;
    if (ext == "mp3") return kFileViewMp3;
    // The sound formats wav, aif and caf count as movies; mp3 has its own kind, but both go to the
    // movie player.
    for (const char* movie : {"mp4", "3gp", "m4v", "mov", "wav", "aif", "caf"})
        if (ext == movie) return kFileViewMovie;
    return kFileViewUnknown;
}

void CFileView::loadWithPath(const std::string& path) {
    auto view = getFileView();
    // Anything at the path counts as there, a folder too.
    if (!FileManager::fileExists(path)) {
        view->loadFailWithMessage(kFileNotExistMessage);
        return;
    }
    // Stored before the kind is known, so an unknown kind also replaces the previous path and root
    // controller.
    view->m_filePath = path;
    // Each opener presents on this controller and the closers dismiss from it.
    view->m_curRootViewController = CViewBaseViewController::getRootViewController();
    switch (fileViewTypeOfFilePath(path)) {
        case kFileViewDoc:
        case kFileViewXls:
        case kFileViewPpt:
        case kFileViewPdf:
        case kFileViewTxt:
            view->openWebFile(path);
            break;
        case kFileViewMp3:
        case kFileViewMovie:
            view->openMoviePlayerFile(path);
            break;
        case kFileViewImage:
            view->openImageFile(path);
            break;
        default:
            view->loadFailWithMessage(kUnknownTypeMessage);
            break;
    }
}

void CFileView::loadFailWithMessage(const std::string& message) {
    // Needs the object to be owned by a shared_ptr, which getFileView gives the shared instance.
    auto self = std::static_pointer_cast<CFileView>(shared_from_this());
    auto alert = std::make_shared<UIAlertView>(std::string(), message,
                                               std::weak_ptr<UIAlertViewDelegate>(self),
                                               kOkButtonTitle, std::vector<std::string>{});
    alert->show();
}

void CFileView::openImageFile(const std::string& path) {
    // The browser fills the screen; as its delegate this object answers the page count and the
    // page itself from m_filePath.
    auto browser = std::make_shared<CImageBrowserView>(UIScreen::mainScreen()->bounds());
    browser->setDelegate(std::weak_ptr<CImageBrowserViewDelegate>(
        std::static_pointer_cast<CFileView>(shared_from_this())));
    browser->showWithAnchorView(nullptr, UIImage::imageWithContentsOfFile(path), 0, 0, [] {});
}

void CFileView::openWebFile(const std::string& path) {
    // Hidden for the document screen; only the back button shows it again.
    UIApplication::sharedApplication()->setStatusBarHidden(true, UIStatusBarAnimation::Fade);
    auto screen = std::make_shared<CViewBaseViewController>(UIScreen::mainScreen()->bounds());
    UIView* view = screen->view().get();
    screen->createNavigationBar(Value(std::string(kDocumentTitle)), std::string(kBackButtonTitle),
                                std::string());
    // Only a custom back view that is a UIControl gets rewired; otherwise the screen keeps its own
    // back action.
    if (auto item = screen->lbtnItem(); item && item->customview()) {
        if (auto button = std::dynamic_pointer_cast<UIControl>(item->customview())) {
            // The screen's own back action would pop the main screens: only ours runs.
            button->removeTarget(static_cast<CViewBaseViewController*>(screen.get()),
                                 "barLeftBtnClick:", UIControlEventAllEvents);
            // Weak, so the button does not keep this object alive; after release a tap does
            // nothing.
            std::weak_ptr<Object> weakSelf = weak_from_this();
            button->addTarget(
                this,
                {"ViewBaseViewControllerLeftNavBtnClicked:",
                 [weakSelf](UIControl& sender, UIEvent*) {
                     if (auto self = std::static_pointer_cast<CFileView>(weakSelf.lock()))
                         self->ViewBaseViewControllerLeftNavBtnClicked(&sender);
                 }},
                UIControlEventTouchUpInside);
        }
    }
    // Example: a content start of 20 and a 44-point bar on a 568-high view give a web view at y
    // 64, 504 high, as wide as the view.
    const CGFloat y = CViewBaseViewController::VclContentStartY();
    const CGFloat bar = CViewBaseViewController::kNavigationBarHeight;
    const CGSize size = view->bounds().size;
    auto web = std::make_shared<UIWebView>();
    web->setFrame(CGRectMake(0, y + bar, size.width, size.height - y - bar));
    web->setScalesPageToFit(true);
    web->loadRequest(fileViewFileURL(path));
    view->addSubview(web);
    // With the root controller gone the screen is never shown and is dropped on return.
    if (auto root = m_curRootViewController.lock()) root->presentViewController(screen, true);
}

void CFileView::openMoviePlayerFile(const std::string& path) {
    auto player = MPMoviePlayerViewController::initWithContentURL(fileViewFileURL(path));
    // Holding the player lets moivePlayFinish tell the current player from one that a later call
    // replaced.
    m_moivePlayer = player;
    std::weak_ptr<Object> weakSelf = weak_from_this();
    // Registered for this player's movie player only, so finishes of other players never reach it.
    NotificationCenter::defaultCenter().addObserver(
        this,
        [weakSelf](const Notification& notification) {
            if (auto self = std::static_pointer_cast<CFileView>(weakSelf.lock()))
                self->moivePlayFinish(notification);
        },
        MPMoviePlayerPlaybackDidFinishNotification, NotificationObject(player->moviePlayer()));
    if (auto root = m_curRootViewController.lock())
        root->presentMoviePlayerViewControllerAnimated(player);
}

void CFileView::moivePlayFinish(const Notification& notification) {
    // Each player is heard once: its end closes it and nothing else.
    NotificationCenter::defaultCenter().removeObserver(
        this, MPMoviePlayerPlaybackDidFinishNotification, notification.object);
    auto root = m_curRootViewController.lock();
    // A player that a newer file replaced fails this test: its observer goes, but the newer player
    // stays up.
    const bool current = m_moivePlayer && m_moivePlayer->moviePlayer() &&
                         NotificationObject(m_moivePlayer->moviePlayer()) == notification.object;
    // Dismisses only while the root is still showing this very player, so a screen presented over
    // it is left alone.
    if (root && current && root->presentedViewController() == m_moivePlayer)
        root->dismissMoviePlayerViewControllerAnimated();
    if (current) m_moivePlayer.reset();
}

void CFileView::ViewBaseViewControllerLeftNavBtnClicked(Object* /*sender*/) {
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Fade);
    if (auto root = m_curRootViewController.lock()) {
        // Dismisses whatever the root presents, not only the document screen.
        if (root->presentedViewController()) root->dismissViewControllerAnimated(true);
    }
}

unsigned CFileView::numberOfImagesForImageBrowserView(CImageBrowserView& /*browser*/) {
    return 1;
}

std::shared_ptr<CImageBrowserViewCellInfo> CFileView::imageBrowserViewCellInfoAtIndex(
    CImageBrowserView& /*browser*/, unsigned /*index*/) {
    auto info = std::make_shared<CImageBrowserViewCellInfo>();
    // Read from the stored path when asked, so it is the picture of whichever file was loaded
    // last.
    info->setImage(UIImage::imageWithContentsOfFile(m_filePath));
    return info;
}

void CFileView::imageBrowserViewNeedGetBack(CImageBrowserView& browser) {
    browser.dismissWithAnchorView(nullptr, 0, [] {});
}
