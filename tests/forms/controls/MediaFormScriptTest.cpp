// A visit form with a file row, store pictures and a voice note, used as a person would on
// the headless host: record 3 s, stop, play, seek on the bar, record again, download the
// file from the HTTP peer and open it, and open a picture. Snapshots of each step are
// written; the voice note's AMR file decodes.

#include <gtest/gtest.h>

#include "AVAudioSession.h"
#include "AmrFile.h"
#include "CDownloadRT.h"
#include "CFileView.h"
#include "CImageBrowserView.h"
#include "CImageRT.h"
#include "CRecordRT.h"
#include "HostScript.h"
#include "MediaTestSupport.h"
#include "Snapshot.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImage.h"

namespace {

using namespace mediactrl;

// Builds PNG bytes for an opaque image at scale 1, filled with the given colour and crossed by a
// white bar. The bar starts a quarter in on each axis and is half the width and an eighth of the
// height; for example, 300×200 gives a 150×25 bar at (75, 50).
Data mediaFormPng(uint32_t rgb, CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    UIColorExtend::colorWithHex(rgb)->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    UIColorExtend::colorWithHex(0xFFFFFF)->setFill();
    UIRectFill(CGRectMake(size.width / 4, size.height / 4, size.width / 2, size.height / 8));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImagePNGRepresentation(*image);
}

// The audio session is reset on both sides of each test. Recordings take their sound from a
// generated tone source.
class MediaFormScriptTest : public MediaControlsTest {
protected:
    void SetUp() override {
        MediaControlsTest::SetUp();
        AVAudioSession::sharedInstance().reset();
        AVAudioRecorder::setDefaultSource(makeToneSource(330, 0.4));
    }
    void TearDown() override {
        // The page is released before the base teardown, so its controls go before the shared
        // context.
        page.reset();
        MediaControlsTest::TearDown();
        AVAudioSession::sharedInstance().reset();
    }
    // Returns a window point at the given fraction across the view's width and at its vertical
    // middle. For example, 0.75 on a bar at x = 40 with width 200 gives x = 190.
    std::string atX(UIView& view, double fraction) {
        const CGRect r = view.convertRectToView(view.bounds(), window.get());
        return std::to_string(int(r.origin.x + r.size.width * fraction)) + " " +
               std::to_string(int(r.origin.y + r.size.height / 2));
    }
    std::shared_ptr<CRichText> page;
};

TEST_F(MediaFormScriptTest, RecordPlaySeekRecordAgainDownloadAndOpenPictures) {
    // The download manager must exist before the file row is tapped. The peer answers the leaflet
    // and the three pictures with images of distinct colours.
    startDownloadManager();
    peer.script("GET", "/files/leaflet.png",
                HttpReply::ok(mediaFormPng(0xE67E22, CGSizeMake(300, 200))));
    peer.script("GET", "/pics/shelf.png",
                HttpReply::ok(mediaFormPng(0x2E86C1, CGSizeMake(120, 120))));
    peer.script("GET", "/pics/door.png",
                HttpReply::ok(mediaFormPng(0x27AE60, CGSizeMake(120, 120))));
    peer.script("GET", "/pics/till.png",
                HttpReply::ok(mediaFormPng(0x8E44AD, CGSizeMake(120, 120))));
    const std::string xml =
        "<f t=\"门店拜访\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96424\">"
        "<am i=\"file\" k=\"file\" c=\"新品宣传单\" vi=\"1\" v=\"" +
        url("/files/leaflet.png") +
        "\"/>"
        "<i i=\"pics\" c=\"门店照片\" vi=\"1\"><ic s=\"" +
        url("/pics/shelf.png") + "\"/><ic s=\"" + url("/pics/door.png") + "\"/><ic s=\"" +
        url("/pics/till.png") +
        "\"/></i>"
        "<rc i=\"voice\" k=\"voice\" c=\"语音备注\" vi=\"1\"/></f>";
    page = show(xml);
    auto row = ctrl<CDownloadRT>(*page, "file");
    auto pictures = ctrl<CImageRT>(*page, "pics");
    auto voice = ctrl<CRecordRT>(*page, "voice");
    ASSERT_TRUE(row && pictures && voice);
    // The pictures need a store path and an existing folder before Load. The wait then holds until
    // all three are available.
    pictures->att()->setM_szStorepath(documents.str() + "/media/");
    FileManager::createDirectory(documents.str() + "/media", true);
    pictures->Load();
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& p : pictures->imageParams())
            if (p.status != CImageDownloadParam::kAvailable) return false;
        return true;
    }));
    run("wait 0.5\nsnapshot \"media_form_start.png\"\n");

    // Record 3 s and stop.
    run("tap " + at(*voice->leftButton()) + "\nwait 3\nsnapshot \"media_form_recording.png\"\n");
    EXPECT_EQ(voice->titleLable()->text(), "00:03");
    run("tap " + at(*voice->leftButton()) + "\nwait 0.5\n");
    ASSERT_EQ(voice->recordState(), CRecordRT::kRecordStopped);
    ASSERT_TRUE(waitUntil([&] { return !voice->m_att()->m_isRecording(); }));
    run("wait 0.5\nsnapshot \"media_form_recorded.png\"\n");
    const auto firstNote = *voice->m_att()->m_szUploadFileFullPath();
    // Three seconds, give or take the taps' own moments.
    EXPECT_NEAR(double(readAmrFile(firstNote).samples.size()), 24000, 1600);

    // Play, then seek to three quarters on the bar.
    run("tap " + at(*voice->leftButton()) + "\nwait 1\nsnapshot \"media_form_playing.png\"\n");
    ASSERT_EQ(voice->recordState(), CRecordRT::kRecordPlaying);
    run("drag " + atX(*voice->progressBar(), 0.1) + " to " + atX(*voice->progressBar(), 0.75) +
        " steps 5\nwait 0.2\nsnapshot \"media_form_seeked.png\"\n");
    // Dragging to three quarters of a note about 3 s long puts the player near 2.25 s.
    EXPECT_NEAR(voice->m_avaudioplayer()->currentTime(), 2.25, 0.3);
    // The remaining time plays out, the state returns to stopped, and the rate label resets to
    // 00:00.
    run("wait 2\n");
    EXPECT_EQ(voice->recordState(), CRecordRT::kRecordStopped);
    EXPECT_EQ(voice->progressBar()->rateTitleLable()->text(), "00:00");

    // Record again over the first note.
    run("wait 0.5\ntap " + at(*voice->rightButton()) + "\nwait 0.3\n");
    // The right button asks before recording over the existing note. Button 1 accepts.
    ASSERT_EQ(visibleAlertMessage(), CRecordRT::kRerecordMessage);
    // The alert is drawn in its own window, so its snapshot is taken from that window.
    if (auto* alertWindow = UIAlertView::visibleAlerts().front()->window())
        Snapshot::writeViewPNG(*alertWindow,
                               Snapshot::directory() + "/media_form_rerecord_ask.png");
    UIAlertView::visibleAlerts().front()->tapButtonAtIndex(1);
    run("wait 2\n");
    ASSERT_EQ(voice->recordState(), CRecordRT::kRecordRecording);
    run("tap " + at(*voice->leftButton()) + "\nwait 0.5\n");
    ASSERT_TRUE(waitUntil([&] { return !voice->m_att()->m_isRecording(); }));
    // Accepting removed the first note's file. The new note is about 2 s long (16000 samples).
    EXPECT_FALSE(FileManager::fileExists(firstNote));
    EXPECT_NEAR(double(readAmrFile(*voice->m_att()->m_szUploadFileFullPath()).samples.size()),
                16000, 1600);
    run("wait 0.5\nsnapshot \"media_form_rerecorded.png\"\n");

    // Download the leaflet and open it.
    run("tap " + at(*row) + "\n");
    ASSERT_TRUE(waitUntil([&] { return row->m_nStatus() == kDownloadItemFinished; }));
    run("wait 0.5\nsnapshot \"media_form_downloaded.png\"\ntap " + at(*row) +
        "\nwait 1\nsnapshot \"media_form_leaflet_open.png\"\n");
    auto browsers = [&] {
        return HeadlessHost::findViews(
            *window, [](UIView& v) { return dynamic_cast<CImageBrowserView*>(&v) != nullptr; });
    };
    ASSERT_EQ(browsers().size(), 1u);
    EXPECT_EQ(CFileView::getFileView()->filePath(), downloadFolder() + "/leaflet.png");
    // The browser is closed through its back callback, after which none remains on screen.
    CFileView::getFileView()->imageBrowserViewNeedGetBack(
        *dynamic_cast<CImageBrowserView*>(browsers().front()));
    run("wait 1\n");
    EXPECT_TRUE(browsers().empty());

    // Open the second store picture.
    const auto door = pictures->imageThumbnailView()->cellForItemAtIndexPath(NSIndexPath(0, 1));
    ASSERT_TRUE(door);
    run("tap " + at(*door) + "\nwait 1\nsnapshot \"media_form_picture_open.png\"\n");
    ASSERT_TRUE(pictures->imageBrowserView());
    EXPECT_EQ(pictures->imageBrowserView()->curImageIndex(), 1u);
    pictures->imageBrowserViewNeedGetBack(*pictures->imageBrowserView());
    run("wait 1\nsnapshot \"media_form_end.png\"\n");
    EXPECT_FALSE(pictures->imageBrowserView());
}

}  // namespace
