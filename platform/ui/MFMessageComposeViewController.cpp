#include "MFMessageComposeViewController.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "AutomaticAnswer.h"
#include "Clock.h"
#include "FileManager.h"
#include "RecordedList.h"
#include "StandInScreen.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UIScreen.h"
#include "UITextView.h"

namespace {

// Starts true, so canSendText answers true until setCanSendText(false) is called.
std::atomic<bool> g_canSendText{true};
AutomaticAnswer<MessageComposeResult> g_messageAnswer;

// A message is added here only after its file was fully written; read and emptied through the
// static sentMessages and clearSentMessages.
RecordedList<SentTextMessage> g_sentMessages;

// Guards g_messagesFolder; an empty value means the default folder under the home directory.
std::mutex g_folderMutex;
std::string g_messagesFolder;

// Whether the text holds anything but spaces, tabs, line breaks and ideographic spaces.
bool isBlank(const std::string& text) {
    // Skips each whitespace byte and steps over the three-byte sequence whole (2 here plus the
    // loop's increment); any other byte ends the scan with false, so "" and " \n" give true and "
    // a" gives false.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (text.compare(i, 3, "\xE3\x80\x80") == 0) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// The clock's local date and time, as a file name takes it.
std::string sendingTime() {
    // The clock value is cast to time_t and broken into local time; the format yields 15
    // characters (date digits, a dash, time digits), well inside the 32-byte buffer.
    const std::time_t t = static_cast<std::time_t>(Clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Writes the message to a new file of the messages folder; false when it cannot.
bool keepMessage(const SentTextMessage& message) {
    namespace fs = std::filesystem;
    const fs::path folder = MFMessageComposeViewController::messagesFolder();
    std::error_code error;
    // An error is tolerated when the folder turns out to be a directory anyway; is_directory
    // reuses the same error code.
    fs::create_directories(folder, error);
    if (error && !fs::is_directory(folder, error)) return false;
    // File text: the label line with the recipients joined by the full-width separator, an empty
    // line, then the body and a closing newline.
    std::string text = "收件人：";
    for (size_t i = 0; i < message.recipients.size(); ++i)
        text += (i ? "，" : "") + message.recipients[i];
    text += "\n\n" + message.body + "\n";
    const std::string stamp = sendingTime();
    // Tries the bare stamp, then stamp-2 up to stamp-999; a name already taken moves on, any other
    // open failure gives up. Two messages in the same second become stamp.txt and stamp-2.txt.
    for (int n = 1; n < 1000; ++n) {
        const fs::path file = folder / (stamp + (n == 1 ? "" : "-" + std::to_string(n)) + ".txt");
        // Never over an earlier message: "x" fails when the name is taken.
        std::FILE* out = std::fopen(file.c_str(), "wbx");
        if (!out) {
            if (fs::exists(file, error)) continue;
            return false;
        }
        // A short write or a failed close removes the partial file and reports failure, so no
        // message is recorded without a complete file.
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        if (std::fclose(out) == 0 && written) return true;
        fs::remove(file, error);
        return false;
    }
    return false;
}

}  // namespace

// Hears the body field change.
class MFMessageComposeViewController::BodyWatch : public UITextViewDelegate {
public:
    explicit BodyWatch(MFMessageComposeViewController& owner) : m_owner(owner) {
        setResponds({UITextViewDelegateOp::DidChange});
    }
    void textViewDidChange(UITextView&) override { m_owner.bodyChanged(); }

private:
    // Plain reference to the controller that created this watcher in loadView.
    MFMessageComposeViewController& m_owner;
};

void MFMessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
    m_recipients = std::move(recipients);
    // Before loadView there is no button; loadView sets its state through bodyChanged.
    if (m_sendButton) m_sendButton->setEnabled(hasMessageToSend());
}

void MFMessageComposeViewController::setBody(std::string body) {
    m_body = std::move(body);
    if (m_bodyView) m_bodyView->setText(m_body);
    // Called directly after setText; it reads the field back, so m_body ends up as the field
    // stores it.
    bodyChanged();
}

void MFMessageComposeViewController::bodyChanged() {
    // Once the view is loaded the field is the source of the body; before that m_body stays as
    // set.
    if (m_bodyView) m_body = m_bodyView->text();
    // The placeholder hides for any non-empty body, but sending needs a non-blank one: a body of "
    // " hides the placeholder yet leaves the send button disabled.
    if (m_placeholder) m_placeholder->setHidden(!m_body.empty());
    if (m_sendButton) m_sendButton->setEnabled(hasMessageToSend());
}

bool MFMessageComposeViewController::hasMessageToSend() const {
    // The first non-blank recipient decides, and the answer then rests on the body alone; an empty
    // or all-blank list gives false.
    for (const auto& recipient : m_recipients)
        if (!isBlank(recipient)) return !isBlank(m_body);
    return false;
}

bool MFMessageComposeViewController::canSendText() {
    return g_canSendText;
}

void MFMessageComposeViewController::setCanSendText(bool can) {
    g_canSendText = can;
}

void MFMessageComposeViewController::finishWithResult(MessageComposeResult result) {
    if (m_bodyView && m_bodyView->isFirstResponder()) m_bodyView->resignFirstResponder();
    // Sent is checked again because callers may call this directly whatever the button state; the
    // conditions short-circuit, so no file is written when text cannot be sent or there is nothing
    // to send.
    if (result == MessageComposeResult::Sent) {
        SentTextMessage message{m_recipients, m_body};
        if (canSendText() && hasMessageToSend() && keepMessage(message)) {
            g_sentMessages.add(std::move(message));
        } else {
            result = MessageComposeResult::Failed;
        }
    }
    // With a delegate, dismissal is left to it; without one, the composer dismisses itself only
    // when presented and not already being dismissed.
    if (auto delegate = m_delegate.lock()) {
        delegate->messageComposeViewController(*this, result);
    } else if (presentingViewController() && !isBeingDismissed()) {
        dismissViewControllerAnimated(true);
    }
}

void MFMessageComposeViewController::loadView() {
    // Buttons hold only a weak reference; each tap locks it and does nothing when the controller
    // is gone or being dismissed.
    std::weak_ptr<Object> weak = weak_from_this();
    auto finish = [weak](MessageComposeResult result) {
        return [weak, result] {
            auto self = std::static_pointer_cast<MFMessageComposeViewController>(weak.lock());
            if (self && !self->isBeingDismissed()) self->finishWithResult(result);
        };
    };
    m_sendButton = StandInScreen::button("发送", finish(MessageComposeResult::Sent), true);
    auto sheet = std::make_shared<StandInScreen::Sheet>(
        "新信息", StandInScreen::button("取消", finish(MessageComposeResult::Cancelled)),
        m_sendButton);
    std::string to;
    // The recipients line is built once here, so setRecipients after loading changes only the
    // button state.
    for (const auto& r : m_recipients) to += (to.empty() ? "" : "，") + r;
    sheet->addLine("收件人：", to);
    m_bodyView = std::make_shared<UITextView>();
    m_bodyView->setFont(UIFont::systemFontOfSize(15));
    m_bodyView->setAccessibilityLabel("短信内容");
    m_bodyView->setText(m_body);
    m_bodyWatch = std::make_shared<BodyWatch>(*this);
    m_bodyView->setDelegate(m_bodyWatch);
    m_placeholder = StandInScreen::label("短信内容", 15, UIColor::lightGrayColor());
    // Placed at the text view's line padding and top inset, where typed text begins.
    m_placeholder->setFrame(
        CGRectMake(UITextView::kLineFragmentPadding, UITextView::kDefaultTextContainerInset.top,
                   200, UIFont::systemFontOfSize(15)->lineHeight()));
    m_bodyView->addSubview(m_placeholder);
    sheet->setBodyView(m_bodyView);
    if (!canSendText()) sheet->setNote("此设备不能发送短信");
    // Sets the placeholder and send button from the initial body.
    bodyChanged();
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
    // The composer opens ready for typing, as the platform's does; a scripted answer
    // finishes it instead.
    if (!automaticResult() && m_bodyView && !isBeingDismissed()) m_bodyView->becomeFirstResponder();
    // Runs on every appearance, whether or not an automatic result is set.
    g_messageAnswer.answerLater(*this);
}

std::string MFMessageComposeViewController::messagesFolder() {
    std::lock_guard lock(g_folderMutex);
    // The default is recomputed on each call from the home directory.
    if (!g_messagesFolder.empty()) return g_messagesFolder;
    return (std::filesystem::path(FileManager::homeDirectory()) / "Messages").string();
}

void MFMessageComposeViewController::setMessagesFolder(std::string folder) {
    std::lock_guard lock(g_folderMutex);
    g_messagesFolder = std::move(folder);
}

std::vector<SentTextMessage> MFMessageComposeViewController::sentMessages() {
    return g_sentMessages.items();
}

void MFMessageComposeViewController::clearSentMessages() {
    g_sentMessages.clear();
}
