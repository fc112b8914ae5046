/*
 * Drives the platform's UI controllers through gtest's ViewTest fixture and checks what reaches
 * small recording delegates declared at the top. The recorders only log callbacks: results,
 * images, cancels, sheet events and disconnects. Each test then compares the whole log. Many
 * controllers keep process-wide static state, so tests clear or restore it before they finish:
 * sent messages, the messages folder, automatic results, previewed URLs, album images, source
 * availability and the accessory manager. Work queued on the run loop appears only after pump(),
 * and time moves only through Clock::advance. Answers, stream events and indicator steps are
 * therefore checked after those calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AlbumPickerController.h"
#include "Clock.h"
#include "DisplayCycle.h"
#include "ExternalAccessory.h"
#include "FileManager.h"
#include "MFMessageComposeViewController.h"
#include "NotificationCenter.h"
#include "Snapshot.h"
#include "TestSupport.h"
#include "UIActionSheet.h"
#include "UIActivityIndicatorView.h"
#include "UIDocumentInteractionController.h"
#include "UIGraphics.h"
#include "UIImagePickerController.h"
#include "UIScreen.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

// Builds a new 2x2 bitmap image on each call. Images are compared by pointer, so three calls give
// three distinct entries in the album test.
std::shared_ptr<UIImage> tinyImage() {
    return UIImage::imageWithCGImage(
        CGContext::createBitmap(CGSizeMake(2, 2), false, 1)->makeImage());
}

// Keeps every reported result in arrival order, so a test can compare the full sequence at once.
class Composer : public MFMessageComposeViewControllerDelegate {
public:
    std::vector<MessageComposeResult> results;
    void messageComposeViewController(MFMessageComposeViewController&,
                                      MessageComposeResult result) override {
        results.push_back(result);
    }
};

// One object serves both picker delegate interfaces. The constructor lists which callbacks it
// answers, and the album's cancel is not among them.
class Picker : public UIImagePickerControllerDelegate, public AlbumPickerDelegate {
public:
    Picker() {
        UIImagePickerControllerDelegate::setResponds(
            {UIImagePickerControllerDelegateOp::DidFinishPickingMedia,
             UIImagePickerControllerDelegateOp::DidCancel});
        AlbumPickerDelegate::setResponds({AlbumPickerDelegateOp::DidFinishPicking});
    }
    std::vector<std::shared_ptr<UIImage>> images;
    int cancels = 0;
    // The picked image is read from the info dictionary under the original-image key. If that
    // object is not a UIImage, the cast yields null and a null entry is still pushed.
    void imagePickerController(UIImagePickerController&, const Dictionary& info) override {
        images.push_back(std::dynamic_pointer_cast<UIImage>(
            info.get(UIImagePickerControllerOriginalImage).object()));
    }
    void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancels; }
    void albumPickerDidFinishPicking(AlbumPickerController&,
                                     const std::vector<std::shared_ptr<UIImage>>& chosen) override {
        images.insert(images.end(), chosen.begin(), chosen.end());
    }
    // Not answered: never sent.
    void albumPickerDidCancel(AlbumPickerController&) override { ++cancels; }
};

// Logs clicks and dismissals with their button index. A dismissal also gets + or -, depending on
// whether the sheet still reports itself visible when the delegate hears it.
class SheetDelegate : public UIActionSheetDelegate {
public:
    SheetDelegate() {
        setResponds({UIActionSheetDelegateOp::ClickedButton, UIActionSheetDelegateOp::DidDismiss});
    }
    std::vector<std::string> heard;
    void actionSheet(UIActionSheet&, long index) override {
        heard.push_back("clicked" + std::to_string(index));
    }
    void actionSheetDidDismiss(UIActionSheet& sheet, long index) override {
        heard.push_back("dismissed" + std::to_string(index) + (sheet.isVisible() ? "+" : "-"));
    }
};

// Answers only the disconnect callback and counts how often it arrives.
class AccessoryWatcher : public EAAccessoryDelegate {
public:
    AccessoryWatcher() { setResponds({EAAccessoryDelegateOp::DidDisconnect}); }
    int disconnects = 0;
    void accessoryDidDisconnect(EAAccessory&) override { ++disconnects; }
};

}  // namespace

// Three finishes: the Sent one is recorded, Cancelled is passed on without a record, and Sent
// while texting is off is turned into Failed. So the delegate hears three results, but only one
// message is stored.
TEST_F(ViewTest, MessageComposerRecordsWhatIsSent) {
    MFMessageComposeViewController::clearSentMessages();
    auto composer = std::make_shared<MFMessageComposeViewController>();
    auto delegate = std::make_shared<Composer>();
    composer->setMessageComposeDelegate(delegate);
    composer->setRecipients({"13800138000"});
    composer->setBody("hello");
    EXPECT_TRUE(MFMessageComposeViewController::canSendText());
    composer->finishWithResult(MessageComposeResult::Sent);
    composer->finishWithResult(MessageComposeResult::Cancelled);
    // With texting switched off, a Sent finish reaches the delegate as Failed and nothing is
    // stored. The flag is static, so it is turned back on right after.
    MFMessageComposeViewController::setCanSendText(false);
    composer->finishWithResult(MessageComposeResult::Sent);
    MFMessageComposeViewController::setCanSendText(true);
    EXPECT_EQ(delegate->results, (std::vector<MessageComposeResult>{MessageComposeResult::Sent,
                                                                    MessageComposeResult::Cancelled,
                                                                    MessageComposeResult::Failed}));
    const auto sent = MFMessageComposeViewController::sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].recipients, std::vector<std::string>{"13800138000"});
    EXPECT_EQ(sent[0].body, "hello");
    MFMessageComposeViewController::clearSentMessages();
}

// "Sent" is true: each sent message is a text file a person can open in the messages folder,
// and a message that cannot be written there fails.
TEST_F(ViewTest, ASentMessageIsWrittenToTheMessagesFolder) {
    namespace fs = std::filesystem;
    // Holds the clock still, so both sends below fall in the same second and would get the same
    // file name without the numbering rule.
    ManualClockScope clock;
    TempDir home;
    MFMessageComposeViewController::clearSentMessages();
    // Points the static messages folder into a temporary home, so nothing is written outside the
    // test.
    MFMessageComposeViewController::setMessagesFolder((home / "Messages").string());
    auto composer = std::make_shared<MFMessageComposeViewController>();
    auto delegate = std::make_shared<Composer>();
    composer->setMessageComposeDelegate(delegate);
    composer->setRecipients({"13800138000", "10086"});
    composer->setBody("明天九点拜访\n带上样品");
    composer->finishWithResult(MessageComposeResult::Sent);
    composer->finishWithResult(MessageComposeResult::Sent);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(home / "Messages")) files.push_back(entry);
    // Sorting by path length puts the plain name before the one ending in -2, whatever order the
    // directory listing returns. For example, X.txt sorts before X-2.txt.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.string().size() < b.string().size();
    });
    ASSERT_EQ(files.size(), 2u);
    // Two messages sent in one second keep both.
    const std::string first = files[0].stem().string();
    EXPECT_EQ(files[0].extension(), ".txt");
    EXPECT_EQ(files[1].filename(), first + "-2.txt");
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        // Each file holds a recipients line with the numbers joined by a full-width comma, then a
        // blank line, then the body with its inner newline kept, then a final newline.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  "收件人：13800138000，10086\n\n明天九点拜访\n带上样品\n");
    }

    // Where no folder can be made, nothing is sent.
    std::ofstream(home / "taken") << "a file";
    // A regular file already sits at this path, so no folder can be created there. The third Sent
    // becomes Failed and the stored count stays at two.
    MFMessageComposeViewController::setMessagesFolder((home / "taken").string());
    composer->finishWithResult(MessageComposeResult::Sent);
    EXPECT_EQ(delegate->results, (std::vector<MessageComposeResult>{MessageComposeResult::Sent,
                                                                    MessageComposeResult::Sent,
                                                                    MessageComposeResult::Failed}));
    EXPECT_EQ(MFMessageComposeViewController::sentMessages().size(), 2u);

    // An empty folder setting falls back to Messages under the file manager's home directory.
    MFMessageComposeViewController::setMessagesFolder("");
    EXPECT_EQ(MFMessageComposeViewController::messagesFolder(),
              (fs::path(FileManager::homeDirectory()) / "Messages").string());
    MFMessageComposeViewController::clearSentMessages();
}

// The automatic result is static. Each case sets it, presents a new composer, and checks that the
// answer arrives only after the run loop is pumped.
TEST_F(ViewTest, APresentedMessageComposerAnswersByItselfWhenScripted) {
    MFMessageComposeViewController::clearSentMessages();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<Composer>();
    struct Case {
        std::optional<MessageComposeResult> automatic;
        std::vector<MessageComposeResult> heard;
    };
    // No automatic result means the composer never answers by itself. Sent and Cancelled are each
    // heard once after the pump.
    const Case cases[] = {
        {std::nullopt, {}},
        {MessageComposeResult::Sent, {MessageComposeResult::Sent}},
        {MessageComposeResult::Cancelled, {MessageComposeResult::Cancelled}},
    };
    for (const auto& c : cases) {
        // Labels failures with the scripted result, or -1 when there is none.
        SCOPED_TRACE(c.automatic ? int(*c.automatic) : -1);
        delegate->results.clear();
        MFMessageComposeViewController::setAutomaticResult(c.automatic);
        auto composer = std::make_shared<MFMessageComposeViewController>();
        composer->setMessageComposeDelegate(delegate);
        composer->setRecipients({"10086"});
        composer->setBody("visit");
        root->presentViewController(composer, false);
        // Presenting only queues the answer; the delegate must not be called from inside
        // presentViewController.
        EXPECT_TRUE(delegate->results.empty());  // never inside the presentation
        pump();
        EXPECT_EQ(delegate->results, c.heard);
        root->dismissViewControllerAnimated(false);
    }
    MFMessageComposeViewController::setAutomaticResult(std::nullopt);
    // Of the three cases, only the automatic Sent stores a message.
    EXPECT_EQ(MFMessageComposeViewController::sentMessages().size(), 1u);

    // A composer gone before its turn is not answered.
    MFMessageComposeViewController::setAutomaticResult(MessageComposeResult::Sent);
    delegate->results.clear();
    {
        auto composer = std::make_shared<MFMessageComposeViewController>();
        composer->setMessageComposeDelegate(delegate);
        root->presentViewController(composer, false);
        root->dismissViewControllerAnimated(false);
    }
    // The block scope has already dropped the last reference to the composer, so the queued answer
    // finds no composer when the pump runs it.
    pump();
    EXPECT_TRUE(delegate->results.empty());
    MFMessageComposeViewController::setAutomaticResult(std::nullopt);
    MFMessageComposeViewController::clearSentMessages();
}

TEST_F(ViewTest, ADocumentPreviewNeedsAControllerAndEndsThroughTheDelegate) {
    // The delegate supplies the controller to preview over. It also holds the document controller
    // until the preview ends, then lets it go from inside the end callback.
    struct Opener : UIDocumentInteractionControllerDelegate {
        std::shared_ptr<UIViewController> over;
        std::shared_ptr<UIDocumentInteractionController> open;  // let go when the preview ends
        int ended = 0;
        UIViewController* documentInteractionControllerViewControllerForPreview(
            UIDocumentInteractionController&) override {
            return over.get();
        }
        void documentInteractionControllerDidEndPreview(UIDocumentInteractionController&) override {
            ++ended;
            open.reset();
        }
        // Switches both callbacks on or off together; the bool is passed to setResponds as its
        // second argument.
        void answer(bool yes) {
            setResponds({UIDocumentInteractionControllerDelegateOp::ViewControllerForPreview,
                         UIDocumentInteractionControllerDelegateOp::DidEndPreview},
                        yes);
        }
    };
    UIDocumentInteractionController::clearPreviewedURLs();
    auto opener = std::make_shared<Opener>();
    auto doc = UIDocumentInteractionController::interactionControllerWithURL("file:///tmp/a.pdf");
    // No delegate, a delegate that does not answer, no controller: nothing is shown.
    EXPECT_FALSE(doc->presentPreviewAnimated(true));
    doc->setDelegate(opener);
    // A delegate is set but does not yet answer, so the preview still fails.
    EXPECT_FALSE(doc->presentPreviewAnimated(true));
    opener->answer(true);
    // The delegate now answers, but over is still null, so there is no controller to present on
    // and the call fails. None of these failures records a URL.
    EXPECT_FALSE(doc->presentPreviewAnimated(true));
    EXPECT_TRUE(UIDocumentInteractionController::previewedURLs().empty());

    opener->over = std::make_shared<UIViewController>();
    opener->open = doc;
    ASSERT_TRUE(doc->presentPreviewAnimated(true));
    EXPECT_TRUE(doc->isPreviewing());
    EXPECT_EQ(doc->previewController(), opener->over);
    EXPECT_EQ(UIDocumentInteractionController::previewedURLs(),
              std::vector<std::string>{"file:///tmp/a.pdf"});
    // After doc.reset, opener->open is the only owner. Ending the preview through the raw pointer
    // lets the delegate's reset destroy the controller while its own endPreview is running.
    UIDocumentInteractionController* raw = doc.get();
    doc.reset();
    raw->endPreview();  // the delegate drops the last reference while hearing the end
    EXPECT_EQ(opener->ended, 1);
    EXPECT_EQ(opener->open, nullptr);
    UIDocumentInteractionController::clearPreviewedURLs();
}

// The camera picker hands over exactly the image it was given, and cancel reaches the delegate
// once.
TEST_F(ViewTest, PickersHandOverScriptedImages) {
    auto delegate = std::make_shared<Picker>();
    auto camera = std::make_shared<UIImagePickerController>();
    camera->setSourceType(UIImagePickerControllerSourceType::Camera);
    camera->setDelegate(std::static_pointer_cast<UIImagePickerControllerDelegate>(delegate));
    auto photo = tinyImage();
    camera->pickImage(photo);
    camera->cancel();
    ASSERT_EQ(delegate->images.size(), 1u);
    EXPECT_EQ(delegate->images[0], photo);
    EXPECT_EQ(delegate->cancels, 1);
    // Source availability is static. Camera is turned off, checked, and turned back on, while
    // PhotoLibrary is unaffected.
    UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                    false);
    EXPECT_FALSE(
        UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera));
    EXPECT_TRUE(UIImagePickerController::isSourceTypeAvailable(
        UIImagePickerControllerSourceType::PhotoLibrary));
    UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                    true);

    // The album: at most the maximum count, unknown and repeated choices skipped.
    delegate->images.clear();
    std::vector<std::shared_ptr<UIImage>> album{tinyImage(), tinyImage(), tinyImage()};
    AlbumPickerController::setAlbumImages(album);
    auto picker = std::make_shared<AlbumPickerController>();
    picker->setMaximumCount(2);
    // The picker reports three columns, though nothing in this test sets a column count.
    EXPECT_EQ(picker->columns(), 3);
    picker->setDelegate(std::static_pointer_cast<AlbumPickerDelegate>(delegate));
    // Trace with three images and a maximum of 2: 7 is out of range and skipped, 2 is taken, the
    // repeated 2 is skipped, 0 is taken, and the maximum is reached, so 1 is dropped. The delegate
    // gets album[2] then album[0], in the order chosen.
    picker->choose({7, 2, 2, 0, 1});
    EXPECT_EQ(delegate->images, (std::vector<std::shared_ptr<UIImage>>{album[2], album[0]}));
    picker->cancel();
    EXPECT_EQ(delegate->cancels, 1);  // cancel is not answered by the album delegate
    // Empties the static album so later tests start without images.
    AlbumPickerController::setAlbumImages({});
}

// Buttons are indexed with the destructive one first (0), the other titles next (1 and 2), and
// cancel last (3). An index out of range gives an empty title.
TEST_F(ViewTest, ActionSheetsIndexTheirButtonsAndShowInTheKeyWindow) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<SheetDelegate>();
    auto sheet = std::make_shared<UIActionSheet>(
        "", delegate, "取消", "删除", std::vector<std::string>{"拍照", "从手机相册选择"});
    EXPECT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "从手机相册选择");
    EXPECT_EQ(sheet->buttonTitleAtIndex(9), "");
    // An added button is inserted before cancel: it gets index 3, and cancel moves to 4.
    EXPECT_EQ(sheet->addButtonWithTitle("更多"), 3);
    EXPECT_EQ(sheet->cancelButtonIndex(), 4);

    // An empty destructive title means no destructive button, so it reports -1, the others start
    // at 0 and cancel is 1.
    auto plain =
        std::make_shared<UIActionSheet>("", delegate, "取消", "", std::vector<std::string>{"拍照"});
    EXPECT_EQ(plain->destructiveButtonIndex(), -1);
    EXPECT_EQ(plain->firstOtherButtonIndex(), 0);
    EXPECT_EQ(plain->cancelButtonIndex(), 1);

    sheet->tapButtonAtIndex(1);  // not shown: ignored
    EXPECT_TRUE(delegate->heard.empty());
    auto elsewhere = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    // The view passed in belongs to no window, yet the sheet is attached to the key window and
    // fills its 320x480 bounds.
    sheet->showInView(elsewhere.get());
    EXPECT_EQ(sheet->superview(), window.get());
    EXPECT_RECT_NEAR(sheet->frame(), 0, 0, 320, 480);
    sheet.reset();  // the window keeps it while it shows
    // The test's own reference is gone, so the sheet is fetched back as the window's last subview.
    auto shown = std::static_pointer_cast<UIActionSheet>(window->subviews().back());
    shown->tapButtonAtIndex(2);
    // The click comes before the dismissal, both with the tapped index. The - shows the sheet is
    // no longer visible when the dismissal is heard, and it has already left the window.
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"clicked2", "dismissed2-"}));
    EXPECT_TRUE(window->subviews().empty());
}

TEST_F(ViewTest, AccessorySessionsPipeBytesBothWays) {
    auto manager = EAAccessoryManager::sharedAccessoryManager();
    manager->reset();
    // The notifications carry the accessory, while registered.
    std::vector<std::string> notified;
    // The address of this int is the observer token for both registrations and for the single
    // removal at the end.
    int observer = 0;
    for (const char* name :
         {EAAccessoryDidConnectNotification, EAAccessoryDidDisconnectNotification}) {
        NotificationCenter::defaultCenter().addObserver(
            &observer,
            [&](const Notification& n) {
                auto a =
                    std::dynamic_pointer_cast<EAAccessory>(n.userInfo.get(EAAccessoryKey).object());
                // Records the notification name with the connection ID of the accessory in
                // userInfo, or - when none is there.
                notified.push_back(n.name + ":" + (a ? std::to_string(a->connectionID()) : "-"));
            },
            name);
    }
    auto early = std::make_shared<EAAccessory>(3, "scanner", std::vector<std::string>{});
    manager->connectAccessory(early);  // not registered: no notification
    manager->registerForLocalNotifications();
    auto accessory =
        std::make_shared<EAAccessory>(7, "printer", std::vector<std::string>{"com.example.p"});
    EXPECT_EQ(EASession::create(accessory, "com.example.p"), nullptr);  // not connected
    manager->connectAccessory(accessory);
    // Connected accessories are listed in connect order: the early scanner (3) first, then the
    // printer (7).
    ASSERT_EQ(manager->connectedAccessories().size(), 2u);
    EXPECT_EQ(manager->connectedAccessories()[1]->connectionID(), 7u);
    // The printer does not list this protocol, so no session is created.
    EXPECT_EQ(EASession::create(accessory, "com.example.other"), nullptr);

    auto watcher = std::make_shared<AccessoryWatcher>();
    accessory->setDelegate(watcher);
    auto session = EASession::create(accessory, "com.example.p");
    ASSERT_TRUE(session);
    std::vector<std::string> events;
    Data received;
    auto input = session->inputStream();
    auto output = session->outputStream();
    // Reads at most three bytes per bytes-available event. The four delivered bytes therefore take
    // two events: 9 8 7, then 6.
    input->setDelegate([&](EAStream&, NSStreamEvent e) {
        events.push_back("in" + std::to_string(static_cast<unsigned>(e)));
        if (e == NSStreamEvent::HasBytesAvailable) {
            uint8_t buffer[3];
            long n = input->read(buffer, sizeof buffer);
            if (n > 0) received.insert(received.end(), buffer, buffer + n);
        }
    });
    Data pending{1, 2, 3, 4, 5};
    // Writes everything still pending and removes only the bytes the stream accepted. With a
    // capacity of 2, the five bytes go out as 2, 2 and 1 over three space events.
    output->setDelegate([&](EAStream&, NSStreamEvent e) {
        events.push_back("out" + std::to_string(static_cast<unsigned>(e)));
        if (e == NSStreamEvent::HasSpaceAvailable && !pending.empty()) {
            long n = output->write(pending.data(), pending.size());
            if (n > 0) pending.erase(pending.begin(), pending.begin() + n);
        }
    });
    // The accessory accepts at most two bytes per write, and this is set before the streams open.
    accessory->setOutputCapacity(2);
    input->scheduleInRunLoop(RunLoop::main());
    output->scheduleInRunLoop(RunLoop::main());
    input->open();
    output->open();
    // Stream events run only while the run loop is pumped, so the test pumps several times.
    for (int i = 0; i < 5; ++i) pump();
    // Written two bytes per space event.
    EXPECT_EQ(accessory->receivedFromApp(), (Data{1, 2, 3, 4, 5}));
    EXPECT_TRUE(pending.empty());

    accessory->deliverToApp(Data{9, 8, 7, 6});
    for (int i = 0; i < 3; ++i) pump();
    EXPECT_EQ(received, (Data{9, 8, 7, 6}));  // three, then one more at the next event

    // Disconnecting tells the watcher delegate, posts the disconnect notification, and leaves only
    // the early scanner connected.
    manager->disconnectAccessory(accessory);
    EXPECT_EQ(watcher->disconnects, 1);
    EXPECT_EQ(manager->connectedAccessories().size(), 1u);
    NotificationCenter::defaultCenter().removeObserver(&observer);
    // Only the printer's events are recorded: the scanner connected before registration, and the
    // observer is removed before this check.
    EXPECT_EQ(notified,
              (std::vector<std::string>{EAAccessoryDidConnectNotification + std::string(":7"),
                                        EAAccessoryDidDisconnectNotification + std::string(":7")}));
    // After the disconnect, one more pump delivers a final output event, whose raw value is 16.
    pump();
    EXPECT_EQ(events.back(), "out16");
    // Once the accessory is gone, even a zero-length write returns -1.
    EXPECT_EQ(output->write(pending.data(), 0), -1);
    // The manager is shared, so it is reset for later tests.
    manager->reset();
}

// A Gray indicator starts 20x20 and hidden. Starting shows it, and stopping hides it again while
// hidesWhenStopped is on. Turning that off on a stopped indicator makes it visible at once.
TEST_F(ViewTest, ActivityIndicatorRecordsItsState) {
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    EXPECT_RECT_NEAR(spinner->frame(), 0, 0, 20, 20);
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
}

// A running indicator is seen: spokes round an empty centre, in its style's colour.
TEST_F(ViewTest, ActivityIndicatorPaintsItsSpokes) {
    struct Case {
        UIActivityIndicatorViewStyle style;
        uint8_t grey;
    } cases[] = {{UIActivityIndicatorViewStyle::Gray, 128},
                 {UIActivityIndicatorViewStyle::WhiteLarge, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        auto spinner = std::make_shared<UIActivityIndicatorView>(c.style);
        spinner->startAnimating();
        auto image = Snapshot::renderView(*spinner, 2);
        ASSERT_TRUE(image);
        // The snapshot is rendered at scale 2, so the Gray case is 40 pixels across, with mid at
        // 20 and the top sample at y = 5.
        const int size = static_cast<int>(spinner->frame().size.width * 2);
        const int mid = size / 2;
        // The brightest spoke points up from the centre; the centre itself stays clear.
        const RGBA8 top = image->pixelAt(mid, size / 8);
        EXPECT_GT(top.alpha, 200);
        // The red channel is compared with the style's grey, within 3.
        EXPECT_NEAR(top.red, c.grey, 3);
        EXPECT_EQ(image->pixelAt(mid, mid).alpha, 0);
        int painted = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) painted += image->pixelAt(x, y).alpha > 0;
        // More than a tenth of the pixels must be painted; for Gray that means more than 160 of
        // 1600.
        EXPECT_GT(painted, size * size / 10);
    }
}

namespace {

// Every pixel of the indicator as it draws now.
std::vector<RGBA8> pixelsOf(UIView& view) {
    // A failed render returns an empty vector, so two failed renders compare equal.
    auto image = Snapshot::renderView(view, 2);
    std::vector<RGBA8> pixels;
    if (!image) return pixels;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) pixels.push_back(image->pixelAt(x, y));
    return pixels;
}

}  // namespace

// A running indicator on a screen turns: the bright spoke steps clockwise twelve times a
// second. Stopped, hidden (itself or under a hidden view), off its window or gone, it draws
// no more: nothing on the screen changes while time passes, so the window draws no frame.
TEST_F(ViewTest, ActivityIndicatorTurnsOnlyWhileItRunsOnAScreen) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto panel = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
    window->addSubview(panel);
    window->makeKeyAndVisible();
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    // Keeps the indicator visible while stopped, so the stopped case measures only the animation.
    spinner->setHidesWhenStopped(false);
    spinner->setCenter(CGPointMake(100, 100));
    panel->addSubview(spinner);
    spinner->startAnimating();
    pump();

    // A tenth of a second: one step, the brightest spoke moved from up to one place right.
    const auto still = pixelsOf(*spinner);
    // These values repeat the Gray frame: 20 points at scale 2.
    const int size = 40, mid = 20;
    Clock::advance(0.1);
    pump();
    auto image = Snapshot::renderView(*spinner, 2);
    ASSERT_TRUE(image);
    EXPECT_NE(pixelsOf(*spinner), still);
    // r = 15 pixels, so the up sample is at (20, 5).
    const double r = size * 3.0 / 8;  // along a spoke, half-way out
    const RGBA8 up = image->pixelAt(mid, int(mid - r));
    // One step is 30 degrees clockwise (π/6 of a turn). The sample lands at x = 20 + 15·0.5 = 27
    // and y = 20 − 15·0.866 ≈ 7 after truncation.
    const RGBA8 next =
        image->pixelAt(int(mid + r * std::sin(M_PI / 6)), int(mid - r * std::cos(M_PI / 6)));
    EXPECT_GT(next.alpha, 200);
    EXPECT_LT(up.alpha, next.alpha);
    Clock::advance(1);
    pump();
    // Another second later, the picture still differs from the starting one.
    EXPECT_NE(pixelsOf(*spinner), still);

    // Time passes without a change of the screen.
    const auto quietFor = [&](double seconds) {
        pump();
        const uint64_t before = DisplayCycle::changeCount();
        Clock::advance(seconds);
        pump();
        return DisplayCycle::changeCount() == before;
    };
    // A running indicator changes the screen within a tenth of a second.
    ASSERT_FALSE(quietFor(0.1));
    // Whether any timer is left (none but the indicator's runs in this test).
    const auto timerLeft = [] { return Clock::nextDeadline() >= 0; };
    ASSERT_TRUE(timerLeft());
    struct Case {
        const char* name;
        std::function<void()> quiet;
        std::function<void()> again;
        // Under a hidden ancestor the timer stays (the indicator cannot hear it show again),
        // but its steps draw nothing.
        bool timerStays = false;
    } cases[] = {
        {"stopped", [&] { spinner->stopAnimating(); }, [&] { spinner->startAnimating(); }},
        {"hidden", [&] { spinner->setHidden(true); }, [&] { spinner->setHidden(false); }},
        {"under a hidden view", [&] { panel->setHidden(true); }, [&] { panel->setHidden(false); },
         true},
        {"in a hidden window", [&] { window->setHidden(true); }, [&] { window->setHidden(false); },
         true},
        {"off its window", [&] { spinner->removeFromSuperview(); },
         [&] { panel->addSubview(spinner); }},
        {"its window gone", [&] { window.reset(); }, nullptr},
    };
    // Each case silences the indicator, checks a quiet second and whether the timer remains, and
    // then restores it. It must turn again within a tenth of a second. The window-gone case has no
    // restore and comes last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.quiet();
        EXPECT_TRUE(quietFor(1));
        EXPECT_EQ(timerLeft(), c.timerStays);
        if (!c.again) continue;
        c.again();
        EXPECT_FALSE(quietFor(0.1));
    }
    // Stopped, its picture stays as it was.
    spinner->stopAnimating();
    // Rendered straight from the view; this needs no window, since the test's window reference is
    // null by now.
    const auto stopped = pixelsOf(*spinner);
    Clock::advance(1);
    pump();
    EXPECT_EQ(pixelsOf(*spinner), stopped);

    // Gone with its window while it turns: its timer goes with it.
    auto shown = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    shown->makeKeyAndVisible();
    // Adding the spinner here moves it into the new window, which is then made the only holder
    // besides the test.
    shown->addSubview(spinner);
    spinner->startAnimating();
    EXPECT_FALSE(quietFor(0.1));
    spinner.reset();  // the window holds it alone
    shown.reset();
    // Dropping both references destroys the spinner while it runs. Its timer goes too, so no
    // deadline is left.
    EXPECT_TRUE(quietFor(1));
    EXPECT_FALSE(timerLeft());
}
