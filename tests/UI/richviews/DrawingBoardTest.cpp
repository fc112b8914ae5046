// The drawing tools, the canvas and the doodle board, driven by finger strokes on the
// headless screen: the cached image's pixels, the selectors' rules, eraser and pen, the
// letterboxed canvas, cancel and save, and the coach marks shown once.

#include <gtest/gtest.h>

#include "BoardTestSupport.h"
#include "CDrawingBoardView.h"
#include "UIColorExtend.h"

namespace {

// Logs the board's delegate calls in order. On save it keeps the canvas's cached image as it is at
// that moment, which is null if nothing was drawn.
class DrawingBoardRecorder : public CDrawingBoardViewDelegate {
public:
    void drawingBoardViewCancelEdit(CDrawingBoardView&) override { log.push_back("cancel"); }
    void drawingBoardViewFinishedEdit(CDrawingBoardView& board) override {
        log.push_back("save");
        saved = board.drawingView()->m_image();
    }
    std::vector<std::string> log;
    std::shared_ptr<UIImage> saved;
};

// setResponds declares begin and end drawing as the optional callbacks this delegate answers.
class DrawingCanvasRecorder : public CDrawingViewDelegate {
public:
    DrawingCanvasRecorder() {
        setResponds(
            {CDrawingViewDelegateOp::DidBeginDrawing, CDrawingViewDelegateOp::DidEndDrawing});
    }
    void drawingViewDidBeginDrawing(CDrawingView&) override { log.push_back("begin"); }
    void drawingViewDidEndDrawing(CDrawingView&) override { log.push_back("end"); }
    std::vector<std::string> log;
};

}  // namespace

class DrawingBoardTest : public BoardTest {
protected:
    // The wait of 0.3 lets the buttons' slide-in finish, so tests read their shown places.
    std::shared_ptr<CDrawingBoardView> openBoard(CGRect frame = CGRectMake(0, 0, 320, 480)) {
        auto board = CDrawingBoardView::initWithFrame(frame);
        board->setDelegate(recorder);
        window->addSubview(board);
        wait(0.3);
        return board;
    }
    std::shared_ptr<DrawingBoardRecorder> recorder = std::make_shared<DrawingBoardRecorder>();
};

// Tools smooth a stroke with quadratic segments that end at midpoints: moving from (0, 0) toward
// (20, 40) leaves the current point at (10, 20). The brush keeps the raw start and end of its last
// move.
TEST_F(DrawingBoardTest, ToolsAddQuadraticSegmentsToMidpoints) {
    CDrawingTool tool;
    EXPECT_EQ(tool.lineCapStyle(), CGLineCap::Round);
    EXPECT_EQ(tool.m_blendMode(), 0);
    tool.setInitialPoint(CGPointMake(0, 0));
    tool.moveFromPoint(CGPointMake(0, 0), CGPointMake(20, 40));
    EXPECT_EQ(tool.currentPoint(), CGPointMake(10, 20));
    CDrawingToolBrush brush;
    brush.setInitialPoint(CGPointMake(5, 5));
    brush.moveFromPoint(CGPointMake(5, 5), CGPointMake(9, 7));
    EXPECT_EQ(brush.m_startPoint(), CGPointMake(5, 5));
    EXPECT_EQ(brush.m_endPoint(), CGPointMake(9, 7));
}

TEST_F(DrawingBoardTest, TheBoardStartsWithTheSelectorsColourAndWidthOnTheBrush) {
    // With the coach marks already marked seen, no overlay opens and guides() stays empty.
    guidesSeen();
    auto board = openBoard();
    const auto& canvas = board->drawingView();
    // The brush starts with the selector's first colour and with width 5, the second entry of {3,
    // 5, 10, 15}.
    EXPECT_EQ(canvas->m_drawingToolType(), CDrawingView::kToolBrush);
    EXPECT_TRUE(canvas->m_toolColor()->isEqual(*UIColorExtend::colorWithHex(0x3498DB)));
    EXPECT_FLOAT_EQ(canvas->m_toolWidth(), 5);
    // The canvas strokes with the path's own line width and leaves the tool's declared width
    // as the tool was made.
    EXPECT_DOUBLE_EQ(canvas->curTool()->lineWidth(), 5);
    EXPECT_FLOAT_EQ(canvas->curTool()->m_toolWidth(), 0);
    EXPECT_EQ(board->colorSelector()->arColors().size(), 8u);
    EXPECT_EQ(board->colorSelector()->arWidths(), (std::vector<float>{3, 5, 10, 15}));
    // Shown places after the slide.
    EXPECT_DOUBLE_EQ(board->cancelBtn()->frame().origin.x, 15);
    // 320 - 15 - 32 = 273: a 15-point margin from the right edge for a 32-point button.
    EXPECT_DOUBLE_EQ(board->saveBtn()->frame().origin.x, 320 - 15 - 32);
    EXPECT_DOUBLE_EQ(board->colorSelector()->frame().origin.x, 15);
    // 480 - 47 = 433 leaves a 15-point margin under a 32-point selector.
    EXPECT_DOUBLE_EQ(board->colorSelector()->frame().origin.y, 480 - 47);
    EXPECT_DOUBLE_EQ(board->toolSelector()->frame().origin.x, 320 - 15 - 32);
    EXPECT_TRUE(guides().empty());

    bool finished = false;
    // Hiding slides the left controls to end at x 0 and the right ones to start at x 320. The
    // completion receives true after the 0.3 s wait.
    board->hideButtonsAnimated(true, [&](bool f) { finished = f; });
    wait(0.3);
    EXPECT_TRUE(finished);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(board->cancelBtn()->frame()), 0);
    EXPECT_DOUBLE_EQ(board->saveBtn()->frame().origin.x, 320);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(board->colorSelector()->frame()), 0);
    EXPECT_DOUBLE_EQ(board->toolSelector()->frame().origin.x, 320);
}

// One straight stroke gives one begin and one end. The cached image matches the 320×480 canvas at
// scale 1.
TEST_F(DrawingBoardTest, AStrokeGoesIntoTheCachedImageInTheChosenColour) {
    guidesSeen();
    auto board = openBoard();
    auto canvasRecorder = std::make_shared<DrawingCanvasRecorder>();
    board->drawingView()->setDelegate(canvasRecorder);
    EXPECT_FALSE(board->drawingView()->m_image());
    line(CGPointMake(60, 200), CGPointMake(260, 200));
    EXPECT_EQ(canvasRecorder->log, (std::vector<std::string>{"begin", "end"}));
    auto image = board->drawingView()->m_image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(320, 480));
    EXPECT_DOUBLE_EQ(image->scale(), 1);
    EXPECT_TRUE(near(image->pixelAt(160, 200), 0x3498DB));
    // 10 points below a 5-wide line is outside the stroke, so that pixel is transparent.
    EXPECT_EQ(image->pixelAt(160, 210).alpha, 0);
    EXPECT_TRUE(board->drawingView()->curTool()->isEmpty());
}

// Each case gets a fresh board and a cleared recorder. Afterwards the board is removed, all
// animations are completed and pending run-loop work is run, so nothing carries over to the next
// case.
TEST_F(DrawingBoardTest, EdgeCasesOfTheCanvas) {
    guidesSeen();
    struct Case {
        const char* name;
        std::function<void(CDrawingBoardView&)> act;
        std::function<void(CDrawingBoardView&)> check;
    };
    const Case cases[] = {
        {"saving before drawing hands over no image",
         [](CDrawingBoardView& board) { HeadlessHost::tapView(*board.saveBtn()); },
         [this](CDrawingBoardView&) {
             // Saving with nothing drawn still calls the delegate, but hands over a null image.
             EXPECT_EQ(recorder->log.back(), "save");
             EXPECT_FALSE(recorder->saved);
         }},
        {"a touch while a selector is open closes both and draws nothing",
         [](CDrawingBoardView& board) {
             // Opens the colour selector; the stroke that follows only closes it and leaves no
             // cached image.
             HeadlessHost::tapView(*board.colorSelector()->baseBtn());
             RunLoop::main().runFor(0.3);
             ASSERT_TRUE(board.colorSelector()->bIsExtend());
             line(CGPointMake(120, 150), CGPointMake(200, 300));
             RunLoop::main().runFor(0.3);
         },
         [](CDrawingBoardView& board) {
             EXPECT_FALSE(board.colorSelector()->bIsExtend());
             EXPECT_FALSE(board.toolSelector()->bIsExtend());
             EXPECT_FALSE(board.drawingView()->m_image());
             // Closed again: the next stroke draws.
             line(CGPointMake(120, 150), CGPointMake(200, 300));
             EXPECT_TRUE(board.drawingView()->m_image());
         }},
        {"an eraser stroke leaves transparent pixels",
         [](CDrawingBoardView& board) {
             // Draws a line, then taps tool item 0 to open the tool selector and item 1 to choose
             // the eraser. The vertical eraser stroke crosses the line at (160, 240).
             line(CGPointMake(40, 240), CGPointMake(280, 240));
             HeadlessHost::tapView(*board.toolSelector()->arItems()[0]);
             RunLoop::main().runFor(0.3);
             HeadlessHost::tapView(*board.toolSelector()->arItems()[1]);
             RunLoop::main().runFor(0.3);
             line(CGPointMake(160, 200), CGPointMake(160, 280));
         },
         [](CDrawingBoardView& board) {
             auto image = board.drawingView()->m_image();
             ASSERT_TRUE(image);
             EXPECT_TRUE(board.drawingView()->m_bEraser());
             // The eraser uses width 30, and the colour selector is hidden while erasing.
             EXPECT_FLOAT_EQ(board.drawingView()->m_toolWidth(), 30);
             EXPECT_EQ(image->pixelAt(160, 240).alpha, 0);
             EXPECT_TRUE(near(image->pixelAt(60, 240), 0x3498DB));
             EXPECT_TRUE(board.colorSelector()->isHidden());
         }},
        // The pen chosen again while the colour selector still fades out after the eraser:
        // the selector stays shown, as the pen draws in the colour and width chosen there and
        // the person needs it to change them.
        {"the pen after the eraser takes the selector's colour and width",
         [](CDrawingBoardView& board) {
             // Colour index 0 and width index 3, which is 15. The tool is switched to the eraser
             // and back to the pen with no wait in between.
             board.colorSelector()->setCurColorIndex(0);
             board.colorSelector()->setCurWidthIndex(3);
             board.toolSelector()->setCurSelectedIndex(1);
             board.toolSelectorValueChange();
             board.toolSelector()->setCurSelectedIndex(0);
             board.toolSelectorValueChange();
             RunLoop::main().runFor(0.3);
             line(CGPointMake(40, 100), CGPointMake(280, 100));
         },
         [](CDrawingBoardView& board) {
             EXPECT_FALSE(board.drawingView()->m_bEraser());
             EXPECT_FLOAT_EQ(board.drawingView()->m_toolWidth(), 15);
             // y 106 is 6 below the line at 100, inside half of the 15-point width.
             EXPECT_TRUE(near(board.drawingView()->m_image()->pixelAt(160, 106), 0xE74C3C));
             EXPECT_FALSE(board.colorSelector()->isHidden());
             EXPECT_DOUBLE_EQ(board.colorSelector()->alpha(), 1);
         }},
        {"tool type 2 records strokes and draws nothing",
         [](CDrawingBoardView& board) {
             // The fog tool keeps the touched points, so the tool is not empty mid-stroke. The
             // image it leaves stays transparent along the path.
             board.drawingView()->setM_drawingToolType(CDrawingView::kToolFog);
             HeadlessHost::touchDown(CGPointMake(50, 50));
             HeadlessHost::touchMove(CGPointMake(150, 150));
             EXPECT_FALSE(board.drawingView()->curTool()->isEmpty());
             HeadlessHost::touchMove(CGPointMake(250, 250));
             HeadlessHost::touchUp();
         },
         [](CDrawingBoardView& board) {
             auto image = board.drawingView()->m_image();
             ASSERT_TRUE(image);
             EXPECT_EQ(image->pixelAt(150, 150).alpha, 0);
             EXPECT_EQ(image->pixelAt(100, 100).alpha, 0);
         }},
        {"a second finger draws nothing",
         [](CDrawingBoardView&) {
             // Finger 0 along y 100 draws. Finger 1, which went down second along y 300, leaves no
             // paint.
             HeadlessHost::touchDown(CGPointMake(50, 100), 0);
             HeadlessHost::touchDown(CGPointMake(50, 300), 1);
             HeadlessHost::touchMove(CGPointMake(250, 100), 0);
             HeadlessHost::touchMove(CGPointMake(250, 300), 1);
             HeadlessHost::touchUp(1);
             HeadlessHost::touchUp(0);
         },
         [](CDrawingBoardView& board) {
             auto image = board.drawingView()->m_image();
             ASSERT_TRUE(image);
             EXPECT_GT(image->pixelAt(100, 100).alpha, 0);
             EXPECT_EQ(image->pixelAt(150, 300).alpha, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->log.clear();
        recorder->saved.reset();
        auto board = openBoard();
        c.act(*board);
        c.check(*board);
        board->removeFromSuperview();
        AnimationEngine::completeAll();
        RunLoop::main().runPending();
    }
}

// setDrawingFrame moves the canvas to y 120. A stroke at window y 70–90 lies above it and creates
// no image, while window y 240 lands at canvas y 240 - 120 = 120. The image takes the canvas size.
TEST_F(DrawingBoardTest, StrokesOutsideALetterboxedCanvasDoNotReachIt) {
    guidesSeen();
    auto board = openBoard();
    board->setDrawingFrame(CGRectMake(0, 120, 320, 240));
    EXPECT_EQ(board->drawingView()->frame(), CGRectMake(0, 120, 320, 240));
    line(CGPointMake(60, 70), CGPointMake(260, 90));
    EXPECT_FALSE(board->drawingView()->m_image());
    line(CGPointMake(60, 240), CGPointMake(260, 240));
    auto image = board->drawingView()->m_image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(320, 240));
    EXPECT_TRUE(near(image->pixelAt(160, 120), 0x3498DB));
}

// The delegate hears cancel at the tap, before the 0.3 s fade that takes the canvas to alpha 0.
TEST_F(DrawingBoardTest, CancelFadesTheCanvasAndTellsTheOwnerAtOnce) {
    guidesSeen();
    auto board = openBoard();
    line(CGPointMake(60, 240), CGPointMake(260, 240));
    HeadlessHost::tapView(*board->cancelBtn());
    EXPECT_EQ(recorder->log, std::vector<std::string>{"cancel"});
    wait(0.3);
    EXPECT_DOUBLE_EQ(board->drawingView()->alpha(), 0);
}

// Without guidesSeen, the first open shows one overlay and stores status 1 under the key
// DrawingView in the guide file. A second board then shows none.
TEST_F(DrawingBoardTest, TheCoachMarksShowOnceAndAreStored) {
    auto board = openBoard();
    auto overlays = guides();
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("DrawingView"), 1);
    const std::string xml = guideFileXml();
    EXPECT_NE(xml.find("<key>DrawingView</key>"), std::string::npos) << xml;
    Snapshot::save(*window, "drawing_board_guide");
    dismissGuides();
    board->removeFromSuperview();
    auto again = openBoard();
    EXPECT_TRUE(guides().empty());
}
