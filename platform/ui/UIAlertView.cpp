#include "UIAlertView.h"

#include <algorithm>
#include <atomic>

#include "Dispatch.h"
#include "RunLoop.h"
#include "UIColor.h"

namespace {
// Main thread only.
std::vector<std::shared_ptr<UIAlertView>>& visibleQueue() {
    static std::vector<std::shared_ptr<UIAlertView>> queue;
    return queue;
}
std::vector<std::shared_ptr<UIAlertView>>& shownRecord() {
    static std::vector<std::shared_ptr<UIAlertView>> record;
    return record;
}
std::optional<long>& automaticAnswer() {
    static std::optional<long> answer;
    return answer;
}
}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message,
                         std::weak_ptr<UIAlertViewDelegate> delegate, std::string cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title)), m_message(std::move(message)), m_delegate(std::move(delegate)) {
    if (!cancelButtonTitle.empty()) {
        m_cancelIndex = 0;
        m_buttons.push_back(std::move(cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles) addButtonWithTitle(std::move(t));
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
}

UIAlertView::~UIAlertView() = default;

std::string UIAlertView::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return m_buttons[static_cast<size_t>(index)];
}

long UIAlertView::addButtonWithTitle(std::string title) {
    const long index = numberOfButtons();
    m_buttons.push_back(std::move(title));
    if (m_firstOtherIndex < 0) m_firstOtherIndex = index;
    return index;
}

void UIAlertView::show() {
    if (m_visible) return;
    m_visible = true;
    auto self = std::static_pointer_cast<UIAlertView>(shared_from_this());
    visibleQueue().push_back(self);
    shownRecord().push_back(self);
}

void UIAlertView::tapButtonAtIndex(long index) {
    if (!m_visible || index < 0 || index >= numberOfButtons()) return;
    auto keep = shared_from_this();
    sendOptional(m_delegate, UIAlertViewDelegateOp::ClickedButton,
                 [&](UIAlertViewDelegate& d) { d.alertView(*this, index); });
    dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex(long index, bool) {
    if (!m_visible || m_dismissing) return;
    auto keep = shared_from_this();
    m_dismissing = true;
    sendOptional(m_delegate, UIAlertViewDelegateOp::WillDismiss,
                 [&](UIAlertViewDelegate& d) { d.alertViewWillDismiss(*this, index); });
    m_dismissing = false;
    m_visible = false;
    auto& queue = visibleQueue();
    queue.erase(std::remove(queue.begin(), queue.end(), keep), queue.end());
    sendOptional(m_delegate, UIAlertViewDelegateOp::DidDismiss,
                 [&](UIAlertViewDelegate& d) { d.alertViewDidDismiss(*this, index); });
    // Runs once: an alert shown again needs a new completion.
    if (auto completion = std::move(m_completion)) {
        m_completion = nullptr;
        completion(index);
    }
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() {
    return visibleQueue();
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::shownAlerts() {
    return shownRecord();
}

bool UIAlertView::answerVisibleAlert(size_t position, long buttonIndex) {
    const auto& queue = visibleQueue();
    if (position >= queue.size()) return false;
    auto alert = queue[position];
    if (buttonIndex < 0 || buttonIndex >= alert->numberOfButtons()) return false;
    alert->tapButtonAtIndex(buttonIndex);
    return true;
}

void UIAlertView::resetRecord() {
    visibleQueue().clear();
    shownRecord().clear();
    automaticAnswer().reset();
}

void UIAlertView::setAutomaticAnswer(std::optional<long> buttonIndex) {
    automaticAnswer() = buttonIndex;
}

namespace {
// The answer of one blocking question, shared by the asker and the main thread.
struct BlockingAnswer {
    DispatchSemaphore answered;
    long index = -1;  // written before the signal
    std::atomic<bool> done{false};

    // The first answer counts.
    void finish(long buttonIndex) {
        if (done.exchange(true)) return;
        index = buttonIndex;
        answered.signal();
    }
};

// Held by whatever may still answer the question (the queued presentation, the alert's
// completion); when the last of them goes unanswered (a reset dropped the alert, the main
// queue dropped the block) the question ends with -1 instead of waiting for ever.
struct PendingAnswer {
    explicit PendingAnswer(std::shared_ptr<BlockingAnswer> a) : answer(std::move(a)) {}
    ~PendingAnswer() { answer->finish(-1); }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    std::shared_ptr<BlockingAnswer> answer;
};

void present(const std::shared_ptr<UIAlertView>& alert,
             const std::shared_ptr<PendingAnswer>& pending) {
    alert->setCompletion([pending](long index) { pending->answer->finish(index); });
    alert->show();
    if (const auto automatic = automaticAnswer()) {
        if (*automatic >= 0 && *automatic < alert->numberOfButtons())
            alert->tapButtonAtIndex(*automatic);
        else
            alert->dismissWithClickedButtonIndex(*automatic, false);
    }
}
}  // namespace

long UIAlertView::runBlocking(std::string title, std::string message, std::string cancelButtonTitle,
                              std::vector<std::string> otherButtonTitles) {
    auto answer = std::make_shared<BlockingAnswer>();
    auto make = [=]() {
        return std::make_shared<UIAlertView>(title, message, std::weak_ptr<UIAlertViewDelegate>{},
                                             cancelButtonTitle, otherButtonTitles);
    };
    if (isMainThread()) {
        auto alert = make();
        present(alert, std::make_shared<PendingAnswer>(answer));
        constexpr double kHour = 3600;
        if (!RunLoop::main().runUntil([&] { return answer->done.load(); }, kHour)) {
            // Nobody answered: the alert goes, so no later tap answers a question gone.
            alert->dismissWithClickedButtonIndex(-1, false);
            return -1;
        }
        return answer->index;
    }
    auto pending = std::make_shared<PendingAnswer>(answer);
    DispatchQueue::main()->async([pending, make] { present(make(), pending); });
    pending.reset();
    answer->answered.wait();
    return answer->index;
}
