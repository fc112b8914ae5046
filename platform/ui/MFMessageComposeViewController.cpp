#include "MFMessageComposeViewController.h"

#include "AutomaticAnswer.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_canSendText{true};
AutomaticAnswer<MessageComposeResult> g_automaticResult;

struct Outbox {
    std::mutex mutex;
    std::vector<SentTextMessage> sent;
};

Outbox& outbox() {
    static Outbox o;
    return o;
}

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
            std::lock_guard lock(outbox().mutex);
            outbox().sent.push_back(SentTextMessage{m_recipients, m_body});
        } else {
            result = MessageComposeResult::Failed;
        }
    }
    if (auto delegate = m_delegate.lock()) delegate->messageComposeViewController(*this, result);
}

std::optional<MessageComposeResult> MFMessageComposeViewController::automaticResult() {
    return g_automaticResult.get();
}

void MFMessageComposeViewController::setAutomaticResult(
    std::optional<MessageComposeResult> result) {
    g_automaticResult.set(result);
}

void MFMessageComposeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    g_automaticResult.answerLater(*this);
}

std::vector<SentTextMessage> MFMessageComposeViewController::sentMessages() {
    std::lock_guard lock(outbox().mutex);
    return outbox().sent;
}

void MFMessageComposeViewController::clearSentMessages() {
    std::lock_guard lock(outbox().mutex);
    outbox().sent.clear();
}
