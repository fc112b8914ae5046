/*
 * Tests the notice list data manager against a scripted enterprise server and the information
 * database copied from the bundle. The fixture makes the test enterprise current with a fresh
 * store. Each test opens a manager with a recorder as its delegate and scripts the server's notice
 * list. It then waits on the main run loop until the recorder holds enough calls, and checks the
 * shown list, paging, filters and read marks. Teardown stops any request and drains queued
 * main-loop work before the SQL helper is released.
 */
#include "CInfoNotiListDataManager.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "CBundleResource.h"
#include "CBusinessProtocols.h"
#include "CInfoLocalDataManager.h"
#include "CInfoMsgManager.h"
#include "DemoWire.h"
#include "InfoTestSupport.h"
#include "ManagerTestSupport.h"

namespace {

using namespace mgrtest;

// Set as the context's enterprise number; its folder holds the copied database that every test
// reads and some tests drop tables from.
constexpr int32_t kNotiListEnterprise = 77;
// Command the fixture answers with the notice list when the multi-user gateway flag is on, which
// is the fixture's default.
constexpr int16_t kNotiListGateway = 14084;
// Requests for this command are counted to tell whether a read mark sent a reply, at both the
// gateway and the enterprise.
constexpr int16_t kNotiListReply = 13943;
// Command that lists the notices when the multi-user gateway flag is off.
const int16_t kNotiListDataSource = CGetDataSource::kCommandID;

// A notice row as the server keeps it; `minute` orders them (larger is newer).
std::map<std::string, std::string> notiListRow(int n, int minute, std::string creator = "1001") {
    char when[32];
    // Hours come from minute / 60 and minutes from minute % 60, so 125 gives 02:05:00 and 500
    // gives 08:20:00; for the values used here the text sorts as the number does.
    std::snprintf(when, sizeof when, "2026-03-01 %02d:%02d:00", minute / 60, minute % 60);
    // The id comes from n, so rows stay distinct whatever their times; the creator defaults to
    // "1001", which the filter test tells apart from "7".
    return {{"id", infotest::rowId(n)},
            {"nodecode", "n"},
            {"title", "title " + std::to_string(n)},
            {"contents", "summary " + std::to_string(n)},
            {"usernumber", creator},
            {"createtime", when}};
}

// Records every delegate call and the thread it came on.
class NotiListRecorder : public CInfoNotiListDataManagerDelegate, public infotest::CallLog {
public:
    void infoNotiDataUpdate() override { note("update"); }
    void infoNotiDataAdd() override { note("add"); }
    void infoNotiDataFilterStateChange(bool filtering) override {
        note(filtering ? "filter on" : "filter off");
    }
    // A null error is noted as code 0; tests match either the whole text against a known code or
    // only its "error" prefix.
    void infoNotiDataError(const std::shared_ptr<NSError>& error) override {
        note("error " + std::to_string(error ? error->code() : 0));
    }
};

// Also notes when the progress view ends, which every load does.
class EndingNotiListRecorder : public NotiListRecorder {
public:
    // Only this optional callback is claimed, so only this subclass notes "end".
    bool respondsTo(Op op) const override { return op == Op::endProgressView; }
    void endProgressView(const Manager&) override { note("end"); }
};

class CInfoNotiListDataManagerTest : public ManagerTest {
protected:
    CInfoNotiListDataManagerTest() {
        // Drops any SQL helper a previous test left open, so the store opens the database copied
        // below.
        CInfoLocalDataManager::releaseSqlHelper();
        context()->setM_nEnterprisenumber(kNotiListEnterprise);
        context()->setM_bMultiUserGateway(true);
        const std::string ent = entFolder(kNotiListEnterprise);
        FileManager::createDirectory(ent + "/infodir", true);
        EXPECT_TRUE(CBundleResource::copyToFolder("information", "db", ent));
    }
    ~CInfoNotiListDataManagerTest() override {
        // The request is stopped and the manager dropped before the pending main-loop work runs,
        // so queued answers reach no live manager.
        if (manager) manager->terminateRequest(true);
        manager.reset();
        RunLoop::main().runPending();
        CInfoLocalDataManager::releaseSqlHelper();
    }

    void serve(const demo::wire::Rows& rows) {
        enterprise.script(kNotiListGateway, GatewayReply::ok(demo::wire::noticeListReply(rows)));
    }
    bool calls(size_t count) {
        ExternalWork peer;
        // The count is cumulative since the last clear, so calls(2) after one earlier call waits
        // for one more; false when the run loop gives up first.
        return RunLoop::main().runUntil([&] { return recorder->count() >= count; }, 600);
    }
    void open(bool needUpdate) {
        // needUpdate true asks the server; false shows what the store already holds.
        manager = CInfoNotiListDataManager::initWithDelegate(recorder, needUpdate);
    }
    void dropNoticeTable() {
        // The sqlite3 tool drops the notices table, so every later read or write of notices by the
        // store fails.
        const std::string command = "sqlite3 '" + entFolder(kNotiListEnterprise) +
                                    "/information.db' 'drop table infonotification'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        // Reads data(), the shown list a filter narrows, in shown order; paging tests use
        // allData() for every loaded row.
        for (const auto& item : manager->data()) out.push_back(*item->m_notiObj()->szTitle());
        return out;
    }

    // Tests that need "end" replace this before open, since the manager keeps the delegate it was
    // given there.
    std::shared_ptr<NotiListRecorder> recorder = std::make_shared<NotiListRecorder>();
    std::shared_ptr<CInfoNotiListDataManager> manager;
};

TEST_F(CInfoNotiListDataManagerTest, TheGatewayOrTheDataSourceListsTheNotices) {
    struct Case {
        bool gateway;
        int16_t command;
    };
    for (const Case& c : {Case{true, kNotiListGateway}, Case{false, kNotiListDataSource}}) {
        SCOPED_TRACE(c.gateway);
        context()->setM_bMultiUserGateway(c.gateway);
        // Both replies are scripted in both rounds, so the request count and the titles show which
        // command the flag made the manager send.
        serve({notiListRow(1, 60), notiListRow(2, 120)});
        enterprise.script(
            kNotiListDataSource,
            GatewayReply::ok(demo::wire::rowsReply({{{"id", infotest::rowId(3)},
                                                     {"title", "title 3"},
                                                     {"contents", "s"},
                                                     {"usernumber", "7"},
                                                     {"createtime", "2026-03-01 08:00:00"}}})));
        // Requests pile up across rounds, so the check is one more than before.
        const size_t before = enterprise.requestsFor(c.command).size();
        recorder->clear();
        open(true);
        ASSERT_TRUE(calls(1));
        EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"update"}));
        EXPECT_TRUE(recorder->allOnMain());
        EXPECT_EQ(enterprise.requestsFor(c.command).size(), before + 1);
        // The gateway list is newest first: row 2 at minute 120 precedes row 1 at minute 60.
        EXPECT_EQ(titles(), c.gateway ? (std::vector<std::string>{"title 2", "title 1"})
                                      : (std::vector<std::string>{"title 3"}));
        // Stopped before the next round opens another manager, so a late answer cannot land in the
        // next round.
        manager->terminateRequest(true);
    }
}

TEST_F(CInfoNotiListDataManagerTest, ExactlyOneHundredCachedNoticesReportNoMore) {
    demo::wire::Rows rows;
    for (int n = 1; n <= 100; ++n) rows.push_back(notiListRow(n, n));
    serve(rows);
    open(true);
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(manager->data().size(), 100u);
    // A full first page of 100 with nothing older stored is not taken as more to come, and
    // getMoreData starts no load.
    EXPECT_FALSE(manager->hasMoreData());
    EXPECT_FALSE(manager->getMoreData());
}

TEST_F(CInfoNotiListDataManagerTest, PagesComeFromTheCacheAfterAServerLoad) {
    demo::wire::Rows rows;
    // Rows 100 and 200 get minute 500, newer than the rest, so newest-first order differs from id
    // order and two rows share a time; the id set below shows paging neither repeats nor drops a
    // row.
    for (int n = 1; n <= 230; ++n) rows.push_back(notiListRow(n, n % 100 == 0 ? 500 : n));
    serve(rows);
    open(true);
    ASSERT_TRUE(calls(1));
    EXPECT_TRUE(manager->hasMoreData());
    ASSERT_TRUE(manager->getMoreData());
    // Later pages are read from the store the server load filled: 100, then 100, then 30.
    ASSERT_TRUE(calls(2));
    ASSERT_TRUE(manager->getMoreData());
    ASSERT_TRUE(calls(3));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"update", "add", "add"}));
    std::set<std::string> ids;
    for (const auto& item : manager->allData())
        ids.insert(CGUID::GUIDStringWithGUIDBytes(item->m_notiObj()->infonotiid()));
    EXPECT_EQ(ids.size(), 230u);
    EXPECT_FALSE(manager->hasMoreData());
    EXPECT_EQ(manager->allData().size(), 230u);
}

// A page the cache cannot read is no proof that nothing older is left: the footer finishes its
// load and may ask again.
TEST_F(CInfoNotiListDataManagerTest, APageTheCacheCannotReadLeavesMoreToPage) {
    demo::wire::Rows rows;
    for (int n = 1; n <= 130; ++n) rows.push_back(notiListRow(n, n));
    serve(rows);
    open(true);
    ASSERT_TRUE(calls(1));
    ASSERT_TRUE(manager->hasMoreData());
    // After the first page of 100 from 130 rows the notices table goes, so the next page's read
    // fails.
    dropNoticeTable();
    ASSERT_TRUE(manager->getMoreData());
    ASSERT_TRUE(calls(2));
    // The failed page still answers "add", letting the footer finish its load.
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"update", "add"}));
    EXPECT_EQ(manager->allData().size(), 100u);
    // Only the first page is kept and more is still reported, so a later getMoreData may try
    // again.
    EXPECT_TRUE(manager->hasMoreData());
}

// A cache that cannot be read answers a failure, not an empty list, with a text for the
// screen.
TEST_F(CInfoNotiListDataManagerTest, ACacheThatCannotBeReadIsAFailure) {
    recorder = std::make_shared<EndingNotiListRecorder>();
    dropNoticeTable();
    open(false);
    // open(false) reads only the store; the two calls are the error and then "end".
    ASSERT_TRUE(calls(2));
    RunLoop::main().runPending();
    EXPECT_EQ(recorder->calls(),
              (std::vector<std::string>{
                  "error " + std::to_string(CInfoNotiListDataManager::kLoadFailedCode), "end"}));
    // Answered on the store's worker thread.
    auto answer = std::make_shared<std::atomic<int32_t>>(-1);
    manager->GetInfoNotiDataFromLocalAsyncComplete(
        [answer](int32_t result, CInfoNotiList, std::shared_ptr<NSError>) { *answer = result; });
    ExternalWork peer;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return *answer != -1; }, 600));
    EXPECT_EQ(*answer, 0);
}

TEST_F(CInfoNotiListDataManagerTest, FiltersReplaceEachOtherAndAReloadEndsThem) {
    // Rows 1 and 3 are by creator "7", row 2 by the default "1001".
    serve({notiListRow(1, 1, "7"), notiListRow(2, 2), notiListRow(3, 3, "7")});
    open(true);
    ASSERT_TRUE(calls(1));
    recorder->clear();
    // Picking the all condition while no filter is on makes no delegate call.
    manager->filterWithCondition("全部");
    EXPECT_TRUE(recorder->calls().empty()) << "nothing to end";

    // Row 0 is the newest notice, title 3; it becomes the only read one.
    manager->readStateChangeAtRow(0, true);  // title 3
    manager->filterWithString("title 1");
    EXPECT_EQ(titles(), (std::vector<std::string>{"title 1"}));
    // Each condition replaces the search rather than narrowing it: the read condition gives title
    // 3 though the search was for title 1.
    manager->filterWithCondition("已阅读");
    EXPECT_EQ(titles(), (std::vector<std::string>{"title 3"}));
    manager->filterWithCondition("未阅读");
    EXPECT_EQ(titles(), (std::vector<std::string>{"title 2", "title 1"}));
    manager->filterWithCondition("7");
    EXPECT_EQ(titles(), (std::vector<std::string>{"title 3", "title 1"}));
    manager->filterWithCondition("nobody");
    EXPECT_TRUE(titles().empty());
    // Only the first filter reports "filter on"; each later switch reports just "update".
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"filter on", "update", "update",
                                                           "update", "update", "update"}));
    recorder->clear();
    // A reload ends the filter: "filter off" comes before the new list's "update".
    manager->reloadData();
    ASSERT_TRUE(calls(2));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"filter off", "update"}));
    EXPECT_EQ(titles().size(), 3u);
    EXPECT_TRUE(recorder->allOnMain());
}

TEST_F(CInfoNotiListDataManagerTest, AReadMarkRepliesOnlyForPushedNotices) {
    serve({notiListRow(1, 1), notiListRow(2, 2)});
    open(true);
    ASSERT_TRUE(calls(1));
    // Notice 2 came by push as well: it carries its message id.
    auto store = manager->localDataManager();
    // data()[0] is the newest, notice 2; a message id marks it as having come by push.
    auto pushed = manager->data()[0];
    const _GUID messageId = CGUID::GUIDBytesWithGUIDString("11111111-2222-3333-4444-555555555555");
    pushed->setM_szMessageId(CGUID::GUIDStringWithGUIDBytes(messageId));

    std::vector<std::string> reads;
    NotificationCenter::defaultCenter().addObserver(
        this,
        [&](const Notification& n) {
            // The vector is checked right after the marks with no run loop between, so the
            // notifications must be posted within readStateChangeAtRow.
            reads.push_back(*n.userInfo.get(infonotice::kNotiIdKey).string());
        },
        infonotice::kNotiReadStateUpdate);
    // Row 1 is notice 1, known only from the server: it posts the notification but sends no reply.
    manager->readStateChangeAtRow(1, true);  // server-only notice: no reply
    manager->readStateChangeAtRow(0, true);
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(reads, (std::vector<std::string>{infotest::rowId(1), infotest::rowId(2)}));
    {
        ExternalWork peer;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                return gateway.requestsFor(kNotiListReply).size() +
                           enterprise.requestsFor(kNotiListReply).size() >=
                       1;
            },
            600));
    }
    // A second more lets any extra reply show up, so exactly one proves notice 1 sent none.
    RunLoop::main().runFor(1);
    auto replies = gateway.requestsFor(kNotiListReply);
    auto more = enterprise.requestsFor(kNotiListReply);
    replies.insert(replies.end(), more.begin(), more.end());
    ASSERT_EQ(replies.size(), 1u);

    Answer<bool, CInfoNotiList> stored;
    store->getInfoNotiListAsyncComplete(stored.block());
    ASSERT_TRUE(stored.wait());
    // Both marks reached the store, pushed or not.
    for (const auto& item : stored.get<1>()) EXPECT_TRUE(item->m_bReaded());
}

TEST_F(CInfoNotiListDataManagerTest, APushedNoticeAlreadyListedMovesToTheTop) {
    serve({notiListRow(1, 1), notiListRow(2, 2), notiListRow(3, 3)});
    open(true);
    ASSERT_TRUE(calls(1));
    auto again = std::make_shared<CInfoNotiSummaryData>();
    again->m_notiObj()->setInfonotiid(CGUID::GUIDBytesWithGUIDString(infotest::rowId(1)));
    again->m_notiObj()->setSzTitle("title 1 again");
    uint32_t index = 0;
    // removeData matches by id and reports index 2, the oldest in the list 3, 2, 1; insertData
    // then puts it at the top.
    manager->removeData(again, [&](uint32_t i) { index = i; });
    EXPECT_EQ(index, 2u);
    manager->insertData(again);
    EXPECT_EQ(titles(), (std::vector<std::string>{"title 1 again", "title 3", "title 2"}));

    auto unknown = std::make_shared<CInfoNotiSummaryData>();
    // An item whose id matches no row reports kNotFound.
    manager->removeData(unknown, [&](uint32_t i) { index = i; });
    EXPECT_EQ(index, CInfoNotiListDataManager::kNotFound);
}

TEST_F(CInfoNotiListDataManagerTest, AServerFailureKeepsTheListAndReportsTheError) {
    serve({notiListRow(1, 1)});
    open(true);
    ASSERT_TRUE(calls(1));
    enterprise.script(kNotiListGateway, GatewayReply::error(20001, "busy"));
    recorder->clear();
    manager->reloadData();
    ASSERT_TRUE(calls(1));
    ASSERT_EQ(recorder->calls().size(), 1u);
    // A prefix check: the error's code is not pinned.
    EXPECT_EQ(recorder->calls()[0].rfind("error", 0), 0u);
    EXPECT_EQ(titles(), (std::vector<std::string>{"title 1"}));
}

// A list the store cannot keep leaves the shown list as it was and tells the user nothing:
// the failure carries no error of the server's.
TEST_F(CInfoNotiListDataManagerTest, AListTheStoreCannotKeepChangesNothingQuietly) {
    recorder = std::make_shared<EndingNotiListRecorder>();
    serve({notiListRow(1, 1)});
    open(true);
    ASSERT_TRUE(calls(2));
    const std::string command = "sqlite3 '" + entFolder(kNotiListEnterprise) +
                                "/information.db' 'drop table infonotification'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The reload's two rows cannot be written with the table gone.
    serve({notiListRow(1, 1), notiListRow(2, 2)});
    recorder->clear();
    manager->reloadData();
    ASSERT_TRUE(calls(1));
    RunLoop::main().runPending();
    // Only "end" comes: no error and no "update".
    EXPECT_EQ(recorder->calls(), std::vector<std::string>{"end"});
    EXPECT_EQ(titles(), (std::vector<std::string>{"title 1"}));
}

TEST_F(CInfoNotiListDataManagerTest, WithoutNeedUpdateTheCacheIsShown) {
    serve({notiListRow(1, 1), notiListRow(2, 2)});
    open(true);
    ASSERT_TRUE(calls(1));
    manager->terminateRequest(true);
    const size_t requests = enterprise.requestsFor(kNotiListGateway).size();
    recorder->clear();
    open(false);
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(titles(), (std::vector<std::string>{"title 2", "title 1"}));
    // The second manager sends no new gateway request and shows the stored rows newest first.
    EXPECT_EQ(enterprise.requestsFor(kNotiListGateway).size(), requests);
}

}  // namespace
