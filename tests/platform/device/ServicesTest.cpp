#include <gtest/gtest.h>

#include <fstream>

#include "AlbumPickerController.h"
#include "CGContext.h"
#include "DevicePictures.h"
#include "ImageCodec.h"
#include "MFMailComposeViewController.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "UIApplication.h"
#include "UIImagePickerController.h"
#include "UIScreen.h"
#include "UIViewController.h"
#include "UIWindow.h"

namespace {

// Writes a solid PNG, 10 high, whose width tells which file a delegate received.
void writePicture(const std::filesystem::path& path, int width) {
    auto ctx = CGContext::createBitmap({double(width), 10}, true, 1);
    ctx->setRGBFillColor(0, 0, 1, 1);
    ctx->fillRect({{0, 0}, {double(width), 10}});
    const Data png = encodePNG(*ctx->makeImage());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// Declares through setResponds that it answers both picking and cancel, then records each picked
// image's width, or -1 when the info holds no image.
struct PickerWatch : UIImagePickerControllerDelegate {
    PickerWatch() {
        setResponds({UIImagePickerControllerDelegateOp::DidFinishPickingMedia,
                     UIImagePickerControllerDelegateOp::DidCancel});
    }
    std::vector<int> widths;
    int cancelled = 0;
    void imagePickerController(UIImagePickerController&, const Dictionary& info) override {
        auto image = info.get(UIImagePickerControllerOriginalImage).objectAs<UIImage>();
        widths.push_back(image ? image->cgImage()->width() : -1);
    }
    void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancelled; }
};

struct MailWatch : MFMailComposeViewControllerDelegate {
    std::vector<MFMailComposeResult> results;
    void mailComposeController(MFMailComposeViewController&, MFMailComposeResult r) override {
        results.push_back(r);
    }
};

}  // namespace

TEST(DevicePicturesTest, CameraAndAlbumReadTheFolder) {
    TempDir dir;
    // The files are written out of name order, with a text file beside them, so the expected
    // widths show that only PNGs count and that name order wins: 1.png (10), then 2.png (20), then
    // 1.png again.
    writePicture(dir / "2.png", 20);
    writePicture(dir / "1.png", 10);
    std::ofstream(dir / "3.txt") << "notes";
    DevicePictures::setFolder(dir.str());

    auto picker = std::make_shared<UIImagePickerController>();
    picker->setSourceType(UIImagePickerControllerSourceType::Camera);
    auto watch = std::make_shared<PickerWatch>();
    picker->setDelegate(watch);
    // Name order, starting over at the end.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(DevicePictures::takePicture(*picker));
    EXPECT_EQ(watch->widths, (std::vector<int>{10, 20, 10}));

    EXPECT_EQ(DevicePictures::loadAlbum(), 2u);
    EXPECT_EQ(AlbumPickerController::albumImages().size(), 2u);

    UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                    false);
    // With the camera unavailable the call fails and the delegate hears a cancel, the single one
    // counted below.
    EXPECT_FALSE(DevicePictures::takePicture(*picker));
    UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                    true);
    EXPECT_EQ(watch->cancelled, 1);
    // A folder without pictures: the camera takes its test card, every time.
    DevicePictures::setFolder((dir / "none").string());
    EXPECT_TRUE(DevicePictures::takePicture(*picker));
    EXPECT_TRUE(DevicePictures::takePicture(*picker));
    EXPECT_EQ(watch->widths, (std::vector<int>{10, 20, 10, DevicePictures::kTestCardWidth,
                                               DevicePictures::kTestCardWidth}));
    EXPECT_EQ(watch->cancelled, 1);

    // An empty folder name restores the default folder, whose last 8 characters are checked.
    DevicePictures::setFolder("");
    EXPECT_EQ(DevicePictures::folder().substr(DevicePictures::folder().size() - 8), "Pictures");
    // Clears the class-wide album that loadAlbum filled.
    AlbumPickerController::setAlbumImages({});
}

TEST(MailComposerTest, RecordsSentMailsAndFailsWhenItCannotSend) {
    MFMailComposeViewController::clearSentMails();
    auto mail = std::make_shared<MFMailComposeViewController>();
    auto watch = std::make_shared<MailWatch>();
    mail->setMailComposeDelegate(watch);
    mail->setToRecipients({"a@example.com"});
    mail->setSubject("Report");
    mail->setMessageBody("<b>hi</b>", true);
    mail->addAttachmentData(hexBytes("01 02"), "application/octet-stream", "a.bin");

    // Cancelled passes through. Sent is stored and answered as Sent. Sent while sending is
    // switched off is answered as Failed and not stored, so exactly one mail is recorded.
    mail->finishWithResult(MFMailComposeResult::Cancelled);
    mail->finishWithResult(MFMailComposeResult::Sent);
    MFMailComposeViewController::setCanSendMail(false);
    mail->finishWithResult(MFMailComposeResult::Sent);
    // Switched back at once, since the switch is class-wide and applies to every later composer.
    MFMailComposeViewController::setCanSendMail(true);

    EXPECT_EQ(watch->results, (std::vector<MFMailComposeResult>{MFMailComposeResult::Cancelled,
                                                                MFMailComposeResult::Sent,
                                                                MFMailComposeResult::Failed}));
    const auto sent = MFMailComposeViewController::sentMails();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, "Report");
    EXPECT_TRUE(sent[0].isHTML);
    ASSERT_EQ(sent[0].attachments.size(), 1u);
    EXPECT_EQ(sent[0].attachments[0].fileName, "a.bin");
    MFMailComposeViewController::clearSentMails();
}

TEST(MailComposerTest, APresentedComposerAnswersByItselfWhenScripted) {
    MFMailComposeViewController::clearSentMails();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto watch = std::make_shared<MailWatch>();
    auto mail = std::make_shared<MFMailComposeViewController>();
    mail->setMailComposeDelegate(watch);
    mail->setSubject("Weekly");
    // Set before presenting: the composer answers with this result once the run loop runs, and
    // runPending delivers it.
    MFMailComposeViewController::setAutomaticResult(MFMailComposeResult::Sent);
    root->presentViewController(mail, false);
    RunLoop::main().runPending();
    // Cleared right after, so the scripted answer applies only to this presentation.
    MFMailComposeViewController::setAutomaticResult(std::nullopt);
    EXPECT_EQ(watch->results, std::vector<MFMailComposeResult>{MFMailComposeResult::Sent});
    ASSERT_EQ(MFMailComposeViewController::sentMails().size(), 1u);
    EXPECT_EQ(MFMailComposeViewController::sentMails()[0].subject, "Weekly");
    // The dismissal, the window and the shared application are all reset, so the next test starts
    // with nothing presented.
    root->dismissViewControllerAnimated(false);
    window.reset();
    UIApplication::sharedApplication()->reset();
    MFMailComposeViewController::clearSentMails();
}
