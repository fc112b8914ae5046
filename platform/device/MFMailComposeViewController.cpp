#include "MFMailComposeViewController.h"

#include "AutomaticAnswer.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> g_canSend{true};
std::mutex g_mutex;
std::vector<SentMail> g_sent;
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
            std::lock_guard lock(g_mutex);
            g_sent.push_back(m_mail);
        } else {
            // Reporting a mail as sent that never left would lose it silently.
            result = MFMailComposeResult::Failed;
        }
    }
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock()) delegate->mailComposeController(*this, result);
}

std::vector<SentMail> MFMailComposeViewController::sentMails() {
    std::lock_guard lock(g_mutex);
    return g_sent;
}

void MFMailComposeViewController::clearSentMails() {
    std::lock_guard lock(g_mutex);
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
