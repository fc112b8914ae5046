/*
 * Keeps one session with an external accessory over a named protocol, and moves bytes between two
 * locked buffers and the session's input and output streams. Callers on any thread add to the
 * write buffer or take from the receive buffer under m_bufferMutex. All stream and session work is
 * sent to the main thread through onMain. Stream events drive the pumps: _WriteData empties the
 * write buffer while the output stream has space, and _ReadData fills the receive buffer up to the
 * limit. After each pump runs, the delegate is told, but only if it declared that operation.
 */
#include "CAccessoryStream.h"

#include <algorithm>

#include "Dispatch.h"
#include "RunLoop.h"

std::shared_ptr<CAccessoryStream> CAccessoryStream::initWithEAAccessory(
    std::shared_ptr<EAAccessory> accessory, std::string protocol) {
    return std::make_shared<CAccessoryStream>(std::move(accessory), std::move(protocol));
}

CAccessoryStream::CAccessoryStream(std::shared_ptr<EAAccessory> accessory, std::string protocol)
    : _accessory(std::move(accessory)), _szProtocol(std::move(protocol)) {
    // Of the accessory's callbacks, only disconnection is declared as answered.
    EAAccessoryDelegate::setResponds({EAAccessoryDelegateOp::DidDisconnect});
}

CAccessoryStream::~CAccessoryStream() {
    // The destructor calls closeOnMain directly on whichever thread drops the last reference,
    // without going through onMain.
    closeOnMain();
}

std::shared_ptr<CAccessoryStream> CAccessoryStream::selfStream() {
    return std::static_pointer_cast<CAccessoryStream>(shared_from_this());
}

// On the main thread the work runs at once. Otherwise a strong reference is captured so that the
// object outlives the queued block.
void CAccessoryStream::onMain(std::function<void(CAccessoryStream&)> work) {
    if (isMainThread()) {
        work(*this);
        return;
    }
    auto keep = selfStream();
    DispatchQueue::main()->async([keep, work = std::move(work)] { work(*keep); });
}

std::shared_ptr<CAccessoryStreamDelegate> CAccessoryStream::answering(
    CAccessoryStreamDelegateOp op) const {
    // Gives null when the delegate is gone or has not declared the operation, so callers can test
    // and call in one step.
    auto delegate = _delegate.lock();
    return delegate && delegate->responds(op) ? delegate : nullptr;
}

size_t CAccessoryStream::receiveLimit() const {
    std::lock_guard lock(m_bufferMutex);
    return m_receiveLimit;
}

void CAccessoryStream::setReceiveLimit(size_t bytes) {
    std::lock_guard lock(m_bufferMutex);
    // Zero is stored as 1. With a limit of 0 the buffer would always count as full and reading
    // could never resume.
    m_receiveLimit = std::max<size_t>(1, bytes);
}

void CAccessoryStream::OpenSession() {
    onMain([](CAccessoryStream& me) { me.openOnMain(); });
}

void CAccessoryStream::CloseSession() {
    onMain([](CAccessoryStream& me) { me.closeOnMain(); });
}

void CAccessoryStream::openOnMain() {
    // Without an accessory nothing opens and the delegate is not told.
    if (!_accessory) return;
    auto me = selfStream();
    // The accessory's delegate is set before the session is created, so that a disconnect closes
    // everything.
    _accessory->setDelegate(std::weak_ptr<EAAccessoryDelegate>(me));
    _session = EASession::create(_accessory, _szProtocol);
    if (_session) {
        std::weak_ptr<CAccessoryStream> weak = me;
        for (EAStream* stream : {static_cast<EAStream*>(_session->inputStream().get()),
                                 static_cast<EAStream*>(_session->outputStream().get())}) {
            // The stream callbacks hold only a weak reference. Events that arrive after the object
            // is released are dropped.
            stream->setDelegate([weak](EAStream& s, NSStreamEvent event) {
                if (auto self = weak.lock()) self->streamHandleEvent(s, event);
            });
            stream->scheduleInRunLoop(RunLoop::main());
            stream->open();
        }
    }
    // The delegate gets true when a session was created and false when EASession::create gave
    // none.
    if (auto delegate = answering(CAccessoryStreamDelegateOp::DidSessionOpen))
        delegate->AccessoryStreamDidSessionOpen(*this, _session != nullptr);
}

void CAccessoryStream::closeOnMain() {
    // The delegates are detached first, so no further events reach this object while it tears
    // down.
    if (_accessory) _accessory->setDelegate({});
    if (_session) {
        for (EAStream* stream : {static_cast<EAStream*>(_session->inputStream().get()),
                                 static_cast<EAStream*>(_session->outputStream().get())}) {
            stream->close();
            stream->removeFromRunLoop(RunLoop::main());
            stream->setDelegate(nullptr);
        }
    }
    _session.reset();
    // Closing also drops unsent writes and unread bytes, and clears the pause so that a new
    // session reads from the start.
    std::lock_guard lock(m_bufferMutex);
    m_writedata.reset();
    m_readdata.reset();
    m_readPaused = false;
}

void CAccessoryStream::WriteData(const Data& data) {
    {
        std::lock_guard lock(m_bufferMutex);
        // The buffer is created on first use. Bytes written before OpenSession wait here until the
        // output stream reports space.
        if (!m_writedata) m_writedata.emplace();
        m_writedata->insert(m_writedata->end(), data.begin(), data.end());
    }
    onMain([](CAccessoryStream& me) { me._WriteData(); });
}

// Each pass copies the whole buffer and erases only what was accepted. For example, with 300 bytes
// buffered and a write that returns 128, 172 bytes stay for the next pass. A negative result or 0
// ends the loop. The delegate receives that last result, or 0 when there was no session or nothing
// to send.
void CAccessoryStream::_WriteData() {
    auto output = _session ? _session->outputStream() : nullptr;
    long last = 0;
    if (output) {
        while (output->hasSpaceAvailable()) {
            Data pending;
            {
                std::lock_guard lock(m_bufferMutex);
                if (!m_writedata || m_writedata->empty()) break;
                pending = *m_writedata;
            }
            const long written = output->write(pending.data(), pending.size());
            if (written < 0) {
                last = written;
                break;
            }
            last = written;
            if (written == 0) break;
            std::lock_guard lock(m_bufferMutex);
            m_writedata->erase(m_writedata->begin(), m_writedata->begin() + written);
        }
    }
    if (auto delegate = answering(CAccessoryStreamDelegateOp::DidWriteData))
        delegate->AccessoryStreamDidWriteData(*this, last);
}

void CAccessoryStream::_ReadData() {
    auto input = _session ? _session->inputStream() : nullptr;
    if (!input) return;
    uint8_t buffer[kReadChunk];
    bool full = false;
    while (input->hasBytesAvailable()) {
        size_t room = 0;
        {
            std::lock_guard lock(m_bufferMutex);
            const size_t held = m_readdata ? m_readdata->size() : 0;
            // Reads are limited by the room left. For example, with a 1 MiB limit (1048576) and
            // 1048500 bytes held, room is 76, so at most 76 bytes are read even though the chunk
            // is 128.
            room = held < m_receiveLimit ? m_receiveLimit - held : 0;
            // When the buffer is full, reading pauses and the bytes stay in the stream. ReadData
            // clears the flag later.
            if (room == 0) m_readPaused = full = true;
        }
        if (full) break;
        const long n = input->read(buffer, std::min(room, sizeof buffer));
        if (n <= 0) break;
        std::lock_guard lock(m_bufferMutex);
        if (!m_readdata) m_readdata.emplace();
        m_readdata->insert(m_readdata->end(), buffer, buffer + n);
    }
    Data all;
    {
        std::lock_guard lock(m_bufferMutex);
        if (m_readdata) all = *m_readdata;
    }
    // The delegate receives a copy of the whole buffer even when this pass read nothing new.
    if (auto delegate = answering(CAccessoryStreamDelegateOp::DidReciveData))
        delegate->AccessoryStreamDidReciveData(*this, all);
}

std::optional<Data> CAccessoryStream::ReadData(size_t length) {
    std::optional<Data> taken;
    bool resume = false;
    {
        std::lock_guard lock(m_bufferMutex);
        const size_t held = m_readdata ? m_readdata->size() : 0;
        if (held < length) return std::nullopt;
        taken.emplace(m_readdata->begin(), m_readdata->begin() + static_cast<long>(length));
        m_readdata->erase(m_readdata->begin(), m_readdata->begin() + static_cast<long>(length));
        // Reading resumes only when it was paused and taking bytes has brought the buffer below
        // the limit.
        if (m_readPaused && m_readdata->size() < m_receiveLimit) {
            m_readPaused = false;
            resume = true;
        }
    }
    // The bytes that waited in the stream while the buffer was full come in now.
    if (resume) {
        auto keep = selfStream();
        DispatchQueue::main()->async([keep] { keep->_ReadData(); });
    }
    return taken;
}

size_t CAccessoryStream::ReadBytesAvailable() const {
    std::lock_guard lock(m_bufferMutex);
    return m_readdata ? m_readdata->size() : 0;
}

// A disconnect closes the session without telling the delegate.
void CAccessoryStream::accessoryDidDisconnect(EAAccessory&) {
    closeOnMain();
}

void CAccessoryStream::streamHandleEvent(EAStream&, NSStreamEvent event) {
    switch (event) {
        case NSStreamEvent::HasSpaceAvailable:
            _WriteData();
            break;
        case NSStreamEvent::HasBytesAvailable:
            _ReadData();
            break;
        case NSStreamEvent::ErrorOccurred:
        case NSStreamEvent::EndEncountered: {
            // The open state is captured before closeOnMain resets _session. A later error or end
            // event finds no session and reports nothing a second time.
            const bool wasOpen = _session != nullptr;
            closeOnMain();
            if (auto delegate = answering(CAccessoryStreamDelegateOp::DidSessionOpen);
                delegate && wasOpen)
                delegate->AccessoryStreamDidSessionOpen(*this, false);
            break;
        }
        default:
            break;
    }
}
