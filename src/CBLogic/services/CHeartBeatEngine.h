#pragma once
// The process-wide receiver of pushed messages: one XMPP connection to the push server named
// in the context's "xmpp" setting ("domain;host;port"), as "<user number><domain>/<user
// number>" with the fixed password. A chat message whose properties/property/value text is "2"
// carries one message instance (Base64 of its object envelope); the engine hands it to the
// dispatch (NewMessageDeliverCategoryOpeateion), plays the notification sound at most once
// in 5 s, and acknowledges it to the gateway with status 2. It also fetches the messages that
// arrived while the client was away, blocking or in the background.
//
// The engine fills the process-wide slot when it is created (InitHeartBeatEngine) and empties
// it when it is closed; with the slot empty nobody is connected and nothing moves. The
// operations that the login and load balancing call are virtual, so that their tests can put
// a recording stand-in into the slot; the stand-in creates no stream (the stream is made by
// XMPPInit, not by the constructor).
//
// Threads: stream events, pushed deliveries and the sound timer run on the main thread. The
// blocking offline fetch runs on its caller's thread, the background one on the request thread
// of the engine's manager service; acknowledgements never run on the main thread. The
// connection operations may come from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CManagerService.h"
#include "XMPPStream.h"

class CGUID;
class CMessageInstanceObj;
class CPlaySound;

class CHeartBeatEngine : public XMPPStreamDelegate,
                         public std::enable_shared_from_this<CHeartBeatEngine> {
public:
    // The password of every push account.
    static constexpr const char* kPassword = "482915";
    // At most one notification sound in this many seconds.
    static constexpr double kSoundInterval = 5.0;
    // A page of the offline list this long is followed by another fetch.
    static constexpr size_t kOfflinePageSize = 50;
    // Reconnection after a disconnect the engine did not ask for: first after this many
    // seconds, doubling up to the maximum.
    static constexpr double kReconnectFirst = 5.0;
    static constexpr double kReconnectMax = 300.0;

    CHeartBeatEngine();
    ~CHeartBeatEngine() override;
    CHeartBeatEngine(const CHeartBeatEngine&) = delete;
    CHeartBeatEngine& operator=(const CHeartBeatEngine&) = delete;

    // --- The process-wide engine -----------------------------------------------------------

    // Creates the engine unless one is in the slot.
    static void InitHeartBeatEngine();
    // InitHeartBeat on the engine when the context is online.
    static void StartHeartBeat();
    // Releases the engine (`ReleaseHeartBeat`) and empties the slot.
    static void CloseHeartBeat();
    // The engine; null before it is created and after it is closed.
    static std::shared_ptr<CHeartBeatEngine> GetHeartBeatEngine();
    static void setHeartBeatEngine(std::shared_ptr<CHeartBeatEngine> engine);

    // --- Life cycle --------------------------------------------------------------------------

    // Loads the sound, creates the stream if there is none and resumes the engine.
    virtual void InitHeartBeat();
    // Creates the stream, with the engine as its delegate on the main queue.
    void XMPPInit();
    // 10001 offline; otherwise starts the engine unless it runs (sound allowed again, the
    // stream connected) and answers 1.
    int32_t ResumeHeartBeat();
    // Disconnects the stream and stops the running requests of the engine's managers.
    void SuspendHeartBeat();
    // Tears the stream down and stops the engine's requests for good.
    virtual void ReleaseHeartBeat();
    // Between a resume and a suspension (or release).
    bool isRunning() const { return m_bRunning.load(); }

    // --- The connection ----------------------------------------------------------------------

    // The stream reported connected and has not reported a disconnect since.
    virtual bool m_bIsXmppConnected() const;
    // Disconnects the stream and changes nothing else in the engine.
    virtual void XMPPDisconnect();
    // Connects with the context's push setting when it has a domain, a host and a port above
    // 0 and the stream is not connected.
    void XMPPConnect();
    // Gives the stream the host and the port (its low 16 bits) and, when it is disconnected
    // and the domain part is not empty, connects it. 1 when a connection was started, else 0
    // (also while another connect call runs).
    virtual int32_t XMPPConnect(const std::string& host, int32_t port, const std::string& domain);

    // --- Messages ----------------------------------------------------------------------------

    // Fetches, delivers and acknowledges the messages pushed while the client was away,
    // blocking: the fetch's result, 10001 offline, 0 while another fetch runs.
    virtual int32_t GetOffLineMessageList();
    // The same in pages on the request thread of the engine's manager service; the block gets
    // the result there, exactly once (1 at once while another fetch runs, or when the service
    // can no longer request: then possibly on the caller's thread).
    void GetOffLineMessageListAsyncComplete(std::function<void(int32_t)> complete);

    // The dispatch, then: a message it did not handle still sounds.
    void NewMessageDeliver(const std::shared_ptr<CMessageInstanceObj>& message,
                           bool* needplaysound);
    // Runs the consumer of the message's type; answers whether it handled the message and
    // sets the flag when the message calls for the sound.
    bool NewMessageDeliverCategoryOpeateion(const std::shared_ptr<CMessageInstanceObj>& message,
                                            bool* needplaysound);
    // Types 50, 51, 55: "1" under their key of the user's "usercfg.plist" (made when
    // missing; a list that does not read is left as it is).
    void UpdateMessage(const std::shared_ptr<CMessageInstanceObj>& message);
    // Type 52: on the shared operation queue, the changed offline data sources named by the
    // message are prepared and queued for download again.
    void UpdateDataSource(const std::shared_ptr<CMessageInstanceObj>& message);
    void GetEnterpriseLocalDSFilePath(
        const std::vector<std::shared_ptr<class CDataFileObj>>& files);

    // Plays the notification sound unless one played in the last 5 s.
    void PlayShound();
    void SetNeedPlayShound();
    // Acknowledges the messages with the statuses, off the main thread.
    void ReplyMessageInstance(std::vector<std::shared_ptr<CGUID>> messageids,
                              std::vector<int32_t> statuses);

    // Hooks for the layers above; empty here.
    virtual void BeginGetOffLineMessageListCategoryOpeateion() {}
    virtual void EndGetOffLineMessageListCategoryOpeateion(int32_t /*result*/) {}
    virtual void OffLineMessageDeliverCategoryOpeateion(
        const std::vector<std::shared_ptr<CMessageInstanceObj>>& /*messages*/,
        bool* /*needPlaySound*/) {}
    virtual bool SaveMessageToFileCategoryOpeateion(
        const std::shared_ptr<CMessageInstanceObj>& /*message*/) {
        return true;
    }

    const CManagerService::Ptr& m_ms() const { return m_managerService; }
    // The stream, or null before XMPPInit and after the teardown.
    std::shared_ptr<XMPPStream> xmppStream() const;

    // --- Stream events (main queue) -------------------------------------------------------

    void xmppStreamWillSecureWithSettings(XMPPStream& sender, XMPPTLSSettings& settings) override;
    void xmppStreamDidConnect(XMPPStream& sender) override;
    void xmppStreamDidAuthenticate(XMPPStream& sender) override;
    void xmppStreamDidReceiveMessage(XMPPStream& sender, const XMPPElement& message) override;
    void xmppStreamDidReceiveError(XMPPStream& sender, const XMPPElement& error) override;
    void xmppStreamDidDisconnect(XMPPStream& sender,
                                 const std::optional<std::string>& error) override;

private:
    using MessageList = std::vector<std::shared_ptr<CMessageInstanceObj>>;

    void teardownStream();
    // Delivers the messages of the context's enterprise in order (the last answer decides the
    // sound) and answers the ids delivered.
    std::vector<std::shared_ptr<CGUID>> deliverList(const MessageList& messages);
    void scheduleReconnect();

    std::shared_ptr<CPlaySound> m_playSound;
    std::atomic<bool> m_bNeedplayshound{false};
    // Held while an offline list is fetched; only ever tried, never waited for.
    std::mutex m_gomlock;
    CManagerService::Ptr m_managerService;
    // Acknowledgements of pushed messages, one at a time off the main thread.
    std::shared_ptr<DispatchQueue> m_replyQueue;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_xmppConnected{false};
    std::atomic<bool> m_bXmppConnectting{false};
    // A resume that found the suspension's stream not yet down: its end connects again.
    std::atomic<bool> m_connectWhenDown{false};

    mutable std::mutex m_streamMutex;  // guards the stream and the reconnection state
    std::shared_ptr<XMPPStream> _xmppStream;
    double m_reconnectDelay = kReconnectFirst;
    uint64_t m_reconnectGeneration = 0;
};
