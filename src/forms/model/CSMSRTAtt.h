#pragma once
// The attribute of a text-message control: the recipient, two templates and a send
// condition. The message is composed from a template repeated for every row of the control's
// data source and one filled from the page's values; a menu step sends it through the
// system's composer, which this attribute also answers as delegate.
//
// Templates: the text is cut at every "$" and every "#"; the pieces at odd positions are keys
// replaced by their values, the others stay as written.
//
// Threads: sendMessage runs on a menu-step worker and waits until the composer, shown and
// finished on the main thread, reports; the two meet only under m_condition.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CDataSourceMessageOutputObj.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "CRowObj.h"
#include "Lock.h"
#include "MFMessageComposeViewController.h"
#include "OptionalMethods.h"

class CSMSRTAtt;
class CRichTextFrameAtt;
class UIViewController;

enum class CSMSRTAttDelegateOp { MessageContentChangeTo };

// Implemented by the live control that shows the message.
class CSMSRTAttDelegate : public OptionalMethods<CSMSRTAttDelegateOp> {
public:
    // On the main thread, with the new message.
    virtual void SMSRTAtt(CSMSRTAtt& /*attribute*/, const std::string& /*message*/) {}
};

class CSMSRTAtt : public CRichTextCtrlAtt, public MFMessageComposeViewControllerDelegate {
public:
    using KeyValue = std::function<std::string(const std::string& key)>;

    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CSMSRTAtt>();
    }
    std::string className() const override { return "CSMSRTAtt"; }

    // The template with each key replaced by the block's value; empty for no template.
    static std::string replaceParamInExp(const std::optional<std::string>& exp,
                                         const KeyValue& valueForKey);
    // A key's value is the first cell of the row with that column code; "" when none has it.
    static std::string replaceParamInExp(const std::optional<std::string>& exp,
                                         const std::shared_ptr<CRowObj>& row);
    // A key's value is the page's value for it; "" when the page has none.
    static std::string replaceParamInExp(const std::optional<std::string>& exp,
                                         const std::shared_ptr<CRichTextFrameAtt>& page);

    // Composes the message from the rows and the page; nothing without rows' output or page.
    void setMessageWithDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& output);
    // Shows the composer and waits until it closes: YES when the message was sent. NO at once
    // when no composer can be shown, and on the main thread (which must show it).
    bool sendMessage();
    // The composer's end (main thread): the result, then the waiting worker released.
    void messageComposeViewController(MFMessageComposeViewController& controller,
                                      MessageComposeResult result) override;

    // The recipient; the value type is ignored.
    void SetText(const std::optional<std::string>& text, int type) override;

    // The recipient, the control's value (guarded by the value lock).
    std::optional<std::string> m_szPhoneNumber() const;
    void setM_szPhoneNumber(std::optional<std::string> number);
    OBRIN_RT_FIELD(std::optional<std::string>, m_szBindContentForDS, setM_szBindContentForDS)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szBindContentForCtrl, setM_szBindContentForCtrl)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szSendMessageEffectiveExp,
                   setM_szSendMessageEffectiveExp)

    std::optional<std::string> m_szMessage() const;
    void setM_szMessage(std::optional<std::string> message);
    // The result of the last send.
    bool m_bSendMessageSuccess() const;

private:
    std::optional<std::string> m_phoneNumber;
    // Guards the message, the result and the finished flag.
    mutable Condition m_condition;
    std::optional<std::string> m_message;
    bool m_sendSuccess = false;
    // Set by the composer's end; lets an end that comes before the wait release it.
    bool m_finished = true;
    std::weak_ptr<UIViewController> m_rootViewController;
};
