/*
 * Stands in for the mail composer. The setters fill m_mail. loadView shows the mail on a sheet
 * whose two buttons call finishWithResult, and viewDidAppear lets the automatic answer finish the
 * composer without a tap. finishWithResult records sent mails in a shared list and then tells the
 * delegate, or dismisses the composer when no delegate is left. The send switch, the sent list and
 * the automatic answer are globals shared by every composer.
 */
#include "MFMailComposeViewController.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "AutomaticAnswer.h"
#include "RecordedList.h"
#include "StandInScreen.h"
#include "UIScreen.h"

namespace {
// Starts true, so composers can send until setCanSendMail(false) is called.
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
    // Keeps the composer alive while the delegate runs, because a delegate that dismisses it may
    // drop the last other reference.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock()) {
        delegate->mailComposeController(*this, result);
    } else if (presentingViewController() && !isBeingDismissed()) {
        dismissViewControllerAnimated(true);
    }
}

namespace {

// The text of an HTML body: tags dropped, line and paragraph ends kept, the common entities
// read.
std::string mailBodyText(const std::string& html) {
    std::string out;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            const size_t end = html.find('>', i);
            // An unclosed '<' ends the text there, and everything after it is dropped.
            if (end == std::string::npos) break;
            std::string tag = html.substr(i + 1, end - i - 1);
            for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The prefix test matches <br>, <br/> and <br /> alike. For example,
            // "a&lt;b<BR/>c</p>" becomes "a<b\nc\n".
            if (tag.rfind("br", 0) == 0 || tag == "/p" || tag == "/div" || tag == "/tr")
                out += '\n';
            i = end;
            continue;
        }
        if (html[i] == '&') {
            static const std::pair<const char*, const char*> kEntities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}};
            bool read = false;
            for (const auto& [entity, text] : kEntities) {
                if (html.compare(i, std::strlen(entity), entity) == 0) {
                    out += text;
                    // Steps one short of the entity's length, because the loop's ++i then moves
                    // past its last character.
                    i += std::strlen(entity) - 1;
                    read = true;
                    break;
                }
            }
            // An '&' that starts no known entity falls through and is copied as it is.
            if (read) continue;
        }
        out += html[i];
    }
    return out;
}

}  // namespace

void MFMailComposeViewController::loadView() {
    // The buttons hold only a weak reference: the sheet is owned through this controller, and a
    // strong reference would keep both alive.
    std::weak_ptr<Object> weak = weak_from_this();
    auto finish = [weak](MFMailComposeResult result) {
        return [weak, result] {
            auto self = std::static_pointer_cast<MFMailComposeViewController>(weak.lock());
            // Once dismissal has begun, a tap does nothing, so the result is not reported twice.
            if (self && !self->isBeingDismissed()) self->finishWithResult(result);
        };
    };
    auto sheet = std::make_shared<StandInScreen::Sheet>(
        "新邮件", StandInScreen::button("取消", finish(MFMailComposeResult::Cancelled)),
        StandInScreen::button("发送", finish(MFMailComposeResult::Sent), true));
    std::string to;
    // Recipients are joined with a full-width comma: {a, b} gives "a，b".
    for (const auto& r : m_mail.toRecipients) to += (to.empty() ? "" : "，") + r;
    sheet->addLine("收件人：", to);
    sheet->addLine("主题：", m_mail.subject);
    if (!m_mail.attachments.empty()) {
        std::string names;
        for (const auto& a : m_mail.attachments)
            names += (names.empty() ? "" : "，") + a.fileName + "（" +
                     std::to_string(a.data.size()) + " 字节）";
        sheet->addLine("附件：", names);
    }
    sheet->setBody(m_mail.isHTML ? mailBodyText(m_mail.body) : m_mail.body);
    if (!canSendMail()) sheet->setNote("此设备没有设置邮件账户，不能发送邮件");
    sheet->setFrame(UIScreen::mainScreen()->bounds());
    setView(sheet);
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
    // Runs after the base class, then hands this composer to g_mailAnswer, which may finish it
    // with the set automatic result.
    g_mailAnswer.answerLater(*this);
}
