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

void CHeartBeatEngine::InitHeartBeatEngine() {
    // The XMPP engine is not built yet: there is nothing to create.
}

void CHeartBeatEngine::CloseHeartBeat() {
    if (auto engine = GetHeartBeatEngine()) {
        engine->ReleaseHeartBeat();
    }
    setHeartBeatEngine(nullptr);
}
