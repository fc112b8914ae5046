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
