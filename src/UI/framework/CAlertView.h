#pragma once
// Asking the user through the platform's alert, from any thread.
//
// - UIAlertViewExtend: an error, a notice, a question or a titled message, shown on the
//   main thread; the caller never waits.
// - CAlertView: the main-thread variant shows an alert and returns at once, telling its
//   delegate the answer; the blocking variant lets a worker thread show an alert and sleep
//   until the user has answered, then read the index of the button that closed it.
// - CAlertView_: reports the answer to a block on the main thread.
//
// Button indexes follow the platform's alert: a cancel button is 0 and the others follow
// from 1; without one the others count from 0. A CAlertView keeps itself alive while its
// alert shows, so nobody has to hold it until the answer is in.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Lock.h"
#include "OptionalMethods.h"
#include "UIAlertView.h"
#include "Value.h"

class CAlertView;

class UIAlertViewExtend {
public:
    // "错误" with the message and "确定" (0).
    static void showErrorMsg(const std::string& message);
    // "提示" with the message and "确定" (0).
    static void showInfoMsg(const std::string& message);
    // "询问" with the message; "取消" (0) and "确定" (1) answer the delegate.
    static void showAskMsg(const std::string& message,
                           const std::weak_ptr<UIAlertViewDelegate>& delegate);
    // The title and the message with "确定" (0).
    static void showMessageWithTitle(const std::string& title, const std::string& message);
};

enum class CAlertViewDelegateOp { DidDismissWithButtonIndex, ClickedButtonAtIndex };

class CAlertViewDelegate : public OptionalMethods<CAlertViewDelegateOp> {
public:
    // On the main thread after the alert has closed.
    virtual void AlertViewDidDismissWithButtonIndex(CAlertView& /*alert*/, int /*index*/) {}
    // Declared for delegates that answer it; never sent.
    virtual void AlertViewClickedbuttonatindex(CAlertView& /*alert*/, int /*index*/) {}
};

class CAlertView : public Object, public UIAlertViewDelegate {
public:
    // The answer given to a block when nobody could be asked (a blocking question on the
    // main thread); callers treat it as cancel.
    static constexpr int kNoAnswer = -1;
    using ClickIndex = std::function<void(int index)>;

    CAlertView();
    ~CAlertView() override;
    std::string className() const override { return "CAlertView"; }

    // Main thread only: shows the alert with this object as its delegate (and keeps the
    // object alive until the alert has closed).
    void initWithTitle(const std::string& title, const std::string& message,
                       const std::string& cancelButtonTitle,
                       const std::vector<std::string>& otherButtonTitles);

    // The blocking variant, from a worker thread: shows the alert on the main thread and
    // returns once the user has answered. None on the main thread (nothing is shown).
    static std::shared_ptr<CAlertView> initWithSuspendThreadAlertView(
        const std::string& title, const std::string& message,
        const std::weak_ptr<CAlertViewDelegate>& delegate, const std::string& cancelButtonTitle,
        const std::vector<std::string>& otherButtonTitles);
    // The main-thread variant: shows the alert and returns at once; the delegate hears the
    // answer. None off the main thread (nothing is shown).
    static std::shared_ptr<CAlertView> initWithAlertView(
        const std::string& title, const std::string& message,
        const std::weak_ptr<CAlertViewDelegate>& delegate, const std::string& cancelButtonTitle,
        const std::vector<std::string>& otherButtonTitles);

    // The index of the button that closed the alert; 0 until then.
    int ButtonClickIndex() const { return m_nClickindex.load(); }
    // Closes the alert with the index as the answer (main thread).
    void DismissWithClickedButtonIndex(int index);
    // The alert shown; the delegate's alertView(alert, index) stays callable beside it.
    const std::shared_ptr<UIAlertView>& alertView() const { return m_alertview; }
    using UIAlertViewDelegate::alertView;
    const std::weak_ptr<CAlertViewDelegate>& delegate() const { return m_delegate; }

    // --- Class operations: the answer goes to a block --------------------------------------
    // Main thread only: shows the alert and returns; the block runs on the main thread after
    // the alert has gone.
    static void InitWithAlertView(const std::string& title, const std::string& message,
                                  const std::string& cancelButtonTitle,
                                  const std::vector<std::string>& otherButtonTitles,
                                  ClickIndex clickIndex);
    // Blocks the calling worker thread until the answer is in, then calls the block on it.
    // On the main thread nothing is shown and the block hears kNoAnswer at once.
    static void InitWithSuspendThreadAlertView(const std::string& title, const std::string& message,
                                               const std::string& cancelButtonTitle,
                                               const std::vector<std::string>& otherButtonTitles,
                                               const ClickIndex& clickIndex);
    // The previous on a worker of the global queue; returns at once.
    static void InitWithThreadAlertView(const std::string& title, const std::string& message,
                                        const std::string& cancelButtonTitle,
                                        const std::vector<std::string>& otherButtonTitles,
                                        ClickIndex clickIndex);

    // The dismissal handling: the answer is stored, the delegate told, a waiting thread
    // woken and the object's hold on itself given up.
    void alertViewDidDismiss(UIAlertView& alert, long buttonIndex) override;

    // Tests: runs on the waiting thread after the alert was posted and before the wait.
    static void setBeforeWaitHookForTesting(std::function<void()> hook);

protected:
    std::weak_ptr<CAlertView> weakSelf() {
        return std::static_pointer_cast<CAlertView>(shared_from_this());
    }
    void setDelegate(std::weak_ptr<CAlertViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

private:
    // Sleeps until the dismissal handling has run (with the condition's lock).
    void waitForAnswer();

    std::shared_ptr<UIAlertView> m_alertview;
    // Only in the blocking variant.
    std::unique_ptr<Condition> m_condition;
    std::atomic<int> m_nClickindex{0};
    std::weak_ptr<CAlertViewDelegate> m_delegate;
    // Guarded by m_condition: the alert has closed and the answer is stored.
    bool m_answered = false;
    // The object's hold on itself while its alert shows.
    std::shared_ptr<CAlertView> m_selfHold;
};

// A CAlertView that reports the answer to a block on the main thread.
class CAlertView_ : public CAlertView, public CAlertViewDelegate {
public:
    CAlertView_();
    std::string className() const override { return "CAlertView_"; }

    // The main-thread variant with itself as delegate, keeping the block. None off the main
    // thread (nothing is shown, no block kept).
    static std::shared_ptr<CAlertView_> initWithAlertView(
        const std::string& title, const std::string& message, ClickIndex clickBlock,
        const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

    void AlertViewDidDismissWithButtonIndex(CAlertView& alert, int index) override;

private:
    ClickIndex m_clickblock;
};
