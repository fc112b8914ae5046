#pragma once
// External accessories: the shared accessory manager (connected accessories and the
// EAAccessoryDidConnect / EAAccessoryDidDisconnect notifications carrying the accessory
// under EAAccessoryKey), the accessory (its connection id, protocols and delegate), and
// sessions of an accessory and a protocol with an input and an output stream.
//
// A stand-in: accessories are fakes that tests connect and disconnect; a session's streams
// are in-memory pipes to the fake, whose side tests drive (deliverToApp, receivedFromApp,
// outputCapacity). Streams tell their client on the run loop they are scheduled on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OptionalMethods.h"
#include "Value.h"

class RunLoop;
class EAAccessory;
class EASession;

inline constexpr const char* EAAccessoryDidConnectNotification =
    "EAAccessoryDidConnectNotification";
inline constexpr const char* EAAccessoryDidDisconnectNotification =
    "EAAccessoryDidDisconnectNotification";
inline constexpr const char* EAAccessoryKey = "EAAccessoryKey";

enum class NSStreamEvent : unsigned {
    None = 0,
    OpenCompleted = 1,
    HasBytesAvailable = 2,
    HasSpaceAvailable = 4,
    ErrorOccurred = 8,
    EndEncountered = 16,
};

enum class NSStreamStatus { NotOpen, Opening, Open, AtEnd, Closed, Error };

// One end of a session's pipe.
class EAStream : public Object {
public:
    using Handler = std::function<void(EAStream& stream, NSStreamEvent event)>;

    // The client hearing the stream's events (`stream:handleEvent:`).
    void setDelegate(Handler handler);
    // Events are delivered on the loop the stream is scheduled on, one per loop turn.
    void scheduleInRunLoop(RunLoop& loop);
    void removeFromRunLoop(RunLoop& loop);
    void open();
    void close();
    NSStreamStatus streamStatus() const;

    struct Pipe;

protected:
    EAStream(std::shared_ptr<Pipe> pipe, bool input);
    void post(NSStreamEvent event);

    std::shared_ptr<Pipe> m_pipe;
    bool m_input;
    friend class EAAccessory;
    friend class EAAccessoryManager;
    friend class EASession;
};

class EAInputStream : public EAStream {
public:
    std::string className() const override { return "EAInputStream"; }
    // Up to `max` bytes: the count read, 0 at the end (accessory gone), -1 when not open.
    long read(uint8_t* buffer, size_t max);
    bool hasBytesAvailable() const;

    EAInputStream(std::shared_ptr<Pipe> pipe) : EAStream(std::move(pipe), true) {}
};

class EAOutputStream : public EAStream {
public:
    std::string className() const override { return "EAOutputStream"; }
    // Up to what the accessory still takes before the next space event (its capacity per
    // event): the count taken, -1 when not open.
    long write(const uint8_t* bytes, size_t length);
    bool hasSpaceAvailable() const;

    EAOutputStream(std::shared_ptr<Pipe> pipe) : EAStream(std::move(pipe), false) {}
};

enum class EAAccessoryDelegateOp { DidDisconnect };

class EAAccessoryDelegate : public OptionalMethods<EAAccessoryDelegateOp> {
public:
    virtual void accessoryDidDisconnect(EAAccessory& /*accessory*/) {}
};

class EAAccessory : public Object {
public:
    EAAccessory(unsigned connectionID, std::string name, std::vector<std::string> protocolStrings);
    std::string className() const override { return "EAAccessory"; }

    unsigned connectionID() const { return m_connectionID; }
    const std::string& name() const { return m_name; }
    const std::vector<std::string>& protocolStrings() const { return m_protocols; }
    bool isConnected() const { return m_connected; }
    const std::weak_ptr<EAAccessoryDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<EAAccessoryDelegate> d) { m_delegate = std::move(d); }

    // --- The fake's side ---
    // Bytes the accessory sends: they arrive on the open session's input stream.
    void deliverToApp(const Data& bytes);
    // Bytes the application wrote to the session's output stream, in order.
    Data receivedFromApp() const;
    // How many bytes the output stream takes per space event (4096 unless set); a new
    // capacity is announced to the open output stream with a space event.
    void setOutputCapacity(size_t bytes);

private:
    friend class EAAccessoryManager;
    friend class EASession;
    friend class EAOutputStream;
    friend class EAStream;
    unsigned m_connectionID;
    std::string m_name;
    std::vector<std::string> m_protocols;
    bool m_connected = false;
    std::weak_ptr<EAAccessoryDelegate> m_delegate;
    std::shared_ptr<EAStream::Pipe> m_pipe;  // of the open session
    size_t m_capacity = 4096;
    Data m_received;
};

class EAAccessoryManager : public Object {
public:
    static std::shared_ptr<EAAccessoryManager> sharedAccessoryManager();
    std::string className() const override { return "EAAccessoryManager"; }

    // Notifications are posted only while registered.
    void registerForLocalNotifications();
    void unregisterForLocalNotifications();
    std::vector<std::shared_ptr<EAAccessory>> connectedAccessories() const;

    // --- The fake's side ---
    // Connects an accessory (posting EAAccessoryDidConnect when registered).
    void connectAccessory(const std::shared_ptr<EAAccessory>& accessory);
    // Disconnects it: its session's streams end, its delegate hears accessoryDidDisconnect,
    // then EAAccessoryDidDisconnect is posted when registered.
    void disconnectAccessory(const std::shared_ptr<EAAccessory>& accessory);
    // Back to no accessories, not registered.
    void reset();

    struct PassKey {};
    explicit EAAccessoryManager(PassKey) {}

private:
    std::vector<std::shared_ptr<EAAccessory>> m_accessories;
    int m_registrations = 0;
};

class EASession : public Object {
public:
    // A session for an accessory speaking the protocol; none when the accessory is not
    // connected or does not support the protocol.
    static std::shared_ptr<EASession> create(const std::shared_ptr<EAAccessory>& accessory,
                                             const std::string& protocolString);
    ~EASession() override;
    std::string className() const override { return "EASession"; }

    const std::shared_ptr<EAAccessory>& accessory() const { return m_accessory; }
    const std::string& protocolString() const { return m_protocol; }
    const std::shared_ptr<EAInputStream>& inputStream() const { return m_input; }
    const std::shared_ptr<EAOutputStream>& outputStream() const { return m_output; }

    struct PassKey {};
    EASession(PassKey, std::shared_ptr<EAAccessory> accessory, std::string protocol);

private:
    std::shared_ptr<EAAccessory> m_accessory;
    std::string m_protocol;
    std::shared_ptr<EAInputStream> m_input;
    std::shared_ptr<EAOutputStream> m_output;
};
