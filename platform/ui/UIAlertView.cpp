/*
 * Keeps the application's alerts in a main-thread queue and puts the front one on screen, building
 * its box, labels, buttons and separator lines and laying them out for the window's bounds.
 * Showing appends the alert to the queue and to the record. A tap reports the click and then
 * dismisses: will-dismiss, removal from the queue, the next alert shown or the window taken down,
 * then did-dismiss and the completion. runBlocking builds an alert with no delegate and waits on a
 * shared answer that the completion fills, or that a PendingAnswer fills with -1 once its last
 * holder goes.
 */
#include "UIAlertView.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "DialogLook.h"
#include "Dispatch.h"
#include "RunLoop.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UIScreen.h"
#include "UIWindow.h"

namespace {
// Main thread only.
std::vector<std::shared_ptr<UIAlertView>>& visibleQueue() {
    // Made on first use. The queue owns the visible alerts, so a queued alert stays alive even
    // when nothing else holds it.
    static std::vector<std::shared_ptr<UIAlertView>> queue;
    return queue;
}
// Keeps every alert shown since the last reset, dismissed ones included, alive until resetRecord.
std::vector<std::shared_ptr<UIAlertView>>& shownRecord() {
    static std::vector<std::shared_ptr<UIAlertView>> record;
    return record;
}
// Empty means a blocking question waits for a tap; only present reads it.
std::optional<long>& automaticAnswer() {
    static std::optional<long> answer;
    return answer;
}
// The window the front alert shows in, while one does. Never destroyed at exit: a window
// must not outlive the application's own statics.
std::shared_ptr<UIWindow>& alertWindow() {
    static auto* window = new std::shared_ptr<UIWindow>;
    return *window;
}

// The look, in points.
constexpr CGFloat kAlertBoxWidth = 270;
// The screen margin keeps the box off each edge and also caps its height; kTextTop is used both
// above the title and below the message.
constexpr CGFloat kScreenMargin = 20;
constexpr CGFloat kTextInset = 16;
constexpr CGFloat kTextTop = 20;
constexpr CGFloat kTitleGap = 4;
constexpr CGFloat kAlertButtonHeight = 44;
using dialoglook::kLine;
}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message,
                         std::weak_ptr<UIAlertViewDelegate> delegate, std::string cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title)), m_message(std::move(message)), m_delegate(std::move(delegate)) {
    // An empty cancel title means no cancel button: m_cancelIndex stays -1 and the other buttons
    // count from 0.
    if (!cancelButtonTitle.empty()) {
        m_cancelIndex = 0;
        m_buttons.push_back(std::move(cancelButtonTitle));
    }
    // The first call sets m_firstOtherIndex, to 1 after a cancel button or to 0 without one. m_box
    // is still null here, so nothing is built yet.
    for (auto& t : otherButtonTitles) addButtonWithTitle(std::move(t));
    setBackgroundColor(dialoglook::backdropColor());
}

UIAlertView::~UIAlertView() = default;

void UIAlertView::setTitle(std::string title) {
    m_title = std::move(title);
    // Content exists only once the alert has been on screen; after that, each change rebuilds it
    // so the labels match.
    if (m_box) buildContent();
}

void UIAlertView::setMessage(std::string message) {
    m_message = std::move(message);
    if (m_box) buildContent();
}

std::string UIAlertView::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return m_buttons[static_cast<size_t>(index)];
}

long UIAlertView::addButtonWithTitle(std::string title) {
    const long index = numberOfButtons();
    m_buttons.push_back(std::move(title));
    // Only the first non-cancel button sets it; later ones leave it.
    if (m_firstOtherIndex < 0) m_firstOtherIndex = index;
    if (m_box) buildContent();
    return index;
}

void UIAlertView::show() {
    // Keeps the same alert from being queued twice.
    if (m_visible) return;
    m_visible = true;
    // The alert must already be owned by a shared_ptr, as shared_from_this requires.
    auto self = std::static_pointer_cast<UIAlertView>(shared_from_this());
    visibleQueue().push_back(self);
    shownRecord().push_back(self);
    showFrontAlert();
}

void UIAlertView::showFrontAlert() {
    auto& window = alertWindow();
    const auto& queue = visibleQueue();
    if (queue.empty()) {
        if (!window) return;
        // Alerts let go of by a reset keep their visible flag but leave the screen.
        window->setHidden(true);
        // The subviews are copied first, because removeFromSuperview changes the list being
        // walked.
        for (const auto& view : std::vector(window->subviews())) view->removeFromSuperview();
        window.reset();
        return;
    }
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // Made lazily for the first alert and reused while alerts remain.
    if (!window) {
        window = std::make_shared<UIWindow>(screen);
        window->setWindowLevel(UIWindowLevelAlert);
    }
    // Set on every call, so the window follows a changed screen size.
    window->setFrame(screen);
    const auto& front = queue.front();
    // When the front alert already sits in the window nothing is rebuilt; otherwise the previous
    // occupant is removed and the new front fills the window and resizes with it.
    if (front->superview() != window.get()) {
        for (const auto& view : std::vector(window->subviews())) view->removeFromSuperview();
        front->setFrame(window->bounds());
        front->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
        // Built after its frame is set, so the first layout uses the window's bounds.
        front->buildContent();
        window->addSubview(front);
    }
    // Shown, never made key: the application's main window keeps the keyboard and the
    // touches a test sends to it.
    window->setHidden(false);
}

void UIAlertView::buildContent() {
    // The old box is taken out before a new one is made, so a rebuild never stacks two boxes.
    if (m_box) m_box->removeFromSuperview();
    m_box = dialoglook::box();

    m_titleLabel = dialoglook::label(m_title, UIFont::boldSystemFontOfSize(17));
    m_messageLabel = dialoglook::label(m_message, UIFont::systemFontOfSize(13));
    m_box->addSubview(m_titleLabel);
    m_box->addSubview(m_messageLabel);

    // Two buttons share a row in index order; more go one per row, the cancel button last.
    std::vector<long> order;
    // Example: with a cancel button and two others the order is 1, 2, 0; with a cancel button and
    // one other it is 0, 1, which puts the cancel button on the left.
    for (long i = 0; i < numberOfButtons(); ++i)
        if (i != m_cancelIndex) order.push_back(i);
    if (m_cancelIndex >= 0) {
        if (numberOfButtons() == 2)
            order.insert(order.begin(), m_cancelIndex);
        else
            order.push_back(m_cancelIndex);
    }
    // Cleared on each build so the pairs and lines always belong to the box just made;
    // placeContent relies on there being one separator per button view.
    m_buttonViews.clear();
    m_separators.clear();
    for (long index : order) {
        // The index is kept with the button, so a tap answers the button's index, not its position
        // in the layout.
        auto button = dialoglook::answerButton(*this, index, 17, index == m_cancelIndex);
        m_box->addSubview(button);
        m_buttonViews.emplace_back(index, std::move(button));
    }
    // One line above each row; side by side, one across and one between the two.
    for (size_t i = 0; i < m_buttonViews.size(); ++i) {
        m_separators.push_back(dialoglook::separator());
        m_box->addSubview(m_separators.back());
    }
    addSubview(m_box);
    placeContent();
}

void UIAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    placeContent();
}

void UIAlertView::placeContent() {
    // Nothing to place until buildContent has made the box.
    if (!m_box) return;
    const CGRect b = bounds();
    // Example: bounds 320 wide give min(270, 280) = 270; bounds 60 wide give min(270, 20) = 20,
    // which is raised to 33 so the text width stays at least 1.
    const CGFloat width = std::max<CGFloat>(
        std::min(kAlertBoxWidth, b.size.width - 2 * kScreenMargin), 2 * kTextInset + 1);
    const CGFloat textWidth = width - 2 * kTextInset;
    auto heightOf = [&](const UILabel& l) {
        // An empty label takes no height; otherwise it is measured at the text width with
        // practically unlimited height.
        return l.text().empty() ? CGFloat{0} : l.sizeThatFits(CGSize{textWidth, 100000}).height;
    };
    const CGFloat titleHeight = heightOf(*m_titleLabel);
    CGFloat messageHeight = heightOf(*m_messageLabel);
    const bool sideBySide = m_buttonViews.size() == 2;
    // Exactly two buttons share one row; any other count, none included, takes one row per button.
    const size_t rows = sideBySide ? 1 : m_buttonViews.size();
    const CGFloat buttonsHeight = static_cast<CGFloat>(rows) * kAlertButtonHeight;
    const CGFloat gap = titleHeight > 0 && messageHeight > 0 ? kTitleGap : 0;
    // Without title and message the buttons start at the top: no empty band above them.
    const bool noText = titleHeight == 0 && messageHeight == 0;
    // A lambda rather than a value, so that after the cut below it reflects the shortened
    // messageHeight.
    auto textHeight = [&] {
        return noText ? CGFloat{0} : kTextTop + titleHeight + gap + messageHeight + kTextTop;
    };
    // A message too long for the screen is cut short, so the buttons stay reachable.
    const CGFloat room = b.size.height - 2 * kScreenMargin;
    // Example: title 20, message 500, two buttons in one row (44), bounds 480 high. The room is
    // 440 and the text needs 20 + 20 + 4 + 500 + 20 = 564, so the message loses 168, down to 332,
    // and the box comes out exactly 440 high.
    if (textHeight() + buttonsHeight > room)
        messageHeight = std::max<CGFloat>(0, messageHeight - (textHeight() + buttonsHeight - room));
    const CGFloat top = textHeight();
    const CGFloat height = top + buttonsHeight;
    // Centred in the bounds, floored to whole points.
    m_box->setFrame(CGRectMake(std::floor((b.size.width - width) / 2),
                               std::floor((b.size.height - height) / 2), width, height));
    m_titleLabel->setFrame(CGRectMake(kTextInset, kTextTop, textWidth, titleHeight));
    m_messageLabel->setFrame(
        CGRectMake(kTextInset, kTextTop + titleHeight + gap, textWidth, messageHeight));
    if (sideBySide) {
        const CGFloat half = std::floor(width / 2);
        m_buttonViews[0].second->setFrame(CGRectMake(0, top, half, kAlertButtonHeight));
        m_buttonViews[1].second->setFrame(CGRectMake(half, top, width - half, kAlertButtonHeight));
        m_separators[0]->setFrame(CGRectMake(0, top, width, kLine));
        // With no text the box starts at the buttons, so the line across the top is hidden; the
        // line between the two buttons always shows.
        m_separators[0]->setHidden(noText);
        m_separators[1]->setFrame(CGRectMake(half, top, kLine, kAlertButtonHeight));
        return;
    }
    for (size_t i = 0; i < m_buttonViews.size(); ++i) {
        const CGFloat y = top + static_cast<CGFloat>(i) * kAlertButtonHeight;
        m_buttonViews[i].second->setFrame(CGRectMake(0, y, width, kAlertButtonHeight));
        m_separators[i]->setFrame(CGRectMake(0, y, width, kLine));
        // As with side-by-side buttons, only the top row loses its line when there is no text.
        m_separators[i]->setHidden(noText && i == 0);
    }
}

void UIAlertView::tapButtonAtIndex(long index) {
    if (!m_visible || index < 0 || index >= numberOfButtons()) return;
    // Keeps the alert alive through the call, since the delegate may drop its last reference while
    // it is told.
    auto keep = shared_from_this();
    // The delegate hears the click only while it is still alive and responds to it; the dismissal
    // then uses the same index.
    sendOptional(m_delegate, UIAlertViewDelegateOp::ClickedButton,
                 [&](UIAlertViewDelegate& d) { d.alertView(*this, index); });
    dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex(long index, bool) {
    // A call while the alert is not visible, or one made from inside will-dismiss, does nothing.
    if (!m_visible || m_dismissing) return;
    auto keep = shared_from_this();
    m_dismissing = true;
    sendOptional(m_delegate, UIAlertViewDelegateOp::WillDismiss,
                 [&](UIAlertViewDelegate& d) { d.alertViewWillDismiss(*this, index); });
    m_dismissing = false;
    m_visible = false;
    auto& queue = visibleQueue();
    // The alert leaves the queue before showFrontAlert runs, so the next alert comes forward, or
    // the window goes when none is left.
    queue.erase(std::remove(queue.begin(), queue.end(), keep), queue.end());
    // Only detached from the alert window; an alert placed in another view stays where it is.
    if (superview() == alertWindow().get()) removeFromSuperview();
    showFrontAlert();
    sendOptional(m_delegate, UIAlertViewDelegateOp::DidDismiss,
                 [&](UIAlertViewDelegate& d) { d.alertViewDidDismiss(*this, index); });
    // Runs once: an alert shown again needs a new completion.
    if (auto completion = std::move(m_completion)) {
        // A moved-from std::function has no guaranteed state, so it is cleared outright; the
        // completion can then set a new one without it being wiped afterwards.
        m_completion = nullptr;
        completion(index);
    }
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() {
    // A copy, so callers may dismiss alerts while walking it.
    return visibleQueue();
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::shownAlerts() {
    return shownRecord();
}

bool UIAlertView::answerVisibleAlert(size_t position, long buttonIndex) {
    const auto& queue = visibleQueue();
    if (position >= queue.size()) return false;
    // Copied because the tap erases the alert from the queue that this reference points into.
    auto alert = queue[position];
    if (buttonIndex < 0 || buttonIndex >= alert->numberOfButtons()) return false;
    alert->tapButtonAtIndex(buttonIndex);
    return true;
}

void UIAlertView::resetRecord() {
    // Dropping the queue's references may release alerts, and an alert released this way destroys
    // its completion, which ends a waiting blocking question with -1. The window keeps the front
    // one until showFrontAlert takes the window down.
    visibleQueue().clear();
    shownRecord().clear();
    automaticAnswer().reset();
    showFrontAlert();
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
        // exchange lets only the first caller through; a later tap, timeout or destruction finds
        // done already set and returns.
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
    // Answers -1 on destruction; after a real answer, finish ignores it.
    ~PendingAnswer() { answer->finish(-1); }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    std::shared_ptr<BlockingAnswer> answer;
};

void present(const std::shared_ptr<UIAlertView>& alert,
             const std::shared_ptr<PendingAnswer>& pending) {
    // The completion holds the pending answer, so the question stays open for as long as the alert
    // keeps its completion.
    alert->setCompletion([pending](long index) { pending->answer->finish(index); });
    alert->show();
    // Example: an automatic answer of 1 on an alert with two buttons taps button 1; -1, or an
    // index past the last button, dismisses with that index unchanged, and the question gets it
    // back.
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
    // Captures the titles by value, so the alert can be built later on the main thread.
    auto make = [=]() {
        return std::make_shared<UIAlertView>(title, message, std::weak_ptr<UIAlertViewDelegate>{},
                                             cancelButtonTitle, otherButtonTitles);
    };
    if (isMainThread()) {
        auto alert = make();
        // The temporary pending answer ends up held only by the alert's completion.
        present(alert, std::make_shared<PendingAnswer>(answer));
        constexpr double kHour = 3600;
        // runUntil answers false when the hour passes first; done is set by finish, which the
        // completion calls.
        if (!RunLoop::main().runUntil([&] { return answer->done.load(); }, kHour)) {
            // Nobody answered: the alert goes, so no later tap answers a question gone.
            alert->dismissWithClickedButtonIndex(-1, false);
            return -1;
        }
        return answer->index;
    }
    // After the reset below, only the queued block and then the alert's completion hold it, so a
    // dropped block or a released alert ends the wait with -1.
    auto pending = std::make_shared<PendingAnswer>(answer);
    DispatchQueue::main()->async([pending, make] { present(make(), pending); });
    pending.reset();
    answer->answered.wait();
    return answer->index;
}
