// The image control against the loopback HTTP peer: thumbnail sizes, pictures already in the
// media folder, downloads and failures, cancelling, "img://" pictures found or not by the
// form screen, a new value rebuilding the pictures, addresses that name no file, and the
// browser opened from a thumbnail and closed into it.

#include <gtest/gtest.h>

#include <filesystem>

#include "CImageRT.h"
#include "CViewRT.h"
#include "MediaTestSupport.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImage.h"

namespace {

using namespace mediactrl;

// A form screen that knows where pictures taken on this device lie.
class ImageRTLocalScreen : public formctrl::RecordingScreen, public CImageRTDelegate {
public:
    ImageRTLocalScreen() {
        CImageRTDelegate::setResponds({CImageRTDelegateOp::SearchLocalImagePath});
    }
    // Records every name asked, in order, and returns folder + "/" + name only for the one known
    // name; any other name gets no answer, which lets a test tell a found picture from one that is
    // not found.
    std::optional<std::string> SearchLocalImagePath(const std::string& name) override {
        asked.push_back(name);
        if (name == known) return folder + "/" + name;
        return std::nullopt;
    }
    std::vector<std::string> asked;
    std::string known;
    std::string folder;
};

// Builds a one-item form page whose image item has id "pic" and is visible; the caller's
// attributes go inside the item's opening tag, and each address becomes one child picture element
// in the given order, so an empty list yields an item with no pictures.
std::string imagePage(const std::string& attributes, const std::vector<std::string>& urls) {
    std::string xml =
        "<f t=\"图片\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96422\"><i i=\"pic\" "
        "c=\"陈列照片\" vi=\"1\" " +
        attributes + ">";
    for (const auto& u : urls) xml += "<ic s=\"" + u + "\"/>";
    return xml + "</i></f>";
}

// Draws a 60 by 40 opaque picture at scale 1, filled with one colour, and writes it as PNG; a
// failed assertion ends only this helper, not the calling test.
void writePng(const std::string& path, uint32_t rgb) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(60, 40), true, 1);
    UIColorExtend::colorWithHex(rgb)->setFill();
    UIRectFill(CGRectMake(0, 0, 60, 40));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image && image->writePNG(path));
}

// Gets PNG bytes for a reply body by writing the picture to the scratch path and reading the whole
// file back; each call overwrites the scratch file.
Data pngBytes(uint32_t rgb, const std::string& scratch) {
    writePng(scratch, rgb);
    std::ifstream in(scratch, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ImageRTTest : public MediaControlsTest {
protected:
    // Passing load false lays the control out without starting any fetch, which the size tests
    // need.
    std::shared_ptr<CImageRT> showImages(const std::string& attributes,
                                         const std::vector<std::string>& urls, bool load = true) {
        page = show(imagePage(attributes, urls));
        auto control = ctrl<CImageRT>(*page, "pic");
        EXPECT_TRUE(control);
        if (!control) return control;
        // The store path is set before Load, so present pictures are looked up in the test's media
        // folder and downloads are stored there.
        control->att()->setM_szStorepath(media());
        if (load) control->Load();
        return control;
    }
    std::string media() const { return documents.str() + "/media"; }
    // Lists each picture's status in address order; in these tests 1 is still loading, 2 failed
    // and 3 available.
    std::vector<int> statuses(const CImageRT& control) const {
        std::vector<int> out;
        for (const auto& p : control.imageParams()) out.push_back(p.status);
        return out;
    }
    void SetUp() override {
        MediaControlsTest::SetUp();
        // Each test starts with the media folder in place, because pictures already in it are
        // shown without a fetch.
        FileManager::createDirectory(media(), true);
    }
    std::shared_ptr<CRichText> page;
};

TEST_F(ImageRTTest, ThumbnailSizesFollowTheCountAndTheWantedSize) {
    struct Case {
        size_t count;
        float w, h;
        CGSize size;
        CGFloat height;
    };
    // Worked rule for a content 300 wide: one picture takes the wanted sides, with width clamped
    // to 300 and a missing or non-positive side taken from the default half-width shape (100 wide
    // gives 50 high). Two or more pictures become squares of (300 - 10) / 3 = 96.67, three to a
    // row with gaps of 5, so four need two rows, 2 × 96.67 + 5, and seven need three rows, 290 +
    // 10.
    const Case cases[] = {
        {0, 0, 0, CGSizeMake(0, 0), 0},
        {1, 0, 0, CGSizeMake(300, 150), 150},
        {1, 100, 80, CGSizeMake(100, 80), 80},
        {1, 1000, 80, CGSizeMake(300, 80), 80},
        // A side left out follows the default shape: never a picture without width or height.
        {1, 0, 60, CGSizeMake(300, 60), 60},
        {1, -5, 60, CGSizeMake(300, 60), 60},
        {1, 100, 0, CGSizeMake(100, 50), 50},
        {1, 1000, -1, CGSizeMake(300, 150), 150},
        {2, 100, 80, CGSizeMake(290.0 / 3, 290.0 / 3), 290.0 / 3},
        {3, 0, 0, CGSizeMake(290.0 / 3, 290.0 / 3), 290.0 / 3},
        {4, 0, 0, CGSizeMake(290.0 / 3, 290.0 / 3), 2 * 290.0 / 3 + 5},
        {7, 0, 0, CGSizeMake(290.0 / 3, 290.0 / 3), 290.0 + 10},
    };
    for (const Case& c : cases) {
        // Starts at -1 so the check proves the call writes the height even when there are no
        // pictures.
        CGFloat height = -1;
        const CGSize size = CImageRT::thumbnailSizeFor(c.count, 300, c.w, c.h, &height);
        EXPECT_NEAR(size.width, c.size.width, 1e-6) << c.count << " " << c.w;
        EXPECT_NEAR(size.height, c.size.height, 1e-6) << c.count << " " << c.w;
        EXPECT_NEAR(height, c.height, 1e-6) << c.count << " " << c.w;
    }
    // On the real control, one picture with no wanted size is half as high as the content is wide,
    // and the control's frame ends one content margin below its content.
    auto one = showImages("", {url("/p/a.png")}, false);
    const CGFloat w = one->contentFrame().size.width;
    EXPECT_NEAR(one->imageThumbnailSize().height, w / 2, 1e-6);
    EXPECT_NEAR(
        one->frame().size.height,
        CGRectGetMaxY(one->contentFrame()) + CRichTextUnitCtrl::marginSizeForContent().height,
        1e-6);
    // Bare names are enough here because nothing is loaded; the grid uses the control's own
    // content width in place of 300.
    auto seven =
        showImages("", {"1.png", "2.png", "3.png", "4.png", "5.png", "6.png", "7.png"}, false);
    const CGFloat side = (seven->contentFrame().size.width - 10) / 3;
    EXPECT_NEAR(seven->imageThumbnailSize().width, side, 1e-6);
    EXPECT_NEAR(seven->contentFrame().size.height, 3 * side + 10, 1e-6);
}

TEST_F(ImageRTTest, PresentPicturesShowAtOnceAndOthersDownloadOrFail) {
    writePng(media() + "/have.png", 0x2E86C1);
    // Only new.png and gone.png get scripted replies; have.png is already in the media folder and
    // must never be requested.
    peer.script("GET", "/p/new.png", HttpReply::ok(pngBytes(0x27AE60, documents.str() + "/x.png")));
    peer.script("GET", "/p/gone.png", HttpReply::status(404, "missing"));
    auto control = showImages("", {url("/p/have.png"), url("/p/new.png"), url("/p/gone.png")});
    // The picture already present is available straight after Load, before any reply arrives.
    EXPECT_EQ(statuses(*control)[0], CImageDownloadParam::kAvailable);
    ASSERT_TRUE(waitUntil([&] {
        const auto s = statuses(*control);
        return s[1] == CImageDownloadParam::kAvailable && s[2] == CImageDownloadParam::kFailed;
    }));
    const auto paths = control->imagePaths();
    EXPECT_EQ(paths[0], media() + "/have.png");
    // A download is stored in the media folder under the last part of its address.
    EXPECT_EQ(paths[1], media() + "/new.png");
    EXPECT_EQ(paths[2], CImageRT::kErrorImage);
    EXPECT_EQ(requestsFor("/p/have.png"), 0u);
    EXPECT_TRUE(FileManager::isFile(media() + "/new.png"));
    // The value keeps all three addresses joined by "|", the failed one included.
    EXPECT_EQ(control->GetText(0),
              url("/p/have.png") + "|" + url("/p/new.png") + "|" + url("/p/gone.png"));
    // The predicate never holds, so the wait runs its whole 0.3 seconds and pending drawing can
    // finish before the snapshot.
    waitUntil([] { return false; }, 0.3);
    Snapshot::writeViewPNG(*window, Snapshot::directory() + "/image_thumbnails.png");
}

TEST_F(ImageRTTest, AddressesNamingNoFileShowTheErrorPictureAndAreNotFetched) {
    auto control = showImages("", {});
    // Of the four addresses, the first three end in "/", ".." and ".", and none of them names a
    // file.
    control->SetText(url("/p/") + "|" + url("/p/..") + "|" + url("/p/.") + "|" + url("/p/a.png"),
                     0);
    ASSERT_TRUE(waitUntil([&] { return statuses(*control)[0] == CImageDownloadParam::kFailed; }));
    // The one address with a file name is fetched (and refused: the peer has no such file).
    ASSERT_TRUE(waitUntil([&] { return requestsFor("/p/a.png") == 1; }));
    const auto s = statuses(*control);
    // The three addresses without a file name fail (2) with no request made.
    EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + 3), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(control->imagePaths()[1], CImageRT::kErrorImage);
    EXPECT_EQ(requestsFor("/p/"), 0u);
    // No folder is created under the documents folder from the address path.
    EXPECT_FALSE(FileManager::fileExists(documents.str() + "/p"));
}

TEST_F(ImageRTTest, CancellingTurnsLoadingPicturesIntoTheErrorPicture) {
    // Replies that never come keep both pictures loading (status 1) until the cancel.
    peer.script("GET", "/p/slow1.png", HttpReply::never());
    peer.script("GET", "/p/slow2.png", HttpReply::never());
    writePng(media() + "/have.png", 0x2E86C1);
    auto control = showImages("", {url("/p/slow1.png"), url("/p/slow2.png"), url("/p/have.png")});
    EXPECT_EQ(statuses(*control), (std::vector<int>{1, 1, 3}));
    control->CancelRequest();
    // Cancelling fails only the pictures still loading; the one already available stays at 3.
    ASSERT_TRUE(waitUntil([&] { return statuses(*control) == std::vector<int>{2, 2, 3}; }));
    EXPECT_EQ(control->imagePaths()[0], CImageRT::kErrorImage);
}

TEST_F(ImageRTTest, LocalPicturesComeFromTheFormScreen) {
    auto local = std::make_shared<ImageRTLocalScreen>();
    local->self = local;
    local->known = "taken.jpg";
    local->folder = documents.str() + "/store";
    screen = local;
    auto control = showImages("", {"img://taken.jpg", "img://lost.jpg"});
    // The screen is asked about both names, in address order.
    EXPECT_EQ(local->asked, (std::vector<std::string>{"taken.jpg", "lost.jpg"}));
    // Both count as available, even the name the screen could not find.
    EXPECT_EQ(statuses(*control), (std::vector<int>{3, 3}));
    EXPECT_EQ(control->imagePaths()[0], documents.str() + "/store/taken.jpg");
    // A name the screen does not know falls back to the media folder under the same name.
    EXPECT_EQ(control->imagePaths()[1], media() + "/lost.jpg");
    EXPECT_EQ(peer.requests().size(), 0u);
}

// A page shown without a folder for its pictures (a notice without a user folder) fetches
// none: a bare file name would put them in the process's working folder.
TEST_F(ImageRTTest, WithoutAPictureFolderNothingIsFetched) {
    peer.script("GET", "/p/n.png", HttpReply::ok(pngBytes(0x27AE60, documents.str() + "/x.png")));
    auto local = std::make_shared<ImageRTLocalScreen>();
    local->self = local;
    local->known = "taken.jpg";
    local->folder = documents.str() + "/store";
    screen = local;
    // The page is shown directly rather than through showImages, so the store path can be emptied
    // before Load.
    page = show(imagePage("", {url("/p/n.png"), "img://taken.jpg"}));
    auto control = ctrl<CImageRT>(*page, "pic");
    ASSERT_TRUE(control);
    control->att()->setM_szStorepath(std::string());
    const std::string stray = std::filesystem::current_path().string() + "/n.png";
    FileManager::removeItem(stray);  // what an earlier faulty run may have left
    control->Load();
    // Runs the main loop for a full second, giving any fetch time to be made and stored.
    RunLoop::main().runFor(1);
    EXPECT_EQ(statuses(*control),
              (std::vector<int>{CImageDownloadParam::kFailed, CImageDownloadParam::kAvailable}));
    EXPECT_EQ(control->imagePaths()[0], CImageRT::kErrorImage);
    // Pictures taken on this device are still found through the form screen.
    EXPECT_EQ(control->imagePaths()[1], documents.str() + "/store/taken.jpg");
    EXPECT_EQ(requestsFor("/p/n.png"), 0u);
    // Nothing was written into the process's working folder.
    EXPECT_FALSE(FileManager::fileExists(stray));
}

TEST_F(ImageRTTest, ANewValueRebuildsThePicturesForItsAddresses) {
    writePng(media() + "/a.png", 0x2E86C1);
    writePng(media() + "/b.png", 0xC0392B);
    auto control = showImages("", {url("/p/a.png")});
    const CGFloat oneHeight = control->frame().size.height;
    // Both files are already in the media folder and each is given twice; the duplicates stay as
    // separate pictures.
    control->SetText(
        url("/p/a.png") + "|" + url("/p/b.png") + "|" + url("/p/a.png") + "|" + url("/p/b.png"), 0);
    EXPECT_EQ(control->att()->m_arImageUrls().size(), 4u);
    // All four are available at once because both files are present.
    EXPECT_EQ(statuses(*control), (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(control->imagePaths()[1], media() + "/b.png");
    // Four pictures take two grid rows, so the height differs from that of one picture.
    EXPECT_NE(control->frame().size.height, oneHeight);
    // The row holding the control is measured again.
    const auto view = std::dynamic_pointer_cast<CViewRT>(control->parentRTCtrl());
    ASSERT_TRUE(view);
    // The table row holding the control must match the control's new height.
    EXPECT_EQ(view->tableView()->rectForRowAtIndexPath(NSIndexPath(0, 0)).size.height,
              control->frame().size.height);
    // An empty value leaves no pictures and an empty value text.
    control->SetText("", 0);
    EXPECT_TRUE(control->imageParams().empty());
    EXPECT_EQ(control->GetText(0), "");
    // Reports for pictures that are gone change nothing.
    control->setDownloadImageWithStatus(3, std::string("x"), 0);
    control->setDownloadImageWithStatus(3, std::nullopt, 0);
    EXPECT_TRUE(control->imagePaths().empty());
}

TEST_F(ImageRTTest, ATapOpensTheBrowserFromTheCellAndItClosesIntoIt) {
    writePng(media() + "/a.png", 0x2E86C1);
    writePng(media() + "/b.png", 0xC0392B);
    writePng(media() + "/c.png", 0x27AE60);
    // All three pictures are present, so each cell has its picture before the tap.
    auto control = showImages("", {url("/p/a.png"), url("/p/b.png"), url("/p/c.png")});
    waitUntil([] { return false; }, 0.3);
    // Item 1 of section 0 is the cell of the second picture.
    const auto cell = control->imageThumbnailView()->cellForItemAtIndexPath(NSIndexPath(0, 1));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(HeadlessHost::tapView(*cell));
    waitUntil([&] { return control->imageBrowserView() != nullptr; }, 2);
    ASSERT_TRUE(control->imageBrowserView());
    // A fixed one-second wait, so the browser has settled before its index is checked and the
    // snapshot is taken.
    waitUntil([] { return false; }, 1);
    // The browser opens on the tapped picture, index 1.
    EXPECT_EQ(control->imageBrowserView()->curImageIndex(), 1u);
    Snapshot::writeViewPNG(*window, Snapshot::directory() + "/image_browser.png");
    // Asks the control to close the browser as the browser's back action would; closing is
    // complete once the control no longer holds a browser.
    control->imageBrowserViewNeedGetBack(*control->imageBrowserView());
    ASSERT_TRUE(waitUntil([&] { return !control->imageBrowserView(); }));
    // The cell the browser closed into is visible again afterwards.
    EXPECT_FALSE(
        control->imageThumbnailView()->cellForItemAtIndexPath(NSIndexPath(0, 1))->isHidden());
}

}  // namespace
