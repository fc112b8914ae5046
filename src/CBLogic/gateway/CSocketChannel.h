#pragma once
// One gateway exchange over TCP: connect to a host and port, send the request payload inside
// a gateway frame (int32 little-endian total length that counts itself, then the payload, in
// slices of 102400 bytes), receive the reply frame into a memory stream, and report the
// outcome to the owner. Streams and the channel's time-out timer live on the request run-loop
// thread, which also handles the stream events and time-outs itself; every state change
// happens under the channel's own serial work queue; the delegate is called on the channel's
// delegate queue, in the order the reports arose.
//
// Reports (type, result): 3/30001 write failure, 3/30002 read failure (also a reply length
// that cannot be right, and a peer that closes before the whole reply arrived), 3/30005
// cancelled, 4/30003 send time-out, 5/30004 receive time-out, 6/1 reply complete, 7/30012
// connect time-out. Each failure closes both streams first, then reports once.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    // Starts an exchange: both steps to 0; through the pool, arms the connect timer and
    // schedules both streams on the request run loop. On a connection kept from an earlier
    // exchange the streams are scheduled already and the request goes out at once, from the
    // calling thread; a connection that the peer ended meanwhile fails the exchange at once
    // (3/30002). False when the channel has no pool, the pool is stopped or the channel's
    // streams are closed (then nothing is scheduled and nothing is reported).
    bool beginRequest();
    // Ends an exchange; the streams stay open and scheduled for the next one (a long
    // connection keeps them). True.
    bool endRequest();
    // True while the channel can carry an exchange: its streams are open (or opening) and,
    // between exchanges, the peer has neither closed the connection nor sent anything unasked.
    bool isOpen();
    // Closes the streams and cancels the timers, synchronously on the work queue. An exchange
    // that has not reported its outcome yet reports 3/30005, so its caller does not wait for
    // ever.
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
    // What the delegate is told, queued in the order it arose.
    struct Report {
        enum class Kind { Result, WillSendTotalBytes, HadSendBytes } kind;
        uint32_t type;
        int32_t value;
    };

    std::shared_ptr<CSocketChannel> self();
    bool createSocket();
    // Runs the block under the work queue; with `checkTerminate`, only while the channel has
    // not been terminated. Then tells the delegate what the block reported.
    void handle(bool checkTerminate, const std::function<void()>& block);
    // Everything below runs under the work queue.
    void workSync(const std::function<void()>& block);
    void _closeSocket();
    void writeStream(StreamEvent event);
    void readStream(StreamEvent event);
    // One piece each; true when another may follow at once.
    bool writeNextPiece();
    // The socket takes nothing now: hear when it does, within the send time-out.
    void waitForRoom();
    bool readAvailable();
    // True when a connection kept between exchanges was ended or spoken on by the peer;
    // `probe` also asks the socket, for what the run loop has not heard of yet.
    bool connectionEnded(bool probe) const;
    void armTimer(TimerKind kind);
    void cancelTimer(TimerKind kind);
    void setTimerFireDate();
    void timerFired();
    void fail(uint32_t type, int32_t result);
    void report(uint32_t type, int32_t result);
    void tellWillSend(uint32_t count);
    void tellHadSend(uint32_t count);
    // The delegate queue: delivers the queued reports, oldest first.
    void tellDelegate();
    void deliverReports();

    mutable std::mutex m_fieldsMutex;  // the plain properties
    std::string m_ip;
    int32_t m_port;
    std::shared_ptr<CMemoryStream> m_request;
    std::shared_ptr<CMemoryStream> m_response;
    double m_sendTimeout = 30.0;
    double m_recvTimeout = 30.0;

    // An exchange has begun and not reported its outcome yet (also cleared by a termination,
    // which tells the outcome itself).
    std::atomic<bool> m_exchanging{false};

    // Work-queue state.
    int32_t writeStep = 0;
    int32_t readStep = 0;
    // The read stream told something after the reply was complete.
    bool m_heardWhileIdle = false;
    uint8_t m_lengthOut[4] = {};
    uint32_t m_lengthOutSent = 0;
    uint8_t m_lengthIn[4] = {};
    uint32_t m_lengthInReceived = 0;
    uint32_t m_expected = 0;
    uint32_t m_received = 0;
    std::vector<uint8_t> m_readBuffer;
    std::shared_ptr<ReadStream> read;
    std::shared_ptr<WriteStream> write;
    RunLoop* m_loop = nullptr;
    // The streams were scheduled on the run loop: the read stream stays so until closed, the
    // write stream only while the channel waits for room in the socket.
    bool m_scheduled = false;
    bool m_writeScheduled = false;
    // The one time-out timer of the channel, re-armed for each exchange. Each kind of time-out
    // (connect, send, receive) has a deadline of its own and the timer is set for the
    // earliest; a cancelled time-out leaves the timer where it is, and a firing that finds
    // nothing due sets it for the next deadline, if any.
    std::shared_ptr<Timer> m_timeoutTimer;
    double m_timerFireDate;  // monotonic; +infinity when not set
    double m_deadlines[3];   // monotonic, by TimerKind; +infinity when not armed

    // Reports not yet delivered.
    std::mutex m_reportsMutex;
    std::deque<Report> m_reports;

    // Delegate-queue state.
    std::weak_ptr<CSocketChannelDelegate> delegate_;
    std::shared_ptr<CDispatchQueueWrapper> delegatequeue;
};
