/*
 * Holds the session-expiry receiver weakly under one mutex. install puts a single static handler
 * into the gateway's slot, and that handler forwards each expiry report to responseSessionOut,
 * which passes the event on to the receiver.
 */
#include "CSessionOut.h"

#include <mutex>

#include "CGWService.h"
#include "Dispatch.h"

namespace {

std::mutex g_sessionOutMutex;
std::weak_ptr<CSessionOutDelegate> g_receiver;

// The gateway service's view of the session-expiry hook.
class GatewaySessionOutHandler : public CSessionOutHandler {
public:
    bool responseSessionOut() override { return CSessionOutInternal::responseSessionOut(); }
};

}  // namespace

void CSessionOut::sessionOutDelegate(std::weak_ptr<CSessionOutDelegate> receiver) {
    CSessionOutInternal::install();
    std::lock_guard lock(g_sessionOutMutex);
    g_receiver = std::move(receiver);
}

std::shared_ptr<CSessionOutDelegate> CSessionOut::sessionOutDelegate() {
    std::lock_guard lock(g_sessionOutMutex);
    return g_receiver.lock();
}

bool CSessionOutInternal::responseSessionOut() {
    std::shared_ptr<CSessionOutDelegate> receiver;
    {
        std::lock_guard lock(g_sessionOutMutex);
        receiver = g_receiver.lock();
        if (!receiver || !receiver->responds(CSessionOutDelegate::Method::SessionOut)) return false;
        g_receiver.reset();
    }
    // The lambda keeps a strong copy, so the receiver lives until sessionOut has run even though
    // the registry has already dropped it.
    DispatchQueue::main()->async([receiver] { receiver->sessionOut(); });
    return true;
}

void CSessionOutInternal::install() {
    // Made once, so each install hands the gateway the same handler.
    static const auto handler = std::make_shared<GatewaySessionOutHandler>();
    CGWService::setSessionOutHandler(handler);
}
