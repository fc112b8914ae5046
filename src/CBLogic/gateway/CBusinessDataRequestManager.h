#pragma once
// The request manager that reports to a screen: progress, pull-refresh and result hooks, each
// optional on the screen's side and carried to the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataOperationManager.h"
#include "CProgressViewPanelHost.h"
#include "Value.h"

class CBusinessDataRequestManager;

// What a screen answers. Every operation is optional: a delegate says which ones it answers
// through respondsTo(); the others are never called.
//
// A delegate that is also a CProgressViewPanelHost (every screen) answers the progress
// operations by default with its panel; a screen that shows its own panel overrides them.
class CBusinessDataRequestManagerDelegate : public CDataOperationManagerDelegate {
public:
    using Manager = std::shared_ptr<CBusinessDataRequestManager>;
    enum class Op {
        beginProgressView,
        beginProgressViewFuncationName,
        endProgressView,
        endProgressViewFuncationName,
        holdProgressView,
        beginPullRefreshView,
        beginPullRefreshViewFuncationName,
        endPullRefreshView,
        endPullRefreshViewFuncationName,
        requestComplete,
    };
    // By default: the progress operations, when this delegate has a progress panel.
    virtual bool respondsTo(Op op) const;

    virtual void beginProgressView(const Manager&);
    virtual void beginProgressView(const Manager& manager, const std::string& /*funcationName*/) {
        beginProgressView(manager);
    }
    virtual void endProgressView(const Manager&);
    virtual void endProgressView(const Manager& manager, const std::string& /*funcationName*/) {
        endProgressView(manager);
    }
    // The delay as a single-precision value, as the panel keeps it.
    virtual void holdProgressView(const Manager&, double delayTime);
    virtual void beginPullRefreshView(const Manager&) {}
    virtual void beginPullRefreshView(const Manager&, const std::string& /*funcationName*/) {}
    virtual void endPullRefreshView(const Manager&) {}
    virtual void endPullRefreshView(const Manager&, const std::string& /*funcationName*/) {}
    virtual void requestComplete(const Manager&, const std::string& /*funcationName*/,
                                 int32_t /*result*/, const Value& /*output*/,
                                 const Value& /*error*/) {}

protected:
    // This delegate's progress panel; none when it is not a screen.
    CProgressViewPanelHost* progressViewPanelHost() const;
};

class CBusinessDataRequestManager : public CDataOperationManager {
public:
    using CompleteBlock =
        std::function<void(int32_t result, const Value& output, const Value& error)>;

    CBusinessDataRequestManager();
    explicit CBusinessDataRequestManager(
        std::weak_ptr<CBusinessDataRequestManagerDelegate> delegate);
    ~CBusinessDataRequestManager() override;

    // The delegate, when it is a CBusinessDataRequestManagerDelegate.
    std::shared_ptr<CBusinessDataRequestManagerDelegate> businessDelegate() const;

    // Hooks: nothing when maskOffProgressView is set or the delegate does not answer;
    // otherwise queued on the main queue (holding the delegate and the manager).
    //
    // A pull-refresh begin that reached the delegate stays open until an end of the same
    // form (with or without a function name) is sent. A termination of the manager
    // (terminateRequest, stopRequest) ends the open ones then, in the form they began: the
    // request whose load would have ended them may never come back.
    void progressViewBegin();
    void progressViewBegin(const std::string& funcationName);
    void progressViewEnd();
    void progressViewEnd(const std::string& funcationName);
    void pullRefreshViewBegin();
    void pullRefreshViewBegin(const std::string& funcationName);
    void pullRefreshViewEnd();
    void pullRefreshViewEnd(const std::string& funcationName);
    // Asks the delegate, on the calling thread, to keep its panel up for
    // progressViewReleaseDelayTime, when that is greater than 0.
    void progressViewReleaseDelay();
    // Sets the delay, runs the block on the calling thread, then sets the delay back to 0.
    void progressViewReleaseDelay(float seconds, const std::function<void()>& handle);

    // Results: queued on the main queue unless the manager is rejected (then dropped).
    void requestComplete(const std::string& funcationName, int32_t result, const Value& output,
                         const Value& error);
    void requestComplete(int32_t result, const Value& output, const Value& error,
                         CompleteBlock complete);

    double progressViewReleaseDelayTime() const;
    void setProgressViewReleaseDelayTime(double seconds);
    bool maskOffProgressView() const;
    void setMaskOffProgressView(bool mask);

protected:
    // Sends the end of every pull-refresh begin still open; subclasses that stop work of
    // their own call it from theirs.
    bool terminateSelfRequest(bool reject) override;

private:
    std::shared_ptr<CBusinessDataRequestManager> self();
    // True when the call was queued.
    bool deliver(CBusinessDataRequestManagerDelegate::Op op,
                 std::function<void(CBusinessDataRequestManagerDelegate&,
                                    const std::shared_ptr<CBusinessDataRequestManager>&)>
                     call);
    void beginPullRefresh(std::optional<std::string> funcationName);
    void endPullRefresh(std::optional<std::string> funcationName);
    // Queues the end without touching the open begins (their lock held by the caller).
    void sendPullRefreshEnd(const std::optional<std::string>& funcationName);

    mutable std::mutex m_hookMutex;
    double _progressViewReleaseDelayTime = 0;
    bool _maskOffProgressView = false;
    std::mutex m_pullRefreshMutex;
    // The pull-refresh begins sent and not yet ended, oldest first: their function names
    // (none for the form without).
    std::vector<std::optional<std::string>> m_openPullRefresh;
    // A stop ended the begins that were open: the ends their loads send later, when they
    // still finish, are not sent again (until the next begin).
    bool m_pullRefreshEndedByStop = false;
};
