/*
 * Simulates accessory sessions in memory. Each EASession makes a Pipe that its input and output
 * streams share and that its accessory points to. Bytes the accessory delivers queue in toApp
 * until EAInputStream::read takes them. Bytes written to EAOutputStream are appended to the
 * accessory's received buffer, limited per space event by its capacity. Events are never handled
 * inside the call that raises them: post queues them on the stream's run loop, and the queued
 * block checks again that the stream, the pipe and an opened status still exist.
 */
#include "ExternalAccessory.h"

#include <algorithm>

#include "NotificationCenter.h"
#include "RunLoop.h"

// The pipe between a session's streams and the fake accessory. Used on the thread of the
// run loop the streams are scheduled on.
struct EAStream::Pipe {
    // State of one stream of the pipe; ends[0] is the input and ends[1] the output, picked
    // everywhere by m_input.
    struct End {
        NSStreamStatus status = NSStreamStatus::NotOpen;
        Handler handler;
        RunLoop* loop = nullptr;
        // Weak because the stream owns the pipe; set only by scheduleInRunLoop, so an unscheduled
        // stream cannot be reached from the accessory side.
        std::weak_ptr<EAStream> stream;
        // Output: what the accessory still takes before the next space event.
        size_t spaceLeft = 0;
    };
    End ends[2];  // input, output
    Data toApp;
    // A null here makes writes fail and makes a later open start at its end.
    EAAccessory* accessory = nullptr;  // cleared when the accessory goes or disconnects
};

// --- Streams ----------------------------------------------------------------------------

EAStream::EAStream(std::shared_ptr<Pipe> pipe, bool input)
    : m_pipe(std::move(pipe)), m_input(input) {}

void EAStream::setDelegate(Handler handler) {
    m_pipe->ends[m_input ? 0 : 1].handler = std::move(handler);
}

void EAStream::scheduleInRunLoop(RunLoop& loop) {
    auto& end = m_pipe->ends[m_input ? 0 : 1];
    end.loop = &loop;
    // The accessory side (deliverToApp, setOutputCapacity, disconnect) reaches the stream only
    // through this reference.
    end.stream = std::static_pointer_cast<EAStream>(shared_from_this());
}

void EAStream::removeFromRunLoop(RunLoop& loop) {
    auto& end = m_pipe->ends[m_input ? 0 : 1];
    // Events already queued on that loop still run; the queued block's checks guard them.
    if (end.loop == &loop) end.loop = nullptr;
}

NSStreamStatus EAStream::streamStatus() const {
    return m_pipe->ends[m_input ? 0 : 1].status;
}

void EAStream::open() {
    auto& end = m_pipe->ends[m_input ? 0 : 1];
    // A second open, or an open after close, does nothing.
    if (end.status != NSStreamStatus::NotOpen) return;
    end.status = m_pipe->accessory ? NSStreamStatus::Open : NSStreamStatus::AtEnd;
    post(NSStreamEvent::OpenCompleted);
    if (m_input) {
        // Bytes delivered before the open are announced now, since their earlier event was dropped
        // while the stream was NotOpen.
        if (!m_pipe->toApp.empty()) post(NSStreamEvent::HasBytesAvailable);
        if (!m_pipe->accessory) post(NSStreamEvent::EndEncountered);
    } else {
        // With the default capacity of 4096, a fresh output stream takes 4096 bytes before its
        // next space event.
        end.spaceLeft = m_pipe->accessory ? m_pipe->accessory->m_capacity : 0;
        post(m_pipe->accessory ? NSStreamEvent::HasSpaceAvailable : NSStreamEvent::EndEncountered);
    }
}

void EAStream::close() {
    auto& end = m_pipe->ends[m_input ? 0 : 1];
    // Closing posts nothing; events already queued are dropped by the status check in post's
    // block.
    end.status = NSStreamStatus::Closed;
}

void EAStream::post(NSStreamEvent event) {
    auto& end = m_pipe->ends[m_input ? 0 : 1];
    // An event for a stream on no loop is lost, not kept for later.
    if (!end.loop) return;
    std::weak_ptr<EAStream> weak = end.stream;
    std::weak_ptr<Pipe> weakPipe = m_pipe;
    const int side = m_input ? 0 : 1;
    // The captures are weak because the session may be gone before the block runs.
    end.loop->perform([weak, weakPipe, side, event] {
        auto stream = weak.lock();
        auto pipe = weakPipe.lock();
        if (!stream || !pipe) return;
        auto& e = pipe->ends[side];
        // AtEnd still hears events, so EndEncountered reaches a stream after a disconnect.
        if (e.status == NSStreamStatus::Closed || e.status == NSStreamStatus::NotOpen) return;
        // A space event gives the accessory's whole capacity again.
        if (event == NSStreamEvent::HasSpaceAvailable && side == 1)
            e.spaceLeft = pipe->accessory ? pipe->accessory->m_capacity : 0;
        // The handler is copied first, so a handler that replaces the delegate keeps its own
        // function alive while it runs.
        if (auto handler = e.handler) handler(*stream, event);
    });
}

long EAInputStream::read(uint8_t* buffer, size_t max) {
    auto& end = m_pipe->ends[0];
    // AtEnd still reads, so bytes queued before a disconnect can be drained; an empty queue then
    // gives 0.
    if (end.status != NSStreamStatus::Open && end.status != NSStreamStatus::AtEnd) return -1;
    if (!buffer) return -1;
    const size_t n = std::min(max, m_pipe->toApp.size());
    std::copy_n(m_pipe->toApp.begin(), n, buffer);
    // Example: with 10 queued bytes and max 4, four are copied and erased, six remain, and another
    // HasBytesAvailable is posted.
    m_pipe->toApp.erase(m_pipe->toApp.begin(), m_pipe->toApp.begin() + static_cast<long>(n));
    if (n > 0 && !m_pipe->toApp.empty()) post(NSStreamEvent::HasBytesAvailable);
    return static_cast<long>(n);
}

bool EAInputStream::hasBytesAvailable() const {
    const auto status = m_pipe->ends[0].status;
    return (status == NSStreamStatus::Open || status == NSStreamStatus::AtEnd) &&
           !m_pipe->toApp.empty();
}

long EAOutputStream::write(const uint8_t* bytes, size_t length) {
    auto& end = m_pipe->ends[1];
    // A null pointer is refused only with a nonzero length; a null pointer with length 0 answers
    // 0.
    if (end.status != NSStreamStatus::Open || !m_pipe->accessory || (!bytes && length)) return -1;
    // Example: at capacity 4096, a 5000-byte write takes 4096 and leaves spaceLeft 0; later writes
    // answer 0 until the posted space event restores 4096.
    const size_t n = std::min(length, end.spaceLeft);
    end.spaceLeft -= n;
    m_pipe->accessory->m_received.insert(m_pipe->accessory->m_received.end(), bytes, bytes + n);
    // The accessory takes the bytes at once: more space at the next turn.
    if (n > 0) post(NSStreamEvent::HasSpaceAvailable);
    return static_cast<long>(n);
}

bool EAOutputStream::hasSpaceAvailable() const {
    return m_pipe->ends[1].status == NSStreamStatus::Open && m_pipe->accessory &&
           m_pipe->ends[1].spaceLeft > 0;
}

// --- Accessory --------------------------------------------------------------------------

EAAccessory::EAAccessory(unsigned connectionID, std::string name,
                         std::vector<std::string> protocolStrings)
    : m_connectionID(connectionID),
      m_name(std::move(name)),
      m_protocols(std::move(protocolStrings)) {}

void EAAccessory::deliverToApp(const Data& bytes) {
    // Without a session's pipe the bytes are dropped, not kept for a later session.
    if (!m_pipe || bytes.empty()) return;
    m_pipe->toApp.insert(m_pipe->toApp.end(), bytes.begin(), bytes.end());
    if (auto input = m_pipe->ends[0].stream.lock()) input->post(NSStreamEvent::HasBytesAvailable);
}

Data EAAccessory::receivedFromApp() const {
    return m_received;
}

void EAAccessory::setOutputCapacity(size_t bytes) {
    // Takes effect at the next space event; spaceLeft already granted is left unchanged.
    m_capacity = bytes;
    // A writer waiting for room hears of the new room.
    if (m_pipe && bytes > 0)
        if (auto output = m_pipe->ends[1].stream.lock())
            output->post(NSStreamEvent::HasSpaceAvailable);
}

// --- Manager ----------------------------------------------------------------------------

namespace {

void postAccessory(const char* name, const std::shared_ptr<EAAccessory>& accessory) {
    Dictionary info;
    info.set(EAAccessoryKey, Value(accessory));
    NotificationCenter::defaultCenter().postNotificationName(
        name, EAAccessoryManager::sharedAccessoryManager(), info);
}

}  // namespace

std::shared_ptr<EAAccessoryManager> EAAccessoryManager::sharedAccessoryManager() {
    static const auto manager = std::make_shared<EAAccessoryManager>(PassKey{});
    return manager;
}

void EAAccessoryManager::registerForLocalNotifications() {
    // Registrations are counted: each register needs its own unregister before notifications stop.
    ++m_registrations;
}

void EAAccessoryManager::unregisterForLocalNotifications() {
    if (m_registrations > 0) --m_registrations;
}

std::vector<std::shared_ptr<EAAccessory>> EAAccessoryManager::connectedAccessories() const {
    return m_accessories;
}

void EAAccessoryManager::connectAccessory(const std::shared_ptr<EAAccessory>& accessory) {
    // A null or already connected accessory is ignored, so the list holds each accessory once.
    if (!accessory || accessory->m_connected) return;
    accessory->m_connected = true;
    m_accessories.push_back(accessory);
    if (m_registrations > 0) postAccessory(EAAccessoryDidConnectNotification, accessory);
}

void EAAccessoryManager::disconnectAccessory(const std::shared_ptr<EAAccessory>& accessory) {
    if (!accessory || !accessory->m_connected) return;
    accessory->m_connected = false;
    m_accessories.erase(std::remove(m_accessories.begin(), m_accessories.end(), accessory),
                        m_accessories.end());
    // The session ends before the delegate and observers hear of it: the pipe loses its accessory,
    // open streams turn AtEnd and both get EndEncountered.
    if (auto pipe = accessory->m_pipe) {
        pipe->accessory = nullptr;
        for (int side = 0; side < 2; ++side) {
            auto& end = pipe->ends[side];
            // A NotOpen stream stays so; its later open starts AtEnd because the pipe has no
            // accessory.
            if (end.status == NSStreamStatus::Open) end.status = NSStreamStatus::AtEnd;
            if (auto stream = end.stream.lock()) stream->post(NSStreamEvent::EndEncountered);
        }
        // The streams keep their pipe, so bytes already queued for the app can still be read.
        accessory->m_pipe.reset();
    }
    auto delegate = accessory->m_delegate.lock();
    if (delegate && delegate->responds(EAAccessoryDelegateOp::DidDisconnect)) {
        delegate->accessoryDidDisconnect(*accessory);
    }
    if (m_registrations > 0) postAccessory(EAAccessoryDidDisconnectNotification, accessory);
}

void EAAccessoryManager::reset() {
    for (auto& a : m_accessories) {
        a->m_connected = false;
        // Unlike disconnect, reset posts no events, calls no delegate, sends no notifications and
        // leaves stream statuses as they were.
        if (a->m_pipe) a->m_pipe->accessory = nullptr;
        a->m_pipe.reset();
    }
    m_accessories.clear();
    m_registrations = 0;
}

// --- Session ----------------------------------------------------------------------------

std::shared_ptr<EASession> EASession::create(const std::shared_ptr<EAAccessory>& accessory,
                                             const std::string& protocolString) {
    // Example: an accessory listing one protocol string gives nullptr for any other string, and
    // for any string once disconnected.
    if (!accessory || !accessory->isConnected()) return nullptr;
    const auto& protocols = accessory->protocolStrings();
    if (std::find(protocols.begin(), protocols.end(), protocolString) == protocols.end()) {
        return nullptr;
    }
    return std::make_shared<EASession>(PassKey{}, accessory, protocolString);
}

EASession::EASession(PassKey, std::shared_ptr<EAAccessory> accessory, std::string protocol)
    : m_accessory(std::move(accessory)), m_protocol(std::move(protocol)) {
    auto pipe = std::make_shared<EAStream::Pipe>();
    pipe->accessory = m_accessory.get();
    // A new session replaces the accessory's earlier one.
    if (m_accessory->m_pipe) m_accessory->m_pipe->accessory = nullptr;
    m_accessory->m_pipe = pipe;
    m_input = std::make_shared<EAInputStream>(pipe);
    m_output = std::make_shared<EAOutputStream>(pipe);
}

EASession::~EASession() {
    auto pipe = m_input->m_pipe;
    // Only the current pipe is detached, so destroying a replaced session leaves the newer
    // session's pipe in place.
    if (m_accessory->m_pipe == pipe) m_accessory->m_pipe.reset();
    pipe->accessory = nullptr;
}
