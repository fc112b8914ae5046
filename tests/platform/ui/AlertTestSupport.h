#pragma once
// Delegates that log what alerts and action sheets tell them, and a question a worker
// thread asks and waits on.

#include <atomic>
#include <string>
#include <vector>

#include "Dispatch.h"
#include "RunLoop.h"
#include "UIActionSheet.h"
#include "UIAlertView.h"

using Log = std::vector<std::string>;

class AlertLog : public UIAlertViewDelegate {
public:
    explicit AlertLog(Log& log) : m_log(log) {
        setResponds({UIAlertViewDelegateOp::ClickedButton, UIAlertViewDelegateOp::WillDismiss,
                     UIAlertViewDelegateOp::DidDismiss});
    }
    void alertView(UIAlertView&, long i) override {
        m_log.push_back("clicked " + std::to_string(i));
    }
    void alertViewWillDismiss(UIAlertView&, long i) override {
        m_log.push_back("will " + std::to_string(i));
    }
    void alertViewDidDismiss(UIAlertView& alert, long i) override {
        m_log.push_back("did " + std::to_string(i) + (alert.isVisible() ? " visible" : ""));
    }

private:
    Log& m_log;
};

class SheetLog : public UIActionSheetDelegate {
public:
    explicit SheetLog(Log& log) : m_log(log) {
        setResponds({UIActionSheetDelegateOp::ClickedButton, UIActionSheetDelegateOp::WillDismiss,
                     UIActionSheetDelegateOp::DidDismiss});
    }
    void actionSheet(UIActionSheet&, long i) override {
        m_log.push_back("clicked " + std::to_string(i));
    }
    void actionSheetWillDismiss(UIActionSheet&, long i) override {
        m_log.push_back("will " + std::to_string(i));
    }
    void actionSheetDidDismiss(UIActionSheet&, long i) override {
        m_log.push_back("did " + std::to_string(i));
    }

private:
    Log& m_log;
};

// The version question, asked with runBlocking on a worker thread; the main thread
// answers it (or not) and waits for the worker to have its answer.
struct WorkerQuestion {
    std::atomic<long> answer{-9};
    std::atomic<bool> finished{false};

    void ask() {
        DispatchQueue::global()->async([this] {
            answer = UIAlertView::runBlocking("版本", "有新版本，是否升级？", "取消", {"升级"});
            finished = true;
        });
    }
    bool waitForAnswer() {
        return RunLoop::main().runUntil([this] { return finished.load(); }, 5);
    }
};
