#include "CHeartBeatEngine.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
std::shared_ptr<CHeartBeatEngine> g_engine;

}  // namespace

std::shared_ptr<CHeartBeatEngine> CHeartBeatEngine::GetHeartBeatEngine() {
    std::lock_guard lock(g_mutex);
    return g_engine;
}

void CHeartBeatEngine::setHeartBeatEngine(std::shared_ptr<CHeartBeatEngine> engine) {
    std::shared_ptr<CHeartBeatEngine> old;  // released outside the lock
    std::lock_guard lock(g_mutex);
    old = std::exchange(g_engine, std::move(engine));
}
