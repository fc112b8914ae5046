#include "MFMessageComposeViewController.h"

#include <atomic>

#include "AutomaticAnswer.h"
#include "RecordedList.h"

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
    if (auto delegate = m_delegate.lock()) delegate->messageComposeViewController(*this, result);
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
