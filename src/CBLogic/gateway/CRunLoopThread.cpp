#include "CRunLoopThread.h"

#include <mutex>

#include "RunLoop.h"

namespace {
std::mutex g_threadMutex;
// Never destroyed: the thread runs until the process ends.
CRunLoopThread* g_requestThread = nullptr;
}  // namespace

CRunLoopThread::CRunLoopThread() : m_thread(std::make_unique<RunLoopThread>("request run loop")) {}

CRunLoopThread::~CRunLoopThread() = default;

void CRunLoopThread::initThreadRunLoop() {
    std::lock_guard lock(g_threadMutex);
    if (!g_requestThread) g_requestThread = new CRunLoopThread();
}

void CRunLoopThread::start() {
    std::lock_guard lock(g_threadMutex);
    if (!g_requestThread) g_requestThread = new CRunLoopThread();
    if (g_requestThread->m_started) return;
    // The platform thread publishes its loop before start returns, so channels can be
    // scheduled on it at once. Its loop runs for ever, sources or not.
    g_requestThread->m_thread->start();
    g_requestThread->m_started = true;
}

CRunLoopThread* CRunLoopThread::runLoopThread() {
    std::lock_guard lock(g_threadMutex);
    return g_requestThread;
}

RunLoop& CRunLoopThread::runloop() {
    {
        std::lock_guard lock(g_threadMutex);
        m_started = true;
    }
    return m_thread->runLoop();
}

bool CRunLoopThread::isStarted() const {
    std::lock_guard lock(g_threadMutex);
    return m_started;
}
