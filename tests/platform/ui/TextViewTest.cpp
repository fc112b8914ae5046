// Text views and the growing text view typed into through the simulated keyboard.

#include <gtest/gtest.h>

#include "EventTestSupport.h"
#include "GrowingTextView.h"
#include "Keyboard.h"
#include "NotificationCenter.h"
#include "TextCaret.h"
#include "UIFont.h"
#include "UINotifications.h"
#include "UITextView.h"

namespace {

// Records each delegate callback as a string in the fixture's log, so a test can compare the exact
// order of calls with one list; setResponds is given the seven operations this class overrides.
class LoggingTextViewDelegate : public UITextViewDelegate {
public:
    explicit LoggingTextViewDelegate(EventLog& log) : m_log(log) {
        setResponds({UITextViewDelegateOp::ShouldBeginEditing,
                     UITextViewDelegateOp::ShouldEndEditing, UITextViewDelegateOp::DidBeginEditing,
                     UITextViewDelegateOp::DidEndEditing, UITextViewDelegateOp::ShouldChangeText,
                     UITextViewDelegateOp::DidChange, UITextViewDelegateOp::DidChangeSelection});
    }
    // When set, only a replacement of exactly "\n" is refused, so a refused return logs the
    // should-change call and nothing after it.
    bool refuseReturn = false;
    bool textViewShouldBeginEditing(UITextView&) override {
        m_log.push_back("shouldBegin");
        return true;
    }
    bool textViewShouldEndEditing(UITextView&) override {
        m_log.push_back("shouldEnd");
        return true;
    }
    void textViewDidBeginEditing(UITextView&) override { m_log.push_back("didBegin"); }
    void textViewDidEndEditing(UITextView&) override { m_log.push_back("didEnd"); }
    // Logs the proposed range as location,length and the replacement quoted, with a newline
    // written as \n so the entry stays on one line; typing "c" at the end of "ab" logs "change 2,0
    // 'c'".
    bool textView(UITextView&, NSRange r, const std::string& s) override {
        m_log.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) +
                        " '" + (s == "\n" ? std::string("\\n") : s) + "'");
        return !(refuseReturn && s == "\n");
    }
    void textViewDidChange(UITextView&) override { m_log.push_back("didChange"); }
    void textViewDidChangeSelection(UITextView&) override { m_log.push_back("selection"); }

private:
    // A reference, so this delegate must not outlive the log it writes into.
    EventLog& m_log;
};

// Each test gets a fresh 200 by 100 text view in the window, with the logging delegate. The
// did-change notification is appended to the same log as "note <name>", so delegate calls and
// notifications appear in one sequence.
class TextViewTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        // The keyboard is shared across tests, so it is reset first to keep a visible keyboard
        // from an earlier test from leaking in.
        Keyboard::shared().reset();
        view = std::make_shared<UITextView>(CGRectMake(0, 0, 200, 100));
        window->addSubview(view);
        delegate = std::make_shared<LoggingTextViewDelegate>(log);
        view->setDelegate(delegate);
        // The observer is keyed by this and its lambda captures this, so TearDown removes it
        // before the fixture goes away.
        NotificationCenter::defaultCenter().addObserver(
            this, [this](const Notification& n) { log.push_back("note " + n.name); },
            UITextViewTextDidChangeNotification);
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        EventTest::TearDown();
        view.reset();
        Keyboard::shared().reset();
    }
    std::shared_ptr<UITextView> view;
    std::shared_ptr<LoggingTextViewDelegate> delegate;
};

TEST_F(TextViewTest, TypingReplacesTheSelectionThroughTheDelegate) {
    struct Case {
        const char* name;
        std::string start;
        NSRange selection;
        bool refuseReturn;
        std::function<void()> act;
        std::string text;
        NSRange after;
        EventLog calls;
    };
    // The tail every accepted edit produces, in this order: selection change, didChange, then the
    // notification. with() appends it to a case's leading entries.
    const EventLog changed{"selection", "didChange", "note UITextViewTextDidChangeNotification"};
    auto with = [&](EventLog head) {
        head.insert(head.end(), changed.begin(), changed.end());
        return head;
    };
    // A refused return logs only the should-change call, and a delete at the start logs nothing at
    // all. Ranges count characters, not UTF-8 bytes: deleting before the caret at {2,0} in "汉字x"
    // proposes 1,1, removes 字 and leaves the caret at {1,0}.
    const Case cases[] = {
        {"at the end",
         "ab",
         {2, 0},
         false,
         [] { Keyboard::type("c"); },
         "abc",
         {3, 0},
         with({"change 2,0 'c'"})},
        {"over a selection",
         "abcd",
         {1, 2},
         false,
         [] { Keyboard::type("X"); },
         "aXd",
         {2, 0},
         with({"change 1,2 'X'"})},
        {"return as a line break",
         "ab",
         {1, 0},
         false,
         [] { Keyboard::pressReturn(); },
         "a\nb",
         {2, 0},
         with({"change 1,0 '\\n'"})},
        {"return refused",
         "ab",
         {2, 0},
         true,
         [] { Keyboard::pressReturn(); },
         "ab",
         {2, 0},
         {"change 2,0 '\\n'"}},
        {"delete before the caret",
         "汉字x",
         {2, 0},
         false,
         [] { Keyboard::deleteBackward(); },
         "汉x",
         {1, 0},
         with({"change 1,1 ''"})},
        {"delete a selection",
         "abcd",
         {1, 2},
         false,
         [] { Keyboard::deleteBackward(); },
         "ad",
         {1, 0},
         with({"change 1,2 ''"})},
        {"delete at the start",
         "ab",
         {0, 0},
         false,
         [] { Keyboard::deleteBackward(); },
         "ab",
         {0, 0},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setText(c.start);
        view->setSelectedRange(c.selection);
        delegate->refuseReturn = c.refuseReturn;
        // Editing begins after the text and selection are set. The log is cleared next, so
        // begin-editing and set-up selection calls stay out of the expected list.
        ASSERT_TRUE(view->becomeFirstResponder());
        log.clear();
        c.act();
        EXPECT_EQ(view->text(), c.text);
        EXPECT_EQ(view->selectedRange(), c.after);
        EXPECT_EQ(log, c.calls);
        // Resigning lets the next case begin editing afresh with its own start text.
        view->resignFirstResponder();
    }
}

TEST_F(TextViewTest, EditingBeginsAndEndsWithTheKeyboard) {
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    // No longer editable: editing ends.
    view->setEditable(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    // A view that is not editable refuses to become first responder.
    EXPECT_FALSE(view->becomeFirstResponder());
    // Text set from code while not editable takes, and tells nobody.
    log.clear();
    view->setText("shown");
    EXPECT_EQ(view->text(), "shown");
    EXPECT_TRUE(log.empty());
    // Setting the text puts the caret at its end: "shown" has five characters, so {5,0}.
    EXPECT_EQ(view->selectedRange(), NSMakeRange(5, 0));
    // A range past the end of the text leaves the selection at {5,0}.
    view->setSelectedRange(NSMakeRange(9, 9));
    EXPECT_EQ(view->selectedRange(), NSMakeRange(5, 0));
}

// Runs a test's hook when told of a change or of the end of editing.
class HookTextViewDelegate : public UITextViewDelegate {
public:
    HookTextViewDelegate() {
        setResponds({UITextViewDelegateOp::DidEndEditing, UITextViewDelegateOp::DidChange});
    }
    // Both hooks are empty by default, so the callbacks do nothing until a case assigns one.
    std::function<void(UITextView&)> didEnd, didChange;
    void textViewDidEndEditing(UITextView& v) override {
        if (didEnd) didEnd(v);
    }
    void textViewDidChange(UITextView& v) override {
        if (didChange) didChange(v);
    }
};

TEST_F(TextViewTest, DelegatesMayMoveTheFocusOrTakeTheViewAwayWhileTold) {
    auto hooks = std::make_shared<HookTextViewDelegate>();
    struct Case {
        const char* name;
        // A pointer to member that picks which hook field the case fills, so one table drives both
        // callbacks.
        std::function<void(UITextView&)> HookTextViewDelegate::*hook;
        std::function<void(UITextView&)> then;
        std::function<void()> act;
        bool keyboard;
    };
    // In the second case, ending editing hands focus to the fixture's view, so the keyboard stays
    // up. In the third case, the fixture's view taking focus ends the owned view's editing, and
    // the hook then removes it.
    const Case cases[] = {
        {"typing takes it away", &HookTextViewDelegate::didChange,
         [](UITextView& v) { v.removeFromSuperview(); }, [] { Keyboard::type("ab"); }, false},
        {"ending moves on", &HookTextViewDelegate::didEnd,
         [this](UITextView&) { view->becomeFirstResponder(); },
         [] { UIResponder::currentFirstResponder()->resignFirstResponder(); }, true},
        {"ending takes it away", &HookTextViewDelegate::didEnd,
         [](UITextView& v) { v.removeFromSuperview(); }, [this] { view->becomeFirstResponder(); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the window holds it.
        auto owned = std::make_shared<UITextView>(CGRectMake(0, 200, 200, 100));
        owned->setDelegate(hooks);
        window->addSubview(owned);
        ASSERT_TRUE(owned->becomeFirstResponder());
        // After the reset only the window keeps the view alive, so removing it inside a callback
        // destroys it while its own method runs. The weak pointer lets the test look at it
        // afterwards without keeping it alive.
        std::weak_ptr<UITextView> weak = owned;
        owned.reset();
        (*hooks).*c.hook = c.then;
        c.act();
        (*hooks).*c.hook = nullptr;
        EXPECT_EQ(Keyboard::shared().isVisible(), c.keyboard);
        // In each case the fixture's view is the only candidate left for focus, so the keyboard
        // shows exactly when that view edits.
        EXPECT_EQ(Keyboard::shared().isVisible(), view->isFirstResponder());
        // Only a view that survived its case is still in the window; removing it keeps the views
        // of earlier cases from piling up.
        if (auto left = weak.lock()) left->removeFromSuperview();
        view->resignFirstResponder();
    }
}

TEST_F(TextViewTest, ContentHeightFollowsTheText) {
    const CGFloat line = view->font()->lineHeight();
    struct Case {
        std::string text;
        int lines;
    };
    const Case cases[] = {{"", 1}, {"one", 1}, {"one\n", 2}, {"one\ntwo\nthree", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        view->setText(c.text);
        // Each height is the lines times the line height plus 16. Empty text still counts as one
        // line, and a trailing newline adds one: "one\n" gives 2 * line + 16.
        EXPECT_DOUBLE_EQ(view->contentSize().height, line * c.lines + 16);
        EXPECT_DOUBLE_EQ(view->contentSize().width, 200);
    }
    // Long text wraps at the width.
    view->setText(std::string(200, 'w') + " end");
    EXPECT_GT(view->contentSize().height, line * 3 + 16);
    // Scrolling to the end puts the offset at the content height less the view's height of 100.
    view->scrollRangeToVisible(NSMakeRange(view->text().size(), 0));
    EXPECT_DOUBLE_EQ(view->contentOffset().y, view->contentSize().height - 100);
}

// Typed into line after line past its height, the view scrolls so that the line typing goes
// to shows, with its caret: a return past the last line shown starts a line in sight.
// Deleting back brings the earlier lines back into view.
TEST_F(TextViewTest, TypingKeepsTheInsertionPointsLineInView) {
    ASSERT_TRUE(view->becomeFirstResponder());
    // Layout runs first so the caret's frame reflects the latest text; the half-point slack
    // absorbs rounding at the edges.
    const auto caretShows = [&] {
        window->layoutIfNeeded();
        const CGRect caret = view->caret()->frame();
        const CGRect shown = view->bounds();
        return CGRectGetMinY(caret) >= CGRectGetMinY(shown) - 0.5 &&
               CGRectGetMaxY(caret) <= CGRectGetMaxY(shown) + 0.5;
    };
    for (int line = 1; line <= 8; ++line) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(Keyboard::type("line " + std::to_string(line)));
        EXPECT_TRUE(caretShows());
        ASSERT_TRUE(Keyboard::pressReturn());
        EXPECT_TRUE(caretShows());
    }
    // Eight lines run past the view's height, so a positive offset shows that typing scrolled.
    EXPECT_GT(view->contentOffset().y, 0);
    while (view->hasText()) {
        ASSERT_TRUE(Keyboard::deleteBackward());
        EXPECT_TRUE(caretShows()) << view->text().size();
    }
    // Deleting to empty text scrolls back to the top.
    EXPECT_EQ(view->contentOffset().y, 0);
}

// Keeps a reference to the test's raw pointer so it can read the view's current frame inside the
// will-change callback. Heights are truncated to int so log entries compare as whole numbers.
class LoggingGrowingDelegate : public GrowingTextViewDelegate {
public:
    explicit LoggingGrowingDelegate(EventLog& log, GrowingTextView*& view)
        : m_log(log), m_view(view) {
        setResponds({GrowingTextViewDelegateOp::WillChangeHeight,
                     GrowingTextViewDelegateOp::DidChangeHeight,
                     GrowingTextViewDelegateOp::ShouldReturn});
    }
    // Returned from should-return: true ends editing without inserting anything, and false lets
    // the return type a line break.
    bool endsOnReturn = true;
    void growingTextViewWillChangeHeight(GrowingTextView&, CGFloat h) override {
        // Told before the frame changes.
        m_log.push_back("will " + std::to_string(static_cast<int>(h)) + " from " +
                        std::to_string(static_cast<int>(m_view->frame().size.height)));
    }
    void growingTextViewDidChangeHeight(GrowingTextView&, CGFloat h) override {
        m_log.push_back("did " + std::to_string(static_cast<int>(h)));
    }
    bool growingTextViewShouldReturn(GrowingTextView&) override {
        m_log.push_back("shouldReturn");
        return endsOnReturn;
    }

private:
    EventLog& m_log;
    GrowingTextView*& m_view;
};

TEST_F(TextViewTest, TheGrowingViewFollowsItsTextBetweenTheLineLimits) {
    auto growing = std::make_shared<GrowingTextView>(CGRectMake(10, 300, 200, 30));
    window->addSubview(growing);
    GrowingTextView* raw = growing.get();
    auto gd = std::make_shared<LoggingGrowingDelegate>(log, raw);
    growing->setDelegate(gd);
    growing->setFont(UIFont::systemFontOfSize(20));
    growing->setMinNumberOfLines(1);
    growing->setMaxNumberOfLines(3);
    const CGFloat line = growing->font()->lineHeight();
    // n lines plus the same 16 points of padding as the text view's content height.
    auto linesHigh = [&](int n) { return line * n + 16; };
    EXPECT_DOUBLE_EQ(growing->frame().size.height, linesHigh(1));
    EXPECT_EQ(growing->frame().origin, CGPointMake(10, 300));

    ASSERT_TRUE(growing->becomeFirstResponder());
    // With returns inserting line breaks, the steps can grow the text line by line.
    gd->endsOnReturn = false;
    struct Step {
        std::function<void()> act;
        int lines;
        bool scrolls;
    };
    // Traced: "a" is one line, the return makes two, and "b\nc" gives "a\nb\nc", three. "\nd\ne"
    // makes five lines, capped at three with scrolling on. Four deletes remove e, \n, d and \n,
    // back to three lines without scrolling, and two more leave "a\nb", two lines.
    const Step steps[] = {
        {[] { Keyboard::type("a"); }, 1, false},
        {[] { Keyboard::pressReturn(); }, 2, false},
        {[] { Keyboard::type("b\nc"); }, 3, false},
        {[] { Keyboard::type("\nd\ne"); }, 3, true},
        {[] {
             Keyboard::deleteBackward();
             Keyboard::deleteBackward();
             Keyboard::deleteBackward();
             Keyboard::deleteBackward();
         },
         3, false},
        {[] {
             Keyboard::deleteBackward();
             Keyboard::deleteBackward();
         },
         2, false},
    };
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        log.clear();
        const CGFloat before = growing->frame().size.height;
        s.act();
        EXPECT_DOUBLE_EQ(growing->frame().size.height, linesHigh(s.lines));
        EXPECT_EQ(growing->internalTextView().isScrollEnabled(), s.scrolls);
        // The log can hold other entries, such as the fixture's notification notes, so only
        // entries starting with "will" or "did" are compared.
        EventLog heights;
        for (const auto& entry : log)
            if (entry.rfind("will", 0) == 0 || entry.rfind("did", 0) == 0) heights.push_back(entry);
        // A height change gives exactly one will/did pair, old height first; an unchanged height
        // gives none.
        if (before != linesHigh(s.lines)) {
            const int h = static_cast<int>(linesHigh(s.lines));
            const EventLog expected{
                "will " + std::to_string(h) + " from " + std::to_string(static_cast<int>(before)),
                "did " + std::to_string(h)};
            EXPECT_EQ(heights, expected);
        } else {
            EXPECT_TRUE(heights.empty());
        }
    }
    EXPECT_EQ(growing->text(), "a\nb");
    // A return that ends editing types nothing.
    gd->endsOnReturn = true;
    log.clear();
    Keyboard::pressReturn();
    EXPECT_EQ(log, EventLog{"shouldReturn"});
    EXPECT_EQ(growing->text(), "a\nb");
    EXPECT_FALSE(growing->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextViewTest, AGrowingViewItsDelegateTakesAwayWhileToldIsLeftAlone) {
    // Takes the growing view away when told of the operation.
    class TakeAway : public GrowingTextViewDelegate {
    public:
        explicit TakeAway(GrowingTextViewDelegateOp op) : m_op(op) {
            setResponds({GrowingTextViewDelegateOp::ShouldChangeText,
                         GrowingTextViewDelegateOp::DidChangeHeight,
                         GrowingTextViewDelegateOp::ShouldReturn,
                         GrowingTextViewDelegateOp::DidChange});
        }
        bool growingTextView(GrowingTextView& g, NSRange, const std::string&) override {
            take(g, GrowingTextViewDelegateOp::ShouldChangeText);
            return true;
        }
        void growingTextViewDidChangeHeight(GrowingTextView& g, CGFloat) override {
            take(g, GrowingTextViewDelegateOp::DidChangeHeight);
        }
        // Refusing to end editing lets the return type a line break, so the height change follows.
        bool growingTextViewShouldReturn(GrowingTextView&) override { return false; }

    private:
        // Removes the view only for the operation this instance was built for, so each loop pass
        // tests one point of removal.
        void take(GrowingTextView& g, GrowingTextViewDelegateOp op) {
            if (op == m_op) g.removeFromSuperview();
        }
        GrowingTextViewDelegateOp m_op;
    };
    for (auto op : {GrowingTextViewDelegateOp::ShouldChangeText,
                    GrowingTextViewDelegateOp::DidChangeHeight}) {
        SCOPED_TRACE(static_cast<int>(op));
        auto growing = std::make_shared<GrowingTextView>(CGRectMake(10, 300, 200, 30));
        window->addSubview(growing);
        auto takeAway = std::make_shared<TakeAway>(op);
        growing->setDelegate(takeAway);
        ASSERT_TRUE(growing->becomeFirstResponder());
        std::weak_ptr<GrowingTextView> weak = growing;
        // After the reset the window is the only owner, so removal inside the callback destroys
        // the view; the expired weak pointer and the hidden keyboard confirm that editing ended
        // cleanly.
        growing.reset();
        // A line break: should-change, then should-return, then the height grows.
        Keyboard::pressReturn();
        EXPECT_TRUE(weak.expired());
        EXPECT_FALSE(Keyboard::shared().isVisible());
    }
}

TEST_F(TextViewTest, TheGrowingViewShowsItsPlaceholderWhileEmpty) {
    auto growing = std::make_shared<GrowingTextView>(CGRectMake(0, 0, 200, 30));
    // The view is never added to a window; the placeholder depends only on whether the text is
    // empty.
    growing->setPlaceholder("说点什么");
    EXPECT_TRUE(growing->isPlaceholderShown());
    growing->setText("x");
    EXPECT_FALSE(growing->isPlaceholderShown());
    // Limits: a maximum below the minimum rises to it.
    growing->setMinNumberOfLines(4);
    growing->setMaxNumberOfLines(2);
    EXPECT_EQ(growing->maxNumberOfLines(), 4);
    // With the limits at four lines each, the frame takes the minimum height.
    EXPECT_DOUBLE_EQ(growing->frame().size.height, growing->minHeight());
    EXPECT_EQ(growing->internalTextView().className(), "UITextView");
}

}  // namespace
