#pragma once
// The one request run-loop thread of the process: every socket channel, URL connection and
// channel timer lives on its run loop. It is started once, by the first start of the channel
// pool, and lives as long as the process.

#include <memory>

class RunLoop;
class RunLoopThread;

class CRunLoopThread {
public:
    // Creates the one thread object if it does not exist yet (without starting it).
    static void initThreadRunLoop();
    // On the first call: creates the thread object if needed and starts the thread; later
    // calls do nothing. Returns once the thread's run loop can take sources and timers.
    static void start();
    // The thread object; null before initThreadRunLoop or start.
    static CRunLoopThread* runLoopThread();

    // The thread's run loop (the thread is started if it was not).
    RunLoop& runloop();
    bool isStarted() const;

    ~CRunLoopThread();
    CRunLoopThread(const CRunLoopThread&) = delete;
    CRunLoopThread& operator=(const CRunLoopThread&) = delete;

private:
    CRunLoopThread();
    std::unique_ptr<RunLoopThread> m_thread;
    bool m_started = false;
};
