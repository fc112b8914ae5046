// The text-message step: every message control of the page whose condition holds is sent in
// turn through the composer; a refused one fails the step and the others are still sent.

#include <gtest/gtest.h>

#include "CRichText.h"
#include "CSMSRTAtt.h"
#include "Keyboard.h"
#include "MFMessageComposeViewController.h"
#include "UITextView.h"
#include "MenuTestSupport.h"

namespace {

using namespace menutest;

// Two message controls. s1's send condition comes from the argument, and s2's is always 1; ct is
// the recipient each composer shows (111 or 222). qty gives the conditions a value of 3 to use. Op
// 44 is the item's only step.
std::string smsStepPage(const std::string& firstCondition) {
    return "<f t=\"通知\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96430\">"
           "<e i=\"qty\" k=\"qty\" c=\"数量\" vi=\"1\" v=\"3\"/>"
           "<sms i=\"s1\" k=\"s1\" c=\"店长\" vi=\"1\" ct=\"111\" ss=\"" +
           firstCondition +
           "\"/>"
           "<sms i=\"s2\" k=\"s2\" c=\"经理\" vi=\"1\" ct=\"222\" ss=\"1\"/>"
           "<menu><m c=\"发送\" i=\"1\" vi=\"1\"><s op=\"44\"/></m></menu></f>";
}

class MenuSMSStepTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Composers are presented from this root controller, which the answer loop watches. The
        // sent messages are cleared so that each count starts at zero.
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        MFMessageComposeViewController::clearSentMessages();
    }
    void TearDown() override {
        view.reset();
        MFMessageComposeViewController::clearSentMessages();
        MenuTest::TearDown();
    }
    std::shared_ptr<CRichTextFrameAtt> show(const std::string& definition) {
        auto page = parsePage(definition);
        // The page's controls are built on a 320x480 view inside the window, so the step runs
        // against live controls.
        view = std::make_shared<CRichText>(CGRectMake(0, 0, 320, 480));
        view->setM_attribute(page);
        view->CreateRTCtrls();
        window->addSubview(view);
        return page;
    }
    // Answers the composers in turn as they come up; the recipients asked.
    std::vector<std::string> answer(const std::vector<MessageComposeResult>& results) {
        std::vector<std::string> asked;
        for (MessageComposeResult result : results) {
            // Waits up to 5 s for a composer or for the run to end. If the run ends first, fewer
            // composers came up than there are results, and the loop stops.
            if (!RunLoop::main().runUntil(
                    [&] { return root->presentedViewController() != nullptr || m_running == 0; },
                    5))
                break;
            auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(
                root->presentedViewController());
            if (!composer) break;
            // Records the first recipient, or an empty string when the composer has none.
            asked.push_back(composer->recipients().empty() ? "" : composer->recipients()[0]);
            // The page composes no text here: the person writes it in the composer, which
            // takes typing once it has slid in.
            EXPECT_TRUE(RunLoop::main().runUntil(
                [&] { return composer->bodyView() && composer->bodyView()->isFirstResponder(); },
                5));
            EXPECT_TRUE(Keyboard::type("到货通知"));
            // The run waits for the composer to be dismissed, so the next pass does not pick up
            // this composer again.
            composer->finishWithResult(result);
            RunLoop::main().runUntil([&] { return root->presentedViewController() == nullptr; }, 5);
        }
        return asked;
    }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<CRichText> view;
};

TEST_F(MenuSMSStepTest, ConditionsAndAnswersOfTheComposers) {
    using R = MessageComposeResult;
    struct Row {
        std::string condition;
        std::vector<R> results;
        std::vector<std::string> asked;
        std::vector<std::string> alerts;
        size_t sent;
    };
    // qty is 3, so "$qty# - 3" is 0 and s1 is skipped, while "$qty# - 1" is 2 and s1 is asked. A
    // cancelled or failed composer brings one failure notice and is not counted as sent, yet s2 is
    // still sent.
    const Row rows[] = {
        {"1", {R::Sent, R::Sent}, {"111", "222"}, {}, 2},
        {"$qty# - 3", {R::Sent}, {"222"}, {}, 1},
        {"$qty# - 1", {R::Cancelled, R::Sent}, {"111", "222"}, {"提示: 信息发送失败！ [确定]"}, 1},
        {"0", {R::Failed}, {"222"}, {"提示: 信息发送失败！ [确定]"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.condition);
        UIAlertView::resetRecord();
        MFMessageComposeViewController::clearSentMessages();
        auto page = show(smsStepPage(row.condition));
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(std::make_shared<RecordingMenuDelegate>());
        start(menu, page, menuItem(page));
        EXPECT_EQ(answer(row.results), row.asked);
        ASSERT_TRUE(finish());
        EXPECT_EQ(shownAlertTexts(), row.alerts);
        EXPECT_EQ(MFMessageComposeViewController::sentMessages().size(), row.sent);
    }
}

}  // namespace
