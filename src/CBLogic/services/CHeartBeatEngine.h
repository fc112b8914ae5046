#pragma once
// The process-wide receiver of pushed messages: one XMPP connection to the push server named
// in the context's "xmpp" setting ("domain;host;port").
//
// So far it offers what load balancing needs to move the connection to a new push server:
// whether the stream is connected, disconnecting it, and connecting it to a host, port and
// domain. The engine fills the process-wide slot when it is created and empties it when it is
// closed; with the slot empty nobody is connected and nothing moves.

#include <cstdint>
#include <memory>
#include <string>

class CHeartBeatEngine {
public:
    virtual ~CHeartBeatEngine() = default;

    // The stream reported connected and has not reported a disconnect since.
    virtual bool m_bIsXmppConnected() const = 0;
    // Disconnects the stream and changes nothing else in the engine.
    virtual void XMPPDisconnect() = 0;
    // Gives the stream the host and port and, when it is disconnected and the domain part is
    // not empty, connects it as "<user number><domain>/<user number>". Answers whether a
    // connection was started (1) or not (0).
    virtual int32_t XMPPConnect(const std::string& host, int32_t port,
                                const std::string& domain) = 0;

    // Loads the sound, creates the stream if there is none and resumes the engine.
    virtual void InitHeartBeat() = 0;
    // Fetches, delivers and acknowledges the messages pushed while the client was away,
    // blocking: 1, 10001 offline, 0 while another fetch runs.
    virtual int32_t GetOffLineMessageList() = 0;
    // Tears the stream down and stops the engine's requests for good.
    virtual void ReleaseHeartBeat() = 0;

    // Creates the engine unless it exists.
    static void InitHeartBeatEngine();
    // Releases the engine (`ReleaseHeartBeat`) and empties the slot.
    static void CloseHeartBeat();
    // The engine; null before it is created and after it is closed.
    static std::shared_ptr<CHeartBeatEngine> GetHeartBeatEngine();
    static void setHeartBeatEngine(std::shared_ptr<CHeartBeatEngine> engine);
};
