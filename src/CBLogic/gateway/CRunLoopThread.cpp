#include "CRunLoopThread.h"

#include <mutex>

#include "RunLoop.h"

namespace {
std::mutex g_mutex;
// Never destroyed: the thread runs until the process ends.
CRunLoopThread* g_thread = nullptr;
}  // namespace

CRunLoopThread::CRunLoopThread() : m_thread(std::make_unique<RunLoopThread>("request run loop")) {}

CRunLoopThread::~CRunLoopThread() = default;

void CRunLoopThread::initThreadRunLoop() {
    std::lock_guard lock(g_mutex);
    if (!g_thread) g_thread = new CRunLoopThread();
}

void CRunLoopThread::start() {
    std::lock_guard lock(g_mutex);
    if (!g_thread) g_thread = new CRunLoopThread();
    if (g_thread->m_started) return;
    // The platform thread publishes its loop before start returns, so channels can be
    // scheduled on it at once. Its loop runs for ever, sources or not.
    g_thread->m_thread->start();
    g_thread->m_started = true;
}

CRunLoopThread* CRunLoopThread::runLoopThread() {
    std::lock_guard lock(g_mutex);
    return g_thread;
}

RunLoop& CRunLoopThread::runloop() {
    {
        std::lock_guard lock(g_mutex);
        m_started = true;
    }
    return m_thread->runLoop();
}

bool CRunLoopThread::isStarted() const {
    std::lock_guard lock(g_mutex);
    return m_started;
}
