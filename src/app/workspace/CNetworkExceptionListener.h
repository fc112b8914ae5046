#pragma once
// Watches the send queue and the download manager and passes every change of their counts to
// its own delegates. One listener per process, made on first use. Until the counting is built
// the listener only remembers whether it listens.

#include <memory>

class CNetworkExceptionListener {
public:
    static std::shared_ptr<CNetworkExceptionListener> defaultListener();
    // endListen, then the shared listener is dropped.
    static void releaseDefaultListener();

    void startListen();
    void endListen();
    bool isListening() const { return m_listening; }

private:
    bool m_listening = false;
};
