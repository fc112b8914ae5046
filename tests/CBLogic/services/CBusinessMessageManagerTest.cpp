#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "CBusinessMessageManager.h"
#include "CBusinessProtocols.h"
#include "CDataObj.h"
#include "CDispatchHelpers.h"
#include "CProtocolStream.h"
#include "KeyedArchive.h"
#include "ManagerTestSupport.h"

namespace {

using namespace mgrtest;
using GR = GatewayResultCode;

constexpr int32_t kEnt = 9;

_GUID wf(uint8_t n) {
    _GUID guid{};
    guid.byte15 = n;
    return guid;
}

struct Workflow {
    uint8_t id;
    std::string node;
    double created;
};

void writeWorkflow(CProtocolStream& out, const Workflow& w) {
    uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
    out.writeGUID(wf(w.id));
    out.writeString("Form " + std::to_string(w.id));
    out.writeInt(0);
    out.writeString("");
    out.writeString("K");
    out.writeInt(0);
    out.writeInt(0);
    out.writeDateTime(Date{w.created});
    out.writeDateTime(Date{0});
    out.writeDateTime(Date{0});
    out.writeInt(0);
    out.writeGUID(_GUID{});
    out.writeInt(kEnt);
    out.writeString("");
    out.writeString(w.node);
    CDictionaryObj::writeObjs(out, std::optional<ObjectArray<CDictionaryObj>>());
    out.writeString("");
    out.writeString("");
    CDictionaryObj::writeObjs(out, std::optional<ObjectArray<CDictionaryObj>>());
    CModelBaseObj::patchEnvelope(out, at);
}

Data listReply(const std::vector<Workflow>& workflows) {
    CProtocolStream out;
    out.writeInt(static_cast<int32_t>(workflows.size()));
    if (workflows.empty()) out.writeChar(0);
    for (const auto& w : workflows) writeWorkflow(out, w);
    return out.data();
}

Data workflowReply(const Workflow& w) {
    CProtocolStream out;
    writeWorkflow(out, w);
    return out.data();
}

std::shared_ptr<CDataSourceMessageInputObj> queryInput() {
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    input->setSzDatasurceid("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    auto row = CDictionaryObj::InitWithItemcode("row", std::nullopt);
    row->setArBackupfield(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("code", "1")});
    input->setArBackupfield(ObjectArray<CDictionaryObj>{row});
    return input;
}

// Every call of a workflow block, in order.
class WorkflowCalls {
public:
    CBusinessMessageManager::WorkflowComplete block() {
        return [this](int32_t result, const std::shared_ptr<CWorkflowObj>& workflow,
                      const CBusinessMessageManager::ErrorPtr&) {
            std::lock_guard lock(m_mutex);
            m_calls.emplace_back(result, workflow);
        };
    }
    std::vector<std::pair<int32_t, std::shared_ptr<CWorkflowObj>>> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    size_t count() const { return calls().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int32_t, std::shared_ptr<CWorkflowObj>>> m_calls;
};

// The progress hooks a manager shows its screen, in the order they came.
class Progress : public CManagerServiceDelegate {
public:
    bool respondsTo(Op op) const override {
        return op == Op::beginProgressView || op == Op::holdProgressView ||
               op == Op::endProgressView;
    }
    void beginProgressView(const Manager&) override { record("begin"); }
    void holdProgressView(const Manager&, double delay) override {
        record("hold " + std::to_string(static_cast<int>(delay)));
    }
    void endProgressView(const Manager&) override { record("end"); }
    std::vector<std::string> seen() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void record(const std::string& event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class BusinessManager : public ManagerTest {
protected:
    BusinessManager() {
        std::filesystem::create_directories(entFolder(kEnt) + "/affair");
        manager = std::make_shared<CBusinessMessageManager>();
    }

    void serveCatalogue(const std::vector<Node>& nodes, const std::vector<Workflow>& list) {
        enterprise.clearScript();
        enterprise.script(CGetDirectoryArrayByNodeProtocol::kCommandID,
                          GatewayReply::ok(directoryReply(nodes)));
        enterprise.script(CGetBusinessList::kCommandID, GatewayReply::ok(listReply(list)));
    }
    void store(const Workflow& w) {
        auto workflow = std::make_shared<CWorkflowObj>();
        workflow->setWorkflowid(wf(w.id));
        workflow->setSzNodecode(w.node);
        workflow->setDtCreatetime(Date{w.created});
        manager->SaveWorkflow(kEnt, wf(w.id), workflow);
    }
    bool stored(uint8_t id) const {
        return std::filesystem::exists(entFolder(kEnt) + "/affair/" +
                                       CGUID::GUIDStringWithGUIDBytes(wf(id)));
    }
    std::string directoryCache() const { return entFolder(kEnt) + "/affairnc"; }
    std::string listCache() const { return entFolder(kEnt) + "/affairlist"; }

    // One catalogue fetch on its own: its result and the size of what it answered (-1 for
    // nil), or nothing when the block was not called.
    enum class Fetch { Directory, List };
    std::optional<std::pair<int32_t, int>> fetch(Fetch kind, bool local, bool isswitch) {
        Answer<int32_t, int> answer;
        auto sized = [answer](int32_t result, const auto& objects, const auto&) {
            answer.block()(result, objects ? static_cast<int>(objects->size()) : -1);
        };
        if (kind == Fetch::Directory)
            manager->GetBusinessDirectory(kEnt, "3.1", local, isswitch, sized);
        else
            manager->GetBusinessList(kEnt, 1, "3.1", local, isswitch, sized);
        if (!answer.wait()) return std::nullopt;
        return std::pair{answer.get<0>(), answer.get<1>()};
    }

    std::shared_ptr<CBusinessMessageManager> manager;
};

TEST_F(BusinessManager, TheDailyCheckFetchesOncePerCalendarDay) {
    bool local = true, isswitch = false;
    EXPECT_FALSE(manager->IsUpdateAffair(kEnt, &local, &isswitch));
    EXPECT_FALSE(local);
    EXPECT_TRUE(isswitch);

    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(Array{}), directoryCache()));
    struct Case {
        double written;  // the cache's last write; now is 2024-01-01 00:00:00
        bool offline;
        bool local;
    };
    const double midnight = Clock::kDefaultManualStart;
    for (const Case& c : {Case{midnight - 60, false, false}, Case{midnight + 30, false, true},
                          Case{midnight - 86400, true, true}}) {
        const timeval times[2] = {{static_cast<time_t>(c.written), 0},
                                  {static_cast<time_t>(c.written), 0}};
        ASSERT_EQ(::utimes(directoryCache().c_str(), times), 0);
        context()->setM_bIsoffline(c.offline);
        EXPECT_TRUE(manager->IsUpdateAffair(kEnt, &local, &isswitch));
        EXPECT_EQ(local, c.local) << c.written;
        EXPECT_EQ(isswitch, !c.local) << c.written;
    }
}

// A directory cache written today that no longer reads is as one never written: the check
// fetches, and the catalogue comes from the server instead of staying empty until tomorrow.
TEST_F(BusinessManager, TheDailyCheckFetchesWhenTodaysDirectoryCacheNoLongerReads) {
    serveCatalogue({{"One", "N1"}}, {{1, "N1", 100}});
    for (const std::string& damage : {std::string("not an archive"), std::string()}) {
        SCOPED_TRACE(damage.empty() ? "empty file" : damage);
        std::ofstream(directoryCache(), std::ios::binary | std::ios::trunc) << damage;
        const double today = Clock::kDefaultManualStart + 30;
        const timeval times[2] = {{static_cast<time_t>(today), 0}, {static_cast<time_t>(today), 0}};
        ASSERT_EQ(::utimes(directoryCache().c_str(), times), 0);
        bool local = true, isswitch = false;
        EXPECT_FALSE(manager->IsUpdateAffair(kEnt, &local, &isswitch));
        EXPECT_FALSE(local);
        EXPECT_TRUE(isswitch);

        std::shared_ptr<CDoubleArray> catalogue;
        EXPECT_EQ(
            manager->DownLoadAffaitList(kEnt, local, isswitch, false, &catalogue, nullptr, nullptr),
            1);
        ASSERT_TRUE(catalogue);
        EXPECT_EQ(catalogue->Size(), 1);
    }
    // Fetched, the cache reads again: the rest of the day uses it.
    const double later = Clock::kDefaultManualStart + 60;
    const timeval times[2] = {{static_cast<time_t>(later), 0}, {static_cast<time_t>(later), 0}};
    ASSERT_EQ(::utimes(directoryCache().c_str(), times), 0);
    bool local = false, isswitch = true;
    EXPECT_TRUE(manager->IsUpdateAffair(kEnt, &local, &isswitch));
    EXPECT_TRUE(local);
    EXPECT_FALSE(isswitch);
}

TEST_F(BusinessManager, AMissingStoredWorkflowAnswersTwiceAndOfflineOnce) {
    enterprise.script(CGetBusiness::kCommandID, GatewayReply::ok(workflowReply({7, "N1", 100})));
    WorkflowCalls calls;
    manager->GetBusiness(kEnt, wf(7), true, true, calls.block());
    {
        ExternalWork peer;
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return calls.count() == 2; }, 600));
    }
    auto answers = calls.calls();
    EXPECT_EQ(answers[0].first, 0);
    EXPECT_FALSE(answers[0].second);
    EXPECT_EQ(answers[1].first, 1);
    ASSERT_TRUE(answers[1].second);
    EXPECT_EQ(answers[1].second->dtCreatetime(), Date{100});
    EXPECT_TRUE(stored(7));

    // Stored now: one answer from the file, no exchange.
    WorkflowCalls again;
    manager->GetBusiness(kEnt, wf(7), true, true, again.block());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return again.count() == 1; }, 600));
    EXPECT_EQ(again.calls()[0].first, 1);
    EXPECT_EQ(enterprise.requestsFor(CGetBusiness::kCommandID).size(), 1u);

    // Offline and not local: one answer, offline, nothing sent (a caller waiting for it is
    // never left waiting).
    context()->setM_bIsoffline(true);
    WorkflowCalls offline;
    Answer<> done;
    manager->GetBusiness(kEnt, wf(7), false, true, offline.block());
    manager->GetBusinessDirectory(kEnt, "3.1", false, true,
                                  [done](int32_t, const auto&, const auto&) { done.block()(); });
    // Both requests leave the main thread on queues of their own: the second one's answer
    // says nothing about the first, which is waited for by itself.
    ASSERT_TRUE(done.wait());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return offline.count() >= 1; }, 600));
    ASSERT_EQ(offline.count(), 1u);
    EXPECT_EQ(offline.calls()[0].first, 10001);
    EXPECT_FALSE(offline.calls()[0].second);
    EXPECT_EQ(enterprise.requestsFor(CGetBusiness::kCommandID).size(), 1u);
}

TEST_F(BusinessManager, ADownloadWithUpdateReconcilesTheStoredWorkflows) {
    store({1, "N1", 100});  // listed with the same time: kept, not reported
    store({2, "N1", 100});  // listed with another time: deleted, reported
    store({3, "N1", 100});  // no longer listed: deleted
    serveCatalogue({{"One", "N1"}, {"Two", "N2"}, {"Empty", "N3"}},
                   {{1, "N1", 100}, {2, "N1", 200}, {4, "N2", 100}, {5, "N9", 100}});

    std::shared_ptr<CDoubleArray> catalogue;
    ObjectArray<CGUID> download;
    CBusinessMessageManager::ErrorPtr error;
    ASSERT_EQ(manager->DownLoadAffaitList(kEnt, false, true, true, &catalogue, &download, &error),
              1);
    ASSERT_TRUE(catalogue);
    ASSERT_EQ(catalogue->Size(), 3);
    std::vector<size_t> sizes;
    for (int32_t i = 0; i < catalogue->Size(); ++i) {
        Value node, group;
        catalogue->GetAt(i, node, group);
        sizes.push_back(group.array()->size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 1, 0}));
    std::vector<_GUID> ids;
    for (const auto& id : download) ids.push_back(id->guid());
    EXPECT_EQ(ids, (std::vector<_GUID>{wf(2), wf(4), wf(5)}));
    EXPECT_TRUE(stored(1));
    EXPECT_FALSE(stored(2));
    EXPECT_FALSE(stored(3));

    // Without update nothing is deleted and the download list is left alone.
    store({6, "N1", 100});
    ObjectArray<CGUID> untouched{std::make_shared<CGUID>(wf(99))};
    EXPECT_EQ(manager->DownLoadAffaitList(kEnt, false, true, false, &catalogue, &untouched, &error),
              1);
    EXPECT_TRUE(stored(6));
    ASSERT_EQ(untouched.size(), 1u);

    // A failing directory fetch answers its error and deletes nothing.
    enterprise.clearScript();
    enterprise.script(CGetDirectoryArrayByNodeProtocol::kCommandID,
                      GatewayReply::error(-3, "no directory"));
    EXPECT_NE(manager->DownLoadAffaitList(kEnt, false, true, true, &catalogue, &download, &error),
              1);
    EXPECT_TRUE(error);
    EXPECT_TRUE(stored(6));
}

// The server listing no workflow at all withdrew every form: the stored copies go, and the
// download list is a new, empty one, the same whether the empty list came from the server or,
// later, from its cache.
TEST_F(BusinessManager, AnEmptyServerListLeavesNoStoredWorkflowAndNothingToDownload) {
    struct Case {
        const char* name;
        bool local;
    };
    for (const Case& c : {Case{"from the server", false}, Case{"from the cache", true}}) {
        SCOPED_TRACE(c.name);
        store({1, "N1", 100});
        store({2, "N2", 100});
        serveCatalogue({{"One", "N1"}}, {});
        std::shared_ptr<CDoubleArray> catalogue;
        ObjectArray<CGUID> download{std::make_shared<CGUID>(wf(99))};
        ASSERT_EQ(
            manager->DownLoadAffaitList(kEnt, c.local, true, true, &catalogue, &download, nullptr),
            1);
        ASSERT_TRUE(catalogue);
        ASSERT_EQ(catalogue->Size(), 1);
        Value node, group;
        catalogue->GetAt(0, node, group);
        EXPECT_TRUE(group.array()->empty());
        EXPECT_TRUE(download.empty()) << "the ids of an earlier call are not reported again";
        EXPECT_FALSE(stored(1));
        EXPECT_FALSE(stored(2));
    }
}

TEST_F(BusinessManager, WithoutAnAffairFolderEveryListedWorkflowIsReported) {
    std::filesystem::remove_all(entFolder(kEnt) + "/affair");
    serveCatalogue({{"One", "N1"}}, {{1, "N1", 100}, {2, "N1", 100}});
    ObjectArray<CGUID> download;
    EXPECT_EQ(manager->DownLoadAffaitList(kEnt, false, true, true, nullptr, &download, nullptr), 1);
    EXPECT_EQ(download.size(), 2u);
}

TEST_F(BusinessManager, TheCachesAnswerOfflineAndABadReplyChangesNone) {
    serveCatalogue({{"One", "N1"}}, {{1, "N1", 100}});
    ASSERT_EQ(manager->DownLoadAffaitList(kEnt, false, true, false, nullptr, nullptr, nullptr), 1);
    const auto written = std::filesystem::last_write_time(directoryCache());

    enterprise.clearScript();
    Data bad = directoryReply({{"Two", "N2"}});
    bad.resize(bad.size() - 3);
    enterprise.script(CGetDirectoryArrayByNodeProtocol::kCommandID, GatewayReply::ok(bad));
    EXPECT_EQ(manager->DownLoadAffaitList(kEnt, false, true, false, nullptr, nullptr, nullptr),
              GR::kReadFailed);
    EXPECT_EQ(std::filesystem::last_write_time(directoryCache()), written);

    context()->setM_bIsoffline(true);
    std::shared_ptr<CDoubleArray> catalogue;
    EXPECT_EQ(manager->DownLoadAffaitList(kEnt, true, true, false, &catalogue, nullptr, nullptr),
              1);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Size(), 1);

    Answer<int32_t, std::optional<ObjectArray<CWorkflowObj>>> unknown;
    manager->GetAffairList(kEnt, "Nobody", true, true,
                           [unknown](int32_t result, const auto& list, const auto&) {
                               unknown.block()(result, list);
                           });
    ASSERT_TRUE(unknown.wait());
    EXPECT_EQ(unknown.get<0>(), 1);
    EXPECT_FALSE(unknown.get<1>());
}

TEST_F(BusinessManager, DataSourceQueriesTakeTheTransportOfTheGateway) {
    enterprise.script(CGetDataSource::kCommandID, GatewayReply::ok(rowsReply({{"name", "it's"}})));
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    CBusinessMessageManager::ErrorPtr error;
    ASSERT_EQ(manager->GetDataSource(kEnt, queryInput(), 0, &output, &error), 1);
    ASSERT_TRUE(output);
    EXPECT_EQ((*(*output->arOutput())[0]->arRow())[0]->szItemname(), "it's");
    ASSERT_EQ(manager->GetDataSource(kEnt, queryInput(), 1, &output, &error), 1);
    auto plain = enterprise.requestsFor(CGetDataSource::kCommandID);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].body, plain[1].body) << "enc changes no byte";

    // A manager whose service is taken answers that the query did not complete.
    auto busy = std::make_shared<CBusinessMessageManager>();
    busy->service();
    EXPECT_EQ(busy->GetDataSource(kEnt, queryInput(), 0, &output, &error), GR::kNotCompleted);

    // Offline: 10001 and the outputs untouched.
    context()->setM_bIsoffline(true);
    auto kept = output;
    EXPECT_EQ(manager->GetDataSource(kEnt, queryInput(), 0, &output, &error), GR::kOffline);
    EXPECT_EQ(output, kept);
    EXPECT_EQ(manager->UploadSheetDataToDataSource(kEnt, wf(1), queryInput(), 0, &output, &error),
              GR::kOffline);
    EXPECT_EQ(manager->SubmitBussiness(kEnt, std::make_shared<CWorkflowMessageObj>(), &error),
              GR::kOffline);
    context()->setM_bIsoffline(false);

    // The multi-user gateway: Avro rows through the operation command, also for uploads.
    context()->setM_bMultiUserGateway(true);
    auto payload = CDataObj::initWithItemkey(
        "schema", R"({"name":"message","type":"record","fields":[{"name":"C1","type":"string"}]})");
    payload->setItemstream(hexBytes("02 31"));
    CProtocolStream reply;
    CDataObj::writeObj(reply, payload);
    enterprise.script(COptDataSource::kCommandID, GatewayReply::ok(reply.data()));
    output.reset();
    ASSERT_EQ(manager->GetDataSource(kEnt, queryInput(), 0, &output, &error), 1);
    ASSERT_TRUE(output);
    EXPECT_EQ((*(*output->arOutput())[0]->arRow())[0]->szItemcode(), "C1");
    EXPECT_EQ((*(*output->arOutput())[0]->arRow())[0]->szItemname(), "1");
    auto other = std::make_shared<CBusinessMessageManager>();
    EXPECT_EQ(other->UploadSheetDataToDataSource(kEnt, wf(1), queryInput(), 0, &output, &error), 1);
    auto avro = enterprise.requestsFor(COptDataSource::kCommandID);
    ASSERT_EQ(avro.size(), 2u);
    EXPECT_EQ(avro[0].body, avro[1].body) << "the upload's form id is dropped";
    EXPECT_EQ(enterprise.requestsFor(CGetDataSource::kCommandID).size(), 2u);

    // Offline the operation command is not sent either, and the outputs stay.
    context()->setM_bIsoffline(true);
    kept = output;
    EXPECT_EQ(other->GetDataSource(kEnt, queryInput(), 0, &output, &error), GR::kOffline);
    EXPECT_EQ(other->UploadSheetDataToDataSource(kEnt, wf(1), queryInput(), 0, &output, &error),
              GR::kOffline);
    EXPECT_EQ(output, kept);
    EXPECT_EQ(enterprise.requestsFor(COptDataSource::kCommandID).size(), 2u);
}

TEST_F(BusinessManager, SubmissionsAreSentAndSavedUnderTheirProcessId) {
    enterprise.script(CSubmitBussiness::kCommandID,
                      GatewayReply::ok(FrameWriter().guid(PeerGuid{}).take()));
    auto message = std::make_shared<CWorkflowMessageObj>();
    CBusinessMessageManager::ErrorPtr error;
    EXPECT_EQ(manager->SubmitBussiness(kEnt, message, &error), 1);

    std::filesystem::create_directories(entFolder(kEnt) + "/historyaffair");
    for (const _GUID& process : {_GUID{}, wf(0xAB)}) {
        message->setWorkflowProcessid(process);
        const std::string p = CGUID::GUIDStringWithGUIDBytes(process);
        const std::string path = entFolder(kEnt) + "/historyaffair/" + p + "/" + p + ".wsaffairkv";
        EXPECT_TRUE(manager->SaveBussinessKV(kEnt, message)) << p;
        auto saved = KeyedUnarchiver::unarchiveObjectWithFile(path).objectAs<CWorkflowMessageObj>();
        ASSERT_TRUE(saved) << p;
        EXPECT_EQ(CGUID::compareGUID(saved->workflowProcessid(), process), 0);
    }
}

TEST_F(BusinessManager, EachFetchAnswersFromItsCacheOrTheServer) {
    struct Case {
        const char* name;
        enum { None, Two, Junk } cache;
        bool offline;
        bool local;
        bool isswitch;
        int32_t result;
        int size;  // 2: the cache answered; 1: the server
        bool fetched;
    };
    const Case cases[] = {
        {"local miss without switch", Case::None, false, true, false, 0, -1, false},
        {"local miss with switch", Case::None, false, true, true, 1, 1, true},
        {"local hit", Case::Two, false, true, true, 1, 2, false},
        {"unreadable cache with switch", Case::Junk, false, true, true, 1, 1, true},
        {"not local", Case::Two, false, false, false, 1, 1, true},
        {"offline hit", Case::Two, true, true, true, 1, 2, false},
        {"offline miss", Case::None, true, true, true, 0, -1, false},
        {"offline, not local", Case::Two, true, false, true, 0, -1, false},
    };
    for (Fetch kind : {Fetch::Directory, Fetch::List}) {
        const std::string cache = kind == Fetch::Directory ? directoryCache() : listCache();
        const int16_t command = kind == Fetch::Directory
                                    ? CGetDirectoryArrayByNodeProtocol::kCommandID
                                    : CGetBusinessList::kCommandID;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (kind == Fetch::Directory ? ", directory" : ", list"));
            context()->setM_bIsoffline(false);
            std::filesystem::remove(cache);
            if (c.cache == Case::Two) {
                serveCatalogue({{"One", "N1"}, {"Two", "N2"}}, {{1, "N1", 100}, {2, "N2", 100}});
                ASSERT_EQ(fetch(kind, false, false), (std::pair{1, 2}));
            } else if (c.cache == Case::Junk) {
                std::ofstream(cache) << "junk";
            }
            serveCatalogue({{"Three", "N3"}}, {{3, "N3", 100}});
            context()->setM_bIsoffline(c.offline);
            const size_t before = enterprise.requestsFor(command).size();
            EXPECT_EQ(fetch(kind, c.local, c.isswitch), (std::pair{c.result, c.size}));
            EXPECT_EQ(enterprise.requestsFor(command).size() - before, c.fetched ? 1u : 0u);
            if (c.fetched) {
                // What the server answered is what the next local fetch finds.
                context()->setM_bIsoffline(true);
                EXPECT_EQ(fetch(kind, true, false), (std::pair{1, 1}));
            }
        }
    }

    // A failed fetch answers its code and error and leaves the cache as it was.
    context()->setM_bIsoffline(false);
    const auto written = std::filesystem::last_write_time(directoryCache());
    enterprise.clearScript();
    enterprise.script(CGetDirectoryArrayByNodeProtocol::kCommandID,
                      GatewayReply::error(-3, "no directory"));
    Answer<int32_t, bool> failed;
    manager->GetBusinessDirectory(kEnt, "3.1", false, false,
                                  [failed](int32_t result, const auto&, const auto& error) {
                                      failed.block()(result, error != nullptr);
                                  });
    ASSERT_TRUE(failed.wait());
    EXPECT_NE(failed.get<0>(), 1);
    EXPECT_TRUE(failed.get<1>());
    EXPECT_EQ(std::filesystem::last_write_time(directoryCache()), written);
}

TEST_F(BusinessManager, TerminatingDuringAFetchAnswersTheChannelsCodeAndWritesNothing) {
    struct Case {
        const char* name;
        int16_t command;
        std::string file;
    };
    const Case cases[] = {
        {"directory", CGetDirectoryArrayByNodeProtocol::kCommandID, directoryCache()},
        {"list", CGetBusinessList::kCommandID, listCache()},
        {"one workflow", CGetBusiness::kCommandID,
         entFolder(kEnt) + "/affair/" + CGUID::GUIDStringWithGUIDBytes(wf(7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterprise.clearScript();
        enterprise.script(CGetDirectoryArrayByNodeProtocol::kCommandID,
                          GatewayReply::ok(directoryReply({{"One", "N1"}})).held());
        enterprise.script(CGetBusinessList::kCommandID,
                          GatewayReply::ok(listReply({{1, "N1", 100}})).held());
        enterprise.script(CGetBusiness::kCommandID,
                          GatewayReply::ok(workflowReply({7, "N1", 100})).held());
        auto terminated = std::make_shared<CBusinessMessageManager>();
        Answer<int32_t, bool> answer;
        auto block = [answer](int32_t result, const auto& object, const auto&) {
            answer.block()(result, static_cast<bool>(object));
        };
        if (c.command == CGetDirectoryArrayByNodeProtocol::kCommandID)
            terminated->GetBusinessDirectory(kEnt, "3.1", false, false, block);
        else if (c.command == CGetBusinessList::kCommandID)
            terminated->GetBusinessList(kEnt, 1, "3.1", false, false, block);
        else
            terminated->GetBusiness(kEnt, wf(7), false, false, block);
        ASSERT_TRUE(enterprise.waitForHeld(1));

        EXPECT_TRUE(terminated->terminateService());
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.get<0>(), GR::kNotCompleted);
        EXPECT_FALSE(answer.get<1>());
        enterprise.release();
        RunLoop::main().runFor(1);
        EXPECT_EQ(answer.calls(), 1);
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }

    // The catalogue download: its auxiliary managers end with the creator, whose download
    // answers their code and deletes nothing.
    store({1, "N1", 100});
    enterprise.clearScript();
    enterprise.script(CGetDirectoryArrayByNodeProtocol::kCommandID,
                      GatewayReply::ok(directoryReply({{"One", "N1"}})).held());
    enterprise.script(CGetBusinessList::kCommandID, GatewayReply::ok(listReply({})));
    auto terminated = std::make_shared<CBusinessMessageManager>();
    ObjectArray<CGUID> download{std::make_shared<CGUID>(wf(99))};
    Answer<int32_t> returned;
    dispatchGlobalQueueAsync([&, done = returned.block()] {
        done(terminated->DownLoadAffaitList(kEnt, false, false, true, nullptr, &download, nullptr));
    });
    ASSERT_TRUE(enterprise.waitForHeld(1));
    EXPECT_TRUE(terminated->terminateService());
    ASSERT_TRUE(returned.wait());
    EXPECT_EQ(returned.get<0>(), GR::kNotCompleted);
    EXPECT_TRUE(stored(1));
    EXPECT_EQ(download.size(), 1u);
    enterprise.release();
}

TEST_F(BusinessManager, UploadsOfRowsAnswerThroughTheirBlock) {
    context()->setM_nEnterprisenumber(kEnt);
    enterprise.script(CGetDataSource::kCommandID, GatewayReply::ok(rowsReply({{"name", "it's"}})));
    using Upload = Answer<int32_t, std::shared_ptr<CDataSourceMessageOutputObj>, bool>;
    auto block = [](const Upload& upload) {
        return [upload](int32_t result, const auto& output, const auto& error) {
            upload.block()(result, output, error != nullptr);
        };
    };
    const auto input = queryInput();
    Upload sent;
    manager->UploadDataToDataSource(*input->szDatasurceid(), input->arBackupfield(), 1,
                                    block(sent));
    ASSERT_EQ(sent.calls(), 1);
    EXPECT_EQ(sent.get<0>(), 1);
    ASSERT_TRUE(sent.get<1>());
    EXPECT_EQ((*(*sent.get<1>()->arOutput())[0]->arRow())[0]->szItemname(), "it's");
    // The same request as a query of the context's enterprise without a form id.
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    CBusinessMessageManager::ErrorPtr error;
    ASSERT_EQ(manager->GetDataSource(kEnt, input, 0, &output, &error), 1);
    auto requests = enterprise.requestsFor(CGetDataSource::kCommandID);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, requests[1].body);

    // Refused by the server: its code and error.
    enterprise.clearScript();
    enterprise.script(CGetDataSource::kCommandID, GatewayReply::error(-3, "no such source"));
    Upload refused;
    manager->UploadDataToDataSource("x", std::nullopt, 0, block(refused));
    ASSERT_EQ(refused.calls(), 1);
    EXPECT_NE(refused.get<0>(), 1);
    EXPECT_TRUE(refused.get<2>());

    // Terminated while the server holds the reply: the block is not called.
    enterprise.clearScript();
    enterprise.script(CGetDataSource::kCommandID,
                      GatewayReply::ok(rowsReply({{"name", "late"}})).held());
    auto progress = std::make_shared<Progress>();
    auto terminated = std::make_shared<CBusinessMessageManager>(progress);
    Upload late;
    Answer<> returned;
    dispatchGlobalQueueAsync([&, done = returned.block()] {
        terminated->UploadDataToDataSource("x", std::nullopt, 0, block(late));
        done();
    });
    ASSERT_TRUE(enterprise.waitForHeld(1));
    EXPECT_TRUE(terminated->terminateService());
    ASSERT_TRUE(returned.wait());
    enterprise.release();
    RunLoop::main().runPending();
    EXPECT_FALSE(late.came());
    EXPECT_EQ(progress->seen(), (std::vector<std::string>{"begin", "end"}));

    // Offline: 10001 at once and nothing sent.
    const size_t before = enterprise.requestsFor(CGetDataSource::kCommandID).size();
    context()->setM_bIsoffline(true);
    Upload offline;
    manager->UploadDataToDataSource("x", std::nullopt, 0, block(offline));
    ASSERT_EQ(offline.calls(), 1);
    EXPECT_EQ(offline.get<0>(), GR::kOffline);
    EXPECT_FALSE(offline.get<1>());
    EXPECT_EQ(enterprise.requestsFor(CGetDataSource::kCommandID).size(), before);
}

TEST_F(BusinessManager, OperationsShowTheirProgressAroundTheExchange) {
    serveCatalogue({{"One", "N1"}}, {{1, "N1", 100}});
    enterprise.script(CGetBusiness::kCommandID, GatewayReply::ok(workflowReply({7, "N1", 100})));
    enterprise.script(CGetDataSource::kCommandID, GatewayReply::ok(rowsReply({{"a", "b"}})));
    enterprise.script(CGetDataSourceDefine::kCommandID, GatewayReply::ok(listReply({})));
    struct Case {
        const char* name;
        std::function<void(CBusinessMessageManager&, const std::function<void()>&)> run;
        // In any order: the catalogue download's fetches run at the same time, each on an
        // auxiliary manager with its own release delay.
        std::vector<std::string> events = {"begin", "end", "hold 2"};
    };
    const Case cases[] = {
        {"directory",
         [](auto& m, const auto& done) {
             m.GetBusinessDirectory(kEnt, "3.1", false, false,
                                    [done](auto, const auto&, const auto&) { done(); });
         }},
        {"list",
         [](auto& m, const auto& done) {
             m.GetBusinessList(kEnt, 1, "3.1", false, false,
                               [done](auto, const auto&, const auto&) { done(); });
         }},
        {"one workflow",
         [](auto& m, const auto& done) {
             m.GetBusiness(kEnt, wf(7), false, false,
                           [done](auto, const auto&, const auto&) { done(); });
         }},
        {"upload",
         [](auto& m, const auto& done) {
             m.UploadDataToDataSource("x", std::nullopt, 0, [](auto, const auto&, const auto&) {});
             done();
         }},
        {"definitions",
         [](auto& m, const auto& done) {
             m.ModifyDataSourceDefine(kEnt, std::nullopt, nullptr);
             done();
         }},
        {"catalogue download",
         [](auto& m, const auto& done) {
             m.DownLoadAffaitList(kEnt, false, false, true, nullptr, nullptr, nullptr);
             done();
         },
         {"begin", "begin", "end", "end"}},
        {"affairs of a node",
         [](auto& m, const auto& done) {
             m.GetAffairList(kEnt, "One", false, false,
                             [done](auto, const auto&, const auto&) { done(); });
         },
         {"begin", "begin", "end", "end", "hold 2", "hold 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto progress = std::make_shared<Progress>();
        auto shown = std::make_shared<CBusinessMessageManager>(progress);
        shown->setProgressViewReleaseDelayTime(2);
        Answer<> done;
        c.run(*shown, done.block());
        ASSERT_TRUE(done.wait());
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] { return progress->seen().size() >= c.events.size(); }, 600));
        auto seen = progress->seen();
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.events);
    }
}

TEST_F(BusinessManager, RefreshingAffairsAnswersTheDefinitionsWhenAskedFor) {
    struct Case {
        const char* name;
        bool refresh;
        bool catalogueFails;
        bool definitionsFail;
        int32_t result;  // 0: the failure's own code
        size_t definitionRequests;
    };
    const Case cases[] = {
        {"catalogue only", false, false, false, 1, 0},
        {"catalogue only, failing", false, true, false, 0, 0},
        {"both", true, false, false, 1, 1},
        {"a failed catalogue is not answered", true, true, false, 1, 1},
        {"failing definitions", true, false, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterprise.clearScript();
        enterprise.script(CGetDirectoryArrayByNodeProtocol::kCommandID,
                          c.catalogueFails ? GatewayReply::error(-3, "no directory")
                                           : GatewayReply::ok(directoryReply({{"One", "N1"}})));
        enterprise.script(CGetBusinessList::kCommandID,
                          GatewayReply::ok(listReply({{1, "N1", 100}})));
        enterprise.script(CGetDataSourceDefine::kCommandID,
                          c.definitionsFail ? GatewayReply::error(-4, "no definitions")
                                            : GatewayReply::ok(listReply({})));
        const size_t before = enterprise.requestsFor(CGetDataSourceDefine::kCommandID).size();
        std::shared_ptr<CDoubleArray> catalogue;
        ObjectArray<CGUID> download;
        CBusinessMessageManager::ErrorPtr error;
        const int32_t result = manager->RefreshAffair(kEnt, false, true, c.refresh, true,
                                                      &catalogue, &download, std::nullopt, &error);
        if (c.result)
            EXPECT_EQ(result, c.result);
        else
            EXPECT_NE(result, 1);
        EXPECT_EQ(static_cast<bool>(catalogue), !c.catalogueFails);
        EXPECT_EQ(download.size(), c.catalogueFails ? 0u : 1u);
        EXPECT_EQ(enterprise.requestsFor(CGetDataSourceDefine::kCommandID).size() - before,
                  c.definitionRequests);
        EXPECT_EQ(static_cast<bool>(error), c.catalogueFails || c.definitionsFail);
    }
}

}  // namespace
