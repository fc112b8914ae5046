#pragma once
// Exceptions of the platform's kind (a name, a reason and a user-info dictionary) and the
// process hooks that act before a crash: the handler of an uncaught exception, handlers of
// fatal signals, and the symbolised call stack.

#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "Value.h"

class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason, Dictionary userInfo = {});

    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }
    const Dictionary& userInfo() const { return m_userInfo; }
    const char* what() const noexcept override { return m_reason.c_str(); }

private:
    std::string m_name;
    std::string m_reason;
    Dictionary m_userInfo;
};

// Called with an NSException that nothing caught, before the process ends. When it returns,
// the process ends as it would have without it (the default terminate handler: the
// exception's type and reason on stderr, then abort). It may throw again, which ends the
// process the same way. Exceptions of other types bypass it.
using NSUncaughtExceptionHandler = void (*)(const NSException& exception);
// Installs the handler; null removes it (back to the default terminate handler).
void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler handler);
NSUncaughtExceptionHandler NSGetUncaughtExceptionHandler();

// Signal handlers (sigaction). While a handler runs, its own signal is blocked: a signal
// sent to the process from the handler arrives when it returns.
using SignalHandler = void (*)(int signal);
void setSignalHandler(int signal, SignalHandler handler);
void resetSignalHandler(int signal);  // back to the default action
bool isDefaultSignalHandler(int signal);

// The current call stack, innermost frame first, at most `maxFrames` frames, each as glibc
// symbolises it ("binary(function+0x1c) [0x55...]").
std::vector<std::string> callStackSymbols(int maxFrames = 128);
