// The take-photo control on the headless host: the camera (pictures from the device folder,
// JPEG with Exif orientations 1 and 6), the album, the action sheet, sizes by orientation and
// resolution, the watermark's red pixels, saved JPEG files, per-photo locations, retaking,
// deleting, the browser and the map screen; then a host script that takes two photos, adds one
// from the album, changes a remark, deletes a photo and opens the map of a position control.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "CFileHelper.h"
#include "CLLocationManager.h"
#include "CPositionRT.h"
#include "CPositioningHelper.h"
#include "CSwitchViewParam.h"
#include "CTakePhotoRT.h"
#include "CUserGuideView.h"
#include "CVclClass.h"
#include "CViewBaseViewController.h"
#include "DesktopWindow.h"
#include "DevicePictures.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "ImageCodec.h"
#include "MapSearch.h"
#include "NSStringExtend.h"
#include "NetworkReachability.h"
#include "PrivateXServer.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "Text.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"

namespace {

using namespace formctrl;

// Fixed start value for the manual clock installed in SetUp, so every clock-driven step in these
// tests starts from the same point.
constexpr double kTakePhotoMorning = 1378170307;

// A JPEG of a w × h picture (blue with a white band at the top of its stored pixels) with the
// Exif orientation tag when it is not 1.
Data takePhotoJpeg(int w, int h, int orientation) {
    // An opaque context at scale 1 gives a bitmap of exactly w × h pixels: a blue fill, then a
    // white band over the top eighth (75 rows when h is 600). Nothing red is drawn, so any red
    // found later comes from the watermark.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(w, h), true, 1);
    UIColorExtend::colorWithHex(0x2E86C1)->setFill();
    UIRectFill(CGRectMake(0, 0, w, h));
    UIColor::whiteColor()->setFill();
    UIRectFill(CGRectMake(0, 0, w, h / 8.0));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Data jpeg = encodeJPEG(*image->cgImage(), 0.9);
    // For orientation 1 no tag is added, so the stored pixels and the shown picture agree.
    if (orientation == 1) return jpeg;
    const uint8_t exif[] = {
        0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0,
        'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, static_cast<uint8_t>(orientation),
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The segment is spliced in at offset 2, right after the two bytes that open every JPEG, so a
    // decoder meets it before the image data; its only varying byte is the orientation argument
    // cast to one byte.
    jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
    return jpeg;
}

bool takePhotoIsRed(const RGBA8& p) {
    // The thresholds leave room for JPEG noise: a pixel counts only when red is above 180 and both
    // green and blue are below 90, which the white band fails because its green and blue are high.
    return p.red > 180 && p.green < 90 && p.blue < 90;
}

// Red pixels inside and outside a rectangle of the picture.
std::pair<int, int> takePhotoRedPixels(const UIImage& image, CGRect inside) {
    const auto& cg = *image.cgImage();
    int in = 0, out = 0;
    // Each pixel is tested at its centre (x + 0.5, y + 0.5), so a rectangle with whole-number
    // edges takes exactly the pixels it covers; with CGRectZero nothing is inside and every red
    // pixel counts as outside.
    for (int y = 0; y < cg.height(); ++y)
        for (int x = 0; x < cg.width(); ++x)
            if (takePhotoIsRed(cg.pixelAt(x, y)))
                (CGRectContainsPoint(inside, CGPointMake(x + 0.5, y + 0.5)) ? in : out)++;
    return {in, out};
}

// Extends FormControlsTest with a root view controller, a folder of two device pictures, scripted
// location fixes and map-search answers, and a fake class registered under the map screen's name;
// TearDown undoes each global setting so the next test starts from the defaults.
class TakePhotoRTTest : public FormControlsTest {
protected:
    bool takePhotoGuideShown() const {
        // Only the window's direct subviews are searched, so a guide nested deeper is not found.
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<CUserGuideView>(view)) return true;
        return false;
    }
    void SetUp() override {
        FormControlsTest::SetUp();
        Clock::installManual(kTakePhotoMorning);
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        pictures = std::make_unique<TempDir>();
        // The same 800 × 600 bitmap is written twice, the second tagged orientation 6;
        // PhotosAreSavedLocatedRetakenAndDeleted expects the first camera shot to be the landscape
        // file and the second the turned one.
        writeFile(pictures->str() + "/1-landscape.jpg", takePhotoJpeg(800, 600, 1));
        writeFile(pictures->str() + "/2-portrait.jpg", takePhotoJpeg(800, 600, 6));
        DevicePictures::setFolder(pictures->str());
        // The camera starts out available; TheTakeModeChoosesCameraAlbumOrTheSheet switches it
        // off, and TearDown sets it back.
        UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                        true);
        UserLocationService::setFixSource(fixes);
        MapSearch::setProvider(searches);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        CLLocationManager::setLocationServicesEnabled(true);
        CPositioningHelper::openService();
        CVclClass::registerClass<FakeMapScreen>("CRichTextMapViewController");
        // Every address lookup answers the same district text after a delay of 1 on the manual
        // clock, so tests must move the clock on before checking an address.
        searches->scriptAddr([](const CLLocationCoordinate2D&) {
            return ScriptedMapSearchProvider::Reply{.text = "深圳市福田区", .delay = 1};
        });
    }
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::answerVisibleAlert(0, 0);
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
        settleClock(1);
        page.reset();
        window->setRootViewController(nullptr);
        root.reset();
        // Mirrors openService in SetUp.
        CPositioningHelper::closeService();
        UserLocationService::setFixSource(nullptr);
        MapSearch::setProvider(nullptr);
        NetworkReachability::overrideAllFlags(std::nullopt);
        DevicePictures::setFolder("");
        AlbumPickerController::setAlbumImages({});
        UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                        true);
        FormControlsTest::TearDown();
    }
    static void writeFile(const std::string& path, const Data& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::shared_ptr<CTakePhotoRT> showPhotos(const std::string& attributes) {
        // The attributes are pasted raw inside the cp element, so callers pass already-quoted XML
        // attributes such as num="3" tm="1"; onchange and onl both fire the target "1:photo".
        page = show(
            "<f t=\"拍照\"><cp i=\"photo\" k=\"photo\" c=\"门头照片\" vi=\"1\" "
            "onchange=\"1:photo\" onl=\"1:photo\" " +
            attributes + "/></f>");
        auto control = ctrl<CTakePhotoRT>(*page, "photo");
        // EXPECT rather than ASSERT, so the returned pointer can be null when the control is
        // missing.
        EXPECT_TRUE(control);
        return control;
    }
    UIImagePickerController* camera() {
        // Both casts give null when nothing, or a different kind of screen, is presented on root;
        // tests use them to ask whether the camera or the album is open.
        return dynamic_cast<UIImagePickerController*>(root->presentedViewController().get());
    }
    AlbumPickerController* album() {
        return dynamic_cast<AlbumPickerController*>(root->presentedViewController().get());
    }
    // Takes the next device picture with the camera the control presented, and waits until
    // it has been processed.
    void shoot(CTakePhotoRT& control, size_t expectedCount) {
        // Half a second lets the camera finish appearing before takePicture. The wait then ends
        // only when the count reaches expectedCount and the camera has gone, and the last half
        // second lets follow-up work run.
        settleClock(0.5);
        ASSERT_TRUE(camera());
        ASSERT_TRUE(DevicePictures::takePicture(*camera()));
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return control.m_att()->photoCount() >= expectedCount && !camera(); }, 30));
        settleClock(0.5);
    }
    void snapshot(const std::string& name) {
        // Captures the whole window, not only the form, as a PNG in Snapshot::directory().
        Snapshot::writeViewPNG(*window, Snapshot::directory() + "/" + name + ".png");
    }

    std::shared_ptr<CViewBaseViewController> root;
    std::unique_ptr<TempDir> pictures;
    std::shared_ptr<CRichText> page;
    // Handed to the global services in SetUp and detached in TearDown, so scripts set on them here
    // reach the control.
    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
    std::shared_ptr<ScriptedMapSearchProvider> searches =
        std::make_shared<ScriptedMapSearchProvider>();
};

TEST_F(TakePhotoRTTest, SizesFollowTheOrientationAndTheResolution) {
    struct Case {
        int orientation;
        CGSize resolution;
        CGSize result;
    };
    // Traced cases: with a 480×640 resolution, orientation 1 comes out 640×480 (the sides swapped)
    // and orientation 6 comes out 480×640 (kept); with CGSizeZero the picture keeps its own size
    // after turning, 800×600 or 600×800.
    const Case cases[] = {
        {1, CGSizeMake(480, 640), CGSizeMake(640, 480)},
        {6, CGSizeMake(480, 640), CGSizeMake(480, 640)},
        {1, CGSizeZero, CGSizeMake(800, 600)},
        {6, CGSizeZero, CGSizeMake(600, 800)},
    };
    for (const auto& c : cases) {
        const auto picture = UIImage::imageWithData(takePhotoJpeg(800, 600, c.orientation));
        ASSERT_TRUE(picture);
        const auto done = CTakePhotoRT::processImageWithWatermark(picture, c.resolution, "x");
        ASSERT_TRUE(done);
        EXPECT_EQ(done->size(), c.result) << c.orientation << " " << c.resolution.width;
    }
    // An image with no data gives null instead of a picture.
    EXPECT_FALSE(CTakePhotoRT::processImageWithWatermark(UIImage::emptyImage(), CGSizeZero, "x"))
        << "an undecodable picture is skipped";
}

TEST_F(TakePhotoRTTest, TheWatermarkIsRedAtTheBottomRight) {
    const auto picture = UIImage::imageWithData(takePhotoJpeg(800, 600, 1));
    // A short text on a 480-wide picture: one 20-point line at the bottom right.
    const auto shortMark = CTakePhotoRT::processImageWithWatermark(picture, CGSizeMake(640, 480),
                                                                   "2013-09-03 09:05:07");
    // As in the sizes test, a landscape picture swaps the requested sides: 640×480 asked, 480×640
    // out.
    ASSERT_EQ(shortMark->size(), CGSizeMake(480, 640));
    const auto font = UIFont::systemFontOfSize(20);
    const CGSize text = NSStringExtend::stringSizeWithFont("2013-09-03 09:05:07", font);
    // The rectangle is the text's measured size at 20 points, placed flush at the bottom-right
    // corner with one extra pixel on its left and top; all red must fall inside it, and more than
    // 100 pixels must.
    const auto [inShort, outShort] = takePhotoRedPixels(
        *shortMark,
        CGRectMake(480 - text.width - 1, 640 - text.height - 1, text.width + 1, text.height + 1));
    EXPECT_GT(inShort, 100);
    EXPECT_EQ(outShort, 0);
    // A long one fills the right half in lines that end at the bottom.
    const std::string longText = "门店检查：货架陈列整齐，冰柜温度正常，促销物料已张贴 2013-09-03";
    const auto longMark =
        CTakePhotoRT::processImageWithWatermark(picture, CGSizeMake(640, 480), longText);
    // The right half of the picture (x from 240) over its lowest 200 rows; every red pixel stays
    // there and there are more than 300 of them.
    const auto [inLong, outLong] = takePhotoRedPixels(*longMark, CGRectMake(240, 440, 240, 200));
    EXPECT_GT(inLong, 300);
    EXPECT_EQ(outLong, 0);
    // The lowest 80 rows hold red, so the last line sits at the bottom edge.
    EXPECT_EQ(takePhotoRedPixels(*longMark, CGRectMake(240, 560, 240, 80)).first > 0, true);
    // No watermark for "0" (none) and on a picture too narrow for a font.
    EXPECT_EQ(takePhotoRedPixels(*CTakePhotoRT::processImageWithWatermark(
                                     picture, CGSizeMake(640, 480), std::nullopt),
                                 CGRectZero)
                  .second,
              0);
    const auto tiny = CTakePhotoRT::processImageWithWatermark(picture, CGSizeMake(20, 16), "x");
    EXPECT_EQ(takePhotoRedPixels(*tiny, CGRectZero).second, 0);
    // Written for inspection; a failed write fails the test.
    ASSERT_TRUE(longMark->writePNG(Snapshot::directory() + "/takephoto_watermark_long.png"));
}

TEST_F(TakePhotoRTTest, TheTakeModeChoosesCameraAlbumOrTheSheet) {
    auto cameraOnly = showPhotos("num=\"3\" tm=\"1\"");
    // Calls the delegate method the take view would call, so no tap is needed.
    cameraOnly->takePhotoViewDidClickTakePhotoBtn(*cameraOnly->m_takePhotoView());
    settleClock(0.5);
    EXPECT_TRUE(camera());
    EXPECT_EQ(camera()->sourceType(), UIImagePickerControllerSourceType::Camera);
    camera()->cancel();
    settleClock(0.5);
    // Cancelling the camera leaves the control out of its add-image state.
    EXPECT_FALSE(cameraOnly->m_isAddImage());
    // Each sub-case removes its form so the next showPhotos starts with a fresh page.
    page->removeFromSuperview();

    auto albumOnly = showPhotos("num=\"3\" tm=\"2\"");
    albumOnly->takePhotoViewDidClickTakePhotoBtn(*albumOnly->m_takePhotoView());
    settleClock(0.5);
    ASSERT_TRUE(album()) << "mode 2 never offers the camera";
    // With no photos yet the album may take the whole limit of 3.
    EXPECT_EQ(album()->maximumCount(), 3);
    album()->cancel();
    settleClock(0.5);
    page->removeFromSuperview();

    auto both = showPhotos("num=\"3\" tm=\"3\"");
    both->takePhotoViewDidClickTakePhotoBtn(*both->m_takePhotoView());
    ASSERT_TRUE(both->takeSheet());
    // Button 0 of the sheet opens the camera.
    both->takeSheet()->tapButtonAtIndex(0);
    settleClock(0.5);
    EXPECT_TRUE(camera());
    camera()->cancel();
    settleClock(0.5);
    page->removeFromSuperview();

    // Without a rear camera nothing opens.
    UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                    false);
    auto none = showPhotos("num=\"3\" tm=\"1\"");
    none->takePhotoViewDidClickTakePhotoBtn(*none->m_takePhotoView());
    settleClock(0.5);
    // Nothing is presented on root when no camera exists, even in camera-only mode.
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(TakePhotoRTTest, PhotosAreSavedLocatedRetakenAndDeleted) {
    // One fix at a delay of 1, so the first photo starts out locating.
    fixes->fixAfter(1, {22.54, 114.06});
    auto control = showPhotos("num=\"3\" tm=\"1\" cg=\"1\" m=\"480|640\" wm=\"巡店 GetDate()\"");
    control->takePhotoViewDidClickTakePhotoBtn(*control->m_takePhotoView());
    shoot(*control, 1);
    const auto first = control->m_att()->photoAtIndex(0);
    ASSERT_TRUE(first->m_szPath());
    // The file name after the last slash is 40 characters, 36 plus a 4-character suffix, all
    // lowercase.
    const std::string name = first->m_szPath()->substr(first->m_szPath()->rfind('/') + 1);
    EXPECT_EQ(name, text::lowercaseString(name));
    EXPECT_EQ(name.size(), 36u + 4u);
    // rfind with start 0 returns 0 only when the path begins with the temp path.
    EXPECT_EQ(first->m_szPath()->rfind(CFileHelper::getTempPath(), 0), 0u);
    const auto saved = UIImage::imageWithContentsOfFile(*first->m_szPath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), CGSizeMake(640, 480)) << "a landscape camera picture";
    // The watermark's red lies in the lowest 80 rows of the right half of the saved file.
    EXPECT_GT(takePhotoRedPixels(*saved, CGRectMake(320, 400, 320, 80)).first, 50);
    // The recorded size must equal the file's size on disk.
    EXPECT_EQ(first->m_llSize(), CFileHelper::getFileSize(*first->m_szPath()));
    EXPECT_EQ(screen->count("OnChange"), 1u);
    // The batch's event comes from the processing queue once the wait panel has closed.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return screen->count("OnSpecial1") == 1; }, 30));
    // OnSpecial1 entries are recorded as not on the main thread, which is why TakePhotoPanelScreen
    // counts batches in an atomic.
    for (const auto& entry : screen->entries()) {
        if (entry.what == "OnSpecial1") {
            EXPECT_FALSE(entry.onMain);
        }
    }
    EXPECT_EQ(first->m_positionState(), CPhotoInfo::kPositionLocating);
    EXPECT_EQ(control->m_takePhotoView()->m_infoBar()->m_addrLabel()->text(),
              CTakePhotoRT::kLocatingText);
    // A coordinate alone leaves the bar saying "locating" until the address comes.
    control->positioningHelperUpdateCoord({22.5, 114.0}, Value(*first->m_szPath()), nullptr);
    EXPECT_EQ(first->m_positionState(), CPhotoInfo::kPositionLocated);
    EXPECT_EQ(control->m_takePhotoView()->m_infoBar()->m_addrLabel()->text(),
              CTakePhotoRT::kLocatingText);
    // Three seconds covers the scripted fix and the 1-second address lookup.
    settleClock(3);
    EXPECT_EQ(first->m_positionState(), CPhotoInfo::kPositionLocated);
    EXPECT_EQ(first->m_szAddr(), "深圳市福田区");
    EXPECT_EQ(control->m_takePhotoView()->m_infoBar()->m_addrLabel()->text(), "深圳市福田区");
    // The map of the photo's place is given the position as 32-bit floats.
    control->infoBarAddrBtnClicked();
    ASSERT_TRUE(FakeMapScreen::last);
    const auto coord = first->m_coordinate();
    // The parameters equal the coordinate narrowed to float and widened back, and the check below
    // shows they differ from the double, so the control passes the position through float.
    EXPECT_EQ(FakeMapScreen::last->param("1").doubleValue(),
              static_cast<double>(static_cast<float>(coord.latitude)));
    EXPECT_EQ(FakeMapScreen::last->param("2").doubleValue(),
              static_cast<double>(static_cast<float>(coord.longitude)));
    EXPECT_NE(FakeMapScreen::last->param("1").doubleValue(), coord.latitude);
    EXPECT_EQ(FakeMapScreen::last->param("4").stringValue(), "深圳市福田区");
    root->dismissViewControllerAnimated(false);
    settleClock(1);

    // The second camera picture is turned (Exif 6): portrait.
    control->takePhotoViewDidClickTakePhotoBtn(*control->m_takePhotoView());
    // The second device picture is the one tagged orientation 6, saved as 480×640.
    shoot(*control, 2);
    const auto second = control->m_att()->photoAtIndex(1);
    EXPECT_EQ(UIImage::imageWithContentsOfFile(*second->m_szPath())->size(), CGSizeMake(480, 640));
    snapshot("takephoto_two_photos");

    // Retake the first from the browser: the remark stays, the name is new, a new location.
    control->takePhotoView(*control->m_takePhotoView(), 0);
    settleClock(1);
    ASSERT_TRUE(control->photoBrowserViewController());
    control->photoBrowserViewControllerUpdateRemarkAtIndex(*control->photoBrowserViewController(),
                                                           0, "门头,招牌");
    // The ASCII comma in the remark is stored as the full-width comma.
    EXPECT_EQ(first->m_szRemark(), "门头，招牌");
    const std::string oldPath = *first->m_szPath();
    const auto located = first->m_coordinate();
    const size_t changes = screen->count("OnChange");
    control->photoBrowserViewControllerRetakePhotoAtIndex(*control->photoBrowserViewController(),
                                                          0);
    // A retake asks first; button 1 goes on.
    ASSERT_TRUE(control->confirmAlert());
    EXPECT_EQ(control->confirmAlert()->message(), "重拍会清除涂鸦，保留备注信息！");
    control->confirmAlert()->tapButtonAtIndex(1);
    settleClock(0.5);
    // The retake camera is presented by the browser, not by root, so the camera() helper would not
    // see it.
    auto* retakeCamera = dynamic_cast<UIImagePickerController*>(
        control->photoBrowserViewController()->presentedViewController().get());
    ASSERT_TRUE(retakeCamera);
    ASSERT_TRUE(DevicePictures::takePicture(*retakeCamera));
    // OnSpecial1 reaches 3 here: one batch each for the two shots and one for the retake.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return first->m_szPath() != oldPath && screen->count("OnSpecial1") == 3; }, 30));
    EXPECT_EQ(control->m_att()->photoCount(), 2u);
    EXPECT_EQ(first->m_szRemark(), "门头，招牌");
    // A retake resets the state to locating and clears the address.
    EXPECT_EQ(first->m_positionState(), CPhotoInfo::kPositionLocating);
    EXPECT_EQ(first->m_szAddr(), "");
    // The retaken photo keeps its place until the new coordinate comes.
    EXPECT_EQ(first->m_coordinate().latitude, located.latitude);
    EXPECT_EQ(first->m_coordinate().longitude, located.longitude);
    EXPECT_GT(screen->count("OnChange"), changes);

    // An answer for a photo that has gone changes nothing.
    const auto kept = first->m_coordinate();
    // The reply is keyed by the old path, which no photo has now, so nothing changes.
    control->positioningHelperUpdateCoord({1, 1}, Value(oldPath), nullptr);
    EXPECT_EQ(first->m_coordinate().latitude, kept.latitude);
    EXPECT_EQ(first->m_coordinate().longitude, kept.longitude);

    // Delete both: the large take area comes back.
    control->photoBrowserViewControllerDelPhotoAtIndex(*control->photoBrowserViewController(), 1);
    EXPECT_EQ(control->confirmAlert()->message(), "将删除图片，涂鸦，备注信息！");
    control->confirmAlert()->tapButtonAtIndex(1);
    control->deletePhotoAtIndex(0);
    settleClock(1);
    EXPECT_EQ(control->m_att()->photoCount(), 0u);
    // With no photos the large take view shows again and the value is empty.
    EXPECT_FALSE(control->m_takePhotoView()->m_takeView()->isHidden());
    EXPECT_EQ(control->GetText(0), "");
}

TEST_F(TakePhotoRTTest, TheAlbumAllowsWhatTheLimitLeaves) {
    AlbumPickerController::setAlbumImages({UIImage::imageWithData(takePhotoJpeg(400, 300, 1)),
                                           UIImage::imageWithData(takePhotoJpeg(300, 400, 1))});
    auto control = showPhotos("num=\"3\" tm=\"2\"");
    control->takePhotoViewDidClickTakePhotoBtn(*control->m_takePhotoView());
    settleClock(0.5);
    ASSERT_TRUE(album());
    // Both pictures give two OnChange events but one OnSpecial1, since they come as one batch.
    album()->choose({0, 1});
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return control->m_att()->photoCount() == 2 && screen->count("OnSpecial1") == 1; },
        30));
    EXPECT_EQ(screen->count("OnChange"), 2u) << "one change per picture, special-1 per batch";
    control->takePhotoViewDidClickTakePhotoBtn(*control->m_takePhotoView());
    settleClock(0.5);
    ASSERT_TRUE(album());
    // After two photos the limit of 3 leaves 1 for the album.
    EXPECT_EQ(album()->maximumCount(), 1);
    album()->cancel();
}

namespace {

// The form screen as the control's event delegate: its own wait panel, whose texts are noted
// when the panel has gone.
class TakePhotoPanelScreen : public CViewBaseViewController, public CRichTextEventDelegate {
public:
    TakePhotoPanelScreen() : CViewBaseViewController(CGRectMake(0, 0, 320, 480)) {}
    // panelsShown counts calls to this method, which the test takes as one per panel shown.
    CGRect getProgressViewPanelCoverRect(CProgressViewPanel& panel) override {
        ++panelsShown;
        return CViewBaseViewController::getProgressViewPanelCoverRect(panel);
    }
    // Records "title | detail", or the title alone when there is no detail, or an empty string
    // when the panel has no box or title.
    void progressViewPanelDidRemove(CProgressViewPanel& panel) override {
        const auto box = panel.progressView();
        std::string line = box && box->title() ? box->title()->text() : "";
        if (box && box->text()) line += " | " + box->text()->text();
        removedPanels.push_back(line);
        CViewBaseViewController::progressViewPanelDidRemove(panel);
    }
    // May run off the main thread, hence the atomic counter.
    void OnSpecial1(const Target&, CRichTextCtrl&) override { ++batches; }

    int panelsShown = 0;
    std::atomic<int> batches{0};
    std::vector<std::string> removedPanels;
};

// Points the temporary folder elsewhere while it lives.
class TakePhotoTmpDir {
public:
    // Keeps TMPDIR's value if one was set and points it at path; the destructor puts that value
    // back or unsets it. The saving test checks that photo paths then start under this folder.
    explicit TakePhotoTmpDir(const std::string& path) {
        if (const char* old = std::getenv("TMPDIR")) m_old = old;
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TakePhotoTmpDir() {
        if (m_old) {
            ::setenv("TMPDIR", m_old->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> m_old;
};

}  // namespace

TEST_F(TakePhotoRTTest, TheWaitPanelIsTheFormScreensOwn) {
    struct Case {
        const char* name;
        const char* takeMode;
        size_t pictures;
        const char* panel;  // title | detail text when it went
    };
    // The camera's single picture shows only the panel title; the album's two pictures also leave
    // a progress detail in the panel.
    const Case cases[] = {
        {"camera", "1", 1, "正在处理图片"},
        {"album of two", "2", 2, "正在处理图片 | 正在处理图片:2//2"},
    };
    AlbumPickerController::setAlbumImages({UIImage::imageWithData(takePhotoJpeg(400, 300, 1)),
                                           UIImage::imageWithData(takePhotoJpeg(300, 400, 1))});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto formScreen = std::make_shared<TakePhotoPanelScreen>();
        auto control = showPhotos(std::string("num=\"3\" tm=\"") + c.takeMode + "\"");
        // The delegate is held weakly; formScreen lives for the loop iteration, so it is still
        // there for the whole case.
        control->setM_delegate(std::weak_ptr<CRichTextEventDelegate>(formScreen));
        control->takePhotoViewDidClickTakePhotoBtn(*control->m_takePhotoView());
        settleClock(0.5);
        if (c.pictures == 1) {
            ASSERT_TRUE(camera());
            ASSERT_TRUE(DevicePictures::takePicture(*camera()));
        } else {
            ASSERT_TRUE(album());
            album()->choose({0, 1});
        }
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                return control->m_att()->photoCount() == c.pictures && formScreen->batches == 1;
            },
            30));
        settleClock(1);
        EXPECT_EQ(formScreen->panelsShown, 1);
        EXPECT_EQ(formScreen->removedPanels, std::vector<std::string>{c.panel});
        // The panel belongs to formScreen, not to the root screen's progress helper.
        EXPECT_FALSE(root->progressViewHelper()->pvpanel()) << "the root screen shows none";
        page->removeFromSuperview();
    }
}

TEST_F(TakePhotoRTTest, APictureThatCannotBeSavedIsNoPhotoAndThePersonIsTold) {
    // A folder whose own path is so long that no file name fits under it: writing fails,
    // whoever runs the test.
    std::string deep = pictures->str() + "/deep";
    // Segments of up to 201 characters are added until the path is at least 4050 long; the min()
    // shortens the final segment, so the path ends up between 4050 and 4061 characters.
    while (deep.size() < 4050)
        deep += "/" + std::string(std::min<size_t>(200, 4060 - deep.size()), 'd');
    std::filesystem::create_directories(deep);
    const std::string cleared = pictures->str() + "/cleared";
    std::filesystem::create_directories(cleared);

    auto control = showPhotos("num=\"3\" tm=\"1\"");
    {
        // The first shot saves under the cleared folder; the scope restores TMPDIR afterwards.
        TakePhotoTmpDir tmp(cleared);
        control->takePhotoViewDidClickTakePhotoBtn(*control->m_takePhotoView());
        shoot(*control, 1);
    }
    const auto first = control->m_att()->photoAtIndex(0);
    ASSERT_TRUE(first && first->m_szPath());
    ASSERT_EQ(first->m_szPath()->rfind(cleared, 0), 0u);
    const std::string value = control->GetText(0);
    const size_t changes = screen->count("OnChange");
    // A successful save shows no alert.
    ASSERT_TRUE(UIAlertView::visibleAlerts().empty());

    // A new picture that cannot be written: no photo, no change, an error on screen.
    {
        // Under the deep folder the save fails; the wait ends once an alert shows and the camera
        // has closed.
        TakePhotoTmpDir tmp(deep);
        control->takePhotoViewDidClickTakePhotoBtn(*control->m_takePhotoView());
        settleClock(0.5);
        ASSERT_TRUE(camera());
        ASSERT_TRUE(DevicePictures::takePicture(*camera()));
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return !UIAlertView::visibleAlerts().empty() && !camera(); }, 30));
        settleClock(1);
    }
    // A failed save adds no photo, leaves the value alone and fires no OnChange.
    EXPECT_EQ(control->m_att()->photoCount(), 1u);
    EXPECT_EQ(control->GetText(0), value);
    EXPECT_EQ(screen->count("OnChange"), changes);
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlerts()[0]->title(), "错误");
    EXPECT_EQ(UIAlertView::visibleAlerts()[0]->message(), CTakePhotoRT::kSaveFailedText);
    UIAlertView::answerVisibleAlert(0, 0);

    // A doodled picture whose folder has been cleared: the photo stays as it was.
    std::filesystem::remove_all(cleared);
    const auto size = first->m_llSize();
    control->takePhotoView(*control->m_takePhotoView(), 0);
    settleClock(1);
    ASSERT_TRUE(control->photoBrowserViewController());
    control->photoBrowserViewControllerUpdatePhotoAtIndex(
        *control->photoBrowserViewController(), 0,
        UIImage::imageWithData(takePhotoJpeg(200, 100, 1)));
    settleClock(0.5);
    // Size and events stay as they were, and a new error alert replaces the one answered above.
    EXPECT_EQ(first->m_llSize(), size);
    EXPECT_EQ(screen->count("OnChange"), changes);
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlerts()[0]->message(), CTakePhotoRT::kSaveFailedText);
}

TEST_F(TakePhotoRTTest, AHostScriptTakesPicksBrowsesAndOpensTheMap) {
    AlbumPickerController::setAlbumImages({UIImage::imageWithData(takePhotoJpeg(400, 300, 1))});
    fixes->fixAfter(1, {22.54, 114.06});
    page = show(
        "<f t=\"门店拜访\"><cg i=\"pos\" k=\"pos\" c=\"拜访位置\" vi=\"1\"/>"
        "<cp i=\"photo\" k=\"photo\" c=\"门头照片\" vi=\"1\" num=\"3\" tm=\"3\" "
        "wm=\"巡店 GetDate()\" m=\"480|640\"/></f>");
    auto photos = ctrl<CTakePhotoRT>(*page, "photo");
    auto position = ctrl<CPositionRT>(*page, "pos");
    ASSERT_TRUE(photos && position);
    // Three seconds lets the position control get its fix and address before its state is checked.
    run("wait 3\nsnapshot \"takephoto_script_start.png\"\n");
    EXPECT_EQ(position->positionState(), 1);

    // Two photos with the camera: the take area, then the add tile.
    run("tap " + at(*photos->m_takePhotoView()) + "\nwait 0.5\n");
    ASSERT_TRUE(photos->takeSheet());
    photos->takeSheet()->tapButtonAtIndex(0);
    shoot(*photos, 1);
    // Once a photo exists the take view is a multi view with an add tile.
    auto multi = std::dynamic_pointer_cast<CTakePhotoMultiView>(photos->m_takePhotoView());
    ASSERT_TRUE(multi && multi->m_addPhotoView());
    run("tap " + at(*multi->m_addPhotoView()) + "\nwait 0.5\n");
    ASSERT_TRUE(photos->takeSheet());
    photos->takeSheet()->tapButtonAtIndex(0);
    shoot(*photos, 2);
    run("wait 1\nsnapshot \"takephoto_script_two.png\"\n");

    // One from the album.
    run("tap " + at(*multi->m_addPhotoView()) + "\nwait 0.5\n");
    // Button 1 of the sheet opens the album, limited to the 1 photo the limit leaves.
    photos->takeSheet()->tapButtonAtIndex(1);
    settleClock(0.5);
    ASSERT_TRUE(album());
    EXPECT_EQ(album()->maximumCount(), 1);
    album()->choose({0});
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return photos->m_att()->photoCount() == 3; }, 30));
    run("wait 1\nsnapshot \"takephoto_script_three.png\"\n");
    // At 3 photos the add tile is detached from the preview browser.
    EXPECT_FALSE(multi->m_previewBroswer()->attachedView()) << "the limit is reached";

    // The browser: a remark, then the photo deleted from its toolbar.
    multi->m_previewBroswer()->moveToIndex(0);
    run("wait 0.5\n");
    const auto cell = multi->cellViewAtIndex(0);
    ASSERT_TRUE(cell);
    run("tap " + at(*cell) + "\nwait 1\nsnapshot \"takephoto_script_browser.png\"\n");
    const auto browser = photos->photoBrowserViewController();
    ASSERT_TRUE(browser);
    // The first browser the user opens in this process comes with its coach mark over the
    // window: tapped away as a person would, once it takes taps.
    if (takePhotoGuideShown()) {
        run("wait 2\ntap 160 240\nwait 1\n");
        EXPECT_FALSE(takePhotoGuideShown());
    }
    browser->photoBrowserView(*browser->photoBrowserView(), 0, "门头招牌清晰");
    EXPECT_EQ(photos->m_att()->photoAtIndex(0)->m_szRemark(), "门头招牌清晰");
    // Button item 4 asks to delete the current photo; button 1 of the alert confirms.
    browser->imageBrowserViewDidClickButtonItemAtIndex(*browser->photoBrowserView(), 4);
    ASSERT_TRUE(photos->confirmAlert());
    photos->confirmAlert()->tapButtonAtIndex(1);
    run("wait 1\n");
    EXPECT_EQ(photos->m_att()->photoCount(), 2u);
    // Going back closes the browser, and the add tile returns now that the count is below the
    // limit.
    browser->imageBrowserViewNeedGetBack(*browser->photoBrowserView());
    run("wait 1\nsnapshot \"takephoto_script_deleted.png\"\n");
    EXPECT_FALSE(photos->photoBrowserViewController());
    EXPECT_TRUE(multi->m_previewBroswer()->attachedView()) << "the add tile is back";

    // The map of the located position control.
    run("tap " + at(*position) + "\nwait 1\nsnapshot \"takephoto_script_map.png\"\n");
    ASSERT_TRUE(FakeMapScreen::last);
    EXPECT_EQ(FakeMapScreen::last->param("4").stringValue(), "深圳市福田区");
}

// The camera screen as a person meets it: 点击拍照 presents it over the form, 取消 and the
// shutter close it, and every time the form takes the next tap (its 返回) again.
TEST_F(TakePhotoRTTest, TheCameraScreenClosesAndTheFormTakesTouchesAgain) {
    auto control = showPhotos("num=\"3\" tm=\"1\"");
    int backs = 0;
    // A 60×30 button at the window's top-left, above the form; each tap that reaches it counts, so
    // a rising count shows the window takes touches again after the camera closes.
    auto back = UIButton::buttonWithType(UIButtonType::Custom);
    back->setTitle("返回", UIControlStateNormal);
    back->setFrame(CGRectMake(0, 0, 60, 30));
    back->addTarget(this, {"back", [&](UIControl&, UIEvent*) { ++backs; }},
                    UIControlEventTouchUpInside);
    window->addSubview(back);
    settleClock(0.5);
    const std::string takePhoto = "tap " + at(*control->m_takePhotoView()) + "\nwait 0.5\n";

    run(takePhoto);
    ASSERT_TRUE(camera());
    // The script captures the camera screen, cancels it, then taps 返回.
    run("snapshot \"" + Snapshot::directory() +
        "/takephoto_camera_screen.png\"\n"
        "tap label \"取消\"\nwait 0.5\ntap text \"返回\"\n");
    EXPECT_FALSE(camera());
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(control->m_att()->photoCount(), 0u);

    run(takePhoto);
    ASSERT_TRUE(camera());
    // Tapping the 拍照 label works the shutter.
    run("tap label \"拍照\"\n");
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return control->m_att()->photoCount() >= 1 && !camera(); }, 30));
    settleClock(0.5);
    run("tap text \"返回\"\nsnapshot \"" + Snapshot::directory() +
        "/takephoto_after_shutter.png\"\n");
    EXPECT_EQ(backs, 2);
}

// The same in the desktop window under an X server: mouse clicks on 点击拍照 and on the
// shutter put the photo into the form.
TEST_F(TakePhotoRTTest, InTheDesktopWindowClicksOnTheShutterPutThePhotoInTheForm) {
    XServer server;
    // The test is skipped, not failed, when no X server or desktop window can be had.
    if (!server.ready()) GTEST_SKIP() << "no X server could start (Xvfb missing?)";
    std::string why;
    auto desktop = DesktopWindow::open("take photo", 1.0, &why);
    if (!desktop) GTEST_SKIP() << "no desktop window: " << why;
    auto control = showPhotos("num=\"3\" tm=\"1\"");
    // Pumps the window while the clock moves on, until the condition holds (at most 30 s
    // of the clock).
    auto pumpUntil = [&](const std::function<bool()>& done) {
        // 600 steps of 0.05 is at most 30 seconds of clock; the window is pumped before each
        // check.
        for (int i = 0; i < 600; ++i) {
            desktop->pump();
            if (done()) return true;
            Clock::advance(0.05);
        }
        return false;
    };
    auto pumpFor = [&](double seconds) {
        // Steps in 0.05 increments until the time is used up, then pumps once more so the last
        // step's work is drawn.
        for (double t = 0; t < seconds; t += 0.05) {
            desktop->pump();
            Clock::advance(0.05);
        }
        desktop->pump();
    };
    pumpFor(0.5);
    // The take view's bounds converted to window coordinates, clicked at their centre.
    const CGRect button = control->m_takePhotoView()->convertRectToView(
        control->m_takePhotoView()->bounds(), nullptr);
    desktop->injectClick(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)));
    // The wait also needs the presentation to have finished before the shutter is clicked.
    ASSERT_TRUE(pumpUntil([&] { return camera() && !camera()->isBeingPresented(); }))
        << "点击拍照 showed no camera; windows shown: " << [] {
               // Lists each visible window's class, level and height for the failure message.
               std::string shown;
               for (UIWindow* w : UIApplication::sharedApplication()->windows())
                   if (!w->isHidden())
                       shown += w->className() + "@" + std::to_string(w->windowLevel()) + "(" +
                                std::to_string(w->frame().size.height) + ") ";
               return shown;
           }();
    UIButton* shutter = camera()->shutterButton();
    ASSERT_TRUE(shutter);
    // The shutter in window coordinates, clicked at its centre.
    const CGRect s = shutter->convertRectToView(shutter->bounds(), nullptr);
    desktop->injectClick(CGPointMake(CGRectGetMidX(s), CGRectGetMidY(s)));
    ASSERT_TRUE(pumpUntil([&] { return control->m_att()->photoCount() >= 1 && !camera(); }))
        << "the shutter put no photo in the form";
    pumpFor(0.5);
    EXPECT_TRUE(desktop->screenshot(Snapshot::directory() + "/takephoto_desktop_window.png"));
}

}  // namespace
