// Control and sheet queries against the loopback enterprise server and real local tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CBusinessMessageManager.h"
#include "CBusinessProtocols.h"
#include "CDataSourceHelper.h"
#include "CProtocolStream.h"
#include "CRichTextCtrlQuery.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextParse.h"
#include "CRichTextSheetQuery.h"
#include "ConsoleLog.h"
#include "DatabaseFile.h"
#include "Dispatch.h"
#include "ManagerTestSupport.h"

namespace {

using namespace mgrtest;
using GR = GatewayResultCode;
using QueryRows = std::vector<std::vector<std::pair<std::string, std::string>>>;
using QueryItems = std::vector<std::pair<std::string, std::string>>;

// Enterprise number for every query and table in these tests; its folder holds cleards.db, which
// db() opens and the fixture's constructor creates.
constexpr int32_t kQueryEnt = 31;
// Command id the loopback server is scripted for, and under which sent() finds the recorded
// requests.
constexpr int16_t kQueryCommand = CGetDataSource::kCommandID;

// A data-source reply holding these rows.
Data queryReply(const QueryRows& rows) {
    // An empty row list still gives a well-formed reply with no rows; servePages uses that as its
    // answer for unknown page indexes.
    return mgrtest::rowsReplyOf(rows);
}

// n rows "id" = first, first + 1, ...
QueryRows numbered(int first, int n) {
    QueryRows rows;
    // For example, numbered(21, 20) gives ids "21" to "40", each with name "r", so a test can tell
    // from the ids which page a row came from.
    for (int i = 0; i < n; ++i) rows.push_back({{"id", std::to_string(first + i)}, {"name", "r"}});
    return rows;
}

// What one data-source request carried: the data source id and the input items, kept in the order
// they were written.
struct QuerySent {
    std::string dsid;
    QueryItems input;
    std::string item(const std::string& code) const {
        for (const auto& [c, v] : input) {
            if (c == code) return v;
        }
        return "<none>";
    }
};

// Reads the item list in the writer's layout: a count, then for each item a byte, an i32 and a
// length-prefixed body holding an i32, the code and the value. Skipping any field shifts every
// later read.
QueryItems queryItemsOf(FrameReader& in) {
    QueryItems items;
    const int32_t count = in.i32();
    if (count <= 0) {
        // With a zero or negative count one byte still follows and is consumed, so the reader ends
        // where the writer stopped.
        in.u8();
        return items;
    }
    for (int32_t i = 0; i < count; ++i) {
        in.u8();
        in.i32();
        // The i32 just read is the body's length; reading the body into its own reader keeps a
        // short item from running into the next one.
        const Data body = in.raw(static_cast<size_t>(in.i32()));
        FrameReader item(body);
        item.i32();
        // The code is read into a local first because the evaluation order of emplace_back's
        // arguments is unspecified, so two string() calls in one call could swap code and value.
        std::string code = item.string();
        items.emplace_back(code, item.string());
    }
    return items;
}

// Skips the request header (guid, i32, guid, byte, i32), then reads the length-prefixed input: the
// dsid string followed by the items.
QuerySent querySentOf(const GatewayRequest& request) {
    QuerySent sent;
    FrameReader in = request.bodyReader();
    in.guid();
    in.i32();
    in.guid();
    in.u8();
    in.i32();
    const Data body = in.raw(static_cast<size_t>(in.i32()));
    FrameReader input(body);
    sent.dsid = input.string();
    sent.input = queryItemsOf(input);
    return sent;
}

// Source d1 reads table visits with area as input; d2 reads stores. View v1 over d1 joins d2 on
// d2's id matching d1's id and shows city as "s.city". Elements e1 and e3 carry q="1" and the
// sheet tests send them as conditions; e2 lacks it and is never sent.
const char* const kQueryForm = R"(<f t="Visits" ds="d1" q="1">
  <data>
    <ds i="d1" c="Visits" tb="visits" op="2">
      <p n="area" io="i"/>
      <p n="id" io="o"/>
      <p n="name" io="o"/>
    </ds>
    <ds i="d2" c="Stores" tb="stores" op="2">
      <p n="id" io="o"/>
      <p n="city" io="o"/>
    </ds>
  </data>
  <view i="v1" ds="d1"><s ds="d2" did="id" pro="s" ti="city;" sid="d1:id"/></view>
  <e i="e1" k="area" c="Area" vi="1" q="1"/>
  <e i="e2" k="note" c="Note" vi="1"/>
  <e i="e3" k="city" c="City" vi="1" q="1"/>
</f>)";

// Each test gets a freshly parsed page and a new screen manager, and the enterprise's data sources
// are destroyed first, so a table count starts from what the test itself stored.
class RichTextQueryTest : public ManagerTest {
protected:
    RichTextQueryTest() {
        std::filesystem::create_directories(entFolder(kQueryEnt));
        CDataSourceHelper::DestoryDataSource(kQueryEnt);
        CRichTextParse parser;
        page = parser.Parse(kQueryForm, nullptr);
        screen = std::make_shared<CBusinessMessageManager>();
    }

    // Sets the query order on the page's own source object, so the change also holds for later
    // queries that name the id on the page. The id must be one the page defines.
    std::shared_ptr<CDataSource> ds(const std::string& id, int op) {
        auto source = page->FindDS(id);
        source->setM_nOp(op);
        return source;
    }
    // Each call attaches a new query to the screen; once the screen is closed the result is null,
    // as AClosedScreenStopsTheQuery checks.
    std::shared_ptr<CRichTextCtrlQuery> ctrlQuery() {
        return CDataOperationManager::initWithDataOperationManagerDelegate<CRichTextCtrlQuery>(
            {}, screen);
    }
    std::shared_ptr<CRichTextSheetQuery> sheetQuery() {
        return CDataOperationManager::initWithDataOperationManagerDelegate<CRichTextSheetQuery>(
            {}, screen);
    }
    // The server answers each page index from the table (other indexes: no rows).
    void servePages(std::map<std::string, GatewayReply> pages) {
        enterprise.clearScript();
        enterprise.script(kQueryCommand, [pages](const GatewayRequest& request) {
            const auto found = pages.find(querySentOf(request).item("pageindex"));
            return found == pages.end() ? GatewayReply::ok(queryReply({})) : found->second;
        });
    }
    // Every request gets this same reply until the script is changed.
    void serve(GatewayReply reply) {
        enterprise.clearScript();
        enterprise.script(kQueryCommand, std::move(reply));
    }
    // Decodes every recorded request for the query command, oldest first, so back() is the latest.
    std::vector<QuerySent> sent() const {
        std::vector<QuerySent> out;
        for (const auto& request : enterprise.requestsFor(kQueryCommand))
            out.push_back(querySentOf(request));
        return out;
    }
    DatabaseFile db() const { return {entFolder(kQueryEnt) + "/cleards.db"}; }
    // A local table for a data source of the page, holding these rows.
    void local(const std::string& id, const QueryRows& rows) {
        CDataSourceHelper helper(kQueryEnt, page->FindDS(id));
        auto out = CDataSourceMessageOutputObj::initWithArray();
        for (const auto& row : rows) {
            ObjectArray<CDictionaryObj> cells;
            for (const auto& [c, v] : row) cells.push_back(CDictionaryObj::InitWithItemcode(c, v));
            out->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
        }
        ASSERT_EQ(
            helper.UpdateDataSourceFromOtherDataSource(out, 0, nullptr, nullptr, page->FindDS(id)),
            kDSSuccess);
    }
    static size_t count(const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
        // Null output or a null row array counts as zero, so tests can count after a query that
        // failed or handed out nothing.
        return output && output->arOutput() ? output->arOutput()->size() : 0;
    }
    static std::string cell(const std::shared_ptr<CDataSourceMessageOutputObj>& output, size_t row,
                            const std::string& code) {
        for (const auto& c : *(*output->arOutput())[row]->arRow()) {
            if (c->szItemcode() == code) return c->szItemname().value_or("");
        }
        return "<none>";
    }
    static std::shared_ptr<CQueueDictionary> keys(const QueryItems& items) {
        // Conditions keep their insertion order, and the tests expect that same order in the
        // request.
        auto list = std::make_shared<CQueueDictionary>(kvPairClass<CDataSourceIOParam>());
        for (const auto& [k, v] : items) list->addKey(Value(k), Value(v));
        return list;
    }

    std::shared_ptr<CRichTextFrameAtt> page;
    std::shared_ptr<CBusinessMessageManager> screen;
};

TEST_F(RichTextQueryTest, PagesAreReadWhileTheyComeBackFull) {
    // Pages 1 and 2 are full (20 rows each for pagesize 20), while page 3 has only 7, so paging
    // stops after three requests: 20 + 20 + 7 = 47 rows, the last with id "47".
    servePages({{"1", GatewayReply::ok(queryReply(numbered(1, 20)))},
                {"2", GatewayReply::ok(queryReply(numbered(21, 20)))},
                {"3", GatewayReply::ok(queryReply(numbered(41, 7)))}});
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    CRichTextCtrlQuery::ErrorPtr error;
    EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, keys({{"area", "east"}, {"pagesize", "20"}}),
                                     ds("d1", 1), output, &error),
              1);
    ASSERT_EQ(count(output), 47u);
    EXPECT_EQ(cell(output, 46, "id"), "47");
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].dsid, "d1");
        // "pageindex" is added after the given items and "usernumber" last, with the index
        // counting 1, 2, 3.
        EXPECT_EQ(requests[i].input, (QueryItems{{"area", "east"},
                                                 {"pagesize", "20"},
                                                 {"pageindex", std::to_string(i + 1)},
                                                 {"usernumber", kUserText}}));
    }
    // Order 1 stored the rows.
    EXPECT_EQ(db().query("select count(*) from visits"), (std::vector<std::string>{"47"}));
}

TEST_F(RichTextQueryTest, ThePageIndexStartsAtOneUnlessAPositiveOneIsGiven) {
    serve(GatewayReply::ok(queryReply(numbered(1, 3))));
    // Empty, absent, zero, negative and non-numeric indexes all start at "1"; only "3" is kept.
    // The 3-row reply is short of pagesize 10, so each case sends one request.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"0", "1"}, {"", "1"}, {std::nullopt, "1"}, {"-2", "1"}, {"x", "1"}, {"3", "3"}};
    for (const auto& [given, first] : cases) {
        SCOPED_TRACE(given.value_or("<absent>"));
        QueryItems items{{"pagesize", "10"}};
        // The index is put first here, yet the expected request has it after "pagesize": the query
        // moves it.
        if (given) items.insert(items.begin(), {"pageindex", *given});
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, keys(items), ds("d1", 1), output, nullptr), 1);
        const auto last = sent().back();
        EXPECT_EQ(
            last.input,
            (QueryItems{{"pagesize", "10"}, {"pageindex", first}, {"usernumber", kUserText}}));
    }
    // Without conditions only the user's number goes; without "pagesize" the items go as they
    // are, "pageindex" included.
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    // An empty condition list still gets the user's number.
    ctrlQuery()->CtrlQuery(kQueryEnt, keys({}), ds("d1", 1), output, nullptr);
    EXPECT_EQ(sent().back().input, (QueryItems{{"usernumber", kUserText}}));
    ctrlQuery()->CtrlQuery(kQueryEnt, keys({{"pageindex", "4"}, {"a", "b"}}), ds("d1", 1), output,
                           nullptr);
    EXPECT_EQ(sent().back().input,
              (QueryItems{{"pageindex", "4"}, {"a", "b"}, {"usernumber", kUserText}}));
}

TEST_F(RichTextQueryTest, AServerThatIgnoresThePageIndexCannotKeepThePagingGoing) {
    // The same full page whatever the index: the repeat is not appended and ends the paging.
    serve(GatewayReply::ok(queryReply(numbered(1, 5))));
    ConsoleCapture console;
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    // 2 + 2 is order 4. Page 2 returns the same five rows as page 1, so only five rows are kept
    // and exactly two requests go out.
    EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, keys({{"pagesize", "5"}}), ds("d1", 2 + 2), output,
                                     nullptr),
              1);
    EXPECT_EQ(count(output), 5u);
    EXPECT_EQ(sent().size(), 2u);
    EXPECT_EQ(console.count("data source d1: page 2 repeats the previous page"), 1u);

    // Ever new full pages end at the cap.
    enterprise.clearScript();
    // The cap run sends a thousand requests; the count below comes from requestCount rather than
    // from sent().
    enterprise.setRequestLogLimit(0);
    enterprise.script(kQueryCommand, [](const GatewayRequest& request) {
        // Each page has one row whose id is its own index, so no page repeats and, with pagesize
        // 1, every page is full. Only kMaxPages stops the paging, with one row per page.
        const int index = std::stoi(querySentOf(request).item("pageindex"));
        return GatewayReply::ok(queryReply(numbered(index, 1)));
    });
    const size_t before = enterprise.requestCount();
    EXPECT_EQ(
        ctrlQuery()->CtrlQuery(kQueryEnt, keys({{"pagesize", "1"}}), ds("d1", 4), output, nullptr),
        1);
    EXPECT_EQ(count(output), static_cast<size_t>(CRichTextCtrlQuery::kMaxPages));
    EXPECT_EQ(enterprise.requestCount() - before,
              static_cast<size_t>(CRichTextCtrlQuery::kMaxPages));
    EXPECT_EQ(console.count("data source d1: paging stopped after 1000 pages"), 1u);
}

TEST_F(RichTextQueryTest, AFailingPageEndsThePagingWithItsCode) {
    // Page 1 is full (2 rows for pagesize 2), so page 2 is asked for; its error code becomes
    // kServerError and its message becomes the error's domain.
    servePages({{"1", GatewayReply::ok(queryReply(numbered(1, 2)))},
                {"2", GatewayReply::error(-3, "page refused")}});
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    CRichTextCtrlQuery::ErrorPtr error;
    EXPECT_EQ(
        ctrlQuery()->CtrlQuery(kQueryEnt, keys({{"pagesize", "2"}}), ds("d1", 1), output, &error),
        GR::kServerError);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "page refused");
    EXPECT_EQ(sent().size(), 2u);
    // Order 1 stores only a successful answer.
    EXPECT_TRUE(db().query("select name from sqlite_master where name='visits'").empty());

    // A reply too short to read.
    serve(GatewayReply::ok(Data{1, 2}));
    EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, keys({}), ds("d1", 1), output, &error),
              GR::kReadFailed);
}

TEST_F(RichTextQueryTest, TheQueryOrderChoosesBetweenServerAndLocalTable) {
    // One query order per case: whether the table starts with one local row, what the server
    // answers, and the expected result, request count, ids handed out and table count afterwards.
    struct Case {
        const char* name;
        int op;
        bool localRows;
        QueryRows server;
        int answer;
        size_t requests;
        std::vector<std::string> ids;  // the rows handed out
        std::string tableAfter;        // rows of the local table afterwards ("-": none)
    };
    const std::vector<Case> cases = {
        {"4: server rows are stored", 4, true, numbered(7, 2), 1, 1, {"7", "8"}, "2"},
        {"4: no server rows reads the table", 4, true, {}, 1, 1, {"1"}, "1"},
        {"1: no server rows still answers 1", 1, false, {}, 1, 1, {}, "0"},
        {"1: server rows replace the table", 1, true, numbered(5, 3), 1, 1, {"5", "6", "7"}, "3"},
        {"3: local rows, no request", 3, true, numbered(9, 1), 1, 0, {"1"}, "1"},
        {"3: no local rows asks the server", 3, false, numbered(9, 1), 1, 1, {"9"}, "1"},
        {"2: the table only", 2, true, numbered(9, 1), 1, 0, {"1"}, "1"},
        {"5: no query", 5, true, numbered(9, 1), -1, 0, {}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the table makes each case start either with no table or with exactly the one
        // local row.
        CDataSourceHelper(kQueryEnt, page->FindDS("d1")).DropTable("visits");
        if (c.localRows) local("d1", {{{"area", "east"}, {"id", "1"}, {"name", "n"}}});
        serve(GatewayReply::ok(queryReply(c.server)));
        // Requests pile up across cases, so each case checks only the difference from this count.
        const size_t before = sent().size();
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, keys({}), ds("d1", c.op), output, nullptr),
                  c.answer);
        EXPECT_EQ(sent().size() - before, c.requests);
        std::vector<std::string> ids;
        for (size_t i = 0; i < count(output); ++i) ids.push_back(cell(output, i, "id"));
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(db().query("select count(*) from visits"),
                  (std::vector<std::string>{c.tableAfter}));
    }
}

TEST_F(RichTextQueryTest, OfflineTheServerIsNotAskedAndTheTableAnswers) {
    local("d1", {{{"area", "east"}, {"id", "1"}, {"name", "n"}}});
    // Offline, order 1 answers kOffline with no rows, while orders 3 and 4 read the stored row; no
    // request reaches the server.
    context()->setM_bIsoffline(true);
    const std::vector<std::pair<int, int>> cases = {{1, GR::kOffline}, {3, 1}, {4, 1}};
    for (const auto& [op, answer] : cases) {
        SCOPED_TRACE(op);
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, keys({}), ds("d1", op), output, nullptr),
                  answer);
        EXPECT_EQ(count(output), op == 1 ? 0u : 1u);
    }
    EXPECT_EQ(enterprise.requestCount(), 0u);
}

TEST_F(RichTextQueryTest, ThePagesControlValuesAreTheConditionsAndTheUserNumberComesLast) {
    // The apostrophe in the value goes through unchanged.
    page->SetValueFromKey("area", "it's east");
    serve(GatewayReply::ok(queryReply(numbered(1, 1))));
    // Sets order 1 on the page's own d1, which the query by id below then uses.
    ds("d1", 1);
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    // The callback adds "pagesize" to the page-built conditions before the query appends
    // "pageindex" and "usernumber".
    EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, "d1", page, output,
                                     [](const std::shared_ptr<CQueueDictionary>& ikv) {
                                         ikv->addKey(Value("pagesize"), Value("20"));
                                     }),
              1);
    EXPECT_EQ(sent().back().input, (QueryItems{{"area", "it's east"},
                                               {"pagesize", "20"},
                                               {"pageindex", "1"},
                                               {"usernumber", kUserText}}));
    // An id the page does not know.
    EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, "nope", page, output), 0);
    EXPECT_FALSE(output);
}

TEST_F(RichTextQueryTest, AViewJoinsItsSourcesEachInItsOwnOrder) {
    page->SetValueFromKey("area", "east");
    // d1 keeps the form's order 2, so its two rows come from the table alone; d2 is the only
    // source that asks the server.
    local("d1", {{{"area", "east"}, {"id", "1"}, {"name", "A"}},
                 {{"area", "east"}, {"id", "2"}, {"name", "B"}}});
    // The member's rows come from the server (order 1) and are stored.
    ds("d2", 1);
    serve(GatewayReply::ok(queryReply({{{"id", "2"}, {"city", "Suzhou"}}})));
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    EXPECT_EQ(ctrlQuery()->CtrlQuery(kQueryEnt, "v1", page, output), 1);
    ASSERT_EQ(count(output), 2u);
    // Row 1 has no matching store, so its joined city is empty; row 2's id "2" matches the
    // server's store.
    EXPECT_EQ(cell(output, 0, "s.city"), "");
    EXPECT_EQ(cell(output, 1, "s.city"), "Suzhou");
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(db().query("select city from stores"), (std::vector<std::string>{"Suzhou"}));

    // The sheet query reads the same view with its sources queried without the page.
    output.reset();
    CRichTextSheetQuery::ErrorPtr error;
    EXPECT_EQ(sheetQuery()->SheetQuery(kQueryEnt, page->FindDS("v1"), page, output, &error), 1);
    ASSERT_EQ(count(output), 2u);
    EXPECT_EQ(cell(output, 1, "s.city"), "Suzhou");
    // The sheet asks for d2 with the user's number alone, so none of the page's control values
    // reach it.
    EXPECT_EQ(sent().back().input, (QueryItems{{"usernumber", kUserText}}));
}

TEST_F(RichTextQueryTest, AClosedScreenStopsTheQuery) {
    auto query = ctrlQuery();
    // Closing before the query runs: the query answers 0, hands out nothing and sends nothing, and
    // SheetQueryWithManager on the closed screen gives kNotCompleted.
    screen->terminateRequest(true);
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    EXPECT_EQ(query->CtrlQuery(kQueryEnt, keys({}), ds("d1", 1), output, nullptr), 0);
    EXPECT_FALSE(output);
    EXPECT_EQ(enterprise.requestCount(), 0u);
    EXPECT_FALSE(ctrlQuery()) << "a closed screen attaches no new query";
    EXPECT_EQ(
        CRichTextSheetQuery::SheetQueryWithManager(kQueryEnt, ds("d1", 1), page, screen, output),
        GR::kNotCompleted);
}

TEST_F(RichTextQueryTest, ClosingTheScreenMidPagingDropsTheRows) {
    servePages({{"1", GatewayReply::ok(queryReply(numbered(1, 2)))},
                {"2", GatewayReply::ok(queryReply(numbered(3, 2))).held()}});
    auto query = ctrlQuery();
    auto datasource = ds("d1", 1);
    Answer<int, std::shared_ptr<CDataSourceMessageOutputObj>> done;
    auto block = done.block();
    // The query runs on the global queue so that this thread can close the screen while page 2 is
    // still held.
    DispatchQueue::global()->async([query, datasource, block] {
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        int result =
            query->CtrlQuery(kQueryEnt, keys({{"pagesize", "2"}}), datasource, output, nullptr);
        block(result, output);
    });
    // Waits until the page 2 request is held, so the close falls in the middle of the paging.
    ASSERT_TRUE(enterprise.waitForHeld(1));
    screen->terminateRequestAsyncComplete();
    ASSERT_TRUE(done.wait());
    // The query gives kNotCompleted and no rows, and page 1's rows are never stored: the visits
    // table does not exist.
    EXPECT_EQ(done.get<0>(), GR::kNotCompleted);
    EXPECT_FALSE(done.get<1>());
    enterprise.release();
    EXPECT_TRUE(db().query("select name from sqlite_master where name='visits'").empty());
}

TEST_F(RichTextQueryTest, QueriesRunOnWorkerThreadsWhileTheMainLoopRuns) {
    page->SetValueFromKey("area", "east");
    local("d1", {{{"area", "east"}, {"id", "1"}, {"name", "A"}},
                 {{"area", "east"}, {"id", "2"}, {"name", "B"}}});
    local("d2", {{{"id", "2"}, {"city", "Suzhou"}}});
    // The server answers without rows: order 4 then reads the tables, and nothing is written.
    serve(GatewayReply::ok(queryReply({})));
    auto d1 = ds("d1", 4);
    ds("d2", 2);
    using Done = Answer<int, size_t>;
    std::vector<Done> answers(6);
    // Six jobs, three kinds by i % 3: d1 by id (order 4, server empty, so the table's 2 rows),
    // view v1 (2 rows), and a sheet query on d1, where order 4 takes the empty server answer as it
    // is and gives 0 rows.
    for (size_t i = 0; i < answers.size(); ++i) {
        auto block = answers[i].block();
        auto query = ctrlQuery();
        auto sheet = sheetQuery();
        // Each job gets its own shared pointers to the page, query and sheet, so they live as long
        // as the job.
        auto shared = page;
        DispatchQueue::global()->async([i, block, query, sheet, shared, d1] {
            std::shared_ptr<CDataSourceMessageOutputObj> output;
            int result;
            if (i % 3 == 0) {
                result = query->CtrlQuery(kQueryEnt, "d1", shared, output);
            } else if (i % 3 == 1) {
                result = query->CtrlQuery(kQueryEnt, "v1", shared, output);
            } else {
                CRichTextSheetQuery::ErrorPtr error;
                result = sheet->SheetQuery(kQueryEnt, d1, shared, output, &error);
            }
            block(result, count(output));
        });
    }
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(answers[i].wait());
        EXPECT_EQ(answers[i].get<0>(), 1);
        EXPECT_EQ(answers[i].get<1>(), i % 3 == 2 ? 0u : 2u);
        // Each answer must have been produced on a worker thread, not on the test's thread.
        EXPECT_NE(answers[i].thread(), std::this_thread::get_id());
    }
}

// ---- Sheet queries ----

TEST_F(RichTextQueryTest, TheSheetSendsItsConditionControlsInPageOrder) {
    // "note" has no q attribute, so it is not sent. The sheet puts "usernumber" first, then area
    // and city in page order, and order 1 stores the two server rows.
    page->SetValueFromKey("area", "east");
    page->SetValueFromKey("note", "not a condition");
    page->SetValueFromKey("city", "Wu'xi");
    serve(GatewayReply::ok(queryReply(numbered(1, 2))));
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    CRichTextSheetQuery::ErrorPtr error;
    EXPECT_EQ(sheetQuery()->SheetQuery(kQueryEnt, ds("d1", 1), page, output, &error), 1);
    EXPECT_EQ(count(output), 2u);
    EXPECT_EQ(sent().back().input,
              (QueryItems{{"usernumber", kUserText}, {"area", "east"}, {"city", "Wu'xi"}}));
    EXPECT_EQ(db().query("select count(*) from visits"), (std::vector<std::string>{"2"}));
}

// The same two local rows ("east" and "west") for every case, with area set to "east". Orders 3
// and 2 hand out only the matching row, so 1 row each, while orders 5 and 0 answer 0. An empty
// server answer under order 4 gives 0 rows, unlike the control query.
TEST_F(RichTextQueryTest, TheSheetsQueryOrder) {
    struct Case {
        const char* name;
        int op;
        QueryRows server;
        int answer;
        size_t requests;
        size_t rows;
    };
    const std::vector<Case> cases = {
        {"4: a server answer without rows is the answer", 4, {}, 1, 1, 0},
        {"4: server rows", 4, numbered(5, 2), 1, 1, 2},
        {"3: local rows never ask the server", 3, numbered(5, 2), 1, 0, 1},
        {"2: local", 2, numbered(5, 2), 1, 0, 1},
        {"1: server", 1, numbered(5, 3), 1, 1, 3},
        {"5: nothing", 5, numbered(5, 2), 0, 0, 0},
        {"0: nothing", 0, numbered(5, 2), 0, 0, 0},
    };
    page->SetValueFromKey("area", "east");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping and refilling the table gives every case the same two starting rows.
        CDataSourceHelper(kQueryEnt, page->FindDS("d1")).DropTable("visits");
        local("d1", {{{"area", "east"}, {"id", "1"}, {"name", "n"}},
                     {{"area", "west"}, {"id", "2"}, {"name", "w"}}});
        serve(GatewayReply::ok(queryReply(c.server)));
        const size_t before = sent().size();
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        CRichTextSheetQuery::ErrorPtr error;
        EXPECT_EQ(sheetQuery()->SheetQuery(kQueryEnt, ds("d1", c.op), page, output, &error),
                  c.answer);
        EXPECT_EQ(sent().size() - before, c.requests);
        EXPECT_EQ(count(output), c.rows);
    }
    // A failing server hands its error to the caller; order 4 then reads the table.
    serve(GatewayReply::error(-1, "no such source"));
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    CRichTextSheetQuery::ErrorPtr error;
    EXPECT_EQ(sheetQuery()->SheetQuery(kQueryEnt, ds("d1", 1), page, output, &error),
              GR::kServerError);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "no such source");
    EXPECT_EQ(sheetQuery()->SheetQuery(kQueryEnt, ds("d1", 4), page, output, &error), 1);
    EXPECT_EQ(count(output), 1u);
}

}  // namespace
