#pragma once
// The mail composer: presented modally with recipients, subject, body and attachments;
// the user sends, saves or cancels and the delegate hears the result.
//
// A stand-in that records: whether the device can send mail is settable, the user's
// choice is made with finishWithResult, and sent mails are kept for tests to read.
// For scripted runs an automatic result can be set: every composer that appears then
// finishes by itself with it, on the main queue. Its screen: a bar "新邮件" with 取消 and
// 发送, the recipients, subject and attachments' names, and the body (HTML shown as its
// text), and a note when the device cannot send mail. When no delegate hears the result the
// composer dismisses itself.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIViewController.h"
#include "Value.h"

enum class MFMailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MFMailComposeViewController;

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeController(MFMailComposeViewController& controller,
                                       MFMailComposeResult result) = 0;
};

struct MailAttachment {
    Data data;
    std::string mimeType;
    std::string fileName;
};

struct SentMail {
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool isHTML = false;
    std::vector<MailAttachment> attachments;
};

class MFMailComposeViewController : public UIViewController {
public:
    std::string className() const override { return "MFMailComposeViewController"; }

    // True unless set.
    static bool canSendMail();
    static void setCanSendMail(bool can);

    void setToRecipients(std::vector<std::string> recipients) {
        m_mail.toRecipients = std::move(recipients);
    }
    void setSubject(std::string subject) { m_mail.subject = std::move(subject); }
    void setMessageBody(std::string body, bool isHTML) {
        m_mail.body = std::move(body);
        m_mail.isHTML = isHTML;
    }
    void addAttachmentData(Data data, std::string mimeType, std::string fileName) {
        m_mail.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    }
    const SentMail& mail() const { return m_mail; }

    const std::weak_ptr<MFMailComposeViewControllerDelegate>& mailComposeDelegate() const {
        return m_delegate;
    }
    void setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate> d) {
        m_delegate = std::move(d);
    }

    // The user's choice: a sent mail is recorded when the device can send mail (otherwise
    // the result is Failed), then the delegate hears the result.
    void finishWithResult(MFMailComposeResult result);

    // The result composers answer with by themselves once they appear; none: they wait.
    static std::optional<MFMailComposeResult> automaticResult();
    static void setAutomaticResult(std::optional<MFMailComposeResult> result);
    void viewDidAppear(bool animated) override;
    void loadView() override;

    static std::vector<SentMail> sentMails();
    static void clearSentMails();

private:
    SentMail m_mail;
    std::weak_ptr<MFMailComposeViewControllerDelegate> m_delegate;
};
