#pragma once
// The loopback gateway peer: a scriptable TCP server on 127.0.0.1 that speaks the gateway
// frame (int32 little-endian total length that counts itself, then the payload). It decodes
// each request's header (encoding, version, command id, session GUID), records the request,
// and answers by command id from a script: a reply header (encoding, version, command id,
// error code, message) followed by body bytes. Replies can be held back until the test
// releases them, split into pieces, cut short, followed by a close, given a false length, or
// never sent. Every gateway test uses it.
//
// The peer runs on a thread of its own and talks real TCP; it never reads the manual clock.
// Time-outs are tested by holding or withholding replies and advancing the clock, never by
// delays in the peer. The `waitFor...` calls block the test for real, up to a generous cap,
// until the peer has seen what the test expects (a request, a connection, a close).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Value.h"

using PeerGuid = std::array<uint8_t, 16>;

// Little-endian builder of wire values, for reply bodies and expected request bodies.
class FrameWriter {
public:
    FrameWriter& i8(int8_t v);
    FrameWriter& u8(uint8_t v) { return i8(static_cast<int8_t>(v)); }
    FrameWriter& i16(int16_t v);
    FrameWriter& i32(int32_t v);
    FrameWriter& i64(int64_t v);
    // int32 byte count then the UTF-8 bytes; the empty text is 00 00 00 00 01.
    FrameWriter& string(std::string_view text);
    // int32 byte count then the bytes; empty bytes are 00 00 00 00 30.
    FrameWriter& data(const Data& bytes);
    FrameWriter& guid(const PeerGuid& guid);
    FrameWriter& raw(const Data& bytes);
    FrameWriter& raw(const uint8_t* bytes, size_t length);

    const Data& bytes() const { return m_bytes; }
    Data take() { return std::move(m_bytes); }

private:
    Data m_bytes;
};

// Little-endian reader of wire values, for request bodies. Reading past the end throws
// std::out_of_range.
class FrameReader {
public:
    explicit FrameReader(const Data& bytes, size_t offset = 0);

    int8_t i8();
    uint8_t u8() { return static_cast<uint8_t>(i8()); }
    int16_t i16();
    int32_t i32();
    int64_t i64();
    // A string value; a count below 1 skips its one marker byte and gives "".
    std::string string();
    // A data value; a count below 1 skips its one marker byte and gives no bytes.
    Data data();
    PeerGuid guid();
    Data raw(size_t length);

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    const uint8_t* take(size_t length);

    const Data& m_bytes;
    size_t m_pos;
};

// One request frame as the peer received it.
struct GatewayRequest {
    // 1-based number of the connection it arrived on, in order of acceptance.
    size_t connection = 0;
    // 1-based number of the request on its connection.
    size_t sequence = 0;
    // The frame's length field as sent (payload length + 4 for a well-formed frame).
    int32_t lengthField = 0;
    // Everything after the length field.
    Data payload;
    // False when the payload is shorter than the 21 bytes of the request header; the header
    // fields are then zero and `body` is empty.
    bool hasHeader = false;
    int16_t encoding = 0;
    uint8_t version = 0;
    int16_t commandId = 0;
    PeerGuid session{};
    // The payload after the header: the command's request fields.
    Data body;

    // The reader reads the request's own body: a temporary request would leave it reading
    // freed bytes, so only a request that outlives the reader gives one.
    FrameReader bodyReader() const& { return FrameReader(body); }
    FrameReader bodyReader() const&& = delete;
};

// How the peer answers one request. Built with the factories and refined with the modifiers:
//   GatewayReply::ok(body).inPieces({3, 10, 13})
//   GatewayReply::error(-25013, "session expired").held()
class GatewayReply {
public:
    // Error code 0, empty message, these body bytes.
    static GatewayReply ok(Data body = {});
    // This error code and message, no body.
    static GatewayReply error(int32_t code, std::string message);
    // No answer at all: the connection stays open and answers nothing more.
    static GatewayReply never();
    // Closes the connection at once instead of answering.
    static GatewayReply closeConnection();
    // A frame whose payload is exactly these bytes (no reply header is built).
    static GatewayReply rawPayload(Data payload);

    // Sends the frame in pieces of these sizes (the rest, if any, as one last piece), with a
    // short real pause between pieces so that they arrive apart.
    GatewayReply& inPieces(std::vector<size_t> sizes);
    // Holds the reply until the test calls GatewayPeer::release.
    GatewayReply& held();
    // Writes this value into the length field instead of the true length (payload + 4).
    GatewayReply& withLengthField(int32_t value);
    // Sends only the first `frameBytes` bytes of the frame (length field included), then
    // closes the connection.
    GatewayReply& truncatedAt(size_t frameBytes);
    // Closes the connection after the whole reply has been sent.
    GatewayReply& thenClose();
    // The header's command id (by default the request's), encoding (2) and version (0).
    GatewayReply& withCommandId(int16_t id);
    GatewayReply& withEncoding(int16_t encoding);
    GatewayReply& withVersion(uint8_t version);

    // The complete frame this reply sends for `request`, before any truncation.
    Data frame(const GatewayRequest& request) const;

    enum class Kind { Answer, Never, Close };
    Kind kind() const { return m_kind; }
    int32_t errorCode() const { return m_errorCode; }
    const std::string& message() const { return m_message; }
    const Data& body() const { return m_body; }
    const std::vector<size_t>& pieces() const { return m_pieces; }
    bool isHeld() const { return m_held; }
    std::optional<size_t> truncation() const { return m_truncateAt; }
    bool closesAfter() const { return m_closeAfter; }

private:
    Kind m_kind = Kind::Answer;
    int32_t m_errorCode = 0;
    std::string m_message;
    Data m_body;
    std::optional<Data> m_rawPayload;
    std::optional<int32_t> m_lengthField;
    std::optional<int16_t> m_commandId;
    int16_t m_encoding = 2;
    uint8_t m_version = 0;
    std::vector<size_t> m_pieces;
    bool m_held = false;
    std::optional<size_t> m_truncateAt;
    bool m_closeAfter = false;
};

class GatewayPeer {
public:
    using Handler = std::function<GatewayReply(const GatewayRequest&)>;

    // Starts listening on 127.0.0.1 at an ephemeral port and serving at once.
    GatewayPeer();
    // The same at this port (0: an ephemeral one). A port that cannot be bound throws
    // std::system_error.
    explicit GatewayPeer(int port);
    // Closes every connection and stops the peer's thread.
    ~GatewayPeer();
    GatewayPeer(const GatewayPeer&) = delete;
    GatewayPeer& operator=(const GatewayPeer&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const;

    // --- Script. Each command id has a list of answers; every request takes the next one and
    // the last one answers every further request. A handler computes the reply from the
    // request. Commands without a list get the fallback, by default GatewayReply::ok().
    // Requests whose payload is too short for a header go to the fallback too.
    void script(int16_t commandId, GatewayReply reply);
    void script(int16_t commandId, std::vector<GatewayReply> replies);
    void script(int16_t commandId, Handler handler);
    void fallback(GatewayReply reply);
    void fallback(Handler handler);
    // Forgets every list and restores the default fallback.
    void clearScript();

    // --- Control.
    // Sends up to `count` held replies, oldest first; returns how many it released.
    size_t release(size_t count = SIZE_MAX);
    // Stops reading from every connection (current and future) until resumeReading; a client
    // writing a large request then stalls once the socket buffers are full.
    void pauseReading();
    void resumeReading();
    // Closes every open connection now, from the peer's side.
    void closeAllConnections();
    // Gives connections accepted from now on a receive buffer of this size (the kernel may
    // round it), so that a paused peer stalls a writing client after a few megabytes at most.
    void setReceiveBufferSize(int bytes);
    // Requests with a length field of 4 or less, or above this cap, close the connection.
    void setMaxFrameLength(size_t bytes);
    // Keeps at most this many requests in the log, the latest ones (by default every one);
    // 0 keeps none. Long runs and benchmarks keep none, so that the peer does not grow with
    // the traffic; the counts below take in every request either way.
    void setRequestLogLimit(size_t count);

    // --- Records.
    // The requests in the log, in order of arrival.
    std::vector<GatewayRequest> requests() const;
    GatewayRequest request(size_t index) const;  // in the log; throws std::out_of_range
    // The requests of one command in the log, in order of arrival.
    std::vector<GatewayRequest> requestsFor(int16_t commandId) const;
    // Requests received so far, logged or not.
    size_t requestCount() const;
    // Connections accepted so far.
    size_t connectionCount() const;
    // Connections that are open now.
    size_t openConnectionCount() const;
    // Connections that the client closed (end of stream or reset seen by the peer).
    size_t clientClosedCount() const;
    // Replies held and not yet released.
    size_t heldCount() const;
    // Replies whose last byte has been written (whole or truncated).
    size_t repliesSent() const;
    // Frames refused for their length field.
    size_t badFrameCount() const;
    // Accepts that failed (out of descriptors, say); the peer accepts again after a pause.
    size_t acceptFailureCount() const;

    // --- Waiting (real time, up to `seconds`): true once the condition holds.
    bool waitForRequests(size_t count, double seconds = 10);
    bool waitForConnections(size_t count, double seconds = 10);
    bool waitForClientClosed(size_t count, double seconds = 10);
    bool waitForHeld(size_t count, double seconds = 10);
    bool waitForRepliesSent(size_t count, double seconds = 10);
    // Re-evaluates `condition` whenever the peer's state changes. The condition may call the
    // peer's accessors.
    bool waitFor(const std::function<bool()>& condition, double seconds = 10);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// A TCP port on 127.0.0.1 that never completes a connection: its listener's queue is full,
// so the kernel drops every new attempt. Connect time-outs are tested against it.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};
