#include "CSocketChannel.h"

#include <algorithm>
#include <vector>

#include "CDispatchQueueWrapper.h"
#include "CMemoryStream.h"
#include "CRequestChannelPool.h"
#include "RunLoop.h"
#include "SocketStream.h"

namespace {

constexpr uint32_t kReadEvents = StreamEvent::OpenCompleted | StreamEvent::HasBytesAvailable |
                                 StreamEvent::ErrorOccurred | StreamEvent::EndEncountered;
constexpr uint32_t kWriteEvents = StreamEvent::OpenCompleted | StreamEvent::CanAcceptBytes |
                                  StreamEvent::ErrorOccurred | StreamEvent::EndEncountered;
// The most bytes taken from the socket by one read.
constexpr uint32_t kReadChunk = 256 * 1024;

}  // namespace

std::shared_ptr<CSocketChannel> CSocketChannel::initWithIP(const std::string& ip, int32_t port) {
    return std::make_shared<CSocketChannel>(ip, port);
}

CSocketChannel::CSocketChannel(const std::string& ip, int32_t port)
    : m_ip(ip), m_port(port), delegatequeue(std::make_shared<CDispatchQueueWrapper>("")) {
    // The work queue is re-entrant, so that the channel's own operations may be called from
    // its event handling.
    setDispatchQueueWrapper(std::make_shared<CDispatchQueueWrapper>(""));
}

CSocketChannel::~CSocketChannel() {
    // Nothing may run on the work queue any more: close what is left directly.
    for (auto* t : {&sendTimer, &recTimer, &connectTimer})
        if (*t) (*t)->invalidate();
    if (write) write->close();
    if (read) read->close();
}

std::shared_ptr<CSocketChannel> CSocketChannel::self() {
    return std::static_pointer_cast<CSocketChannel>(shared_from_this());
}

void CSocketChannel::workSync(const std::function<void()>& block) {
    dispatchQueueRunType(1, false, block);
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
        // Events arrive on the request run-loop thread and are handled on the work queue,
        // only while the channel has not been terminated.
        read->setClient(kReadEvents, [weak](StreamEvent e) {
            if (auto s = weak.lock())
                s->dispatchQueueRunType(0, true, [s, e] { s->readStream(e); });
        });
        write->setClient(kWriteEvents, [weak](StreamEvent e) {
            if (auto s = weak.lock())
                s->dispatchQueueRunType(0, true, [s, e] { s->writeStream(e); });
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
    workSync([&] {
        writeStep = 0;
        readStep = 0;
        m_lengthOutSent = 0;
        m_lengthInReceived = 0;
        m_expected = 0;
        m_received = 0;
    });
    auto pool = channelPool();
    if (!pool) return false;
    return pool->addRequestChannelPoolRunLoop([&](RunLoop& loop) {
        workSync([&] {
            if (!read || !write) return;
            m_loop = &loop;
            // A long connection that is already open needs no connect timer: nothing would
            // cancel it, and it would close the connection in the middle of an exchange.
            StreamStatus status = write->status();
            if (status == StreamStatus::NotOpen || status == StreamStatus::Opening)
                armTimer(TimerKind::Connect);
            read->scheduleWithRunLoop(loop);
            write->scheduleWithRunLoop(loop);
        });
    });
}

bool CSocketChannel::endRequest() {
    auto pool = channelPool();
    auto unschedule = [&](RunLoop& loop) {
        workSync([&] {
            if (read) read->unscheduleFromRunLoop(loop);
            if (write) write->unscheduleFromRunLoop(loop);
        });
    };
    if (pool) {
        pool->removeRequestChannelPoolRunLoop(unschedule);
    } else {
        workSync([&] {
            if (m_loop) {
                if (read) read->unscheduleFromRunLoop(*m_loop);
                if (write) write->unscheduleFromRunLoop(*m_loop);
            }
        });
    }
    return true;
}

void CSocketChannel::closeSocket() {
    workSync([this] { _closeSocket(); });
}

void CSocketChannel::cancelRequest() {
    terminateRequest();
}

bool CSocketChannel::terminateSelfRequest(bool) {
    auto s = self();
    dispatchQueueRunType(0, false, [s] { s->_closeSocket(); });
    delegatequeue->dispatchThreadSync([&] {
        auto d = delegate_.lock();
        if (d && d->responds(CSocketChannelDelegate::Method::SocketOperateResult))
            d->socketOperateResult(*this, kSocketOperateFailed, kResultCancelled);
    });
    return true;
}

void CSocketChannel::_closeSocket() {
    cancelTimer(TimerKind::Connect);
    cancelTimer(TimerKind::Send);
    cancelTimer(TimerKind::Recv);
    for (SocketStream* stream :
         {static_cast<SocketStream*>(write.get()), static_cast<SocketStream*>(read.get())}) {
        if (!stream) continue;
        if (m_loop) stream->unscheduleFromRunLoop(*m_loop);
        stream->close();
    }
    write.reset();
    read.reset();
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
        case StreamEvent::CanAcceptBytes:
            cancelTimer(TimerKind::Send);
            // Pieces follow each other while the stream takes them, a few per event.
            for (int i = 0; i < kPiecesPerEvent && writeNextPiece(); ++i) {
            }
            break;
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
    long written;
    if (writeStep == 0) {
        if (m_lengthOutSent == 0) {
            if (request) request->setPosition(0);
            uint32_t total = length + 4;
            for (int i = 0; i < 4; ++i) m_lengthOut[i] = static_cast<uint8_t>(total >> (8 * i));
        }
        written = write->write(m_lengthOut + m_lengthOutSent, 4 - m_lengthOutSent);
    } else {
        uint32_t position = request->position();
        uint32_t n = std::min(kSliceSize, length - position);
        written = write->write(request->data().data() + position, n);
    }
    if (written == kStreamWouldBlock) {
        // Nothing was taken: wait for the next event, but not for ever.
        armTimer(TimerKind::Send);
        return false;
    }
    if (written <= 0) {
        fail(kSocketOperateFailed, kResultWriteFailed);
        return false;
    }
    if (writeStep == 0) {
        // The length field goes out whole before any payload byte.
        m_lengthOutSent += static_cast<uint32_t>(written);
        if (m_lengthOutSent < 4) return canWriteOn();
        tellWillSend(length);
        writeStep = 1;
    } else {
        tellHadSend(static_cast<uint32_t>(written));
        request->setPosition(request->position() + static_cast<uint32_t>(written));
    }
    if (!request || request->position() >= length) {
        writeStep = 2;
        if (m_loop) write->unscheduleFromRunLoop(*m_loop);
        armTimer(TimerKind::Recv);
        return false;
    }
    return canWriteOn();
}

bool CSocketChannel::canWriteOn() {
    if (write->canAcceptBytes()) return true;
    armTimer(TimerKind::Send);
    return false;
}

bool CSocketChannel::canReadOn() {
    if (read->hasBytesAvailable()) return true;
    armTimer(TimerKind::Recv);
    return false;
}

// --- Reading the frame ---------------------------------------------------------------------

void CSocketChannel::readStream(StreamEvent event) {
    if (!read || readStep == 2) return;
    switch (event) {
        case StreamEvent::OpenCompleted:
            cancelTimer(TimerKind::Connect);
            break;
        case StreamEvent::HasBytesAvailable:
            for (int i = 0; i < kPiecesPerEvent && readAvailable(); ++i) {
            }
            break;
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
    std::vector<uint8_t> buffer;
    if (readStep == 0) {
        got = read->read(m_lengthIn + m_lengthInReceived, wanted);
    } else {
        buffer.resize(std::min(wanted, kReadChunk));
        got = read->read(buffer.data(), buffer.size());
    }
    if (got == kStreamWouldBlock) {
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
        if (m_lengthInReceived < 4) return canReadOn();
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
    } else {
        auto response = this->response();
        if (response) response->appendBytes(buffer.data(), static_cast<uint32_t>(got));
        m_received += static_cast<uint32_t>(got);
        if (m_received == m_expected) {
            if (response) response->setPosition(0);
            readStep = 2;
            if (m_loop) read->unscheduleFromRunLoop(*m_loop);
            report(kSocketOperateFinished, kResultFinished);
            return false;
        }
    }
    return canReadOn();
}

// --- Timers --------------------------------------------------------------------------------

std::shared_ptr<Timer>& CSocketChannel::timerSlot(TimerKind kind) {
    switch (kind) {
        case TimerKind::Connect:
            return connectTimer;
        case TimerKind::Send:
            return sendTimer;
        case TimerKind::Recv:
            break;
    }
    return recTimer;
}

void CSocketChannel::armTimer(TimerKind kind) {
    if (!m_loop) return;
    std::shared_ptr<Timer>& slot = timerSlot(kind);
    if (slot) return;  // one of each kind at a time
    double interval = kind == TimerKind::Connect ? kConnectTimeout
                      : kind == TimerKind::Send  ? sendTimeout()
                                                 : recvTimeout();
    uint64_t generation = ++m_timerGeneration;
    m_timerArmed[static_cast<int>(kind)] = generation;
    std::weak_ptr<CSocketChannel> weak = self();
    slot = Timer::create(interval, false, [weak, kind, generation](Timer&) {
        // Expiries are handed to the work queue like events, without the lifecycle check.
        if (auto s = weak.lock())
            s->dispatchQueueRunType(0, false,
                                    [s, kind, generation] { s->timerExpired(kind, generation); });
    });
    m_loop->addTimer(slot, RunLoopMode::Default);
}

void CSocketChannel::cancelTimer(TimerKind kind) {
    std::shared_ptr<Timer>& slot = timerSlot(kind);
    m_timerArmed[static_cast<int>(kind)] = 0;
    if (slot) {
        slot->invalidate();
        slot.reset();
    }
}

void CSocketChannel::timerExpired(TimerKind kind, uint64_t generation) {
    // A timer cancelled (or replaced) after it fired is stale.
    if (m_timerArmed[static_cast<int>(kind)] != generation) return;
    m_timerArmed[static_cast<int>(kind)] = 0;
    timerSlot(kind).reset();
    switch (kind) {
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
    auto s = self();
    delegatequeue->dispatchThreadAsync([s, type, result] {
        auto d = s->delegate_.lock();
        if (d && d->responds(CSocketChannelDelegate::Method::SocketOperateResult))
            d->socketOperateResult(*s, type, result);
    });
}

void CSocketChannel::tellWillSend(uint32_t count) {
    auto s = self();
    delegatequeue->dispatchThreadAsync([s, count] {
        auto d = s->delegate_.lock();
        if (d && d->responds(CSocketChannelDelegate::Method::WillSendTotalBytes))
            d->socketChannelWillSendTotalBytes(*s, count);
    });
}

void CSocketChannel::tellHadSend(uint32_t count) {
    auto s = self();
    delegatequeue->dispatchThreadAsync([s, count] {
        auto d = s->delegate_.lock();
        if (d && d->responds(CSocketChannelDelegate::Method::HadSendBytes))
            d->socketChannelHadSendBytes(*s, count);
    });
}
