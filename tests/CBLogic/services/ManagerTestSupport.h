#pragma once
// What the business manager tests share: a logged-in context whose gateway and enterprise
// server are loopback peers on 127.0.0.1, the user's folder in the documents directory, the
// recorded answer of an asynchronous operation and reply bodies in the server's layouts.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "CCommonIndexTables.h"
#include "CContext.h"
#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CGWService.h"
#include "CModelBaseObj.h"
#include "CProtocolBase.h"
#include "CProtocolStream.h"
#include "CRequestChannelPoolShell.h"
#include "Clock.h"
#include "FileManager.h"
#include "GatewayPeer.h"
#include "RunLoop.h"
#include "TestSupport.h"

namespace mgrtest {

constexpr int16_t kGetUserInfo = 11729;
constexpr int16_t kSynchronizeDownload = 11902;
constexpr int16_t kCheckVersion = 13966;
constexpr int16_t kGetCertificates = 13977;

constexpr int32_t kUser = 1001;
constexpr const char* kUserText = "1001";

inline PeerGuid sessionBytes() {
    PeerGuid bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x51 + i);
    return bytes;
}

inline std::string documents() {
    return FileManager::documentsDirectory();
}
inline std::string userFolder() {
    return documents() + "/" + kUserText;
}
inline std::string entFolder(int32_t enterprise) {
    return userFolder() + "/ent/" + std::to_string(enterprise);
}

// The output of a shell command, or nothing when it could not run or failed.
inline std::optional<std::string> commandOutput(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

// The fixture: the manual clock, the channel pool running, a gateway and an enterprise-server
// peer, and a fresh context of user 1001 logged in against them (its user folder is removed
// before and after each test).
class ManagerTest : public ::testing::Test {
protected:
    ManagerTest() {
        removeUserData();
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        CContext::clearContext();
        context()->update([&](CContextFields& f) {
            f.m_szVip = gateway.host();
            f.m_nVport = gateway.port();
            f.m_szEip = enterprise.host();
            f.m_nEport = enterprise.port();
            const PeerGuid session = sessionBytes();
            f.m_sessionid = guidFromBytes(session.data());
            f.m_nUsernumber = kUser;
            f.m_szUsernumber = kUserText;
            f.m_szUserpath = userFolder();
            f.m_szVersionname = "2.3.0";
            f.m_nClienttypeno = 2;
            f.m_nBuildno = 230;
            f.m_nVersionno = 23;
        });
    }
    ~ManagerTest() override {
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
        CGWService::setEndpointProvider(nullptr);
        CGWService::setSessionOutHandler(nullptr);
        CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
        CCommonIndexTables::setShared(nullptr);
        // Deliveries still queued on the main queue run while the test's objects live.
        RunLoop::main().runPending();
        removeUserData();
    }

    static std::shared_ptr<CContext> context() { return CContext::GetContext(); }
    static void removeUserData() {
        FileManager::removeItem(userFolder());
        FileManager::removeItem(documents() + "/log/" + kUserText);
        FileManager::removeItem(CContext::documentSysCfgPath());
    }

    ManualClockScope clock;
    GatewayPeer gateway;
    GatewayPeer enterprise;
};

// The arguments of the one call of an asynchronous operation's block, and the thread it
// came on. wait() runs the main loop, with virtual time standing still, until the call came
// (a peer answers in real time meanwhile).
template <class... Args>
class Answer {
public:
    Answer() : m_state(std::make_shared<State>()) {}

    std::function<void(Args...)> block() const {
        return [state = m_state](Args... args) {
            std::lock_guard lock(state->mutex);
            state->values.emplace(std::move(args)...);
            state->thread = std::this_thread::get_id();
            ++state->calls;
        };
    }
    bool came() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls > 0;
    }
    bool wait() const {
        ExternalWork peerAnswers;
        return RunLoop::main().runUntil([this] { return came(); }, 600);
    }
    // Moves virtual time on a second at a time until the call came (time-outs).
    bool advanceUntilCame(double limit = 600) const {
        const double start = Clock::monotonic();
        while (!came() && Clock::monotonic() - start < limit) {
            Clock::advance(1);
            RunLoop::main().runPending();
        }
        return came();
    }
    template <size_t I>
    auto get() const {
        std::lock_guard lock(m_state->mutex);
        return std::get<I>(*m_state->values);
    }
    int calls() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls;
    }
    std::thread::id thread() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->thread;
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<std::tuple<Args...>> values;
        std::thread::id thread;
        int calls = 0;
    };
    std::shared_ptr<State> m_state;
};

// --- Reply bodies in the server's layouts ----------------------------------------------------

// An object envelope around a body: present, version 1, the body's length.
inline FrameWriter& envelope(FrameWriter& out, const Data& body) {
    return out.u8(1).i32(1).i32(static_cast<int32_t>(body.size())).raw(body);
}
inline FrameWriter& missingObject(FrameWriter& out) {
    return out.u8(0).i32(0);
}
inline FrameWriter& missingList(FrameWriter& out) {
    return out.i32(0).u8(0);
}

// A CDictionaryObj as the server writes it.
struct Item {
    std::string code;
    std::string name;
    std::vector<Item> backup = {};
};
inline FrameWriter& items(FrameWriter& out, const std::vector<Item>& list);
inline Data itemBody(const Item& item) {
    FrameWriter body;
    body.i32(0).string(item.code).string(item.name).i32(0).string("").string("");
    items(body, item.backup);
    return body.take();
}
inline FrameWriter& items(FrameWriter& out, const std::vector<Item>& list) {
    if (list.empty()) return missingList(out);
    out.i32(static_cast<int32_t>(list.size()));
    for (const auto& item : list) envelope(out, itemBody(item));
    return out;
}

// The user record: the fields the client keeps, junk where it passes over.
inline Data userRecordBody(int32_t usernumber, const std::string& name) {
    FrameWriter body;
    body.guid(PeerGuid{}).i32(usernumber).string(name).i32(9).string("skip").i32(1).i64(0);
    body.string("msn").string("qq").i32(0).i32(0).i32(0);
    for (const char* text : {"address", "510000", "a@b.c", "13800000000", "020-1", "company",
                             "motto", "http://logo", "i1", "i2"})
        body.string(text);
    body.i32(7).i64(1373000000000).string("manager").string("works at").string("remark");
    return body.take();
}
inline Data userInfoReply(int32_t usernumber, const std::string& name) {
    FrameWriter out;
    return envelope(out, userRecordBody(usernumber, name)).take();
}

// An enterprise of the user's list as the server sends it.
struct Enterprise {
    int32_t number = 0;
    std::string fullname;
    std::string gps = "113.2,23.1";
};
inline Data enterpriseBody(const Enterprise& e) {
    FrameWriter body;
    body.i32(e.number).i32(5).guid(PeerGuid{}).string(e.fullname).string("short").string("tel");
    body.string("fax").string("mail").string("contact").string(e.gps).i32(1).i32(2).i32(3);
    body.string("skip").string("address").string("postcode").string("skip").i32(4);
    body.string("intro").string("mobile").i32(6);
    return body.take();
}
inline Data contactBody(const Enterprise& e, bool withRecord = true) {
    PeerGuid id{};
    id[0] = static_cast<uint8_t>(e.number);
    id[15] = 0xEE;
    FrameWriter body;
    body.guid(id).i32(e.number).string("user of " + std::to_string(e.number)).i32(3).i32(1);
    body.string("ENTERPRISE_TEAM").i32(2).string("2024-01-02 03:04:05").string("N1");
    missingObject(body);
    if (withRecord)
        envelope(body, enterpriseBody(e));
    else
        missingObject(body);
    return body.take();
}
inline Data enterpriseListReply(const std::vector<Enterprise>& list, bool withRecords = true) {
    FrameWriter out;
    out.i32(static_cast<int32_t>(list.size()));
    for (const auto& e : list) envelope(out, contactBody(e, withRecords));
    return out.take();
}

// The version check's reply.
struct Update {
    int8_t enforce = 0;
    int32_t build = 0;
    std::vector<Item> backup = {};
    std::string url = "http://dl/2.4";
};
inline Data updateReply(const Update& u) {
    FrameWriter body;
    body.guid(PeerGuid{}).i32(2).string("phone").i32(24).string("2.4.0").string(u.url);
    body.i8(u.enforce).i64(0).i32(u.build).i32(1);
    items(body, u.backup);
    FrameWriter out;
    return envelope(out, body.take()).take();
}

// A data-source query's reply holding these rows of cells (an empty list says so with a 0).
using ReplyRows = std::vector<std::vector<std::pair<std::string, std::string>>>;
inline Data rowsReplyOf(const ReplyRows& rows) {
    CProtocolStream out;
    uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
    out.writeString("");
    out.writeInt(static_cast<int32_t>(rows.size()));
    if (rows.empty()) out.writeChar(0);
    for (const auto& row : rows) {
        uint32_t rowAt = CModelBaseObj::writeEnvelopeHead(out);
        out.writeInt(0);
        out.writeString("");
        ObjectArray<CDictionaryObj> items;
        for (const auto& [code, name] : row)
            items.push_back(CDictionaryObj::InitWithItemcode(code, name));
        CDictionaryObj::writeObjs(out, items);
        CModelBaseObj::patchEnvelope(out, rowAt);
    }
    CModelBaseObj::patchEnvelope(out, at);
    return out.data();
}

// A data-source query's reply: one row of these cells.
inline Data rowsReply(const std::vector<std::pair<std::string, std::string>>& cells) {
    return rowsReplyOf({cells});
}

// A node of the business catalogue's directory.
struct Node {
    std::string name;
    std::string code;
};
inline Data directoryReply(const std::vector<Node>& nodes) {
    CProtocolStream out;
    out.writeInt(static_cast<int32_t>(nodes.size()));
    if (nodes.empty()) out.writeChar(0);
    for (const auto& node : nodes) {
        uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
        out.writeGUID(_GUID{});
        out.writeString(node.name);
        out.writeString(node.code);
        CModelBaseObj::patchEnvelope(out, at);
    }
    return out.data();
}

}  // namespace mgrtest
