#include "MFMessageComposeViewController.h"

#include <atomic>

#include "AutomaticAnswer.h"
#include "RecordedList.h"
#include "StandInScreen.h"
#include "UIScreen.h"

namespace {

std::atomic<bool> g_canSendText{true};
AutomaticAnswer<MessageComposeResult> g_messageAnswer;

RecordedList<SentTextMessage> g_sentMessages;

}  // namespace

bool MFMessageComposeViewController::canSendText() {
    return g_canSendText;
}

void MFMessageComposeViewController::setCanSendText(bool can) {
    g_canSendText = can;
}

void MFMessageComposeViewController::finishWithResult(MessageComposeResult result) {
    if (result == MessageComposeResult::Sent) {
        if (canSendText()) {
            g_sentMessages.add(SentTextMessage{m_recipients, m_body});
        } else {
            result = MessageComposeResult::Failed;
        }
    }
    if (auto delegate = m_delegate.lock()) {
        delegate->messageComposeViewController(*this, result);
    } else if (presentingViewController() && !isBeingDismissed()) {
        dismissViewControllerAnimated(true);
    }
}

void MFMessageComposeViewController::loadView() {
    std::weak_ptr<Object> weak = weak_from_this();
    auto finish = [weak](MessageComposeResult result) {
        return [weak, result] {
            auto self = std::static_pointer_cast<MFMessageComposeViewController>(weak.lock());
            if (self && !self->isBeingDismissed()) self->finishWithResult(result);
        };
    };
    auto sheet = std::make_shared<StandInScreen::Sheet>(
        "新信息", StandInScreen::button("取消", finish(MessageComposeResult::Cancelled)),
        StandInScreen::button("发送", finish(MessageComposeResult::Sent), true));
    std::string to;
    for (const auto& r : m_recipients) to += (to.empty() ? "" : "，") + r;
    sheet->addLine("收件人：", to);
    sheet->setBody(m_body);
    if (!canSendText()) sheet->setNote("此设备不能发送短信");
    sheet->setFrame(UIScreen::mainScreen()->bounds());
    setView(sheet);
}

std::optional<MessageComposeResult> MFMessageComposeViewController::automaticResult() {
    return g_messageAnswer.get();
}

void MFMessageComposeViewController::setAutomaticResult(
    std::optional<MessageComposeResult> result) {
    g_messageAnswer.set(result);
}

void MFMessageComposeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    g_messageAnswer.answerLater(*this);
}

std::vector<SentTextMessage> MFMessageComposeViewController::sentMessages() {
    return g_sentMessages.items();
}

void MFMessageComposeViewController::clearSentMessages() {
    g_sentMessages.clear();
}
