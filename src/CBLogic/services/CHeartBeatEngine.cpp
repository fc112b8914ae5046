/*
 * Keeps one process-wide push engine that holds an XMPP stream to the enterprise push server and
 * turns pushed chat messages into calls to the information, affair, location, workspace and form
 * services. The static entry points create, start and close the shared instance. InitHeartBeat
 * prepares the sound and the stream, Resume and Suspend connect and disconnect it, and the
 * stream's delegate callbacks on the main queue update the connected, running and reconnect state.
 * Each message delivered, pushed or fetched from the offline list, is acknowledged as received
 * through a separate message manager. m_streamMutex guards the stream, the sound, the reconnect
 * delay and the reconnect generation.
 */
#include "CHeartBeatEngine.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Base64.h"
#include "Bundle.h"
#include "CBGLocation.h"
#include "CContext.h"
#include "CDataFileObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDispatchHelpers.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "CMessageMessageManager.h"
#include "CNeighbourServices.h"
#include "COperationQueueShell.h"
#include "CPlaySound.h"
#include "CProtocolStream.h"
#include "CRowObj.h"
#include "CSessionOut.h"
#include "CUserCfg.h"
#include "ConsoleLog.h"
#include "FileManager.h"
#include "PropertyList.h"
#include "RunLoop.h"
#include "SharedSlot.h"
#include "Text.h"

namespace {

// The only holder of the shared engine. GetHeartBeatEngine and setHeartBeatEngine read and replace
// it.
SharedSlot<CHeartBeatEngine> g_heartBeatEngineSlot;
std::mutex g_createMutex;  // makes "create unless one exists" one step

// What the dispatch answers, by message type.
enum PushMessageType : int32_t {
    kNewNotice = 1,
    kNewInfoFile = 2,
    kNewAffairMessage = 15,
    kLocationConfig = 20,
    kDestroyLocalData = 21,
    kRefreshAffair = 50,
    kRefreshAddressBook = 51,
    kDataSourceUpdate = 52,
    kRefreshEntColumn = 55,
};

// Items of type 21's content.
constexpr int32_t kDestroyDataSources = 3;
constexpr int32_t kDestroyTopic = 4;

// The refresh flags' keys in "usercfg.plist".
const char* refreshKey(int32_t type) {
    // Only the three refresh types have a key. Any other type gives null, which UpdateMessage
    // treats as nothing to do.
    switch (type) {
        case kRefreshAffair:
            return "refreshaffair";
        case kRefreshAddressBook:
            return "refreshaddressbook";
        case kRefreshEntColumn:
            return "refreshentcolumn";
        default:
            return nullptr;
    }
}

// The integer a text starts with (blanks, sign, digits; 0 without digits).
int32_t integerPrefix(const std::string& text) {
    return Value(text).intValue();
}

// The text of a row's item, or empty.
std::string rowItem(const CRowObj& row, size_t index) {
    const auto& cells = row.arRow();
    // A missing row list, an index past the end and an empty cell all give an empty text, which
    // callers read as unset.
    if (!cells || index >= cells->size() || !(*cells)[index]) return {};
    return (*cells)[index]->szItemname().value_or("");
}

// The push connection setting "domain;host;port".
struct PushSetting {
    std::string domain;
    std::string host;
    int32_t port = 0;
};
std::optional<PushSetting> pushSetting(const std::string& text) {
    // "dom;host;5222" gives domain "dom", host "host" and port 5222. Fields after the third are
    // ignored.
    auto fields = text::componentsSeparatedByString(text, ";");
    if (fields.size() < 3) return std::nullopt;
    PushSetting setting{fields[0], fields[1], integerPrefix(fields[2])};
    // Fewer than three fields, an empty domain or host, or a port that reads as 0 or less (for
    // example "abc") give no setting, and XMPPConnect then does nothing.
    if (setting.domain.empty() || setting.host.empty() || setting.port <= 0) return std::nullopt;
    return setting;
}

// The extra CA file trusted for the push server's certificate: "xmppcafile" of the system
// configuration (the user's copy first), a path of its own or one in the bundle.
std::string trustedCAFile() {
    // The document copy is checked before the bundle copy. A missing or empty entry falls through
    // to the next one, and the first non-empty entry wins without any check that its file exists.
    for (const auto& cfg :
         {CContext::getDocumentSysCfgDictionary(), CContext::getMainBundleSysCfgDictionary()}) {
        const std::string* path = cfg ? cfg->get("xmppcafile").string() : nullptr;
        if (!path || path->empty()) continue;
        // A path starting with '/' is used as it is. A relative one such as "certs/ca.pem" becomes
        // the bundle path + "/certs/ca.pem".
        if ((*path)[0] == '/') return *path;
        return Bundle::main().bundlePath() + "/" + *path;
    }
    return {};
}

// The message instance carried by a pushed chat message, or null when the message is not one
// to accept or does not read.
std::shared_ptr<CMessageInstanceObj> pushedMessage(const XMPPElement& message) {
    if (!message.isChatMessageWithBody()) return nullptr;
    auto properties = message.elementForName("properties");
    auto property = properties ? properties->elementForName("property") : nullptr;
    auto value = property ? property->elementForName("value") : nullptr;
    // Only the first property element's first value is looked at, and it must be exactly the text
    // "2".
    if (!value || value->stringValue() != "2") return nullptr;
    // The body is base64 text of a protocol-stream envelope. A body that does not decode drops the
    // message.
    auto bytes = base64Decode(message.body());
    if (!bytes) return nullptr;
    std::shared_ptr<CMessageInstanceObj> instance;
    try {
        CProtocolStream stream(std::move(*bytes));
        stream.setStringEncoding(1);
        // readObj may leave instance null without throwing. Callers treat null the same as a
        // rejected message.
        CMessageInstanceObj::readObj(stream, instance);
    } catch (const std::exception&) {
        return nullptr;  // a truncated or malformed envelope
    }
    return instance;
}

bool ofContextEnterprise(const std::shared_ptr<CMessageInstanceObj>& message) {
    auto context = CContext::GetContext();
    // With no context, or a message of another enterprise, the message is dropped and not
    // acknowledged.
    return message && context && message->nEnterprisenumber() == context->m_nEnterprisenumber();
}

bool contextOffline() {
    auto context = CContext::GetContext();
    // Having no context counts as offline, so every check that uses this does nothing without a
    // context.
    return !context || context->m_bIsoffline();
}

}  // namespace

// --- The process-wide engine ---------------------------------------------------------------

std::shared_ptr<CHeartBeatEngine> CHeartBeatEngine::GetHeartBeatEngine() {
    return g_heartBeatEngineSlot.get();
}

void CHeartBeatEngine::setHeartBeatEngine(std::shared_ptr<CHeartBeatEngine> engine) {
    g_heartBeatEngineSlot.set(std::move(engine));
}

void CHeartBeatEngine::InitHeartBeatEngine() {
    // The lock joins the separate get and set into one step, so two concurrent calls cannot each
    // create an engine.
    std::lock_guard lock(g_createMutex);
    if (!GetHeartBeatEngine()) setHeartBeatEngine(std::make_shared<CHeartBeatEngine>());
}

void CHeartBeatEngine::StartHeartBeat() {
    // Does nothing until InitHeartBeatEngine has made an engine, and does nothing while offline.
    if (contextOffline()) return;
    if (auto engine = GetHeartBeatEngine()) engine->InitHeartBeat();
}

void CHeartBeatEngine::CloseHeartBeat() {
    if (auto engine = GetHeartBeatEngine()) {
        engine->ReleaseHeartBeat();
    }
    // The slot is cleared even when it was already empty, so the next InitHeartBeatEngine creates
    // a fresh engine.
    setHeartBeatEngine(nullptr);
}

// --- Life cycle ------------------------------------------------------------------------------

CHeartBeatEngine::CHeartBeatEngine()
    : m_managerService(CManagerService::initWithManagerServiceDelegate<CManagerService>({})),
      m_replyQueue(DispatchQueue::createSerial("push acknowledgements")) {}

CHeartBeatEngine::~CHeartBeatEngine() {
    // Removes the engine as the stream's delegate before the stream can outlive it.
    teardownStream();
}

void CHeartBeatEngine::InitHeartBeat() {
    // The sound is built outside the lock and only swapped in under it, so PlayShound never waits
    // on resource loading.
    auto sound = std::make_shared<CPlaySound>();
    sound->soundURLForResource("notification", "wav");
    {
        std::lock_guard lock(m_streamMutex);
        m_playSound = std::move(sound);
    }
    // A stream is created only once. Later calls reuse it, and the stream keeps its delegate.
    if (!xmppStream()) XMPPInit();
    ResumeHeartBeat();
}

void CHeartBeatEngine::XMPPInit() {
    auto stream = XMPPStream::create();
    stream->addDelegate(weak_from_this(), DispatchQueue::main());
    std::lock_guard lock(m_streamMutex);
    _xmppStream = std::move(stream);
}

std::shared_ptr<XMPPStream> CHeartBeatEngine::xmppStream() const {
    std::lock_guard lock(m_streamMutex);
    return _xmppStream;
}

int32_t CHeartBeatEngine::ResumeHeartBeat() {
    // Offline leaves m_bRunning unchanged and connects nothing.
    if (contextOffline()) return GatewayResultCode::kOffline;
    // Only the call that switches running from false to true connects. Repeated calls while
    // running return success and do nothing.
    if (!m_bRunning.exchange(true)) {
        // Re-arms the sound so the first message after a resume can be heard.
        m_bNeedplayshound = true;
        // The stream a suspension disconnected may not have told its end yet (it does on its
        // own queue): then this connect does nothing, and the end connects instead.
        auto stream = xmppStream();
        m_connectWhenDown = stream && (m_xmppConnected || !stream->isDisconnected());
        XMPPConnect();
    }
    return GatewayResultCode::kSuccess;
}

void CHeartBeatEngine::SuspendHeartBeat() {
    // Clearing this first stops the disconnect event that follows from reconnecting.
    m_connectWhenDown = false;
    {
        std::lock_guard lock(m_streamMutex);
        // Any reconnect scheduled before this point is now stale and returns when it fires.
        ++m_reconnectGeneration;
    }
    if (auto stream = xmppStream()) stream->disconnect();
    // A reconnect that this disconnect's event schedules checks m_bRunning when it fires, so it
    // also stops.
    m_bRunning = false;
    // Suspend only stops the manager service's requests. ReleaseHeartBeat terminates it.
    m_managerService->stopRequest();
}

void CHeartBeatEngine::ReleaseHeartBeat() {
    teardownStream();
    m_bRunning = false;
    m_managerService->terminateRequest();
}

void CHeartBeatEngine::teardownStream() {
    std::shared_ptr<XMPPStream> stream;
    {
        std::lock_guard lock(m_streamMutex);
        // The stream leaves the member under the lock, so disconnecting it below runs without
        // holding m_streamMutex.
        stream = std::move(_xmppStream);
        _xmppStream.reset();
        // Makes every scheduled reconnect stale. scheduleReconnect also finds no stream and
        // schedules nothing new.
        ++m_reconnectGeneration;
    }
    // No events after this: the engine stops listening before the stream goes, so the
    // connected mark keeps what the stream last told.
    if (!stream) return;
    stream->removeDelegate(this);
    stream->disconnect();
}

// --- The connection --------------------------------------------------------------------------

bool CHeartBeatEngine::m_bIsXmppConnected() const {
    return m_xmppConnected;
}

void CHeartBeatEngine::XMPPDisconnect() {
    if (auto stream = xmppStream()) stream->disconnect();
}

void CHeartBeatEngine::XMPPConnect() {
    auto context = CContext::GetContext();
    if (!context) return;
    auto setting = pushSetting(context->m_szXMPP());
    // Nothing happens while the last event said connected, or when the context's setting does not
    // parse.
    if (!setting || m_xmppConnected) return;
    XMPPConnect(setting->host, setting->port, setting->domain);
}

int32_t CHeartBeatEngine::XMPPConnect(const std::string& host, int32_t port,
                                      const std::string& domain) {
    // A second attempt while one is running returns 0 at once. Clear resets the flag on every
    // return path below.
    if (m_bXmppConnectting.exchange(true)) return 0;
    struct Clear {
        std::atomic<bool>& flag;
        ~Clear() { flag = false; }
    } clear{m_bXmppConnectting};

    auto stream = xmppStream();
    if (!stream) return 0;
    stream->setHostName(host);
    // Only the low 16 bits are kept: 70000 would become 4464. pushSetting only guarantees the port
    // is positive.
    stream->setHostPort(static_cast<uint16_t>(port & 0xFFFF));
    // Host and port are updated even when the connect is skipped because the stream is not
    // disconnected or the domain is empty.
    if (!stream->isDisconnected() || domain.empty()) return 0;
    auto context = CContext::GetContext();
    const std::string user = context ? context->m_szUsernumber() : std::string();
    stream->setMyJID(user + domain + "/" + user);
    stream->setCAFile(trustedCAFile());
    // Answers 1 when the stream accepted the connect. The outcome arrives later through
    // xmppStreamDidConnect or xmppStreamDidDisconnect.
    return stream->connectWithTimeout(-1) ? 1 : 0;
}

void CHeartBeatEngine::scheduleReconnect() {
    double delay = 0;
    uint64_t generation = 0;
    {
        std::lock_guard lock(m_streamMutex);
        // With no stream (torn down or never made) there is nothing to reconnect.
        if (!_xmppStream) return;
        delay = m_reconnectDelay;
        // Each scheduled attempt doubles the next delay, up to kReconnectMax: kReconnectFirst,
        // then twice that, then four times that, and so on. Only authentication resets it.
        m_reconnectDelay = std::min(m_reconnectDelay * 2, kReconnectMax);
        // Taking a new generation also voids any earlier scheduled attempt, so only the latest one
        // can connect.
        generation = ++m_reconnectGeneration;
    }
    dispatchMainThreadAfterDelay(delay, [weak = weak_from_this(), generation] {
        auto self = weak.lock();
        // The state is checked when the timer fires, not when it is scheduled: a suspend, a
        // release or going offline in between cancels the attempt.
        if (!self || !self->m_bRunning || contextOffline()) return;
        {
            std::lock_guard lock(self->m_streamMutex);
            if (self->m_reconnectGeneration != generation) return;
        }
        // Reads the context's push setting again, so a changed setting applies to the retry.
        self->XMPPConnect();
    });
}

// --- Stream events ---------------------------------------------------------------------------

void CHeartBeatEngine::xmppStreamWillSecureWithSettings(XMPPStream& sender,
                                                        XMPPTLSSettings& settings) {
    // The certificate names the server we asked for; without a host name, the JID's domain.
    settings.peerName = sender.hostName();
}

void CHeartBeatEngine::xmppStreamDidConnect(XMPPStream& sender) {
    // A connect succeeded, so a pending connect-on-disconnect is no longer needed.
    m_connectWhenDown = false;
    m_xmppConnected = true;
    // Every account authenticates with the same fixed kPassword.
    sender.authenticateWithPassword(kPassword);
}

void CHeartBeatEngine::xmppStreamDidAuthenticate(XMPPStream& sender) {
    {
        std::lock_guard lock(m_streamMutex);
        // The backoff resets only after authentication. Connections that drop before it keep the
        // growing delay.
        m_reconnectDelay = kReconnectFirst;
    }
    // Announces presence only after authentication succeeds.
    sender.sendElement(XMPPElement("presence"));
}

void CHeartBeatEngine::xmppStreamDidReceiveMessage(XMPPStream& /*sender*/,
                                                   const XMPPElement& element) {
    auto message = pushedMessage(element);
    if (!message || !ofContextEnterprise(message)) return;
    bool needplaysound = false;
    // The sound is decided by the dispatch result (see NewMessageDeliver) and then limited by
    // PlayShound.
    NewMessageDeliver(message, &needplaysound);
    if (needplaysound) PlayShound();
    // Acknowledges as received even when the dispatch had nothing to do for the message's type.
    ReplyMessageInstance({std::make_shared<CGUID>(message->messageid())},
                         {CMessageMessageManager::kStatusReceived});
}

void CHeartBeatEngine::xmppStreamDidReceiveError(XMPPStream& /*sender*/, const XMPPElement& error) {
    const auto& children = error.children();
    // Only a "conflict" child counts. Any other stream error is ignored here and handled, if at
    // all, by the disconnect that follows.
    const bool conflict = std::any_of(children.begin(), children.end(), [](const auto& child) {
        return child->name() == "conflict";
    });
    if (!conflict) return;
    // The account logged in elsewhere: the session is over, not the connection.
    teardownStream();
    CSessionOutInternal::responseSessionOut();
}

void CHeartBeatEngine::xmppStreamDidDisconnect(XMPPStream& /*sender*/,
                                               const std::optional<std::string>& error) {
    // Cleared first, so a connect started below is not refused by XMPPConnect's connected check.
    m_xmppConnected = false;
    // The exchange consumes the pending connect once, whatever the other conditions say.
    if (m_connectWhenDown.exchange(false) && m_bRunning && !contextOffline()) {
        XMPPConnect();
        return;
    }
    // Only a disconnect with an error is retried with backoff. A clean disconnect stays down.
    if (error && m_bRunning && !contextOffline()) scheduleReconnect();
}

// --- Messages --------------------------------------------------------------------------------

void CHeartBeatEngine::NewMessageDeliver(const std::shared_ptr<CMessageInstanceObj>& message,
                                         bool* needplaysound) {
    bool flag = false;
    // When the dispatch returns false, a sound is asked for. So types 1 and 2 and the
    // false-returning types (15, 20, unknown) ask for a sound, while 21, 50, 51, 52 and 55 do not.
    if (!NewMessageDeliverCategoryOpeateion(message, &flag)) flag = true;
    if (needplaysound) *needplaysound = flag;
}

void CHeartBeatEngine::PlayShound() {
    // Only the first call plays. The flag comes back after kSoundInterval through the timer below,
    // or on ResumeHeartBeat.
    if (!m_bNeedplayshound.exchange(false)) return;
    std::shared_ptr<CPlaySound> sound;
    {
        std::lock_guard lock(m_streamMutex);
        sound = m_playSound;
    }
    if (sound) sound->playSystemSound();
    // The timer holds the engine weakly, so a closed engine is not kept alive and is not re-armed.
    dispatchMainThreadAfterDelay(kSoundInterval, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->SetNeedPlayShound();
    });
}

void CHeartBeatEngine::SetNeedPlayShound() {
    m_bNeedplayshound = true;
}

void CHeartBeatEngine::ReplyMessageInstance(std::vector<std::shared_ptr<CGUID>> messageids,
                                            std::vector<int32_t> statuses) {
    // Each acknowledgement makes its own message manager on the shared manager service and
    // detaches it afterwards.
    auto reply = [ms = m_managerService, messageids = std::move(messageids),
                  statuses = std::move(statuses)] {
        auto manager =
            CManagerService::initWithManagerServiceDelegate<CMessageMessageManager>({}, ms);
        // Without a manager the acknowledgements are dropped, and the server keeps the messages.
        if (!manager) return;
        std::shared_ptr<NSError> error;
        manager->ReplyMessageInstance(messageids, statuses, &error);
        ms->detachManagerService(manager);
    };
    // From the main thread the acknowledgements of pushed messages queue up one after the
    // other: a burst of pushes must not hold a worker of the shared pool per message, each
    // waiting for the manager service's state queue that also needs a worker.
    if (isMainThread())
        m_replyQueue->async(std::move(reply));
    else
        reply();
}

std::vector<std::shared_ptr<CGUID>> CHeartBeatEngine::deliverList(const MessageList& messages) {
    std::vector<std::shared_ptr<CGUID>> delivered;
    // Each NewMessageDeliver overwrites this flag, so only the last delivered message decides
    // whether a sound plays.
    bool needplaysound = true;
    for (const auto& message : messages) {
        // Messages of other enterprises are neither delivered nor acknowledged.
        if (!ofContextEnterprise(message)) continue;
        NewMessageDeliver(message, &needplaysound);
        delivered.push_back(std::make_shared<CGUID>(message->messageid()));
    }
    if (!delivered.empty() && needplaysound) PlayShound();
    return delivered;
}

int32_t CHeartBeatEngine::GetOffLineMessageList() {
    if (contextOffline()) return GatewayResultCode::kOffline;
    // A fetch already running, this one or the asynchronous one, makes this call return kNotSent
    // at once instead of waiting.
    std::unique_lock lock(m_gomlock, std::try_to_lock);
    if (!lock.owns_lock()) return GatewayResultCode::kNotSent;

    std::optional<MessageList> messages;
    int32_t result = GatewayResultCode::kNotCompleted;
    auto manager = CManagerService::initWithManagerServiceDelegate<CMessageMessageManager>(
        {}, m_managerService);
    if (manager) {
        std::shared_ptr<NSError> error;
        result = manager->GetMessageList(0, &messages, &error);
        m_managerService->detachManagerService(manager);
    }
    // Only one page is fetched and delivered here, unlike the paged loop of the asynchronous
    // version.
    if (result == GatewayResultCode::kSuccess && messages) {
        auto delivered = deliverList(*messages);
        if (!delivered.empty()) {
            std::vector<int32_t> statuses(delivered.size(),
                                          CMessageMessageManager::kStatusReceived);
            ReplyMessageInstance(std::move(delivered), std::move(statuses));
        }
    }
    return result;
}

void CHeartBeatEngine::GetOffLineMessageListAsyncComplete(std::function<void(int32_t)> complete) {
    // The block is called exactly once. A service that takes no more requests refuses the
    // work, or drops it unrun when it is terminated between accepting and running it: the
    // block then gets 1, as when the service can no longer request once the work runs.
    struct AnswerOnce {
        std::function<void(int32_t)> complete;
        ~AnswerOnce() {
            if (complete) complete(GatewayResultCode::kSuccess);
        }
        void answer(int32_t result) {
            auto block = std::move(complete);
            complete = nullptr;
            if (block) block(result);
        }
    };
    auto once = std::make_shared<AnswerOnce>();
    once->complete = std::move(complete);
    auto self = shared_from_this();
    // The block holds the engine strongly until it has run or been dropped.
    m_managerService->requestAsyncComplete([self, once] {
        const auto& ms = self->m_managerService;
        int32_t result = GatewayResultCode::kSuccess;
        // Offline gives kOffline. A busy lock, or a service that can no longer request, leaves
        // kSuccess and fetches nothing.
        if (contextOffline()) {
            result = GatewayResultCode::kOffline;
        } else if (std::unique_lock lock(self->m_gomlock, std::try_to_lock);
                   lock.owns_lock() && ms->isCanRequest()) {
            // Begin and End bracket only a fetch that really starts, and End gets the final
            // result.
            self->BeginGetOffLineMessageListCategoryOpeateion();
            auto manager =
                CManagerService::initWithManagerServiceDelegate<CMessageMessageManager>({}, ms);
            // Without a manager the result is kNotCompleted and the loop does not run.
            result = manager ? GatewayResultCode::kSuccess : GatewayResultCode::kNotCompleted;
            while (manager) {
                std::optional<MessageList> page;
                std::shared_ptr<NSError> error;
                result = manager->GetMessageList(0, &page, &error);
                if (result != GatewayResultCode::kSuccess) break;
                // The service was stopped while the page was coming in: the page is neither
                // delivered nor acknowledged, and the result is kNotCompleted.
                if (!ms->isCanRequest()) {
                    result = GatewayResultCode::kNotCompleted;
                    break;
                }
                if (!page || page->empty()) break;
                bool hookSound = false;
                // The category hook can ask for a sound on its own, in addition to the sound
                // decided in deliverList.
                self->OffLineMessageDeliverCategoryOpeateion(*page, &hookSound);
                if (hookSound) self->PlayShound();
                // Only what was delivered is acknowledged: the rest stays on the server. A
                // page that delivers nothing would come back unchanged, so it ends the loop.
                auto delivered = self->deliverList(*page);
                if (delivered.empty()) break;
                std::vector<int32_t> statuses(delivered.size(),
                                              CMessageMessageManager::kStatusReceived);
                manager->ReplyMessageInstance(delivered, statuses, &error);
                // A page shorter than kOfflinePageSize is the last one. A full page makes the loop
                // ask again.
                if (page->size() < kOfflinePageSize) break;
            }
            if (manager) ms->detachManagerService(manager);
            self->EndGetOffLineMessageListCategoryOpeateion(result);
        }
        // answer moves the block out first, so the AnswerOnce destructor finds it empty and does
        // not call it again.
        once->answer(result);
    });
}

// --- The dispatch ----------------------------------------------------------------------------

bool CHeartBeatEngine::NewMessageDeliverCategoryOpeateion(
    const std::shared_ptr<CMessageInstanceObj>& message, bool* needplaysound) {
    // Reset before any return, so a null message leaves the flag false.
    if (needplaysound) *needplaysound = false;
    if (!message) return false;
    switch (message->nMessagetype()) {
        case kNewNotice:
        case kNewInfoFile:
            if (auto information = CInformationServices::shared())
                information->NewMessageObj(message);
            // Only the notice and info-file types set the flag themselves.
            if (needplaysound) *needplaysound = true;
            return true;
        case kNewAffairMessage:
            if (auto affairs = CAffairServices::shared()) affairs->reciveNewMessage(message);
            // Returning false hands the sound decision to NewMessageDeliver, which then asks for
            // one.
            return false;
        case kLocationConfig:
            CBGLocation::reciveMessage(message);
            return false;
        case kDestroyLocalData: {
            const int32_t enterprise = message->nEnterprisenumber();
            // The content is a comma list: "3,4" destroys both the data sources and the topics of
            // the message's enterprise. Unknown items are skipped, and an empty content reads as
            // one item 0 that does nothing.
            for (const auto& item :
                 text::componentsSeparatedByString(message->szContent().value_or(""), ",")) {
                const int32_t what = integerPrefix(item);
                if (what == kDestroyTopic) {
                    if (auto workspace = CWorkspaceServices::shared())
                        workspace->DestoryTopic(enterprise);
                } else if (what == kDestroyDataSources) {
                    if (auto forms = CFormDataServices::shared())
                        forms->DestoryDataSource(enterprise);
                }
            }
            return true;
        }
        case kRefreshAffair:
        case kRefreshAddressBook:
        case kRefreshEntColumn:
            // UpdateMessage only marks a refresh flag. The refresh itself happens elsewhere.
            UpdateMessage(message);
            return true;
        case kDataSourceUpdate:
            UpdateDataSource(message);
            return true;
        default:
            return false;
    }
}

void CHeartBeatEngine::UpdateMessage(const std::shared_ptr<CMessageInstanceObj>& message) {
    const char* key = message ? refreshKey(message->nMessagetype()) : nullptr;
    const std::string path = CUserCfg::path();
    // Nothing is written for a type without a key, or when there is no config path.
    if (!key || path.empty()) return;
    // A missing list is made with the one mark. A list that exists but does not read (a
    // damaged file, or a read that failed) keeps what it holds: the user's switches and
    // default enterprise must not give way to a list holding this mark alone.
    if (!FileManager::fileExists(path)) {
        PropertyList::updateDictionary(path, [key](Dictionary& cfg) { cfg.set(key, Value("1")); });
        return;
    }
    // On an existing file, a failed save is only logged. The flag stays unset and nothing else is
    // written.
    if (!CUserCfg::saveValue(Value("1"), key))
        ConsoleLog::write(std::string("push: \"") + key +
                          "\" not marked, the user's list does not read");
}

void CHeartBeatEngine::UpdateDataSource(const std::shared_ptr<CMessageInstanceObj>& message) {
    if (!message) return;
    // A blocking gateway request and file work: never on the main thread.
    COperationQueueShell::AddOperationWithBlock([weak = weak_from_this(), message] {
        auto self = weak.lock();
        auto forms = CFormDataServices::shared();
        if (!self || !forms) return;
        const int32_t enterprise = message->nEnterprisenumber();
        CDataFileList serverFiles;
        std::shared_ptr<CDataSourceMessageOutputObj> local;
        std::shared_ptr<NSError> error;
        const int32_t result =
            forms->CheckEnterpriseLocalDSUpdate(enterprise, &serverFiles, &local, &error);
        // Only kNotCompleted stops here. Other results go on with whatever the two lists hold.
        if (result == GatewayResultCode::kNotCompleted) return;

        // The ids the message names, upper case.
        std::vector<std::string> wanted;
        const auto& backup = message->arBackupfields();
        // Only the first backup field's item is read, upper-cased and split on commas: "ab,cd"
        // gives "AB" and "CD". Ids must match the GUIDStringWithGUIDBytes text exactly.
        if (backup && !backup->empty() && (*backup)[0])
            wanted = text::componentsSeparatedByString(
                text::asciiUppercase((*backup)[0]->szItemname().value_or("")), ",");

        CDataFileList matched;
        for (const auto& file : serverFiles) {
            if (!file) continue;
            const std::string id = CGUID::GUIDStringWithGUIDBytes(file->datasurceid());
            // The second find keeps a server file from being added twice when the server list
            // repeats the same file.
            if (std::find(wanted.begin(), wanted.end(), id) != wanted.end() &&
                std::find(matched.begin(), matched.end(), file) == matched.end())
                matched.push_back(file);
        }

        // The local offline data sources marked new, in local order.
        CDataFileList fetch;
        if (local && local->arOutput()) {
            for (const auto& row : *local->arOutput()) {
                // A row whose item 8 is empty is skipped. Item 1 holds the row's id.
                if (!row || rowItem(*row, 8).empty()) continue;
                const std::string id = rowItem(*row, 1);
                for (const auto& file : matched) {
                    if (CGUID::GUIDStringWithGUIDBytes(file->datasurceid()) == id) {
                        fetch.push_back(file);
                        break;
                    }
                }
            }
        }
        // Runs here, on the operation queue, not on the main thread.
        if (!fetch.empty()) self->GetEnterpriseLocalDSFilePath(fetch);
    });
}

void CHeartBeatEngine::GetEnterpriseLocalDSFilePath(const CDataFileList& files) {
    auto forms = CFormDataServices::shared();
    if (!forms || files.empty()) return;
    for (const auto& file : files) {
        std::shared_ptr<NSError> error;
        // The first path that fails ends the whole step, so no download is queued for any of the
        // files.
        if (forms->GetEnterpriseLocalDSFilePath(file->nEnterprisenumber(), file, &error) !=
            GatewayResultCode::kSuccess)
            return;
    }
    // All files are taken as one enterprise, that of the first file.
    const int32_t enterprise = files.front()->nEnterprisenumber();
    auto transfer = CTransferServices::shared();
    auto ignore = [](bool) {};
    // While downloads of the same files are running, both their download index and their finished
    // files are cleared. Otherwise only files that finished earlier are cleared.
    auto running = forms->ExistSameDownloadTasksForEnterpriseDataSourceUpdate(files);
    if (!running.empty()) {
        if (transfer) {
            transfer->clearExistSameDownloadingIndexWithGUIDs(running, ignore);
            transfer->clearExistSameDownloadFinishedFilesWithGUIDs(running, ignore);
        }
    } else {
        auto finished =
            forms->ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(enterprise, files);
        if (!finished.empty() && transfer)
            transfer->clearExistSameDownloadFinishedFilesWithGUIDs(finished, ignore);
    }
    // Queued whatever the clearing found. The clear callbacks' results are ignored.
    forms->AddEnterpriseOfflineDataFileDownloadIndex(enterprise, files);
}
