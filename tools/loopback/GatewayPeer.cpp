/*
 * Runs a scriptable TCP server on the loopback address that plays the gateway side of a
 * length-prefixed binary protocol for tests, plus a port whose connections are never answered.
 * FrameWriter and FrameReader encode and decode little-endian fields, and GatewayReply describes
 * one answer, including split, held, truncated or missing ones, and turns it into a frame.
 * GatewayPeer owns a State whose asio io_context runs on one background thread, where each
 * Connection cuts frames, picks a handler for each request and sends replies strictly in request
 * order. The test thread scripts handlers and reads counters through the mutex-protected part of
 * State, and waits for changes through a version counter and condition variable.
 */
#include "GatewayPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

// Asio's fences are not understood by the thread sanitizer; its queues are locked anyway.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include <asio.hpp>

#include "LoopbackReport.h"

// ---------------------------------------------------------------------------------------------
// FrameWriter / FrameReader

namespace {

template <typename T>
void putLittle(Data& out, T value) {
    // Converting to the unsigned type first makes the right shifts well defined for negative
    // values; i16(-2) becomes 0xFFFE and is written as FE FF, least significant byte first.
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

template <typename T>
T getLittle(const uint8_t* p) {
    // Builds the value byte by byte, shifting byte i left by 8*i, then casts back to the signed
    // type; the bytes FE FF read as int16_t give -2.
    std::make_unsigned_t<T> u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(p[i])
                                                  << (8 * i));
    return static_cast<T>(u);
}

// Payloads shorter than this are logged without a parsed header, so they never match a scripted
// command.
constexpr size_t kRequestHeaderLength = 21;

}  // namespace

FrameWriter& FrameWriter::i8(int8_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v));
    return *this;
}
FrameWriter& FrameWriter::i16(int16_t v) {
    putLittle(m_bytes, v);
    return *this;
}
FrameWriter& FrameWriter::i32(int32_t v) {
    putLittle(m_bytes, v);
    return *this;
}
FrameWriter& FrameWriter::i64(int64_t v) {
    putLittle(m_bytes, v);
    return *this;
}
FrameWriter& FrameWriter::string(std::string_view text) {
    // An empty text is written as a zero length followed by the single byte 0x01, not as a bare
    // zero length; FrameReader::string skips that byte again.
    if (text.empty()) return i32(0).u8(0x01);
    i32(static_cast<int32_t>(text.size()));
    return raw(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
FrameWriter& FrameWriter::data(const Data& bytes) {
    // Same layout as string, with 0x30 as the byte after a zero length.
    if (bytes.empty()) return i32(0).u8(0x30);
    i32(static_cast<int32_t>(bytes.size()));
    return raw(bytes);
}
FrameWriter& FrameWriter::guid(const PeerGuid& guid) {
    return raw(guid.data(), guid.size());
}
FrameWriter& FrameWriter::raw(const Data& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}
FrameWriter& FrameWriter::raw(const uint8_t* bytes, size_t length) {
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
    return *this;
}

FrameReader::FrameReader(const Data& bytes, size_t offset) : m_bytes(bytes), m_pos(offset) {}

// Every read goes through here: it throws std::out_of_range when too few bytes remain, otherwise
// returns a pointer to the current position and advances past the taken bytes.
const uint8_t* FrameReader::take(size_t length) {
    if (length > remaining())
        throw std::out_of_range("frame reader: " + std::to_string(length) + " bytes wanted, " +
                                std::to_string(remaining()) + " left");
    const uint8_t* p = m_bytes.data() + m_pos;
    m_pos += length;
    return p;
}
int8_t FrameReader::i8() {
    return static_cast<int8_t>(*take(1));
}
int16_t FrameReader::i16() {
    return getLittle<int16_t>(take(2));
}
int32_t FrameReader::i32() {
    return getLittle<int32_t>(take(4));
}
int64_t FrameReader::i64() {
    return getLittle<int64_t>(take(8));
}
std::string FrameReader::string() {
    int32_t n = i32();
    // A length of zero or below stands for an empty text followed by one byte, which is skipped
    // unread.
    if (n < 1) {
        take(1);
        return {};
    }
    const uint8_t* p = take(static_cast<size_t>(n));
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}
Data FrameReader::data() {
    int32_t n = i32();
    if (n < 1) {
        take(1);
        return {};
    }
    return raw(static_cast<size_t>(n));
}
PeerGuid FrameReader::guid() {
    PeerGuid g{};
    std::memcpy(g.data(), take(g.size()), g.size());
    return g;
}
Data FrameReader::raw(size_t length) {
    const uint8_t* p = take(length);
    return Data(p, p + length);
}

// ---------------------------------------------------------------------------------------------
// GatewayReply

GatewayReply GatewayReply::ok(Data body) {
    GatewayReply r;
    r.m_body = std::move(body);
    return r;
}
// Only the code and message are set, so the frame carries the error code and message with an empty
// body.
GatewayReply GatewayReply::error(int32_t code, std::string message) {
    GatewayReply r;
    r.m_errorCode = code;
    r.m_message = std::move(message);
    return r;
}
// A Never reply is never sent, and because replies leave in order it also blocks every later reply
// on the same connection.
GatewayReply GatewayReply::never() {
    GatewayReply r;
    r.m_kind = Kind::Never;
    return r;
}
GatewayReply GatewayReply::closeConnection() {
    GatewayReply r;
    r.m_kind = Kind::Close;
    return r;
}
GatewayReply GatewayReply::rawPayload(Data payload) {
    GatewayReply r;
    r.m_rawPayload = std::move(payload);
    return r;
}
GatewayReply& GatewayReply::inPieces(std::vector<size_t> sizes) {
    m_pieces = std::move(sizes);
    return *this;
}
GatewayReply& GatewayReply::held() {
    m_held = true;
    return *this;
}
GatewayReply& GatewayReply::withLengthField(int32_t value) {
    m_lengthField = value;
    return *this;
}
// Cutting the frame also makes the connection close once the cut frame has been written.
GatewayReply& GatewayReply::truncatedAt(size_t frameBytes) {
    m_truncateAt = frameBytes;
    return *this;
}
GatewayReply& GatewayReply::thenClose() {
    m_closeAfter = true;
    return *this;
}
GatewayReply& GatewayReply::withCommandId(int16_t id) {
    m_commandId = id;
    return *this;
}
GatewayReply& GatewayReply::withEncoding(int16_t encoding) {
    m_encoding = encoding;
    return *this;
}
GatewayReply& GatewayReply::withVersion(uint8_t version) {
    m_version = version;
    return *this;
}

// The payload is encoding, version, command id (the request's unless withCommandId was used),
// error code, message and body, unless a raw payload replaces all of it; the length field counts
// its own four bytes. An ok reply with empty message and body has a 14-byte payload (2+1+2+4+4+1)
// and a length field of 18, unless withLengthField forces another value.
Data GatewayReply::frame(const GatewayRequest& request) const {
    Data payload;
    if (m_rawPayload) {
        payload = *m_rawPayload;
    } else {
        FrameWriter w;
        w.i16(m_encoding).u8(m_version).i16(m_commandId.value_or(request.commandId));
        w.i32(m_errorCode).string(m_message).raw(m_body);
        payload = w.take();
    }
    FrameWriter f;
    f.i32(m_lengthField.value_or(static_cast<int32_t>(payload.size() + 4)));
    f.raw(payload);
    return f.take();
}

// ---------------------------------------------------------------------------------------------
// GatewayPeer

namespace {

using asio::ip::tcp;

struct Connection;

// One request and the reply chosen for it, queued per connection until sent. registeredHeld is set
// once a held reply has been added to the peer's held list, released once release() has let it go.
struct Job {
    GatewayReply reply;
    GatewayRequest request;
    bool released = false;
    bool registeredHeld = false;
};

}  // namespace

struct GatewayPeer::State {
    struct Script {
        std::vector<Handler> entries;
        size_t next = 0;
    };

    asio::io_context io;
    // Keeps io.run() from returning while no operation is pending; the destructor resets it so the
    // thread can end.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    tcp::acceptor acceptor{io};
    // Paces accepting again after an accept failed.
    asio::steady_timer acceptRetry{io};
    std::thread thread;
    int port = 0;

    // Everything below the mutex is shared with the test thread.
    mutable std::mutex mutex;
    std::condition_variable changed;
    // Increased by bump() on every observable change; waitFor wakes on any change of it.
    uint64_t version = 0;
    std::map<int16_t, Script> scripts;
    Handler fallback;
    std::deque<GatewayRequest> requests;  // the log
    // Bounds only the request log; counters such as received keep counting past it.
    size_t logLimit = SIZE_MAX;
    size_t received = 0;
    size_t accepted = 0;
    size_t open = 0;
    size_t clientClosed = 0;
    size_t sent = 0;
    size_t badFrames = 0;
    size_t acceptFailures = 0;
    // 256 MiB; a frame whose length field exceeds it counts as a bad frame.
    size_t maxFrame = 256u << 20;
    bool paused = false;
    // One entry per held reply that has reached the front of its connection's queue, oldest first;
    // weak pointers, so a closed connection is not kept alive by it.
    std::deque<std::weak_ptr<Connection>> held;

    // Touched on the peer's thread only.
    std::vector<std::shared_ptr<Connection>> connections;

    // Must be called with the mutex held, as every caller does.
    void bump() {
        ++version;
        changed.notify_all();
    }
    void accept();
    void closeAll();
    Handler handlerFor(const GatewayRequest& request);
};

namespace {

GatewayReply defaultReply(const GatewayRequest&) {
    return GatewayReply::ok();
}

// One accepted socket, used only on the peer's thread. It is kept alive by the connections list
// and by the shared pointers its pending reads, writes and timer waits capture.
struct Connection : std::enable_shared_from_this<Connection> {
    Connection(GatewayPeer::State& st, tcp::socket s, size_t n)
        : state(st), socket(std::move(s)), number(n), gap(st.io) {}

    GatewayPeer::State& state;
    tcp::socket socket;
    size_t number;
    size_t sequence = 0;
    asio::steady_timer gap;

    // Each read fills at most this 256 KiB buffer; the bytes are then appended to pending, where a
    // frame may span several reads.
    std::array<uint8_t, 262144> chunk{};
    Data pending;
    bool reading = false;
    bool closed = false;

    std::deque<Job> outgoing;
    bool sending = false;

    // At most one read is outstanding; while reading is paused no read is issued, and
    // resumeReading() starts one again.
    void startReading() {
        if (closed || reading) return;
        {
            std::lock_guard lock(state.mutex);
            if (state.paused) return;
        }
        reading = true;
        socket.async_read_some(
            asio::buffer(chunk),
            [self = shared_from_this()](std::error_code ec, size_t n) { self->onRead(ec, n); });
    }

    // Any read error, end of stream included, counts as a close by the client.
    void onRead(std::error_code ec, size_t n) {
        reading = false;
        if (closed) return;
        if (ec) {
            close(true);
            return;
        }
        pending.insert(pending.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
        if (!takeFrames()) return;
        startReading();
    }

    // Cuts every complete frame off `pending`; false when the connection was closed.
    bool takeFrames() {
        // Frames are cut at increasing offsets and the consumed prefix is erased once at the end,
        // so several frames from one read cost one erase.
        size_t offset = 0;
        while (pending.size() - offset >= 4) {
            int32_t length = getLittle<int32_t>(pending.data() + offset);
            size_t cap;
            {
                std::lock_guard lock(state.mutex);
                cap = state.maxFrame;
            }
            // The length field includes its own four bytes, so 4 or less leaves no payload; such a
            // length, or one above the cap, counts as a bad frame and drops the connection along
            // with everything buffered.
            if (length <= 4 || static_cast<size_t>(length) > cap) {
                {
                    std::lock_guard lock(state.mutex);
                    ++state.badFrames;
                    state.bump();
                }
                close(false);
                return false;
            }
            // For example, the bytes 0A 00 00 00 followed by six more bytes make one request with
            // a six-byte payload.
            size_t total = static_cast<size_t>(length);
            if (pending.size() - offset < total) {
                // An incomplete frame waits for more reads; when it starts at the front of
                // pending, room for the whole frame is reserved at once.
                if (offset == 0) pending.reserve(total);
                break;
            }
            GatewayRequest request;
            request.connection = number;
            // Sequence numbers count from 1 on each connection.
            request.sequence = ++sequence;
            request.lengthField = length;
            request.payload.assign(pending.begin() + static_cast<long>(offset + 4),
                                   pending.begin() + static_cast<long>(offset + total));
            offset += total;
            onRequest(std::move(request));
            // A Close reply closes the connection synchronously inside onRequest; the remaining
            // frames are then dropped and no further read is issued.
            if (closed) return false;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(offset));
        return true;
    }

    void onRequest(GatewayRequest request) {
        // The header is encoding, version, command id and session guid; the rest of the payload
        // becomes the body.
        if (request.payload.size() >= kRequestHeaderLength) {
            FrameReader r(request.payload);
            request.hasHeader = true;
            request.encoding = r.i16();
            request.version = r.u8();
            request.commandId = r.i16();
            request.session = r.guid();
            request.body = r.raw(r.remaining());
        }
        GatewayPeer::Handler handler;
        {
            std::lock_guard lock(state.mutex);
            handler = state.handlerFor(request);
            ++state.received;
            // A limit of zero disables the log; otherwise the oldest entry is dropped when the log
            // is full.
            if (state.logLimit > 0) {
                if (state.requests.size() == state.logLimit) state.requests.pop_front();
                state.requests.push_back(request);
            }
            state.bump();
        }
        Job job;
        try {
            job.reply = handler(request);
        } catch (const std::exception& e) {
            loopback::reportFailure("gateway peer: the handler of command " +
                                    std::to_string(request.commandId) + " threw: " + e.what());
            job.reply = GatewayReply::closeConnection();
        }
        job.request = std::move(request);
        outgoing.push_back(std::move(job));
        pump();
    }

    // Replies leave strictly in request order: only the front job is considered, and nothing more
    // happens until its last piece has been written.
    void pump() {
        if (closed || sending || outgoing.empty()) return;
        Job& job = outgoing.front();
        switch (job.reply.kind()) {
            case GatewayReply::Kind::Never:
                return;  // blocks this connection's answers for good
            case GatewayReply::Kind::Close:
                close(false);
                return;
            case GatewayReply::Kind::Answer:
                break;
        }
        // A held reply is registered once in the peer's held list and then waits for releaseOne to
        // mark it released; since only the front job gets here, each connection has at most one
        // registered, unreleased job.
        if (job.reply.isHeld() && !job.released) {
            if (!job.registeredHeld) {
                job.registeredHeld = true;
                std::lock_guard lock(state.mutex);
                state.held.push_back(weak_from_this());
                state.bump();
            }
            return;
        }
        Data frame = job.reply.frame(job.request);
        bool cut = false;
        // A truncation at or beyond the frame size leaves the frame whole and does not force a
        // close.
        if (auto t = job.reply.truncation(); t && *t < frame.size()) {
            frame.resize(*t);
            cut = true;
        }
        auto pieces = std::make_shared<std::vector<Data>>();
        size_t at = 0;
        // Splits the frame by the requested sizes, clipping the last one. An 18-byte frame with
        // pieces {4, 100} goes out as 4 then 14 bytes; with {4} alone the remaining 14 bytes still
        // follow as a final piece.
        for (size_t size : job.reply.pieces()) {
            if (at >= frame.size()) break;
            size_t n = std::min(size, frame.size() - at);
            pieces->emplace_back(frame.begin() + static_cast<long>(at),
                                 frame.begin() + static_cast<long>(at + n));
            at += n;
        }
        // With no sizes, or an empty frame, the frame is sent as a single piece.
        if (at < frame.size() || pieces->empty())
            pieces->emplace_back(frame.begin() + static_cast<long>(at), frame.end());
        sending = true;
        bool closeAfter = cut || job.reply.closesAfter();
        sendPiece(pieces, 0, closeAfter);
    }

    // The shared vector keeps every piece alive until its asynchronous write has completed.
    void sendPiece(std::shared_ptr<std::vector<Data>> pieces, size_t index, bool closeAfter) {
        if (closed) return;
        const Data& piece = (*pieces)[index];
        asio::async_write(
            socket, asio::buffer(piece),
            [self = shared_from_this(), pieces, index, closeAfter](std::error_code ec, size_t) {
                if (self->closed) return;
                if (ec) {
                    self->close(true);
                    return;
                }
                if (index + 1 < pieces->size()) {
                    // A short real pause so that the pieces reach the client apart.
                    self->gap.expires_after(std::chrono::milliseconds(3));
                    // close() cancels this wait, and the aborted wait sends nothing more.
                    self->gap.async_wait([self, pieces, index, closeAfter](std::error_code e) {
                        if (!e) self->sendPiece(pieces, index + 1, closeAfter);
                    });
                    return;
                }
                {
                    // A reply counts as sent only after its last piece is written.
                    std::lock_guard lock(self->state.mutex);
                    ++self->state.sent;
                    self->state.bump();
                }
                self->sending = false;
                self->outgoing.pop_front();
                if (closeAfter) {
                    self->close(false);
                    return;
                }
                self->pump();
            });
    }

    // Runs on the peer's thread through release(); it lets the first registered, unreleased reply
    // go and resumes sending.
    void releaseOne() {
        for (Job& job : outgoing) {
            if (job.registeredHeld && !job.released) {
                job.released = true;
                break;
            }
        }
        pump();
    }

    // Idempotent. byClient is true only for read or write errors, which count as closes by the
    // client.
    void close(bool byClient) {
        if (closed) return;
        closed = true;
        std::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        gap.cancel();
        {
            std::lock_guard lock(state.mutex);
            --state.open;
            if (byClient) ++state.clientClosed;
            state.bump();
        }
        // Removing the list entry does not destroy the connection mid-call, since every caller
        // holds a shared pointer of its own; closeAll works on a copy for the same reason.
        auto& list = state.connections;
        list.erase(std::remove(list.begin(), list.end(), shared_from_this()), list.end());
    }
};

}  // namespace

// Runs with the mutex held. Scripted handlers are used in turn and the last one repeats: with
// entries A and B, the first request gets A and every later one B. Requests without a header or
// for an unscripted command go to the fallback, or to an empty ok reply when none is set.
GatewayPeer::Handler GatewayPeer::State::handlerFor(const GatewayRequest& request) {
    if (request.hasHeader) {
        auto it = scripts.find(request.commandId);
        if (it != scripts.end() && !it->second.entries.empty()) {
            Script& s = it->second;
            size_t i = std::min(s.next, s.entries.size() - 1);
            if (s.next < s.entries.size()) ++s.next;
            return s.entries[i];
        }
    }
    return fallback ? fallback : Handler(defaultReply);
}

void GatewayPeer::State::accept() {
    acceptor.async_accept([this](std::error_code ec, tcp::socket socket) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;  // closed
            // Out of descriptors (EMFILE, ENFILE), a connection aborted before it was taken,
            // or any other failure of one accept: the port stays open. The waiting connection
            // is still queued, so wait a little rather than spin, then accept again.
            {
                std::lock_guard lock(mutex);
                ++acceptFailures;
                bump();
            }
            acceptRetry.expires_after(std::chrono::milliseconds(100));
            acceptRetry.async_wait([this](std::error_code e) {
                if (!e && acceptor.is_open()) accept();
            });
            return;
        }
        std::error_code ignored;
        // Disables Nagle's algorithm so small replies and pieces leave at once; a failure is
        // ignored.
        socket.set_option(tcp::no_delay(true), ignored);
        size_t n;
        {
            std::lock_guard lock(mutex);
            // Connections are numbered from 1 in accept order; the number is copied into each of
            // their requests.
            n = ++accepted;
            ++open;
            bump();
        }
        auto c = std::make_shared<Connection>(*this, std::move(socket), n);
        connections.push_back(c);
        c->startReading();
        accept();
    });
}

void GatewayPeer::State::closeAll() {
    // Copied because close() erases each connection from the list being walked.
    auto list = connections;
    for (auto& c : list) c->close(false);
}

GatewayPeer::GatewayPeer() : GatewayPeer(0) {}

GatewayPeer::GatewayPeer(int port) : m_state(std::make_shared<State>()) {
    State& s = *m_state;
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port));
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(endpoint);
    s.acceptor.listen();
    s.port = s.acceptor.local_endpoint().port();
    s.accept();
    s.thread = std::thread([&s] { s.io.run(); });
}

GatewayPeer::~GatewayPeer() {
    State& s = *m_state;
    // The acceptor and connections are only touched on the peer's thread, so closing is posted
    // there; resetting the work guard lets run() return once the remaining handlers finish, and
    // join waits for that before State goes away.
    asio::post(s.io, [&s] {
        std::error_code ignored;
        s.acceptor.close(ignored);
        s.acceptRetry.cancel();
        s.closeAll();
    });
    s.work.reset();
    s.thread.join();
}

int GatewayPeer::port() const {
    return m_state->port;
}

void GatewayPeer::script(int16_t commandId, GatewayReply reply) {
    script(commandId, std::vector<GatewayReply>{std::move(reply)});
}

// Replies are appended to those already scripted for the command; each is copied into a handler
// that returns it unchanged.
void GatewayPeer::script(int16_t commandId, std::vector<GatewayReply> replies) {
    std::lock_guard lock(m_state->mutex);
    auto& s = m_state->scripts[commandId];
    for (auto& r : replies) s.entries.push_back([r](const GatewayRequest&) { return r; });
}

void GatewayPeer::script(int16_t commandId, Handler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->scripts[commandId].entries.push_back(std::move(handler));
}

void GatewayPeer::fallback(GatewayReply reply) {
    fallback([reply](const GatewayRequest&) { return reply; });
}

void GatewayPeer::fallback(Handler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->fallback = std::move(handler);
}

// Also removes the fallback, so unscripted requests get empty ok replies again.
void GatewayPeer::clearScript() {
    std::lock_guard lock(m_state->mutex);
    m_state->scripts.clear();
    m_state->fallback = nullptr;
}

// Takes up to count held replies, oldest first, and releases each on the peer's thread. The count
// returned includes entries whose connection has since gone; releasing those does nothing.
size_t GatewayPeer::release(size_t count) {
    std::vector<std::weak_ptr<Connection>> chosen;
    {
        std::lock_guard lock(m_state->mutex);
        while (count > 0 && !m_state->held.empty()) {
            chosen.push_back(m_state->held.front());
            m_state->held.pop_front();
            --count;
        }
        m_state->bump();
    }
    for (auto& weak : chosen) {
        asio::post(m_state->io, [weak] {
            if (auto c = weak.lock()) c->releaseOne();
        });
    }
    return chosen.size();
}

// Only new reads stop: a read already outstanding still completes and its frames are handled.
void GatewayPeer::pauseReading() {
    std::lock_guard lock(m_state->mutex);
    m_state->paused = true;
}

void GatewayPeer::resumeReading() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->paused = false;
    }
    // Restarts reading on the peer's thread, the only thread that may walk the connections list.
    State* s = m_state.get();
    asio::post(s->io, [s] {
        for (auto& c : s->connections) c->startReading();
    });
}

// Blocks until the peer's thread has closed every connection; called from a handler on that thread
// it would never return.
void GatewayPeer::closeAllConnections() {
    State* s = m_state.get();
    std::promise<void> done;
    asio::post(s->io, [s, &done] {
        s->closeAll();
        done.set_value();
    });
    done.get_future().wait();
}

// Only connections accepted after the call get the size; a failure is ignored.
void GatewayPeer::setReceiveBufferSize(int bytes) {
    State* s = m_state.get();
    std::promise<void> done;
    asio::post(s->io, [s, bytes, &done] {
        std::error_code ignored;
        // Set on the listener, so that accepted connections start with it.
        s->acceptor.set_option(asio::socket_base::receive_buffer_size(bytes), ignored);
        done.set_value();
    });
    done.get_future().wait();
}

// Read by takeFrames for every frame, so it applies at once, also to data already buffered.
void GatewayPeer::setMaxFrameLength(size_t bytes) {
    std::lock_guard lock(m_state->mutex);
    m_state->maxFrame = bytes;
}

// Trims the oldest entries; a limit of 0 clears the log and stops logging.
void GatewayPeer::setRequestLogLimit(size_t count) {
    std::lock_guard lock(m_state->mutex);
    m_state->logLimit = count;
    while (m_state->requests.size() > count) m_state->requests.pop_front();
}

std::vector<GatewayRequest> GatewayPeer::requests() const {
    std::lock_guard lock(m_state->mutex);
    return {m_state->requests.begin(), m_state->requests.end()};
}

// Index 0 is the oldest request still kept, which is not the first one received once the log limit
// has dropped entries; an index out of range throws std::out_of_range.
GatewayRequest GatewayPeer::request(size_t index) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->requests.at(index);
}

std::vector<GatewayRequest> GatewayPeer::requestsFor(int16_t commandId) const {
    std::lock_guard lock(m_state->mutex);
    std::vector<GatewayRequest> out;
    for (const auto& r : m_state->requests)
        if (r.hasHeader && r.commandId == commandId) out.push_back(r);
    return out;
}

// Counts every request received, logged or not.
size_t GatewayPeer::requestCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->received;
}

// Total connections ever accepted, open or not; openConnectionCount gives the current ones.
size_t GatewayPeer::connectionCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->accepted;
}

size_t GatewayPeer::openConnectionCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->open;
}

size_t GatewayPeer::clientClosedCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->clientClosed;
}

size_t GatewayPeer::heldCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->held.size();
}

size_t GatewayPeer::repliesSent() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->sent;
}

size_t GatewayPeer::badFrameCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->badFrames;
}

size_t GatewayPeer::acceptFailureCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->acceptFailures;
}

// The version is read before the condition is checked, so a change made between the check and the
// wait still ends the wait. The condition runs without the mutex because the accessors it usually
// calls lock it themselves. On timeout the condition gets one last check.
bool GatewayPeer::waitFor(const std::function<bool()>& condition, double seconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(seconds));
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard lock(m_state->mutex);
            seen = m_state->version;
        }
        if (condition()) return true;
        std::unique_lock lock(m_state->mutex);
        if (!m_state->changed.wait_until(lock, deadline,
                                         [&] { return m_state->version != seen; })) {
            lock.unlock();
            return condition();
        }
    }
}

bool GatewayPeer::waitForRequests(size_t count, double seconds) {
    return waitFor([&] { return requestCount() >= count; }, seconds);
}

bool GatewayPeer::waitForConnections(size_t count, double seconds) {
    return waitFor([&] { return connectionCount() >= count; }, seconds);
}

bool GatewayPeer::waitForClientClosed(size_t count, double seconds) {
    return waitFor([&] { return clientClosedCount() >= count; }, seconds);
}

bool GatewayPeer::waitForHeld(size_t count, double seconds) {
    return waitFor([&] { return heldCount() >= count; }, seconds);
}

bool GatewayPeer::waitForRepliesSent(size_t count, double seconds) {
    return waitFor([&] { return repliesSent() >= count; }, seconds);
}

// ---------------------------------------------------------------------------------------------
// UnansweredPort

UnansweredPort::UnansweredPort() {
    // Listens on the loopback address with a backlog of 0 and never accepts, so connections to
    // m_port are never answered.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(m_listener, 0) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        loopback::reportFailure(std::string("unanswered port: cannot listen: ") +
                                std::strerror(errno));
        return;
    }
    m_port = ntohs(addr.sin_port);
    // Fill the accept queue (never accepted) until a connection attempt stays pending: from
    // then on the kernel drops every new attempt.
    for (int i = 0; i < 16; ++i) {
        // Non-blocking connects fill the accept queue; the first one still pending after 100 ms
        // shows it is full, and every filler stays open until the destructor.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        m_fillers.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
        if (errno != EINPROGRESS) {
            loopback::reportFailure(std::string("unanswered port: filler failed: ") +
                                    std::strerror(errno));
            return;
        }
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) == 0) return;  // pending: the queue is full
    }
    loopback::reportFailure("unanswered port: the accept queue never filled");
}

UnansweredPort::~UnansweredPort() {
    // Closing the fillers and the listener frees the accept queue and the port.
    for (int fd : m_fillers) ::close(fd);
    if (m_listener >= 0) ::close(m_listener);
}
