/*
 * Turns the manager's progress, pull-refresh and result events into calls on its screen delegate.
 * Each call is filtered through the delegate's respondsTo() and queued on the main queue, except
 * the release delay, which runs on the caller's thread. Queued blocks capture the delegate and the
 * manager as shared pointers, so both outlive the wait. Pull-refresh begins that reached the
 * delegate are recorded under m_pullRefreshMutex, so terminateSelfRequest() can end them and the
 * matching late end is then swallowed. The delay and mask settings sit behind their own mutex and
 * can be read from any thread.
 */
#include "CBusinessDataRequestManager.h"

#include <algorithm>

#include "CDispatchHelpers.h"

using Op = CBusinessDataRequestManagerDelegate::Op;

CBusinessDataRequestManager::CBusinessDataRequestManager() = default;

// The weak delegate is locked once and rewrapped as the base delegate type; a delegate already
// gone leaves the manager with no delegate, so every hook later does nothing.
CBusinessDataRequestManager::CBusinessDataRequestManager(
    std::weak_ptr<CBusinessDataRequestManagerDelegate> delegate)
    : CDataOperationManager(std::weak_ptr<CDataOperationManagerDelegate>(delegate.lock())) {}

CBusinessDataRequestManager::~CBusinessDataRequestManager() = default;

std::shared_ptr<CBusinessDataRequestManagerDelegate> CBusinessDataRequestManager::businessDelegate()
    const {
    return std::dynamic_pointer_cast<CBusinessDataRequestManagerDelegate>(delegate());
}

std::shared_ptr<CBusinessDataRequestManager> CBusinessDataRequestManager::self() {
    // Needs the manager to be owned by a std::shared_ptr already, since the pointer comes from
    // shared_from_this; hooks therefore cannot run from the constructor.
    return std::static_pointer_cast<CBusinessDataRequestManager>(shared_from_this());
}

bool CBusinessDataRequestManagerDelegate::respondsTo(Op op) const {
    // Only the five progress operations have a default answer, and only when the delegate is also
    // a panel host; pull-refresh and requestComplete answer false unless a subclass overrides
    // this.
    switch (op) {
        case Op::beginProgressView:
        case Op::beginProgressViewFuncationName:
        case Op::endProgressView:
        case Op::endProgressViewFuncationName:
        case Op::holdProgressView:
            return progressViewPanelHost() != nullptr;
        default:
            return false;
    }
}

void CBusinessDataRequestManagerDelegate::beginProgressView(const Manager&) {
    if (auto* host = progressViewPanelHost()) host->beginProgressViewPanel();
}

void CBusinessDataRequestManagerDelegate::endProgressView(const Manager&) {
    if (auto* host = progressViewPanelHost()) host->endProgressViewPanel();
}

void CBusinessDataRequestManagerDelegate::holdProgressView(const Manager&, double delayTime) {
    if (auto* host = progressViewPanelHost())
        host->setProgressViewPanelReleaseDelayTime(static_cast<float>(delayTime));
}

CProgressViewPanelHost* CBusinessDataRequestManagerDelegate::progressViewPanelHost() const {
    // A cross-cast: dynamic_cast finds the CProgressViewPanelHost side of the same object, or null
    // when the concrete delegate does not derive from it; the const_cast is needed because the
    // host's panel calls are non-const.
    return dynamic_cast<CProgressViewPanelHost*>(
        const_cast<CBusinessDataRequestManagerDelegate*>(this));
}

bool CBusinessDataRequestManager::deliver(
    Op op, std::function<void(CBusinessDataRequestManagerDelegate&,
                              const std::shared_ptr<CBusinessDataRequestManager>&)>
               call) {
    // The mask is checked before the delegate, so a masked manager queues nothing and returns
    // false, the same as a delegate that does not answer.
    if (maskOffProgressView()) return false;
    auto delegate = businessDelegate();
    if (!delegate || !delegate->respondsTo(op)) return false;
    // The queued call holds the screen and the manager until it has run.
    dispatchMainQueueAsync(
        [delegate, manager = self(), call = std::move(call)] { call(*delegate, manager); });
    return true;
}

void CBusinessDataRequestManager::progressViewBegin() {
    deliver(Op::beginProgressView, [](auto& d, const auto& m) { d.beginProgressView(m); });
}

void CBusinessDataRequestManager::progressViewBegin(const std::string& funcationName) {
    deliver(Op::beginProgressViewFuncationName,
            [funcationName](auto& d, const auto& m) { d.beginProgressView(m, funcationName); });
}

void CBusinessDataRequestManager::progressViewEnd() {
    deliver(Op::endProgressView, [](auto& d, const auto& m) { d.endProgressView(m); });
}

void CBusinessDataRequestManager::progressViewEnd(const std::string& funcationName) {
    deliver(Op::endProgressViewFuncationName,
            [funcationName](auto& d, const auto& m) { d.endProgressView(m, funcationName); });
}

void CBusinessDataRequestManager::pullRefreshViewBegin() {
    beginPullRefresh(std::nullopt);
}

void CBusinessDataRequestManager::pullRefreshViewBegin(const std::string& funcationName) {
    beginPullRefresh(funcationName);
}

void CBusinessDataRequestManager::pullRefreshViewEnd() {
    endPullRefresh(std::nullopt);
}

void CBusinessDataRequestManager::pullRefreshViewEnd(const std::string& funcationName) {
    endPullRefresh(funcationName);
}

void CBusinessDataRequestManager::beginPullRefresh(std::optional<std::string> funcationName) {
    // Kept open under the lock before it is queued, so that a termination on another thread
    // meanwhile ends it after it.
    std::lock_guard open(m_pullRefreshMutex);
    // Stays false when masked or unanswered; then nothing is recorded, yet the flag below is still
    // cleared by this begin.
    bool sent;
    if (funcationName) {
        sent = deliver(
            Op::beginPullRefreshViewFuncationName,
            [name = *funcationName](auto& d, const auto& m) { d.beginPullRefreshView(m, name); });
    } else {
        sent = deliver(Op::beginPullRefreshView,
                       [](auto& d, const auto& m) { d.beginPullRefreshView(m); });
    }
    if (sent) m_openPullRefresh.push_back(std::move(funcationName));
    m_pullRefreshEndedByStop = false;
}

void CBusinessDataRequestManager::endPullRefresh(std::optional<std::string> funcationName) {
    std::lock_guard open(m_pullRefreshMutex);
    // std::optional compares presence and then value, so an unnamed end matches only an unnamed
    // begin and end("list") only begin("list"); the oldest match is removed.
    auto begun = std::find(m_openPullRefresh.begin(), m_openPullRefresh.end(), funcationName);
    // An end with no recorded begin is still sent unless a stop already ended the open ones.
    // Example: begin("list") is open, a termination sends end("list") and sets the flag, and the
    // load's later end("list") returns here.
    if (begun != m_openPullRefresh.end())
        m_openPullRefresh.erase(begun);
    else if (m_pullRefreshEndedByStop)
        return;
    sendPullRefreshEnd(funcationName);
}

void CBusinessDataRequestManager::sendPullRefreshEnd(
    const std::optional<std::string>& funcationName) {
    // Takes no lock itself: both callers hold m_pullRefreshMutex, and deliver() only takes
    // m_hookMutex, so no mutex is locked twice.
    if (funcationName) {
        deliver(Op::endPullRefreshViewFuncationName,
                [name = *funcationName](auto& d, const auto& m) { d.endPullRefreshView(m, name); });
    } else {
        deliver(Op::endPullRefreshView, [](auto& d, const auto& m) { d.endPullRefreshView(m); });
    }
}

bool CBusinessDataRequestManager::terminateSelfRequest(bool reject) {
    {
        std::lock_guard open(m_pullRefreshMutex);
        // Ends go out oldest first in the form each began; holding the lock keeps a concurrent
        // begin from landing between these ends and the clear.
        for (const auto& funcationName : m_openPullRefresh) sendPullRefreshEnd(funcationName);
        // Set only when something was ended, so a stop with nothing open leaves later ends free to
        // pass.
        m_pullRefreshEndedByStop = !m_openPullRefresh.empty();
        m_openPullRefresh.clear();
    }
    return CDataOperationManager::terminateSelfRequest(reject);
}

void CBusinessDataRequestManager::progressViewReleaseDelay() {
    if (maskOffProgressView()) return;
    double delay = progressViewReleaseDelayTime();
    // Written as !(delay > 0) so that 0, negative values and NaN all return without asking the
    // delegate.
    if (!(delay > 0)) return;
    auto delegate = businessDelegate();
    if (!delegate || !delegate->respondsTo(Op::holdProgressView)) return;
    // On the caller's thread: the screen only stores the delay for its panel.
    delegate->holdProgressView(self(), delay);
}

void CBusinessDataRequestManager::progressViewReleaseDelay(float seconds,
                                                           const std::function<void()>& handle) {
    // The delay is reset to 0, not to its earlier value: with seconds 1.5, a
    // progressViewReleaseDelay() inside the block uses 1.5, and one after it does nothing.
    setProgressViewReleaseDelayTime(seconds);
    if (handle) handle();
    setProgressViewReleaseDelayTime(0);
}

void CBusinessDataRequestManager::requestComplete(const std::string& funcationName, int32_t result,
                                                  const Value& output, const Value& error) {
    auto delegate = businessDelegate();
    // Unlike the progress hooks, this ignores maskOffProgressView; only the delegate's answer and
    // the reject state decide.
    if (!delegate || !delegate->respondsTo(Op::requestComplete)) return;
    // A terminated manager calls nobody back: its screen may be gone. Asked again when the
    // call runs, for a screen that terminates it while the call waits on the main queue.
    if (isRejectRequest()) return;
    dispatchMainQueueAsync([delegate, manager = self(), funcationName, result, output, error] {
        if (manager->isRejectRequest()) return;
        delegate->requestComplete(manager, funcationName, result, output, error);
    });
}

void CBusinessDataRequestManager::requestComplete(int32_t result, const Value& output,
                                                  const Value& error, CompleteBlock complete) {
    // Needs no delegate: an empty block or a rejected manager drops the result, and the block is
    // skipped if the manager becomes rejected while it waits.
    if (isRejectRequest() || !complete) return;
    dispatchMainQueueAsync(
        [manager = self(), complete = std::move(complete), result, output, error] {
            if (manager->isRejectRequest()) return;
            complete(result, output, error);
        });
}

double CBusinessDataRequestManager::progressViewReleaseDelayTime() const {
    std::lock_guard lk(m_hookMutex);
    return _progressViewReleaseDelayTime;
}

void CBusinessDataRequestManager::setProgressViewReleaseDelayTime(double seconds) {
    std::lock_guard lk(m_hookMutex);
    _progressViewReleaseDelayTime = seconds;
}

bool CBusinessDataRequestManager::maskOffProgressView() const {
    std::lock_guard lk(m_hookMutex);
    return _maskOffProgressView;
}

void CBusinessDataRequestManager::setMaskOffProgressView(bool mask) {
    std::lock_guard lk(m_hookMutex);
    _maskOffProgressView = mask;
}
