#pragma once
// The SMS composer: presented modally with recipients and a body; the user sends or
// cancels and the delegate hears the result (the presenter dismisses the composer).
//
// A stand-in that records: whether the device can send text is settable, the user's
// choice is made with finishWithResult, and sent messages are kept for tests to read.
// For scripted runs an automatic result can be set: every composer that appears then
// finishes by itself with it, on the main queue. Its screen: a bar "新信息" with 取消 and
// 发送, the recipients and the body, and a note when the device cannot send text. When no
// delegate hears the result the composer dismisses itself.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIViewController.h"

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MFMessageComposeViewController;

// Required: sent without asking.
class MFMessageComposeViewControllerDelegate {
public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewController(MFMessageComposeViewController& controller,
                                              MessageComposeResult result) = 0;
};

struct SentTextMessage {
    std::vector<std::string> recipients;
    std::string body;
};

class MFMessageComposeViewController : public UIViewController {
public:
    std::string className() const override { return "MFMessageComposeViewController"; }

    // Whether the device can send text messages; true unless set.
    static bool canSendText();
    static void setCanSendText(bool can);

    const std::vector<std::string>& recipients() const { return m_recipients; }
    void setRecipients(std::vector<std::string> recipients) {
        m_recipients = std::move(recipients);
    }
    const std::string& body() const { return m_body; }
    void setBody(std::string body) { m_body = std::move(body); }
    const std::weak_ptr<MFMessageComposeViewControllerDelegate>& messageComposeDelegate() const {
        return m_delegate;
    }
    void setMessageComposeDelegate(std::weak_ptr<MFMessageComposeViewControllerDelegate> d) {
        m_delegate = std::move(d);
    }

    // The user's choice: a sent message is recorded (when the device can send text;
    // otherwise the result is Failed), then the delegate hears the result.
    void finishWithResult(MessageComposeResult result);

    // The result composers answer with by themselves once they appear; none: they wait.
    static std::optional<MessageComposeResult> automaticResult();
    static void setAutomaticResult(std::optional<MessageComposeResult> result);
    void viewDidAppear(bool animated) override;
    void loadView() override;

    // Messages sent since the last clear.
    static std::vector<SentTextMessage> sentMessages();
    static void clearSentMessages();

private:
    std::vector<std::string> m_recipients;
    std::string m_body;
    std::weak_ptr<MFMessageComposeViewControllerDelegate> m_delegate;
};
