// The text-message control: its message composed from data rows and page values, the number
// and message shown, and the composer's answers.

#include <gtest/gtest.h>

#include <atomic>

#include "CCustomNumberKeyBoard.h"
#include "CEditRT.h"
#include "CSMSRT.h"
#include "FormControlsTestSupport.h"
#include "Keyboard.h"
#include "MFMessageComposeViewController.h"
#include "Snapshot.h"

namespace {

using namespace formctrl;

// An edit keyed "store" holds "page". The text-message control has a fixed recipient in ct, a row
// template in bd, a page template in bd2 and a value in v.
const char* const kSMSPage =
    "<f t=\"短信\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96420\">"
    "<e i=\"store\" k=\"store\" c=\"门店\" vi=\"1\" v=\"page\"/>"
    "<sms i=\"sms\" k=\"sms\" c=\"通知\" vi=\"1\" ct=\"13800000000\" bd=\"$code#\" bd2=\"$store#\" "
    "v=\"已通知\"/></f>";

// Turns each row of code and value pairs into a row object of cells, keeping the order of both
// rows and cells.
std::shared_ptr<CDataSourceMessageOutputObj> smsRows(
    const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    auto out = CDataSourceMessageOutputObj::initWithArray();
    for (const auto& row : rows) {
        ObjectArray<CDictionaryObj> cells;
        for (const auto& [code, value] : row)
            cells.push_back(CDictionaryObj::InitWithItemcode(code, value));
        out->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return out;
}

class SMSRTTest : public FormControlsTest {
protected:
    // The page is dropped first. The composer's static switches and log of sent messages are then
    // reset, any focus is resigned and the shared keypad is released, so each test starts with
    // sending allowed and no automatic answer.
    void TearDown() override {
        page.reset();
        MFMessageComposeViewController::setCanSendText(true);
        MFMessageComposeViewController::setAutomaticResult(std::nullopt);
        MFMessageComposeViewController::clearSentMessages();
        if (auto* first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
        CCustomNumberKeyBoard::releaseCustomNumberKeyBoard();
        FormControlsTest::TearDown();
    }
    // The page shown with the given root screen, its message set: the control's attribute.
    std::shared_ptr<CSMSRTAtt> readyToSend(const std::shared_ptr<UIViewController>& root) {
        window->setRootViewController(root);
        page = show(kSMSPage);
        auto att = std::dynamic_pointer_cast<CSMSRTAtt>(ctrl<CSMSRT>(*page, "sms")->m_att());
        att->setM_szMessage("hello");
        return att;
    }

    std::shared_ptr<CRichText> page;
};

// The row template is filled once for each data row and each result ends in ";\n"; the filled page
// template is appended last. For example "$code#" over rows r1 and r2, plus "$store#", gives
// "r1;\nr2;\npage".
TEST_F(SMSRTTest, TemplatesFillFromRowsAndThePage) {
    struct Row {
        std::string rowTemplate;
        std::string pageTemplate;
        std::string expected;
    };
    // A key no row has yields nothing, unlike URL templates. The second row's extra "x" cell is
    // ignored. An unclosed "$code" still takes the row's value, and a lone "#" adds nothing.
    const Row rows[] = {
        {"$code#", "$store#", "r1;\nr2;\npage"},
        {"$nosuch#", "", ";\n;\n"},
        {"编号$code#号", "门店：$store#。", "编号r1号;\n编号r2号;\n门店：page。"},
        {"", "$store#", ";\n;\npage"},
        {"$code", "#", "r1;\nr2;\n"},
    };
    auto view = show(kSMSPage);
    auto control = ctrl<CSMSRT>(*view, "sms");
    ASSERT_TRUE(control);
    auto att = std::dynamic_pointer_cast<CSMSRTAtt>(control->m_att());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rowTemplate + " / " + row.pageTemplate);
        att->setM_szBindContentForDS(row.rowTemplate);
        att->setM_szBindContentForCtrl(row.pageTemplate);
        att->setMessageWithDataSource(smsRows({{{"code", "r1"}}, {{"code", "r2"}, {"x", "y"}}}));
        // The text view is checked only after the main loop's pending work has run.
        RunLoop::main().runPending();
        EXPECT_EQ(att->m_szMessage(), row.expected);
        EXPECT_EQ(control->m_messageTextView()->text(), row.expected);
    }
    // Without an output the message stays.
    att->setMessageWithDataSource(nullptr);
    EXPECT_EQ(att->m_szMessage(), rows[4].expected);
    // No expression and no row give an empty string.
    EXPECT_EQ(CSMSRTAtt::replaceParamInExp(std::nullopt, std::shared_ptr<CRowObj>()), "");
}

TEST_F(SMSRTTest, SetTextChangesTheRecipientOnlyAndTheSheetKeepsTheValue) {
    auto view = show(kSMSPage);
    auto control = ctrl<CSMSRT>(*view, "sms");
    auto att = std::dynamic_pointer_cast<CSMSRTAtt>(control->m_att());
    // The recipient shown comes from ct, and the field cannot be edited by default.
    EXPECT_EQ(control->m_phoneNumTextField()->text(), "13800000000");
    EXPECT_FALSE(control->m_phoneNumTextField()->isEnabled());
    // SetText changes the recipient number and its field. The value returned by GetText stays the
    // one from v.
    control->SetText("13900000000", 0);
    EXPECT_EQ(att->m_szPhoneNumber(), "13900000000");
    EXPECT_EQ(control->m_phoneNumTextField()->text(), "13900000000");
    EXPECT_EQ(att->GetText(0), "已通知");
    // Laid out below its caption: number row, then the message box.
    const CGRect number = control->m_phoneNumTextField()->frame();
    const CGRect box = control->m_messageBGField()->frame();
    // The message box starts 50 below the number row. The control ends 10 below the box.
    EXPECT_EQ(box.origin.y, number.origin.y + 50);
    EXPECT_EQ(control->frame().size.height, box.origin.y + box.size.height + 10);
    att->setMessageWithDataSource(smsRows({{{"code", "A-1"}}, {{"code", "B-2"}}}));
    RunLoop::main().runPending();
    // The snapshot is only checked to have produced a path.
    const std::string path = Snapshot::save(*window, "sms_control");
    EXPECT_FALSE(path.empty());
}

TEST_F(SMSRTTest, SendingWaitsForTheComposerAndReportsItsAnswer) {
    auto root = std::make_shared<UIViewController>();
    auto att = readyToSend(root);
    struct Row {
        MessageComposeResult result;
        bool sent;
    };
    for (const Row& row :
         {Row{MessageComposeResult::Sent, true}, Row{MessageComposeResult::Cancelled, false},
          Row{MessageComposeResult::Failed, false}}) {
        SCOPED_TRACE(static_cast<int>(row.result));
        MFMessageComposeViewController::clearSentMessages();
        std::atomic<int> answer{-1};
        // sendMessage runs on a global queue and holds its answer until the composer replies. -1
        // stays in place while it waits.
        DispatchQueue::global()->async([&] { answer = att->sendMessage() ? 1 : 0; });
        // The main loop is run until the composer appears on the root, or for at most 5 seconds.
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return root->presentedViewController() != nullptr; }, 5));
        auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(
            root->presentedViewController());
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->recipients(), (std::vector<std::string>{"13800000000"}));
        EXPECT_EQ(composer->body(), "hello");
        EXPECT_EQ(answer.load(), -1);  // still waiting
        // Only Sent makes sendMessage answer true and adds to the log of sent messages. After a
        // second of run loop the composer has gone.
        composer->finishWithResult(row.result);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.load() >= 0; }, 5));
        EXPECT_EQ(answer.load(), row.sent ? 1 : 0);
        RunLoop::main().runFor(1.0);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(MFMessageComposeViewController::sentMessages().size(), row.sent ? 1u : 0u);
    }
    // No composer can be shown: NO at once; on the main thread: NO without waiting.
    MFMessageComposeViewController::setCanSendText(false);
    std::atomic<int> answer{-1};
    DispatchQueue::global()->async([&] { answer = att->sendMessage() ? 1 : 0; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.load() >= 0; }, 5));
    EXPECT_EQ(answer.load(), 0);
    MFMessageComposeViewController::setCanSendText(true);
    // On the main thread sendMessage answers false and presents nothing.
    EXPECT_FALSE(att->sendMessage());
    EXPECT_FALSE(root->presentedViewController());
}

// The step sending the message runs on a worker while the main thread may be changing the
// screens: the composer goes to the root the main thread last left, not one read beside it.
TEST_F(SMSRTTest, TheComposerGoesToTheRootTheMainThreadLastLeft) {
    auto before = std::make_shared<UIViewController>();
    auto att = readyToSend(before);
    auto after = std::make_shared<UIViewController>();
    std::atomic<int> answer{-1};
    // The change of root is queued on the main thread before the step asks for it.
    DispatchQueue::main()->async([this, after] { window->setRootViewController(after); });
    DispatchQueue::global()->async([&] { answer = att->sendMessage() ? 1 : 0; });
    // The loop stops on the first of three things: a composer on either root, or an answer.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            return before->presentedViewController() || after->presentedViewController() ||
                   answer.load() >= 0;
        },
        5));
    EXPECT_FALSE(before->presentedViewController());
    // The screen showing the composer is found before checking which one it is, so that it is
    // answered in either case.
    auto shownOn = after->presentedViewController() ? after : before;
    auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(
        shownOn->presentedViewController());
    ASSERT_TRUE(composer);
    // Answered wherever it went, so that the step does not wait for ever.
    composer->finishWithResult(MessageComposeResult::Sent);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.load() >= 0; }, 5));
    EXPECT_EQ(shownOn, after);
    EXPECT_EQ(answer.load(), 1);
}

TEST_F(SMSRTTest, ARootAlreadyShowingAScreenAnswersNoInsteadOfLeavingTheSenderWaiting) {
    auto root = std::make_shared<UIViewController>();
    auto att = readyToSend(root);
    // Another screen is up on the root, so the composer cannot be shown.
    auto other = std::make_shared<UIViewController>();
    // Another screen is presented on the root first, so the composer cannot go there.
    root->presentViewController(other, false);
    ASSERT_EQ(root->presentedViewController(), other);

    std::atomic<int> answer{-1};
    DispatchQueue::global()->async([&] { answer = att->sendMessage() ? 1 : 0; });
    // The worker gets 0 without waiting. The success flag stays false, the other screen stays and
    // nothing is sent.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.load() >= 0; }, 5));
    EXPECT_EQ(answer.load(), 0);
    EXPECT_FALSE(att->m_bSendMessageSuccess());
    EXPECT_EQ(root->presentedViewController(), other);
    EXPECT_TRUE(MFMessageComposeViewController::sentMessages().empty());

    // Once that screen has gone, the next send shows the composer as usual.
    root->dismissViewControllerAnimated(false);
    ASSERT_FALSE(root->presentedViewController());
    answer = -1;
    DispatchQueue::global()->async([&] { answer = att->sendMessage() ? 1 : 0; });
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return root->presentedViewController() != nullptr; }, 5));
    auto composer =
        std::dynamic_pointer_cast<MFMessageComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(composer);
    composer->finishWithResult(MessageComposeResult::Sent);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.load() >= 0; }, 5));
    EXPECT_EQ(answer.load(), 1);
}

}  // namespace

TEST_F(SMSRTTest, TheNumberKeypadLeavesWhenTheRecipientIsEditedAfterANumberField) {
    // The shared keypad is set up here and released in TearDown.
    CCustomNumberKeyBoard::initCustomNumberKeyBoard();
    const auto keypad = CCustomNumberKeyBoard::sharedKeyBoard();
    ASSERT_TRUE(keypad);
    auto view = show(R"(<f><e i="d" vi="1" l="nd"/><sms i="sms" vi="1" ct="13800000000"/></f>)");
    auto decimal = ctrl<CEditRT>(*view, "d");
    auto sms = ctrl<CSMSRT>(*view, "sms");
    ASSERT_TRUE(decimal && decimal->m_edit() && sms && sms->m_phoneNumTextField());
    const auto& recipient = sms->m_phoneNumTextField();
    // A recipient the person may change.
    recipient->setEnabled(true);

    // The decimal field brings the keypad up over the keyboard; a "1.5" is typed on it.
    run("tap " + at(*decimal->m_edit()) + "\nwait 0.5\ntype \"1.5\"\n");
    ASSERT_TRUE(decimal->m_edit()->isEditing());
    const auto& pad = keypad->customKeyboardView();
    ASSERT_EQ(pad->superview(), &Keyboard::shared().hostView());
    ASSERT_EQ(decimal->m_edit()->text(), "1.5");
    const std::string value = decimal->GetText(kRTValueSheet);
    // The fifth digit button, the "5" per the test's comment, has its centre taken in the keyboard
    // window's terms. The centre is cut to whole numbers for the tap script.
    auto& five = *keypad->digitBtns()[4];
    const CGRect key = five.convertRectToView(five.bounds(), &Keyboard::shared().window());
    const std::string fiveKey =
        std::to_string(int(CGRectGetMidX(key))) + " " + std::to_string(int(CGRectGetMidY(key)));

    // Straight on to the recipient: the keyboard stays up, the keypad goes.
    run("tap " + at(*recipient) + "\nwait 0.5\nsnapshot \"keypad_gone_for_sms_recipient.png\"\n");
    ASSERT_TRUE(recipient->isEditing());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_NE(pad->superview(), &Keyboard::shared().hostView());
    EXPECT_FALSE(keypad->textField());

    // Where the keypad's "5" was, the number field is not touched.
    const auto result =
        HostScript::run("tap " + fiveKey + "\nwait 0.5\n", &Keyboard::shared().window());
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(decimal->m_edit()->text(), "1.5");
    EXPECT_EQ(decimal->GetText(kRTValueSheet), value);
}
