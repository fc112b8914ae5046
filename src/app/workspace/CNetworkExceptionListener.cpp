#include "CNetworkExceptionListener.h"

#include <mutex>

namespace {
std::mutex networkExceptionListenerMutex;
std::shared_ptr<CNetworkExceptionListener> networkExceptionListenerShared;
}  // namespace

std::shared_ptr<CNetworkExceptionListener> CNetworkExceptionListener::defaultListener() {
    std::lock_guard lock(networkExceptionListenerMutex);
    if (!networkExceptionListenerShared)
        networkExceptionListenerShared = std::make_shared<CNetworkExceptionListener>();
    return networkExceptionListenerShared;
}

void CNetworkExceptionListener::releaseDefaultListener() {
    std::shared_ptr<CNetworkExceptionListener> listener;
    {
        std::lock_guard lock(networkExceptionListenerMutex);
        listener = std::move(networkExceptionListenerShared);
    }
    if (listener) listener->endListen();
}

void CNetworkExceptionListener::startListen() {
    m_listening = true;
}

void CNetworkExceptionListener::endListen() {
    m_listening = false;
}
