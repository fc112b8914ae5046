// The growing text screen: shown over a dimmed backdrop, its bar riding the keyboard, grown to
// five lines, confirmed with the return key or cancelled with a tap on the backdrop.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CGrowingTextViewController.h"
#include "Keyboard.h"
#include "NotificationCenter.h"
#include "Snapshot.h"
#include "UIFont.h"
#include "UINotifications.h"
#include "UITextView.h"
#include "ViewsTestSupport.h"

namespace {

class RecordingGrowingDelegate : public CGrowingTextViewControllerDelegate {
public:
    void growingTextViewControllerDidEndEdit(CGrowingTextViewController&,
                                             const std::string& text) override {
        calls.push_back("done " + text);
    }
    void growingTextViewControllerCancelEdit(CGrowingTextViewController&) override {
        calls.push_back("cancel");
    }
    std::vector<std::string> calls;
};

class GrowingTextViewControllerTest : public ViewsTest {
protected:
    std::shared_ptr<CGrowingTextViewController> show(const std::string& text) {
        delegate = std::make_shared<RecordingGrowingDelegate>();
        auto controller = std::make_shared<CGrowingTextViewController>(CGRectMake(0, 0, 320, 480),
                                                                       text, delegate);
        EXPECT_FALSE(controller->isViewLoaded());
        EXPECT_FALSE(controller->m_skinView());
        window->addSubview(controller->view());
        return controller;
    }
    // The log's last view animation of the view under the key.
    static const AnimationLogEntry* lastAnimation(const UIView& view, const std::string& key) {
        const AnimationLogEntry* found = nullptr;
        for (const auto& entry : AnimationEngine::log())
            if (entry.view == &view && entry.key == key) found = &entry;
        return found;
    }

    std::shared_ptr<RecordingGrowingDelegate> delegate;
};

TEST_F(GrowingTextViewControllerTest, AStartingTextSizesTheBarBeforeItShows) {
    struct Case {
        const char* text;
        int lines;
    };
    for (const Case c :
         {Case{"", 1}, Case{"第一行\n第二行\n第三行", 3}, Case{"1\n2\n3\n4\n5\n6\n7", 5}}) {
        SCOPED_TRACE(c.text);
        auto controller = show(c.text);
        auto& text = *controller->m_textView();
        auto& bar = *controller->m_skinView();
        const CGFloat inner = text.internalTextView().textHeight();
        const CGFloat expected = std::min(inner, text.maxHeight());
        EXPECT_DOUBLE_EQ(expected, text.minHeight() + (c.lines - 1) * text.font()->lineHeight());
        EXPECT_TRUE(CGRectEqualToRect(text.frame(), CGRectMake(5, 2, 315, expected)));
        EXPECT_TRUE(
            CGRectEqualToRect(bar.frame(), CGRectMake(320, 480 - expected - 4, 320, expected + 4)));
        EXPECT_EQ(text.text(), c.text);
        EXPECT_EQ(text.maxNumberOfLines(), 5);
        EXPECT_EQ(text.returnKeyType(), UIReturnKeyDone);
        EXPECT_EQ(text.font()->pointSize(), 15);
        // The backdrop lies beneath the bar, clear until editing.
        auto& root = *controller->view();
        ASSERT_EQ(root.subviews().size(), 2u);
        EXPECT_EQ(root.subviews()[0], controller->m_bgView());
        EXPECT_EQ(controller->m_bgView()->alpha(), 0);
        EXPECT_TRUE(root.backgroundColor()->isEqual(*UIColor::clearColor()));
        root.removeFromSuperview();
    }
}

TEST_F(GrowingTextViewControllerTest, TheBarRidesTheKeyboardAndGrowsToFiveLines) {
    auto controller = show("");
    auto& bar = *controller->m_skinView();
    auto& text = *controller->m_textView();
    AnimationEngine::clearLog();
    controller->begainEdit();
    EXPECT_TRUE(text.isFirstResponder());
    const auto* fade = lastAnimation(*controller->m_bgView(), "opacity");
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->duration, 0.3);
    EXPECT_EQ(controller->m_bgView()->alpha(), 0.5);
    // On the keyboard, with its timing.
    const auto* slide = lastAnimation(bar, "position");
    ASSERT_TRUE(slide);
    EXPECT_DOUBLE_EQ(slide->duration, Keyboard::kAnimationDuration);
    EXPECT_EQ(slide->options, 7u);  // the keyboard's curve value, passed as the options
    const CGFloat oneLine = bar.frame().size.height;
    EXPECT_TRUE(CGRectEqualToRect(bar.frame(), CGRectMake(0, 480 - 216 - oneLine, 320, oneLine)));
    Clock::advance(0.3);

    const CGFloat line = text.font()->lineHeight();
    auto& inner = text.internalTextView();
    const CGFloat insets = inner.textContainerInset().top + inner.textContainerInset().bottom;
    for (int lines = 2; lines <= 7; ++lines) {
        SCOPED_TRACE(lines);
        // Typed until the text wraps onto one more line.
        for (int i = 0; i < 100 && inner.textHeight() < insets + lines * line - 1; ++i)
            ASSERT_TRUE(Keyboard::type("址"));
        const int shown = std::min(lines, 5);
        EXPECT_DOUBLE_EQ(bar.frame().size.height, oneLine + (shown - 1) * line);
        EXPECT_DOUBLE_EQ(bar.frame().origin.y + bar.frame().size.height, 480 - 216);
    }
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(text.text().find('\n'), std::string::npos);
    Snapshot::save(*window, "growing_text_screen_seven_lines", 2);
}

TEST_F(GrowingTextViewControllerTest, ReturnConfirmsAndABackdropTapCancels) {
    auto controller = show("地址");
    controller->begainEdit();
    Clock::advance(0.3);
    auto& text = *controller->m_textView();
    // The backdrop tap reports a cancel and leaves everything as it was.
    HeadlessHost::tap(CGPointMake(160, 100));
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"cancel"});
    EXPECT_EQ(text.text(), "地址");
    EXPECT_TRUE(text.isFirstResponder());
    // Return confirms without a line break, even an empty text.
    ASSERT_TRUE(Keyboard::pressReturn());
    while (!text.text().empty()) ASSERT_TRUE(Keyboard::deleteBackward());
    ASSERT_TRUE(Keyboard::pressReturn());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"cancel", "done 地址", "done "}));
    EXPECT_TRUE(text.isFirstResponder());

    // Ending: the bar leaves right and down with the keyboard, the backdrop fades, then the
    // block runs and the keyboard is no longer heard.
    auto& bar = *controller->m_skinView();
    const CGRect onKeyboard = bar.frame();
    AnimationEngine::clearLog();
    int completed = 0;
    controller->endEditComplete([&] { ++completed; });
    EXPECT_FALSE(text.isFirstResponder());
    EXPECT_TRUE(
        CGRectEqualToRect(bar.frame(), CGRectOffset(onKeyboard, 320 - onKeyboard.origin.x, 216)));
    const auto* slide = lastAnimation(bar, "position");
    ASSERT_TRUE(slide);
    EXPECT_DOUBLE_EQ(slide->duration, Keyboard::kAnimationDuration);
    EXPECT_EQ(slide->options, 7u);  // the keyboard's curve value, passed as the options
    EXPECT_EQ(completed, 0);
    Clock::advance(0.31);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(controller->m_bgView()->alpha(), 0);
    const CGRect gone = bar.frame();
    NotificationCenter::defaultCenter().postNotificationName(
        UIKeyboardWillShowNotification, {},
        Dictionary{
            {UIKeyboardFrameEndUserInfoKey, keyboardFrameValue(CGRectMake(0, 264, 320, 216))},
            {UIKeyboardAnimationDurationUserInfoKey, Value(0.25)},
            {UIKeyboardAnimationCurveUserInfoKey, Value(7)}});
    EXPECT_TRUE(CGRectEqualToRect(bar.frame(), gone));
    // A missing block is no fault.
    controller->endEditComplete(nullptr);
    Clock::advance(0.31);
}

TEST_F(GrowingTextViewControllerTest, NothingReachesAControllerThatWent) {
    auto controller = show("x");
    auto root = controller->view();
    controller->begainEdit();
    Clock::advance(0.3);
    controller.reset();
    delegate.reset();
    // The view outlives its controller: taps, typing and the keyboard find nobody.
    HeadlessHost::tap(CGPointMake(160, 100));
    Keyboard::type("y");
    Keyboard::pressReturn();
    root->removeFromSuperview();
    Clock::advance(1);
}

}  // namespace
