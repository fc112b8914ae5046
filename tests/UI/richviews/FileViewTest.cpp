// The file viewer opening real files from a temporary folder by their extensions: pictures
// in the image browser, documents in the document screen, audio and video in the movie
// player, and the alerts for missing files and unknown kinds.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "CFileView.h"
#include "CImageBrowserView.h"
#include "FileManager.h"
#include "MPMoviePlayerViewController.h"
#include "UINotifications.h"

namespace {

// The five outcomes a path can reach in EachFileOpensInItsViewer. Unknown is an existing file that
// has no viewer for its kind, and Missing is a name that was never written. Each outcome picks its
// own branch of the switch that checks the screen.
enum class FileViewOpens { Browser, Document, Player, Unknown, Missing };

}  // namespace

class FileViewTest : public BrowserTest {
protected:
    // Gives the first image browser found in the window's view tree, or null when none is on
    // screen, so a test can check both that a picture opened and that a tap closed it.
    CImageBrowserView* browserOnScreen() {
        auto found = HeadlessHost::findByClass<CImageBrowserView>(*window);
        return found.empty() ? nullptr : found.front();
    }
    // Gives the message of the most recent alert, or an empty string when no alert has been
    // recorded since the last reset.
    std::string lastAlertMessage() {
        auto alerts = UIAlertView::shownAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }
};

TEST_F(FileViewTest, KindsFollowTheLowerCasedExtension) {
    // Each pair is a path and the kind number fileViewTypeOfFilePath must give. Case is ignored,
    // so B.JPG is 1 like a.png, while jpeg is unknown (0). Only the last path part's extension
    // counts, so /dir.png/file is 0 and r.tar.gz is judged by gz. The mp4, 3gp, m4v, MOV, wav, aif
    // and caf rows share kind 8, but mp3 has its own kind 7.
    const std::pair<const char*, int> cases[] = {
        {"a.png", 1},    {"/x/y/B.JPG", 1}, {"c.jpeg", 0},        {"d.doc", 2}, {"e.XLS", 3},
        {"f.ppt", 4},    {"g.Pdf", 5},      {"h.txt", 6},         {"i.mp3", 7}, {"j.mp4", 8},
        {"k.3gp", 8},    {"l.m4v", 8},      {"m.MOV", 8},         {"n.wav", 8}, {"o.aif", 8},
        {"p.caf", 8},    {"README", 0},     {"/dir.png/file", 0}, {"q.", 0},    {"", 0},
        {"r.tar.gz", 0},
    };
    // Streaming the path into the failure message makes a mismatch name its row.
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(CFileView::fileViewTypeOfFilePath(path), kind) << path;
}

// Every kind of file through loadWithPath, as the table of what opens.
TEST_F(FileViewTest, EachFileOpensInItsViewer) {
    struct Case {
        std::string name;
        FileViewOpens opens;
    };
    // photo.jpeg is written as a real picture but still expects Unknown, which shows that the
    // extension, not the content, chooses the viewer.
    const Case cases[] = {
        {"photo.JPG", FileViewOpens::Browser},   {"photo.jpeg", FileViewOpens::Unknown},
        {"report.PDF", FileViewOpens::Document}, {"notes.txt", FileViewOpens::Document},
        {"sheet.xls", FileViewOpens::Document},  {"song.wav", FileViewOpens::Player},
        {"README", FileViewOpens::Unknown},      {"missing.png", FileViewOpens::Missing},
        {"missing.mp4", FileViewOpens::Missing}, {"missing", FileViewOpens::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded alerts and web loads are cleared first, so each case sees only what its own
        // load produced.
        UIAlertView::resetRecord();
        UIWebView::clearLoadedURLs();
        // The path starts as an unwritten name in the temporary folder, so Missing cases stay
        // absent from disk.
        std::string path = (dir / c.name).string();
        // Pictures are written at 240 by 180 so the browser's image size can be checked. Every
        // other existing case gets a text file, so documents and players are judged by extension
        // alone.
        if (c.opens == FileViewOpens::Browser || c.name == "photo.jpeg")
            path = writePicture(c.name, 240, 180);
        else if (c.opens != FileViewOpens::Missing)
            path = writeText(c.name, "内容");

        CFileView::loadWithPath(path);
        // Half a second lets the viewer finish presenting before the screen is inspected.
        wait(0.5);
        auto shown = UIAlertView::shownAlerts();
        switch (c.opens) {
            case FileViewOpens::Browser: {
                CImageBrowserView* browser = browserOnScreen();
                ASSERT_TRUE(browser);
                ASSERT_TRUE(browser->imageAtIndex(0));
                EXPECT_EQ(browser->imageAtIndex(0)->size(), CGSizeMake(240, 180));
                EXPECT_TRUE(browser->backBtn()->isHidden());
                EXPECT_TRUE(shown.empty());
                // A tap asks the viewer to close: the browser fades out.
                HeadlessHost::tap(CGPointMake(160, 240));
                // The wait covers the browser's fade-out before its absence is checked.
                wait(0.5);
                EXPECT_FALSE(browserOnScreen());
                EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
                break;
            }
            case FileViewOpens::Document: {
                auto screen = std::dynamic_pointer_cast<CViewBaseViewController>(
                    root->presentedViewController());
                ASSERT_TRUE(screen);
                // Exactly one load must have happened, and it must be the file URL of the path
                // itself.
                EXPECT_EQ(UIWebView::allLoadedURLs(), std::vector<std::string>{"file://" + path});
                EXPECT_TRUE(HeadlessHost::findByText(*screen->view(), "文件查看"));
                auto webs = HeadlessHost::findByClass<UIWebView>(*screen->view());
                ASSERT_EQ(webs.size(), 1u);
                EXPECT_TRUE(webs[0]->scalesPageToFit());
                // The web view sits under the 44 point bar and fills the rest of the 480 point
                // screen, so its height is 480 - 44 = 436.
                EXPECT_DOUBLE_EQ(webs[0]->frame().origin.y, 44);
                EXPECT_DOUBLE_EQ(webs[0]->frame().size.height, 480 - 44);
                EXPECT_EQ(UIApplication::sharedApplication()->lastStatusBarAnimation(),
                          UIStatusBarAnimation::Fade);
                UIView* back = HeadlessHost::findByText(*screen->view(), "返回");
                ASSERT_TRUE(back);
                HeadlessHost::tapView(*back);
                wait(1);
                EXPECT_FALSE(root->presentedViewController());
                EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
                break;
            }
            case FileViewOpens::Player: {
                auto player = std::dynamic_pointer_cast<MPMoviePlayerViewController>(
                    root->presentedViewController());
                ASSERT_TRUE(player);
                EXPECT_EQ(player->moviePlayer()->contentURL(), "file://" + path);
                EXPECT_TRUE(player->moviePlayer()->isPlaying());
                // Ending playback should dismiss the player. The shared file view must then hold
                // no player, which the check after the wait confirms.
                player->moviePlayer()->finishPlayback();
                wait(1);
                EXPECT_FALSE(root->presentedViewController());
                EXPECT_FALSE(CFileView::getFileView()->moivePlayer());
                break;
            }
            case FileViewOpens::Unknown:
            case FileViewOpens::Missing:
                // Both alerts show one message, an empty title and a single button. The button is
                // tapped before the next case so alerts do not pile up.
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0]->message(),
                          c.opens == FileViewOpens::Unknown ? "未知文件类型！" : "文件不存在！");
                EXPECT_EQ(shown[0]->title(), "");
                EXPECT_EQ(shown[0]->numberOfButtons(), 1);
                EXPECT_EQ(shown[0]->buttonTitleAtIndex(0), "确定");
                EXPECT_FALSE(root->presentedViewController());
                EXPECT_FALSE(browserOnScreen());
                shown[0]->tapButtonAtIndex(0);
                wait(0.5);
                break;
        }
    }
}

TEST_F(FileViewTest, TwoVideosInARowAreEachClosedOnce) {
    const std::string first = writeText("one.mp4", "a");
    const std::string second = writeText("two.MOV", "b");
    // Counts how often the presented controller changes away from a non-null one.
    int dismissals = 0;
    std::shared_ptr<UIViewController> previous;
    auto watchPresented = [&] {
        auto now = root->presentedViewController();
        // Example: the first call sees previous null and counts nothing. After the first player
        // closes, now is null and differs from previous, so dismissals becomes 1.
        if (previous && now != previous) ++dismissals;
        previous = now;
    };

    CFileView::loadWithPath(first);
    wait(1);
    watchPresented();
    auto firstPlayer = std::dynamic_pointer_cast<MPMoviePlayerViewController>(previous);
    ASSERT_TRUE(firstPlayer);
    firstPlayer->moviePlayer()->finishPlayback();
    wait(1);
    watchPresented();
    EXPECT_EQ(dismissals, 1);

    CFileView::loadWithPath(second);
    wait(1);
    watchPresented();
    auto secondPlayer = std::dynamic_pointer_cast<MPMoviePlayerViewController>(previous);
    ASSERT_TRUE(secondPlayer);
    // A second load must present a new player, or the stale notification below could not be told
    // apart from the current one.
    ASSERT_NE(secondPlayer, firstPlayer);
    // The first player's end heard again closes nothing.
    NotificationCenter::defaultCenter().postNotificationName(
        MPMoviePlayerPlaybackDidFinishNotification,
        std::static_pointer_cast<MPMoviePlayerController>(firstPlayer->moviePlayer()));
    // The repeated end notification comes from the first player's controller, so the second player
    // must still be the one presented.
    wait(1);
    watchPresented();
    EXPECT_EQ(root->presentedViewController(), secondPlayer);
    secondPlayer->moviePlayer()->finishPlayback();
    // Finishing twice must close the one player only. The count goes from 1 to 2 and nothing is
    // left presented.
    secondPlayer->moviePlayer()->finishPlayback();
    wait(1);
    watchPresented();
    EXPECT_EQ(dismissals, 2);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(FileViewTest, APictureThatDoesNotDecodeOpensAnEmptyPageThatCloses) {
    // A text body and an empty file carry picture extensions. The browser still opens with a cell
    // at index 0 but no image, and a tap closes it without any alert.
    const std::string path = writeText("broken.png", "not a picture at all");
    const std::string empty = writeText("empty.jpg", "");
    for (const auto& p : {path, empty}) {
        SCOPED_TRACE(p);
        CFileView::loadWithPath(p);
        wait(0.5);
        CImageBrowserView* browser = browserOnScreen();
        ASSERT_TRUE(browser);
        ASSERT_TRUE(browser->cellAtIndex(0));
        EXPECT_FALSE(browser->imageAtIndex(0));
        HeadlessHost::tap(CGPointMake(160, 240));
        wait(0.5);
        EXPECT_FALSE(browserOnScreen());
        EXPECT_TRUE(UIAlertView::shownAlerts().empty());
    }
}

TEST_F(FileViewTest, TheSharedInstanceIsMadeAgainAfterRelease) {
    auto first = CFileView::getFileView();
    // getFileView keeps handing out the same instance until releaseFileView, after which a fresh
    // non-null one is made.
    EXPECT_EQ(CFileView::getFileView(), first);
    CFileView::releaseFileView();
    auto second = CFileView::getFileView();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second.get(), nullptr);
    const std::string path = writeText("a.txt", "x");
    CFileView::loadWithPath(path);
    // loadWithPath stores the path and the current root view controller on the shared instance,
    // even right after it was remade.
    EXPECT_EQ(CFileView::getFileView()->filePath(), path);
    EXPECT_EQ(CFileView::getFileView()->curRootViewController(), root.get());
    // A folder exists, but is no kind of file.
    UIAlertView::resetRecord();
    const std::string folder = (dir / "folder").string();
    ASSERT_TRUE(FileManager::createDirectory(folder, false));
    // The folder exists, so the missing-file alert is not shown. Its name has no extension, so the
    // unknown-kind alert appears instead.
    CFileView::loadWithPath(folder);
    EXPECT_EQ(lastAlertMessage(), "未知文件类型！");
}
