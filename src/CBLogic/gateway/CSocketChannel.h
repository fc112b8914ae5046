#pragma once
// One gateway exchange over TCP: connect to a host and port, send the request payload inside
// a gateway frame (int32 little-endian total length that counts itself, then the payload, in
// slices of 102400 bytes), receive the reply frame into a memory stream, and report the
// outcome to the owner. Streams and timers live on the request run-loop thread; every state
// change happens on the channel's own serial work queue; the delegate is called on the
// channel's delegate queue.
//
// Reports (type, result): 3/30001 write failure, 3/30002 read failure (also a reply length
// that cannot be right, and a peer that closes before the whole reply arrived), 3/30005
// cancelled, 4/30003 send time-out, 5/30004 receive time-out, 6/1 reply complete, 7/30012
// connect time-out. Each failure closes both streams first, then reports once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "CRequestChannel.h"

class CDispatchQueueWrapper;
class CMemoryStream;
class CSocketChannel;
class ReadStream;
class RunLoop;
class Timer;
class WriteStream;
enum class StreamEvent : uint32_t;

// The owner of a channel. Every method is optional; `responds` says which ones the owner
// implements (all by default).
class CSocketChannelDelegate {
public:
    enum class Method { SocketOperateResult, WillSendTotalBytes, HadSendBytes };

    virtual ~CSocketChannelDelegate() = default;
    virtual bool responds(Method) const { return true; }

    // The outcome of the exchange (see SocketOperateType).
    virtual void socketOperateResult(CSocketChannel&, uint32_t /*type*/, int32_t /*result*/) {}
    // The payload length, told once after the length field went out.
    virtual void socketChannelWillSendTotalBytes(CSocketChannel&, uint32_t /*count*/) {}
    // The payload bytes of one successful write.
    virtual void socketChannelHadSendBytes(CSocketChannel&, uint32_t /*count*/) {}
};

// The type argument of socketOperateResult.
enum SocketOperateType : uint32_t {
    kSocketOperateFailed = 3,
    kSocketOperateSendTimeout = 4,
    kSocketOperateRecvTimeout = 5,
    kSocketOperateFinished = 6,
    kSocketOperateConnectTimeout = 7,
};

class CSocketChannel : public CRequestChannel {
public:
    static constexpr int32_t kResultFinished = 1;
    static constexpr int32_t kResultWriteFailed = 30001;
    static constexpr int32_t kResultReadFailed = 30002;
    static constexpr int32_t kResultSendTimeout = 30003;
    static constexpr int32_t kResultRecvTimeout = 30004;
    static constexpr int32_t kResultCancelled = 30005;
    static constexpr int32_t kResultConnectTimeout = 30012;

    static constexpr uint32_t kSliceSize = 102400;
    static constexpr double kConnectTimeout = 30.0;
    // Replies longer than this are refused at once rather than buffered.
    static constexpr uint32_t kMaxReplyLength = 64u << 20;
    // Pieces written or read in one go while the stream takes or has more.
    static constexpr int kPiecesPerEvent = 16;

    // A channel to ip:port, without streams yet; both time-outs 30 s.
    static std::shared_ptr<CSocketChannel> initWithIP(const std::string& ip, int32_t port);
    CSocketChannel(const std::string& ip, int32_t port);
    ~CSocketChannel() override;

    // Creates the socket stream pair to IP:port (closing the native socket with the streams),
    // registers for their events and opens the write stream, then the read stream. False when
    // any step fails.
    bool initSocketChannel();
    // The same set-up for a connection kept across several exchanges.
    bool initLongConnectSocketChannel();
    // Starts an exchange: both steps to 0; through the pool, arms the connect timer (unless
    // the connection is already open) and schedules both streams on the request run loop.
    // False when the channel has no pool or the pool is stopped (then nothing is scheduled).
    bool beginRequest();
    // Unschedules both streams without closing them (a long connection keeps them); true.
    bool endRequest();
    // Closes the streams and cancels the timers, synchronously on the work queue.
    void closeSocket();
    // Terminates the channel: it closes and reports 3/30005.
    void cancelRequest() override;

    const std::string& IP() const { return m_ip; }
    void setIP(const std::string& ip);
    int32_t port() const { return m_port; }
    void setPort(int32_t port);
    // The request payload (without the length field); sent from its start.
    std::shared_ptr<CMemoryStream> request() const;
    void setRequest(std::shared_ptr<CMemoryStream> request);
    // Receives the reply payload (without the length field); positioned at 0 when complete.
    std::shared_ptr<CMemoryStream> response() const;
    void setResponse(std::shared_ptr<CMemoryStream> response);
    std::shared_ptr<CSocketChannelDelegate> delegate() const;
    // Replaced on the delegate queue, so it never changes while a result is delivered.
    void setDelegate(std::weak_ptr<CSocketChannelDelegate> delegate);
    double sendTimeout() const;
    void setSendTimeout(double seconds);
    double recvTimeout() const;
    void setRecvTimeout(double seconds);

protected:
    // Closes asynchronously on the work queue, then tells the delegate 3/30005 synchronously.
    bool terminateSelfRequest(bool reject) override;

private:
    enum class TimerKind { Connect, Send, Recv };

    std::shared_ptr<CSocketChannel> self();
    bool createSocket();
    // Everything below runs on the work queue.
    void workSync(const std::function<void()>& block);
    void _closeSocket();
    void writeStream(StreamEvent event);
    void readStream(StreamEvent event);
    // One piece each; true when another may follow at once.
    bool writeNextPiece();
    bool readAvailable();
    bool canWriteOn();
    bool canReadOn();
    void armTimer(TimerKind kind);
    void cancelTimer(TimerKind kind);
    void timerExpired(TimerKind kind, uint64_t generation);
    std::shared_ptr<Timer>& timerSlot(TimerKind kind);
    void fail(uint32_t type, int32_t result);
    void report(uint32_t type, int32_t result);
    void tellWillSend(uint32_t count);
    void tellHadSend(uint32_t count);

    mutable std::mutex m_fieldsMutex;  // the plain properties
    std::string m_ip;
    int32_t m_port;
    std::shared_ptr<CMemoryStream> m_request;
    std::shared_ptr<CMemoryStream> m_response;
    double m_sendTimeout = 30.0;
    double m_recvTimeout = 30.0;

    // Work-queue state.
    int32_t writeStep = 0;
    int32_t readStep = 0;
    uint8_t m_lengthOut[4] = {};
    uint32_t m_lengthOutSent = 0;
    uint8_t m_lengthIn[4] = {};
    uint32_t m_lengthInReceived = 0;
    uint32_t m_expected = 0;
    uint32_t m_received = 0;
    std::shared_ptr<ReadStream> read;
    std::shared_ptr<WriteStream> write;
    RunLoop* m_loop = nullptr;
    std::shared_ptr<Timer> sendTimer;
    std::shared_ptr<Timer> recTimer;
    std::shared_ptr<Timer> connectTimer;
    uint64_t m_timerGeneration = 0;
    uint64_t m_timerArmed[3] = {};  // generation of the armed timer of each kind, 0 for none

    // Delegate-queue state.
    std::weak_ptr<CSocketChannelDelegate> delegate_;
    std::shared_ptr<CDispatchQueueWrapper> delegatequeue;
};
