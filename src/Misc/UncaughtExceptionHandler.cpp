/*
 * Catches an uncaught exception or a fatal signal, adds a short backtrace to the exception's user
 * info, and hands it to a fresh handler on the main thread, waiting there when it came from
 * another thread. The handler calls the optional block, shows the alert, spins the run loop until
 * the button is tapped, uninstalls every hook and ends the process by the original route.
 */
#include "UncaughtExceptionHandler.h"

#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "Bundle.h"
#include "CDispatchHelpers.h"
#include "Lock.h"
#include "RunLoop.h"

namespace {

Lock g_blockLock;
UncaughtExceptionHandler::ExceptionBlock g_exceptionBlock;

constexpr size_t kSkippedFrames = 4;
constexpr size_t kReportedFrames = 5;

void handleOnMainThread(const NSException& exception) {
    // Made shared so that weak_from_this in handleException can give the alert a live delegate.
    const auto handler = std::make_shared<UncaughtExceptionHandler>();
    // The synchronous dispatch keeps the crashing thread stopped until the main thread has handled
    // the exception.
    if (isMainThread())
        handler->handleException(exception);
    else
        dispatchMainQueueSync([&] { handler->handleException(exception); });
}

void onUncaughtException(const NSException& exception) {
    Dictionary userInfo = exception.userInfo();
    Array addresses;
    for (const std::string& frame : UncaughtExceptionHandler::backtrace())
        addresses.push_back(Value(frame));
    userInfo.set(UncaughtExceptionHandlerAddressesKey, Value(std::move(addresses)));
    // Name and reason are kept; the copied userInfo gains the addresses key.
    handleOnMainThread(NSException(exception.name(), exception.reason(), std::move(userInfo)));
}

void onFatalSignal(int signal) {
    Dictionary userInfo;
    userInfo.set(UncaughtExceptionHandlerSignalKey, Value(int64_t{signal}));
    Array addresses;
    for (const std::string& frame : UncaughtExceptionHandler::backtrace())
        addresses.push_back(Value(frame));
    userInfo.set(UncaughtExceptionHandlerAddressesKey, Value(std::move(addresses)));
    handleOnMainThread(NSException(UncaughtExceptionHandlerSignalExceptionName,
                                   "Signal " + std::to_string(signal) + " was raised.",
                                   std::move(userInfo)));
}

}  // namespace

const std::vector<int>& UncaughtExceptionHandler::fatalSignals() {
    static const std::vector<int> signals{SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE};
    return signals;
}

void UncaughtExceptionHandler::install() {
    NSSetUncaughtExceptionHandler(&onUncaughtException);
    for (int signal : fatalSignals()) setSignalHandler(signal, &onFatalSignal);
}

void UncaughtExceptionHandler::uninstall() {
    setExceptionBlock(nullptr);
    NSSetUncaughtExceptionHandler(nullptr);
    for (int signal : fatalSignals()) resetSignalHandler(signal);
}

void UncaughtExceptionHandler::setExceptionBlock(ExceptionBlock block) {
    std::lock_guard guard(g_blockLock);
    g_exceptionBlock = std::move(block);
}

std::vector<std::string> UncaughtExceptionHandler::backtrace() {
    const std::vector<std::string> frames = callStackSymbols(128);
    std::vector<std::string> reported;
    // Indices 4 up to 8: a stack of 7 frames reports indices 4 to 6, and one of 4 frames or fewer
    // reports none.
    for (size_t i = kSkippedFrames; i < frames.size() && i < kSkippedFrames + kReportedFrames; ++i)
        reported.push_back(frames[i]);
    return reported;
}

void UncaughtExceptionHandler::handleException(const NSException& exception) {
    ExceptionBlock block;
    {
        std::lock_guard guard(g_blockLock);
        // The block is copied under the lock and called after it, so the lock is not held while
        // the block runs.
        block = g_exceptionBlock;
    }
    if (block) block(exception);

    const Bundle& bundle = Bundle::main();
    const std::string message = "“" + bundle.displayName() + " " + bundle.shortVersion() + " " +
                                bundle.buildNumber() + "”发生异常错误！";
    const auto alert = std::make_shared<UIAlertView>("异常错误", message, weak_from_this(), "退出",
                                                     std::vector<std::string>{});
    alert->show();

    RunLoop& loop = *RunLoop::current();
    // Each pass runs the default and tracking modes for a millisecond each; alertView sets
    // m_dismissed when the button is tapped.
    while (!m_dismissed)
        for (RunLoopMode mode : {RunLoopMode::Default, RunLoopMode::Tracking})
            loop.runFor(0.001, mode);

    // Uninstalled first, so the resent signal takes its default action instead of coming back to
    // onFatalSignal.
    uninstall();

    if (exception.name() == UncaughtExceptionHandlerSignalExceptionName) {
        // Without a stored signal number, SIGABRT is sent.
        const Value* signal = exception.userInfo().find(UncaughtExceptionHandlerSignalKey);
        ::kill(::getpid(), signal ? signal->intValue() : SIGABRT);
        return;
    }
    throw exception;
}

void UncaughtExceptionHandler::alertView(UIAlertView&, long) {
    m_dismissed = true;
}
