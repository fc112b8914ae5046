/*
 * Runs a paging image screen whose entries come from images, files, or thumbnails paired with full
 * image addresses. Each entry keeps a thumbnail and size for pages out of view, and a full image
 * only while its page is shown. Showing a page loads its full image from memory, from a file, or
 * from a download saved in m_savePath under localFilePath. Download callbacks find their entry
 * again by index and address through entryIndexForTask and run only on the main queue via onMain.
 * Closing sets m_closed, which stops queued callbacks and new downloads.
 */
#include "CPreviewImageViewController.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "CCustomNavigationBar.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "CPresentSwitchViewController.h"
#include "Digest.h"
#include "UIApplication.h"
#include "UIImageExtend.h"
#include "UIScreen.h"

namespace {

// Orientation codes 3 and 4 count as landscape; every other code counts as portrait.
bool previewIsLandscape(int orientation) {
    return orientation == 3 || orientation == 4;
}

// The screen's size in the current orientation.
CGRect previewScreenFrame() {
    // In landscape the width and height are swapped, so bounds of 320 × 480 give a frame of 480 ×
    // 320.
    CGSize size = UIScreen::mainScreen()->bounds().size;
    if (previewIsLandscape(CViewBaseViewController::getCurrentOrientation()))
        size = CGSizeMake(size.height, size.width);
    return CGRectMake(0, 0, size.width, size.height);
}

std::shared_ptr<UIImage> previewDefaultImage() {
    return UIImage::imageNamed(CPreviewImageViewController::kDefaultImage);
}

// A null image or one of zero area counts as no image, which is how files that exist but do not
// decode are rejected.
bool previewHasPixels(const std::shared_ptr<UIImage>& image) {
    return image && image->size().width > 0 && image->size().height > 0;
}

}  // namespace

CPreviewImageViewController::CPreviewImageViewController()
    : CViewBaseViewController(previewScreenFrame()) {}

// Pending downloads are cancelled so that none of them outlives the screen.
CPreviewImageViewController::~CPreviewImageViewController() {
    if (m_sdm) m_sdm->cancelAllDownloadTask();
}

std::shared_ptr<CPreviewImageViewController> CPreviewImageViewController::initWithImages(
    const std::vector<std::shared_ptr<UIImage>>& images) {
    auto screen = std::make_shared<CPreviewImageViewController>();
    screen->initPreviewImageAttsWithImages(images);
    return screen;
}

std::shared_ptr<CPreviewImageViewController> CPreviewImageViewController::initWithImagePaths(
    const std::vector<std::string>& paths) {
    // Files that do not load are dropped, so entry indices may not match positions in the path
    // list.
    std::vector<std::shared_ptr<UIImage>> images;
    for (const auto& path : paths)
        if (auto image = UIImage::imageWithContentsOfFile(path)) images.push_back(image);
    return initWithImages(images);
}

std::shared_ptr<CPreviewImageViewController> CPreviewImageViewController::initWithThumbImagePath(
    const std::vector<std::string>& thumbImagePaths,
    const std::vector<std::string>& originImageURLs, const std::string& downloadSavePath) {
    auto screen = std::make_shared<CPreviewImageViewController>();
    screen->m_downloadImageIfNeed = true;
    screen->initPreviewImageAttsWithThumbImageURL(thumbImagePaths, originImageURLs,
                                                  downloadSavePath);
    return screen;
}

std::shared_ptr<CPreviewImageViewController> CPreviewImageViewController::initWithImageURL(
    const std::string& imageURL, const std::string& downloadSavePath) {
    auto screen = std::make_shared<CPreviewImageViewController>();
    screen->m_downloadImageIfNeed = true;
    // The single entry has an address but no image, so its first show reads the saved file or
    // starts a download.
    screen->m_savePath = downloadSavePath;
    auto att = std::make_shared<CPreviewImageAtt>();
    att->setOriginImagePath(imageURL);
    auto thumbnail = previewDefaultImage();
    att->setThumbnail(thumbnail);
    att->setSize(thumbnail->size());
    screen->m_previewImageAtts.push_back(att);
    return screen;
}

void CPreviewImageViewController::initPreviewImageAttsWithImages(
    const std::vector<std::shared_ptr<UIImage>>& images) {
    for (const auto& image : images) {
        if (!image) continue;
        auto att = std::make_shared<CPreviewImageAtt>();
        att->setImage(image);
        att->setSize(image->size());
        m_previewImageAtts.push_back(att);
    }
}

// These entries have no thumbnail path, so updatePreviewImageAtt takes its full-file branch.
void CPreviewImageViewController::initPreviewImageAttsWithPaths(
    const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        auto att = std::make_shared<CPreviewImageAtt>();
        att->setOriginImagePath(path);
        updatePreviewImageAtt(*att);
        m_previewImageAtts.push_back(att);
    }
}

void CPreviewImageViewController::initPreviewImageAttsWithThumbImageURL(
    const std::vector<std::string>& thumbImagePaths,
    const std::vector<std::string>& originImageURLs, const std::string& downloadSavePath) {
    m_savePath = downloadSavePath;
    // The count follows the thumbnails; a thumbnail with no address at its position keeps an empty
    // address, and its page never loads a full image.
    for (size_t i = 0; i < thumbImagePaths.size(); ++i) {
        auto att = std::make_shared<CPreviewImageAtt>();
        att->setThumbImagePath(thumbImagePaths[i]);
        if (i < originImageURLs.size()) att->setOriginImagePath(originImageURLs[i]);
        updatePreviewImageAtt(*att);
        m_previewImageAtts.push_back(att);
    }
}

// Handles three cases in order: a thumbnail path gives that file or the default picture; otherwise
// a full file that decodes gives a reduced thumbnail but is not kept; otherwise the default
// picture becomes the entry's image.
void CPreviewImageViewController::updatePreviewImageAtt(CPreviewImageAtt& att) {
    if (!att.thumbImagePath().empty()) {
        std::shared_ptr<UIImage> thumbnail;
        if (CFileHelper::isFileExist(att.thumbImagePath()))
            thumbnail = UIImage::imageWithContentsOfFile(att.thumbImagePath());
        // A file that is there but does not decode is as good as missing.
        if (!previewHasPixels(thumbnail)) thumbnail = previewDefaultImage();
        att.setThumbnail(thumbnail);
        att.setSize(thumbnail->size());
        return;
    }
    if (att.originImagePath().empty()) return;
    std::shared_ptr<UIImage> full;
    if (CFileHelper::isFileExist(att.originImagePath()))
        full = UIImage::imageWithContentsOfFile(att.originImagePath());
    if (previewHasPixels(full)) {
        const CGSize size = full->size();
        // Fits into a quarter of the size, at least 40 per side: 1000 × 800 fits 250 × 200, and
        // 100 × 60 fits 40 × 40.
        auto thumbnail = UIImageExtend::imageFromImageScaledToFitSize(
            full, CGSizeMake(std::max<CGFloat>(size.width / 4, 40),
                             std::max<CGFloat>(size.height / 4, 40)));
        att.setThumbnail(thumbnail);
        att.setSize(thumbnail ? thumbnail->size() : size);
        return;
    }
    // Stored as the image rather than as a thumbnail, so hiding the page keeps it.
    auto fallback = previewDefaultImage();
    att.setImage(fallback);
    att.setSize(fallback->size());
}

// An address ending in "/cat.jpg" gives "cat.jpg". An address ending in "/" has an empty last
// component and gives the MD5 of the whole address with no extension.
std::string CPreviewImageViewController::localFilePath(const std::string& folder,
                                                       const std::string& address) {
    const size_t slash = address.find_last_of('/');
    std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
    // Names that are empty, "." or "..", or that contain a backslash or NUL, are replaced by a
    // hash.
    const bool ordinary = !name.empty() && name != "." && name != ".." &&
                          name.find('\\') == std::string::npos &&
                          name.find('\0') == std::string::npos;
    if (!ordinary) {
        // Keep an extension only when it is plainly one (letters and digits, short).
        std::string extension;
        const size_t dot = name.find_last_of('.');
        // The extension is kept only with 1 to 5 letters or digits after the last dot: "a\b.png"
        // keeps ".png", while "x.tar-gz" keeps none.
        if (dot != std::string::npos && dot + 1 < name.size() && name.size() - dot - 1 <= 5 &&
            std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end(),
                        [](unsigned char c) { return std::isalnum(c) != 0; }))
            extension = name.substr(dot);
        name = md5Hex(std::string_view(address)) + extension;
    }
    return (std::filesystem::path(folder) / name).string();
}

// The browser gets a frame from the root's size oriented by the current orientation, is added
// below the navigation bar so the bar covers the pages, and is reloaded before the default page is
// selected, so that index exists when it is selected.
void CPreviewImageViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavBar();
    UIApplication::sharedApplication()->setStatusBarHidden(true, UIStatusBarAnimation::Fade);
    auto root = view();
    root->setBackgroundColor(UIColor::whiteColor());
    const unsigned flexible = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    root->setAutoresizingMask(flexible);
    const CGSize size = root->bounds().size;
    const CGFloat shorter = std::min(size.width, size.height);
    const CGFloat longer = std::max(size.width, size.height);
    const bool landscape = previewIsLandscape(getCurrentOrientation());
    const CGRect frame =
        landscape ? CGRectMake(0, 0, longer, shorter) : CGRectMake(0, 0, shorter, longer);
    if (_navBar) _navBar->setAlpha(kNavigationBarAlpha);
    // m_isHiddenNavigationBar starts false, so this call does act: it hides the status bar and
    // moves the bar above the top with no animation.
    hiddenNavBar(true, false);
    m_viewBrowser = std::make_shared<CViewBrowser>(frame);
    m_viewBrowser->setDelegate(std::dynamic_pointer_cast<CPreviewImageViewController>(self()));
    m_viewBrowser->setAutoresizingMask(flexible);
    if (_navBar)
        root->insertSubviewBelow(m_viewBrowser, _navBar.get());
    else
        root->addSubview(m_viewBrowser);
    m_viewBrowser->reloadView();
    m_viewBrowser->selectCellAtIndex(static_cast<int>(m_defaultSelectIndex));
}

void CPreviewImageViewController::createNavBar() {
    createNavigationBar(Value(kTitle), std::string(kBackText), std::string());
}

void CPreviewImageViewController::barLeftBtnClick(Object*) {
    closePreviewImageViewController();
}

// The guard makes repeated closes do nothing. Setting m_closed also stops queued onMain blocks and
// new downloads.
void CPreviewImageViewController::closePreviewImageViewController() {
    if (m_closed) return;
    m_closed = true;
    if (m_sdm) m_sdm->cancelAllDownloadTask();
    CPresentSwitchViewController::setCurrentHiddenStatusBar(false);
    CPresentSwitchViewController::dismissCurrentViewComplete([] {});
}

// When hidden, the bar sits exactly one bar height above the view's top edge; when shown, it sits
// at VclContentStartY().
void CPreviewImageViewController::placeNavBar(bool hidden) {
    if (!_navBar) return;
    CGRect frame = _navBar->frame();
    frame.origin.y = hidden ? view()->bounds().origin.y - frame.size.height : VclContentStartY();
    _navBar->setFrame(frame);
}

void CPreviewImageViewController::hiddenNavBar(bool hidden, bool animated) {
    // Returns at once when the bar is already in the requested state, so a repeat call starts no
    // second animation.
    if (hidden == m_isHiddenNavigationBar) return;
    m_isHiddenNavigationBar = hidden;
    CPresentSwitchViewController::setCurrentHiddenStatusBar(hidden);
    if (!animated) {
        placeNavBar(hidden);
        return;
    }
    auto root = view();
    // Touches are blocked while the bar moves. They are re-enabled through a weak reference, so a
    // view that has gone away is simply skipped.
    root->setUserInteractionEnabled(false);
    std::weak_ptr<UIView> weakRoot = root;
    UIView::animateWithDuration(
        kBarDuration, [this, hidden] { placeNavBar(hidden); },
        [weakRoot](bool) {
            if (auto shown = weakRoot.lock()) shown->setUserInteractionEnabled(true);
        });
}

int CPreviewImageViewController::numberOfViews(CViewBrowser&) {
    return static_cast<int>(m_previewImageAtts.size());
}

std::shared_ptr<CViewBrowserCell> CPreviewImageViewController::viewBrowserCellViewAtIndex(
    CViewBrowser&, int index) {
    // A fresh cell is made on every call; an index out of range gets an empty one.
    auto cell = std::make_shared<CViewBrowserCell>(0, kCellIdentifier);
    if (index < 0 || index >= static_cast<int>(m_previewImageAtts.size())) return cell;
    const auto& att = m_previewImageAtts[static_cast<size_t>(index)];
    cell->setImageOriginalSize(att->size());
    // The full image is preferred, then the thumbnail, then the default picture.
    std::shared_ptr<UIImage> image = att->image() ? att->image() : att->thumbnail();
    if (!image) image = previewDefaultImage();
    cell->imageView()->setImage(image);
    return cell;
}

// The index must be in range; viewBrowserDidShowViewAtIndex checks this before calling, and
// entryIndexForTask only returns valid indices or -1.
bool CPreviewImageViewController::loadFullImage(int index, const std::string& path) {
    auto image = UIImage::imageWithContentsOfFile(path);
    if (!previewHasPixels(image)) return false;
    const auto& att = m_previewImageAtts[static_cast<size_t>(index)];
    att->setImage(image);
    att->setSize(image->size());
    if (m_viewBrowser) m_viewBrowser->updateCellAtIndex(index, image, image->size());
    return true;
}

// Tries these in order: an image already held is refreshed; an entry with no address does nothing;
// local mode reads the file; download mode reads the saved file, or else queues a download tagged
// with the page index.
void CPreviewImageViewController::viewBrowserDidShowViewAtIndex(CViewBrowser& browser, int index) {
    if (index < 0 || index >= static_cast<int>(m_previewImageAtts.size())) return;
    const auto att = m_previewImageAtts[static_cast<size_t>(index)];
    if (att->image()) {
        att->setSize(att->image()->size());
        browser.updateCellAtIndex(index, att->image(), att->size());
        return;
    }
    if (att->originImagePath().empty()) return;
    if (!m_downloadImageIfNeed) {
        if (CFileHelper::isFileExist(att->originImagePath()))
            loadFullImage(index, att->originImagePath());
        return;
    }
    const std::string local = localFilePath(m_savePath, att->originImagePath());
    if (CFileHelper::isFileExist(local)) {
        // A file that does not decode keeps the thumbnail rather than downloading again.
        loadFullImage(index, local);
        return;
    }
    if (m_closed) return;
    if (!m_sdm) {
        // m_weakSelf is set before the manager exists so that the first callback can already reach
        // the screen through onMain.
        m_weakSelf = std::dynamic_pointer_cast<CPreviewImageViewController>(self());
        m_sdm = std::make_shared<CSimpleDownloadManager>();
        m_sdm->initDownloadQueue(std::weak_ptr<CSimpleDownloadManagerDelegate>(m_weakSelf.lock()));
    }
    // A page shown again while its download is running does not queue a second task.
    if (m_sdm->isContainDownloadURL(att->originImagePath())) return;
    m_sdm->addDownloadTask(att->originImagePath(), local, Value(index));
}

// The full image is dropped only when a thumbnail exists to fall back on. Entries built from
// images or from the default picture have no thumbnail and keep their image.
void CPreviewImageViewController::viewBrowserDidHideViewAtIndex(CViewBrowser& browser, int index) {
    if (index < 0 || index >= static_cast<int>(m_previewImageAtts.size())) return;
    const auto& att = m_previewImageAtts[static_cast<size_t>(index)];
    if (att->thumbnail()) {
        // Only the page in view holds its full image.
        att->setImage(nullptr);
        att->setSize(att->thumbnail()->size());
        browser.updateCellAtIndex(index, att->thumbnail(), att->size());
        return;
    }
    if (att->image()) browser.updateCellAtIndex(index, att->image(), att->size());
}

void CPreviewImageViewController::viewBrowserClickViewAtIndex(CViewBrowser&, int) {
    if (closePreviewImageViewControllerWhenClickPreviewImage()) {
        closePreviewImageViewController();
        return;
    }
    // The flag is flipped before the animation, so a later hiddenNavBar call sees the new state.
    const bool hidden = !m_isHiddenNavigationBar;
    m_isHiddenNavigationBar = hidden;
    auto root = view();
    root->setUserInteractionEnabled(false);
    std::weak_ptr<UIView> weakRoot = root;
    UIView::animateWithDuration(
        kBarSlideDuration,
        [this, hidden] {
            CPresentSwitchViewController::setCurrentHiddenStatusBar(hidden);
            placeNavBar(hidden);
            navBarSlidingAppearWhenClickPreviewImage(!hidden);
        },
        [weakRoot](bool) {
            if (auto shown = weakRoot.lock()) shown->setUserInteractionEnabled(true);
        });
}

void CPreviewImageViewController::viewBrowserDidScrollToNewIndex(CViewBrowser&, int index) {
    // Negative indices are ignored.
    if (index >= 0) didScrollToNewImageAtIndex(static_cast<unsigned>(index));
}

void CPreviewImageViewController::onMain(std::function<void(CPreviewImageViewController&)> block) {
    // Weak, so a queued block does not keep the screen alive. m_closed is checked on the main
    // thread when the block runs, so work queued before a close still does nothing.
    std::weak_ptr<CPreviewImageViewController> weak = m_weakSelf;
    dispatchMainQueueAsync([weak, block = std::move(block)] {
        auto screen = weak.lock();
        if (screen && !screen->m_closed) block(*screen);
    });
}

// For example, if a task was tagged 3 and an earlier page was deleted, entry 3 now has another
// address. The scan then finds the entry's new position, or returns -1 if the entry was deleted.
int CPreviewImageViewController::entryIndexForTask(const CSimpleDownloadTaskTag& tag) const {
    const Value& attachment = tag.attachment();
    const int count = static_cast<int>(m_previewImageAtts.size());
    if (attachment.isNumber()) {
        const int index = attachment.intValue();
        if (index >= 0 && index < count &&
            m_previewImageAtts[static_cast<size_t>(index)]->originImagePath() == tag.URL())
            return index;
    }
    // Pages were deleted meanwhile: the entry is found by its address.
    for (int i = 0; i < count; ++i)
        if (m_previewImageAtts[static_cast<size_t>(i)]->originImagePath() == tag.URL()) return i;
    return -1;
}

void CPreviewImageViewController::simpleDownloadManagerDidStartDownload(
    CSimpleDownloadManager&, const CSimpleDownloadTaskTagPtr& tag) {
    onMain([tag](CPreviewImageViewController& screen) {
        const int index = screen.entryIndexForTask(*tag);
        if (index >= 0 && screen.m_viewBrowser)
            screen.m_viewBrowser->enableActivityIndicatorAtIndex(index);
    });
}

void CPreviewImageViewController::simpleDownloadManagerFinishedDownload(
    CSimpleDownloadManager&, const CSimpleDownloadTaskTagPtr& tag) {
    onMain([tag](CPreviewImageViewController& screen) {
        const int index = screen.entryIndexForTask(*tag);
        if (index < 0 || !screen.m_viewBrowser) return;
        screen.m_viewBrowser->disableActivityIndicatorAtIndex(index);
        // A page out of view picks the file up when it is shown again.
        if (static_cast<unsigned>(index) == screen.m_viewBrowser->currentIndex())
            screen.loadFullImage(index, tag->filePath());
    });
}

void CPreviewImageViewController::simpleDownloadManagerTagError(
    CSimpleDownloadManager&, const CSimpleDownloadTaskTagPtr& tag,
    const std::shared_ptr<NSError>&) {
    // The page keeps its thumbnail; showing it again starts a new download.
    onMain([tag](CPreviewImageViewController& screen) {
        const int index = screen.entryIndexForTask(*tag);
        if (index >= 0 && screen.m_viewBrowser)
            screen.m_viewBrowser->disableActivityIndicatorAtIndex(index);
    });
}

// Downloads still running keep their old index tags; entryIndexForTask finds the entries again by
// address.
void CPreviewImageViewController::deleteImageAtIndex(unsigned index) {
    if (index >= m_previewImageAtts.size()) return;
    m_previewImageAtts.erase(m_previewImageAtts.begin() + index);
    if (m_viewBrowser) m_viewBrowser->deleteCellAtIndex(static_cast<int>(index));
}

void CPreviewImageViewController::deleteCurrentImage() {
    deleteImageAtIndex(currentIndex());
}

unsigned CPreviewImageViewController::currentIndex() const {
    // Returns 0 until the view has loaded and the browser exists.
    return m_viewBrowser ? m_viewBrowser->currentIndex() : 0;
}

void CPreviewImageViewController::willAnimateRotationToInterfaceOrientation(
    UIInterfaceOrientation orientation, double duration) {
    CViewBaseViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    // The browser is told the new orientation so it can lay its pages out again.
    if (m_viewBrowser) m_viewBrowser->resetViewContentLocation(orientation);
}
