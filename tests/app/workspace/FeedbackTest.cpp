// User feedback: the record and the submission folder apart from the screen (photos scaled
// to JPEG files, archives read back with the real keyed-archive reader, failed writes that
// leave nothing), then the screen on the headless host handing two photos and a text to the
// real send queue, which uploads the photos to the loopback file server before it delivers
// the record with the uploaded names to the loopback enterprise server.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "CCommonIndex.h"
#include "CDataSourceMessageInputObj.h"
#include "CFeedbackViewController.h"
#include "CGContext.h"
#include "CUploadFileObj.h"
#include "Clock.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "KeyedArchive.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "Text.h"
#include "UIAlertView.h"
#include "UIGraphics.h"
#include "UIWindow.h"

namespace {

using FB = CFeedbackViewController;

std::shared_ptr<UIImage> feedbackPicture(CGFloat width, CGFloat height, double red) {
    UIGraphicsBeginImageContext(CGSize{width, height});
    if (CGContext* context = UIGraphicsGetCurrentContext()) {
        context->setFillColor(UIColor::colorWithRed(red, 0.5, 0.7, 1)->cgColor());
        context->fillRect(CGRectMake(0, 0, width, height));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// The items of the record's one row, code -> name, in order.
std::vector<std::pair<std::string, std::string>> feedbackItems(
    const std::shared_ptr<CDataSourceMessageInputObj>& record) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!record || !record->arBackupfield() || record->arBackupfield()->empty()) return out;
    const auto& row = record->arBackupfield()->front();
    for (const auto& item : row->arBackupfield().value_or(ObjectArray<CDictionaryObj>{}))
        out.emplace_back(item->szItemcode().value_or(""), item->szItemname().value_or(""));
    return out;
}

std::string feedbackItem(const std::shared_ptr<CDataSourceMessageInputObj>& record,
                         const std::string& code) {
    for (const auto& [c, n] : feedbackItems(record))
        if (c == code) return n;
    return "<none>";
}

std::vector<std::string> feedbackFiles(const std::string& folder) {
    auto names = FileManager::contentsOfDirectory(folder).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FeedbackRules, TheRecordCarriesItsItemsInOrder) {
    FB::Feedback feedback{
        "sid", 1007607, "5201001", "程序报错", "闪退", "2026-12-12 10:00:00", {"a.jpg", "b.jpg"}};
    auto record = FB::feedbackRecord(feedback);
    EXPECT_EQ(record->szDatasurceid().value_or(""), FB::kDataSourceId);
    ASSERT_EQ(record->arBackupfield()->size(), 1u);
    EXPECT_EQ(record->arBackupfield()->front()->szItemcode().value_or("?"), "");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"qzsuggestionid", "sid"},
        {"qzenterprisenumber", "1007607"},
        {"qzusernumber", "5201001"},
        {"qztypename", "程序报错"},
        {"qzcontent", "闪退"},
        {"qzsubmittime", "2026-12-12 10:00:00"},
        {"qzremark", ""},
        {"qzsystem", "kmora"},
        {"qzimageurl", "a.jpg|b.jpg"}};
    EXPECT_EQ(feedbackItems(record), expected);
    feedback.imageNames.clear();
    EXPECT_EQ(feedbackItem(FB::feedbackRecord(feedback), "qzimageurl"), "");
    auto message = FB::feedbackMessage(_GUID{}, Date{100});
    EXPECT_EQ(message->nEnterprisenumber(), 999999999);
    EXPECT_EQ(message->szTitle().value_or(""), "用户反馈");
    EXPECT_EQ(message->nMessagetype(), 0);
    EXPECT_EQ(message->nTargettype(), 1);
}

TEST(FeedbackRules, TheSubmissionFolderHoldsTheRecordTheCopyAndOneArchivePerPhoto) {
    TempDir home;
    const std::string user = home.str() + "/5201001";
    auto message = FB::writeSubmission(
        user, 1007607, "5201001", "新功能建议", "希望能导出报表",
        {feedbackPicture(2000, 1000, 0.2), feedbackPicture(1000, 3000, 0.8)}, Date{1796083200});
    ASSERT_TRUE(message);
    const std::string extend = message->szExtendid().value_or("");
    EXPECT_EQ(message->nEnterprisenumber(), 999999999);
    const std::string folder = FB::submissionFolder(user, extend);
    EXPECT_EQ(folder, user + "/ent/999999999/historyaffair/" + extend);
    auto files = feedbackFiles(folder);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const auto& f) { return text::hasSuffix(f, ".wsimage"); }),
              2);
    EXPECT_NE(std::find(files.begin(), files.end(), extend + ".wsdskv"), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), extend + ".dskv"), files.end());
    EXPECT_EQ(FileManager::readFile(folder + "/" + extend + ".wsdskv"),
              FileManager::readFile(folder + "/" + extend + ".dskv"));

    auto record = std::dynamic_pointer_cast<CDataSourceMessageInputObj>(
        KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + extend + ".wsdskv").object());
    ASSERT_TRUE(record);
    // The user's enterprise travels inside the record.
    EXPECT_EQ(feedbackItem(record, "qzenterprisenumber"), "1007607");
    EXPECT_EQ(feedbackItem(record, "qzsubmittime"), "2026-12-01 08:00:00");
    const auto names = text::componentsSeparatedByString(feedbackItem(record, "qzimageurl"), "|");
    ASSERT_EQ(names.size(), 2u);
    const CGSize sizes[] = {{640, 320}, {320, 960}};
    for (size_t i = 0; i < 2; ++i) {
        const std::string jpeg = FB::imageFolder(user) + "/" + names[i];
        auto back = UIImage::imageWithContentsOfFile(jpeg);
        ASSERT_TRUE(back) << jpeg;
        EXPECT_EQ(back->size().width, sizes[i].width);
        EXPECT_EQ(back->size().height, sizes[i].height);
        const std::string archive =
            folder + "/" + text::stringByDeletingPathExtension(names[i]) + ".wsimage";
        auto file = std::dynamic_pointer_cast<CUploadFileObj>(
            KeyedUnarchiver::unarchiveObjectWithFile(archive).object());
        ASSERT_TRUE(file) << archive;
        EXPECT_EQ(file->szFilename().value_or(""), names[i]);
        EXPECT_EQ(file->szFullpath().value_or(""), jpeg);
    }

    // Without photos: no archive, an empty image list; a second feedback is a new one.
    auto plain = FB::writeSubmission(user, 1007607, "5201001", "其他", "好用", {}, Date{0});
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->szExtendid(), message->szExtendid());
    const std::string plainFolder = FB::submissionFolder(user, *plain->szExtendid());
    EXPECT_EQ(feedbackFiles(plainFolder).size(), 2u);
    auto plainRecord = std::dynamic_pointer_cast<CDataSourceMessageInputObj>(
        KeyedUnarchiver::unarchiveObjectWithFile(plainFolder + "/" + *plain->szExtendid() +
                                                 ".wsdskv")
            .object());
    EXPECT_EQ(feedbackItem(plainRecord, "qzimageurl"), "");
    EXPECT_NE(feedbackItem(plainRecord, "qzsuggestionid"), feedbackItem(record, "qzsuggestionid"));
}

TEST(FeedbackRules, AWriteThatFailsLeavesNothingAndQueuesNothing) {
    TempDir home;
    const std::string user = home.str() + "/5201001";
    // The photo folder's place is taken by a file: the JPEG cannot be written.
    ASSERT_TRUE(FileManager::createDirectory(user + "/ent/999999999/dsmultimedia", true));
    ASSERT_TRUE(FileManager::writeFile(Data{1}, FB::imageFolder(user), true));
    auto message =
        FB::writeSubmission(user, 1, "1", "其他", "x", {feedbackPicture(10, 10, 0.5)}, Date{0});
    EXPECT_FALSE(message);
    EXPECT_TRUE(feedbackFiles(user + "/ent/999999999/historyaffair").empty());
    // A picture that does not decode is no photo at all.
    FileManager::removeItem(FB::imageFolder(user));
    EXPECT_FALSE(FB::writeSubmission(user, 1, "1", "其他", "x", {nullptr}, Date{0}));
    EXPECT_FALSE(FB::writeSubmission("", 1, "1", "其他", "x", {}, Date{0}));
}

class FeedbackScreenTest : public sqtest::SendQueueTest {
protected:
    FeedbackScreenTest() {
        // No multi-user gateway: the photos go by packages, under their own names.
        server.servePackages(files);
        resetHeadlessUi();
        CCommonIndex::CreateCommonIndexTable(FB::kEnterpriseNumber, CCommonIndex::kWaitingSend);
    }
    ~FeedbackScreenTest() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (window) window->setRootViewController(nullptr);
        AlbumPickerController::setAlbumImages({});
        settleAndResetHeadlessUi();
    }
    // The album picker opened from the photo button's sheet; none when it did not open.
    std::shared_ptr<AlbumPickerController> openAlbum(FB& screen) {
        screen.takePhoto();
        RunLoop::main().runFor(0.5);
        auto result = HostScript::run("tap text \"从手机相册选择\"\nwait 0.5\n", window.get(),
                                      Snapshot::directory());
        EXPECT_TRUE(result.ok) << result.message;
        return std::dynamic_pointer_cast<AlbumPickerController>(screen.presentedViewController());
    }
    // The screen in a window under a holder that records the way back.
    std::shared_ptr<FB> show() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
        holder = std::make_shared<FeedbackScreenHolder>(CGRectMake(0, 0, 320, 568));
        window->setRootViewController(holder);
        window->makeKeyAndVisible();
        auto screen = std::make_shared<FB>(CGRectMake(0, 0, 320, 568), nullptr);
        screen->setPrevVclID(70000);
        holder->addViewController(screen);
        screen->viewControllerWillMoveRightToCenter();
        RunLoop::main().runPending();
        return screen;
    }
    class FeedbackScreenHolder : public CViewBaseViewController {
    public:
        using CViewBaseViewController::CViewBaseViewController;
        std::string className() const override { return "FeedbackScreenHolder"; }
        void switchViewPrev(int32_t vclId, const ParamPtr&) override { back.push_back(vclId); }
        std::vector<int32_t> back;
    };

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<FeedbackScreenHolder> holder;
};

TEST_F(FeedbackScreenTest, FeedbackWithTwoPhotosIsQueuedAndDeliveredWithTheUploadedNames) {
    auto manager = start();
    auto screen = show();
    // An empty text queues nothing.
    screen->barRightBtnClick(nullptr);
    std::vector<std::string> messages;
    for (const auto& alert : UIAlertView::visibleAlerts()) messages.push_back(alert->message());
    EXPECT_EQ(messages, std::vector<std::string>{"请填写意见反馈!"});
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(sqtest::listOf(*manager).empty());

    AlbumPickerController::setAlbumImages({feedbackPicture(2000, 1000, 0.2),
                                           feedbackPicture(1000, 3000, 0.9),
                                           feedbackPicture(800, 800, 0.5)});
    auto picker = openAlbum(*screen);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->maximumCount(), 9);
    picker->choose({0, 1, 2});
    RunLoop::main().runFor(1);
    ASSERT_EQ(screen->images().size(), 3u);
    screen->adviceTextView()->becomeFirstResponder();
    Keyboard::type("拜访记录里希望能直接拍照 photo-in-visit");
    // The type is picked from the button's menu, which closes the keyboard first.
    EXPECT_EQ(screen->chosenType(), "现有功能改进");
    auto result = HostScript::run(
        "tap label \"反馈类型\"\nwait 0.5\n"
        "snapshot \"feedback_type_menu.png\"\n"
        "tap text \"程序报错\"\nwait 0.5\n",
        window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(screen->adviceTextView()->isFirstResponder());
    EXPECT_EQ(screen->chosenType(), "程序报错");
    EXPECT_EQ(screen->typeSelector()->titleLable()->text(), "程序报错");
    RunLoop::main().runFor(0.5);
    Snapshot::save(*window, "feedback_three_photos");
    // The third photo goes again before the submission.
    ASSERT_TRUE(screen->imagePreviewWillDeleteImageAtIndex(*screen->imagePicker(), 2));
    screen->imagePicker()->deleteImageAtIndex(2);
    RunLoop::main().runFor(0.5);

    screen->barRightBtnClick(nullptr);
    messages.clear();
    for (const auto& alert : UIAlertView::visibleAlerts()) messages.push_back(alert->message());
    EXPECT_EQ(messages, std::vector<std::string>{"您的反馈意见已经加入上传队列中"});
    // The one submission folder of the feedback enterprise.
    const auto folders = feedbackFiles(sqtest::userFolder() + "/ent/999999999/historyaffair");
    ASSERT_EQ(folders.size(), 1u);
    const std::string extend = folders.front();
    const std::string folder = FB::submissionFolder(sqtest::userFolder(), extend);
    // The record, its copy and the two photos' archives, and the queue's copy of the row.
    const auto queuedFiles = feedbackFiles(folder);
    EXPECT_EQ(queuedFiles.size(), 5u);
    EXPECT_NE(std::find(queuedFiles.begin(), queuedFiles.end(), "row"), queuedFiles.end());
    // The type picked from the menu is the record's.
    auto record = std::dynamic_pointer_cast<CDataSourceMessageInputObj>(
        KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + extend + ".wsdskv").object());
    ASSERT_TRUE(record);
    EXPECT_EQ(feedbackItem(record, "qztypename"), "程序报错");

    // The queue uploads both photos first, then the record naming them.
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] {
        const auto now = sqtest::listOf(*manager);
        return records().size() == 1 && (now.empty() || now.front().state == kSendItemSent);
    }));
    ASSERT_EQ(records().size(), 1u);
    const Data body = records().front();
    EXPECT_TRUE(sqtest::holds(body, "photo-in-visit"));
    EXPECT_TRUE(sqtest::holds(body, FB::kDataSourceId));
    // Both photos went whole, each under the name the record gives it.
    std::vector<std::string> photos;
    for (const auto& request : files.requestsFor(fstest::kHeldLength)) {
        CProtocolStream stream(request.body);
        stream.readInt();
        stream.readGUID();
        photos.push_back(stream.readString().value_or(""));
    }
    ASSERT_EQ(photos.size(), 2u);
    for (const auto& photo : photos) {
        EXPECT_TRUE(sqtest::holds(body, photo)) << photo;
        EXPECT_GT(server.packaged(photo).size(), 0u) << photo;
    }
    EXPECT_FALSE(sqtest::holds(body, "_srv.jpg"));

    // The alert's button leaves the screen as "返回" does.
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    RunLoop::main().runPending();
    EXPECT_EQ(holder->back, std::vector<int32_t>{70000});

    // Delivered: the item is in the queue's finished list.
    // Told on the queue's thread.
    std::atomic<bool> found = false;
    for (int attempt = 0; attempt < 20 && !found; ++attempt) {
        std::atomic<bool> done = false;
        manager->getFinishSendItemsAsyncComplete(
            [&](const ObjectArray<CMessageInstanceObj>& items) {
                for (const auto& item : items)
                    if (item && item->szExtendid().value_or("") == extend) found = true;
                done = true;
            });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }));
        // The delivered row is committed just after the server's answer.
        if (!found) sqtest::drainNotifications(*manager);
    }
    EXPECT_TRUE(found.load());
}

}  // namespace

namespace {

// Without a send queue to take it, the feedback is not kept: no folder and no photo stays.
TEST_F(FeedbackScreenTest, FeedbackNoQueueTakesLeavesNoPhotoBehind) {
    auto screen = show();
    ASSERT_FALSE(CSendQueueManager::getSendQueueManager());
    AlbumPickerController::setAlbumImages({feedbackPicture(600, 400, 0.3)});
    auto picker = openAlbum(*screen);
    ASSERT_TRUE(picker);
    picker->choose({0});
    RunLoop::main().runFor(1);
    ASSERT_EQ(screen->images().size(), 1u);
    screen->adviceTextView()->becomeFirstResponder();
    Keyboard::type("离线时也要能提交");
    screen->barRightBtnClick(nullptr);
    std::vector<std::string> messages;
    for (const auto& alert : UIAlertView::visibleAlerts()) messages.push_back(alert->message());
    EXPECT_EQ(messages, std::vector<std::string>{"反馈意见保存失败，请稍后再试"});
    Snapshot::save(*window, "feedback_not_queued");
    EXPECT_TRUE(feedbackFiles(sqtest::userFolder() + "/ent/999999999/historyaffair").empty());
    EXPECT_TRUE(feedbackFiles(FB::imageFolder(sqtest::userFolder())).empty());
    EXPECT_TRUE(holder->back.empty());
}

TEST_F(FeedbackScreenTest, AnAlbumPictureThatDoesNotDecodeIsSkippedWithAMessage) {
    start();
    auto screen = show();
    AlbumPickerController::setAlbumImages(
        {UIImage::imageWithData(Data{1, 2, 3}), feedbackPicture(1, 5000, 0.3)});
    auto picker = openAlbum(*screen);
    ASSERT_TRUE(picker);
    picker->choose({0, 1});
    RunLoop::main().runFor(1);
    EXPECT_EQ(screen->images().size(), 1u);
    std::vector<std::string> messages;
    for (const auto& alert : UIAlertView::visibleAlerts()) messages.push_back(alert->message());
    EXPECT_EQ(messages, std::vector<std::string>{"无法读取所选图片"});
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    // The extreme photo still becomes a JPEG without a zero side. Offline, the queue keeps
    // the item instead of starting a delivery that would outlive the test.
    setOffline(true);
    screen->adviceTextView()->setText("x");
    screen->barRightBtnClick(nullptr);
    const auto jpegs = feedbackFiles(FB::imageFolder(sqtest::userFolder()));
    ASSERT_EQ(jpegs.size(), 1u);
    auto back = UIImage::imageWithContentsOfFile(FB::imageFolder(sqtest::userFolder()) + "/" +
                                                 jpegs.front());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size().width, 1);
    EXPECT_EQ(back->size().height, 960);
}

}  // namespace
