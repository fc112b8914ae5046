/*
 * Shows the platform's alerts either without waiting or as a question whose answer comes back
 * later. The quick messages post a new UIAlertView to the main thread and keep nothing. A
 * CAlertView makes itself the alert's delegate in initWithTitle and holds a shared pointer to
 * itself until alertViewDidDismiss runs. That handler stores the index, tells the delegate and, in
 * the blocking variant, sets a flag and signals the condition that a worker thread sleeps on. The
 * block-style class operations build on these: CAlertView_ for the main thread, a wait followed by
 * the block for workers, and a global-queue worker for the threaded form.
 */
#include "CAlertView.h"

#include <mutex>

#include "CDispatchHelpers.h"
#include "CWriteLog.h"

namespace {

constexpr const char* kOK = "确定";
constexpr const char* kCancel = "取消";

// The arguments are taken by value and copied into the lambda, so they stay valid until the main
// thread runs it, after this call has returned.
void showOnMainThread(std::string title, std::string message,
                      std::weak_ptr<UIAlertViewDelegate> delegate, std::string cancel,
                      std::vector<std::string> others) {
    dispatchMainThread(false, [=] {
        auto alert = std::make_shared<UIAlertView>(title, message, delegate, cancel, others);
        alert->show();
    });
}

// Guards the test hook, which one thread may set while another reads it.
std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

std::function<void()>& beforeWaitHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

// --- UIAlertViewExtend ----------------------------------------------------------------------

void UIAlertViewExtend::showErrorMsg(const std::string& message) {
    // With an empty cancel title, the single other button "确定" gets index 0.
    showOnMainThread("错误", message, {}, "", {kOK});
}

void UIAlertViewExtend::showInfoMsg(const std::string& message) {
    showOnMainThread("提示", message, {}, "", {kOK});
}

void UIAlertViewExtend::showAskMsg(const std::string& message,
                                   const std::weak_ptr<UIAlertViewDelegate>& delegate) {
    // A cancel title makes kCancel index 0 and kOK index 1.
    showOnMainThread("询问", message, delegate, kCancel, {kOK});
}

void UIAlertViewExtend::showMessageWithTitle(const std::string& title, const std::string& message) {
    showOnMainThread(title, message, {}, "", {kOK});
}

// --- CAlertView -------------------------------------------------------------------------------

CAlertView::CAlertView() {
    // The dismissal is the only alert operation this object answers.
    setResponds({UIAlertViewDelegateOp::DidDismiss});
}

CAlertView::~CAlertView() = default;

void CAlertView::initWithTitle(const std::string& title, const std::string& message,
                               const std::string& cancelButtonTitle,
                               const std::vector<std::string>& otherButtonTitles) {
    // Off the main thread nothing is shown and no self-hold is taken; the blocking variant posts
    // this call to the main queue, so it arrives here on the main thread.
    if (!isMainThread()) return;
    // shared_from_this needs the object to be owned by a shared_ptr already, as the factories'
    // make_shared ensures; the self-hold makes a cycle that alertViewDidDismiss breaks.
    auto self = std::static_pointer_cast<CAlertView>(shared_from_this());
    m_selfHold = self;
    m_alertview = std::make_shared<UIAlertView>(title, message, self, cancelButtonTitle,
                                                std::vector<std::string>{});
    // Added in order after the cancel button, so with a cancel title the first of these is index
    // 1.
    for (const auto& other : otherButtonTitles) m_alertview->addButtonWithTitle(other);
    m_alertview->show();
}

std::shared_ptr<CAlertView> CAlertView::initWithSuspendThreadAlertView(
    const std::string& title, const std::string& message,
    const std::weak_ptr<CAlertViewDelegate>& delegate, const std::string& cancelButtonTitle,
    const std::vector<std::string>& otherButtonTitles) {
    // Waiting on the main thread would stop the very loop that shows the alert.
    if (isMainThread()) return nullptr;
    auto object = std::make_shared<CAlertView>();
    object->m_delegate = delegate;
    // Created before the alert is posted, so the dismissal handler always finds it.
    object->m_condition = std::make_unique<Condition>();
    // The captured shared_ptr keeps the object alive until initWithTitle has taken its own hold.
    dispatchMainQueueAsync([object, title, message, cancelButtonTitle, otherButtonTitles] {
        object->initWithTitle(title, message, cancelButtonTitle, otherButtonTitles);
    });
    // The hook is copied under the lock and called outside it, so a hook that calls
    // setBeforeWaitHookForTesting does not deadlock.
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex());
        hook = beforeWaitHook();
    }
    // A test can let the alert close here, before the wait; m_answered then ends the wait at once.
    if (hook) hook();
    object->waitForAnswer();
    return object;
}

void CAlertView::waitForAnswer() {
    // The recorded flag, not the signal, ends the wait: an alert closed before the wait
    // began, or a wake-up without a signal, neither blocks for ever nor resumes early.
    LockGuard guard(*m_condition);
    while (!m_answered) m_condition->wait();
}

std::shared_ptr<CAlertView> CAlertView::initWithAlertView(
    const std::string& title, const std::string& message,
    const std::weak_ptr<CAlertViewDelegate>& delegate, const std::string& cancelButtonTitle,
    const std::vector<std::string>& otherButtonTitles) {
    if (!isMainThread()) return nullptr;
    auto object = std::make_shared<CAlertView>();
    object->m_delegate = delegate;
    object->initWithTitle(title, message, cancelButtonTitle, otherButtonTitles);
    return object;
}

void CAlertView::DismissWithClickedButtonIndex(int index) {
    // Before initWithTitle has created the alert, this does nothing.
    if (m_alertview) m_alertview->dismissWithClickedButtonIndex(index, true);
}

void CAlertView::alertViewDidDismiss(UIAlertView& /*alert*/, long buttonIndex) {
    // Kept until the handling is done, even when the hold below was the last reference.
    auto keep = std::move(m_selfHold);
    const int index = static_cast<int>(buttonIndex);
    // Stored before the signal, so the woken thread reads this index and not the initial 0.
    m_nClickindex.store(index);
    sendOptional(
        m_delegate, CAlertViewDelegateOp::DidDismissWithButtonIndex,
        [&](CAlertViewDelegate& d) { d.AlertViewDidDismissWithButtonIndex(*this, index); });
    // Only the blocking variant has a condition; the flag is set under the lock before the signal,
    // so a waiter cannot miss it.
    if (m_condition) {
        LockGuard guard(*m_condition);
        m_answered = true;
        m_condition->signal();
    }
}

void CAlertView::InitWithAlertView(const std::string& title, const std::string& message,
                                   const std::string& cancelButtonTitle,
                                   const std::vector<std::string>& otherButtonTitles,
                                   ClickIndex clickIndex) {
    // The returned object is dropped because it holds itself until dismissal; off the main thread
    // nothing is shown and the block never runs.
    CAlertView_::initWithAlertView(title, message, std::move(clickIndex), cancelButtonTitle,
                                   otherButtonTitles);
}

void CAlertView::InitWithSuspendThreadAlertView(const std::string& title,
                                                const std::string& message,
                                                const std::string& cancelButtonTitle,
                                                const std::vector<std::string>& otherButtonTitles,
                                                const ClickIndex& clickIndex) {
    auto object =
        initWithSuspendThreadAlertView(title, message, {}, cancelButtonTitle, otherButtonTitles);
    if (!object) {
        CWriteLog::sharedWriteLog("A blocking question was asked on the main thread: \"" + message +
                                  "\" was not shown");
        // For example, a call from the main thread gives the block -1, which callers treat as
        // cancel.
        if (clickIndex) clickIndex(kNoAnswer);
        return;
    }
    // Runs on the calling worker thread, after the user has answered.
    if (clickIndex) clickIndex(object->ButtonClickIndex());
}

void CAlertView::InitWithThreadAlertView(const std::string& title, const std::string& message,
                                         const std::string& cancelButtonTitle,
                                         const std::vector<std::string>& otherButtonTitles,
                                         ClickIndex clickIndex) {
    // Each argument is copied or moved into the task, since the caller may return before the
    // worker starts.
    dispatchGlobalQueueAsync(
        [title, message, cancelButtonTitle, otherButtonTitles, clickIndex = std::move(clickIndex)] {
            InitWithSuspendThreadAlertView(title, message, cancelButtonTitle, otherButtonTitles,
                                           clickIndex);
        });
}

void CAlertView::setBeforeWaitHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(hookMutex());
    beforeWaitHook() = std::move(hook);
}

// --- CAlertView_ ------------------------------------------------------------------------------

CAlertView_::CAlertView_() {
    // Qualified to pick CAlertViewDelegate's set of operations, not the UIAlertViewDelegate set
    // named in the CAlertView constructor.
    CAlertViewDelegate::setResponds({CAlertViewDelegateOp::DidDismissWithButtonIndex});
}

std::shared_ptr<CAlertView_> CAlertView_::initWithAlertView(
    const std::string& title, const std::string& message, ClickIndex clickBlock,
    const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
    if (!isMainThread()) return nullptr;
    auto object = std::make_shared<CAlertView_>();
    // The delegate is weak, so pointing at itself adds no cycle; the self-hold taken in
    // initWithTitle keeps the object alive.
    object->setDelegate(std::static_pointer_cast<CAlertViewDelegate>(object));
    object->m_clickblock = std::move(clickBlock);
    object->initWithTitle(title, message, cancelButtonTitle, otherButtonTitles);
    return object;
}

void CAlertView_::AlertViewDidDismissWithButtonIndex(CAlertView& /*alert*/, int index) {
    // Without a block the answer is only stored.
    if (m_clickblock) m_clickblock(index);
}
