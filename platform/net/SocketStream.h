#pragma once
// A pair of byte streams over one TCP connection, scheduled on a run loop.
//
// createSocketStreamPair makes a read stream and a write stream to a host name or dotted
// address and a port. Nothing happens until a stream is opened and scheduled: then the host is
// resolved and the connection made on the run loop's thread, and each scheduled stream tells
// its client, on that thread, what happened:
//   - OpenCompleted once the connection is made;
//   - HasBytesAvailable (read) / CanAcceptBytes (write) when the socket can be read / written;
//     the next such event comes only after the client has read / written again;
//   - EndEncountered (read) when the peer has closed its side and every byte has been read;
//   - ErrorOccurred when resolving, connecting or reading failed.
// An unscheduled stream keeps its state and hears nothing until it is scheduled again.
//
// read and write never block: they transfer what the socket takes now. Both streams may be
// used from any thread; events arrive on the run loop's thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class RunLoop;
class ReadStream;
class WriteStream;

enum class StreamEvent : uint32_t {
    OpenCompleted = 1,
    HasBytesAvailable = 2,
    CanAcceptBytes = 4,
    ErrorOccurred = 8,
    EndEncountered = 16,
};

constexpr uint32_t operator|(StreamEvent a, StreamEvent b) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b);
}
constexpr uint32_t operator|(uint32_t a, StreamEvent b) {
    return a | static_cast<uint32_t>(b);
}

enum class StreamStatus { NotOpen, Opening, Open, AtEnd, Closed, Error };

// Returned by read and write when the socket can transfer nothing at this moment.
constexpr long kStreamWouldBlock = -2;

class SocketStream {
public:
    using Client = std::function<void(StreamEvent)>;

    virtual ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // Registers the client for the events in `events` (a mask of StreamEvent values); an
    // empty client unregisters. Always succeeds.
    bool setClient(uint32_t events, Client client);
    // Whether closing this stream also closes the native socket (and so the other stream's
    // connection). Without it the socket is closed when both streams are closed.
    void setShouldCloseNativeSocket(bool close);
    // Starts opening; false when the stream was opened before or is closed.
    bool open();
    // Closes the stream for good; it hears nothing more.
    void close();
    // Delivers the stream's events on the loop's thread. Both streams of a pair belong to the
    // same loop: false for another loop.
    bool scheduleWithRunLoop(RunLoop& loop);
    void unscheduleFromRunLoop(RunLoop& loop);

    StreamStatus status() const;
    // The error of status Error (a system message), else empty.
    std::string errorDescription() const;

    struct Core;

protected:
    SocketStream(std::shared_ptr<Core> core, int side);
    std::shared_ptr<Core> m_core;
    int m_side;
};

class ReadStream : public SocketStream {
public:
    // Reads up to `max` bytes: n > 0 bytes read, 0 at the end of the stream, -1 on an error
    // (or a stream that is not open), kStreamWouldBlock when no byte is there now.
    long read(uint8_t* buffer, size_t max);
    // True when a read would not block (bytes, the end or an error are there).
    bool hasBytesAvailable() const;
    // Whether the client waits for bytes from the peer (true from creation). While a
    // scheduled read stream waits for a peer that it awaits, the manual clock does not run
    // ahead of the peer (see ExternalWork); a connection kept open between exchanges awaits
    // nothing while it is idle, and says so.
    void setAwaitingPeer(bool awaiting);

private:
    friend void createSocketStreamPair(const std::string&, int, std::shared_ptr<ReadStream>&,
                                       std::shared_ptr<WriteStream>&);
    using SocketStream::SocketStream;
};

class WriteStream : public SocketStream {
public:
    // Writes up to `length` bytes: n > 0 bytes taken (possibly fewer than given),
    // kStreamWouldBlock when the socket takes nothing now, -1 on an error (or a stream that
    // is not open).
    long write(const uint8_t* bytes, size_t length);
    // Writes `head` and then `bytes` as one write of the two joined (a frame's length field
    // and its first piece leave together): as write, counting the bytes of both.
    long write(const uint8_t* head, size_t headLength, const uint8_t* bytes, size_t length);
    // True when a write would take at least one byte now.
    bool canAcceptBytes() const;

private:
    friend void createSocketStreamPair(const std::string&, int, std::shared_ptr<ReadStream>&,
                                       std::shared_ptr<WriteStream>&);
    using SocketStream::SocketStream;
};

// Makes the two streams of a connection to host:port (host: a name or a dotted address).
// Either may be null afterwards only when the host is empty or the port outside 1..65535.
void createSocketStreamPair(const std::string& host, int port, std::shared_ptr<ReadStream>& read,
                            std::shared_ptr<WriteStream>& write);
