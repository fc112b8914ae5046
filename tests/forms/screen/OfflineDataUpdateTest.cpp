// The offline data files the enterprise server lists, over real TCP to the loopback enterprise
// peer: the comparison with the offline list, the download paths and the daily check.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CDataFileObj.h"
#include "CDataSourceHelper.h"
#include "CDataSourceMessageOutputObj.h"
#include "CEnterpriseDataManager.h"
#include "CEnterpriseDataServices.h"
#include "CEnterpriseDataUpdate.h"
#include "CFileProtocols.h"
#include "CGUID.h"
#include "COperationQueueShell.h"
#include "DatabaseFile.h"
#include "Dispatch.h"
#include "ManagerTestSupport.h"
#include "NSDateExtend.h"

namespace {

using namespace mgrtest;

// Enterprise number for this fixture; it goes into the context, the folder that holds the offline
// list database, the data source handler, and every file row the scripted server lists.
constexpr int32_t kUpdateEnt = 15;
using UpdateTexts = std::vector<std::string>;

// Data sources A to D get offline list rows in the first test; E is listed only by the server, so
// it is new to the client.
const std::string kDsA = "0A0B0C0D-0000-0000-0000-00000000AE01";
const std::string kDsB = "0A0B0C0D-0000-0000-0000-00000000AE02";
const std::string kDsC = "0A0B0C0D-0000-0000-0000-00000000AE03";
const std::string kDsD = "0A0B0C0D-0000-0000-0000-00000000AE04";
const std::string kDsE = "0A0B0C0D-0000-0000-0000-00000000AE05";

// Parses the GUID text and copies its first bytes.size() bytes into the byte array the frame
// writer's guid field takes, so the server's data source ids match what the client parses from the
// same text.
PeerGuid updatePeerGuid(const std::string& text) {
    const _GUID guid = CGUID::GUIDBytesWithGUIDString(text);
    PeerGuid bytes{};
    std::memcpy(bytes.data(), &guid, bytes.size());
    return bytes;
}

// One file the scripted server lists; type defaults to 3, and the first test lists a type 4 file
// that it expects to be left out of the returned files.
struct UpdateServerFile {
    std::string dsid;
    std::string name;
    int64_t seconds;  // the file's date
    int32_t type = 3;
};

// Builds the CGetDataFiles reply: a count, then one enveloped body per file. An empty list is sent
// as a bare missing list with no count. Seconds become milliseconds, so a file dated 2000 goes out
// as 2000000.
Data updateFilesReply(const std::vector<UpdateServerFile>& files) {
    FrameWriter out;
    if (files.empty()) return missingList(out).take();
    out.i32(static_cast<int32_t>(files.size()));
    for (const auto& f : files) {
        FrameWriter body;
        body.guid(PeerGuid{})
            .string(f.name)
            .i32(kUpdateEnt)
            .guid(updatePeerGuid(f.dsid))
            .i32(f.type)
            .i64(f.seconds * 1000)
            .i32(0)
            .string("");
        missingList(body);
        envelope(out, body.take());
    }
    return out.take();
}

// Formats seconds in the layout of the offline list's date columns, so expected rows can be built
// from the same numbers passed to listRow and serve.
std::string updateTime(int64_t seconds) {
    return NSDateExtend::formatNSDate(Date{static_cast<double>(seconds)}, "yyyy-MM-dd HH:mm:ss");
}

// Treats the request payload as raw bytes and looks for a substring, so a test can check that a
// value was sent without parsing the frame.
bool updateBodyHas(const GatewayRequest& request, const std::string& text) {
    const std::string body(request.payload.begin(), request.payload.end());
    return body.find(text) != std::string::npos;
}

class OfflineDataUpdate : public ManagerTest {
protected:
    // Points the context at the test enterprise, clears any data source state left for it, and
    // opens handler 0 and the operation queue; the destructor closes them in reverse order.
    OfflineDataUpdate() {
        context()->update([&](CContextFields& f) { f.m_nEnterprisenumber = kUpdateEnt; });
        std::filesystem::create_directories(entFolder(kUpdateEnt));
        CDataSourceHelper::DestoryDataSource(kUpdateEnt);
        CDataSourceHelper::InitDataSourceHelperDSHandler(kUpdateEnt, 0);
        COperationQueueShell::InitOperationQueue();
    }
    ~OfflineDataUpdate() override {
        COperationQueueShell::ReleaseOperationQueue();
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
    }

    DatabaseFile db() const { return {entFolder(kUpdateEnt) + "/cleards.db"}; }
    // ASSERT inside a void helper returns only from the helper, so a failed insert is reported
    // while the test still runs on.
    void listRow(const std::string& dsid, int64_t date, const std::string& change) {
        ASSERT_EQ(CEnterpriseDataUpdate::InsertOfflineDSList(0, dsid, "n", updateTime(date), "ft",
                                                             change, false),
                  1);
    }
    // Ordered by dsid so the expected rows do not depend on insertion order; the first test
    // inserts B before A.
    UpdateTexts list() const {
        return db().query(
            "select dsid,dsupdatedate,datachangetime,isemptydata from offlinedslist "
            "order by dsid");
    }
    // The server answers a path request without a download path; the file of data source A
    // (dated 1000) that asks for it.
    CEnterpriseDataUpdate::CDataFiles fileWhosePathReplyHasNoDownloadPath() {
        enterprise.script(CGetFilePathByType::kCommandID, GatewayReply::ok([] {
                              FrameWriter out;
                              return items(out, {{"filetime", "ft"}}).take();
                          }()));
        // The file date of 1000 is the dsupdatedate the empty-file test expects to find recorded.
        auto file = std::make_shared<CDataFileObj>();
        file->setDatasurceid(CGUID::GUIDBytesWithGUIDString(kDsA));
        file->setSzFilename("customers");
        file->setFiledate(Date{1000});
        return {file};
    }
    // Scripts the file list that the next CGetDataFiles request receives.
    void serve(const std::vector<UpdateServerFile>& files) {
        enterprise.script(CGetDataFiles::kCommandID, GatewayReply::ok(updateFilesReply(files)));
    }

    // Held by shared_ptr because one test captures it in an async block and hands it to a data
    // manager.
    std::shared_ptr<CEnterpriseDataUpdate> update = std::make_shared<CEnterpriseDataUpdate>();
};

// Trace: A is listed with date 2000, newer than its row's 1000, so it is marked; B keeps 1000 and
// is unchanged; E is new; C and D are no longer listed and get pruned.
TEST_F(OfflineDataUpdate, TheCheckPrunesMarksNewerFilesAndAddsNewSourcesFirst) {
    listRow(kDsB, 1000, "2026-01-02 00:00:00");
    listRow(kDsA, 1000, "2026-01-01 00:00:00");
    listRow(kDsC, 1000, "");
    listRow(kDsD, 1000, "");
    // The type 4 file of A has to be dropped, leaving three files: a.db, b.db and e.db.
    serve({{kDsA, "a.db", 2000}, {kDsB, "b.db", 1000}, {kDsE, "e.db", 3000}, {kDsA, "x", 1, 4}});
    CEnterpriseDataUpdate::CDataFiles files;
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    CEnterpriseDataUpdate::ErrorPtr error;
    ASSERT_EQ(update->CheckEnterpriseLocalDSUpdate(kUpdateEnt, &files, &rows, &error), 1);

    // The sources the server no longer lists are gone from the table and the rows.
    EXPECT_EQ(list(), (UpdateTexts{kDsA + "|" + updateTime(1000) + "|2026-01-01 00:00:00|0",
                                   kDsB + "|" + updateTime(1000) + "|2026-01-02 00:00:00|0"}));
    // Collects columns 1, 5 and 8 of each output row. The expected order is A (newer, flag 1),
    // then E (new, default date 1900, flag 1), then B (unchanged, empty flag).
    UpdateTexts seen;
    for (const auto& row : *rows->arOutput()) {
        const auto& c = *row->arRow();
        seen.push_back(*c[1]->szItemname() + "|" + *c[5]->szItemname() + "|" + *c[8]->szItemname());
    }
    EXPECT_EQ(seen, (UpdateTexts{kDsA + "|2026-01-01 00:00:00|1", kDsE + "|1900-01-01 00:00:00|1",
                                 kDsB + "|2026-01-02 00:00:00|"}));
    // Only offline data files; the newer one carries the change time the client holds.
    ASSERT_EQ(files.size(), 3u);
    // The first file carries A's stored change time; the other two have none to send.
    EXPECT_EQ(files[0]->szDatachangetime(), "2026-01-01 00:00:00");
    EXPECT_FALSE(files[1]->szDatachangetime());
    EXPECT_FALSE(files[2]->szDatachangetime());
}

// While offline, both the check and the daily update return 10001 without a request, and the list
// stays intact; once online, an empty server list removes every row.
TEST_F(OfflineDataUpdate, WithoutServerFilesEveryRowGoesAndOfflineNothingIsAsked) {
    listRow(kDsA, 1000, "");
    listRow(kDsB, 1000, "");
    context()->update([&](CContextFields& f) { f.m_bIsoffline = true; });
    CEnterpriseDataUpdate::CDataFiles files;
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    CEnterpriseDataUpdate::ErrorPtr error;
    EXPECT_EQ(update->CheckEnterpriseLocalDSUpdate(kUpdateEnt, &files, &rows, &error), 10001);
    EXPECT_EQ(update->AutoUpdateDownloadOfflineDataSourceFile(), 10001);
    EXPECT_EQ(enterprise.requestCount(), 0u);
    EXPECT_EQ(list().size(), 2u);

    context()->update([&](CContextFields& f) { f.m_bIsoffline = false; });
    // An empty list is encoded as a missing list, which the check still accepts as success.
    serve({});
    EXPECT_EQ(update->CheckEnterpriseLocalDSUpdate(kUpdateEnt, &files, &rows, &error), 1);
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(rows->arOutput()->empty());
}

// The reply carries an extra "other" key and an empty table name; the file must take the path,
// enctrans "1" as bEnc 1, the file time, and its own name as table name.
TEST_F(OfflineDataUpdate, APathRequestFillsTheFileAndSendsTheChangeTimeOnlyWhenKnown) {
    enterprise.script(CGetFilePathByType::kCommandID, GatewayReply::ok([] {
                          FrameWriter out;
                          return items(out, {{"filepath", "http://h/ds/a.db"},
                                             {"enctrans", "1"},
                                             {"tablename", ""},
                                             {"filetime", "ft-9"},
                                             {"other", "x"}})
                              .take();
                      }()));
    auto file = std::make_shared<CDataFileObj>();
    file->setDatasurceid(CGUID::GUIDBytesWithGUIDString(kDsA));
    file->setSzFilename("customers");
    file->setNFiletype(3);
    CEnterpriseDataUpdate::ErrorPtr error;
    ASSERT_EQ(update->GetEnterpriseLocalDSFilePath(kUpdateEnt, file, &error), 1);
    EXPECT_EQ(file->szDownloadpath(), "http://h/ds/a.db");
    EXPECT_EQ(file->bEnc(), 1);
    EXPECT_EQ(file->szTablename(), "customers");
    EXPECT_EQ(file->szFiletime(), "ft-9");
    file->setSzDatachangetime("2026-01-01 00:00:00");
    // The second request is sent after a change time has been set; only its body may contain that
    // time, while both bodies are expected to carry "sqlite".
    ASSERT_EQ(update->GetEnterpriseLocalDSFilePath(kUpdateEnt, file, &error), 1);
    auto requests = enterprise.requestsFor(CGetFilePathByType::kCommandID);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(updateBodyHas(requests[0], "sqlite"));
    EXPECT_FALSE(updateBodyHas(requests[0], "2026-01-01 00:00:00"));
    EXPECT_TRUE(updateBodyHas(requests[1], "2026-01-01 00:00:00"));
}

// A file whose reply lacks a path is removed from the list, and a row is written with its file
// date, a download date of 0 and isemptydata 1; the call still returns 1.
TEST_F(OfflineDataUpdate, AFileWithoutDownloadPathIsNotQueuedAndRecordedAsEmpty) {
    auto files = fileWhosePathReplyHasNoDownloadPath();
    EXPECT_EQ(update->AddEnterpriseOfflineDataFile(files), 1);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(db().query("select dsid,dsupdatedate,dsfiledldate,isemptydata from offlinedslist"),
              (UpdateTexts{kDsA + "|" + updateTime(1000) + "|" + updateTime(0) + "|1"}));
}

// With the queue released the call returns 30005, sends nothing and leaves the list; after
// re-init, the same call asks once and records the file as empty.
TEST_F(OfflineDataUpdate, DownloadPathsAreAskedForOnTheSharedOperationQueue) {
    auto files = fileWhosePathReplyHasNoDownloadPath();
    // Without the queue no path is asked for and nothing is recorded or cleared.
    COperationQueueShell::ReleaseOperationQueue();
    EXPECT_EQ(update->AddEnterpriseOfflineDataFile(files), 30005);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(enterprise.requestsFor(CGetFilePathByType::kCommandID).empty());
    COperationQueueShell::InitOperationQueue();
    EXPECT_EQ(update->AddEnterpriseOfflineDataFile(files), 1);
    EXPECT_EQ(enterprise.requestsFor(CGetFilePathByType::kCommandID).size(), 1u);
    EXPECT_TRUE(files.empty()) << "no path: recorded as empty";
}

// A dropped connection gives 30002 and leaves no marker; success writes the marker, and a repeat
// that day returns 0 without asking, so only two list requests were made.
TEST_F(OfflineDataUpdate, TheDailyCheckRunsOncePerDayUnlessItFailed) {
    const std::string marker = CEnterpriseDataUpdate::checkMarkerPath(kUpdateEnt);
    enterprise.script(CGetDataFiles::kCommandID, GatewayReply::closeConnection());
    // A check the server never answered does not count for the day.
    EXPECT_EQ(update->AutoUpdateDownloadOfflineDataSourceFile(), 30002);
    EXPECT_FALSE(std::filesystem::exists(marker));

    enterprise.clearScript();
    serve({});
    EXPECT_EQ(update->AutoUpdateDownloadOfflineDataSourceFile(), 1);
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(update->AutoUpdateDownloadOfflineDataSourceFile(), 0);
    EXPECT_EQ(enterprise.requestsFor(CGetDataFiles::kCommandID).size(), 2u);

    // The day is the one of the device's zone (UTC+8 here): a second before its midnight
    // is still today, a second after is the next day.
    const double shanghai = Clock::now() + 8 * 3600;
    // Shifts now to UTC+8, takes the start of the next local day, and shifts back. Example: now
    // 100000 gives 128800, floor(128800 / 86400) + 1 = 2, and 172800 − 28800 = 144000 as the UTC
    // second of local midnight.
    const double midnight = (std::floor(shanghai / 86400) + 1) * 86400 - 8 * 3600;
    Clock::advance(midnight - 1 - Clock::now());
    EXPECT_EQ(update->AutoUpdateDownloadOfflineDataSourceFile(), 0);
    Clock::advance(2);
    EXPECT_EQ(update->AutoUpdateDownloadOfflineDataSourceFile(), 1);
    EXPECT_EQ(enterprise.requestsFor(CGetDataFiles::kCommandID).size(), 3u);
}

}  // namespace

namespace {

// The held reply keeps the server silent, so GetOfflineDataFiles is still waiting when the manager
// holding the updater is destroyed; it must then return something other than 1. release() comes
// last so the held reply is let go only after the result is checked.
TEST_F(OfflineDataUpdate, ReleasingTheHolderTerminatesTheExchangeInProgress) {
    enterprise.script(CGetDataFiles::kCommandID, GatewayReply::ok(updateFilesReply({})).held());
    auto holder = std::make_unique<CEnterpriseDataManager>();
    holder->setModel(2);
    holder->setMangerService(update);
    EXPECT_EQ(holder->model(), 2);
    Answer<int32_t> answer;
    DispatchQueue::global()->async([u = update, done = answer.block()] {
        CEnterpriseDataUpdate::CDataFiles files;
        CEnterpriseDataUpdate::ErrorPtr error;
        done(u->GetOfflineDataFiles(kUpdateEnt, 3, &files, &error));
    });
    ASSERT_TRUE(enterprise.waitForHeld(1));
    holder.reset();
    ASSERT_TRUE(answer.wait());
    EXPECT_NE(answer.get<0>(), 1);
    enterprise.release();
}

// install() makes the shared form services a CEnterpriseDataServices; the expander list grows to
// one on init and empties on release.
TEST_F(OfflineDataUpdate, TheSessionServicesReachTheUpdaterAndTheExpander) {
    CEnterpriseDataServices::install();
    auto forms = CFormDataServices::shared();
    ASSERT_TRUE(std::dynamic_pointer_cast<CEnterpriseDataServices>(forms));
    EXPECT_TRUE(CEnterpriseDataServices::expanders().empty());
    forms->InitEntDataExpand();
    EXPECT_EQ(CEnterpriseDataServices::expanders().size(), 1u);
    forms->releaseEntDataExpand();
    EXPECT_TRUE(CEnterpriseDataServices::expanders().empty());

    // A check made through the services prunes A's row, as a direct check does; resetting shared
    // keeps later tests from seeing these services.
    listRow(kDsA, 1000, "");
    serve({});
    CDataFileList files;
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    std::shared_ptr<NSError> error;
    EXPECT_EQ(forms->CheckEnterpriseLocalDSUpdate(kUpdateEnt, &files, &rows, &error), 1);
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(forms->ExistSameDownloadTasksForEnterpriseDataSourceUpdate(files).empty());
    CFormDataServices::setShared(nullptr);
}

}  // namespace
