/*
 * Gives the tests one object that implements all five neighbour service interfaces and writes each
 * call, as a fixed phrase, to a CallLog that the test holds too. install registers this same
 * object in every static slot, and uninstall empties the slots again. The test can read or change
 * the public answer fields and hooks after install, because the slots and the test share the one
 * instance. Entries keep the order in which add took the lock.
 */
#pragma once
// One recording stand-in for every layer the session services call through the neighbour
// slots (transfer queues, form data sources, workspace topics, affair tags, information
// centre), writing its calls to one log in the order they came, from any thread. Its answers
// are fields the test sets; `stamp` adds to some calls what the test wants to know at that
// moment (e.g. how many requests the peers saw), and `onDestroyDataSource` lets a test run
// the real destruction.

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CDataFileObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "CNeighbourServices.h"
#include "Dispatch.h"

// Every accessor takes the same lock, and calls() returns a copy, so a test can read the log while
// workers are still adding to it.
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
    // contains takes no lock of its own and leaves the locking to indexOf, so the non-recursive
    // mutex is never locked twice.
    bool contains(const std::string& call) const { return indexOf(call) >= 0; }
    // The position of the first such call; -1 when it never came.
    long indexOf(const std::string& call) const {
        std::lock_guard lock(m_mutex);
        auto at = std::find(m_calls.begin(), m_calls.end(), call);
        // Iterator difference gives the zero-based position: with the log {"a","b"}, indexOf("b")
        // is 1.
        return at == m_calls.end() ? -1 : at - m_calls.begin();
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    // mutable, so that the const readers can still lock.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

class RecordingNeighbours : public CTransferServices,
                            public CFormDataServices,
                            public CWorkspaceServices,
                            public CAffairServices,
                            public CInformationServices {
public:
    explicit RecordingNeighbours(std::shared_ptr<CallLog> log) : m_log(std::move(log)) {}

    // When stamp is unset, stamped() adds nothing, so the entry reads "offline data files" with no
    // trailing space.
    std::function<std::string()> stamp;
    // Runs after the log entry is written, so the destroy entry comes before anything the real
    // destruction logs.
    std::function<void(int32_t)> onDestroyDataSource;
    // The offline data-source updater's answers.
    int32_t checkResult = 1;
    // Returned unchanged by GetEnterpriseLocalDSFilePath, as checkResult is by
    // CheckEnterpriseLocalDSUpdate; both start at 1.
    int32_t pathResult = 1;
    CDataFileList serverFiles;
    std::shared_ptr<CDataSourceMessageOutputObj> localList;
    std::vector<std::string> runningTasks;
    std::vector<std::string> finishedFiles;

    // --- Transfer queues.
    void initDownloadManager() override { m_log->add("download manager"); }
    void releaseDownloadManager() override { m_log->add("release download manager"); }
    void addPackageExpanders() override { m_log->add("expander list"); }
    void releasePackageExpanders() override { m_log->add("release expander list"); }
    void clearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>& guids,
                                                 std::function<void(bool)> complete) override {
        m_log->add("clear downloading " + join(guids));
        // The completion runs synchronously with true, before this method returns, and only when
        // one was given.
        if (complete) complete(true);
    }
    void clearExistSameDownloadFinishedFilesWithGUIDs(const std::vector<std::string>& guids,
                                                      std::function<void(bool)> complete) override {
        m_log->add("clear finished " + join(guids));
        if (complete) complete(true);
    }
    void initSendQueueManager() override { m_log->add("send queue"); }
    void releaseSendQueueManager() override { m_log->add("release send queue"); }

    // --- Form data sources.
    void InitDataSourceHelperDSHandler(int32_t enterprise, int32_t type) override {
        m_log->add("data sources " + std::to_string(enterprise) + " " + std::to_string(type));
    }
    void releaseDataSourceHandler() override { m_log->add("release data sources"); }
    void DestoryDataSource(int32_t enterprise) override {
        m_log->add("destroy data sources " + std::to_string(enterprise));
        if (onDestroyDataSource) onDestroyDataSource(enterprise);
    }
    void InitEntDataExpand() override { m_log->add("data-source expander"); }
    void releaseEntDataExpand() override { m_log->add("release data-source expander"); }
    // These two queries write no log entry and ignore their arguments; they return the fields as
    // they are at call time.
    std::vector<std::string> ExistSameDownloadTasksForEnterpriseDataSourceUpdate(
        const CDataFileList&) override {
        return runningTasks;
    }
    std::vector<std::string> ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
        int32_t, const CDataFileList&) override {
        return finishedFiles;
    }
    int32_t AutoUpdateDownloadOfflineDataSourceFile() override {
        m_log->add("offline data files" + stamped());
        return 1;
    }
    int32_t CheckEnterpriseLocalDSUpdate(int32_t enterprise, CDataFileList* datafile,
                                         std::shared_ptr<CDataSourceMessageOutputObj>* output,
                                         std::shared_ptr<NSError>*) override {
        // The entry records the calling thread, e.g. "check 5 off main" when called from a worker.
        m_log->add("check " + std::to_string(enterprise) +
                   (isMainThread() ? " on main" : " off main"));
        // Out-parameters are filled only when non-null; the error out-parameter is never written.
        if (datafile) *datafile = serverFiles;
        if (output) *output = localList;
        return checkResult;
    }
    int32_t GetEnterpriseLocalDSFilePath(int32_t, const std::shared_ptr<CDataFileObj>& datafile,
                                         std::shared_ptr<NSError>*) override {
        // Dereferences datafile, so callers must pass a non-null file.
        m_log->add("path " + CGUID::GUIDStringWithGUIDBytes(datafile->datasurceid()));
        return pathResult;
    }
    int32_t AddEnterpriseOfflineDataFileDownloadIndex(int32_t enterprise,
                                                      const CDataFileList& datafile) override {
        std::vector<std::string> ids;
        for (const auto& file : datafile)
            ids.push_back(CGUID::GUIDStringWithGUIDBytes(file->datasurceid()));
        // Ids keep the list's order: enterprise 7 with two files logs "download 7 <id1>,<id2>".
        m_log->add("download " + std::to_string(enterprise) + " " + join(ids));
        return 1;
    }

    // --- Workspace topics.
    void InitEntTopicDataExpand() override { m_log->add("topic expander"); }
    void releaseEntTopicDataExpand() override { m_log->add("release topic expander"); }
    int32_t checkAndDownloadEnterprisenumberTopic(int32_t enterprise) override {
        m_log->add("topic check " + std::to_string(enterprise) + stamped());
        return 1;
    }
    void DestoryTopic(int32_t enterprise) override {
        m_log->add("destroy topic " + std::to_string(enterprise));
    }

    // --- Affair tags and information centre.
    void reciveNewMessage(const std::shared_ptr<CMessageInstanceObj>& message) override {
        // A message without a title logs "affair " with a trailing space.
        m_log->add("affair " + message->szTitle().value_or(""));
    }
    void initInfoMsgManager() override { m_log->add("information"); }
    void releaseInfoMsgManager() override { m_log->add("release information"); }
    void NewMessageObj(const std::shared_ptr<CMessageInstanceObj>& message) override {
        // The init entry is the bare word "information", and message entries always carry a type
        // after it, so the exact match in contains tells the two apart.
        m_log->add("information " + std::to_string(message->nMessagetype()) + " " +
                   message->szTitle().value_or(""));
    }

    // Fills every slot with one new stand-in writing to the log.
    static std::shared_ptr<RecordingNeighbours> install(std::shared_ptr<CallLog> log) {
        // One object fills all five slots, and the returned pointer shares its ownership, so it
        // stays alive while any slot or the test holds it.
        auto neighbours = std::make_shared<RecordingNeighbours>(std::move(log));
        CTransferServices::setShared(neighbours);
        CFormDataServices::setShared(neighbours);
        CWorkspaceServices::setShared(neighbours);
        CAffairServices::setShared(neighbours);
        CInformationServices::setShared(neighbours);
        return neighbours;
    }
    // Clears every slot whichever instance was installed; the test's own pointer keeps the object
    // alive afterwards.
    static void uninstall() {
        CTransferServices::setShared(nullptr);
        CFormDataServices::setShared(nullptr);
        CWorkspaceServices::setShared(nullptr);
        CAffairServices::setShared(nullptr);
        CInformationServices::setShared(nullptr);
    }

private:
    static std::string join(const std::vector<std::string>& parts) {
        std::string out;
        // A comma goes only between parts: {"a","b"} gives "a,b", and an empty list gives "",
        // which leaves entries like "clear finished " with a trailing space.
        for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
        return out;
    }
    // stamp is called at the moment of logging, on whichever thread made the call, so what it
    // captures must be safe to read from there.
    std::string stamped() const { return stamp ? " " + stamp() : std::string(); }

    // Shared with the test's own handle, so both read the same entries.
    std::shared_ptr<CallLog> m_log;
};
