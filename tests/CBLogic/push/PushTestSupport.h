#pragma once
// What the push tests share: a logged-in context of enterprise 100 against the loopback
// gateway, recording stand-ins for the layers the dispatch hands messages to (the data-source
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
#include "SystemSound.h"

namespace pushtest {

using namespace mgrtest;

constexpr int16_t kGetMessageList = 13731;
constexpr int16_t kReplyMessageInstance = 13943;
constexpr int32_t kEnterprise = 100;

// One log of the stand-ins' calls, in order, across them all.
class CallLog {
public:
    void add(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    size_t count() const {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

inline std::string idText(const std::shared_ptr<CMessageInstanceObj>& message) {
    return CGUID::GUIDStringWithGUIDBytes(message->messageid());
}

class RecordingInformation : public CInformationServices {
public:
    explicit RecordingInformation(CallLog& log) : m_log(log) {}
    void initInfoMsgManager() override {}
    void releaseInfoMsgManager() override {}
    void NewMessageObj(const std::shared_ptr<CMessageInstanceObj>& message) override {
        m_log.add("information " + std::to_string(message->nMessagetype()) + " " +
                  message->szTitle().value_or(""));
    }
    CallLog& m_log;
};

class RecordingAffairs : public CAffairServices {
public:
    explicit RecordingAffairs(CallLog& log) : m_log(log) {}
    void reciveNewMessage(const std::shared_ptr<CMessageInstanceObj>& message) override {
        m_log.add("affair " + message->szTitle().value_or(""));
    }
    CallLog& m_log;
};

class RecordingWorkspace : public CWorkspaceServices {
public:
    explicit RecordingWorkspace(CallLog& log) : m_log(log) {}
    void InitEntTopicDataExpand() override {}
    void releaseEntTopicDataExpand() override {}
    int32_t checkAndDownloadEnterprisenumberTopic(int32_t) override { return 1; }
    void DestoryTopic(int32_t enterprisenumber) override {
        m_log.add("destroy topic " + std::to_string(enterprisenumber));
    }
    CallLog& m_log;
};

class RecordingTransfer : public CTransferServices {
public:
    explicit RecordingTransfer(CallLog& log) : m_log(log) {}
    void initDownloadManager() override {}
    void releaseDownloadManager() override {}
    void addPackageExpanders() override {}
    void releasePackageExpanders() override {}
    void clearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>& guids,
                                                 std::function<void(bool)> complete) override {
        m_log.add("clear downloading " + join(guids));
        if (complete) complete(true);
    }
    void clearExistSameDownloadFinishedFilesWithGUIDs(const std::vector<std::string>& guids,
                                                      std::function<void(bool)> complete) override {
        m_log.add("clear finished " + join(guids));
        if (complete) complete(true);
    }
    void initSendQueueManager() override {}
    void releaseSendQueueManager() override {}

    static std::string join(const std::vector<std::string>& parts) {
        std::string out;
        for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
        return out;
    }
    CallLog& m_log;
};

// The offline data-source updater answers from its script; DestoryDataSource is the real one.
class RecordingFormData : public CFormDataServices {
public:
    explicit RecordingFormData(CallLog& log) : m_log(log) {}
    void InitDataSourceHelperDSHandler(int32_t, int32_t) override {}
    void releaseDataSourceHandler() override {}
    void DestoryDataSource(int32_t enterprisenumber) override {
        m_log.add("destroy data sources " + std::to_string(enterprisenumber));
        CDataSourceHelper::DestoryDataSource(enterprisenumber);
    }
    void InitEntDataExpand() override {}
    void releaseEntDataExpand() override {}
    std::vector<std::string> ExistSameDownloadTasksForEnterpriseDataSourceUpdate(
        const CDataFileList&) override {
        return runningTasks;
    }
    std::vector<std::string> ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
        int32_t, const CDataFileList&) override {
        return finishedFiles;
    }
    int32_t AutoUpdateDownloadOfflineDataSourceFile() override { return 1; }
    int32_t CheckEnterpriseLocalDSUpdate(int32_t enterprisenumber, CDataFileList* datafile,
                                         std::shared_ptr<CDataSourceMessageOutputObj>* output,
                                         std::shared_ptr<NSError>*) override {
        m_log.add("check " + std::to_string(enterprisenumber) +
                  (isMainThread() ? " on main" : " off main"));
        if (datafile) *datafile = serverFiles;
        if (output) *output = localList;
        return checkResult;
    }
    int32_t GetEnterpriseLocalDSFilePath(int32_t, const std::shared_ptr<CDataFileObj>& datafile,
                                         std::shared_ptr<NSError>*) override {
        m_log.add("path " + CGUID::GUIDStringWithGUIDBytes(datafile->datasurceid()));
        return pathResult;
    }
    int32_t AddEnterpriseOfflineDataFileDownloadIndex(int32_t enterprisenumber,
                                                      const CDataFileList& datafile) override {
        std::string ids;
        for (const auto& file : datafile)
            ids += (ids.empty() ? "" : ",") + CGUID::GUIDStringWithGUIDBytes(file->datasurceid());
        m_log.add("download " + std::to_string(enterprisenumber) + " " + ids);
        return 1;
    }

    CallLog& m_log;
    int32_t checkResult = 1;
    int32_t pathResult = 1;
    CDataFileList serverFiles;
    std::shared_ptr<CDataSourceMessageOutputObj> localList;
    std::vector<std::string> runningTasks;
    std::vector<std::string> finishedFiles;
};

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

inline std::shared_ptr<CMessageInstanceObj> makeMessage(const MessageSpec& spec) {
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(spec.type);
    message->setNEnterprisenumber(spec.enterprise);
    message->setSzContent(spec.content);
    message->setMessageid(guidOf(spec.id));
    message->setSzTitle(spec.title);
    if (!spec.backup.empty())
        message->setArBackupfields(
            ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("ids", spec.backup)});
    return message;
}

// A message in its object envelope, as the wire writer writes it.
inline Data envelopeBytes(const MessageSpec& spec) {
    CProtocolStream stream;
    CMessageInstanceObj::writeObj(stream, makeMessage(spec));
    return stream.data();
}

// The gateway's message list.
inline Data messageListReply(const std::vector<MessageSpec>& specs) {
    FrameWriter out;
    if (specs.empty()) return missingList(out).take();
    out.i32(static_cast<int32_t>(specs.size()));
    for (const auto& spec : specs) out.raw(envelopeBytes(spec));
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
        CInformationServices::setShared(information);
        CAffairServices::setShared(affairs);
        CWorkspaceServices::setShared(workspace);
        CTransferServices::setShared(transfer);
        CFormDataServices::setShared(formData);
        COperationQueueShell::InitOperationQueue();
        playsBefore = SystemSound::alertPlayCount();
    }
    ~PushTest() override {
        CHeartBeatEngine::CloseHeartBeat();
        COperationQueueShell::ReleaseOperationQueue();
        CInformationServices::setShared(nullptr);
        CAffairServices::setShared(nullptr);
        CWorkspaceServices::setShared(nullptr);
        CTransferServices::setShared(nullptr);
        CFormDataServices::setShared(nullptr);
    }

    uint64_t plays() const { return SystemSound::alertPlayCount() - playsBefore; }
    std::vector<Acknowledgement> acknowledgements() const {
        std::vector<Acknowledgement> out;
        for (const auto& request : gateway.requestsFor(kReplyMessageInstance))
            out.push_back(readAcknowledgement(request));
        return out;
    }

    CallLog log;
    std::shared_ptr<RecordingInformation> information = std::make_shared<RecordingInformation>(log);
    std::shared_ptr<RecordingAffairs> affairs = std::make_shared<RecordingAffairs>(log);
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>(log);
    std::shared_ptr<RecordingTransfer> transfer = std::make_shared<RecordingTransfer>(log);
    std::shared_ptr<RecordingFormData> formData = std::make_shared<RecordingFormData>(log);
    uint64_t playsBefore = 0;
};

}  // namespace pushtest
