// A person at the headless screen: taps a thumbnail to open three pictures with a toolbar
// of five buttons, hides and shows the toolbar, pages, zooms, deletes a page and goes back;
// then opens a picture, a document, a video and a missing file through the file viewer.
// The pictures of it are written as snapshots.

#include <gtest/gtest.h>

#include "BrowserOwner.h"
#include "BrowserTestSupport.h"
#include "CFileView.h"
#include "CImageBrowserView.h"
#include "HostScript.h"
#include "MPMoviePlayerViewController.h"
#include "Snapshot.h"
#include "UIColorExtend.h"

class BrowserScriptTest : public BrowserTest {};

// The browser opens from the thumbnail, and its toolbar's fifth button deletes the page on screen.
TEST_F(BrowserScriptTest, APersonBrowsesPicturesFromAThumbnail) {
    // Real files of several sizes and both formats.
    const std::string files[] = {writePicture("wide.jpg", 640, 480),
                                 writePicture("small.png", 160, 120),
                                 writePicture("tall.JPG", 300, 900)};
    auto owner = std::make_shared<BrowserOwner>();
    // All three images are loaded from disk; the check on the third shows that the upper-case .JPG
    // extension still loads.
    for (const auto& file : files) owner->addPage(UIImage::imageWithContentsOfFile(file));
    ASSERT_TRUE(owner->pages[2]->image());

    root->view()->setBackgroundColor(UIColorExtend::colorWithHex(0xECF0F1));
    auto thumb = std::make_shared<UIImageView>(CGRectMake(20, 100, 80, 80));
    thumb->setImage(owner->pages[0]->image());
    thumb->setContentMode(UIViewContentMode::ScaleAspectFill);
    thumb->setClipsToBounds(true);
    // Image views do not take touches by default, so the tap recognizer added below would never
    // fire without this line.
    thumb->setUserInteractionEnabled(true);
    root->view()->addSubview(thumb);

    const char* titles[] = {"保存", "分享", "旋转", "编辑", "删除"};
    std::vector<std::shared_ptr<CImageBrowserButtonItem>> items;
    for (const char* title : titles)
        items.push_back(CImageBrowserButtonItem::itemWithTitle(
            title, UIImage::imageNamed("pb_backarrow_normal"),
            UIImage::imageNamed("pb_backarrow_selected")));
    auto browser = std::make_shared<CImageBrowserView>(window->bounds());
    browser->setDelegate(owner);
    browser->setButtonItems(items);
    owner->anchor = thumb.get();
    // The fill style used when closing matches the 5 the browser is opened with.
    owner->fillStyle = 5;
    // Index 4 is the fifth button, titled "删除", which is the one tapped later.
    owner->deleteButton = 4;
    thumb->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(thumb.get(), [&](UIGestureRecognizer&) {
            browser->showWithAnchorView(thumb.get(), thumb->image(), 0, 5, nullptr);
        }));

    // (60, 140) is the centre of the 80-point thumbnail at (20, 100). The two snapshots catch the
    // opening part-way through and then the settled toolbar.
    auto result = HostScript::run(
        "tap 60 140                     # the thumbnail\n"
        "wait 0.15\n"
        "snapshot \"browser_opening.png\"\n"
        "wait 0.4\n"
        "snapshot \"browser_toolbar.png\"\n"
        "tap 160 200                    # hides the toolbar\n"
        "wait 0.3\n",
        window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(browser->superview(), window.get());
    // Hiding the toolbar also hides the status bar.
    EXPECT_FALSE(browser->showBtns());
    EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());

    // The long wait lets the page swipe settle before the index is read.
    result = HostScript::run(
        "tap 160 200                    # shows it again\n"
        "wait 0.3\n"
        "swipe 280 240 to 40 240        # to the second picture\n"
        "wait 5\n",
        window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(browser->showBtns());
    EXPECT_EQ(browser->curImageIndex(), 1u);
    EXPECT_TRUE(owner->heard("move 1"));

    // Two fingers spread the small picture out; the picture is taken mid-zoom.
    auto cell = browser->cellAtIndex(1);
    ASSERT_TRUE(cell);
    // pinch() reports whether the zoom was applied.
    ASSERT_TRUE(cell->scrollView()->pinch(3));
    result = HostScript::run("wait 0.1\nsnapshot \"browser_zoomed.png\"\nwait 0.3\n", window.get(),
                             Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_DOUBLE_EQ(cell->scrollView()->zoomScale(), 3);
    // The small picture is 160 points wide, so a zoom of 3 makes it 160 · 3 = 480.
    EXPECT_DOUBLE_EQ(cell->imageView()->frame().size.width, 480);

    // Delete the picture on screen, then go back into the thumbnail.
    result = HostScript::run(
        "tap text \"删除\"\n"
        "wait 0.3\n"
        "tap 31 31                      # the back button\n"
        "wait 0.2\n"
        "snapshot \"browser_closing.png\"\n"
        "wait 0.5\n",
        window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    // Deleting page 1 of three leaves two; the index stays 1, which now shows the former third
    // picture.
    EXPECT_TRUE(owner->heard("click 4"));
    EXPECT_EQ(owner->pages.size(), 2u);
    EXPECT_EQ(browser->curImageIndex(), 1u);
    EXPECT_TRUE(owner->heard("back"));
    EXPECT_TRUE(owner->heard("closed"));
    // Going back takes the browser off the window and brings the status bar back.
    EXPECT_EQ(browser->superview(), nullptr);
    EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
}

// Each kind of file opens its own viewer, and each viewer must close before the next file is
// loaded.
TEST_F(BrowserScriptTest, APersonOpensFilesOfEveryKind) {
    const std::string picture = writePicture("site.jpg", 480, 360);
    const std::string document = writeText("visit.pdf", "%PDF-1.4");
    const std::string video = writeText("demo.mp4", "video");

    CFileView::loadWithPath(picture);
    auto result =
        HostScript::run("wait 0.5\nsnapshot \"fileview_picture.png\"\ntap 160 240\nwait 0.5\n",
                        window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    // After the tap, no image browser is left on screen.
    EXPECT_TRUE(HeadlessHost::findByClass<CImageBrowserView>(*window).empty());

    CFileView::loadWithPath(document);
    result =
        HostScript::run("wait 1\nsnapshot \"fileview_document.png\"\ntap text \"返回\"\nwait 1\n",
                        window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    // The document opens in a web view that loads its file URL, exactly once.
    EXPECT_EQ(UIWebView::allLoadedURLs(), std::vector<std::string>{"file://" + document});
    EXPECT_FALSE(root->presentedViewController());

    CFileView::loadWithPath(video);
    RunLoop::main().runFor(1);
    auto player =
        std::dynamic_pointer_cast<MPMoviePlayerViewController>(root->presentedViewController());
    ASSERT_TRUE(player);
    // Ending playback dismisses the movie player that was presented.
    player->moviePlayer()->finishPlayback();
    RunLoop::main().runFor(1);
    EXPECT_FALSE(root->presentedViewController());

    // A path with no file behind it shows an alert with that message, and tapping its "确定" button
    // closes it.
    CFileView::loadWithPath((dir / "gone.png").string());
    RunLoop::main().runFor(0.5);
    auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "文件不存在！");
    Snapshot::save(*alerts[0]->window(), "fileview_missing");
    UIView* ok = HeadlessHost::findByText(*alerts[0], "确定");
    ASSERT_TRUE(ok);
    HeadlessHost::tapView(*ok);
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}
