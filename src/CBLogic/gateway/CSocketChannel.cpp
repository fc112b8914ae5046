#include "CSocketChannel.h"

#include <algorithm>
#include <limits>

#include "CDispatchQueueWrapper.h"
#include "CMemoryStream.h"
#include "CRequestChannelPool.h"
#include "Clock.h"
#include "RunLoop.h"
#include "SocketStream.h"

namespace {

constexpr uint32_t kReadEvents = StreamEvent::OpenCompleted | StreamEvent::HasBytesAvailable |
                                 StreamEvent::ErrorOccurred | StreamEvent::EndEncountered;
constexpr uint32_t kWriteEvents = StreamEvent::OpenCompleted | StreamEvent::CanAcceptBytes |
                                  StreamEvent::ErrorOccurred | StreamEvent::EndEncountered;
// The most bytes taken from the socket by one read.
constexpr uint32_t kReadChunk = 256 * 1024;
constexpr double kNotSet = std::numeric_limits<double>::infinity();
// A deadline this close to the clock counts as reached (the timer's own date and the
// deadline are computed apart, and may differ in the last digits).
constexpr double kDeadlineSlack = 1e-6;

}  // namespace

std::shared_ptr<CSocketChannel> CSocketChannel::initWithIP(const std::string& ip, int32_t port) {
    return std::make_shared<CSocketChannel>(ip, port);
}

CSocketChannel::CSocketChannel(const std::string& ip, int32_t port)
    : m_ip(ip),
      m_port(port),
      m_timerFireDate(kNotSet),
      m_deadlines{kNotSet, kNotSet, kNotSet},
      delegatequeue(std::make_shared<CDispatchQueueWrapper>("")) {
    // The work queue is re-entrant, so that the channel's own operations may be called from
    // its event handling.
    setDispatchQueueWrapper(std::make_shared<CDispatchQueueWrapper>(""));
}

CSocketChannel::~CSocketChannel() {
    // Nothing may run on the work queue any more: close what is left directly.
    if (m_timeoutTimer) m_timeoutTimer->invalidate();
    if (write) write->close();
    if (read) read->close();
}

std::shared_ptr<CSocketChannel> CSocketChannel::self() {
    return std::static_pointer_cast<CSocketChannel>(shared_from_this());
}

void CSocketChannel::workSync(const std::function<void()>& block) {
    dispatchQueueRunType(1, false, block);
}

void CSocketChannel::handle(bool checkTerminate, const std::function<void()>& block) {
    dispatchQueueRunType(1, checkTerminate, block);
    tellDelegate();
}

// --- Properties ---------------------------------------------------------------------------

void CSocketChannel::setIP(const std::string& ip) {
    std::lock_guard lock(m_fieldsMutex);
    m_ip = ip;
}

void CSocketChannel::setPort(int32_t port) {
    std::lock_guard lock(m_fieldsMutex);
    m_port = port;
}

std::shared_ptr<CMemoryStream> CSocketChannel::request() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_request;
}

void CSocketChannel::setRequest(std::shared_ptr<CMemoryStream> request) {
    std::lock_guard lock(m_fieldsMutex);
    m_request = std::move(request);
}

std::shared_ptr<CMemoryStream> CSocketChannel::response() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_response;
}

void CSocketChannel::setResponse(std::shared_ptr<CMemoryStream> response) {
    std::lock_guard lock(m_fieldsMutex);
    m_response = std::move(response);
}

std::shared_ptr<CSocketChannelDelegate> CSocketChannel::delegate() const {
    std::shared_ptr<CSocketChannelDelegate> d;
    delegatequeue->dispatchThreadSync([&] { d = delegate_.lock(); });
    return d;
}

void CSocketChannel::setDelegate(std::weak_ptr<CSocketChannelDelegate> delegate) {
    delegatequeue->dispatchThreadSync([&] { delegate_ = std::move(delegate); });
}

double CSocketChannel::sendTimeout() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_sendTimeout;
}

void CSocketChannel::setSendTimeout(double seconds) {
    std::lock_guard lock(m_fieldsMutex);
    m_sendTimeout = seconds;
}

double CSocketChannel::recvTimeout() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_recvTimeout;
}

void CSocketChannel::setRecvTimeout(double seconds) {
    std::lock_guard lock(m_fieldsMutex);
    m_recvTimeout = seconds;
}

// --- Set-up and exchange -------------------------------------------------------------------

bool CSocketChannel::createSocket() {
    bool ok = false;
    std::string ip;
    int32_t port;
    {
        std::lock_guard lock(m_fieldsMutex);
        ip = m_ip;
        port = m_port;
    }
    workSync([&] {
        if (read || write) return;  // a channel is set up once
        createSocketStreamPair(ip, port, read, write);
        if (!read || !write) {
            read.reset();
            write.reset();
            return;
        }
        read->setShouldCloseNativeSocket(true);
        write->setShouldCloseNativeSocket(true);
        std::weak_ptr<CSocketChannel> weak = self();
        // Events arrive on the request run-loop thread and are handled there, under the work
        // queue, only while the channel has not been terminated.
        read->setClient(kReadEvents, [weak](StreamEvent e) {
            if (auto s = weak.lock()) s->handle(true, [&s, e] { s->readStream(e); });
        });
        write->setClient(kWriteEvents, [weak](StreamEvent e) {
            if (auto s = weak.lock()) s->handle(true, [&s, e] { s->writeStream(e); });
        });
        if (!write->open() || !read->open()) {
            read->close();
            write->close();
            read.reset();
            write.reset();
            return;
        }
        ok = true;
    });
    return ok;
}

bool CSocketChannel::initSocketChannel() {
    return createSocket();
}

bool CSocketChannel::initLongConnectSocketChannel() {
    return createSocket();
}

bool CSocketChannel::beginRequest() {
    auto pool = channelPool();
    if (!pool) return false;
    bool begun = false;
    bool ran = pool->addRequestChannelPoolRunLoop([&](RunLoop& loop) {
        handle(true, [&] {
            if (!read || !write) return;
            begun = true;
            // A connection kept from an earlier exchange: the peer may have closed it (or
            // sent something nobody asked for) meanwhile, and no reply would ever come.
            const bool ended = m_scheduled && connectionEnded(false);
            m_exchanging.store(true);
            writeStep = 0;
            readStep = 0;
            m_heardWhileIdle = false;
            m_lengthOutSent = 0;
            m_lengthInReceived = 0;
            m_expected = 0;
            m_received = 0;
            if (ended) {
                fail(kSocketOperateFailed, kResultReadFailed);
                return;
            }
            read->setAwaitingPeer(true);
            if (!m_scheduled) {
                m_loop = &loop;
                m_scheduled = true;
                m_writeScheduled = true;
                armTimer(TimerKind::Connect);
                read->scheduleWithRunLoop(loop);
                write->scheduleWithRunLoop(loop);
                return;
            }
            // The connection is open: the request goes out at once, from this thread.
            writeStream(StreamEvent::CanAcceptBytes);
        });
    });
    return ran && begun;
}

bool CSocketChannel::endRequest() {
    // The streams stay scheduled: events that come while no exchange runs are ignored, and
    // the next exchange checks that the connection is still whole. Meanwhile the peer owes
    // nothing.
    workSync([&] {
        if (read) read->setAwaitingPeer(false);
    });
    return true;
}

bool CSocketChannel::isOpen() {
    bool open = false;
    workSync([&] { open = read && write && !connectionEnded(true); });
    return open;
}

bool CSocketChannel::connectionEnded(bool probe) const {
    switch (read->status()) {
        case StreamStatus::NotOpen:
        case StreamStatus::Opening:
            return false;
        case StreamStatus::Open:
            // Between exchanges nothing may arrive: readable means ended, broken or out of
            // step. The run loop may not have heard of it yet, which the probe asks the
            // socket itself.
            return m_heardWhileIdle || (probe && readStep == 2 && read->hasBytesAvailable());
        default:
            return true;
    }
}

void CSocketChannel::closeSocket() {
    workSync([this] {
        // An exchange that has not reported its outcome ends here: its caller waits for one.
        const bool abandoned = m_exchanging.exchange(false);
        _closeSocket();
        if (abandoned) report(kSocketOperateFailed, kResultCancelled);
    });
    tellDelegate();
}

void CSocketChannel::cancelRequest() {
    terminateRequest();
}

bool CSocketChannel::terminateSelfRequest(bool) {
    auto s = self();
    // The cancellation told below is the exchange's outcome.
    m_exchanging.store(false);
    dispatchQueueRunType(0, false, [s] { s->_closeSocket(); });
    delegatequeue->dispatchThreadSync([&] {
        // What was reported before still comes first.
        deliverReports();
        auto d = delegate_.lock();
        if (d && d->responds(CSocketChannelDelegate::Method::SocketOperateResult))
            d->socketOperateResult(*this, kSocketOperateFailed, kResultCancelled);
    });
    return true;
}

void CSocketChannel::_closeSocket() {
    for (double& deadline : m_deadlines) deadline = kNotSet;
    if (m_timeoutTimer) {
        m_timeoutTimer->invalidate();
        m_timeoutTimer.reset();
        m_timerFireDate = kNotSet;
    }
    for (SocketStream* stream :
         {static_cast<SocketStream*>(write.get()), static_cast<SocketStream*>(read.get())}) {
        if (!stream) continue;
        if (m_loop) stream->unscheduleFromRunLoop(*m_loop);
        stream->close();
    }
    write.reset();
    read.reset();
    m_scheduled = false;
    m_writeScheduled = false;
}

void CSocketChannel::fail(uint32_t type, int32_t result) {
    _closeSocket();
    report(type, result);
}

// --- Writing the frame ---------------------------------------------------------------------

void CSocketChannel::writeStream(StreamEvent event) {
    if (!write || writeStep == 2) return;
    switch (event) {
        case StreamEvent::OpenCompleted:
            cancelTimer(TimerKind::Connect);
            armTimer(TimerKind::Send);
            break;
        case StreamEvent::CanAcceptBytes: {
            cancelTimer(TimerKind::Send);
            // Pieces follow each other while the stream takes them, a few per event; the
            // rest waits for the next event, within the send time-out.
            int pieces = 0;
            while (writeNextPiece()) {
                if (++pieces == kPiecesPerEvent) {
                    waitForRoom();
                    break;
                }
            }
            break;
        }
        case StreamEvent::ErrorOccurred:
            fail(kSocketOperateFailed, kResultWriteFailed);
            break;
        default:
            break;
    }
}

bool CSocketChannel::writeNextPiece() {
    auto request = this->request();
    const uint32_t length = request ? request->length() : 0;
    const uint8_t* payload = request ? request->data().data() : nullptr;
    if (writeStep == 0 && m_lengthOutSent == 0) {
        if (request) request->setPosition(0);
        uint32_t total = length + 4;
        for (int i = 0; i < 4; ++i) m_lengthOut[i] = static_cast<uint8_t>(total >> (8 * i));
    }
    const uint32_t position = request ? request->position() : 0;
    const uint32_t slice = std::min(kSliceSize, length - position);
    // The write stream is scheduled only while the channel waits for room in the socket: a
    // frame that the socket takes at once costs the run loop nothing.
    if (m_writeScheduled) {
        write->unscheduleFromRunLoop(*m_loop);
        m_writeScheduled = false;
    }
    // The length field leaves together with the first slice, and whole before any payload
    // byte.
    const uint32_t head = writeStep == 0 ? 4 - m_lengthOutSent : 0;
    long written = write->write(m_lengthOut + m_lengthOutSent, head,
                                payload ? payload + position : nullptr, slice);
    if (written == kStreamWouldBlock) {
        waitForRoom();
        return false;
    }
    if (written <= 0) {
        fail(kSocketOperateFailed, kResultWriteFailed);
        return false;
    }
    uint32_t sent = static_cast<uint32_t>(written);
    if (writeStep == 0) {
        if (sent < head) {
            m_lengthOutSent += sent;
            return true;
        }
        tellWillSend(length);
        writeStep = 1;
        sent -= head;
    }
    if (sent > 0) {
        tellHadSend(sent);
        request->setPosition(position + sent);
    }
    if (position + sent >= length) {
        writeStep = 2;
        armTimer(TimerKind::Recv);
        return false;
    }
    // The next write tells whether the socket takes more.
    return true;
}

void CSocketChannel::waitForRoom() {
    if (!m_writeScheduled) {
        write->scheduleWithRunLoop(*m_loop);
        m_writeScheduled = true;
    }
    armTimer(TimerKind::Send);
}

// --- Reading the frame ---------------------------------------------------------------------

void CSocketChannel::readStream(StreamEvent event) {
    if (!read) return;
    if (readStep == 2) {
        // The reply is complete: whatever comes now was not asked for.
        if (event != StreamEvent::OpenCompleted) m_heardWhileIdle = true;
        return;
    }
    switch (event) {
        case StreamEvent::OpenCompleted:
            cancelTimer(TimerKind::Connect);
            break;
        case StreamEvent::HasBytesAvailable: {
            int pieces = 0;
            while (readAvailable()) {
                if (++pieces == kPiecesPerEvent) {
                    armTimer(TimerKind::Recv);
                    break;
                }
            }
            break;
        }
        case StreamEvent::ErrorOccurred:
            fail(kSocketOperateFailed, kResultReadFailed);
            break;
        case StreamEvent::EndEncountered:
            // The peer closed before the whole reply arrived: it will not come.
            fail(kSocketOperateFailed, kResultReadFailed);
            break;
        default:
            break;
    }
}

bool CSocketChannel::readAvailable() {
    uint32_t wanted = readStep == 0 ? 4 - m_lengthInReceived : m_expected - m_received;
    if (wanted == 0) return false;  // leaves the receive timer running
    cancelTimer(TimerKind::Recv);

    long got;
    if (readStep == 0) {
        got = read->read(m_lengthIn + m_lengthInReceived, wanted);
    } else {
        const size_t chunk = std::min(wanted, kReadChunk);
        if (m_readBuffer.size() < chunk) m_readBuffer.resize(chunk);
        got = read->read(m_readBuffer.data(), chunk);
    }
    if (got == kStreamWouldBlock) {
        // Nothing more there now: the next event brings it, within the receive time-out.
        armTimer(TimerKind::Recv);
        return false;
    }
    if (got <= 0) {
        // An error, or the end of the stream before the whole reply.
        fail(kSocketOperateFailed, kResultReadFailed);
        return false;
    }
    if (readStep == 0) {
        m_lengthInReceived += static_cast<uint32_t>(got);
        if (m_lengthInReceived < 4) return true;
        int32_t total = static_cast<int32_t>(static_cast<uint32_t>(m_lengthIn[0]) |
                                             static_cast<uint32_t>(m_lengthIn[1]) << 8 |
                                             static_cast<uint32_t>(m_lengthIn[2]) << 16 |
                                             static_cast<uint32_t>(m_lengthIn[3]) << 24);
        // A reply carries at least its header; a length that is negative, empty or beyond any
        // sane reply can never complete: fail now instead of waiting or buffering it.
        if (total <= 4 || static_cast<uint32_t>(total) - 4 > kMaxReplyLength) {
            fail(kSocketOperateFailed, kResultReadFailed);
            return false;
        }
        m_expected = static_cast<uint32_t>(total) - 4;
        m_received = 0;
        readStep = 1;
        return true;
    }
    auto response = this->response();
    if (response) response->appendBytes(m_readBuffer.data(), static_cast<uint32_t>(got));
    m_received += static_cast<uint32_t>(got);
    if (m_received < m_expected) return true;
    if (response) response->setPosition(0);
    readStep = 2;
    report(kSocketOperateFinished, kResultFinished);
    return false;
}

// --- The time-outs -------------------------------------------------------------------------

void CSocketChannel::armTimer(TimerKind kind) {
    if (!m_loop) return;
    double& deadline = m_deadlines[static_cast<int>(kind)];
    if (deadline != kNotSet) return;  // one of each kind at a time
    double interval = kind == TimerKind::Connect ? kConnectTimeout
                      : kind == TimerKind::Send  ? sendTimeout()
                                                 : recvTimeout();
    deadline = Clock::monotonic() + interval;
    // A timer set for a later date would miss this deadline; one set earlier finds it when
    // it fires.
    if (deadline < m_timerFireDate) setTimerFireDate();
}

void CSocketChannel::cancelTimer(TimerKind kind) {
    // The timer keeps its date: moving it would cost a wake of the run loop for each
    // exchange, while a firing that finds nothing due costs one per time-out period.
    m_deadlines[static_cast<int>(kind)] = kNotSet;
}

void CSocketChannel::setTimerFireDate() {
    const double earliest = *std::min_element(std::begin(m_deadlines), std::end(m_deadlines));
    m_timerFireDate = earliest;
    if (earliest == kNotSet) return;
    if (!m_timeoutTimer) {
        // Never fires until given a date; it stays valid after each firing.
        std::weak_ptr<CSocketChannel> weak = self();
        m_timeoutTimer = Timer::create(std::numeric_limits<double>::max(), true, [weak](Timer&) {
            // Expiries are handled like events, without the lifecycle check.
            if (auto s = weak.lock()) s->handle(false, [&s] { s->timerFired(); });
        });
        m_loop->addTimer(m_timeoutTimer, RunLoopMode::Default);
    }
    m_timeoutTimer->setFireDateFromNow(earliest - Clock::monotonic());
}

void CSocketChannel::timerFired() {
    if (!m_timeoutTimer) return;  // closed meanwhile
    m_timerFireDate = kNotSet;
    const double now = Clock::monotonic() + kDeadlineSlack;
    // The kind whose deadline passed first; connect, send, receive on a tie.
    int due = -1;
    for (int i = 0; i < 3; ++i)
        if (m_deadlines[i] <= now && (due < 0 || m_deadlines[i] < m_deadlines[due])) due = i;
    if (due < 0) {
        // Set for a deadline since cancelled: wait for the next one, if any.
        setTimerFireDate();
        return;
    }
    m_deadlines[due] = kNotSet;
    switch (static_cast<TimerKind>(due)) {
        case TimerKind::Connect:
            fail(kSocketOperateConnectTimeout, kResultConnectTimeout);
            break;
        case TimerKind::Send:
            fail(kSocketOperateSendTimeout, kResultSendTimeout);
            break;
        case TimerKind::Recv:
            fail(kSocketOperateRecvTimeout, kResultRecvTimeout);
            break;
    }
}

// --- The delegate --------------------------------------------------------------------------

void CSocketChannel::report(uint32_t type, int32_t result) {
    m_exchanging.store(false);
    std::lock_guard lock(m_reportsMutex);
    m_reports.push_back({Report::Kind::Result, type, result});
}

void CSocketChannel::tellWillSend(uint32_t count) {
    std::lock_guard lock(m_reportsMutex);
    m_reports.push_back({Report::Kind::WillSendTotalBytes, 0, static_cast<int32_t>(count)});
}

void CSocketChannel::tellHadSend(uint32_t count) {
    std::lock_guard lock(m_reportsMutex);
    m_reports.push_back({Report::Kind::HadSendBytes, 0, static_cast<int32_t>(count)});
}

void CSocketChannel::tellDelegate() {
    {
        std::lock_guard lock(m_reportsMutex);
        if (m_reports.empty()) return;
    }
    // On the thread that handled the event, so that a complete reply wakes the waiting caller
    // without another hop; the delegate queue keeps the reports of every thread in order.
    delegatequeue->dispatchThreadSync([this] { deliverReports(); });
}

void CSocketChannel::deliverReports() {
    for (;;) {
        Report r;
        {
            std::lock_guard lock(m_reportsMutex);
            if (m_reports.empty()) return;
            r = m_reports.front();
            m_reports.pop_front();
        }
        auto d = delegate_.lock();
        if (!d) continue;
        switch (r.kind) {
            case Report::Kind::Result:
                if (d->responds(CSocketChannelDelegate::Method::SocketOperateResult))
                    d->socketOperateResult(*this, r.type, r.value);
                break;
            case Report::Kind::WillSendTotalBytes:
                if (d->responds(CSocketChannelDelegate::Method::WillSendTotalBytes))
                    d->socketChannelWillSendTotalBytes(*this, static_cast<uint32_t>(r.value));
                break;
            case Report::Kind::HadSendBytes:
                if (d->responds(CSocketChannelDelegate::Method::HadSendBytes))
                    d->socketChannelHadSendBytes(*this, static_cast<uint32_t>(r.value));
                break;
        }
    }
}
