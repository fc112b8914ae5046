#pragma once
// A scripted XMPP server on 127.0.0.1 for the stream's tests and fuzz target: it accepts one
// client at a time, opens the stream in plain text, offers PLAIN (any password passes),
// answers the resource binding, then sends the connection's script (raw bytes, well-formed
// or not) and closes the connection. The client hears of everything up to the close, then
// of its disconnection.
//
// The peer runs on a thread of its own and talks real TCP; it never reads the manual clock.
// A client that stops talking mid-handshake is dropped after a generous cap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class XmppScriptPeer {
public:
    XmppScriptPeer();
    ~XmppScriptPeer();
    XmppScriptPeer(const XmppScriptPeer&) = delete;
    XmppScriptPeer& operator=(const XmppScriptPeer&) = delete;

    // 0 when the peer could not listen.
    uint16_t port() const;
    // The domain the peer names in its stream headers.
    static constexpr const char* kDomain = "localhost";

    // The bytes sent to the next clients once they are bound.
    void setScript(std::string bytes);
    // Spaces (allowed between stanzas) sent to the next clients right before the
    // authentication's success, in the same write: they decide in which of the client's
    // reads the success arrives. None by default.
    void setSpacesBeforeSuccess(size_t count);
    // How many clients reached the end of the script.
    uint64_t scriptsSent() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
