// The photo browser screen with real JPEG photos: coach marks once, the remark riding with
// the toolbar, editing a remark on the keyboard, the edit and sign flows drawn into the
// photo at its pixel size, and the toolbar's rules for owners with and without methods.

#include <gtest/gtest.h>

#include "BoardTestSupport.h"
#include "CPhotoBrowserViewController.h"
#include "Keyboard.h"
#include "PhotoBrowserOwner.h"
#include "UIApplication.h"

// Each test starts from two decoded 640 × 480 JPEG photos given to an owner that answers every
// optional operation: the first photo with a remark, the second with an empty one.
class PhotoBrowserTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            auto photo = UIImage::imageWithContentsOfFile(
                writePicture("shelf" + std::to_string(i) + ".jpg", 640, 480));
            ASSERT_TRUE(photo);
            // original keeps the decoded images, so a test can put the first photo back into the
            // owner or compare pixels after the owner's entry is replaced.
            original.push_back(photo);
            owner->add(photo, i == 0 ? "货架A" : "");
        }
    }
    void TearDown() override {
        Keyboard::shared().reset();
        // controller stays null when a test never opens the browser; otherwise its view is taken
        // off the window before the base teardown.
        if (controller) controller->view()->removeFromSuperview();
        BoardTest::TearDown();
    }
    // With seen true, every coach mark is marked as seen first, so no guide covers the screen. The
    // one-second wait lets the show finish, and the completion logs "shown".
    void open(bool seen = true) {
        if (seen) guidesSeen();
        controller = std::make_shared<CPhotoBrowserViewController>();
        controller->setDelegate(owner);
        controller->showWithAnchorView(nullptr, 0, [this] { owner->log.push_back("shown"); });
        wait(1);
    }
    // The visible page is the cell at the browser's current index.
    std::shared_ptr<CPhotoBrowserViewCell> page() {
        auto browser = controller->photoBrowserView();
        return browser->photoCellAtIndex(browser->curImageIndex());
    }
    // The tests use index 0 for retake, 1 for drawing, 2 for signing, 3 for the remark and 4 for
    // delete.
    void toolbar(unsigned index) {
        HeadlessHost::tapView(*controller->photoBrowserView()->optionBtns()[index]);
    }

    std::shared_ptr<PhotoBrowserOwner> owner = std::make_shared<PhotoBrowserOwner>();
    std::shared_ptr<CPhotoBrowserViewController> controller;
    std::vector<std::shared_ptr<UIImage>> original;
};

TEST_F(PhotoBrowserTest, TheFirstShowExplainsTheScreenOnce) {
    // open(false) leaves the guide status unset, so the first show puts up the coach mark.
    open(false);
    EXPECT_TRUE(owner->heard("shown"));
    EXPECT_EQ(guides().size(), 1u);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("photoBrowserViewController"), 1);
    const std::string xml = guideFileXml();
    EXPECT_NE(xml.find("<key>photoBrowserViewController</key>"), std::string::npos) << xml;
    // The saved guide file must record the key with the integer 1.
    EXPECT_NE(xml.find("<integer>1</integer>"), std::string::npos) << xml;
    dismissGuides();
    controller->view()->removeFromSuperview();
    // A fresh controller, shown without guidesSeen: only the status saved by the first show keeps
    // the guide away.
    controller = std::make_shared<CPhotoBrowserViewController>();
    controller->setDelegate(owner);
    controller->showWithAnchorView(nullptr, 0, nullptr);
    wait(1);
    EXPECT_TRUE(guides().empty());
}

TEST_F(PhotoBrowserTest, TheRemarkRidesAboveTheToolbarAndSlidesWithIt) {
    open();
    auto cell = page();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->remark(), "货架A");
    ASSERT_TRUE(cell->remarkView()->superview());
    const CGFloat h = cell->remarkView()->frame().size.height;
    // While the toolbar shows, the remark's bottom sits 55 points above the window's bottom at
    // 480, so its top is 480 − 55 − h.
    EXPECT_DOUBLE_EQ(cell->remarkOffset(), 55);
    EXPECT_DOUBLE_EQ(cell->remarkView()->frame().origin.y, 480 - 55 - h);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(cell->remarkBgView()->frame()), 480);

    // A tap on the photo hides the toolbar, and the remark slides down the 55 points with it.
    HeadlessHost::tap(CGPointMake(160, 240));
    wait(0.125);
    // Half way through the 0.25 s slide.
    const CGFloat mid = cell->remarkView()->layer()->presentationLayer()->frame().origin.y;
    // Each side of the check has a one-point margin, so the presentation layer must be strictly
    // between the two rest positions.
    EXPECT_GT(mid, 480 - 55 - h + 1);
    EXPECT_LT(mid, 480 - h - 1);
    wait(0.2);
    EXPECT_FALSE(controller->photoBrowserView()->showBtns());
    EXPECT_DOUBLE_EQ(cell->remarkOffset(), 0);
    EXPECT_DOUBLE_EQ(cell->remarkView()->frame().origin.y, 480 - h);

    // An empty remark has no strip.
    cell->setRemark("");
    // Clearing the remark takes the strip off only after a short moment, hence the wait.
    wait(0.05);
    EXPECT_FALSE(cell->remarkView()->superview());
    // Set again at once: the strip stays.
    cell->setRemark("临期");
    cell->setRemark("");
    // Three changes in one go: the last, non-empty value decides, and the strip is still attached
    // afterwards.
    cell->setRemark("临期");
    wait(0.05);
    EXPECT_TRUE(cell->remarkView()->superview());
    // The white text keeps its dark strip behind it.
    EXPECT_TRUE(cell->remarkBgView()->superview());
    EXPECT_DOUBLE_EQ(cell->remarkBgView()->alpha(), 0.5);
}

TEST_F(PhotoBrowserTest, WithoutAKeyWindowTheCallersBlockStillRuns) {
    guidesSeen();
    // The application has lost its key window: there is nowhere to show the browser.
    UIApplication::sharedApplication()->reset();
    controller = std::make_shared<CPhotoBrowserViewController>();
    controller->setDelegate(owner);
    controller->showWithAnchorView(nullptr, 0, [this] { owner->log.push_back("shown"); });
    // The caller's block runs at once even though there is no window to show in.
    EXPECT_TRUE(owner->heard("shown"));
    EXPECT_FALSE(controller->view()->superview());
}

TEST_F(PhotoBrowserTest, EditingARemarkCancelsOnThePhotoAndSavesOnDone) {
    open();
    auto cell = page();
    toolbar(3);
    wait(0.3);
    EXPECT_TRUE(cell->isEditingRemark());
    EXPECT_FALSE(controller->photoBrowserView()->showBtns());
    // Paging is off while the remark is edited, so a swipe cannot change the page under the
    // keyboard.
    EXPECT_FALSE(controller->photoBrowserView()->imageBrowserView()->isScrollEnabled());
    // The remark rises above the keyboard.
    EXPECT_NEAR(CGRectGetMaxY(cell->remarkView()->frame()), 480 - Keyboard::kHeight, 1);
    Keyboard::type("已补货");
    // A tap at y 150 is on the photo above the keyboard; it cancels the edit, so the typed text is
    // dropped and no remark callback is made.
    HeadlessHost::tap(CGPointMake(160, 150));
    wait(0.3);
    EXPECT_FALSE(cell->isEditingRemark());
    EXPECT_EQ(cell->remark(), "货架A");
    EXPECT_EQ(cell->remarkView()->text(), "货架A");
    // rfind with position 0 returns 0 only when the entry starts with "remark", so this asserts
    // that no remark callback was logged.
    for (const auto& entry : owner->log) EXPECT_NE(entry.rfind("remark", 0), 0u) << entry;
    EXPECT_TRUE(controller->photoBrowserView()->showBtns());
    EXPECT_TRUE(controller->photoBrowserView()->imageBrowserView()->isScrollEnabled());

    toolbar(3);
    wait(0.3);
    // Typed text is appended to the existing remark, so Done reports the two joined.
    Keyboard::type("，已补货");
    Keyboard::pressReturn();
    wait(0.3);
    EXPECT_TRUE(owner->heard("remark 0 货架A，已补货"));
    EXPECT_EQ(cell->remark(), "货架A，已补货");
    EXPECT_FALSE(cell->isEditingRemark());
    // Once the keyboard is gone, the strip returns to 55 above the bottom.
    EXPECT_NEAR(CGRectGetMaxY(cell->remarkView()->frame()), 480 - 55, 1);
}

TEST_F(PhotoBrowserTest, AnEmptyRemarkHasAStripOnlyWhileItIsEdited) {
    open();
    auto cell = page();
    cell->setRemark("");
    wait(0.05);
    ASSERT_FALSE(cell->remarkView()->superview());
    toolbar(3);
    wait(0.3);
    ASSERT_TRUE(cell->isEditingRemark());
    EXPECT_TRUE(cell->remarkView()->superview());
    // Done with nothing written: the empty text is reported and the strip goes.
    Keyboard::pressReturn();
    wait(0.3);
    EXPECT_FALSE(cell->isEditingRemark());
    // The empty text is still reported, as "remark 0 " with its trailing space.
    EXPECT_TRUE(owner->heard("remark 0 "));
    EXPECT_FALSE(cell->remarkView()->superview());
    EXPECT_FALSE(cell->remarkBgView()->superview());

    // The strip comes in at its own alpha: a first add does not fade it in from nothing.
    cell->setRemark("");
    wait(0.05);
    cell->remarkBgView()->setAlpha(0.5);
    // At 0.1 s into a 0.25 s add, the opacity is already 0.5, so the strip was not animated up
    // from zero.
    cell->addRemarkViewWithDuration(0.25, 0, nullptr);
    wait(0.1);
    EXPECT_DOUBLE_EQ(cell->remarkBgView()->layer()->presentationLayer()->opacity(), 0.5);
}

TEST_F(PhotoBrowserTest, SigningAZoomedPhotoZoomsBackBeforeTheBoardOpens) {
    open();
    auto cell = page();
    cell->scrollView()->setZoomScale(2);
    toolbar(2);
    // The board is not made at once; the zoom goes back to 1 first.
    EXPECT_FALSE(controller->handWritingBoard());
    wait(0.3);
    EXPECT_DOUBLE_EQ(cell->scrollView()->zoomScale(), 1);
    auto board = controller->handWritingBoard();
    ASSERT_TRUE(board);
    // The 640 × 480 photo fitted to the 320-point width is 320 × 240, centred in 480, so y = (480
    // − 240) / 2 = 120. Its pixel scale is 640 / 320 = 2, and writing starts 10 points inside the
    // display frame, at (0 + 10, 120 + 10).
    EXPECT_EQ(board->displayFrame(), CGRectMake(0, 120, 320, 240));
    EXPECT_EQ(board->contentSize(), CGSizeMake(640, 480));
    EXPECT_DOUBLE_EQ(board->wordZoomRate(), 2);
    EXPECT_EQ(board->writeLoc(), CGPointMake(10, 130));

    // A signature of two strokes is drawn into the photo at twice its size.
    line(CGPointMake(60, 200), CGPointMake(200, 260));
    // The pause after the strokes turns them into a word.
    wait(1);
    ASSERT_EQ(board->arWordsView().size(), 1u);
    wait(0.3);
    const CGRect word = board->arWordsView()[0]->frame();
    // The log is cleared so that log[0] is the first callback made by saving.
    owner->log.clear();
    HeadlessHost::tapView(*board->saveBtn());
    ASSERT_EQ(owner->updated.size(), 1u);
    auto signedPhoto = owner->updated[0];
    EXPECT_EQ(signedPhoto->size(), CGSizeMake(640, 480));
    EXPECT_EQ(owner->log[0], "photo 0");
    EXPECT_TRUE(owner->heard("info 0"));
    bool blue = false;
    // Walks the word's frame point by point, mapping screen (x, y) to photo pixel (2x, 2(y −
    // 120)), and stops at the first pixel within 30 of the pen's blue.
    for (CGFloat y = word.origin.y; y < CGRectGetMaxY(word) && !blue; y += 1)
        for (CGFloat x = word.origin.x; x < CGRectGetMaxX(word) && !blue; x += 1)
            blue =
                near(signedPhoto->pixelAt(static_cast<int>(2 * x), static_cast<int>(2 * (y - 120))),
                     0x3498DB, 255, 30);
    EXPECT_TRUE(blue);
    // Away from the word the photo is as it was.
    EXPECT_TRUE(near(signedPhoto->pixelAt(600, 460), 0, 255, 255));
    const RGBA8 before = original[0]->pixelAt(600, 460), after = signedPhoto->pixelAt(600, 460);
    EXPECT_EQ(before, after);
    wait(0.3);
    EXPECT_FALSE(controller->handWritingBoard());
    EXPECT_TRUE(HeadlessHost::findByClass<CHandWritingView>(*window).empty());
    EXPECT_TRUE(controller->photoBrowserView()->showBtns());
    // The remark is back at the toolbar's offset of 55 after the board closes.
    EXPECT_DOUBLE_EQ(page()->remarkOffset(), 55);
}

TEST_F(PhotoBrowserTest, SavingADrawingComposesItOverThePhoto) {
    struct Case {
        const char* name;
        std::function<void(CDrawingBoardView&)> draw;
        std::function<void(const UIImage&, const UIImage&)> check;
    };
    const Case cases[] = {
        {"nothing drawn leaves the photo unchanged", [](CDrawingBoardView&) {},
         [](const UIImage& before, const UIImage& after) {
             for (int y : {10, 200, 470})
                 for (int x : {10, 320, 630}) EXPECT_EQ(before.pixelAt(x, y), after.pixelAt(x, y));
         }},
        {"a pen stroke lands at twice its place",
         [](CDrawingBoardView&) { line(CGPointMake(40, 240), CGPointMake(280, 240)); },
         [this](const UIImage& before, const UIImage& after) {
             // Screen point (160, 240) maps to photo pixel (2 × 160, 2 × (240 − 120)) = (320,
             // 240).
             EXPECT_TRUE(near(after.pixelAt(320, 240), 0x3498DB, 255, 8));
             EXPECT_EQ(before.pixelAt(320, 100), after.pixelAt(320, 100));
         }},
        {"an eraser stroke lets the photo show through",
         [](CDrawingBoardView& board) {
             line(CGPointMake(40, 240), CGPointMake(280, 240));
             // Index 1 is the eraser; toolSelectorValueChange applies the selection as a tap on
             // the selector would.
             board.toolSelector()->setCurSelectedIndex(1);
             board.toolSelectorValueChange();
             line(CGPointMake(160, 200), CGPointMake(160, 280));
         },
         [this](const UIImage& before, const UIImage& after) {
             // The eraser crosses the pen line at screen x 160, photo x 320, where the original
             // shows through; at screen x 60, photo x 120, the pen line remains.
             EXPECT_EQ(before.pixelAt(320, 240), after.pixelAt(320, 240));
             EXPECT_TRUE(near(after.pixelAt(120, 240), 0x3498DB, 255, 8));
         }},
    };
    // Each case starts from the original photo and a freshly opened controller, so no case sees
    // another's drawing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner->updated.clear();
        owner->photos[0] = original[0];
        open();
        toolbar(1);
        wait(0.3);
        auto board = controller->drawingBoard();
        ASSERT_TRUE(board);
        // The drawing area matches the photo's letterboxed frame.
        EXPECT_EQ(board->drawingFrame(), CGRectMake(0, 120, 320, 240));
        c.draw(*board);
        HeadlessHost::tapView(*board->saveBtn());
        ASSERT_EQ(owner->updated.size(), 1u);
        EXPECT_EQ(owner->updated[0]->size(), CGSizeMake(640, 480));
        c.check(*original[0], *owner->updated[0]);
        wait(0.3);
        EXPECT_FALSE(controller->drawingBoard());
        controller->view()->removeFromSuperview();
        // Finishing all animations after removing the view leaves nothing running into the next
        // case.
        AnimationEngine::completeAll();
    }
}

TEST_F(PhotoBrowserTest, CancellingABoardBringsTheToolbarAndRemarkBack) {
    open();
    toolbar(1);
    wait(0.3);
    // While a board is open, the remark sits a full height below its resting place, out of sight.
    EXPECT_DOUBLE_EQ(page()->remarkOffset(), -page()->remarkView()->frame().size.height);
    ASSERT_TRUE(controller->drawingBoard());
    HeadlessHost::tapView(*controller->drawingBoard()->cancelBtn());
    wait(0.3);
    EXPECT_TRUE(HeadlessHost::findByClass<CDrawingBoardView>(*window).empty());
    EXPECT_TRUE(controller->photoBrowserView()->showBtns());
    EXPECT_DOUBLE_EQ(page()->remarkOffset(), 55);
    EXPECT_TRUE(owner->updated.empty());
}

TEST_F(PhotoBrowserTest, ToolbarRulesForOwnersWithAndWithoutMethods) {
    open();
    toolbar(0);
    EXPECT_TRUE(owner->heard("retake 0"));
    // A button index with no toolbar button behind it is passed straight to the controller; the
    // steps below must still behave as before.
    controller->imageBrowserViewDidClickButtonItemAtIndex(*controller->photoBrowserView(), 7);
    // Deleting both photos asks the owner to go back after the last.
    toolbar(4);
    wait(0.3);
    EXPECT_TRUE(owner->heard("delete 0"));
    EXPECT_EQ(owner->photos.size(), 1u);
    EXPECT_FALSE(owner->heard("back"));
    // The second delete removes the last photo: the owner hears "back", and its dismissal
    // completion logs "closed".
    toolbar(4);
    wait(0.5);
    EXPECT_TRUE(owner->heard("back"));
    EXPECT_TRUE(owner->heard("closed"));
    EXPECT_FALSE(controller->view()->superview());

    // An owner without the optional methods: retake and delete do nothing.
    auto plain = std::make_shared<PhotoBrowserOwner>(false);
    plain->add(original[0], "");
    plain->add(original[1], "");
    controller = std::make_shared<CPhotoBrowserViewController>();
    controller->setDelegate(plain);
    controller->showWithAnchorView(nullptr, 0, nullptr);
    wait(1);
    toolbar(0);
    toolbar(4);
    wait(0.3);
    EXPECT_EQ(plain->photos.size(), 2u);
    EXPECT_FALSE(plain->heard("back"));
    // Nor is a drawing sent to it.
    toolbar(1);
    wait(0.3);
    ASSERT_TRUE(controller->drawingBoard());
    line(CGPointMake(40, 240), CGPointMake(280, 240));
    HeadlessHost::tapView(*controller->drawingBoard()->saveBtn());
    EXPECT_TRUE(plain->updated.empty());
}

TEST_F(PhotoBrowserTest, APhotoThatDoesNotDecodeIsNeverWritten) {
    const std::string bad = writeText("broken.jpg", "not a jpeg");
    // A file that does not decode yields a null image in the owner's first page.
    owner->photos[0] = UIImage::imageWithContentsOfFile(bad);
    EXPECT_FALSE(owner->photos[0]);
    open();
    toolbar(1);
    wait(0.3);
    // Whether or not a board opens for the undecodable photo, nothing may be sent to the owner.
    if (auto board = controller->drawingBoard()) {
        line(CGPointMake(40, 240), CGPointMake(280, 240));
        HeadlessHost::tapView(*board->saveBtn());
    }
    toolbar(2);
    wait(0.3);
    if (auto board = controller->handWritingBoard()) {
        // A null photo gives the board a zero content size.
        EXPECT_EQ(board->contentSize(), CGSizeZero);
        line(CGPointMake(60, 200), CGPointMake(200, 260));
        wait(1);
        board->saveEdit();
    }
    EXPECT_TRUE(owner->updated.empty());
}
