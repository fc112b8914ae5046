#include "MFMailComposeViewController.h"

#include <atomic>

#include "AutomaticAnswer.h"
#include "RecordedList.h"

namespace {
std::atomic<bool> g_canSend{true};
RecordedList<SentMail> g_sentMails;
AutomaticAnswer<MFMailComposeResult> g_mailAnswer;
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
            g_sentMails.add(m_mail);
        } else {
            // Reporting a mail as sent that never left would lose it silently.
            result = MFMailComposeResult::Failed;
        }
    }
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock()) delegate->mailComposeController(*this, result);
}

std::vector<SentMail> MFMailComposeViewController::sentMails() {
    return g_sentMails.items();
}

void MFMailComposeViewController::clearSentMails() {
    g_sentMails.clear();
}

std::optional<MFMailComposeResult> MFMailComposeViewController::automaticResult() {
    return g_mailAnswer.get();
}

void MFMailComposeViewController::setAutomaticResult(std::optional<MFMailComposeResult> result) {
    g_mailAnswer.set(result);
}

void MFMailComposeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    g_mailAnswer.answerLater(*this);
}
