// The comment bar: typed into until it grows upwards to three lines, shrunk back, and sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CMessageSendPanel.h"
#include "Keyboard.h"
#include "Snapshot.h"
#include "UIFont.h"
#include "UIImageView.h"
#include "UITextView.h"
#include "ViewsTestSupport.h"

namespace {

class MessageSendPanelTest : public ViewsTest {
protected:
    std::shared_ptr<CMessageSendPanel> makePanel() {
        // The 44-point panel is placed at y 436, so its bottom edge is at 480, the line the growth
        // test expects to stay fixed.
        auto panel = std::make_shared<CMessageSendPanel>(CGRectMake(0, 436, 320, 44));
        window->addSubview(panel);
        return panel;
    }
};

class RecordingPanelDelegate : public CMessageSendPanelDelegate {
public:
    RecordingPanelDelegate() {
        using Op = CMessageSendPanelDelegateOp;
        // Every optional operation is declared, so the panel makes each of these calls; the silent
        // base delegate used later declares none.
        setResponds({Op::SendText, Op::ShouldBeginEdit, Op::ShouldEndEdit, Op::DidBeginEdit,
                     Op::DidEndEdit, Op::TextDidChanged, Op::FrameDidChanged,
                     Op::FrameWillChanged});
    }
    void MessagePanelSendText(CMessageSendPanel&, const std::string& text) override {
        sent.push_back(text);
    }
    // allowBegin lets a test refuse the start of editing.
    bool MessagePanelShouldBeginEdit(CMessageSendPanel&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    bool MessagePanelShouldEndEdit(CMessageSendPanel&) override {
        calls.push_back("shouldEnd");
        return true;
    }
    void MessagePanelDidBeginEdit(CMessageSendPanel&) override { calls.push_back("didBegin"); }
    void MessagePanelDidEndEdit(CMessageSendPanel&) override { calls.push_back("didEnd"); }
    void MessagePanelTextDidChanged(CMessageSendPanel&) override { ++changes; }
    void MessagePanelFrameWillChanged(CMessageSendPanel& panel, CGFloat height) override {
        // The panel has been resized already.
        will.push_back({height, panel.frame().size.height});
    }
    void MessagePanelFrameDidChanged(CMessageSendPanel&, CGFloat height) override {
        did.push_back(height);
    }
    std::vector<std::string> sent;
    std::vector<std::string> calls;
    std::vector<std::pair<CGFloat, CGFloat>> will;
    std::vector<CGFloat> did;
    int changes = 0;
    bool allowBegin = true;
};

TEST_F(MessageSendPanelTest, IsBuiltFromTheEntryPictures) {
    auto panel = makePanel();
    auto& text = *panel->m_textView();
    EXPECT_TRUE(panel->backgroundColor()->isEqual(*UIColor::grayColor()));
    EXPECT_EQ(text.frame().origin.x, 5);
    EXPECT_EQ(text.frame().size.width, 260);
    // The text view is centred vertically in the 44-point bar.
    EXPECT_DOUBLE_EQ(text.frame().origin.y, (44 - text.frame().size.height) / 2);
    EXPECT_EQ(text.minNumberOfLines(), 1);
    EXPECT_EQ(text.maxNumberOfLines(), 3);
    EXPECT_EQ(text.contentInset().left, 5);
    EXPECT_EQ(text.contentInset().right, 5);
    EXPECT_EQ(text.font()->pointSize(), 15);
    EXPECT_EQ(text.returnKeyType(), UIReturnKeyDefault);
    // The button starts at 265, right after the text view (5 + 260), and ends at 315, leaving 5
    // points at the right edge.
    EXPECT_TRUE(CGRectEqualToRect(panel->m_doneBtn()->frame(), CGRectMake(265, 8, 50, 30)));
    EXPECT_TRUE(panel->m_doneBtn()->currentTitle().empty());
    EXPECT_TRUE(panel->m_doneBtn()->currentBackgroundImage());
    EXPECT_EQ(panel->autoresizingMask(),
              UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    // Bottom to top: background, text, input frame, send button.
    ASSERT_EQ(panel->subviews().size(), 4u);
    // Index 0 and index 2 must be image views; a failed cast gives null and stops the test at the
    // assertion.
    auto background = std::dynamic_pointer_cast<UIImageView>(panel->subviews()[0]);
    auto frame = std::dynamic_pointer_cast<UIImageView>(panel->subviews()[2]);
    ASSERT_TRUE(background && frame);
    EXPECT_TRUE(background->image());
    EXPECT_TRUE(frame->image());
    EXPECT_EQ(panel->subviews()[1], panel->m_textView());
    // The input frame covers the whole 5..265 text area at the bar's full height of 44.
    EXPECT_TRUE(CGRectEqualToRect(frame->frame(), CGRectMake(5, 0, 260, 44)));
    EXPECT_EQ(panel->subviews()[3], panel->m_doneBtn());
    text.setPlaceholder("写评论");
    EXPECT_TRUE(text.isPlaceholderShown());
    Snapshot::save(*panel, "message_send_panel_empty", 2);
}

TEST_F(MessageSendPanelTest, GrowsUpwardsToThreeLinesAndShrinksBack) {
    auto panel = makePanel();
    auto delegate = std::make_shared<RecordingPanelDelegate>();
    panel->setM_delegate(delegate);
    auto& text = *panel->m_textView();
    // The one-line height is taken before typing, so each expected height is written as this
    // height plus whole lines.
    const CGFloat oneLine = text.frame().size.height;
    const CGFloat line = text.font()->lineHeight();
    // Tapping the inner text view asks shouldBegin and then reports didBegin, in that order.
    ASSERT_TRUE(HeadlessHost::tapView(text.internalTextView()));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
    // Types until the text takes `lines` lines.
    auto typeUntil = [&](int lines) {
        // One character is typed at a time until the content height reaches the insets plus the
        // wanted number of lines; the -1 absorbs rounding, and the 200-character cap makes a panel
        // that never grows fail instead of looping forever.
        for (int i = 0; i < 200 && text.internalTextView().textHeight() <
                                       text.internalTextView().textContainerInset().top +
                                           text.internalTextView().textContainerInset().bottom +
                                           lines * line - 1;
             ++i)
            ASSERT_TRUE(Keyboard::type("评"));
    };
    struct Step {
        int lines;
        int grownBy;  // lines the panel grew by
    };
    // For 4 and 5 lines the growth stays at 2, because the text view is capped at 3 lines.
    for (const Step s : {Step{2, 1}, Step{3, 2}, Step{4, 2}, Step{5, 2}}) {
        SCOPED_TRACE(s.lines);
        typeUntil(s.lines);
        EXPECT_DOUBLE_EQ(panel->frame().size.height, 44 + s.grownBy * line);
        // The bottom stays at 480 at every step: the panel grows upwards by moving its origin up.
        EXPECT_DOUBLE_EQ(panel->frame().origin.y + panel->frame().size.height, 480);
        EXPECT_DOUBLE_EQ(text.frame().size.height, oneLine + s.grownBy * line);
    }
    // Only the growth to two and to three lines is announced; typing past the cap resizes nothing.
    ASSERT_EQ(delegate->will.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate->will[1].first, oneLine + 2 * line);
    // The will-change call for three lines already sees the panel at 44 + 2 lines.
    EXPECT_DOUBLE_EQ(delegate->will[1].second, 44 + 2 * line);
    EXPECT_EQ(delegate->did, (std::vector<CGFloat>{oneLine + line, oneLine + 2 * line}));
    Snapshot::save(*window, "message_send_panel_three_lines", 2);
    // Deleting back to one line shrinks it by as much, the bottom still in place.
    while (text.text().size() > 3 * 5) ASSERT_TRUE(Keyboard::deleteBackward());
    EXPECT_DOUBLE_EQ(panel->frame().size.height, 44);
    EXPECT_DOUBLE_EQ(panel->frame().origin.y, 436);
    // Typing and deleting both reach the text-changed call.
    EXPECT_GT(delegate->changes, 0);
    // Send reports the text as it is and leaves it and the keyboard alone.
    ASSERT_TRUE(HeadlessHost::tapView(*panel->m_doneBtn()));
    ASSERT_EQ(delegate->sent.size(), 1u);
    // The sent text is the text view's text as it stands, which is not cleared.
    EXPECT_EQ(delegate->sent[0], text.text());
    EXPECT_FALSE(text.text().empty());
    EXPECT_TRUE(text.isFirstResponder());
    // The return key ends editing without a line break.
    const std::string before = text.text();
    delegate->calls.clear();
    // Only the begin and end calls are logged, so the cleared log shows that the return key asks
    // shouldEnd and then reports didEnd.
    ASSERT_TRUE(Keyboard::pressReturn());
    EXPECT_EQ(text.text(), before);
    EXPECT_FALSE(text.isFirstResponder());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldEnd", "didEnd"}));
}

TEST_F(MessageSendPanelTest, SendsAnEmptyTextAndAllowsEditingWithoutAnswers) {
    auto panel = makePanel();
    // No delegate at all.
    ASSERT_TRUE(HeadlessHost::tapView(*panel->m_doneBtn()));
    auto delegate = std::make_shared<RecordingPanelDelegate>();
    panel->setM_delegate(delegate);
    ASSERT_TRUE(HeadlessHost::tapView(*panel->m_doneBtn()));
    // A send with nothing typed reports one empty string.
    EXPECT_EQ(delegate->sent, std::vector<std::string>{""});
    // A delegate may refuse editing.
    delegate->allowBegin = false;
    // The tap's result is not asserted because the refused editing is checked on the next line.
    HeadlessHost::tapView(panel->m_textView()->internalTextView());
    EXPECT_FALSE(panel->m_textView()->isFirstResponder());
    // A delegate that answers nothing allows it.
    auto silent = std::make_shared<CMessageSendPanelDelegate>();
    panel->setM_delegate(silent);
    ASSERT_TRUE(HeadlessHost::tapView(panel->m_textView()->internalTextView()));
    EXPECT_TRUE(panel->m_textView()->isFirstResponder());
    ASSERT_TRUE(Keyboard::type("好"));
    EXPECT_EQ(panel->m_textView()->text(), "好");
    // The panel may go while editing.
    panel->removeFromSuperview();
    // The panel is released while its text view is first responder; the next keystroke then
    // reports that it reached nothing.
    panel.reset();
    EXPECT_FALSE(Keyboard::type("x"));
}

}  // namespace
