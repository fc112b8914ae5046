/*
 * Keeps one process-wide failure reporter and log keeper behind a shared mutex, so peers on their
 * own threads can report failures and ask whether logs are kept; each getter copies the function
 * under the lock and calls it after releasing it.
 */
#include "LoopbackReport.h"

#include <iostream>
#include <mutex>

namespace loopback {

namespace {

// The peers report from their own threads.
std::mutex& reportMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& reporter() {
    static std::function<void(const std::string&)> current;
    return current;
}
std::function<bool()>& logKeeper() {
    static std::function<bool()> current;
    return current;
}

}  // namespace

void reportFailure(const std::string& message) {
    std::function<void(const std::string&)> report;
    {
        std::lock_guard lock(reportMutex());
        // Calling the copy outside the lock lets a reporter call setFailureReporter without
        // deadlocking on the non-recursive mutex.
        report = reporter();
    }
    if (report)
        report(message);
    else
        std::cerr << message << "\n";
}

void setFailureReporter(std::function<void(const std::string&)> report) {
    std::lock_guard lock(reportMutex());
    reporter() = std::move(report);
}

bool keepLogs() {
    std::function<bool()> keeper;
    {
        std::lock_guard lock(reportMutex());
        keeper = logKeeper();
    }
    // With no keeper set, logs are not kept.
    return keeper && keeper();
}

void setLogKeeper(std::function<bool()> keeper) {
    std::lock_guard lock(reportMutex());
    logKeeper() = std::move(keeper);
}

}  // namespace loopback
