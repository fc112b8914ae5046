#pragma once
// The image control of a form page: the pictures named by its addresses as one large
// thumbnail, or as square thumbnails three to a row. Pictures are downloaded into the
// form's media folder once and read from there afterwards; pictures taken on this device
// ("img://") are looked up through the form screen. A tap opens the full-screen browser.
//
// Download callbacks arrive on other threads: the per-picture states are stored at once under
// a lock and the thumbnails refreshed on the main thread. A new value rebuilds the states and
// the thumbnails for its addresses; nothing ever indexes past the states.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CImageBrowserView.h"
#include "CImageDownloadParam.h"
#include "CImageRTAtt.h"
#include "CImageRTDelegate.h"
#include "CImageThumbnailCell.h"
#include "CRichTextUnitCtrl.h"
#include "CSimpleDownloadManager.h"
#include "UICollectionView.h"
#include "UICollectionViewLayout.h"

class CImageRT : public CRichTextUnitCtrl,
                 public UICollectionViewDataSource,
                 public UICollectionViewDelegate,
                 public CImageBrowserViewDelegate,
                 public CSimpleDownloadManagerDelegate {
public:
    static constexpr const char* kCellIdentifier = "imageThumbnailCell";
    static constexpr const char* kDefaultImage = "image_default.png";
    static constexpr const char* kErrorImage = "image_error.png";
    static constexpr const char* kLocalImagePrefix = "img://";
    static constexpr CGFloat kSpacing = 5;

    CImageRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
             std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CImageRT() override;
    std::string className() const override { return "CImageRT"; }
    void didCreate() override;

    std::shared_ptr<CImageRTAtt> att() const;

    // The thumbnail size for the addresses in a content of that width, and the content's
    // height: none → 0; one → width × width/2 unless "w"/"h" are given (then the smaller of
    // the width and "w" by "h"; a side left out follows the default); more → squares of
    // (width − 10)/3 in rows of three.
    static CGSize thumbnailSizeFor(size_t count, CGFloat width, float wantedWidth,
                                   float wantedHeight, CGFloat* contentHeight);

    // Starts loading every picture (the form screen calls it once the store path is set).
    virtual void Load();
    // Whether Load has run.
    bool isLoaded() const { return m_loaded; }
    void downloadImage(const std::string& url, const std::string& storePath, size_t index);
    void setDownloadImageWithStatus(int status, const std::optional<std::string>& path,
                                    size_t index);
    void CancelRequest() override;
    void SetText(const std::optional<std::string>& text, int type) override;

    // Per picture, the state and the path (copies, taken under the lock).
    std::vector<CImageDownloadParam> imageParams() const;
    std::vector<std::string> imagePaths() const;

    const std::shared_ptr<UICollectionView>& imageThumbnailView() const { return m_thumbnails; }
    const std::shared_ptr<UICollectionViewFlowLayout>& imageThumbnailViewLayout() const {
        return m_layout;
    }
    CGSize imageThumbnailSize() const { return m_thumbnailSize; }
    const std::shared_ptr<CImageBrowserView>& imageBrowserView() const { return m_browser; }
    const std::shared_ptr<CSimpleDownloadManager>& m_manager() const { return m_downloads; }

    // ---- Collection view ----
    int numberOfItemsInSection(UICollectionView& view, int section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(
        UICollectionView& view, const NSIndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView& view, const NSIndexPath& indexPath) override;

    // ---- Image browser ----
    unsigned numberOfImagesForImageBrowserView(CImageBrowserView& browser) override;
    std::shared_ptr<CImageBrowserViewCellInfo> imageBrowserViewCellInfoAtIndex(
        CImageBrowserView& browser, unsigned index) override;
    void imageBrowserViewNeedGetBack(CImageBrowserView& browser) override;

    // ---- Downloads ----
    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& manager,
                                               const CSimpleDownloadTaskTagPtr& tag) override;
    void simpleDownloadManagerTagError(CSimpleDownloadManager& manager,
                                       const CSimpleDownloadTaskTagPtr& tag,
                                       const std::shared_ptr<NSError>& error) override;
    void simpleDownloadManagerCancelRequest(CSimpleDownloadManager& manager,
                                            const CSimpleDownloadTaskTagPtr& tag) override;

private:
    std::shared_ptr<CImageRT> sharedSelf();
    // Whether the task belongs to a picture of the current addresses.
    bool isCurrentTask(const CSimpleDownloadTaskTagPtr& tag) const;
    void failLoadingPictures();
    // Lays the thumbnails out for the current addresses and resets every picture's state.
    void rebuildThumbnails();
    std::shared_ptr<UIImage> pageImageAtIndex(size_t index, int* status) const;
    void reloadPictureViews(size_t index);

    std::shared_ptr<CSimpleDownloadManager> m_downloads;
    mutable std::mutex m_stateMutex;
    std::vector<std::string> m_arImagePaths;
    std::vector<CImageDownloadParam> m_arImageParams;
    std::shared_ptr<CImageBrowserView> m_browser;
    std::shared_ptr<UICollectionViewFlowLayout> m_layout;
    std::shared_ptr<UICollectionView> m_thumbnails;
    CGSize m_thumbnailSize{};
    CGRect m_content{};
    bool m_loaded = false;
};
