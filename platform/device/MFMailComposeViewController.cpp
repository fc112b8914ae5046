#include "MFMailComposeViewController.h"

#include <atomic>

#include "AutomaticAnswer.h"
#include "RecordedList.h"

namespace {
std::atomic<bool> g_canSend{true};
RecordedList<SentMail> g_sent;
AutomaticAnswer<MFMailComposeResult> g_automaticResult;
}  // namespace

bool MFMailComposeViewController::canSendMail() {
    return g_canSend;
}
void MFMailComposeViewController::setCanSendMail(bool can) {
    g_canSend = can;
}

void MFMailComposeViewController::finishWithResult(MFMailComposeResult result) {
    if (result == MFMailComposeResult::Sent) {
        if (canSendMail()) {
            g_sent.add(m_mail);
        } else {
            // Reporting a mail as sent that never left would lose it silently.
            result = MFMailComposeResult::Failed;
        }
    }
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock()) delegate->mailComposeController(*this, result);
}

std::vector<SentMail> MFMailComposeViewController::sentMails() {
    return g_sent.items();
}

void MFMailComposeViewController::clearSentMails() {
    g_sent.clear();
}

std::optional<MFMailComposeResult> MFMailComposeViewController::automaticResult() {
    return g_automaticResult.get();
}

void MFMailComposeViewController::setAutomaticResult(std::optional<MFMailComposeResult> result) {
    g_automaticResult.set(result);
}

void MFMailComposeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    g_automaticResult.answerLater(*this);
}
