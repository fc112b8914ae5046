/*
 * Shows an image control's pictures as a collection of thumbnails and keeps one state and one path
 * per address, both vectors guarded by m_stateMutex and resized together only by
 * rebuildThumbnails. Load turns each address into a store path and hands it to downloadImage,
 * which resolves device pictures through the delegate, reuses files already on disk or queues a
 * download tagged with the picture's index. Download callbacks pass through isCurrentTask and
 * setDownloadImageWithStatus, which records the state under the lock and refreshes the thumbnail
 * and browser page on the main thread. Tapping a thumbnail opens the browser, which reads its
 * pages through pageImageAtIndex.
 */
#include "CImageRT.h"

#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "FileManager.h"
#include "UIApplication.h"
#include "UIGestureRecognizer.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIWindow.h"

namespace {

// Fill modes handed to UIImageExtend::imageFromImage: pictures read from their path use the
// aspect-fill one, and the bundled default and error pictures use the fit one.
constexpr int kImageRTFillAspectFillCentred = 5;
constexpr int kImageRTFillFitCentred = 2;

std::string imageRTLastComponent(const std::string& url) {
    const auto slash = url.find_last_of('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// A name counts as a file name only when CFileHelper::localFileName yields a value for it.
bool imageRTIsFileName(const std::string& name) {
    return CFileHelper::localFileName(name).has_value();
}

// Cuts the last ".png" and everything after it before the bundle lookup, so "image_error.png" is
// looked up as "image_error"; a name without ".png" passes unchanged.
std::shared_ptr<UIImage> imageRTBundleImage(const char* name) {
    std::string base = name;
    if (const auto dot = base.rfind(".png"); dot != std::string::npos) base.erase(dot);
    return UIImage::imageNamed(base);
}

}  // namespace

// The data source and delegate are left unset here; didCreate sets them from sharedSelf.
CImageRT::CImageRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                   std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(frame, std::move(attribute), std::move(ctrldelegate)),
      m_downloads(std::make_shared<CSimpleDownloadManager>()) {
    m_content = CreateTitleWithType(kTitleAbove);
    m_layout = std::make_shared<UICollectionViewFlowLayout>();
    m_layout->setMinimumInteritemSpacing(kSpacing);
    m_layout->setMinimumLineSpacing(kSpacing);
    m_thumbnails = std::make_shared<UICollectionView>(m_content, m_layout);
    // Declares item selection as the only optional delegate call this control answers.
    UICollectionViewDelegate::setResponds({UICollectionViewDelegateOp::DidSelectItem});
    m_thumbnails->setBackgroundColor(UIColor::clearColor());
    m_thumbnails->setScrollEnabled(false);
    m_thumbnails->registerClass<CImageThumbnailCell>(kCellIdentifier);
    addSubview(m_thumbnails);
    // A finger's tap selects the thumbnail under it, as the collection does for code.
    auto tap = std::make_shared<UITapGestureRecognizer>(this, [this](UIGestureRecognizer& r) {
        const CGPoint point = r.locationInView(m_thumbnails.get());
        if (const auto path = m_thumbnails->indexPathForItemAtPoint(point))
            m_thumbnails->tapItem(*path);
    });
    m_thumbnails->addGestureRecognizer(tap);
    // Sizes the content and fills one default state per address before any row is shown.
    rebuildThumbnails();
}

// Cancels every task still queued in this control's manager.
CImageRT::~CImageRT() {
    m_downloads->cancelAllDownloadTask();
}

void CImageRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    const auto self = sharedSelf();
    // The collection view gets this control as both data source and delegate, then reloads so it
    // reads the states rebuildThumbnails prepared.
    m_thumbnails->setDataSource(self);
    m_thumbnails->setDelegate(self);
    m_thumbnails->reloadData();
}

std::shared_ptr<CImageRTAtt> CImageRT::att() const {
    return std::dynamic_pointer_cast<CImageRTAtt>(m_att());
}

std::shared_ptr<CImageRT> CImageRT::sharedSelf() {
    return std::dynamic_pointer_cast<CImageRT>(sharedCtrl());
}

// Worked numbers: count 1 at width 300 with no "w"/"h" gives 300 × 150 and height 150, and a "w"
// of 400 is capped at 300. Count 4 at width 310 gives squares of (310 − 10)/3 = 100 in (4 + 2)/3 =
// 2 rows, so the height is 2·100 + 5 = 205. Count 0 returns a zero size and height 0.
// contentHeight may be null.
CGSize CImageRT::thumbnailSizeFor(size_t count, CGFloat width, float wantedWidth,
                                  float wantedHeight, CGFloat* contentHeight) {
    CGSize size = CGSizeZero;
    CGFloat height = 0;
    if (count == 1) {
        // A side the definition leaves out (or gives as 0 or less) follows the default shape,
        // so that giving only "w" or only "h" never leaves the picture without width or height.
        const CGFloat w = wantedWidth > 0 ? std::min<CGFloat>(width, wantedWidth) : width;
        size = CGSizeMake(w, wantedHeight > 0 ? wantedHeight : w / 2);
        height = size.height;
    } else if (count > 1) {
        const CGFloat side = (width - 2 * kSpacing) / 3;
        size = CGSizeMake(side, side);
        // Integer division rounds up: 3 pictures make 1 row, and 4 make 2.
        const auto rows = static_cast<CGFloat>((count + 2) / 3);
        height = rows * side + (rows - 1) * kSpacing;
    }
    if (contentHeight) *contentHeight = height;
    return size;
}

void CImageRT::rebuildThumbnails() {
    const auto image = att();
    const RTTextList urls = image ? image->m_arImageUrls() : RTTextList{};
    CGFloat height = 0;
    m_thumbnailSize =
        thumbnailSizeFor(urls.size(), m_content.size.width, image ? image->m_nWidth() : 0,
                         image ? image->m_nHeight() : 0, &height);
    // A zero size (no addresses) is not given to the layout, which keeps its previous item size.
    if (m_thumbnailSize.width > 0 && m_thumbnailSize.height > 0)
        m_layout->setItemSize(m_thumbnailSize);
    m_content.size.height = height;
    setContentFrame(m_content);
    {
        // Both vectors get exactly one entry per address under the lock. Every later access
        // indexes within this length, and a task started for the earlier addresses matches
        // isCurrentTask again only if Load gives the same index the same path.
        std::lock_guard lock(m_stateMutex);
        m_arImagePaths.assign(urls.size(), kDefaultImage);
        m_arImageParams.assign(
            urls.size(), *CImageDownloadParam::parmWithStatus(CImageDownloadParam::kAvailable, 1));
    }
    m_thumbnails->setFrame(m_content);
    CGRect bounds = frame();
    // The control's height becomes the content's bottom plus the height of marginSizeForContent.
    bounds.size.height = CGRectGetMaxY(m_content) + marginSizeForContent().height;
    setFrame(bounds);
}

void CImageRT::Load() {
    const auto image = att();
    if (!image) return;
    // Set before the loop, so a later SetText knows to load the new addresses too.
    m_loaded = true;
    m_thumbnails->reloadData();
    const RTTextList urls = image->m_arImageUrls();
    // An absent store path counts as no folder.
    const std::string folder = image->m_szStorepath().value_or("");
    for (size_t i = 0; i < urls.size(); ++i) {
        const std::string name = imageRTLastComponent(urls[i]);
        if (!imageRTIsFileName(name)) {
            // No file can be named after this address; it never leaves its folder.
            setDownloadImageWithStatus(CImageDownloadParam::kFailed, kErrorImage, i);
            continue;
        }
        const bool local = urls[i].find(kLocalImagePrefix) != std::string::npos;
        if (folder.empty() && !local) {
            // No folder to keep it in (a page shown without a user folder): a bare name
            // would land in the process's working folder, so the picture is not fetched.
            setDownloadImageWithStatus(CImageDownloadParam::kFailed, kErrorImage, i);
            continue;
        }
        // Joins with exactly one slash: "/m" or "/m/" with "a.png" both give "/m/a.png". A device
        // picture with no folder keeps an empty path.
        const std::string path = folder.empty()         ? std::string()
                                 : folder.back() == '/' ? folder + name
                                                        : folder + "/" + name;
        if (!path.empty()) {
            std::lock_guard lock(m_stateMutex);
            // Only a non-empty path replaces the default entry, and the bound check keeps the
            // index within the states.
            if (i < m_arImagePaths.size()) m_arImagePaths[i] = path;
        }
        downloadImage(urls[i], path, i);
    }
}

void CImageRT::downloadImage(const std::string& url, const std::string& storePath, size_t index) {
    if (url.empty()) return;
    const auto image = att();
    // Device pictures are never downloaded. If the address is still one of the control's and the
    // delegate answers SearchLocalImagePath with a path, that path becomes available; with no
    // answer or no match the state is left as it was.
    if (url.find(kLocalImagePrefix) != std::string::npos) {
        if (!image) return;
        const RTTextList urls = image->m_arImageUrls();
        if (std::find(urls.begin(), urls.end(), url) == urls.end()) return;
        const auto receiver = std::dynamic_pointer_cast<CImageRTDelegate>(m_delegate().lock());
        if (!receiver || !receiver->responds(CImageRTDelegateOp::SearchLocalImagePath)) return;
        if (const auto found = receiver->SearchLocalImagePath(imageRTLastComponent(url)))
            setDownloadImageWithStatus(CImageDownloadParam::kAvailable, found, index);
        return;
    }
    // An empty base names no file: nothing is fetched into the working folder.
    if (storePath.empty()) return;
    // A file already at the store path is shown as it is, with no new download.
    if (FileManager::fileExists(storePath)) {
        setDownloadImageWithStatus(CImageDownloadParam::kAvailable, storePath, index);
        return;
    }
    m_downloads->initDownloadQueue(sharedSelf());
    {
        // The picture is marked loading at rate 0 before its task is queued, so no callback of
        // that task can come before this mark and be overwritten by it.
        std::lock_guard lock(m_stateMutex);
        if (index < m_arImageParams.size())
            m_arImageParams[index] =
                *CImageDownloadParam::parmWithStatus(CImageDownloadParam::kLoading, 0);
    }
    // The picture's index travels as the task's attachment; isCurrentTask and the callbacks read
    // it back.
    m_downloads->addDownloadTask(url, storePath, Value(static_cast<int64_t>(index)));
    reloadPictureViews(index);
}

// A missing path changes nothing, and an index past the states is ignored. Only the status and
// path change, and the rate stays as it was. The refresh goes to the main thread through a weak
// pointer, so a control destroyed in the meantime is skipped.
void CImageRT::setDownloadImageWithStatus(int status, const std::optional<std::string>& path,
                                          size_t index) {
    if (!path) return;
    {
        std::lock_guard lock(m_stateMutex);
        if (index >= m_arImageParams.size()) return;
        m_arImageParams[index].status = status;
        m_arImagePaths[index] = *path;
    }
    const std::weak_ptr<CImageRT> weak = sharedSelf();
    dispatchMainThread(false, [weak, index] {
        if (const auto control = weak.lock()) control->reloadPictureViews(index);
    });
}

void CImageRT::reloadPictureViews(size_t index) {
    {
        std::lock_guard lock(m_stateMutex);
        if (index >= m_arImageParams.size()) return;
    }
    // Rows are reloaded only once a data source is set in didCreate, and the browser page is
    // refreshed only while a browser exists.
    if (m_thumbnails->dataSource().lock())
        m_thumbnails->reloadItemsAtIndexPaths({NSIndexPath(0, static_cast<int>(index))});
    if (m_browser) m_browser->reloadImageAtIndex(static_cast<unsigned>(index));
}

void CImageRT::CancelRequest() {
    // The manager silences its tasks before cancelling them, so the pictures still loading
    // are turned into the error picture here.
    m_downloads->cancelAllDownloadTask();
    failLoadingPictures();
}

void CImageRT::failLoadingPictures() {
    size_t count = 0;
    {
        std::lock_guard lock(m_stateMutex);
        count = m_arImageParams.size();
    }
    // The lock is taken once per picture and released before setDownloadImageWithStatus, which
    // locks the same non-recursive mutex itself; holding it across that call would deadlock.
    for (size_t i = 0; i < count; ++i) {
        int status = -1;
        {
            std::lock_guard lock(m_stateMutex);
            if (i < m_arImageParams.size()) status = m_arImageParams[i].status;
        }
        // Only pictures not yet settled (status 0 or loading) become failed; available and failed
        // ones are kept.
        if (status == 0 || status == CImageDownloadParam::kLoading)
            setDownloadImageWithStatus(CImageDownloadParam::kFailed, std::string(kErrorImage), i);
    }
}

void CImageRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    // Tasks of the old addresses are cancelled before the states are rebuilt for the new ones.
    m_downloads->cancelAllDownloadTask();
    const CGFloat oldHeight = frame().size.height;
    rebuildThumbnails();
    // Only a control already loaded fetches the new addresses at once; otherwise Load is left to
    // its caller.
    if (m_loaded) {
        Load();
    }
    // The holder hears only of a real change: a height going from 160 to 215 reports 55.
    const CGFloat offset = frame().size.height - oldHeight;
    if (offset == 0) return;
    tellHolderSizeChange(offset);
}

// Returns copies under the lock, so callers can read them while callbacks write.
std::vector<CImageDownloadParam> CImageRT::imageParams() const {
    std::lock_guard lock(m_stateMutex);
    return m_arImageParams;
}

std::vector<std::string> CImageRT::imagePaths() const {
    std::lock_guard lock(m_stateMutex);
    return m_arImagePaths;
}

// ---- Collection view --------------------------------------------------------------------

int CImageRT::numberOfItemsInSection(UICollectionView& /*view*/, int /*section*/) {
    // The row count is the number of states, which equals the number of addresses.
    std::lock_guard lock(m_stateMutex);
    return static_cast<int>(m_arImageParams.size());
}

std::shared_ptr<UICollectionViewCell> CImageRT::cellForItemAtIndexPath(
    UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = std::static_pointer_cast<CImageThumbnailCell>(
        view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    int status = -1;
    std::string path;
    {
        // State and path are copied under the lock, and the images are built after it is released;
        // an index past the states returns the cell as dequeued.
        std::lock_guard lock(m_stateMutex);
        const auto index = static_cast<size_t>(indexPath.item());
        if (index >= m_arImageParams.size()) return cell;
        status = m_arImageParams[index].status;
        path = m_arImagePaths[index];
    }
    const CGSize size = cell->imageView()->bounds().size;
    // Available pictures are read from their path, failed ones show the bundled error picture, and
    // status 0 or loading shows the default picture with the spinner running. Any other status
    // leaves the cell as dequeued.
    switch (status) {
        case CImageDownloadParam::kAvailable:
            cell->imageView()->setImage(UIImageExtend::imageFromImage(
                UIImage::imageWithContentsOfFile(path), size, kImageRTFillAspectFillCentred));
            cell->indicatorView()->stopAnimating();
            break;
        case CImageDownloadParam::kFailed:
            cell->imageView()->setImage(UIImageExtend::imageFromImage(
                imageRTBundleImage(kErrorImage), size, kImageRTFillFitCentred));
            cell->indicatorView()->stopAnimating();
            break;
        case 0:
        case CImageDownloadParam::kLoading:
            cell->imageView()->setImage(UIImageExtend::imageFromImage(
                imageRTBundleImage(kDefaultImage), size, kImageRTFillFitCentred));
            cell->indicatorView()->startAnimating();
            break;
        default:
            break;
    }
    return cell;
}

// Reports status -1 for an index past the states, and then returns no image.
std::shared_ptr<UIImage> CImageRT::pageImageAtIndex(size_t index, int* status) const {
    int state = -1;
    std::string path;
    {
        std::lock_guard lock(m_stateMutex);
        if (index < m_arImageParams.size()) {
            state = m_arImageParams[index].status;
            path = m_arImagePaths[index];
        }
    }
    if (status) *status = state;
    switch (state) {
        case CImageDownloadParam::kAvailable:
            return UIImage::imageWithContentsOfFile(path);
        case CImageDownloadParam::kFailed:
            return imageRTBundleImage(kErrorImage);
        case 0:
        case CImageDownloadParam::kLoading:
            return imageRTBundleImage(kDefaultImage);
        default:
            return nullptr;
    }
}

void CImageRT::didSelectItemAtIndexPath(UICollectionView& view, const NSIndexPath& indexPath) {
    // The click event fires for every selection, before the index is checked.
    TriggerClickEvent();
    const auto index = static_cast<size_t>(indexPath.item());
    int status = -1;
    const auto image = pageImageAtIndex(index, &status);
    if (status < 0) return;
    // The browser is created once, sized to the key window or, without one, to this control, and
    // is kept until it is dismissed.
    if (!m_browser) {
        auto* window = UIApplication::sharedApplication()->keyWindow();
        m_browser = std::make_shared<CImageBrowserView>(window ? window->bounds() : bounds());
        m_browser->setDelegate(sharedSelf());
    }
    const auto cell =
        std::dynamic_pointer_cast<CImageThumbnailCell>(view.cellForItemAtIndexPath(indexPath));
    if (!cell) return;
    // The thumbnail is hidden while the browser opens from it and shown again in the completion;
    // the weak pointer leaves alone a cell that no longer exists.
    cell->setHidden(true);
    const std::weak_ptr<CImageThumbnailCell> weakCell = cell;
    m_browser->showWithAnchorView(cell->imageView().get(), image, static_cast<unsigned>(index),
                                  status == CImageDownloadParam::kAvailable
                                      ? kImageRTFillAspectFillCentred
                                      : kImageRTFillFitCentred,
                                  [weakCell] {
                                      if (const auto shown = weakCell.lock())
                                          shown->setHidden(false);
                                  });
}

// ---- Image browser ----------------------------------------------------------------------

unsigned CImageRT::numberOfImagesForImageBrowserView(CImageBrowserView& /*browser*/) {
    // The browser's page count is the same state count the collection uses.
    std::lock_guard lock(m_stateMutex);
    return static_cast<unsigned>(m_arImageParams.size());
}

std::shared_ptr<CImageBrowserViewCellInfo> CImageRT::imageBrowserViewCellInfoAtIndex(
    CImageBrowserView& /*browser*/, unsigned index) {
    auto info = std::make_shared<CImageBrowserViewCellInfo>();
    int status = -1;
    info->setImage(pageImageAtIndex(index, &status));
    // The browser shows a spinner for pictures of status 0 or loading.
    if (status == 0 || status == CImageDownloadParam::kLoading) info->setProcessing(true);
    return info;
}

void CImageRT::imageBrowserViewNeedGetBack(CImageBrowserView& browser) {
    const unsigned index = browser.curImageIndex();
    int status = -1;
    // Only the status is wanted here, to choose the fill mode of the closing animation.
    pageImageAtIndex(index, &status);
    const auto cell = std::dynamic_pointer_cast<CImageThumbnailCell>(
        m_thumbnails->cellForItemAtIndexPath(NSIndexPath(0, static_cast<int>(index))));
    if (cell) cell->setHidden(true);
    const std::weak_ptr<CImageThumbnailCell> weakCell = cell;
    const std::weak_ptr<CImageRT> weak = sharedSelf();
    // With no cell for that index, the browser is given a null anchor.
    browser.dismissWithAnchorView(cell ? cell->imageView().get() : nullptr,
                                  status == CImageDownloadParam::kAvailable
                                      ? kImageRTFillAspectFillCentred
                                      : kImageRTFillFitCentred,
                                  [weakCell, weak] {
                                      if (const auto shown = weakCell.lock())
                                          shown->setHidden(false);
                                      // Dropping the browser in the completion makes the next
                                      // selection build a new one.
                                      if (const auto control = weak.lock())
                                          control->m_browser.reset();
                                  });
}

// ---- Downloads --------------------------------------------------------------------------

bool CImageRT::isCurrentTask(const CSimpleDownloadTaskTagPtr& tag) const {
    // Compares the path stored at the attached index with the task's file path, so an index past
    // the states or a path replaced by a newer value makes the task stale. For example, after
    // SetText resets every path to the default name, an old task for index 2 no longer matches
    // unless Load gives index 2 that same path again.
    if (!tag) return false;
    const auto index = static_cast<size_t>(tag->attachment().intValue());
    std::lock_guard lock(m_stateMutex);
    return index < m_arImagePaths.size() && m_arImagePaths[index] == tag->filePath();
}

// A finished current task makes its file the picture shown at its index.
void CImageRT::simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& /*manager*/,
                                                     const CSimpleDownloadTaskTagPtr& tag) {
    if (!isCurrentTask(tag)) return;
    setDownloadImageWithStatus(CImageDownloadParam::kAvailable, tag->filePath(),
                               static_cast<size_t>(tag->attachment().intValue()));
}

// A failure shows the bundled error picture; the error itself is not read.
void CImageRT::simpleDownloadManagerTagError(CSimpleDownloadManager& /*manager*/,
                                             const CSimpleDownloadTaskTagPtr& tag,
                                             const std::shared_ptr<NSError>& /*error*/) {
    if (!isCurrentTask(tag)) return;
    setDownloadImageWithStatus(CImageDownloadParam::kFailed, std::string(kErrorImage),
                               static_cast<size_t>(tag->attachment().intValue()));
}

// Fails every picture still loading, not just the one of this task.
void CImageRT::simpleDownloadManagerCancelRequest(CSimpleDownloadManager& /*manager*/,
                                                  const CSimpleDownloadTaskTagPtr& tag) {
    // A task of an earlier list of addresses leaves the pictures of this one alone.
    if (!isCurrentTask(tag)) return;
    failLoadingPictures();
}
