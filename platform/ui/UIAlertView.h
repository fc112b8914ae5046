#pragma once
// The alert: a title, a message and buttons over everything; the user taps a button and
// the alert goes.
//
// Button indexes: the cancel button is 0 when there is one and the other buttons follow from
// 1; without a cancel button the others count from 0. Buttons added later take the next
// index.
//
// Showing puts the alert at the back of the queue of visible alerts (`visibleAlerts`) and
// in the record of every alert shown (`shownAlerts`). The front alert of the queue is on
// screen: in a window of its own at UIWindowLevelAlert (above the application's windows
// and the keyboard's), never the key window, so the application's main window stays what
// it was. The alert view fills that window with a dim backdrop and shows a white box in the
// middle: the title, the message and the buttons (two side by side, else one per row with
// the cancel button last). When the front alert goes, the next one shows; when none is
// left, the window goes. A touch on a button answers as `tapButtonAtIndex` does; tests may
// also answer with `tapButtonAtIndex` (or `answerVisibleAlert`). The delegate hears
// clicked, will-dismiss and, once the alert has left the queue, did-dismiss; a completion
// block set on the alert runs after did-dismiss.
//
// A worker thread may ask a question and wait for its answer (`runBlocking`): the alert is
// shown on the main thread and the worker sleeps until somebody answers it, or at once when
// an automatic answer is set (`setAutomaticAnswer`). All else happens on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OptionalMethods.h"
#include "UIView.h"

class UIAlertView;
class UIButton;
class UILabel;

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
    void setTitle(std::string title);
    const std::string& message() const { return m_message; }
    void setMessage(std::string message);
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

    // Places the box and its contents for the present bounds.
    void layoutSubviews() override;

private:
    // Puts the front alert of the queue in the alert window, or takes the window down when
    // the queue is empty.
    static void showFrontAlert();
    // Makes the box, labels and buttons anew from the title, message and buttons.
    void buildContent();
    void placeContent();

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
    // The look, made when the alert comes on screen.
    std::shared_ptr<UIView> m_box;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_messageLabel;
    // In the order they are laid out, with the index each answers.
    std::vector<std::pair<long, std::shared_ptr<UIButton>>> m_buttonViews;
    std::vector<std::shared_ptr<UIView>> m_separators;
};
