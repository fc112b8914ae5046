#pragma once
// What the push tests share: a logged-in context of enterprise 100 against the loopback
// gateway, the recording stand-ins of the layers the dispatch hands messages to (the data-source
// destruction goes to the real CDataSourceHelper), message instances in their wire form, and
// the gateway's message list and acknowledgements.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CDataFileObj.h"
#include "CDataSourceHelper.h"
#include "CDataSourceMessageOutputObj.h"
#include "CHeartBeatEngine.h"
#include "CMessageInstanceObj.h"
#include "CNeighbourServices.h"
#include "COperationQueueShell.h"
#include "CProtocolStream.h"
#include "CRowObj.h"
#include "ManagerTestSupport.h"
#include "NeighbourFakes.h"
#include "SystemSound.h"

namespace pushtest {

using namespace mgrtest;

constexpr int16_t kGetMessageList = 13731;
constexpr int16_t kReplyMessageInstance = 13943;
constexpr int32_t kEnterprise = 100;

// A GUID whose bytes are all `b`.
inline _GUID guidOf(uint8_t b) {
    Data bytes(16, b);
    return guidFromBytes(bytes.data());
}

struct MessageSpec {
    int32_t type = 1;
    int32_t enterprise = kEnterprise;
    std::string content = "";
    uint8_t id = 1;
    std::string title = "";
    std::string backup = "";  // the first back-up field's name, when not empty
};

inline std::shared_ptr<CMessageInstanceObj> makeMessage(const MessageSpec& shape) {
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(shape.type);
    message->setNEnterprisenumber(shape.enterprise);
    message->setSzContent(shape.content);
    message->setMessageid(guidOf(shape.id));
    message->setSzTitle(shape.title);
    if (!shape.backup.empty())
        message->setArBackupfields(
            ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("ids", shape.backup)});
    return message;
}

// A message in its object envelope, as the wire writer writes it.
inline Data envelopeBytes(const MessageSpec& shape) {
    CProtocolStream stream;
    CMessageInstanceObj::writeObj(stream, makeMessage(shape));
    return stream.data();
}

// The gateway's message list.
inline Data messageListReply(const std::vector<MessageSpec>& specs) {
    FrameWriter out;
    if (specs.empty()) return missingList(out).take();
    out.i32(static_cast<int32_t>(specs.size()));
    for (const auto& shape : specs) out.raw(envelopeBytes(shape));
    return out.take();
}

// One acknowledgement as the gateway received it.
struct Acknowledgement {
    std::vector<PeerGuid> ids;
    std::vector<int32_t> statuses;
};
inline Acknowledgement readAcknowledgement(const GatewayRequest& request) {
    FrameReader body = request.bodyReader();
    Acknowledgement ack;
    body.guid();  // session
    body.i32();   // user
    const int32_t ids = body.i32();
    for (int32_t i = 0; i < ids; ++i) ack.ids.push_back(body.guid());
    const int32_t statuses = body.i32();
    for (int32_t i = 0; i < statuses; ++i) ack.statuses.push_back(body.i32());
    return ack;
}
inline PeerGuid peerGuidOf(uint8_t b) {
    PeerGuid id;
    id.fill(b);
    return id;
}

// The fixture: the manager tests' context (enterprise 100, its folder tree made), the
// stand-ins in their slots, the shared operation queue, and sound plays counted from zero.
class PushTest : public ManagerTest {
protected:
    PushTest() {
        context()->update([](CContextFields& f) {
            f.m_nEnterprisenumber = kEnterprise;
            f.m_szUserdefaulteppath = entFolder(kEnterprise);
        });
        FileManager::createDirectory(entFolder(kEnterprise), true);
        neighbours->onDestroyDataSource = [](int32_t enterprise) {
            CDataSourceHelper::DestoryDataSource(enterprise);
        };
        COperationQueueShell::InitOperationQueue();
        playsBefore = SystemSound::alertPlayCount();
    }
    ~PushTest() override {
        CHeartBeatEngine::CloseHeartBeat();
        COperationQueueShell::ReleaseOperationQueue();
        RecordingNeighbours::uninstall();
    }

    uint64_t plays() const { return SystemSound::alertPlayCount() - playsBefore; }
    std::vector<Acknowledgement> acknowledgements() const {
        std::vector<Acknowledgement> out;
        for (const auto& request : gateway.requestsFor(kReplyMessageInstance))
            out.push_back(readAcknowledgement(request));
        return out;
    }

    std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
    CallLog& log = *calls;
    // The stand-ins of every neighbour layer; the data-source destruction is the real one.
    std::shared_ptr<RecordingNeighbours> neighbours = RecordingNeighbours::install(calls);
    uint64_t playsBefore = 0;
};

}  // namespace pushtest
