#pragma once
// The SMS composer: presented modally with recipients and a body; the user sends or
// cancels and the delegate hears the result (the presenter dismisses the composer).
//
// A stand-in that records: whether the device can send text is settable, the user's
// choice is made with finishWithResult, and sent messages are kept for tests to read. Each
// sent message is also written, as a small UTF-8 text file (a line "收件人：" with the
// recipients, an empty line, the body), to the messages folder (default $OBRIN_HOME/Messages),
// where a person can read it; a message that cannot be written there is not sent.
// For scripted runs an automatic result can be set: every composer that appears then
// finishes by itself with it, on the main queue. Its screen: a bar "新信息" with 取消 and
// 发送, the recipients, the body in a field the user types in (grey "短信内容" while it is
// empty), and a note when the device cannot send text. 发送 takes taps only while there is a
// message to send: a recipient and a body that is not blank. When no delegate hears the
// result the composer dismisses itself.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIViewController.h"

class UIButton;
class UILabel;
class UITextView;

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
    void setRecipients(std::vector<std::string> recipients);
    // The body as it stands: what was set, then what the user typed.
    const std::string& body() const { return m_body; }
    void setBody(std::string body);
    const std::weak_ptr<MFMessageComposeViewControllerDelegate>& messageComposeDelegate() const {
        return m_delegate;
    }
    void setMessageComposeDelegate(std::weak_ptr<MFMessageComposeViewControllerDelegate> d) {
        m_delegate = std::move(d);
    }

    // Whether there is a message to send: a recipient and a body that is not blank.
    bool hasMessageToSend() const;

    // The user's choice: a sent message is written to the messages folder and recorded, then
    // the delegate hears the result. Sent becomes Failed, and nothing is recorded, when the
    // device cannot send text, there is no message to send (the platform's send key cannot
    // be pressed then) or the message cannot be written.
    void finishWithResult(MessageComposeResult result);

    // The result composers answer with by themselves once they appear; none: they wait.
    static std::optional<MessageComposeResult> automaticResult();
    static void setAutomaticResult(std::optional<MessageComposeResult> result);
    void viewDidAppear(bool animated) override;
    void loadView() override;

    // $OBRIN_HOME/Messages unless set; an empty text restores the default. Made when the
    // first message is written. Files are named by the clock's local date and time of
    // sending ("20260105-093000.txt", then "20260105-093000-2.txt", …).
    static std::string messagesFolder();
    static void setMessagesFolder(std::string folder);

    // Messages sent since the last clear.
    static std::vector<SentTextMessage> sentMessages();
    static void clearSentMessages();

    // The body field and the send button once the view is loaded (tests and hosts type in
    // it and tap them).
    UITextView* bodyView() const { return m_bodyView.get(); }
    UIButton* sendButton() const { return m_sendButton.get(); }

private:
    class BodyWatch;
    void bodyChanged();

    std::vector<std::string> m_recipients;
    std::string m_body;
    std::weak_ptr<MFMessageComposeViewControllerDelegate> m_delegate;
    std::shared_ptr<UITextView> m_bodyView;
    std::shared_ptr<UILabel> m_placeholder;
    std::shared_ptr<UIButton> m_sendButton;
    std::shared_ptr<BodyWatch> m_bodyWatch;
};
