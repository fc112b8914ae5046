/*
 * Builds a text-message attribute's body by putting row or page values in place of the parameters
 * in its bound texts, tells the live control of the new body on the main thread, and sends the
 * message through the system composer. sendMessage runs on a worker: it stores the root screen and
 * body under m_condition, asks the main thread to show the composer, then waits on m_condition
 * until m_finished is set. m_finished is set either when the composer cannot be shown or when a
 * finished composer has been dismissed, and m_sendSuccess then says whether the message went out.
 */
#include "CSMSRTAtt.h"

#include "CDispatchHelpers.h"
#include "CRichTextFrameAtt.h"
#include "CViewBaseViewController.h"
#include "ConsoleLog.h"
#include "Dispatch.h"

std::string CSMSRTAtt::replaceParamInExp(const std::optional<std::string>& exp,
                                         const KeyValue& valueForKey) {
    // The text is cut at every '$' or '#', and the two marks are interchangeable. Pieces at odd
    // positions are keys, and the rest are copied. For example, "Hi $name$!" gives "Hi ", then
    // valueForKey("name"), then "!". A nil or empty text gives "".
    std::string out;
    if (!exp || exp->empty()) return out;
    std::string piece;
    size_t position = 0;
    auto flush = [&] {
        // Without valueForKey, keys stay as plain text with their marks removed.
        out += (position % 2 == 1 && valueForKey) ? valueForKey(piece) : piece;
        piece.clear();
        ++position;
    };
    for (char c : *exp) {
        if (c == '$' || c == '#') {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    // Emits the trailing piece, so an unclosed mark still makes a key: "a$b" gives "a" followed by
    // the value of "b".
    flush();
    return out;
}

std::string CSMSRTAtt::replaceParamInExp(const std::optional<std::string>& exp,
                                         const std::shared_ptr<CRowObj>& row) {
    return replaceParamInExp(exp, [&](const std::string& key) -> std::string {
        if (!row || !row->arRow()) return "";
        // The first cell whose item code equals the key gives its item name. A missing row, or no
        // matching cell, gives "".
        for (const auto& cell : *row->arRow()) {
            if (cell && cell->szItemcode() && *cell->szItemcode() == key)
                return cell->szItemname().value_or("");
        }
        return "";
    });
}

std::string CSMSRTAtt::replaceParamInExp(const std::optional<std::string>& exp,
                                         const std::shared_ptr<CRichTextFrameAtt>& page) {
    return replaceParamInExp(exp, [&](const std::string& key) -> std::string {
        return page ? page->GetValueFromKey(key, 0).value_or("") : "";
    });
}

void CSMSRTAtt::setMessageWithDataSource(
    const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    auto page = m_frameatt();
    if (!output || !page) return;
    std::string message;
    // Each output row adds one line from the data-source text, ended by ";\n", and the page text
    // follows. Two rows give "r1;\nr2;\n" followed by the page part.
    if (output->arOutput()) {
        for (const auto& row : *output->arOutput())
            message += replaceParamInExp(m_szBindContentForDS(), row) + ";\n";
    }
    message += replaceParamInExp(m_szBindContentForCtrl(), page);
    setM_szMessage(message);
    auto control = std::dynamic_pointer_cast<CSMSRTAttDelegate>(m_rtctrl());
    // The body is stored even when no control is told of it.
    if (!control || !control->responds(CSMSRTAttDelegateOp::MessageContentChangeTo)) return;
    auto self = std::static_pointer_cast<CSMSRTAtt>(shared_from_this());
    DispatchQueue::main()->async([self, control, message] { control->SMSRTAtt(*self, message); });
}

bool CSMSRTAtt::sendMessage() {
    if (isMainThread()) {
        // The main thread has to show the composer: waiting there would never end.
        ConsoleLog::format("a text message cannot be sent from the main thread");
        return false;
    }
    if (!MFMessageComposeViewController::canSendText()) return false;
    // The windows and their root screens belong to the main thread; this runs on a step's
    // worker.
    std::shared_ptr<UIViewController> root;
    dispatchMainThread(true, [&] { root = CViewBaseViewController::getRootViewController(); });
    if (!root) return false;
    const std::string phone = m_szPhoneNumber().value_or("");
    std::string body;
    {
        // State is reset before the main thread is asked to act, so a finished flag left from an
        // earlier send cannot end this wait at once.
        LockGuard<Condition> guard(m_condition);
        m_finished = false;
        m_sendSuccess = false;
        // The delegate callback reads this root to dismiss the composer; lock() there yields nil
        // once it is gone.
        m_rootViewController = root;
        body = m_message.value_or("");
    }
    auto self = std::static_pointer_cast<CSMSRTAtt>(shared_from_this());
    DispatchQueue::main()->async([self, root, phone, body] {
        // A composer that is not shown never answers: the worker goes on with NO.
        const auto notShown = [self] {
            LockGuard<Condition> guard(self->m_condition);
            self->m_sendSuccess = false;
            self->m_finished = true;
            self->m_condition.signal();
        };
        // Checked again because the main thread runs this later.
        if (!MFMessageComposeViewController::canSendText()) {
            notShown();
            return;
        }
        auto composer = std::make_shared<MFMessageComposeViewController>();
        // The result arrives in messageComposeViewController on this attribute.
        composer->setMessageComposeDelegate(self);
        composer->setRecipients({phone});
        composer->setBody(body);
        root->presentViewController(composer, true);
        // A root that already shows another screen refuses to show a second one.
        if (root->presentedViewController() != composer) {
            ConsoleLog::format("the message composer could not be shown");
            notShown();
        }
    });
    LockGuard<Condition> guard(m_condition);
    while (!m_finished) m_condition.wait();
    return m_sendSuccess;
}

void CSMSRTAtt::messageComposeViewController(MFMessageComposeViewController& /*controller*/,
                                             MessageComposeResult result) {
    std::shared_ptr<UIViewController> root;
    {
        LockGuard<Condition> guard(m_condition);
        root = m_rootViewController.lock();
        // Any result other than Sent counts as a failure.
        m_sendSuccess = result == MessageComposeResult::Sent;
    }
    auto self = std::static_pointer_cast<CSMSRTAtt>(shared_from_this());
    // The worker goes on once the composer has gone, so that the next message's composer is
    // not presented while this one is still leaving.
    auto release = [self] {
        LockGuard<Condition> guard(self->m_condition);
        self->m_finished = true;
        self->m_condition.signal();
    };
    // With no root, or nothing shown on it, the worker is released at once rather than waiting for
    // a dismissal.
    if (root && root->presentedViewController()) {
        root->dismissViewControllerAnimated(true, release);
    } else {
        release();
    }
}

// The text becomes the phone number; the type is ignored.
void CSMSRTAtt::SetText(const std::optional<std::string>& text, int /*type*/) {
    setM_szPhoneNumber(text);
}

std::optional<std::string> CSMSRTAtt::m_szPhoneNumber() const {
    // The phone number is guarded by valueMutex, while the body and the send state share
    // m_condition with the waiting worker.
    std::lock_guard lock(valueMutex());
    return m_phoneNumber;
}

void CSMSRTAtt::setM_szPhoneNumber(std::optional<std::string> number) {
    std::lock_guard lock(valueMutex());
    m_phoneNumber = std::move(number);
}

std::optional<std::string> CSMSRTAtt::m_szMessage() const {
    LockGuard<Condition> guard(m_condition);
    return m_message;
}

void CSMSRTAtt::setM_szMessage(std::optional<std::string> message) {
    LockGuard<Condition> guard(m_condition);
    m_message = std::move(message);
}

bool CSMSRTAtt::m_bSendMessageSuccess() const {
    LockGuard<Condition> guard(m_condition);
    return m_sendSuccess;
}
