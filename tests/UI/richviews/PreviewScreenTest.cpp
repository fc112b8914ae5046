// The paging view browser and the image preview screen on the headless screen: pages built
// at once, deleted with the gap closed and laid out again on rotation; the screen filled from
// images, files or thumbnails with addresses whose full images come over real TCP from the
// loopback HTTP peer through the simple download manager, one download per address, files
// picked up again from the folder, failures that keep the thumbnail, and closing that
// cancels every download.

#include <gtest/gtest.h>

#include <filesystem>

#include "BrowserTestSupport.h"
#include "CCustomNavigationBar.h"
#include "CPresentSwitchViewController.h"
#include "CPreviewImageViewController.h"
#include "CRequestChannelPoolShell.h"
#include "Digest.h"
#include "HttpPeer.h"
#include "ImageBrowserViewController.h"
#include "UIImageExtend.h"

namespace fs = std::filesystem;

namespace {

// A delegate of the bare browser: pages of the given sizes, and a record of what it heard.
class PagesOwner : public CViewBrowserDelegate {
public:
    // The page count is the length of sizes, so each makeBrowser call decides how many pages the
    // browser asks for.
    int numberOfViews(CViewBrowser&) override { return static_cast<int>(sizes.size()); }
    std::shared_ptr<CViewBrowserCell> viewBrowserCellViewAtIndex(CViewBrowser&,
                                                                 int index) override {
        // A fresh cell for each index; sizes.at throws std::out_of_range if the browser ever asks
        // past the count, so such a request fails the test loudly instead of reading past the
        // vector.
        auto cell = std::make_shared<CViewBrowserCell>(0, "page");
        cell->setImageOriginalSize(sizes.at(static_cast<size_t>(index)));
        cell->setSzTag("page " + std::to_string(index));
        return cell;
    }
    // Each callback appends its word and the index, so tests can compare the exact order heard,
    // e.g. "show 1", "hide 0", "new 1" after one swipe.
    void viewBrowserDidShowViewAtIndex(CViewBrowser&, int index) override {
        log.push_back("show " + std::to_string(index));
    }
    void viewBrowserDidHideViewAtIndex(CViewBrowser&, int index) override {
        log.push_back("hide " + std::to_string(index));
    }
    void viewBrowserClickViewAtIndex(CViewBrowser&, int index) override {
        log.push_back("click " + std::to_string(index));
    }
    void viewBrowserDidScrollToNewIndex(CViewBrowser&, int index) override {
        log.push_back("new " + std::to_string(index));
    }
    // Returns an empty string when nothing was heard yet, so a comparison fails instead of
    // touching an empty vector's back.
    std::string last() const { return log.empty() ? "" : log.back(); }

    // Natural image size of each page, in page order; makeBrowser appends to it.
    std::vector<CGSize> sizes;
    // Every notice heard, oldest first; never cleared by the owner itself.
    std::vector<std::string> log;
};

// A preview screen that keeps itself open on a tap and slides its bar instead.
class SlidingPreviewScreen : public CPreviewImageViewController {
public:
    // Answering false keeps the screen open on a tap; the screen then slides its bar, which the
    // next override records.
    bool closePreviewImageViewControllerWhenClickPreviewImage() override { return false; }
    void navBarSlidingAppearWhenClickPreviewImage(bool appear) override {
        slides.push_back(appear);
    }
    // Records each page the screen reports, so a swipe to page 1 leaves {1}.
    void didScrollToNewImageAtIndex(unsigned index) override { pagedTo.push_back(index); }
    std::vector<bool> slides;
    std::vector<unsigned> pagedTo;
};

}  // namespace

// Each test gets its own request pool and run loop; the destructor stops them in the reverse order
// of starting.
class PreviewScreenTest : public BrowserTest {
protected:
    PreviewScreenTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
    }
    ~PreviewScreenTest() override {
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
    }
    // Closing any screen first cancels its downloads; the one-second wait lets the dismissal run
    // before the screen is dropped. The orientation is reset so no rotation carries into the next
    // test.
    void TearDown() override {
        if (screen) screen->closePreviewImageViewController();
        wait(1);
        screen.reset();
        CViewBaseViewController::setCurrentOrientation(0);
        BrowserTest::TearDown();
    }

    // Appends 640 × 480 pages to the owner's sizes, so a second call needs sizes cleared first. On
    // the 320-point-wide browser three pages give 3 × 320 = 960 of content.
    std::shared_ptr<CViewBrowser> makeBrowser(int pages) {
        for (int i = 0; i < pages; ++i) pagesOwner->sizes.push_back(CGSizeMake(640, 480));
        auto browser = std::make_shared<CViewBrowser>(CGRectMake(0, 0, 320, 480));
        browser->setDelegate(pagesOwner);
        root->view()->addSubview(browser);
        browser->reloadView();
        return browser;
    }
    // Presents the screen full screen in the modal container and lets the slide end.
    void present(std::shared_ptr<CPreviewImageViewController> made) {
        // Stored before presenting, so TearDown can still close the screen if a later assertion
        // stops the test.
        screen = std::move(made);
        auto modal = CPresentSwitchViewController::withFullScreen(screen);
        modal->presentFullScreenModalComplete(nullptr);
        wait(0.5);
        // An ASSERT here returns from this helper only; the caller keeps running, so tests that
        // rely on the browser check it again.
        ASSERT_TRUE(screen->viewBrowser());
    }
    std::string url(const std::string& path) const { return peer.baseURL() + path; }
    // Lets the main queue run until the condition holds (the downloads run for real).
    static bool until(const std::function<bool()>& condition) {
        // Returns whether the condition held within the limit, so callers ASSERT on it rather than
        // go on reading images that never arrived.
        return RunLoop::main().runUntil(condition, 10);
    }
    static Data bytesOf(const std::string& path) {
        // A failed read is flagged once and yields empty Data, so the scripted reply is empty
        // rather than the test crashing.
        auto data = FileManager::readFile(path);
        EXPECT_TRUE(data);
        return data ? *data : Data();
    }
    // The user swipes one page on.
    void swipeTo(unsigned index) {
        // The direction comes from comparing the target with the current page: a 60-point drag
        // toward it, a release velocity of ±2 and a target offset of width × index, e.g. 320 for
        // page 1 on a 320-wide page.
        auto scroll = screen->viewBrowser()->scrollView();
        const CGFloat width = scroll->frame().size.width;
        ASSERT_TRUE(scroll->beginDrag());
        scroll->dragTo(CGPointMake(
            scroll->contentOffset().x + (index > screen->currentIndex() ? 60 : -60), 0));
        scroll->endDrag(CGPointMake(index > screen->currentIndex() ? 2 : -2, 0),
                        CGPointMake(width * index, 0));
        // Three seconds lets the deceleration finish before the page is checked.
        wait(3);
        ASSERT_EQ(screen->currentIndex(), index);
    }

    // The loopback peer lives as long as the fixture, so every scripted reply outlasts the
    // screen's downloads.
    HttpPeer peer;
    // Held by the fixture so the browser's delegate stays valid for the whole test.
    std::shared_ptr<PagesOwner> pagesOwner = std::make_shared<PagesOwner>();
    std::shared_ptr<CPreviewImageViewController> screen;
};

TEST_F(PreviewScreenTest, AllPagesAreBuiltAtOnceAndPagingReportsThem) {
    auto browser = makeBrowser(3);
    // All three cells exist right after reload, not only the visible one; page 2 sits at 2 × 320 =
    // 640.
    EXPECT_EQ(browser->dicCellIndex().size(), 3u);
    EXPECT_DOUBLE_EQ(browser->scrollView()->contentSize().width, 960);
    EXPECT_DOUBLE_EQ(browser->cellAtIndex(2)->frame().origin.x, 640);
    EXPECT_EQ(pagesOwner->log, std::vector<std::string>{"show 0"});
    EXPECT_TRUE(browser->scrollView()->isPagingEnabled());

    // A 240-point leftward swipe from x 280 to x 40 moves one page on.
    HeadlessHost::swipe(CGPointMake(280, 240), CGPointMake(40, 240));
    wait(3);
    EXPECT_EQ(browser->currentIndex(), 1u);
    EXPECT_EQ(pagesOwner->log, (std::vector<std::string>{"show 0", "show 1", "hide 0", "new 1"}));
    HeadlessHost::tap(CGPointMake(160, 240));
    wait(0.5);
    EXPECT_EQ(pagesOwner->last(), "click 1");

    // An index past the end lands on the last page, 2.
    browser->selectCellAtIndex(9);
    EXPECT_EQ(browser->currentIndex(), 2u);
    EXPECT_EQ(pagesOwner->last(), "show 2");
}

TEST_F(PreviewScreenTest, DeletingAPageClosesTheGap) {
    // The last of three while it shows: page 1 shows again, two pages of content remain.
    auto browser = makeBrowser(3);
    // Page 1 is zoomed before the delete so its later zoom of 1 shows that the page shown again is
    // laid out afresh.
    browser->selectCellAtIndex(2);
    auto middle = browser->cellAtIndex(1);
    middle->scrollView()->setZoomScale(3);
    // Two pages remain, so the content shrinks to 2 × 320 = 640 and the surviving cell keeps its
    // identity under index 1.
    browser->deleteCellAtIndex(2);
    EXPECT_DOUBLE_EQ(browser->scrollView()->contentSize().width, 640);
    EXPECT_EQ(browser->currentIndex(), 1u);
    EXPECT_EQ(pagesOwner->last(), "show 1");
    EXPECT_DOUBLE_EQ(middle->scrollView()->zoomScale(), 1);
    EXPECT_EQ(browser->cellAtIndex(1), middle);
    EXPECT_FALSE(browser->cellAtIndex(2));
    browser->removeFromSuperview();

    // Page 0 of three: pages 1 and 2 move left and are stored under 0 and 1.
    pagesOwner->sizes.clear();
    // Sizes were cleared just before, so this browser has three pages again, not six.
    browser = makeBrowser(3);
    auto one = browser->cellAtIndex(1), two = browser->cellAtIndex(2);
    // Deleting the front page shifts the others down one index and one page width: page 1 to x 0,
    // page 2 to x 320.
    browser->deleteCellAtIndex(0);
    EXPECT_EQ(browser->cellAtIndex(0), one);
    EXPECT_EQ(browser->cellAtIndex(1), two);
    EXPECT_DOUBLE_EQ(one->frame().origin.x, 0);
    EXPECT_DOUBLE_EQ(two->frame().origin.x, 320);
    EXPECT_EQ(pagesOwner->last(), "show 0");
    // An index past the end removes nothing: the two deletes of index 0 that follow are what empty
    // the browser.
    browser->deleteCellAtIndex(5);
    browser->deleteCellAtIndex(0);
    browser->deleteCellAtIndex(0);
    EXPECT_TRUE(browser->dicCellIndex().empty());
    // With no pages left the content width is 0.
    EXPECT_DOUBLE_EQ(browser->scrollView()->contentSize().width, 0);
}

TEST_F(PreviewScreenTest, RotatingLaysThePagesOutAcrossAndKeepsThePage) {
    auto browser = makeBrowser(3);
    browser->selectCellAtIndex(1);
    // Landscape pages are 480 × 320, so three pages need 1440 across and page 1 sits at offset
    // 480.
    browser->resetViewContentLocation(UIInterfaceOrientation::LandscapeRight);
    EXPECT_DOUBLE_EQ(browser->scrollView()->contentSize().width, 1440);
    EXPECT_DOUBLE_EQ(browser->scrollView()->contentSize().height, 320);
    EXPECT_DOUBLE_EQ(browser->scrollView()->contentOffset().x, 480);
    EXPECT_EQ(browser->cellAtIndex(2)->frame(), CGRectMake(960, 0, 480, 320));
    // 640 × 480 fits 480 × 320 as 426.67 × 320.
    EXPECT_NEAR(browser->cellAtIndex(1)->imageView()->frame().size.width, 426.67, 0.01);
    browser->resetViewContentLocation(UIInterfaceOrientation::Portrait);
    EXPECT_EQ(browser->cellAtIndex(2)->frame(), CGRectMake(640, 0, 320, 480));
}

TEST_F(PreviewScreenTest, PagesFitTheirNaturalSizeAndZoom) {
    struct Case {
        CGSize natural;
        CGSize shown;
        double maximum;
    };
    // Smaller pictures keep their size; 2560 × 320 scales by 320 / 2560 to 320 × 40 and zooms up
    // to 8; 640 × 480 halves to 320 × 240 with zoom 4; a zero size stays zero.
    const Case cases[] = {{{100, 80}, {100, 80}, 4},
                          {{2560, 320}, {320, 40}, 8},
                          {{640, 480}, {320, 240}, 4},
                          {{0, 0}, {0, 0}, 4}};
    for (const auto& c : cases) {
        auto cell = std::make_shared<CViewBrowserCell>();
        cell->setFrame(CGRectMake(0, 0, 320, 480));
        cell->setImageOriginalSize(c.natural);
        cell->resetViewsFrame();
        EXPECT_DOUBLE_EQ(cell->imageView()->frame().size.width, c.shown.width);
        EXPECT_DOUBLE_EQ(cell->imageView()->frame().size.height, c.shown.height);
        EXPECT_DOUBLE_EQ(cell->imageView()->center().y, 240);
        EXPECT_DOUBLE_EQ(cell->scrollView()->maximumZoomScale(), c.maximum);
        EXPECT_DOUBLE_EQ(cell->activity()->center().x, 160);
        // The spinner runs once enabled and is stopped again by resetViews.
        cell->enableActivityIndicator();
        EXPECT_TRUE(cell->activity()->isAnimating());
        cell->resetViews();
        EXPECT_FALSE(cell->activity()->isAnimating());
    }
    // Zoomed wider than the page only, the image stays in the middle of the page's height.
    auto cell = std::make_shared<CViewBrowserCell>();
    cell->setFrame(CGRectMake(0, 0, 320, 480));
    cell->setImageOriginalSize(CGSizeMake(2560, 320));
    cell->resetViewsFrame();
    // At zoom 3 the wide picture is 320 × 3 = 960 across but only 40 × 3 = 120 high, so it stays
    // centred at y 240.
    ASSERT_TRUE(cell->scrollView()->pinch(3));
    wait(0.5);
    EXPECT_DOUBLE_EQ(cell->imageView()->frame().size.width, 960);
    EXPECT_DOUBLE_EQ(cell->imageView()->center().y, 240);

    // Laid out again with a smaller picture: back at zoom 1, the content is the page, and the
    // maximum zoom the wide picture gave is kept (only a maximum below 4 is raised).
    cell->setImageOriginalSize(CGSizeMake(100, 80));
    cell->resetViewsFrame();
    EXPECT_DOUBLE_EQ(cell->scrollView()->zoomScale(), 1);
    EXPECT_DOUBLE_EQ(cell->scrollView()->maximumZoomScale(), 8);
    EXPECT_EQ(cell->scrollView()->contentSize(), CGSizeMake(320, 480));
    // Centred at zoom 1: (320 − 100) / 2 = 110 and (480 − 80) / 2 = 200.
    EXPECT_EQ(cell->imageView()->frame(), CGRectMake(110, 200, 100, 80));
    // The page turned across: the content follows the page although the zoom stayed at 1.
    cell->setFrame(CGRectMake(0, 0, 480, 320));
    cell->resetViewsFrame();
    EXPECT_EQ(cell->scrollView()->contentSize(), CGSizeMake(480, 320));
    // Centred on the turned page: (480 − 100) / 2 = 190 and (320 − 80) / 2 = 120.
    EXPECT_EQ(cell->imageView()->frame(), CGRectMake(190, 120, 100, 80));
}

TEST_F(PreviewScreenTest, AtTheEndOfAZoomThePictureSettlesByWhichSideOverflows) {
    struct Case {
        const char* name;
        CGRect zoomed;        // the picture's frame when the fingers lift, on a 320 × 480 page
        UIEdgeInsets insets;  // the scroll view's afterwards
        CGPoint centre;       // the picture's afterwards
    };
    // Worked centres: when both sides overflow, the centre is the origin plus half the size, −50 +
    // 320 = 270 and −60 + 480 = 420, and the insets cancel the negative origin. Only wider gives x
    // −100 + 320 = 220 with y at 240. Only higher gives y −100 + 480 = 380 with x at 160.
    const Case cases[] = {
        {"smaller both ways: back in the middle, no insets",
         CGRectMake(10, 30, 100, 80),
         {},
         CGPointMake(160, 240)},
        {"larger both ways: the insets take back the offset", CGRectMake(-50, -60, 640, 960),
         UIEdgeInsets{60, 50, -60, -50}, CGPointMake(270, 420)},
        {"only wider: the middle of the page's height",
         CGRectMake(-100, 10, 640, 100),
         {},
         CGPointMake(220, 240)},
        {"only higher: the middle of the page's width",
         CGRectMake(10, -100, 100, 960),
         {},
         CGPointMake(160, 380)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = std::make_shared<CViewBrowserCell>();
        cell->setFrame(CGRectMake(0, 0, 320, 480));
        cell->setImageOriginalSize(CGSizeMake(100, 80));
        cell->resetViewsFrame();
        auto& scroll = *cell->scrollView();
        // Non-zero insets are set first, so the check proves that starting a zoom clears them.
        scroll.setContentInset(UIEdgeInsets{7, 7, 7, 7});
        cell->scrollViewWillBeginZooming(scroll, cell->imageView().get());
        EXPECT_EQ(scroll.contentInset(), UIEdgeInsets{}) << "zooming starts without insets";
        cell->imageView()->setFrame(c.zoomed);
        cell->scrollViewDidEndZooming(scroll, cell->imageView().get(), 2);
        EXPECT_EQ(scroll.contentInset(), c.insets);
        EXPECT_DOUBLE_EQ(cell->imageView()->center().x, c.centre.x);
        EXPECT_DOUBLE_EQ(cell->imageView()->center().y, c.centre.y);
        // Settling moves the picture but never resizes it.
        EXPECT_EQ(cell->imageView()->frame().size, c.zoomed.size);
    }
}

TEST_F(PreviewScreenTest, LoadingTheScreenFadesTheStatusBarOut) {
    auto app = UIApplication::sharedApplication();
    app->setStatusBarHidden(false);
    auto made = std::make_shared<CPreviewImageViewController>();
    ASSERT_TRUE(made->view());
    // Merely loading the view hides the status bar with a fade.
    EXPECT_TRUE(app->isStatusBarHidden());
    EXPECT_EQ(app->lastStatusBarAnimation(), UIStatusBarAnimation::Fade);
    // Shown again, so later tests do not start with it hidden.
    app->setStatusBarHidden(false);
}

TEST_F(PreviewScreenTest, AScreenOfImagesOpensOnTheChosenPageAndClosesOnATap) {
    // The missing file and the text file posing as a PNG are dropped, leaving two images; index 1
    // is then b.png, whose 200 × 300 fits the page unscaled.
    auto made = CPreviewImageViewController::initWithImagePaths(
        {writePicture("a.jpg", 640, 480), (dir / "missing.png").string(),
         writeText("bad.png", "no picture"), writePicture("b.png", 200, 300)});
    EXPECT_EQ(made->currentImageCount(), 2u);
    made->defaultSelectAtIndex(1);
    present(made);
    auto browser = screen->viewBrowser();
    EXPECT_EQ(screen->currentIndex(), 1u);
    // Opening on page 1 puts the content one page width, 320, to the left.
    EXPECT_DOUBLE_EQ(browser->scrollView()->contentOffset().x, 320);
    EXPECT_EQ(browser->frame(), CGRectMake(0, 0, 320, 480));
    // The bar is out of view above the screen, below the browser's top.
    ASSERT_TRUE(screen->navBar());
    EXPECT_TRUE(screen->isHiddenNavigationBar());
    // Parked with its bottom edge at y 0, so the bar is wholly above the screen until shown.
    EXPECT_DOUBLE_EQ(screen->navBar()->frame().origin.y + screen->navBar()->frame().size.height, 0);
    EXPECT_DOUBLE_EQ(screen->navBar()->alpha(), 0.8);
    EXPECT_TRUE(HeadlessHost::findByText(*screen->navBar(), "图片查看"));
    EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());
    EXPECT_DOUBLE_EQ(browser->cellAtIndex(1)->imageView()->frame().size.width, 200);

    // Shown and hidden with the bar's slide.
    screen->hiddenNavBar(false, true);
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    wait(0.3);
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(screen->navBar()->frame().origin.y,
                     CViewBaseViewController::VclContentStartY());
    screen->hiddenNavBar(true, false);

    // Deleting the last page leaves one image, shown at index 0.
    screen->deleteCurrentImage();
    EXPECT_EQ(screen->currentImageCount(), 1u);
    EXPECT_EQ(screen->currentIndex(), 0u);

    // Only a weak reference, so the check after the tap can see that the container freed itself.
    std::weak_ptr<CPresentSwitchViewController> modal = CPresentSwitchViewController::current();
    ASSERT_TRUE(modal.lock());
    HeadlessHost::tap(CGPointMake(160, 300));
    wait(1);
    // Dismissed: the container let itself go.
    EXPECT_TRUE(modal.expired());
    EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
    EXPECT_FALSE(screen->view()->window());
    // Dropped here so TearDown does not close an already closed screen.
    screen.reset();
}

TEST_F(PreviewScreenTest, EntriesFromFilesTakeThumbnailsOrTheDefaultPicture) {
    const CGSize fallback = UIImage::imageNamed("image_default.png")->size();
    struct Case {
        const char* name;
        std::string thumb;
        std::string full;
        CGSize size;
        bool hasImage;
    };
    // Worked sizes: a readable thumbnail keeps its own 60 × 40; a missing or unreadable one falls
    // back to the default picture. Full images give thumbnails of 800 × 400 → 200 × 100 and 100 ×
    // 60 → 40 × 24. A missing full image leaves the default picture as the image and no thumbnail.
    const Case cases[] = {
        {"thumbnail file", writePicture("t.png", 60, 40), "", {60, 40}, false},
        {"missing thumbnail", (dir / "none.png").string(), "", fallback, false},
        {"corrupt thumbnail", writeText("t.jpg", "x"), "", fallback, false},
        {"large full image", "", writePicture("f.jpg", 800, 400), {200, 100}, false},
        {"small full image", "", writePicture("g.png", 100, 60), {40, 24}, false},
        {"missing full image", "", (dir / "gone.jpg").string(), fallback, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPreviewImageAtt att;
        att.setThumbImagePath(c.thumb);
        att.setOriginImagePath(c.full);
        CPreviewImageViewController::updatePreviewImageAtt(att);
        EXPECT_DOUBLE_EQ(att.size().width, c.size.width);
        EXPECT_DOUBLE_EQ(att.size().height, c.size.height);
        EXPECT_EQ(static_cast<bool>(att.image()), c.hasImage);
        EXPECT_EQ(static_cast<bool>(att.thumbnail()), !c.hasImage);
    }
    // An entry with neither path gets neither a thumbnail nor an image.
    CPreviewImageAtt empty;
    CPreviewImageViewController::updatePreviewImageAtt(empty);
    EXPECT_FALSE(empty.thumbnail() || empty.image());

    // Files as entries: the page shows the full file while in view, the thumbnail after.
    auto made = std::make_shared<CPreviewImageViewController>();
    made->initPreviewImageAttsWithPaths(
        {writePicture("p0.jpg", 640, 480), writePicture("p1.png", 320, 160)});
    present(made);
    const auto& first = screen->previewImageAtts()[0];
    ASSERT_TRUE(first->image());
    EXPECT_DOUBLE_EQ(first->size().width, 640);
    swipeTo(1);
    // Once the page leaves view its full image is released and its size drops to the 160-wide
    // thumbnail, which the cell then shows.
    EXPECT_FALSE(first->image());
    EXPECT_DOUBLE_EQ(first->size().width, 160);
    EXPECT_EQ(screen->viewBrowser()->cellAtIndex(0)->imageView()->image(), first->thumbnail());
    EXPECT_DOUBLE_EQ(screen->previewImageAtts()[1]->size().width, 320);
}

TEST_F(PreviewScreenTest, DownloadedFilesStayInsideTheFolder) {
    const std::string folder = (dir / "downloads").string();
    struct Case {
        std::string address;
        std::string name;
    };
    // The length is given explicitly so the string keeps the embedded NUL and all 16 characters.
    const std::string nul("http://h/a\0b.png", 16);
    // A plain last component is kept as the name, encoded slashes stay literal, and an empty, "."
    // or ".." component becomes the MD5 hex of the whole address. Addresses with backslashes or a
    // NUL take the hash plus their ".png" ending.
    const Case cases[] = {
        {"http://h/p/photo.jpg", "photo.jpg"},
        {"http://h/p/a%2F..%2Fb.png", "a%2F..%2Fb.png"},
        {"http://h/p/", md5Hex(std::string_view("http://h/p/"))},
        {"http://h/p/..", md5Hex(std::string_view("http://h/p/.."))},
        {"http://h/p/.", md5Hex(std::string_view("http://h/p/."))},
        {"http://h/p\\..\\x.png", md5Hex(std::string_view("http://h/p\\..\\x.png")) + ".png"},
        {nul, md5Hex(std::string_view(nul)) + ".png"},
        {"", md5Hex(std::string_view(""))},
    };
    for (const auto& c : cases) {
        const std::string path = CPreviewImageViewController::localFilePath(folder, c.address);
        EXPECT_EQ(path, (fs::path(folder) / c.name).string()) << c.address;
        // Every result's parent is exactly the folder.
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder));
    }
}

TEST_F(PreviewScreenTest, FullImagesDownloadWhenTheirPageShows) {
    const std::string folder = (dir / "downloads").string();
    fs::create_directories(folder);
    const std::string fullJpeg = writePicture("full0.jpg", 960, 720);
    const std::string fullPng = writePicture("full1.png", 400, 600);
    peer.script("GET", "/img/0.jpg", HttpReply::ok(bytesOf(fullJpeg)));
    peer.script("GET", "/img/1.png", HttpReply::ok(bytesOf(fullPng)));
    // Whole body sent, then held, so this download stays open until the stalls are released.
    peer.script("GET", "/img/slow.jpg", HttpReply::ok(bytesOf(fullJpeg)).stallAfterBody(100));
    peer.script("GET", "/img/gone.jpg", HttpReply::status(404, "gone"));
    auto made = CPreviewImageViewController::initWithThumbImagePath(
        {writePicture("t0.jpg", 96, 72), writePicture("t1.png", 40, 60),
         (dir / "no-thumb.png").string(), writePicture("t3.png", 50, 50)},
        {url("/img/0.jpg"), url("/img/1.png"), url("/img/slow.jpg"), url("/img/gone.jpg")}, folder);
    // A screen built from thumbnails and addresses reports that it downloads.
    ASSERT_TRUE(made->downloadImageIfNeed());
    present(made);
    const auto& atts = screen->previewImageAtts();

    // Page 0 shows: its full image arrives and replaces the thumbnail.
    ASSERT_TRUE(until([&] { return atts[0]->image() != nullptr; }));
    EXPECT_DOUBLE_EQ(atts[0]->size().width, 960);
    auto page0 = screen->viewBrowser()->cellAtIndex(0);
    EXPECT_EQ(page0->imageView()->image(), atts[0]->image());
    EXPECT_FALSE(page0->activity()->isAnimating());
    EXPECT_TRUE(fs::exists(fs::path(folder) / "0.jpg"));
    // Only page 0 has shown, so exactly one request has reached the peer.
    EXPECT_EQ(peer.requestCount(), 1u);

    // Away and back: the thumbnail stands in, then the file is loaded without a download.
    swipeTo(1);
    EXPECT_FALSE(atts[0]->image());
    EXPECT_DOUBLE_EQ(atts[0]->size().width, 96);
    // Showing page 1 fetches 1.png as the second request.
    ASSERT_TRUE(until([&] { return atts[1]->image() != nullptr; }));
    swipeTo(0);
    ASSERT_TRUE(atts[0]->image());
    EXPECT_DOUBLE_EQ(atts[0]->size().width, 960);
    // Back on page 0 its image is read from 0.jpg in the folder: still two requests.
    EXPECT_EQ(peer.requestCount(), 2u);

    // A failing address keeps the thumbnail and stops the spinner; showing it again retries.
    auto browser = screen->viewBrowser();
    browser->selectCellAtIndex(3);
    // Page 3's address answers 404: the third request.
    ASSERT_TRUE(peer.waitForRequests(3));
    ASSERT_TRUE(until([&] {
        return !screen->sdm()->isContainDownloadURL(url("/img/gone.jpg")) &&
               !browser->cellAtIndex(3)->activity()->isAnimating();
    }));
    EXPECT_FALSE(atts[3]->image());
    EXPECT_EQ(browser->cellAtIndex(3)->imageView()->image(), atts[3]->thumbnail());
    // A failed download writes no file.
    EXPECT_FALSE(fs::exists(fs::path(folder) / "gone.jpg"));
    // Showing the page again retries the address: the fourth request.
    browser->selectCellAtIndex(3);
    ASSERT_TRUE(peer.waitForRequests(4));
    ASSERT_TRUE(until([&] { return !screen->sdm()->isContainDownloadURL(url("/img/gone.jpg")); }));

    // A slow page shown twice while its download runs queues one download. (While the
    // transfer is held the clock stands still, so nothing here waits on it.)
    browser->selectCellAtIndex(2);
    ASSERT_TRUE(peer.waitForStalls(1));
    ASSERT_TRUE(until([&] { return browser->cellAtIndex(2)->activity()->isAnimating(); }));
    // Selected again while its download is held: still five requests, so no second download was
    // queued.
    browser->selectCellAtIndex(2);
    EXPECT_TRUE(screen->sdm()->isContainDownloadURL(url("/img/slow.jpg")));
    EXPECT_EQ(peer.requestCount(), 5u);
    // Page 2's thumbnail file does not exist, so the default picture stands in for it.
    EXPECT_EQ(atts[2]->thumbnail()->size(), UIImage::imageNamed("image_default.png")->size());

    // Closing cancels the slow download: nothing of it is written.
    screen->closePreviewImageViewController();
    EXPECT_FALSE(screen->sdm()->isContainDownloadURL(url("/img/slow.jpg")));
    peer.releaseStalls();
    wait(1);
    EXPECT_FALSE(fs::exists(fs::path(folder) / "slow.jpg"));
    EXPECT_FALSE(atts[2]->image());
    EXPECT_EQ(peer.requestCount(), 5u);
    // Every file created under the temporary directory, downloads included, stays inside it.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().rfind(dir.path().string(), 0), 0u);
}

TEST_F(PreviewScreenTest, OneAddressAloneShowsTheDefaultPictureUntilItArrives) {
    const std::string folder = (dir / "one").string();
    fs::create_directories(folder);
    peer.script("GET", "/one.png", HttpReply::ok(bytesOf(writePicture("one.png", 300, 200))));
    auto made = CPreviewImageViewController::initWithImageURL(url("/one.png"), folder);
    ASSERT_EQ(made->currentImageCount(), 1u);
    // Before the download only the default picture is known, so its size is the entry's size.
    EXPECT_EQ(made->previewImageAtts()[0]->size(),
              UIImage::imageNamed("image_default.png")->size());
    present(made);
    ASSERT_TRUE(until([&] { return screen->previewImageAtts()[0]->image() != nullptr; }));
    EXPECT_DOUBLE_EQ(screen->previewImageAtts()[0]->size().width, 300);
    EXPECT_TRUE(fs::exists(fs::path(folder) / "one.png"));

    // Turning the device lays the page out across.
    UIScreen::mainScreen();
    screen->willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft, 0.3);
    // Turned across, the single page takes the landscape 480 × 320.
    EXPECT_EQ(screen->viewBrowser()->cellAtIndex(0)->frame(), CGRectMake(0, 0, 480, 320));
    EXPECT_TRUE(screen->shouldAutorotate());
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 26u);
    EXPECT_FALSE(
        screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::PortraitUpsideDown));
    EXPECT_TRUE(
        screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeRight));

    ImageBrowserViewController empty;
    EXPECT_TRUE(empty.shouldAutorotate());
    EXPECT_EQ(empty.supportedInterfaceOrientations(), 7u);
}

TEST_F(PreviewScreenTest, AScreenThatStaysOpenSlidesItsBarOnATapAndClosesFromItsButton) {
    auto made = std::make_shared<SlidingPreviewScreen>();
    // The null image is dropped, leaving two pages.
    made->initPreviewImageAttsWithImages({picture(300, 200), nullptr, picture(200, 300)});
    ASSERT_EQ(made->currentImageCount(), 2u);
    present(made);
    HeadlessHost::tap(CGPointMake(160, 300));
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    wait(0.6);
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    // A tap slides the bar in once instead of closing the screen.
    EXPECT_EQ(made->slides, std::vector<bool>{true});
    EXPECT_FALSE(screen->isHiddenNavigationBar());
    EXPECT_DOUBLE_EQ(screen->navBar()->frame().origin.y,
                     CViewBaseViewController::VclContentStartY());
    swipeTo(1);
    EXPECT_EQ(made->pagedTo, std::vector<unsigned>{1});

    // The bar's back button closes the screen.
    std::weak_ptr<CPresentSwitchViewController> modal = CPresentSwitchViewController::current();
    // Found by its label inside the bar; tapping it dismisses the modal container just as a tap on
    // a closing screen does.
    UIView* back = HeadlessHost::findByText(*screen->navBar(), "返回");
    ASSERT_TRUE(back);
    HeadlessHost::tapView(*back);
    wait(1);
    EXPECT_TRUE(modal.expired());
    // Dismissed, the view is out of any window, and the weak reference to the container has
    // expired.
    EXPECT_FALSE(screen->view()->window());
    screen.reset();
}
