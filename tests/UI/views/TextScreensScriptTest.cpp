// A host script plays a person on a screen of the text views: a link is tapped, a floating
// field, a text input view and the comment bar are typed into (the bar grown to three lines
// and sent), then the growing text screen is opened, five lines are typed and confirmed.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CGrowingTextViewController.h"
#include "CMessageSendPanel.h"
#include "CStaticTextLabel.h"
#include "CTextInputField.h"
#include "CTextInputView.h"
#include "HostScript.h"
#include "Snapshot.h"
#include "TextMeasure.h"
#include "UIButton.h"
#include "UIButtonExtend.h"
#include "UIFont.h"
#include "UITextView.h"
#include "ViewsTestSupport.h"

namespace {

// The screen's owner: hears the link, the comment bar and the growing text screen, and
// says what happened on a status line.
class TextScreenOwner : public CStaticTextLabelDelegate,
                        public CMessageSendPanelDelegate,
                        public CGrowingTextViewControllerDelegate {
public:
    TextScreenOwner() {
        CStaticTextLabelDelegate::setResponds({CStaticTextLabelDelegateOp::LinkSectionClick});
        CMessageSendPanelDelegate::setResponds({CMessageSendPanelDelegateOp::SendText});
    }
    void staticTextLabelLinkSectionClick(CStaticTextLabel&, NSRange,
                                         const std::string& text) override {
        // The clicked section's text arrives here. For the notice's link it is "官网", so the
        // script's wait for "链接：官网" proves the tap hit the link.
        status->setText("链接：" + text);
    }
    void MessagePanelSendText(CMessageSendPanel&, const std::string& text) override {
        sent.push_back(text);
        status->setText("评论已发送");
    }
    void growingTextViewControllerDidEndEdit(CGrowingTextViewController& controller,
                                             const std::string& text) override {
        confirmed = text;
        auto view = controller.view();
        auto line = status;
        controller.endEditComplete([view, line] {
            view->removeFromSuperview();
            line->setText("地址已确认");
        });
    }
    // Cancelling changes neither confirmed nor the status line.
    void growingTextViewControllerCancelEdit(CGrowingTextViewController&) override {}

    std::shared_ptr<UILabel> status;
    std::vector<std::string> sent;
    std::string confirmed;
};

class TextScreensScriptTest : public ViewsTest {};

TEST_F(TextScreensScriptTest, APersonTapsTypesSendsAndConfirms) {
    window->setBackgroundColor(UIColor::whiteColor());
    auto owner = std::make_shared<TextScreenOwner>();

    // A notice of three lines in a label tall enough for one and a half, with a link.
    const auto font = UIFont::systemFontOfSize(15);
    // L is one line of the 15-point font: the label is 1.5 × L tall, so the three-line notice is
    // cut off, and L / 2 below is the middle of its first line.
    const CGFloat L = font->lineHeight();
    auto notice = NSMutableAttributedString::initWithString(
        "详见 官网 的拜访须知：请按顺序填写拜访记录，并在离店前拍摄门头照片，确认订货数量与单价。",
        Dictionary{{NSFontAttributeName, Value(font)}});
    // The range {3, 2} starts after "详见 " (two characters and a space) and covers the two
    // characters of "官网". The link section's value is a colour, and the blue foreground marks the
    // same two characters.
    notice->addAttribute(CustomAttributeStringKeyLinkSection,
                         Value(UIColor::colorWithRed(1, 0.8, 0, 1)), {3, 2});
    notice->addAttribute(NSForegroundColorAttributeName, Value(UIColor::blueColor()), {3, 2});
    auto label = std::make_shared<CStaticTextLabel>(CGRectMake(20, 24, 280, std::ceil(1.5 * L)));
    label->setAttributedString(notice);
    label->setDelegate(std::static_pointer_cast<CStaticTextLabelDelegate>(owner));
    window->addSubview(label);

    auto field = std::make_shared<CTextInputField>(CGRectMake(20, 90, 280, 36));
    field->setPlaceholder("客户名称");
    field->setPlaceholderType(CTextInputField::kPlaceholderFloat);
    field->setAccessibilityLabel("customer");
    window->addSubview(field);

    auto input = std::make_shared<CTextInputView>(CGRectMake(20, 160, 280, 70));
    input->setPlaceholderType(CTextInputView::kPlaceholderFloat);
    input->setPlaceholder("拜访备注");
    input->edit()->setAccessibilityLabel("notes");
    window->addSubview(input);

    auto open = UIButton::buttonWithType(UIButtonType::RoundedRect);
    open->setFrame(CGRectMake(20, 250, 120, 30));
    UIButtonExtend::SetTitle(*open, "编辑地址");
    std::shared_ptr<CGrowingTextViewController> screen;
    open->addTarget(
        nullptr,
        UIControlAction{
            "openAddress:",
            [&](UIControl&, UIEvent*) {
                // Each tap builds a controller over the whole window with empty text and starts
                // editing at once, so the following "type" step goes into it.
                screen = std::make_shared<CGrowingTextViewController>(
                    window->bounds(), "",
                    std::static_pointer_cast<CGrowingTextViewControllerDelegate>(owner));
                window->addSubview(screen->view());
                screen->begainEdit();
            }},
        UIControlEventTouchUpInside);
    window->addSubview(open);

    // The status label must exist before any script runs, because all three delegate handlers
    // write to owner->status without a null check.
    owner->status = std::make_shared<UILabel>(CGRectMake(20, 290, 280, 20));
    owner->status->setFont(UIFont::systemFontOfSize(14));
    window->addSubview(owner->status);

    auto panel = std::make_shared<CMessageSendPanel>(CGRectMake(0, 436, 320, 44));
    panel->setM_delegate(std::static_pointer_cast<CMessageSendPanelDelegate>(owner));
    panel->m_textView()->setPlaceholder("写评论");
    panel->m_textView()->internalTextView().setAccessibilityLabel("comment");
    panel->m_doneBtn()->setAccessibilityLabel("send");
    window->addSubview(panel);

    // The label-space point is the width of "详见 " plus half the width of "官网", at L / 2 down.
    // Converting to nullptr gives window coordinates, so the label's origin (20, 24) is added to
    // both values.
    const CGPoint link =
        label->convertPointToView(CGPointMake(measureTextLine("详见 ", *font).width +
                                                  measureTextLine("官网", *font).width / 2,
                                              L / 2),
                                  nullptr);
    // The point is truncated to whole numbers, because the script's tap takes "x y" as text.
    const std::string linkAt =
        std::to_string(static_cast<int>(link.x)) + " " + std::to_string(static_cast<int>(link.y));

    const HostScriptResult first = HostScript::run(
        "snapshot \"text_screens_lowered.png\"\n"
        "tap " +
        linkAt +
        "\n"
        "wait for text \"链接：官网\"\n"
        "tap label \"customer\"\n"
        "type \"浦东门店\"\n"
        "wait 0.3\n"
        "tap label \"notes\"\n"
        "type \"带样品\"\n"
        "wait 0.3\n"
        "snapshot \"text_screens_raised.png\"\n"
        "tap label \"comment\"\n"
        "type \"今天拜访顺利，店长同意下周进货，陈列位置需要再沟通，样品已留下，明天电话确认。\"\n"
        "wait 0.3\n"
        "snapshot \"text_screens_panel_three_lines.png\"\n"
        "tap label \"send\"\n"
        "wait for text \"评论已发送\"\n"
        "type \"\\n\"\n");
    ASSERT_TRUE(first.ok) << first.line << ": " << first.message;
    EXPECT_EQ(field->text(), "浦东门店");
    // With text entered, both floating placeholders are expected fully shown (alpha 1). The text
    // input view's inline placeholder is expected hidden (alpha 0).
    EXPECT_EQ(field->floatPlaceholderLabel()->alpha(), 1);
    EXPECT_EQ(input->text(), "带样品");
    EXPECT_EQ(input->floatPlaceholderLabel()->alpha(), 1);
    EXPECT_EQ(input->placeholderLabel()->alpha(), 0);
    const CGFloat commentLine = panel->m_textView()->font()->lineHeight();
    // 44 points holds one line, so three lines add two line heights. For a line height of 18, the
    // panel is 80 tall and starts at y 400.
    EXPECT_DOUBLE_EQ(panel->frame().size.height, 44 + 2 * commentLine);
    EXPECT_DOUBLE_EQ(panel->frame().origin.y + panel->frame().size.height, 480);
    // Exactly one send is expected: the tap on "send" calls MessagePanelSendText once with the
    // whole comment.
    ASSERT_EQ(owner->sent.size(), 1u);
    EXPECT_EQ(owner->sent[0],
              "今天拜访顺利，店长同意下周进货，陈列位置需要再沟通，样品已留下，明天电话确认。");

    // The link held down shows its fill.
    HeadlessHost::touchDown(link);
    // The snapshot is taken while the touch is still down. touchUp comes before the assert, so the
    // touch is released whether or not the snapshot step failed.
    const HostScriptResult pressed =
        HostScript::run("snapshot \"text_screens_pressed_link.png\"\n");
    HeadlessHost::touchUp();
    ASSERT_TRUE(pressed.ok) << pressed.message;

    const std::string address =
        "请在门店正门右侧的停车场入口处等候，店员会带您从员工通道进入二楼仓库，"
        "仓库门口有登记台，需出示工牌并登记车牌号码，离开时请把推车放回原处，谢谢配合，祝顺利。如有"
        "问题请联系店长。";
    // "tap text" finds the button by its title and runs openAddress:. The final "\n" ends the
    // editing, which reaches growingTextViewControllerDidEndEdit and then the endEditComplete
    // block.
    const HostScriptResult second = HostScript::run(
        "tap text \"编辑地址\"\n"
        "wait 0.3\n"
        "type \"" +
        address +
        "\"\n"
        "wait 0.3\n"
        "snapshot \"text_screens_growing_on_keyboard.png\"\n"
        "type \"\\n\"\n"
        "wait 0.4\n"
        "wait for text \"地址已确认\"\n"
        "snapshot \"text_screens_done.png\"\n");
    ASSERT_TRUE(second.ok) << second.line << ": " << second.message;
    ASSERT_TRUE(screen);
    EXPECT_EQ(owner->confirmed, address);
    // A view with no superview shows that the completion block ran and removed the screen.
    EXPECT_FALSE(screen->view()->superview());
    // Five lines showed, on the keyboard.
    auto& text = *screen->m_textView();
    EXPECT_DOUBLE_EQ(text.frame().size.height, text.maxHeight());
    // Five of the six snapshots are checked on disk under Snapshot::directory();
    // "text_screens_done.png" is not among them.
    for (const char* name : {"text_screens_lowered.png", "text_screens_raised.png",
                             "text_screens_panel_three_lines.png", "text_screens_pressed_link.png",
                             "text_screens_growing_on_keyboard.png"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Snapshot::directory()) / name))
            << name;
}

}  // namespace
