#pragma once
// What the send queue's tests share: a logged-in context whose gateway, enterprise server and
// file server are loopback peers, submission folders written the way the producers write
// them, a log of the states the queue tells, the one check of the list's numbering, and the
// pump that runs the queue on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CBusinessProtocols.h"
#include "CCommonIndex.h"
#include "CContext.h"
#include "CDataObj.h"
#include "CDataSourceMessageInputObj.h"
#include "CDictionaryObj.h"
#include "CDownloadManager.h"
#include "CGUID.h"
#include "CGWService.h"
#include "CMessageInstanceObj.h"
#include "CProtocolBase.h"
#include "CRequestChannelPoolShell.h"
#include "CSendQueueManager.h"
#include "CUploadFileObj.h"
#include "Clock.h"
#include "FileManager.h"
#include "FileServerPeer.h"
#include "GatewayPeer.h"
#include "KeyedArchive.h"
#include "ManagerTestSupport.h"
#include "QueueStoreFixtures.h"
#include "RunLoop.h"
#include "Text.h"

namespace sqtest {

constexpr int32_t kEnt = 12;
constexpr int16_t kRecordCommand = CGetDataSource::kCommandID;
// The record's command in a deployment with the multi-user gateway (which also sends the
// attachments the file-server way).
constexpr int16_t kGatewayRecordCommand = COptDataSource::kCommandID;

// The multi-user gateway's answer to a record.
inline GatewayReply gatewayRecordAccepted() {
    auto payload = CDataObj::initWithItemkey(
        "schema", R"({"name":"message","type":"record","fields":[{"name":"C1","type":"string"}]})");
    payload->setItemstream(Data{0x02, 0x31});
    CProtocolStream reply;
    CDataObj::writeObj(reply, payload);
    return GatewayReply::ok(reply.data());
}
constexpr const char* kDataSource = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

inline std::string userFolder() {
    return mgrtest::userFolder();
}
inline std::string historyFolder() {
    return mgrtest::entFolder(kEnt) + "/historyaffair";
}

// The servers' places.
struct Endpoints {
    int gateway = 0;
    int enterprise = 0;
    int files = 0;
};

// User 1001 logged in to enterprise kEnt against the loopback servers.
inline void loginContext(const Endpoints& e) {
    CContext::clearContext();
    CContext::GetContext()->update([&](CContextFields& f) {
        f.m_szVip = "127.0.0.1";
        f.m_nVport = e.gateway;
        f.m_szEip = "127.0.0.1";
        f.m_nEport = e.enterprise;
        f.m_szPip = "127.0.0.1";
        f.m_nPport = e.files;
        const PeerGuid session = mgrtest::sessionBytes();
        f.m_sessionid = guidFromBytes(session.data());
        f.m_nUsernumber = mgrtest::kUser;
        f.m_szUsernumber = mgrtest::kUserText;
        f.m_szUserpath = userFolder();
        f.m_nEnterprisenumber = kEnt;
    });
}

inline void logoutContext() {
    CContext::releaseContext();
    CGWService::setEndpointProvider(nullptr);
    CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
}

// The id of submission n, as bytes and as the lower-case text the producers use.
inline _GUID submissionGuid(uint8_t n) {
    _GUID guid{};
    guid.byte0 = 0x5E;
    guid.byte15 = n;
    return guid;
}
inline std::string submissionId(uint8_t n) {
    return CGUID::GUIDLowStringWithGUIDBytes(submissionGuid(n));
}

// A cell of the record: code and value.
using Cells = std::vector<std::pair<std::string, std::string>>;

// One submission's folder, written as the producers write it.
class Submission {
public:
    Submission(uint8_t n, int32_t type) : m_n(n), m_type(type) {
        FileManager::createDirectory(folder(), true);
    }

    std::string id() const { return submissionId(m_n); }
    std::string folder() const { return historyFolder() + "/" + id(); }
    static std::string mediaFolder() { return mgrtest::entFolder(kEnt) + "/media"; }

    // A picture (or voice record) in the media store and its archive in the folder.
    Submission& attach(const std::string& name, const Data& bytes,
                       const std::string& ext = "wsimage") {
        FileManager::createDirectory(mediaFolder(), true);
        const std::string media = mediaFolder() + "/" + name;
        EXPECT_TRUE(FileManager::writeFile(bytes, media, true));
        auto file = std::make_shared<CUploadFileObj>();
        file->setSzFilename(name);
        file->setNFiletype(1);
        file->setFormid(submissionGuid(m_n));
        file->setSzFullpath(media);
        EXPECT_TRUE(KeyedArchiver::archiveRootObject(
            Value(file), folder() + "/" + text::stringByDeletingPathExtension(name) + "." + ext));
        return *this;
    }
    // The record <id>.wsdskv and its preview copy <id>.dskv.
    Submission& record(const Cells& cells) {
        auto input = std::make_shared<CDataSourceMessageInputObj>();
        input->setSzDatasurceid(kDataSource);
        ObjectArray<CDictionaryObj> list;
        for (const auto& [code, value] : cells)
            list.push_back(CDictionaryObj::InitWithItemcode(code, value));
        auto entry = CDictionaryObj::InitWithItemcode("row", std::nullopt);
        entry->setArBackupfield(std::move(list));
        input->setArBackupfield(ObjectArray<CDictionaryObj>{entry});
        EXPECT_TRUE(KeyedArchiver::archiveRootObject(Value(input), path(id() + ".wsdskv")));
        EXPECT_TRUE(KeyedArchiver::archiveRootObject(Value(input), path(id() + ".dskv")));
        return *this;
    }
    Submission& file(const std::string& name, const std::string& contents) {
        EXPECT_TRUE(
            FileManager::writeFile(Data(contents.begin(), contents.end()), path(name), true));
        return *this;
    }
    std::string path(const std::string& name) const { return folder() + "/" + name; }

    // The files of the folder, sorted.
    std::vector<std::string> files() const {
        auto names =
            FileManager::contentsOfDirectory(folder()).value_or(std::vector<std::string>{});
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<CMessageInstanceObj> message() const {
        auto mi = std::make_shared<CMessageInstanceObj>();
        mi->setExtendid(submissionGuid(m_n));
        mi->setSzExtendid(id());
        mi->setNMessagetype(m_type);
        mi->setNEnterprisenumber(kEnt);
        mi->setSendtime(Date{Clock::now() + m_n});
        mi->setSzTitle("submission " + std::to_string(m_n));
        return mi;
    }

private:
    uint8_t m_n;
    int32_t m_type;
};

// The files of a folder the queue has taken, as sorted names: the producer's and the copy of
// its row the queue keeps beside them until the delivery.
inline std::vector<std::string> withRowCopy(std::vector<std::string> files) {
    files.push_back("row");
    std::sort(files.begin(), files.end());
    return files;
}

// Whether the bytes hold the text.
inline bool holds(const Data& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The states the queue told, per submission, in order.
class StateLog : public CSendQueueManagerDelegate {
public:
    void exchangeManagerSendItemStatus(CSendQueueManager&, const std::shared_ptr<CSendItem>& item,
                                       int32_t state) override {
        std::lock_guard lock(m_mutex);
        m_events.emplace_back(item->mi()->szExtendid().value_or(""), state);
    }
    void exchangeManagerAllSendItemStatus(CSendQueueManager&, uint32_t from, uint32_t to) override {
        std::lock_guard lock(m_mutex);
        m_all.emplace_back(from, to);
    }
    std::vector<int32_t> statesOf(const std::string& id) const {
        std::lock_guard lock(m_mutex);
        std::vector<int32_t> states;
        for (const auto& [who, state] : m_events)
            if (who == id) states.push_back(state);
        return states;
    }
    // The ids in the order their items were told sent.
    std::vector<std::string> sentOrder() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> ids;
        for (const auto& [who, state] : m_events)
            if (state == kSendItemSent) ids.push_back(who);
        return ids;
    }
    size_t allCount() const {
        std::lock_guard lock(m_mutex);
        return m_all.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, int32_t>> m_events;
    std::vector<std::pair<uint32_t, uint32_t>> m_all;
};

// One item of the list as the tests look at it.
struct Listed {
    std::string id;
    int32_t state = 0;
    int32_t status = 0;
};

inline std::vector<Listed> listOf(CSendQueueManager& manager) {
    std::vector<Listed> list;
    manager.enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
        list.push_back({item->mi()->szExtendid().value_or(""), item->mi()->nReadstatus(),
                        item->mi()->nStatus()});
    });
    return list;
}

inline std::vector<std::string> idsOf(const std::vector<Listed>& list) {
    std::vector<std::string> ids;
    for (const auto& item : list) ids.push_back(item.id);
    return ids;
}

// The rows of the queue's table with the condition.
inline ObjectArray<CMessageInstanceObj> rowsWhere(const std::string& condition) {
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    CCommonIndex::GetPushMessage(kEnt, CCommonIndex::kWaitingSend, condition, &rows);
    return rows.value_or(ObjectArray<CMessageInstanceObj>{});
}
inline std::shared_ptr<CMessageInstanceObj> rowOf(const std::string& id) {
    for (const auto& row : rowsWhere(""))
        if (row->szExtendid() == id) return row;
    return nullptr;
}

// After every operation: each item's status is its index, and its row (pending) says the
// same, with the item's state unless the item is being sent (that state is not stored).
inline void expectNumbered(CSendQueueManager& manager) {
    const auto list = listOf(manager);
    const auto rows = rowsWhere("where targettype=1");
    EXPECT_EQ(rows.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].id);
        EXPECT_EQ(list[i].status, static_cast<int32_t>(i));
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const auto& r) { return r->szExtendid() == list[i].id; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ((*row)->nStatus(), static_cast<int32_t>(i));
        if (list[i].state != kSendItemSending) {
            EXPECT_EQ((*row)->nReadstatus(), list[i].state);
        }
    }
}

// Whether an attempt is running.
inline bool sending(CSendQueueManager& manager) {
    for (const auto& item : listOf(manager))
        if (item.state == kSendItemSending) return true;
    return false;
}

// Whether a pump has run longer in real time than any loaded run needs. Virtual time stands
// still while something awaits a peer; a peer that never answers would hold a pump for ever,
// and a test that fails says more than one that hangs.
class RealTimeBound {
public:
    explicit RealTimeBound(std::chrono::seconds bound = std::chrono::seconds(240))
        : m_end(std::chrono::steady_clock::now() + bound) {}
    bool operator()() const { return std::chrono::steady_clock::now() > m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

// Runs the queue on the manual clock until `done`, for at most `limit` virtual seconds.
// While an attempt runs, virtual time stands still (the peers answer in real time); between
// attempts it moves to the queue's next wake-up.
inline bool runQueue(CSendQueueManager& manager, const std::function<bool()>& done,
                     double limit = 60) {
    const double start = Clock::monotonic();
    const RealTimeBound stuck;
    while (!done()) {
        if (Clock::monotonic() - start > limit || stuck()) return false;
        if (sending(manager)) {
            ExternalWork peersAnswer;
            RunLoop::main().runUntil([&] { return done() || !sending(manager); }, 600);
        } else {
            RunLoop::main().runUntil([&] { return done() || sending(manager); }, 1.0);
        }
    }
    return true;
}

// Waits (on the manual clock) for the notifications queued so far.
inline void drainNotifications(CSendQueueManager& manager) {
    manager.uilockqueue()->dispatchThreadSync([] {});
}

// A user operation's answer and its progress calls.
class UserOperation : public CSendQueueProgressViewDelegate {
public:
    void sendQueueBeginProgressView(CSendQueueManager&, const std::string& name) override {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("begin " + name);
    }
    void sendQueueEndProgressView() override {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("end");
    }
    CSendQueueManager::Complete block() {
        return [this](bool changed) {
            std::lock_guard lock(m_mutex);
            m_result = changed;
        };
    }
    // Runs the main loop until the block was called; its answer.
    bool wait() {
        RunLoop::main().runUntil([&] {
            std::lock_guard lock(m_mutex);
            return m_result.has_value();
        });
        std::lock_guard lock(m_mutex);
        return m_result.value_or(false);
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<bool> m_result;
    std::vector<std::string> m_calls;
};

// The fixture: the manual clock, the channel pool, the three peers and a fresh user folder.
class SendQueueTest : public ::testing::Test {
protected:
    SendQueueTest() {
        removeUserData();
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        loginContext({gateway.port(), enterprise.port(), files.port()});
        FileManager::createDirectory(historyFolder(), true);
        CCommonIndex::CreateCommonIndexTable(kEnt, CCommonIndex::kWaitingSend);
        enterprise.script(kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})));
        enterprise.script(kGatewayRecordCommand, gatewayRecordAccepted());
        server.setAddressOf([](const std::string& name) {
            return "http://fs.example/files/" + text::stringByDeletingPathExtension(name) +
                   "_srv." + text::pathExtension(name);
        });
    }
    ~SendQueueTest() override {
        CSendQueueManager::releaseSendQueueManager();
        // A download manager started through the session services is a process-wide
        // singleton too: left behind, it would serve the next test from this test's folders.
        CDownloadManager::releaseDownloadManager();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        logoutContext();
        RunLoop::main().runPending();
        removeUserData();
    }

    static void removeUserData() { FileManager::removeItem(userFolder()); }

    // The queue, loaded, with the state log as its delegate.
    std::shared_ptr<CSendQueueManager> start() {
        CSendQueueManager::initSendQueueManager();
        auto manager = CSendQueueManager::getSendQueueManager();
        manager->addSendQueueManagerDelegate(log);
        return manager;
    }
    // Queues the submission and waits until the queue has taken it: its item is in the list,
    // or its row is no longer a pending one (a running queue can place, send and drop an item
    // between two looks at the list).
    static void add(CSendQueueManager& manager, const Submission& submission) {
        ASSERT_TRUE(manager.addSendItem(submission.message()));
        const std::string id = submission.id();
        ASSERT_TRUE(RunLoop::main().runUntil([&] {
            for (const auto& item : listOf(manager))
                if (item.id == id) return true;
            for (const auto& row : rowsWhere("where targettype=1"))
                if (row->szExtendid() == id) return false;
            return true;
        }));
    }
    void setOffline(bool offline) { CContext::GetContext()->setM_bIsoffline(offline); }
    // A deployment with the multi-user gateway: attachments go to the file server (query and
    // chunks, the record patched with their addresses), records by kGatewayRecordCommand.
    static void useFileServer() { CContext::GetContext()->setM_bMultiUserGateway(true); }
    // The command that carries a record in this deployment.
    static int16_t recordCommand() {
        auto context = CContext::GetContext();
        return context && context->m_bMultiUserGateway() ? kGatewayRecordCommand : kRecordCommand;
    }

    // The records the enterprise server received, each as its request body.
    std::vector<Data> records() const {
        std::vector<Data> bodies;
        for (const auto& request : enterprise.requestsFor(recordCommand()))
            bodies.push_back(request.body);
        return bodies;
    }

    ManualClockScope clock;
    GatewayPeer gateway;
    GatewayPeer enterprise;
    GatewayPeer files;
    fstest::FileServer server{files, kEnt};
    std::shared_ptr<StateLog> log = std::make_shared<StateLog>();
};

}  // namespace sqtest
