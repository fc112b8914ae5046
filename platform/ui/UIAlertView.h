#pragma once
// The alert: a title, a message and buttons over everything; the user taps a button and
// the alert goes.
//
// Button indexes: the cancel button is 0 when there is one and the other buttons follow from
// 1; without a cancel button the others count from 0. Buttons added later take the next
// index.
//
// A stand-in that records: showing puts the alert at the back of the queue of visible
// alerts (`visibleAlerts`) and in the record of every alert shown (`shownAlerts`); a test
// answers one with `tapButtonAtIndex` (or `answerVisibleAlert`), as the user would. The
// delegate hears clicked, will-dismiss and, once the alert has left the queue,
// did-dismiss; a completion block set on the alert runs after did-dismiss.
//
// A worker thread may ask a question and wait for its answer (`runBlocking`): the alert is
// shown on the main thread and the worker sleeps until somebody answers it, or at once when
// an automatic answer is set (`setAutomaticAnswer`). All else happens on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OptionalMethods.h"
#include "UIView.h"

class UIAlertView;

enum class UIAlertViewDelegateOp { ClickedButton, WillDismiss, DidDismiss, Cancel };

class UIAlertViewDelegate : public OptionalMethods<UIAlertViewDelegateOp> {
public:
    virtual void alertView(UIAlertView& /*alert*/, long /*clickedButtonIndex*/) {}
    virtual void alertViewWillDismiss(UIAlertView& /*alert*/, long /*buttonIndex*/) {}
    virtual void alertViewDidDismiss(UIAlertView& /*alert*/, long /*buttonIndex*/) {}
    virtual void alertViewCancel(UIAlertView& /*alert*/) {}
};

class UIAlertView : public UIView {
public:
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    ~UIAlertView() override;

    std::string className() const override { return "UIAlertView"; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }
    const std::weak_ptr<UIAlertViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> d) { m_delegate = std::move(d); }

    long numberOfButtons() const { return static_cast<long>(m_buttons.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(long index) const;
    // Answers the new button's index.
    long addButtonWithTitle(std::string title);
    // -1 when there is none.
    long cancelButtonIndex() const { return m_cancelIndex; }
    long firstOtherButtonIndex() const { return m_firstOtherIndex; }

    // Runs after did-dismiss with the button index (a block-based alert).
    void setCompletion(std::function<void(long buttonIndex)> completion) {
        m_completion = std::move(completion);
    }
    // Shows the alert (again while shown: nothing).
    void show();
    bool isVisible() const { return m_visible; }
    // The user tapped a button: clicked, then the dismissal. Ignored when the alert is not
    // shown or the index is out of range.
    void tapButtonAtIndex(long index);
    // Dismisses as the code asks: no click is reported. Any index is passed on as given (an
    // alert without buttons is dismissed with 0).
    void dismissWithClickedButtonIndex(long index, bool animated);

    // --- The record (main thread) ----------------------------------------------------
    // Visible alerts, oldest first.
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();
    // Every alert shown since the last reset, in the order shown.
    static std::vector<std::shared_ptr<UIAlertView>> shownAlerts();
    // Taps a button of the visible alert at the queue position; false when there is none
    // or the button does not exist.
    static bool answerVisibleAlert(size_t position, long buttonIndex);
    // Forgets the record and dismisses nothing: visible alerts stay visible but leave the
    // queue. Also clears the automatic answer.
    static void resetRecord();

    // --- Blocking questions ------------------------------------------------------------
    // Answers blocking alerts at once with the index (none: wait for an answer).
    static void setAutomaticAnswer(std::optional<long> buttonIndex);
    // Shows the alert on the main thread and answers the tapped button index. From a worker
    // thread it sleeps until the alert is answered; on the main thread it runs the main loop
    // until then (answering -1, and taking the alert down, when its clock ran an hour without
    // an answer). An alert let go of unanswered (resetRecord) answers -1.
    static long runBlocking(std::string title, std::string message, std::string cancelButtonTitle,
                            std::vector<std::string> otherButtonTitles);

private:
    std::string m_title;
    std::string m_message;
    std::weak_ptr<UIAlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttons;
    long m_cancelIndex = -1;
    long m_firstOtherIndex = -1;
    bool m_visible = false;
    // Between will-dismiss and leaving the screen: a second dismissal is ignored.
    bool m_dismissing = false;
    std::function<void(long)> m_completion;
};
