// A person at the headless screen signs and marks up shelf photos: opens the photo browser
// on two photos, dismisses the coach marks, draws with pen and eraser and saves, writes three
// characters with pauses and saves, edits and saves a remark, and deletes a photo. The boards
// and both composed photos are written as snapshots.

#include <gtest/gtest.h>

#include <cmath>

#include "BoardTestSupport.h"
#include "CPhotoBrowserViewController.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "PhotoBrowserOwner.h"

namespace {

std::string photoScriptAt(const UIView& view) {
    const CGPoint c = HeadlessHost::centerInWindow(view);
    return std::to_string(static_cast<int>(std::lround(c.x))) + " " +
           std::to_string(static_cast<int>(std::lround(c.y)));
}

}  // namespace

class PhotoBrowserScriptTest : public BoardTest {
protected:
    void TearDown() override {
        Keyboard::shared().reset();
        BoardTest::TearDown();
    }
    void run(const std::string& script) {
        auto result = HostScript::run(script, window.get(), Snapshot::directory());
        ASSERT_TRUE(result.ok) << result.message;
    }
};

TEST_F(PhotoBrowserScriptTest, APersonMarksUpAndSignsShelfPhotos) {
    auto owner = std::make_shared<PhotoBrowserOwner>();
    for (int i = 0; i < 2; ++i) {
        auto photo = UIImage::imageWithContentsOfFile(
            writePicture("visit" + std::to_string(i) + ".jpg", 640, 480));
        ASSERT_TRUE(photo);
        owner->add(photo, i == 0 ? "门店入口货架" : "");
    }
    auto controller = std::make_shared<CPhotoBrowserViewController>();
    controller->setDelegate(owner);
    controller->showWithAnchorView(nullptr, 0, nullptr);
    auto browser = controller->photoBrowserView();
    const auto& tools = browser->optionBtns();

    // The coach marks of the browser, then of the drawing board.
    run("wait 2\n"
        "snapshot \"photo_browser_guide.png\"\n"
        "tap 160 240\n"
        "wait 0.5\n"
        "tap " +
        photoScriptAt(*tools[1]) +
        "    # edit\n"
        "wait 2\n"
        "snapshot \"drawing_board_guide.png\"\n"
        "tap 160 240\n"
        "wait 0.5\n");
    EXPECT_TRUE(guides().empty());
    auto drawing = controller->drawingBoard();
    ASSERT_TRUE(drawing);

    // A red circle-ish pen line, then the eraser through it.
    run("tap " + photoScriptAt(*drawing->colorSelector()->baseBtn()) + "\nwait 0.3\n");
    ASSERT_TRUE(drawing->colorSelector()->bIsExtend());
    run("tap " + photoScriptAt(*drawing->colorSelector()->arColorBtns()[0]) + " # red\nwait 0.3\n");
    EXPECT_FALSE(drawing->colorSelector()->bIsExtend());
    EXPECT_EQ(drawing->colorSelector()->curColorIndex(), 0u);
    run("drag 60 180 to 260 300 steps 12 seconds 0.4\n"
        "drag 60 300 to 260 180 steps 12 seconds 0.4\n"
        "tap " +
        photoScriptAt(*drawing->toolSelector()->arItems()[0]) +
        " # open tools\n"
        "wait 0.3\n");
    ASSERT_TRUE(drawing->toolSelector()->bIsExtend());
    run("tap " + photoScriptAt(*drawing->toolSelector()->arItems()[1]) +
        "   # eraser\n"
        "wait 0.3\n"
        "drag 160 170 to 160 310 steps 10 seconds 0.3\n"
        "snapshot \"drawing_board.png\"\n"
        "tap " +
        photoScriptAt(*drawing->saveBtn()) +
        "\n"
        "wait 0.5\n");
    ASSERT_EQ(owner->updated.size(), 1u);
    auto drawn = owner->updated[0];
    EXPECT_EQ(drawn->size(), CGSizeMake(640, 480));
    // The red line at its photo pixels (twice the screen, less the letterbox), the photo
    // through the eraser.
    EXPECT_TRUE(near(drawn->pixelAt(2 * 110, 2 * (210 - 120)), 0xE74C3C, 255, 12));
    EXPECT_TRUE(near(drawn->pixelAt(320, 2 * (240 - 120)), 0xFFFFFF, 255, 20));
    EXPECT_TRUE(drawn->writePNG(Snapshot::directory() + "/photo_drawn.png"));
    EXPECT_FALSE(controller->drawingBoard());

    // Three characters with pauses, the second of two strokes.
    run("tap " + photoScriptAt(*tools[2]) +
        "    # sign\n"
        "wait 2\n"
        "tap 160 240                              # the board's coach marks\n"
        "wait 0.5\n"
        "drag 100 200 to 120 320 steps 8 seconds 0.3\n"
        "wait 1.2\n"
        "wait 1.6\n"
        "tap 160 240                              # the delete button's coach mark\n"
        "wait 0.5\n"
        "drag 80 260 to 240 260 steps 8 seconds 0.3\n"
        "wait 0.3\n"
        "drag 160 180 to 160 340 steps 8 seconds 0.3\n"
        "wait 1.2\n"
        "drag 90 200 to 230 330 steps 8 seconds 0.3\n"
        "wait 1.2\n"
        "snapshot \"handwriting_board.png\"\n");
    auto writing = controller->handWritingBoard();
    ASSERT_TRUE(writing);
    EXPECT_TRUE(guides().empty());
    ASSERT_EQ(writing->arWordsView().size(), 3u);
    for (const auto& word : writing->arWordsView()) {
        EXPECT_LE(word->frame().size.height, 240.0 / 6 + 1e-6);
        EXPECT_GE(word->frame().origin.x, 10);
    }
    run("tap " + photoScriptAt(*writing->saveBtn()) + "\nwait 0.5\n");
    ASSERT_EQ(owner->updated.size(), 2u);
    auto signedPhoto = owner->updated[1];
    EXPECT_EQ(signedPhoto->size(), CGSizeMake(640, 480));
    EXPECT_TRUE(signedPhoto->writePNG(Snapshot::directory() + "/photo_signed.png"));
    // The drawing is kept under the signature.
    EXPECT_TRUE(near(signedPhoto->pixelAt(2 * 110, 2 * (210 - 120)), 0xE74C3C, 255, 12));

    // The remark, then the photo deleted.
    run("tap " + photoScriptAt(*tools[3]) +
        "    # remark\n"
        "wait 0.5\n"
        "type \"，已补货\"\n"
        "snapshot \"photo_remark_editing.png\"\n"
        "type \"\\n\"\n"
        "wait 0.5\n"
        "snapshot \"photo_remark.png\"\n"
        "tap " +
        photoScriptAt(*tools[4]) +
        "    # delete\n"
        "wait 0.5\n"
        "snapshot \"photo_after_delete.png\"\n");
    EXPECT_TRUE(owner->heard("remark 0 门店入口货架，已补货"));
    EXPECT_TRUE(owner->heard("delete 0"));
    EXPECT_EQ(owner->photos.size(), 1u);
    EXPECT_FALSE(owner->heard("back"));
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("photoBrowserViewController"), 1);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("DrawingView"), 1);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("HandWritingView"), 1);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("HandWritingViewDel"), 1);
    controller->view()->removeFromSuperview();
}
