// The handwriting pad and board on the headless screen: words written with pauses on the
// manual clock, their fitting and line layout, the two input modes, deleting, saving at
// the photo's pixel size, and the coach marks shown once per key.

#include <gtest/gtest.h>

#include "BoardTestSupport.h"
#include "CHandWritingView.h"

namespace {

// Board delegate that logs each callback by name and keeps the content of the latest save; since
// every save overwrites saved, a save that hands over null clears it, which the zero-content-size
// check near the end of the empty-photo test relies on.
class HandWritingRecorder : public CHandWritingViewDeleagte {
public:
    void handWritingViewCancelEdit(CHandWritingView&) override { log.push_back("cancel"); }
    void handWritingView(CHandWritingView&, std::shared_ptr<UIImage> content) override {
        log.push_back("save");
        saved = std::move(content);
    }
    std::vector<std::string> log;
    std::shared_ptr<UIImage> saved;
};

// Pad delegate that declares only DidStartInput as answered, so the pad calls
// handWritingInputViewDidStartInput; words and frames grow in step, one entry per confirmed word,
// and starts counts how many words were begun.
class HandWritingPadRecorder : public CHandWritingInputViewDelegate {
public:
    HandWritingPadRecorder() { setResponds({CHandWritingInputViewDelegateOp::DidStartInput}); }
    void handWritingInputView(CHandWritingInputView&, std::shared_ptr<UIImage> word,
                              CGRect frame) override {
        words.push_back(word);
        frames.push_back(frame);
    }
    void handWritingInputViewDidStartInput(CHandWritingInputView&) override { ++starts; }
    std::vector<std::shared_ptr<UIImage>> words;
    std::vector<CGRect> frames;
    int starts = 0;
};

// A word image of the size, opaque blue.
std::shared_ptr<UIImage> handWritingWord(CGFloat w, CGFloat h) {
    // Scale 1 makes the image's pixel size equal its point size, so a w × h word is w × h pixels;
    // the fill of 0.2, 0.6, 0.86 times 255 is 51, 153, 219, the colour the saving test later looks
    // for.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(w, h), false, 1);
    UIGraphicsGetCurrentContext()->setFillColor({0.2, 0.6, 0.86, 1});
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, w, h));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

class HandWritingTest : public BoardTest {
protected:
    // Every board gets the same 320 × 480 frame and the fixture's recorder as delegate, then 0.3 s
    // pass on the manual clock before it is used.
    std::shared_ptr<CHandWritingView> openBoard() {
        auto board = CHandWritingView::initWithFrame(CGRectMake(0, 0, 320, 480));
        board->setDelegate(recorder);
        window->addSubview(board);
        wait(0.3);
        return board;
    }
    // A word of the size handed over by the pad, placed at once.
    static void give(CHandWritingView& board, CGFloat w, CGFloat h) {
        // Skips the pad: the board's own pad-delegate method is called with a fresh word framed at
        // (100, 100), and completeAll ends the placing animation so the word's frame can be read
        // straight away.
        board.handWritingInputView(*board.inputView(), handWritingWord(w, h),
                                   CGRectMake(100, 100, w, h));
        AnimationEngine::completeAll();
    }
    // Shared by every board a test opens, so its log and saved image carry over from one board to
    // the next.
    std::shared_ptr<HandWritingRecorder> recorder = std::make_shared<HandWritingRecorder>();
};

TEST_F(HandWritingTest, ThePadConfirmsAWordNineTenthsOfASecondAfterTheLastStroke) {
    auto pad = std::make_shared<CHandWritingInputView>(CGRectMake(0, 52, 320, 428));
    auto padRecorder = std::make_shared<HandWritingPadRecorder>();
    pad->setDelegate(padRecorder);
    window->addSubview(pad);
    // The stroke runs from y 200 to 260 in pad coordinates, and the first point begins a word, so
    // starts becomes 1.
    line(CGPointMake(100, 200), CGPointMake(140, 260));
    EXPECT_EQ(padRecorder->starts, 1);
    wait(0.5);
    // A second stroke before the pause ends joins the word.
    line(CGPointMake(150, 200), CGPointMake(190, 240));
    EXPECT_EQ(padRecorder->starts, 1);
    // After the second stroke 0.85 s have passed, under the 0.9 s pause, so no word yet; another
    // 0.1 s makes 0.95 and the word is confirmed.
    wait(0.85);
    EXPECT_TRUE(padRecorder->words.empty());
    wait(0.1);
    ASSERT_EQ(padRecorder->words.size(), 1u);
    const CGRect r = padRecorder->frames[0];
    // Pad coordinates, grown by the pen's width of 4.
    EXPECT_NEAR(r.origin.x, 100 - 4, 1);
    // Both strokes start at y 200 on the screen; the pad's top is at 52, so in pad coordinates
    // that is 148, less the pen width of 4.
    EXPECT_NEAR(r.origin.y, 148 - 4, 1);
    EXPECT_EQ(padRecorder->words[0]->size(), r.size);
    // Confirming a word empties the drawing and drops the pause timer, so the next stroke starts a
    // new word.
    EXPECT_TRUE(pad->drawingTool()->isEmpty());
    EXPECT_FALSE(pad->timer());
    // The pen's blue is in the word.
    bool blue = false;
    // Scans one column, a quarter of the way across the word, from the top until a pixel near the
    // pen's blue turns up.
    for (int y = 0; y < r.size.height && !blue; ++y)
        blue =
            near(padRecorder->words[0]->pixelAt(static_cast<int>(r.size.width / 4), y), 0x3498DB);
    EXPECT_TRUE(blue);

    // A pad that goes with a word pending gets no tick.
    line(CGPointMake(100, 200), CGPointMake(140, 260));
    // Held weakly, so the test itself keeps no timer alive; once the pad is destroyed the timer
    // must be gone or no longer valid, and a full second later no second word has arrived.
    std::weak_ptr<Timer> timer = pad->timer();
    pad->removeFromSuperview();
    pad.reset();
    EXPECT_TRUE(!timer.lock() || !timer.lock()->isValid());
    wait(1);
    EXPECT_EQ(padRecorder->words.size(), 1u);
}

TEST_F(HandWritingTest, LayoutOfAPortraitBoard) {
    // Marks the coach marks as seen, so none of them opens over the board; the coach-mark test
    // leaves this out and sees one.
    guidesSeen();
    auto board = openBoard();
    // In the default word mode the standard size is a square of 320 / 6 ≈ 53.333, the box each
    // word is fitted into.
    EXPECT_NEAR(board->standardSize().width, 53.333, 0.001);
    EXPECT_NEAR(board->standardSize().height, 53.333, 0.001);
    // x 10 is the left margin; the y follows the display frame, so the frame at y 100 set below
    // moves it to 110.
    EXPECT_EQ(board->writeLoc(), CGPointMake(10, 57));
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(board->cancelBtn()->frame()), 47);
    EXPECT_DOUBLE_EQ(board->cancelBtn()->frame().origin.x, 15);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(board->saveBtn()->frame()), 305);
    // The buttons line up from the right: save ends at 305, and each one further left ends 10
    // before the previous one's left edge, with each button 32 wide.
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(board->modeSelector()->frame()), 305 - 32 - 10);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(board->delBtn()->frame()), 305 - 32 - 10 - 32 - 10);
    // The delete button stays invisible until there is a word to delete.
    EXPECT_DOUBLE_EQ(board->delBtn()->alpha(), 0);
    EXPECT_EQ(board->inputView()->frame(), CGRectMake(0, 52, 320, 428));
    // In continuous mode the standard size follows the display frame: 160 × 160 here, and 160 ×
    // 150 once the frame is 480 × 300.
    board->setMode(CHandWritingView::kModeContinuous);
    EXPECT_EQ(board->standardSize(), CGSizeMake(160, 160));
    board->setDisplayFrame(CGRectMake(0, 100, 480, 300));
    EXPECT_EQ(board->standardSize(), CGSizeMake(160, 150));
    EXPECT_EQ(board->writeLoc(), CGPointMake(10, 110));

    // Without animation the buttons jump off screen: cancel ends at 0, and the other three start
    // at 320, 362 and 404, the 32 width plus the 10 gap apart.
    board->hideButtonsAnimated(false, nullptr);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(board->cancelBtn()->frame()), 0);
    EXPECT_DOUBLE_EQ(board->delBtn()->frame().origin.x, 320);
    EXPECT_DOUBLE_EQ(board->modeSelector()->frame().origin.x, 362);
    EXPECT_DOUBLE_EQ(board->saveBtn()->frame().origin.x, 404);
}

TEST_F(HandWritingTest, WordsAreFittedAndLaidOutInLines) {
    guidesSeen();
    struct Case {
        const char* name;
        CGSize word;
        CGRect expected;
    };
    // The word-mode box, 320 / 6 ≈ 53.33 points on a side.
    const CGFloat box = 320.0 / 6;
    const Case cases[] = {
        {"a small word keeps its size, centred in the line", CGSizeMake(20, 30),
         CGRectMake(10, 57 + (box - 30) / 2, 20, 30)},
        {"a wide word shrinks into the box keeping its aspect", CGSizeMake(200, 100),
         CGRectMake(10, 57 + (box - box / 2) / 2, box, box / 2)},
        {"a tall word shrinks into the box keeping its aspect", CGSizeMake(60, 120),
         CGRectMake(10, 57, box / 2, box)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = openBoard();
        give(*board, c.word.width, c.word.height);
        ASSERT_EQ(board->arWordsView().size(), 1u);
        const CGRect f = board->arWordsView()[0]->frame();
        EXPECT_NEAR(f.origin.x, c.expected.origin.x, 1e-6);
        EXPECT_NEAR(f.origin.y, c.expected.origin.y, 1e-6);
        EXPECT_NEAR(f.size.width, c.expected.size.width, 1e-6);
        EXPECT_NEAR(f.size.height, c.expected.size.height, 1e-6);
        // After each word the write point moves right by the word's width plus a gap of 5.
        EXPECT_NEAR(board->writeLoc().x, 10 + c.expected.size.width + 5, 1e-6);
        // Taken off the window so the next case's board is not stacked over this one.
        board->removeFromSuperview();
    }

    // Words of 50 fill the line; the sixth passes the right margin and starts a new line one
    // box lower.
    auto board = openBoard();
    // Words of 50 plus gaps of 5 start at 10, 65, 120, 175 and 230; the sixth would start at 285
    // and end at 335, past the 320-point width, so it wraps to x 10 on the next line.
    for (int i = 0; i < 6; ++i) give(*board, 50, 50);
    ASSERT_EQ(board->arWordsView().size(), 6u);
    EXPECT_DOUBLE_EQ(board->arWordsView()[4]->frame().origin.x, 230);
    EXPECT_DOUBLE_EQ(board->arWordsView()[5]->frame().origin.x, 10);
    // The second line's top is one box below the first, and the 50-point word is centred in it,
    // (box − 50) / 2 lower.
    EXPECT_NEAR(board->arWordsView()[5]->frame().origin.y, 57 + box + (box - 50) / 2, 1e-6);
    EXPECT_DOUBLE_EQ(board->delBtn()->alpha(), 1);

    // Deleting the last word puts the next at its corner.
    const CGPoint corner = board->arWordsView()[5]->frame().origin;
    // The write point goes back to the deleted word's corner at once; the word's view leaves only
    // once the 0.3 s wait has passed.
    HeadlessHost::tapView(*board->delBtn());
    EXPECT_EQ(board->writeLoc(), corner);
    wait(0.3);
    EXPECT_EQ(board->arWordsView().size(), 5u);
    give(*board, 50, 50);
    EXPECT_DOUBLE_EQ(board->arWordsView()[5]->frame().origin.x, corner.x);
}

// The display frame runs from y 100 to 300, so the box becomes 200 / 6 and lines are added while
// one more box still fits above 300.
TEST_F(HandWritingTest, OnceTheLinesReachThePhotosBottomNoMoreInputIsTaken) {
    guidesSeen();
    auto board = openBoard();
    board->setDisplayFrame(CGRectMake(0, 100, 320, 200));
    const CGFloat box = 200.0 / 6;
    // Lines at 110, 110 + box, … while a box still fits above 300.
    int placed = 0;
    // Bounded at 60 words so the test still ends if the board never refuses.
    for (int i = 0; i < 60; ++i) {
        // Asks the board the same question the pad asks before a stroke; a refusal means the lines
        // are full.
        if (!board->handWritingInputViewShouldStartInput(*board->inputView())) break;
        give(*board, 30, 30);
        ++placed;
    }
    for (const auto& view : board->arWordsView())
        EXPECT_LE(CGRectGetMaxY(view->frame()), 300 + 1e-6);
    EXPECT_GT(placed, 0);
    // Simplified, this keeps the write point's y under 300, inside the photo.
    EXPECT_LT(board->writeLoc().y + box, 300 + box + 1e-6);
    EXPECT_FALSE(board->handWritingInputViewShouldStartInput(*board->inputView()));
}

TEST_F(HandWritingTest, ContinuousModeTakesOneWordAndModeChangesDeleteTheWords) {
    guidesSeen();
    auto board = openBoard();
    give(*board, 20, 20);
    give(*board, 20, 20);
    // The mode already chosen keeps the words.
    board->modeSelector()->setCurSelectedIndex(0);
    board->inputModeChange();
    EXPECT_EQ(board->arWordsView().size(), 2u);
    // The other deletes them.
    HeadlessHost::tapView(*board->modeSelector()->arItems()[0]);
    wait(0.3);
    ASSERT_TRUE(board->modeSelector()->bIsExtend());
    HeadlessHost::tapView(*board->modeSelector()->arItems()[1]);
    wait(0.3);
    EXPECT_EQ(board->mode(), CHandWritingView::kModeContinuous);
    EXPECT_TRUE(board->arWordsView().empty());
    EXPECT_EQ(board->writeLoc(), CGPointMake(10, 57));

    line(CGPointMake(60, 200), CGPointMake(200, 260));
    wait(1);
    // One second is past the pause, so the stroke has become the one word continuous mode takes.
    ASSERT_EQ(board->arWordsView().size(), 1u);
    // Continuous mode keeps the top of the line.
    EXPECT_DOUBLE_EQ(board->arWordsView()[0]->frame().origin.y, 57);
    // Continuous mode takes no second word: the stroke is confirmed but dropped, and the drawing
    // is still emptied.
    line(CGPointMake(60, 300), CGPointMake(200, 360));
    wait(1);
    EXPECT_EQ(board->arWordsView().size(), 1u);
    EXPECT_TRUE(board->inputView()->drawingTool()->isEmpty());
    // With the word deleted there is room again, and the next stroke becomes the one word.
    board->delLastWord();
    line(CGPointMake(60, 300), CGPointMake(200, 360));
    wait(1);
    EXPECT_EQ(board->arWordsView().size(), 1u);
}

TEST_F(HandWritingTest, SavingRendersTheWordsAtThePhotosPixelSize) {
    guidesSeen();
    auto board = openBoard();
    // With no word on the board there is no combined image.
    EXPECT_FALSE(board->handWritingImage());
    board->setDisplayFrame(CGRectMake(0, 80, 320, 240));
    board->setContentSize(CGSizeMake(640, 480));
    // The zoom rate is content width over display width: 640 / 320 = 2.
    EXPECT_DOUBLE_EQ(board->wordZoomRate(), 2);

    // No word: a transparent image of the content size.
    board->saveEdit();
    ASSERT_TRUE(recorder->saved);
    EXPECT_EQ(recorder->saved->size(), CGSizeMake(640, 480));
    EXPECT_DOUBLE_EQ(recorder->saved->scale(), 1);
    EXPECT_EQ(recorder->saved->pixelAt(320, 240).alpha, 0);

    give(*board, 20, 20);
    const CGRect f = board->arWordsView()[0]->frame();
    board->saveEdit();
    ASSERT_TRUE(recorder->saved);
    // Board coordinates become image pixels by taking away the display frame's top of 80 and
    // multiplying by the zoom rate of 2; 10 points in keeps the sample inside the 20-point word,
    // e.g. a word at x 10 is sampled at pixel 2 × (10 + 10) = 40.
    const int px = static_cast<int>(2 * (f.origin.x + 10)),
              py = static_cast<int>(2 * (f.origin.y - 80 + 10));
    EXPECT_TRUE(near(recorder->saved->pixelAt(px, py), 0x3399DB, 255, 8));
    // Near the bottom-right of the 640 × 480 image nothing was written, so it stays clear.
    EXPECT_EQ(recorder->saved->pixelAt(600, 450).alpha, 0);
    auto image = board->handWritingImage();
    ASSERT_TRUE(image);
    // The combined image covers just the words, so one 20 × 20 word gives 20 × 20 whatever the
    // zoom.
    EXPECT_EQ(image->size(), CGSizeMake(20, 20));

    // A word still waiting for its pause is kept.
    line(CGPointMake(200, 300), CGPointMake(240, 340));
    wait(0.4);
    board->saveEdit();
    EXPECT_EQ(board->arWordsView().size(), 2u);
    EXPECT_FALSE(board->inputView()->timer());
    wait(1);
    EXPECT_EQ(board->arWordsView().size(), 2u);
}

TEST_F(HandWritingTest, WithoutAPhotoWidthTheBoardTakesNoInputAndSavesAnEmptyImage) {
    guidesSeen();
    auto board = openBoard();
    // A display frame of zero width: the strokes below place no word.
    board->setDisplayFrame(CGRectMake(0, 80, 0, 240));
    board->setContentSize(CGSizeMake(64, 48));
    line(CGPointMake(60, 200), CGPointMake(200, 260));
    wait(1);
    EXPECT_TRUE(board->arWordsView().empty());
    board->saveEdit();
    ASSERT_TRUE(recorder->saved);
    // Even with no word, the saved image still has the content size.
    EXPECT_EQ(recorder->saved->size(), CGSizeMake(64, 48));
    // A zero content size hands over no image.
    board->setContentSize(CGSizeMake(0, 0));
    board->saveEdit();
    EXPECT_FALSE(recorder->saved);
}

TEST_F(HandWritingTest, CancelTellsTheOwnerAtOnceAndDropsThePendingWord) {
    guidesSeen();
    auto board = openBoard();
    line(CGPointMake(60, 200), CGPointMake(200, 260));
    // The owner is told before any animation or waiting, and the stroke still waiting for its
    // pause is thrown away, so a second later there is no word.
    HeadlessHost::tapView(*board->cancelBtn());
    EXPECT_EQ(recorder->log, std::vector<std::string>{"cancel"});
    wait(1);
    EXPECT_TRUE(board->arWordsView().empty());
}

TEST_F(HandWritingTest, CoachMarksShowOncePerKey) {
    // No guidesSeen here: opening the board shows the first coach mark and sets its key's status
    // to 1, while the delete key stays at 0.
    auto board = openBoard();
    EXPECT_EQ(guides().size(), 1u);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("HandWritingView"), 1);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("HandWritingViewDel"), 0);
    dismissGuides();
    // The first word on the board brings the delete coach mark.
    give(*board, 20, 20);
    EXPECT_EQ(guides().size(), 1u);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey("HandWritingViewDel"), 1);
    dismissGuides();
    board->delAllWord();
    // With both keys already shown, a new word after clearing the board brings no coach mark.
    give(*board, 20, 20);
    EXPECT_TRUE(guides().empty());
    // Both keys are written to the guide file, so a board opened later shows none.
    const std::string xml = guideFileXml();
    EXPECT_NE(xml.find("<key>HandWritingView</key>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<key>HandWritingViewDel</key>"), std::string::npos) << xml;
    board->removeFromSuperview();
    openBoard();
    EXPECT_TRUE(guides().empty());
}

TEST_F(HandWritingTest, TheWrittenWordsAsOneImageKeepTheirPlacesWithinTheirBounds) {
    guidesSeen();
    auto board = openBoard();
    // Two words on the first line: 20 × 20 at (10, 57), then 30 × 10 five points on, set
    // in the middle of the 53.3-point line.
    give(*board, 20, 20);
    give(*board, 30, 10);
    ASSERT_EQ(board->arWordsView().size(), 2u);
    const CGRect first = board->arWordsView()[0]->frame();
    const CGRect second = board->arWordsView()[1]->frame();
    const CGRect all = CGRectUnion(first, second);
    auto image = board->handWritingImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), all.size);
    // Each word's pixels lie where the word lies on the board, the rest is clear.
    const auto at = [&](CGRect word, CGFloat dx, CGFloat dy) {
        return image->pixelAt(static_cast<int>(word.origin.x - all.origin.x + dx),
                              static_cast<int>(word.origin.y - all.origin.y + dy));
    };
    EXPECT_EQ(at(first, 1, 1).alpha, 255);
    EXPECT_EQ(at(first, first.size.width - 2, first.size.height - 2).alpha, 255);
    EXPECT_EQ(at(second, 1, 1).alpha, 255);
    EXPECT_EQ(at(second, second.size.width - 2, second.size.height - 2).alpha, 255);
    // Below the short second word, inside the union: nothing.
    EXPECT_EQ(at(second, 2, second.size.height + 2).alpha, 0);
}
