#pragma once
// What the tests of the session-long services share: the commands they send, reply bodies in
// the server's layouts, a wait for the exchanges that a timer started, and a recording
// stand-in for the push engine.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDataOperationManager.h"
#include "CHeartBeatEngine.h"
#include "Dispatch.h"
#include "ManagerTestSupport.h"

namespace svctest {

using namespace mgrtest;

constexpr int16_t kUpdateSession = 13940;
constexpr int16_t kGetServerTime = 13969;
constexpr int16_t kGetBestServers = -13983;

inline Data flagReply(uint8_t flag) {
    return FrameWriter().u8(flag).take();
}
inline Data timeReply(int64_t milliseconds) {
    return FrameWriter().i64(milliseconds).take();
}

// One server of a best-server reply.
struct Server {
    std::string ip;
    int32_t port = 0;
    int32_t enterprise = 0;
    int32_t type = 0;
    std::string domain = {};
};
inline Data serversReply(const std::vector<Server>& list) {
    FrameWriter out;
    if (list.empty()) return missingList(out).take();
    out.i32(static_cast<int32_t>(list.size()));
    for (const auto& server : list) {
        FrameWriter body;
        body.string(server.ip).i32(server.port).i32(server.enterprise).i32(server.type);
        std::vector<Item> backup;
        if (!server.domain.empty()) backup.push_back({"xmppdomain", server.domain});
        items(body, backup);
        envelope(out, body.take());
    }
    return out.take();
}

// The item name of the one parameter item of a best-server request ("1,<enterprise>").
inline std::string askedEnterprises(const GatewayRequest& request, int32_t* user) {
    FrameReader body = request.bodyReader();
    *user = body.i32();
    EXPECT_EQ(body.i32(), 0);
    EXPECT_EQ(body.i32(), 1);
    EXPECT_EQ(body.u8(), 1);
    body.i32();
    body.i32();
    body.i32();
    EXPECT_EQ(body.string(), "enterprise");
    return body.string();
}

// Runs the main loop, with virtual time standing still, until no request of the managers
// runs and the condition holds (the peers answer in real time meanwhile). A block that a
// timer queued has started by the time Clock::advance returns, so a manager whose count is 0
// has finished it.
inline bool settle(
    const std::vector<std::shared_ptr<CDataOperationManager>>& managers,
    const std::function<bool()>& condition = [] { return true; }) {
    ExternalWork peersAnswer;
    return RunLoop::main().runUntil(
        [&] {
            for (const auto& manager : managers)
                if (manager && manager->requestCount() != 0) return false;
            return condition();
        },
        600);
}

// Records what load balancing asks of the push engine, and on which thread.
class RecordingHeartBeatEngine : public CHeartBeatEngine {
public:
    explicit RecordingHeartBeatEngine(bool connected) : m_connected(connected) {}

    bool m_bIsXmppConnected() const override {
        std::lock_guard lock(m_mutex);
        return m_connected;
    }
    void XMPPDisconnect() override {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("disconnect");
        m_onMain = m_onMain || isMainThread();
    }
    int32_t XMPPConnect(const std::string& host, int32_t port, const std::string& domain) override {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("connect " + host + " " + std::to_string(port) + " " + domain);
        m_onMain = m_onMain || isMainThread();
        return 1;
    }
    void InitHeartBeat() override { record("init"); }
    int32_t GetOffLineMessageList() override {
        record("offline list");
        return 1;
    }
    void ReleaseHeartBeat() override { record("release"); }

    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void record(const std::string& call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
    }
    bool calledOnMain() const {
        std::lock_guard lock(m_mutex);
        return m_onMain;
    }

private:
    mutable std::mutex m_mutex;
    bool m_connected;
    std::vector<std::string> m_calls;
    bool m_onMain = false;
};

}  // namespace svctest
