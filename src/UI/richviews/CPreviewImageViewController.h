#pragma once
// A screen that pages through a list of images given as images, as files, or as thumbnails
// with the address of each full image. A thumbnail's full image is downloaded into the
// screen's folder when its page is shown, and dropped again when the page leaves view (the
// file stays, so coming back loads it without a new download). A tap on a page closes the
// screen; closing cancels every download and dismisses the modal container it sits in.
//
// Download callbacks come on the manager's threads; they only pass their work on to the main
// queue, where entries and pages are touched.

#include <memory>
#include <string>
#include <vector>

#include "CPreviewImageAtt.h"
#include "CSimpleDownloadManager.h"
#include "CViewBaseViewController.h"
#include "CViewBrowser.h"

class CPreviewImageViewController : public CViewBaseViewController,
                                    public CViewBrowserDelegate,
                                    public CSimpleDownloadManagerDelegate {
public:
    static constexpr const char* kTitle = "图片查看";
    static constexpr const char* kBackText = "返回";
    static constexpr const char* kDefaultImage = "image_default.png";
    static constexpr const char* kCellIdentifier = "viewBroserCell";
    static constexpr double kBarDuration = 0.25;
    static constexpr double kBarSlideDuration = 0.5;
    static constexpr double kNavigationBarAlpha = 0.8;

    // A screen of the whole screen in the current orientation.
    CPreviewImageViewController();
    ~CPreviewImageViewController() override;

    std::string className() const override { return "CPreviewImageViewController"; }

    static std::shared_ptr<CPreviewImageViewController> initWithImages(
        const std::vector<std::shared_ptr<UIImage>>& images);
    // Each file loaded; one that does not load is left out.
    static std::shared_ptr<CPreviewImageViewController> initWithImagePaths(
        const std::vector<std::string>& paths);
    // Thumbnail files with the addresses of their full images, downloaded into the folder.
    static std::shared_ptr<CPreviewImageViewController> initWithThumbImagePath(
        const std::vector<std::string>& thumbImagePaths,
        const std::vector<std::string>& originImageURLs, const std::string& downloadSavePath);
    // One image by address: the default picture stands in until it is downloaded.
    static std::shared_ptr<CPreviewImageViewController> initWithImageURL(
        const std::string& imageURL, const std::string& downloadSavePath);

    void initPreviewImageAttsWithImages(const std::vector<std::shared_ptr<UIImage>>& images);
    void initPreviewImageAttsWithPaths(const std::vector<std::string>& paths);
    void initPreviewImageAttsWithThumbImageURL(const std::vector<std::string>& thumbImagePaths,
                                               const std::vector<std::string>& originImageURLs,
                                               const std::string& downloadSavePath);
    // The thumbnail (or the default picture) and size from the entry's files.
    static void updatePreviewImageAtt(CPreviewImageAtt& att);
    // Where the full image of an address is kept in the folder: the address's last
    // component when that is an ordinary file name, else the address's MD5.
    static std::string localFilePath(const std::string& folder, const std::string& address);

    const std::shared_ptr<CViewBrowser>& viewBrowser() const { return m_viewBrowser; }
    const std::vector<std::shared_ptr<CPreviewImageAtt>>& previewImageAtts() const {
        return m_previewImageAtts;
    }
    bool isHiddenNavigationBar() const { return m_isHiddenNavigationBar; }
    const std::string& savePath() const { return m_savePath; }
    bool downloadImageIfNeed() const { return m_downloadImageIfNeed; }
    void setDownloadImageIfNeed(bool download) { m_downloadImageIfNeed = download; }
    unsigned defaultSelectIndex() const { return m_defaultSelectIndex; }
    const std::shared_ptr<CSimpleDownloadManager>& sdm() const { return m_sdm; }

    void viewDidLoad() override;
    void createNavBar();
    void barLeftBtnClick(Object* sender) override;
    void closePreviewImageViewController();
    void hiddenNavBar(bool hidden, bool animated);

    // CViewBrowserDelegate.
    int numberOfViews(CViewBrowser& browser) override;
    std::shared_ptr<CViewBrowserCell> viewBrowserCellViewAtIndex(CViewBrowser& browser,
                                                                 int index) override;
    void viewBrowserDidShowViewAtIndex(CViewBrowser& browser, int index) override;
    void viewBrowserDidHideViewAtIndex(CViewBrowser& browser, int index) override;
    void viewBrowserClickViewAtIndex(CViewBrowser& browser, int index) override;
    void viewBrowserDidScrollToNewIndex(CViewBrowser& browser, int index) override;

    // CSimpleDownloadManagerDelegate (any thread).
    void simpleDownloadManagerDidStartDownload(CSimpleDownloadManager& manager,
                                               const CSimpleDownloadTaskTagPtr& tag) override;
    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& manager,
                                               const CSimpleDownloadTaskTagPtr& tag) override;
    void simpleDownloadManagerTagError(CSimpleDownloadManager& manager,
                                       const CSimpleDownloadTaskTagPtr& tag,
                                       const std::shared_ptr<NSError>& error) override;

    void deleteImageAtIndex(unsigned index);
    void deleteCurrentImage();
    // The page shown first; set before the view loads.
    void defaultSelectAtIndex(unsigned index) { m_defaultSelectIndex = index; }
    unsigned currentIndex() const;
    unsigned currentImageCount() const { return static_cast<unsigned>(m_previewImageAtts.size()); }

    // Hooks for subclasses.
    virtual bool closePreviewImageViewControllerWhenClickPreviewImage() { return true; }
    virtual void navBarSlidingAppearWhenClickPreviewImage(bool /*appear*/) {}
    virtual void didScrollToNewImageAtIndex(unsigned /*index*/) {}

    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return 26; }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override {
        return orientation != UIInterfaceOrientation::PortraitUpsideDown;
    }
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation,
                                                   double duration) override;

private:
    // The entry of a finished or failed download: the one at the attached index when it
    // still has that address, else the first with it.
    int entryIndexForTask(const CSimpleDownloadTaskTag& tag) const;
    // Loads the full image of the entry from the file into its page; false when it does not
    // load.
    bool loadFullImage(int index, const std::string& path);
    // Runs the block on the main queue while the screen lives and is open.
    void onMain(std::function<void(CPreviewImageViewController&)> block);
    void placeNavBar(bool hidden);

    std::shared_ptr<CViewBrowser> m_viewBrowser;
    std::vector<std::shared_ptr<CPreviewImageAtt>> m_previewImageAtts;
    bool m_isHiddenNavigationBar = false;
    std::string m_savePath;
    bool m_downloadImageIfNeed = false;
    unsigned m_defaultSelectIndex = 0;
    std::shared_ptr<CSimpleDownloadManager> m_sdm;
    // Set on the main thread when the first download is queued; read by the callbacks.
    std::weak_ptr<CPreviewImageViewController> m_weakSelf;
    bool m_closed = false;
};
