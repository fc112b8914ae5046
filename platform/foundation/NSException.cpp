/*
 * Sends uncaught NSExceptions to an installable handler through a std::terminate hook, and wraps
 * POSIX signal dispositions and backtrace symbols. Installing a handler puts the hook in front of
 * the previous terminate handler, which runs afterwards to end the process.
 */
#include "NSException.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

NSException::NSException(std::string name, std::string reason, Dictionary userInfo)
    : m_name(std::move(name)), m_reason(std::move(reason)), m_userInfo(std::move(userInfo)) {}

namespace {

// Atomic, so installing on one thread and terminating on another read whole pointers.
std::atomic<NSUncaughtExceptionHandler> g_uncaughtHandler{nullptr};
// The terminate handler that was there before ours; the one that ends the process.
std::atomic<std::terminate_handler> g_previousTerminate{nullptr};

// The handler is called only while an NSException is in flight; any other exception, or none, goes
// straight to the previous handler and abort.
[[noreturn]] void terminateHook() {
    const std::terminate_handler previous = g_previousTerminate.load();
    if (const NSUncaughtExceptionHandler handler = g_uncaughtHandler.load()) {
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const NSException& exception) {
                try {
                    handler(exception);
                } catch (...) {
                    // Thrown again: the default handler reports this one and aborts.
                    if (previous) previous();
                    std::abort();
                }
            } catch (...) {
            }
        }
    }
    if (previous) previous();
    std::abort();
}

}  // namespace

void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler handler) {
    g_uncaughtHandler = handler;
    if (handler) {
        // Checked so that installing twice never records the hook as its own previous handler,
        // which would recurse.
        if (std::get_terminate() != &terminateHook)
            g_previousTerminate = std::set_terminate(&terminateHook);
    } else if (std::get_terminate() == &terminateHook) {
        std::set_terminate(g_previousTerminate.load());
    }
}

NSUncaughtExceptionHandler NSGetUncaughtExceptionHandler() {
    return g_uncaughtHandler.load();
}

void setSignalHandler(int signal, SignalHandler handler) {
    // Zeroed, so the handler is a plain sa_handler with no flags and no blocked signals.
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void resetSignalHandler(int signal) {
    setSignalHandler(signal, SIG_DFL);
}

bool isDefaultSignalHandler(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    // With SA_SIGINFO set, the handler lives in sa_sigaction, so sa_handler is compared only when
    // that flag is clear.
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

std::vector<std::string> callStackSymbols(int maxFrames) {
    // A negative maxFrames gives zero frames and an empty result.
    std::vector<void*> frames(static_cast<size_t>(std::max(maxFrames, 0)));
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    std::vector<std::string> symbols;
    if (count <= 0) return symbols;
    // backtrace_symbols returns one malloc'd block freed with free; if it fails, each frame reads
    // "?".
    std::unique_ptr<char*, decltype(&std::free)> names(::backtrace_symbols(frames.data(), count),
                                                       &std::free);
    for (int i = 0; i < count; ++i) symbols.emplace_back(names ? names.get()[i] : "?");
    return symbols;
}
