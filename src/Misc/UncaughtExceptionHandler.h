#pragma once
// The crash alert: before the process dies of an uncaught exception or a fatal signal, an
// alert names the application ("异常错误"), and the process ends only once the user has
// tapped "退出". Then the hooks are taken down and the process ends as it would have: the
// exception is thrown again, or the signal is sent again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NSException.h"
#include "UIAlertView.h"

inline constexpr const char* UncaughtExceptionHandlerSignalExceptionName =
    "UncaughtExceptionHandlerSignalExceptionName";
inline constexpr const char* UncaughtExceptionHandlerSignalKey =
    "UncaughtExceptionHandlerSignalKey";
inline constexpr const char* UncaughtExceptionHandlerAddressesKey =
    "UncaughtExceptionHandlerAddressesKey";

class UncaughtExceptionHandler : public UIAlertViewDelegate,
                                 public std::enable_shared_from_this<UncaughtExceptionHandler> {
public:
    using ExceptionBlock = std::function<void(const NSException&)>;

    UncaughtExceptionHandler() { setResponds({UIAlertViewDelegateOp::ClickedButton}); }

    // The signals whose arrival shows the alert: abort, illegal instruction, segmentation
    // fault, floating-point error, bus error, broken pipe.
    static const std::vector<int>& fatalSignals();

    // Installs the uncaught-exception handler and the handlers of the fatal signals.
    static void install();
    // Forgets the block, removes the uncaught-exception handler and gives the fatal signals
    // their default action back.
    static void uninstall();
    // Called with the exception before the alert, when set.
    static void setExceptionBlock(ExceptionBlock block);

    // Frames 5 to 9 of the current call stack (fewer when the stack is shorter).
    static std::vector<std::string> backtrace();

    // Main thread. Shows the alert and runs the current run loop, every mode in turn, until
    // it is dismissed; then uninstalls and ends the process (see above). Returns only for a
    // signal whose default action does not end the process.
    void handleException(const NSException& exception);
    void alertView(UIAlertView& alert, long clickedButtonIndex) override;

    bool dismissed() const { return m_dismissed; }

private:
    bool m_dismissed = false;
};
