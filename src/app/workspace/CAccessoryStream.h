#pragma once
// A session with one hardware accessory over a named protocol, exchanging raw bytes through
// buffered input and output streams scheduled on the main run loop. Writes are buffered and
// sent as the accessory takes them; received bytes are buffered until taken with ReadData.
//
// The receive buffer is bounded (1 MiB unless set): when it is full the stream is no longer
// read, the bytes wait in the stream and nothing is lost; reading resumes once ReadData has
// taken bytes. A stream that fails or ends closes the session, which is reported as a
// session no longer open.
//
// OpenSession, CloseSession and WriteData run on the main thread (queued there when called
// from another thread); ReadData and ReadBytesAvailable may be called from any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ExternalAccessory.h"
#include "OptionalMethods.h"

class CAccessoryStream;

enum class CAccessoryStreamDelegateOp { DidSessionOpen, DidWriteData, DidReciveData };

// Every operation optional: declare the answered ones with setResponds. Called on the main
// thread.
class CAccessoryStreamDelegate : public OptionalMethods<CAccessoryStreamDelegateOp> {
public:
    virtual void AccessoryStreamDidSessionOpen(CAccessoryStream& /*stream*/, bool /*result*/) {}
    // The last write's result (0 when nothing was written).
    virtual void AccessoryStreamDidWriteData(CAccessoryStream& /*stream*/, long /*result*/) {}
    // The whole receive buffer; nothing is taken out of it.
    virtual void AccessoryStreamDidReciveData(CAccessoryStream& /*stream*/, const Data& /*data*/) {}
};

class CAccessoryStream : public Object, public EAAccessoryDelegate {
public:
    static constexpr size_t kReadChunk = 128;
    static constexpr size_t kDefaultReceiveLimit = 1024 * 1024;

    static std::shared_ptr<CAccessoryStream> initWithEAAccessory(
        std::shared_ptr<EAAccessory> accessory, std::string protocol);
    CAccessoryStream(std::shared_ptr<EAAccessory> accessory, std::string protocol);
    // Releasing the stream object closes the session.
    ~CAccessoryStream() override;
    std::string className() const override { return "CAccessoryStream"; }

    void OpenSession();
    void CloseSession();
    void WriteData(const Data& data);
    // The first `length` bytes, taken out of the buffer; none when fewer are buffered.
    std::optional<Data> ReadData(size_t length);
    size_t ReadBytesAvailable() const;

    // The pumps (main thread).
    void _WriteData();
    void _ReadData();

    // From the accessory and from both streams (`stream:handleEvent:`).
    void accessoryDidDisconnect(EAAccessory& accessory) override;
    void streamHandleEvent(EAStream& stream, NSStreamEvent event);

    const std::weak_ptr<CAccessoryStreamDelegate>& m_delegate() const { return _delegate; }
    void setM_delegate(std::weak_ptr<CAccessoryStreamDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    const std::string& m_szProtocol() const { return _szProtocol; }
    const std::shared_ptr<EAAccessory>& m_accessory() const { return _accessory; }
    const std::shared_ptr<EASession>& m_session() const { return _session; }
    size_t receiveLimit() const;
    void setReceiveLimit(size_t bytes);

private:
    std::shared_ptr<CAccessoryStream> selfStream();
    // Runs the work on the main thread with this object kept alive meanwhile.
    void onMain(std::function<void(CAccessoryStream&)> work);
    void openOnMain();
    void closeOnMain();
    std::shared_ptr<CAccessoryStreamDelegate> answering(CAccessoryStreamDelegateOp op) const;

    std::shared_ptr<EAAccessory> _accessory;
    std::shared_ptr<EASession> _session;
    std::string _szProtocol;
    std::weak_ptr<CAccessoryStreamDelegate> _delegate;
    // The buffers: guarded, as ReadData may come from any thread.
    mutable std::mutex m_bufferMutex;
    std::optional<Data> m_writedata;
    std::optional<Data> m_readdata;
    size_t m_receiveLimit = kDefaultReceiveLimit;
    bool m_readPaused = false;
};
