#pragma once
// Internal to the platform layer (platform/net): the Asio context behind a run loop. Include
// only from .cpp files.
//
// Handlers of the context run on the loop's thread while the loop runs (not inside a run that
// a handler itself started: the context is not re-entered). Use Timer (RunLoop.h), never asio
// timers, for anything timed: only Timer follows the manual clock. While a handler waits for a peer
// (an answer expected from a socket), hold an ExternalWork (Clock.h) so that runUntil on the manual
// clock does not jump virtual time ahead of the real peer; wrap handler bodies in ActivityScope so
// that Clock::advance waits for them to settle.

#include <asio.hpp>

#include "RunLoop.h"

asio::io_context& ioContextOf(RunLoop& loop);

// Counts the enclosing code as running work of the dispatch layer (see Clock::advance).
class ActivityScope {
public:
    ActivityScope();
    ~ActivityScope();
    ActivityScope(const ActivityScope&) = delete;
    ActivityScope& operator=(const ActivityScope&) = delete;

private:
    bool m_saved = false;
    bool m_active = false;
};

// Waits on the loop's own thread, without running blocks or timers, until the loop has work:
// a block performed (from any thread), a timer of the mode due, or an event of the context
// (whose handler runs in the wait, as it would in runPending), at most `maxSeconds`. Returns at
// once when work is ready, on the manual clock (tests move time themselves) and off the loop's
// thread. For a thread that waits for something else as well, such as a window's events, by
// watching it in the context, between calls of runPending.
void waitForLoopWork(RunLoop& loop, double maxSeconds, RunLoopMode mode = RunLoopMode::Default);
