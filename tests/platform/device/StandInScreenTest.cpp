// The screens of the platform components this machine stands in for (camera, library and
// album pickers, movie player, message and mail composers, the call prompt), presented over a
// screen with a 返回 button as the application presents them: each shows what a person needs
// (snapshots under build/snapshots), closes through its own buttons, and afterwards a tap on
// 返回 reaches the screen below again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AlbumPickerController.h"
#include "CGContext.h"
#include "Clock.h"
#include "DevicePictures.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "ImageCodec.h"
#include "Keyboard.h"
#include "MFMailComposeViewController.h"
#include "MFMessageComposeViewController.h"
#include "MPMoviePlayerViewController.h"
#include "NotificationCenter.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "TestSupport.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIImagePickerController.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UINotifications.h"
#include "UIScreen.h"
#include "UITextView.h"
#include "UIWebView.h"
#include "UIWindow.h"
#include "ZBarReaderViewController.h"

namespace {

// The screen under the stand-ins: white, with a 返回 button that counts its taps.
class BackScreen : public UIViewController {
public:
    // Raised on each touch-up inside 返回; expectBackReachesTheScreen reads it before and after a
    // tap.
    int backs = 0;
    void loadView() override {
        auto view = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
        view->setBackgroundColor(UIColor::whiteColor());
        auto back = UIButton::buttonWithType(UIButtonType::Custom);
        back->setTitle("返回", UIControlStateNormal);
        back->setTitleColor(UIColor::blueColor(), UIControlStateNormal);
        back->setFrame(CGRectMake(10, 30, 70, 44));
        // The action is registered with this controller as target and raises backs on touch-up
        // inside.
        back->addTarget(this, {"back", [this](UIControl&, UIEvent*) { ++backs; }},
                        UIControlEventTouchUpInside);
        view->addSubview(back);
        setView(view);
    }
};

// Hears the pickers and composers and dismisses them, as the application's screens do.
struct Watch : UIImagePickerControllerDelegate,
               AlbumPickerDelegate,
               MFMessageComposeViewControllerDelegate,
               MFMailComposeViewControllerDelegate {
    // Both delegate bases have a setResponds, so each call is qualified to pick its base; the
    // message and mail methods are overridden without such a call.
    Watch() {
        UIImagePickerControllerDelegate::setResponds(
            {UIImagePickerControllerDelegateOp::DidFinishPickingMedia,
             UIImagePickerControllerDelegateOp::DidCancel});
        AlbumPickerDelegate::setResponds(
            {AlbumPickerDelegateOp::DidFinishPicking, AlbumPickerDelegateOp::DidCancel});
    }
    // widths is shared by the image and album pickers, and results by both composers as plain
    // ints, so a test can check one combined order.
    std::vector<int> widths;
    int cancelled = 0;
    std::vector<int> results;
    void imagePickerController(UIImagePickerController& picker, const Dictionary& info) override {
        auto image = info.get(UIImagePickerControllerOriginalImage).objectAs<UIImage>();
        widths.push_back(image ? image->cgImage()->width() : -1);
        picker.dismissViewControllerAnimated(true);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
        ++cancelled;
        picker.dismissViewControllerAnimated(true);
    }
    void albumPickerDidFinishPicking(AlbumPickerController& picker,
                                     const std::vector<std::shared_ptr<UIImage>>& images) override {
        // Images arrive in the picker's selection order, which the album test checks as {240, 300}
        // after taps on 照片 3 and then 照片 1.
        for (const auto& image : images) widths.push_back(image->cgImage()->width());
        picker.dismissViewControllerAnimated(true);
    }
    void albumPickerDidCancel(AlbumPickerController& picker) override {
        ++cancelled;
        picker.dismissViewControllerAnimated(true);
    }
    void messageComposeViewController(MFMessageComposeViewController& composer,
                                      MessageComposeResult result) override {
        results.push_back(int(result));
        composer.dismissViewControllerAnimated(true);
    }
    void mailComposeController(MFMailComposeViewController& composer,
                               MFMailComposeResult result) override {
        results.push_back(int(result));
        composer.dismissViewControllerAnimated(true);
    }
};

// Each setup picture has its own size and colour, so a delivered width names the file: 300 for
// 1.png, 200 for 2.png, 240 for 3.png.
void writePicture(const std::string& path, int width, int height, CGColor colour) {
    auto ctx = CGContext::createBitmap({double(width), double(height)}, true, 1);
    ctx->setFillColor(colour);
    ctx->fillRect({{0, 0}, {double(width), double(height)}});
    const Data png = encodePNG(*ctx->makeImage());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// An ISO media file of the header boxes only: "ftyp", then "moov" holding "mvhd" (version 0)
// with the time scale and the length.
Data movieHeaderFile(uint32_t timescale, uint32_t duration) {
    Data out;
    // Writes each 32-bit value most significant byte first, as the box format needs.
    auto u32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    // ftyp is 16 bytes: size, type, brand and a zero minor version.
    u32(16);
    tag("ftyp");
    tag("isom");
    u32(0);
    // moov holds only mvhd, so its size is its own 8-byte header plus mvhd's 8-byte header and
    // 100-byte body: 116.
    u32(8 + 8 + 100);
    tag("moov");
    u32(8 + 100);
    tag("mvhd");
    u32(0);  // version and flags
    u32(0);  // made
    u32(0);  // changed
    u32(timescale);
    u32(duration);
    // The five words written make 20 bytes of mvhd's body; the other 80 are zeros, giving a
    // 132-byte file.
    out.resize(out.size() + 100 - 20, 0);
    return out;
}

class StandInScreenTest : public testing::Test {
protected:
    // Runs before each test. It clears headless UI state left by earlier tests and shows a fresh
    // BackScreen in its own window. It then writes the three pictures into the temporary folder
    // and points DevicePictures at it with an empty album.
    void SetUp() override {
        resetHeadlessUi();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        screen = std::make_shared<BackScreen>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        writePicture(pictures.str() + "/1.png", 300, 200, {0.9, 0.1, 0.1, 1});
        writePicture(pictures.str() + "/2.png", 200, 300, {0.1, 0.7, 0.1, 1});
        writePicture(pictures.str() + "/3.png", 240, 240, {0.1, 0.2, 0.9, 1});
        DevicePictures::setFolder(pictures.str());
        AlbumPickerController::setAlbumImages({});
    }
    void TearDown() override {
        // Closes any call prompt a failed test left open, before anything else is torn down.
        UIWebView::answerDialPrompt(false);
        if (screen->presentedViewController()) screen->dismissViewControllerAnimated(false);
        window->setHidden(true);
        settleAndResetHeadlessUi();
        // The empty name restores the default folder, as the services test checks.
        DevicePictures::setFolder("");
    }

    void present(std::shared_ptr<UIViewController> controller) {
        screen->presentViewController(std::move(controller), true);
        RunLoop::main().runFor(1);
    }
    // Plays a host script on the window (snapshots go to the snapshot folder).
    void run(const std::string& script) {
        // Script lines are separated by \n. ASSERT_TRUE returns from this helper only, so the
        // calling test goes on after a failed script, with the script's message in the failure.
        const auto result = HostScript::run(script, window.get(), Snapshot::directory());
        ASSERT_TRUE(result.ok) << result.message;
        RunLoop::main().runFor(1);
    }
    std::string textOf(const std::string& label) {
        UIView* view = HeadlessHost::findByAccessibilityLabel(*window, label);
        return view ? HeadlessHost::textOf(*view) : "<none>";
    }
    // The stand-in is gone and a tap on 返回 reaches the screen again.
    void expectBackReachesTheScreen() {
        // Checks two things: nothing is presented any more, and a tap by text on 返回 reaches
        // BackScreen and raises its count by exactly one.
        EXPECT_FALSE(screen->presentedViewController());
        const int before = screen->backs;
        run("tap text \"返回\"");
        EXPECT_EQ(screen->backs, before + 1) << "the tap on 返回 was swallowed";
    }

    // Declared first, so the manual clock exists before the other members are built and outlives
    // them.
    ManualClockScope clock{1765584000};  // 2025-12-13 08:00:00 in UTC+8
    TempDir pictures;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<BackScreen> screen;
    // Built for each test, so widths, cancelled and results start empty every time.
    std::shared_ptr<Watch> watch = std::make_shared<Watch>();
};

TEST_F(StandInScreenTest, TheCameraPreviewsTheNextPictureAndItsShutterOrCancelCloseIt) {
    // Runs twice with a fresh camera and the same watch: the shutter first, then 取消.
    for (const bool shoot : {true, false}) {
        SCOPED_TRACE(shoot ? "shutter" : "取消");
        auto camera = std::make_shared<UIImagePickerController>();
        camera->setSourceType(UIImagePickerControllerSourceType::Camera);
        camera->setDelegate(watch);
        present(camera);
        // The preview is the picture the shutter takes: the first of the folder, then the
        // second.
        auto* preview =
            dynamic_cast<UIImageView*>(HeadlessHost::findByAccessibilityLabel(*window, "取景"));
        ASSERT_TRUE(preview && preview->image());
        // The shutter took 1.png (300 wide) in the first round, so the second camera previews the
        // next file, 2.png (200 wide).
        EXPECT_EQ(preview->image()->cgImage()->width(), shoot ? 300 : 200);
        ASSERT_TRUE(camera->shutterButton());
        if (shoot) {
            run("snapshot \"standin_camera.png\"\ntap label \"拍照\"");
            EXPECT_EQ(watch->widths, std::vector<int>{300});
        } else {
            run("tap label \"取消\"");
            // A cancel counts once and adds no width.
            EXPECT_EQ(watch->cancelled, 1);
        }
        expectBackReachesTheScreen();
    }
}

TEST_F(StandInScreenTest, WithoutPicturesTheCameraShowsAndTakesItsTestCard) {
    // A subfolder that does not exist leaves the camera with no pictures.
    DevicePictures::setFolder(pictures.str() + "/none");
    auto camera = std::make_shared<UIImagePickerController>();
    camera->setSourceType(UIImagePickerControllerSourceType::Camera);
    camera->setDelegate(watch);
    present(camera);
    auto* preview =
        dynamic_cast<UIImageView*>(HeadlessHost::findByAccessibilityLabel(*window, "取景"));
    ASSERT_TRUE(preview && preview->image());
    EXPECT_EQ(preview->image()->cgImage()->width(), DevicePictures::kTestCardWidth);
    run("snapshot \"standin_camera_test_card.png\"\ntap label \"拍照\"");
    EXPECT_EQ(watch->widths, std::vector<int>{DevicePictures::kTestCardWidth});
    expectBackReachesTheScreen();
}

TEST_F(StandInScreenTest, PickersWithoutADelegateThatAnswersCloseThemselves) {
    // No delegate is set, so the camera must close itself on 取消, and the album on 完成 after one
    // choice.
    auto camera = std::make_shared<UIImagePickerController>();
    camera->setSourceType(UIImagePickerControllerSourceType::Camera);
    present(camera);
    run("tap label \"取消\"");
    expectBackReachesTheScreen();
    auto album = std::make_shared<AlbumPickerController>();
    present(album);
    run("tap label \"照片 1\"\ntap label \"完成\"");
    expectBackReachesTheScreen();
}

TEST_F(StandInScreenTest, TheLibraryPickerPicksTheTappedPicture) {
    // No source type is set here; 照片 2 is the second picture, 2.png, 200 wide.
    auto library = std::make_shared<UIImagePickerController>();
    library->setDelegate(watch);
    present(library);
    run("snapshot \"standin_library.png\"\ntap label \"照片 2\"");
    EXPECT_EQ(watch->widths, std::vector<int>{200});
    expectBackReachesTheScreen();
}

TEST_F(StandInScreenTest, TheAlbumChoosesUpToItsLimitAndCountsTheChoice) {
    auto album = std::make_shared<AlbumPickerController>();
    album->setMaximumCount(2);
    album->setDelegate(watch);
    present(album);
    // The counter reads 已选 followed by chosen/maximum.
    EXPECT_EQ(textOf("已选数量"), "已选 0/2");
    run("tap label \"照片 3\"\ntap label \"照片 1\"");
    EXPECT_EQ(textOf("已选数量"), "已选 2/2");
    // A third is refused, with the limit.
    run("tap label \"照片 2\"");
    EXPECT_EQ(textOf("已选数量"), "已选 2/2，最多 2 张");
    // The selection keeps tap order as zero-based indices: 照片 3 is 2 and 照片 1 is 0; the refused 照片
    // 2 is not added.
    EXPECT_EQ(album->selection(), (std::vector<size_t>{2, 0}));
    run("snapshot \"standin_album.png\"\ntap label \"完成\"");
    EXPECT_EQ(watch->widths, (std::vector<int>{240, 300}));
    expectBackReachesTheScreen();

    // Taken back, then cancelled.
    auto again = std::make_shared<AlbumPickerController>();
    again->setMaximumCount(3);
    again->setDelegate(watch);
    present(again);
    // A second tap on the same picture takes it back, so the count returns to 0 of 3.
    run("tap label \"照片 1\"\ntap label \"照片 1\"");
    EXPECT_EQ(textOf("已选数量"), "已选 0/3");
    run("tap label \"取消\"");
    // Only the second album's cancel is counted; the first ended with 完成.
    EXPECT_EQ(watch->cancelled, 1);
    expectBackReachesTheScreen();
}

TEST_F(StandInScreenTest, TheMoviePlayerShowsTheFileAndItsLengthAndClosesWithDone) {
    struct Case {
        std::string name;
        Data bytes;
        std::string length;
    };
    // The first header gives 600 × 83 units at 600 per second, so 83 seconds, shown as 01:23; 5000
    // bytes of 7 have no readable header, so the length is shown as unknown.
    const Case cases[] = {
        {"新品培训视频.mp4", movieHeaderFile(600, 600 * 83), "时长：01:23"},
        {"damaged.mp4", Data(5000, 7), "时长：未知（无法读取）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pictures.str() + "/" + c.name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        auto player = MPMoviePlayerViewController::initWithContentURL("file://" + path);
        int finished = 0;
        // The observer is keyed by the fixture and filtered on this player's movie player, so only
        // its finish counts; it is removed each round before the next one registers.
        NotificationCenter::defaultCenter().addObserver(
            this, [&](const Notification&) { ++finished; },
            MPMoviePlayerPlaybackDidFinishNotification, NotificationObject(player->moviePlayer()));
        screen->presentMoviePlayerViewControllerAnimated(player);
        RunLoop::main().runFor(1);
        EXPECT_TRUE(player->moviePlayer()->isPlaying());
        EXPECT_EQ(textOf("文件名"), c.name);
        EXPECT_EQ(textOf("时长"), c.length);
        // Only the first case is snapshotted.
        if (&c == &cases[0]) run("snapshot \"standin_movie_player.png\"");
        run("tap label \"完成\"");
        EXPECT_FALSE(player->moviePlayer()->isPlaying());
        // Tapping 完成 stops playback and posts the finish notification exactly once.
        EXPECT_EQ(finished, 1);
        NotificationCenter::defaultCenter().removeObserver(this);
        expectBackReachesTheScreen();
    }
}

TEST_F(StandInScreenTest, TheComposersShowTheirMessageAndCloseWithSendOrCancel) {
    // Sent messages and mails are class-wide records, cleared first so the counts at the end
    // belong to this test.
    MFMessageComposeViewController::clearSentMessages();
    MFMailComposeViewController::clearSentMails();
    for (const bool send : {true, false}) {
        SCOPED_TRACE(send ? "发送" : "取消");
        auto sms = std::make_shared<MFMessageComposeViewController>();
        sms->setRecipients({"13800138000"});
        sms->setBody("您好，明天上午拜访贵店。");
        sms->setMessageComposeDelegate(watch);
        present(sms);
        EXPECT_TRUE(HeadlessHost::findByText(*window, "13800138000"));
        EXPECT_TRUE(HeadlessHost::findByText(*window, "您好，明天上午拜访贵店。"));
        if (send) run("snapshot \"standin_sms_composer.png\"");
        run(send ? "tap label \"发送\"" : "tap label \"取消\"");
        expectBackReachesTheScreen();

        auto mail = std::make_shared<MFMailComposeViewController>();
        mail->setToRecipients({"manager@example.com"});
        mail->setSubject("本周拜访报告");
        mail->setMessageBody("<p>本周拜访 <b>12</b> 家门店。</p>", true);
        mail->addAttachmentData(Data(2048, 1), "application/pdf", "report.pdf");
        mail->setMailComposeDelegate(watch);
        present(mail);
        EXPECT_TRUE(HeadlessHost::findByText(*window, "本周拜访报告"));
        // The HTML body is shown as text: the tags are dropped and the paragraph ends in a
        // newline.
        EXPECT_TRUE(HeadlessHost::findByText(*window, "本周拜访 12 家门店。\n"));
        // The attachment is listed by name with its byte count, 2048.
        EXPECT_TRUE(HeadlessHost::findByText(*window, "report.pdf（2048 字节）"));
        if (send) run("snapshot \"standin_mail_composer.png\"");
        run(send ? "tap label \"发送\"" : "tap label \"取消\"");
        expectBackReachesTheScreen();
    }
    // Results interleave message, then mail, in each round: sent in the first round, cancelled in
    // the second; only the sent round leaves a record of each kind.
    EXPECT_EQ(watch->results,
              (std::vector<int>{int(MessageComposeResult::Sent), int(MFMailComposeResult::Sent),
                                int(MessageComposeResult::Cancelled),
                                int(MFMailComposeResult::Cancelled)}));
    EXPECT_EQ(MFMessageComposeViewController::sentMessages().size(), 1u);
    EXPECT_EQ(MFMailComposeViewController::sentMails().size(), 1u);
}

// The message composer opens with the keyboard on its body; 发送 takes taps only while there
// is a message (a recipient and a body that is not blank), and the delegate hears sent only
// for a message that went out.
TEST_F(StandInScreenTest, TheMessageComposerSendsOnlyAMessageThatWasWritten) {
    using R = MessageComposeResult;
    // One row per scenario. The composer is set up from recipients, body and canSend, typed is
    // entered through the keyboard, and tap is pressed; the remaining fields are what must follow.
    struct Case {
        const char* name;
        std::vector<std::string> recipients;
        std::string body;   // set by the application
        std::string typed;  // then typed by the user
        bool canSend;       // the device can send text
        const char* tap;    // the bar button tapped
        bool sendEnabled;
        std::vector<int> heard;
        std::string sent;  // the body recorded as sent; empty: none
    };
    const Case cases[] = {
        {"typed and sent", {"13800138000"}, "", "明天上午拜访", true, "发送", true,
         {int(R::Sent)}, "明天上午拜访"},
        {"set, added to, sent", {"13800138000"}, "您好，", "明天见", true, "发送", true,
         {int(R::Sent)}, "您好，明天见"},
        {"empty: 发送 takes no tap", {"13800138000"}, "", "", true, "发送", false, {}, ""},
        {"blank: 发送 takes no tap", {"13800138000"}, "", " \u3000\n", true, "发送", false, {},
         ""},
        {"no recipient", {}, "", "明天见", true, "发送", false, {}, ""},
        {"typed, then cancelled", {"13800138000"}, "", "明天见", true, "取消", true,
         {int(R::Cancelled)}, ""},
        {"the device cannot send text", {"13800138000"}, "", "明天见", false, "发送", true,
         {int(R::Failed)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row resets the class-wide sent record, the send switch and the heard results, so
        // rows do not see each other's outcome.
        MFMessageComposeViewController::clearSentMessages();
        MFMessageComposeViewController::setCanSendText(c.canSend);
        watch->results.clear();
        auto sms = std::make_shared<MFMessageComposeViewController>();
        sms->setRecipients(c.recipients);
        sms->setBody(c.body);
        sms->setMessageComposeDelegate(watch);
        present(sms);
        // The body field is being edited, the keyboard is up.
        ASSERT_TRUE(sms->bodyView());
        EXPECT_TRUE(sms->bodyView()->isFirstResponder());
        EXPECT_TRUE(Keyboard::shared().isVisible());
        auto placeholderShown = [&] {
            UIView* placeholder = HeadlessHost::findByText(*window, "短信内容");
            return placeholder && HeadlessHost::isShown(*placeholder);
        };
        // The placeholder shows only while the body the application set is empty; typing comes
        // after this check.
        EXPECT_EQ(placeholderShown(), c.body.empty());
        if (!c.typed.empty()) {
            EXPECT_TRUE(Keyboard::type(c.typed));
        }
        // Typed text is appended to the set body: 您好， plus 明天见 gives 您好，明天见.
        EXPECT_EQ(sms->body(), c.body + c.typed);
        // 发送 is enabled only with a recipient and a non-blank body, so the whitespace-only row
        // stays disabled. When the device cannot send text, the button is still enabled, and the
        // tap is answered Failed.
        EXPECT_EQ(sms->sendButton()->isEnabled(), c.sendEnabled);
        if (c.name == std::string("typed and sent")) {
            EXPECT_FALSE(placeholderShown());
            run("snapshot \"standin_sms_typed.png\"");
        }
        if (c.name == std::string("empty: 发送 takes no tap"))
            run("snapshot \"standin_sms_empty.png\"");
        // Tapping a disabled 发送 does nothing, which the row's empty heard list records.
        run(std::string("tap label \"") + c.tap + "\"");
        EXPECT_EQ(watch->results, c.heard);
        const auto sent = MFMessageComposeViewController::sentMessages();
        EXPECT_EQ(sent.size(), c.sent.empty() ? 0u : 1u);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0].body, c.sent);
            EXPECT_EQ(sent[0].recipients, c.recipients);
        }
        if (c.heard.empty()) {
            // Still open: the user leaves with 取消.
            EXPECT_EQ(screen->presentedViewController(), sms);
            run("tap label \"取消\"");
            EXPECT_EQ(watch->results, std::vector<int>{int(R::Cancelled)});
        }
        // The keyboard went with the composer.
        EXPECT_FALSE(Keyboard::shared().isVisible());
        expectBackReachesTheScreen();
    }
    // Restored after the loop, since the last row switches it off for the whole class.
    MFMessageComposeViewController::setCanSendText(true);
}

// What the application or a scripted run asks of a composer gets the same answer as a tap:
// sent only for a message there is.
TEST_F(StandInScreenTest, ASentAnswerWithoutAMessageIsAFailure) {
    using R = MessageComposeResult;
    // A composer with a recipient but no body has no message, so Sent from either path must become
    // Failed, with nothing recorded.
    MFMessageComposeViewController::clearSentMessages();
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "scripted answer" : "finishWithResult");
        watch->results.clear();
        // The scripted answer is set before presenting, so this presentation answers by itself
        // during the run below; it is cleared right after, before the checks.
        if (automatic) MFMessageComposeViewController::setAutomaticResult(R::Sent);
        auto sms = std::make_shared<MFMessageComposeViewController>();
        sms->setRecipients({"13800138000"});
        sms->setMessageComposeDelegate(watch);
        present(sms);
        if (!automatic) sms->finishWithResult(R::Sent);
        RunLoop::main().runFor(1);
        MFMessageComposeViewController::setAutomaticResult(std::nullopt);
        EXPECT_EQ(watch->results, std::vector<int>{int(R::Failed)});
        EXPECT_TRUE(MFMessageComposeViewController::sentMessages().empty());
        expectBackReachesTheScreen();
    }
}

TEST_F(StandInScreenTest, DiallingShowsTheCallPromptWithTheNumber) {
    auto web = std::make_shared<UIWebView>();
    for (const bool call : {false, true}) {
        SCOPED_TRACE(call ? "呼叫" : "取消");
        web->loadRequest("tel://13800138000");
        EXPECT_EQ(UIWebView::dialPromptNumber(), "13800138000");
        if (call) run("snapshot \"standin_call_prompt.png\"");
        // The prompt is a window of its own over the application's.
        UIWindow* prompt = nullptr;
        // Any shown window other than the test's own is taken as the prompt; the last such window
        // wins.
        for (UIWindow* w : UIApplication::sharedApplication()->windows())
            if (!w->isHidden() && w != window.get()) prompt = w;
        ASSERT_TRUE(prompt);
        UIView* button = HeadlessHost::findByAccessibilityLabel(*prompt, call ? "呼叫" : "取消");
        ASSERT_TRUE(button);
        ASSERT_TRUE(HeadlessHost::tapView(*button));
        RunLoop::main().runFor(1);
        // Either answer closes the prompt; only 呼叫 records a dialled number, so after 取消 the list
        // is empty.
        EXPECT_EQ(UIWebView::dialPromptNumber(), "");
        EXPECT_EQ(UIApplication::sharedApplication()->dialledNumbers(),
                  call ? std::vector<std::string>{"13800138000"} : std::vector<std::string>{});
        expectBackReachesTheScreen();
    }
}

TEST_F(StandInScreenTest, TheBarcodeReaderSaysWhatItReadsAndClosesWithCancel) {
    // Points the reader's camera at the setup pictures, which are plain colour fills; the folder
    // is reset to the default at the end.
    ZBarReaderViewController::setCameraFolder(pictures.str());
    auto reader = std::make_shared<ZBarReaderViewController>();
    present(reader);
    // Nothing has been read before the first scan, so the result label is empty.
    EXPECT_EQ(textOf("扫描结果"), "");
    // The folder's pictures hold no code.
    run("tap label \"扫描\"");
    EXPECT_EQ(textOf("扫描结果"), "没有读到条码");
    run("snapshot \"standin_barcode_reader.png\"\ntap label \"取消\"");
    expectBackReachesTheScreen();
    ZBarReaderViewController::setCameraFolder("");
}

}  // namespace
