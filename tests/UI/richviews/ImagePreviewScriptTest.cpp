// A person at the headless screen: adds photos to a preview grid, long-presses into the edit
// mode, deletes one, opens a thumbnail in the browser and goes back; drags the photo strip
// until its swipe hint shows and taps its add button; pages the preview screen while its
// full images download from the loopback HTTP peer. The pictures are written as snapshots.

#include <gtest/gtest.h>

#include <filesystem>

#include "BrowserTestSupport.h"
#include "CImagePreview.h"
#include "CImagePreviewBrowser.h"
#include "CPresentSwitchViewController.h"
#include "CPreviewImageViewController.h"
#include "CRequestChannelPoolShell.h"
#include "HostScript.h"
#include "HttpPeer.h"
#include "ScrollRest.h"
#include "Snapshot.h"
#include "UIColorExtend.h"

namespace {

// Keeps the photos of the grid and of the strip: files the "camera" wrote.
class PhotoFormOwner : public CImagePreviewDelegate, public CImagePreviewBrowserDelegate {
public:
    PhotoFormOwner() {
        // Declares which optional callbacks each side answers: taking and deleting for the grid;
        // image clicks, the attached view and its click for the strip.
        CImagePreviewDelegate::setResponds({CImagePreviewDelegateOp::DidClickTakeImageView,
                                            CImagePreviewDelegateOp::WillDeleteImageAtIndex});
        CImagePreviewBrowserDelegate::setResponds(
            {CImagePreviewBrowserDelegateOp::ClickImageAt,
             CImagePreviewBrowserDelegateOp::AttachedView,
             CImagePreviewBrowserDelegateOp::AttachedViewClicked});
    }
    unsigned numberOfImagesForImagePreview(CImagePreview&) override {
        return static_cast<unsigned>(gridPhotos.size());
    }
    std::shared_ptr<UIImage> imagePreviewImageAtIndex(CImagePreview&, unsigned index) override {
        // Each call reads the file again, and any index past the list gives null.
        return index < gridPhotos.size() ? UIImage::imageWithContentsOfFile(gridPhotos[index])
                                         : nullptr;
    }
    // Moves the next camera file onto the end of the grid and tells the preview to insert at that
    // last index; with the camera empty the tap does nothing.
    void didClickTakeImageViewOfImagePreview(CImagePreview& preview) override {
        if (camera.empty()) return;
        gridPhotos.push_back(camera.front());
        camera.erase(camera.begin());
        preview.insertImageAtIndex(static_cast<unsigned>(gridPhotos.size() - 1));
    }
    // The owner's list loses the photo first, and returning true lets the preview delete its cell.
    bool imagePreviewWillDeleteImageAtIndex(CImagePreview&, unsigned index) override {
        gridPhotos.erase(gridPhotos.begin() + index);
        return true;
    }

    int numberOfImagesInimagePreviewBrowser(CImagePreviewBrowser&) override {
        return static_cast<int>(stripPhotos.size());
    }
    Value imagePreviewBrowserSourceAtIndex(CImagePreviewBrowser&, int index) override {
        // at() throws if the strip asks for an index past its photos.
        return Value(stripPhotos.at(static_cast<size_t>(index)));
    }
    void imagePreviewBrowserClickImageAt(CImagePreviewBrowser&, int index) override {
        log.push_back("strip click " + std::to_string(index));
    }
    std::shared_ptr<UIView> imagePreviewBrowserAttachedView(CImagePreviewBrowser&) override {
        // Null until the test sets an add button, so at first the strip has no attached view.
        return addButton;
    }
    void imagePreviewBrowserAttachedViewClicked(CImagePreviewBrowser&) override {
        log.push_back("strip add");
    }

    std::vector<std::string> camera;
    std::vector<std::string> gridPhotos;
    std::vector<std::string> stripPhotos;
    std::shared_ptr<UIView> addButton;
    std::vector<std::string> log;
};

}  // namespace

class ImagePreviewScriptTest : public BrowserTest {
protected:
    void run(const std::string& script) {
        // Runs the script's input against the window and writes its snapshots into the snapshot
        // folder; a failure reports the script line and its message.
        auto result = HostScript::run(script, window.get(), Snapshot::directory());
        ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;
    }
};

TEST_F(ImagePreviewScriptTest, APersonCollectsPhotosInTheGridAndTheStrip) {
    auto owner = std::make_shared<PhotoFormOwner>();
    owner->camera = {writePicture("shop.jpg", 640, 480), writePicture("shelf.png", 300, 400),
                     writePicture("sign.JPG", 480, 480), writePicture("till.png", 500, 250)};
    root->view()->setBackgroundColor(UIColorExtend::colorWithHex(0xECF0F1));
    // Only 10 high to begin with: the grid grows to its rows, 211 high once two rows are filled.
    auto grid = std::make_shared<CImagePreview>(CGRectMake(0, 20, 320, 10));
    grid->setDelegate(owner);
    root->view()->addSubview(grid);

    // Each tap lands on the add cell, which moves on as photos are added: the first row's centres
    // are 51, 159 and 267, and after three photos it wraps to the second row at y 179.
    run("tap 51 71                      # the add-photo cell\n"
        "tap 159 71\n"
        "tap 267 71\n"
        "tap 51 179                     # the fourth, on a second row\n"
        "wait 0.3\n"
        "longpress 159 71\n"
        "wait 0.3\n"
        "snapshot \"preview_grid_editing.png\"\n");
    EXPECT_EQ(owner->gridPhotos.size(), 4u);
    {
        // The add-photo cell, now the fifth, reads as "add": a dark plus on its light tile.
        const auto shown = Snapshot::imageOfView(*grid, 1);
        ASSERT_TRUE(shown);
        const auto plus = shown->pixelAt(160, 159);
        const auto tile = shown->pixelAt(135, 134);
        EXPECT_LT(plus.red, 160);
        EXPECT_GT(tile.red, 200);
    }
    EXPECT_TRUE(grid->isEditing());
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 211);

    // In edit mode a tap on a photo deletes it; a long press ends edit mode, after which a tap
    // opens that photo in the browser, and the tap on the page closes it back into the thumbnail.
    run("tap 159 71                     # deletes the second photo\n"
        "wait 0.3\n"
        "longpress 51 71                # leaves the edit mode\n"
        "wait 0.3\n"
        "tap 51 71                      # opens the first photo\n"
        "wait 0.6\n"
        "snapshot \"preview_grid_browser.png\"\n"
        "tap 160 300                    # back into the thumbnail\n"
        "wait 1\n");
    EXPECT_EQ(owner->gridPhotos.size(), 3u);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_FALSE(grid->imageBrowserView());
    // Nothing of the browser is left on the window once it has closed.
    EXPECT_TRUE(HeadlessHost::findByClass<CImageBrowserView>(*window).empty());

    // The strip below: five photos, dragged to its end where the hint shows.
    for (int i = 0; i < 5; ++i)
        owner->stripPhotos.push_back(
            writePicture("strip" + std::to_string(i) + (i % 2 ? ".png" : ".jpg"), 400, 300));
    // The strip's cells are square, so its height is the side of one cell for a 320-point width.
    const CGFloat side = CImagePreviewBrowser::heightForWidth(320);
    auto strip = std::make_shared<CImagePreviewBrowser>(CGRectMake(0, 300, 320, side));
    strip->setDelegate(owner);
    root->view()->addSubview(strip);
    strip->reloadImages();
    // The first drag reaches the end; the second pulls on past it, which shows the hint, and the
    // strip settles back at offset 440.
    run("drag 300 350 to 20 350 steps 10 seconds 0.5\n"
        "wait 3\n"
        "drag 300 350 to 100 350 steps 10 seconds 0.5\n"
        "wait 3\n"
        "snapshot \"preview_strip_hint.png\"\n");
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, 440);
    EXPECT_DOUBLE_EQ(strip->tipsView()->alpha(), 1);

    // With an add button riding at the end: a tap on it, and on a photo.
    owner->addButton = std::make_shared<UIImageView>(UIImage::imageNamed("imagepicker_addphoto"));
    owner->addButton->setFrame(CGRectMake(0, 0, side, side));
    strip->reloadImages();
    run("drag 200 350 to 20 350 steps 10 seconds 0.5\n"
        "wait 3\n");
    // The strip glides to its end and stands still before it is tapped.
    ASSERT_TRUE(waitForScrollRest());
    run("snapshot \"preview_strip_attached.png\"\n"
        "tap 270 350                    # the add button\n"
        "tap 30 350\n");
    // The add button rides after the last photo, at x 220 in the strip's content.
    EXPECT_DOUBLE_EQ(owner->addButton->frame().origin.x, 220);
    ASSERT_EQ(owner->log.size(), 2u);
    EXPECT_EQ(owner->log[0], "strip add");
    // rfind from position 0 tests only the prefix, since which photo lies under x 30 depends on
    // where the strip stopped.
    EXPECT_EQ(owner->log[1].rfind("strip click ", 0), 0u);
}

class ImagePreviewScreenScriptTest : public BrowserTest {
protected:
    // The request pool is made before its run loop starts, and the destructor stops the loop
    // before it frees the pool.
    ImagePreviewScreenScriptTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
    }
    ~ImagePreviewScreenScriptTest() override {
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
    }
    void run(const std::string& script) {
        auto result = HostScript::run(script, window.get(), Snapshot::directory());
        ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;
    }
    // Loopback HTTP server that hands out the scripted replies and counts requests.
    HttpPeer peer;
};

TEST_F(ImagePreviewScreenScriptTest, APersonPagesThroughPhotosWhileTheyDownload) {
    const std::string folder = (dir / "downloads").string();
    std::filesystem::create_directories(folder);
    const std::string full0 = writePicture("big0.jpg", 1200, 900);
    const std::string full1 = writePicture("big1.png", 600, 900);
    auto bytes = [](const std::string& path) { return *FileManager::readFile(path); };
    // The first photo is held back until the test has looked at its page.
    peer.script("GET", "/photos/0.jpg", HttpReply::ok(bytes(full0)).stallAfterBody(200));
    peer.script("GET", "/photos/1.png", HttpReply::ok(bytes(full1)));
    auto screen = CPreviewImageViewController::initWithThumbImagePath(
        {writePicture("small0.jpg", 48, 36), writePicture("small1.png", 40, 60)},
        {peer.baseURL() + "/photos/0.jpg", peer.baseURL() + "/photos/1.png"}, folder);
    auto modal = CPresentSwitchViewController::withFullScreen(screen);
    modal->presentFullScreenModalComplete(nullptr);
    // Moves the clock past the presentation so the screen is fully up.
    AnimationEngine::advance(UIViewController::kPresentationDuration);
    // Waits until the first photo's request has reached the peer and is being held.
    ASSERT_TRUE(peer.waitForStalls(1));
    auto page0 = screen->viewBrowser()->cellAtIndex(0);
    // Waits, for at most 10, until the first page's spinner turns.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return page0->activity()->isAnimating(); }, 10));
    // The clock stands still while the transfer is held: the snapshot is taken at once.
    run("snapshot \"preview_page_downloading.png\"\n");
    EXPECT_FALSE(screen->previewImageAtts()[0]->image());

    peer.releaseStalls();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return screen->previewImageAtts()[0]->image() != nullptr; }, 10));
    run("snapshot \"preview_page_downloaded.png\"\n"
        "swipe 280 240 to 40 240        # the second photo\n"
        "wait 3\n"
        "swipe 40 240 to 280 240        # and back: loaded from the folder\n"
        "wait 3\n"
        "tap 160 240                    # closes the screen\n"
        "wait 1\n");
    // Only two downloads: the first page, seen again on the way back, is read from the folder, and
    // the second photo is stored there as 1.png.
    EXPECT_EQ(peer.requestCount(), 2u);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "1.png"));
    // The closing tap takes the screen off its window and brings the status bar back.
    EXPECT_FALSE(screen->view()->window());
    EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
}
