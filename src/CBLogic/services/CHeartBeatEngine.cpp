#include "CHeartBeatEngine.h"

#include "SharedSlot.h"

namespace {

SharedSlot<CHeartBeatEngine> g_heartBeatEngineSlot;

}  // namespace

std::shared_ptr<CHeartBeatEngine> CHeartBeatEngine::GetHeartBeatEngine() {
    return g_heartBeatEngineSlot.get();
}

void CHeartBeatEngine::setHeartBeatEngine(std::shared_ptr<CHeartBeatEngine> engine) {
    g_heartBeatEngineSlot.set(std::move(engine));
}
