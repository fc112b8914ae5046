// The record button and the record progress bar: the spin's quarter turns around stopSpin,
// hiding a spinning button, the icon cross-fade; the bar's drags against updates from
// outside, cancelled drags, touches ending outside the bar and the bubble's width.

#include <gtest/gtest.h>

#include "CRecordButton.h"
#include "CRecordProgressBar.h"
#include "FormControlsTestSupport.h"
#include "UIImage.h"
#include "UIViewAnimation.h"

namespace {

using namespace formctrl;

// Delegate that appends each rate the bar reports, in order, so a test can tell whether a touch's
// end was reported and with which value.
class RecordViewsBarWatch : public CRecordProgressBarDelegate {
public:
    void recordProgressBar(CRecordProgressBar&, float rate) override { rates.push_back(rate); }
    std::vector<float> rates;
};

class RecordViewsTest : public FormControlsTest {
protected:
    // Lets the clock run in small steps so that animations end and their completions run.
    static void settle(double seconds) { formctrl::settleClock(seconds); }
    std::shared_ptr<CRecordButton> makeButton() {
        auto button = std::make_shared<CRecordButton>(CGRectMake(100, 100, 66, 66));
        window->addSubview(button);
        return button;
    }
    // The bar spans window x 20 to 300 and y 200 to 230, so window x 160 is bar x 140, its middle
    // (rate 0.5), and window x 90 is bar x 70 (rate 0.25).
    std::shared_ptr<CRecordProgressBar> makeBar() {
        auto bar = std::make_shared<CRecordProgressBar>(CGRectMake(20, 200, 280, 30));
        window->addSubview(bar);
        bar->setDelegate(watch);
        return bar;
    }
    // One watch is shared by every bar a test makes, so a test that makes several bars clears its
    // rates before each one.
    std::shared_ptr<RecordViewsBarWatch> watch = std::make_shared<RecordViewsBarWatch>();
};

TEST_F(RecordViewsTest, StopSpinLetsTheRunningTurnFinishThenEasesOutOnce) {
    struct Case {
        double stopAfter;  // seconds into the spin
        int turns;         // quarter turns in all
    };
    // The first turn eases in (0 … 0.5 s), the next run linearly; a stop during any turn
    // finishes it and adds one ease-out turn.
    for (const Case c : {Case{0.2, 2}, Case{0.7, 3}, Case{1.2, 4}}) {
        // Each case uses a fresh button and removes it at the end, so the quarter-turn count
        // starts from zero every time.
        auto button = makeButton();
        button->startSpin();
        EXPECT_TRUE(button->bIsProcessing());
        EXPECT_EQ(UIViewAnimationOptionsCurve(button->lastTurnOptions()),
                  UIViewAnimationOptionsCurve(UIViewAnimationOptionCurveEaseIn));
        settle(c.stopAfter);
        button->stopSpin();
        // The processing flag drops at once, while the running turn goes on; isSpinning turns
        // false only after the ease-out turn has run.
        EXPECT_FALSE(button->bIsProcessing());
        // Three seconds covers the rest of any running turn plus the ease-out turn.
        settle(3);
        EXPECT_FALSE(button->isSpinning()) << c.stopAfter;
        EXPECT_EQ(button->quarterTurns(), c.turns) << c.stopAfter;
        EXPECT_EQ(UIViewAnimationOptionsCurve(button->lastTurnOptions()),
                  UIViewAnimationOptionsCurve(UIViewAnimationOptionCurveEaseOut));
        button->removeFromSuperview();
    }
}

TEST_F(RecordViewsTest, HidingKeepsTheSpinFlagAndShowingWithoutProcessingStopsIt) {
    auto button = makeButton();
    bool moved = false;
    // This call starts processing: after 0.5 s the completion has run, the processing icon is
    // opaque and the other icon is transparent.
    button->changeFrame(CGRectMake(10, 10, 66, 66), true, true, [&](bool) { moved = true; });
    EXPECT_TRUE(button->bIsProcessing());
    settle(0.5);
    EXPECT_TRUE(moved);
    EXPECT_DOUBLE_EQ(button->processingImageView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(button->unprocessingImageView()->alpha(), 0);
    // Hiding without processing leaves the flag set but makes the button transparent and stops it
    // taking touches.
    button->changeFrame(CGRectMake(50, 10, 66, 66), false, false, nullptr);
    settle(0.5);
    EXPECT_TRUE(button->bIsProcessing());
    EXPECT_FALSE(button->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(button->alpha(), 0);
    // Showing again without processing clears the flag only after a delay, so it is still set
    // right after the call.
    button->changeFrame(CGRectMake(50, 10, 66, 66), true, false, nullptr);
    EXPECT_TRUE(button->bIsProcessing()) << "stopped only 0.25 s later";
    settle(0.5);
    EXPECT_FALSE(button->bIsProcessing());
    EXPECT_TRUE(button->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(button->unprocessingImageView()->alpha(), 1);
    settle(2);
    EXPECT_FALSE(button->isSpinning());
}

TEST_F(RecordViewsTest, TheIconCrossFadesAndIsCentred) {
    auto button = makeButton();
    bool done = false;
    // Without animation the completion runs at once with true, and the icon sits at the middle of
    // the 66-point button (x 33).
    button->setFunctionImage(UIImage::imageNamed("recordrt_btn_record"), false,
                             [&](bool finished) { done = finished; });
    EXPECT_TRUE(done);
    EXPECT_EQ(button->functionImageView()->center().x, 33);
    done = false;
    // With animation, a copy of the old icon is added last among the subviews at alpha 0. Once the
    // fade ends, the copy is removed and the count drops by one.
    button->setFunctionImage(UIImage::imageNamed("recordrt_btn_play"), true,
                             [&](bool finished) { done = finished; });
    const size_t during = button->subviews().size();
    EXPECT_EQ(button->subviews().back()->alpha(), 0) << "the old icon's copy fades out";
    settle(0.4);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(button->functionImageView()->alpha(), 1);
    EXPECT_EQ(button->subviews().size(), during - 1) << "the old icon's copy is gone";
}

TEST_F(RecordViewsTest, AFingerWinsOverUpdatesFromOutside) {
    auto bar = makeBar();
    bar->setRate(0.2f);
    // 0.2 of the 280-point bar gives a foreground width of 56.
    EXPECT_NEAR(bar->foregroundView()->frame().size.width, 56, 1e-4);
    HeadlessHost::touchDown(CGPointMake(20 + 140, 210));
    EXPECT_TRUE(bar->isDraggingProgress());
    EXPECT_FLOAT_EQ(bar->rate(), 0.5f);
    // While a finger is down, an outside rate is stored in curOutsideRate rather than shown.
    // Cancelling the drag shows that stored value, and the delegate hears nothing.
    bar->setRate(0.9f);
    EXPECT_FLOAT_EQ(bar->rate(), 0.5f) << "the outside update waits";
    EXPECT_FLOAT_EQ(bar->curOutsideRate(), 0.9f);
    HeadlessHost::touchMove(CGPointMake(20 + 70, 210));
    EXPECT_FLOAT_EQ(bar->rate(), 0.25f);
    HeadlessHost::touchCancel();
    EXPECT_FALSE(bar->isDraggingProgress());
    EXPECT_FLOAT_EQ(bar->rate(), 0.9f) << "a cancelled drag returns to the last outside value";
    EXPECT_TRUE(watch->rates.empty());
}

TEST_F(RecordViewsTest, ATouchEndingOutsideTheBarReportsItsEnd) {
    struct Case {
        CGFloat endX;  // window x
        float rate;
    };
    // Window x 0 and 10 lie left of the bar and clamp to 0. Window x 300 is the bar's right end
    // and 319 lies beyond it, so both give 1. Each touch-up reports exactly once, even when it
    // ends outside the bar.
    for (const Case c :
         {Case{0, 0}, Case{10, 0}, Case{20 + 70, 0.25f}, Case{300, 1}, Case{319, 1}}) {
        auto bar = makeBar();
        watch->rates.clear();
        HeadlessHost::touchDown(CGPointMake(160, 210));
        HeadlessHost::touchMove(CGPointMake(c.endX, 210));
        HeadlessHost::touchUp();
        ASSERT_EQ(watch->rates.size(), 1u) << c.endX;
        EXPECT_FLOAT_EQ(watch->rates[0], c.rate) << c.endX;
        EXPECT_FLOAT_EQ(bar->rate(), c.rate);
        EXPECT_FALSE(bar->isDraggingProgress());
        bar->removeFromSuperview();
    }
    auto bar = makeBar();
    // rateWithLocX takes bar coordinates and clamps: -5 gives 0, 281 gives 1, and 70/280 gives
    // 0.25.
    EXPECT_FLOAT_EQ(bar->rateWithLocX(-5), 0);
    EXPECT_FLOAT_EQ(bar->rateWithLocX(281), 1);
    EXPECT_FLOAT_EQ(bar->rateWithLocX(70), 0.25f);
}

TEST_F(RecordViewsTest, TheBubbleFitsItsTextAndStaysOnTheBar) {
    auto bar = makeBar();
    bar->setShowRateTitle(true);
    bar->setRateTitle("00:00");
    const CGFloat width = bar->rateTitleBgView()->frame().size.width;
    EXPECT_GT(width, 14);
    // The label is 14 points narrower than its background.
    EXPECT_NEAR(bar->rateTitleLable()->frame().size.width, width - 14, 1e-6);
    bar->setRate(1);
    EXPECT_NEAR(CGRectGetMaxX(bar->rateTitleBgView()->frame()), 280, 1e-4);
    bar->setRate(0.5f);
    // The bubble's left edge travels over 280 minus its width. At rate 0.5 it sits halfway; at
    // rate 1 its right edge meets the bar's end.
    EXPECT_NEAR(bar->rateTitleBgView()->frame().origin.x, 0.5 * (280 - width), 1e-4);
    bar->setShowRateTitle(false);
    // While the bubble is hidden, rate changes do not move it.
    bar->setRate(0);
    EXPECT_NEAR(bar->rateTitleBgView()->frame().origin.x, 0.5 * (280 - width), 1e-4)
        << "a hidden bubble stays where it was";
    bar->resetRateWithTitle(0.25f, "01:02");
    EXPECT_EQ(bar->rateTitleLable()->text(), "01:02");
    EXPECT_FLOAT_EQ(bar->rate(), 0.25f);
}

// The bubble is resized only when the text's length in characters changes; a bubble that
// grows past the bar's end moves left to end at it.
TEST_F(RecordViewsTest, TheBubbleKeepsItsWidthForATextOfTheSameLength) {
    auto bar = makeBar();
    bar->setShowRateTitle(true);
    bar->setRateTitle("ab");
    const CGRect first = bar->rateTitleBgView()->frame();
    struct Case {
        const char* title;
        bool resized;
    };
    // "一二" is two characters but six bytes in UTF-8. It keeps the width of "ab", so length is
    // counted in characters.
    for (const Case& c : {Case{"cd", false}, Case{"一二", false}, Case{"一二三", true}}) {
        SCOPED_TRACE(c.title);
        const CGFloat before = bar->rateTitleBgView()->frame().size.width;
        bar->setRateTitle(c.title);
        EXPECT_EQ(bar->rateTitleLable()->text(), c.title);
        EXPECT_EQ(bar->rateTitleBgView()->frame().size.width != before, c.resized);
    }
    EXPECT_NE(bar->rateTitleBgView()->frame().size.width, first.size.width);
    bar->setRate(1);
    // Even a long title at rate 1 is moved left so that it ends at 280.
    bar->setRateTitle("一二三四五六七八");
    EXPECT_NEAR(CGRectGetMaxX(bar->rateTitleBgView()->frame()), 280, 1e-4);
}

}  // namespace
