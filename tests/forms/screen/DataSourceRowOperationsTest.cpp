// Row operations over received row sets and the storing of remote results, on real copies of
// the bundle's databases.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CSQLiteHelper.h"
#include "Clock.h"
#include "DatabaseFile.h"
#include "Dispatch.h"
#include "TestSupport.h"

namespace {

// Enterprise number; the database lives at dir/ent/11/cleards.db.
constexpr int kRowOpsEnt = 11;
// Written into every source and so into every master row the tests create.
const std::string kRowOpsDsid = "0A0B0C0D-0000-0000-0000-00000000AB01";

using RowOpsRows = std::vector<std::vector<std::pair<std::string, std::string>>>;
using Texts = std::vector<std::string>;

std::shared_ptr<CDataSourceIOParam> rowOpsParam(const std::string& key,
                                                const std::string& value = "") {
    auto p = std::make_shared<CDataSourceIOParam>();
    p->setSzKey(key);
    p->setSzValue(value);
    return p;
}

// A data source over table t declared with the columns k, v and w (k its input key).
std::shared_ptr<CDataSource> rowOpsSource(std::optional<std::string> sql = std::nullopt,
                                          const std::string& table = "t") {
    // The sql is only used by the execute and whole-table delete cases.
    auto ds = std::make_shared<CDataSource>();
    ds->setM_szTable(table);
    ds->setM_szDsid(kRowOpsDsid);
    ds->setM_szSQL(std::move(sql));
    // k as the only input parameter makes this source usable as the key set for a merge.
    ds->m_arIparam().push_back(rowOpsParam("k"));
    // The output parameters give the column list used when a missing table has to be created
    // without rows to learn it from.
    for (const char* column : {"k", "v", "w"}) ds->m_arOparam().push_back(rowOpsParam(column));
    return ds;
}

// The operations filter these lists in place and leave values in them, so the tests read them back
// after each call.
DSKeyValueList rowOpsPairs(std::initializer_list<std::pair<std::string, std::string>> list) {
    DSKeyValueList out;
    for (const auto& [key, value] : list) out.push_back(rowOpsParam(key, value));
    return out;
}

Texts rowOpsKeys(const DSKeyValueList& pairs) {
    Texts keys;
    for (const auto& pair : pairs) keys.push_back(pair->szKey());
    return keys;
}

// Each row keeps its cells in the order given, so tests can place a cell anywhere in a row; cells
// are matched by code.
std::shared_ptr<CDataSourceMessageOutputObj> rowOpsReceived(const RowOpsRows& rows) {
    auto out = CDataSourceMessageOutputObj::initWithArray();
    for (const auto& row : rows) {
        ObjectArray<CDictionaryObj> cells;
        for (const auto& [code, value] : row) {
            cells.push_back(CDictionaryObj::InitWithItemcode(code, value));
        }
        out->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return out;
}

class DataSourceRowOperations : public ::testing::Test {
protected:
    // The user path points the database under the temporary folder. DestoryDataSource clears any
    // state held for the enterprise, so each test opens its files fresh.
    void SetUp() override {
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(dir.str());
        CContext::GetContext()->setM_szUsernumber("1001");
        std::filesystem::create_directories(dir / "ent" / std::to_string(kRowOpsEnt));
        CDataSourceHelper::DestoryDataSource(kRowOpsEnt);
    }
    void TearDown() override {
        // Closes handler slot 0, which the concurrent insert test opens.
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        CContext::releaseContext();
    }

    // Opens the file anew on every call, so each read sees what the helper has committed.
    DatabaseFile db() const {
        return {(dir / "ent" / std::to_string(kRowOpsEnt) / "cleards.db").string()};
    }
    Texts query(const std::string& sql) const { return db().query(sql); }
    Texts rowsOfT() const { return query("select k, v, w from t order by k"); }
    bool tableExists(const std::string& table) const {
        return !query("select name from sqlite_master where type='table' and name='" + table + "'")
                    .empty();
    }
    // Table t(k, v, w) with its master row, holding these rows.
    void makeT(const RowOpsRows& rows) {
        CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
        // Rewrite 0 with neither keys nor conditions replaces the whole table with the received
        // rows and writes t's master row.
        ASSERT_EQ(helper.UpdateDataSourceFromOtherDataSource(rowOpsReceived(rows), 0, nullptr,
                                                             nullptr, rowOpsSource()),
                  kDSSuccess);
    }
    void makeABC() {
        makeT({{{"k", "a"}, {"v", "1"}, {"w", "x"}},
               {{"k", "b"}, {"v", "2"}, {"w", "y"}},
               {{"k", "c"}, {"v", "3"}, {"w", "z"}}});
    }
    int mix(int type, const RowOpsRows& rows, DSKeyValueList* ikv, DSKeyValueList* okv,
            std::optional<std::string> sql = std::nullopt) {
        // A fresh helper per call, so no state from one operation carries into the next.
        CDataSourceHelper helper(kRowOpsEnt, rowOpsSource(std::move(sql)));
        return helper.MixDataSourceOperation(type, rowOpsReceived(rows), ikv, okv);
    }

    // Keeps time under the test's control for the fixture's lifetime.
    ManualClockScope clock;
    TempDir dir;
};

TEST_F(DataSourceRowOperations, InsertTestsEveryRowFirstAndInsertsNoneWhenOneExists) {
    makeABC();
    auto ikv = rowOpsPairs({{"k", ""}});
    auto okv = rowOpsPairs({{"k", ""}, {"v", ""}});
    CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
    // Row b already exists, so the whole batch is refused: d, which comes before it, is not
    // inserted either.
    EXPECT_EQ(helper.InsertDataSource(rowOpsReceived({{{"k", "d"}, {"v", "4"}},
                                                      {{"k", "b"}, {"v", "9"}},
                                                      {{"k", "e"}, {"v", "5"}}}),
                                      &ikv, &okv),
              kDSRowExists);
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|2|y", "c|3|z"}));

    EXPECT_EQ(
        helper.InsertDataSource(
            rowOpsReceived({{{"k", "d"}, {"v", "it's"}}, {{"k", "e"}, {"v", "5"}}}), &ikv, &okv),
        kDSSuccess);
    // w is not in the value list, so the new rows leave it NULL. The apostrophe is stored as
    // written.
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|2|y", "c|3|z", "d|it's|<null>", "e|5|<null>"}));
    // The lists hold the last row's values.
    EXPECT_EQ(ikv[0]->szValue(), "e");
    EXPECT_EQ(okv[1]->szValue(), "5");
}

// Every row is written with its own cells, whatever its shape: a cell the row lacks or one
// without a value is stored as "" (never NULL), and a pair whose column the first row lacks
// writes its own value into every row. Many rows share one statement; the lists end up with
// the values of the last row looked at.
TEST_F(DataSourceRowOperations, InsertWritesEachRowsCellsAsTheRowGivesThem) {
    makeABC();
    auto rows = rowOpsReceived({{{"k", "d"}, {"v", "4"}}, {{"k", "e"}}, {{"k", "f"}, {"v", ""}}});
    (*(*rows->arOutput())[2]->arRow())[1]->setSzItemname(std::nullopt);
    // Three hundred more rows make the batch share one statement. Their v values 0 to 299 sum to
    // 299*300/2 = 44850.
    for (int r = 0; r < 300; ++r) {
        ObjectArray<CDictionaryObj> cells;
        cells.push_back(CDictionaryObj::InitWithItemcode("k", "g" + std::to_string(1000 + r)));
        cells.push_back(CDictionaryObj::InitWithItemcode("v", std::to_string(r)));
        rows->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    auto ikv = rowOpsPairs({{"k", ""}});
    // The first row has no w cell, so w's own value "own" is written into every row.
    auto okv = rowOpsPairs({{"k", ""}, {"v", ""}, {"w", "own"}});
    CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
    ASSERT_EQ(helper.InsertDataSource(rows, &ikv, &okv), kDSSuccess);
    EXPECT_EQ(query("select k, v, w from t where k between 'd' and 'f' order by k"),
              (Texts{"d|4|own", "e||own", "f||own"}));
    EXPECT_EQ(
        query("select count(*), sum(cast(v as integer)), min(w), max(w) from t where k like 'g%'"),
        (Texts{"300|44850|own|own"}));
    EXPECT_EQ(query("select count(*) from t where v is null or w is null"), (Texts{"0"}));
    // The last of the added rows is g1299 (1000 + 299), so the lists end on its values.
    EXPECT_EQ(ikv[0]->szValue(), "g1299");
    EXPECT_EQ(okv[1]->szValue(), "299");
    EXPECT_EQ(okv[2]->szValue(), "own");

    // A repeated key in the middle: nothing of the rows is kept, and the lists hold the row
    // that repeats it.
    ASSERT_EQ(helper.InsertDataSource(rowOpsReceived({{{"k", "h"}, {"v", "7"}},
                                                      {{"k", "i"}, {"v", "8"}},
                                                      {{"k", "h"}, {"v", "9"}},
                                                      {{"k", "j"}, {"v", "10"}}}),
                                      &ikv, &okv),
              kDSRowExists);
    EXPECT_EQ(query("select count(*) from t where k in ('h','i','j')"), (Texts{"0"}));
    // The lists stop at the third row, the one that repeats h, so v reads 9.
    EXPECT_EQ(okv[1]->szValue(), "9");
}

// The keys are tested inside the insert's own transaction: a key the rows repeat is found as
// one the table holds, and two writers inserting the same key at once leave one row.
TEST_F(DataSourceRowOperations, InsertTestsTheKeysInsideItsTransaction) {
    makeABC();
    auto ikv = rowOpsPairs({{"k", ""}});
    auto okv = rowOpsPairs({{"k", ""}, {"v", ""}});
    // d appears twice among the rows and is caught as though the table held it, so none of the
    // three rows is kept.
    EXPECT_EQ(mix(CDataSourceHelper::kRowInsert,
                  {{{"k", "d"}, {"v", "4"}}, {{"k", "e"}, {"v", "5"}}, {{"k", "d"}, {"v", "6"}}},
                  &ikv, &okv),
              kDSRowExists);
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|2|y", "c|3|z"}));

    // Opens the shared handler in slot 0 for the concurrent writers; TearDown closes it.
    CDataSourceHelper::InitDataSourceHelperDSHandler(kRowOpsEnt, 0);
    ASSERT_TRUE(CDataSourceHelper::DataSourceHelperDSHandler(0));
    constexpr int kRounds = 40;
    std::atomic<int> inserted{0};
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    for (int round = 0; round < kRounds; ++round) {
        const RowOpsRows rows = {{{"k", "same" + std::to_string(round)}, {"v", "w"}}};
        DispatchGroup group;
        for (int writer = 0; writer < 2; ++writer) {
            // The lambda holds rows by reference, and group.wait() ends the round before rows goes
            // out of scope. Exactly one of the two writers must succeed and the other must see
            // kDSRowExists, so each counter ends at kRounds.
            group.async(DispatchQueue::global(), [&] {
                auto keys = rowOpsPairs({{"k", ""}});
                auto values = rowOpsPairs({{"k", ""}, {"v", ""}});
                CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
                const int code = helper.MixDataSourceOperation(
                    CDataSourceHelper::kRowInsert, rowOpsReceived(rows), &keys, &values);
                if (code == kDSSuccess) {
                    ++inserted;
                } else if (code == kDSRowExists) {
                    ++refused;
                } else {
                    ++other;
                }
            });
        }
        group.wait();
        EXPECT_EQ(query("select count(*) from t where k='same" + std::to_string(round) + "'"),
                  (Texts{"1"}));
    }
    EXPECT_EQ(inserted.load(), kRounds);
    EXPECT_EQ(refused.load(), kRounds);
    EXPECT_EQ(other.load(), 0);
}

// Keys of two columns are compared part by part: texts that only read alike once joined are
// different keys, a stored row with a NULL part holds no key, and a key is found among many
// rows, stored or inserted before it.
TEST_F(DataSourceRowOperations, InsertComparesKeysOfSeveralColumnsPartByPart) {
    makeABC();
    // Stored keys are now (ab, c), (b, NULL) and (c, 3).
    db().run("update t set k='ab', v='c' where k='a'");
    db().run("update t set v=NULL where k='b'");
    auto ikv = rowOpsPairs({{"k", ""}, {"v", ""}});
    auto okv = rowOpsPairs({{"k", ""}, {"v", ""}, {"w", ""}});
    struct Case {
        RowOpsRows rows;
        int code;
    };
    // Case 0 inserts (a, bc), which differs from (ab, c) even though both join to "abc", and (b,
    // ""), which is new because b's stored NULL part holds no key. Case 1 hits (ab, c). Case 2
    // hits the (a, bc) row case 0 inserted. Case 3 hits (c, 3).
    const std::vector<Case> cases = {
        {{{{"k", "a"}, {"v", "bc"}}, {{"k", "abc"}, {"v", ""}}, {{"k", "b"}, {"v", ""}}},
         kDSSuccess},
        {{{{"k", "n1"}, {"v", "1"}}, {{"k", "ab"}, {"v", "c"}}}, kDSRowExists},
        {{{{"k", "n2"}, {"v", "1"}}, {{"k", "a"}, {"v", "bc"}}}, kDSRowExists},
        {{{{"k", "c"}, {"v", "3"}}}, kDSRowExists},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
        EXPECT_EQ(helper.InsertDataSource(rowOpsReceived(cases[i].rows), &ikv, &okv), cases[i].code)
            << "case " << i;
    }
    // The inserted rows carry w as "" because the value list gives w the empty value and the rows
    // lack it.
    EXPECT_EQ(query("select k, v, w from t order by k, v"),
              (Texts{"a|bc|", "ab|c|x", "abc||", "b|<null>|y", "b||", "c|3|z"}));

    // Many rows: every one is new but the last, which repeats one from the middle.
    RowOpsRows many;
    for (int r = 0; r < 5000; ++r) many.push_back({{"k", "m" + std::to_string(r)}, {"v", "x"}});
    // The 5001st row repeats m2500, so the whole batch is refused. Without it, all 5000 rows go
    // in, and a later m4999 is then found.
    many.push_back({{"k", "m2500"}, {"v", "x"}});
    CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
    EXPECT_EQ(helper.InsertDataSource(rowOpsReceived(many), &ikv, &okv), kDSRowExists);
    many.pop_back();
    EXPECT_EQ(helper.InsertDataSource(rowOpsReceived(many), &ikv, &okv), kDSSuccess);
    EXPECT_EQ(query("select count(*) from t where k like 'm%'"), (Texts{"5000"}));
    EXPECT_EQ(helper.InsertDataSource(rowOpsReceived({{{"k", "m4999"}, {"v", "x"}}}), &ikv, &okv),
              kDSRowExists);
}

TEST_F(DataSourceRowOperations, InsertAndSaveCreateAMissingTableFromTheDefinition) {
    for (int type : {CDataSourceHelper::kRowInsert, CDataSourceHelper::kRowSave}) {
        SCOPED_TRACE(type);
        // Each type starts from a dropped table. The created columns come from the source's output
        // parameters, and w stays NULL because no row gives it.
        CDataSourceHelper(kRowOpsEnt, rowOpsSource()).DropTable("t");
        ASSERT_FALSE(tableExists("t"));
        auto ikv = rowOpsPairs({{"k", ""}});
        auto okv = rowOpsPairs({{"k", ""}, {"v", ""}});
        EXPECT_EQ(mix(type, {{{"k", "a"}, {"v", "1"}}, {{"k", "b"}, {"v", "2"}}}, &ikv, &okv),
                  kDSSuccess);
        EXPECT_EQ(db().columns("t"), (Texts{"k", "v", "w"}));
        EXPECT_EQ(rowsOfT(), (Texts{"a|1|<null>", "b|2|<null>"}));
        EXPECT_EQ(db().master().size(), 1u);
    }
    // The other operations need the table.
    CDataSourceHelper(kRowOpsEnt, rowOpsSource()).DropTable("t");
    // Update, delete and execute answer kDSTableMissing without creating t.
    for (int type : {CDataSourceHelper::kRowUpdate, CDataSourceHelper::kRowDelete,
                     CDataSourceHelper::kRowExecute}) {
        auto ikv = rowOpsPairs({{"k", ""}});
        auto okv = rowOpsPairs({{"v", ""}});
        EXPECT_EQ(mix(type, {{{"k", "a"}, {"v", "1"}}}, &ikv, &okv, "update t set v='@v'"),
                  kDSTableMissing)
            << type;
        EXPECT_FALSE(tableExists("t"));
    }
}

TEST_F(DataSourceRowOperations, UpdateRollsEveryRowBackWhenOneMatchesNothing) {
    makeABC();
    auto ikv = rowOpsPairs({{"k", ""}});
    auto okv = rowOpsPairs({{"v", ""}});
    // Key q matches no row, so the updates to a and b already done are rolled back with it.
    EXPECT_EQ(mix(CDataSourceHelper::kRowUpdate,
                  {{{"k", "a"}, {"v", "10"}}, {{"k", "b"}, {"v", "20"}}, {{"k", "q"}, {"v", "30"}}},
                  &ikv, &okv),
              kDSNoRowChanged);
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|2|y", "c|3|z"}));

    EXPECT_EQ(mix(CDataSourceHelper::kRowUpdate,
                  {{{"k", "a"}, {"v", "10"}}, {{"k", "b"}, {"v", "o'k"}}}, &ikv, &okv),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"a|10|x", "b|o'k|y", "c|3|z"}));
}

TEST_F(DataSourceRowOperations, SaveUpdatesExistingRowsThenInsertsTheOthersWithKeysAndValues) {
    makeABC();
    auto ikv = rowOpsPairs({{"k", ""}});
    auto okv = rowOpsPairs({{"v", ""}, {"w", ""}});
    // b exists and is updated. n1 and n2 are new and inserted with both their key and their value
    // columns.
    EXPECT_EQ(mix(CDataSourceHelper::kRowSave,
                  {{{"k", "n1"}, {"v", "7"}, {"w", "p"}},
                   {{"k", "b"}, {"v", "8"}, {"w", "q"}},
                   {{"k", "n2"}, {"v", "9"}, {"w", "r"}}},
                  &ikv, &okv),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|8|q", "c|3|z", "n1|7|p", "n2|9|r"}));

    // A key pair also named among the values is inserted once.
    auto both = rowOpsPairs({{"k", ""}, {"v", ""}});
    EXPECT_EQ(mix(CDataSourceHelper::kRowSave, {{{"k", "n3"}, {"v", "1"}}}, &ikv, &both),
              kDSSuccess);
    EXPECT_EQ(query("select v from t where k='n3'"), (Texts{"1"}));
}

TEST_F(DataSourceRowOperations, DeleteRemovesTheRowsOfTheKeys) {
    makeABC();
    auto ikv = rowOpsPairs({{"k", ""}});
    // Unlike update, a key that matches nothing (zz) does not fail the delete.
    EXPECT_EQ(mix(CDataSourceHelper::kRowDelete, {{{"k", "a"}}, {{"k", "c"}}, {{"k", "zz"}}}, &ikv,
                  nullptr),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"b|2|y"}));
}

TEST_F(DataSourceRowOperations, WithoutKeyPairsOnlyAWholeTableDeleteRuns) {
    struct Case {
        int type;
        std::optional<std::string> sql;
        int answer;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {CDataSourceHelper::kRowDelete, std::nullopt, kDSSuccess, true},
        {CDataSourceHelper::kRowExecute, "DeLeTe from t", kDSSuccess, true},
        {CDataSourceHelper::kRowExecute, "update t set v='1'", kDSBadKeys, false},
        {CDataSourceHelper::kRowExecute, std::nullopt, kDSBadKeys, false},
        {CDataSourceHelper::kRowInsert, std::nullopt, kDSBadKeys, false},
        {CDataSourceHelper::kRowUpdate, std::nullopt, kDSBadKeys, false},
        {CDataSourceHelper::kRowSave, std::nullopt, kDSBadKeys, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        makeABC();
        DSKeyValueList none;
        EXPECT_EQ(
            mix(c.type, {{{"k", "a"}}}, c.type == kDSSuccess ? nullptr : &none, nullptr, c.sql),
            c.answer);
        // Only the two whole-table deletes drop t together with its master row. Every other type
        // refuses with kDSBadKeys and leaves both.
        EXPECT_EQ(tableExists("t"), !c.dropped);
        EXPECT_EQ(db().master().size(), c.dropped ? 0u : 1u);
        // No list at all is the same as an empty one.
        if (c.dropped) {
            makeABC();
            EXPECT_EQ(mix(c.type, {}, nullptr, nullptr, c.sql), kDSSuccess);
            EXPECT_FALSE(tableExists("t"));
        }
    }
}

TEST_F(DataSourceRowOperations, PairsAreFilteredByTheTableAndFilledByTheFirstRowsColumns) {
    makeABC();
    // "zz" is no column of the table: it leaves both lists before any row runs, even a run
    // that then fails.
    auto ikv = rowOpsPairs({{"k", ""}, {"zz", "1"}});
    auto okv = rowOpsPairs({{"zz", "2"}, {"v", ""}, {"w", "fixed"}});
    // zz is no column of t and is removed from both lists before the update runs, even though the
    // update then fails on q.
    EXPECT_EQ(mix(CDataSourceHelper::kRowUpdate, {{{"k", "q"}, {"v", "1"}}}, &ikv, &okv),
              kDSNoRowChanged);
    EXPECT_EQ(rowOpsKeys(ikv), (Texts{"k"}));
    EXPECT_EQ(rowOpsKeys(okv), (Texts{"v", "w"}));

    // w is not among the rows' cells: it keeps its own value for every row, and its column
    // position says so. The cells are found by code, wherever they stand.
    EXPECT_EQ(mix(CDataSourceHelper::kRowUpdate,
                  {{{"v", "10"}, {"k", "a"}}, {{"v", "20"}, {"k", "b"}}}, &ikv, &okv),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"a|10|fixed", "b|20|fixed", "c|3|z"}));
    auto key = std::dynamic_pointer_cast<CDataSourceIOParam>(ikv[0]);
    auto fixed = std::dynamic_pointer_cast<CDataSourceIOParam>(okv[1]);
    // In the first row {v, k}, k stands at index 1. w is in no row, so it gets kNoColumn and keeps
    // "fixed" for every row.
    EXPECT_EQ(key->m_nIOColnum(), 1);
    EXPECT_EQ(fixed->m_nIOColnum(), CDataSourceIOParam::kNoColumn);
    EXPECT_EQ(fixed->szValue(), "fixed");

    // Plain key/value pairs serve as well as parameters.
    DSKeyValueList plainKeys{CStringKv::stringKvWithKey("k", "")};
    DSKeyValueList plainValues{CStringKv::stringKvWithKey("v", "")};
    EXPECT_EQ(
        mix(CDataSourceHelper::kRowUpdate, {{{"k", "c"}, {"v", "33"}}}, &plainKeys, &plainValues),
        kDSSuccess);
    EXPECT_EQ(query("select v from t where k='c'"), (Texts{"33"}));
}

TEST_F(DataSourceRowOperations, BadListsAndRowsGiveCodesNeverACrash) {
    makeABC();
    struct Case {
        const char* name;
        DSKeyValueList ikv;
        RowOpsRows rows;
        bool noSet;
        int answer;
    };
    // In the last case the first row places v at 0 and k at 1. The second row has no cell at 1, so
    // it changes nothing, and the first row's update is rolled back.
    std::vector<Case> cases = {
        {"keys but no rows", rowOpsPairs({{"k", ""}}), {}, false, kDSNoStatement},
        {"keys but no row set", rowOpsPairs({{"k", ""}}), {}, true, kDSNoStatement},
        {"no key left after filtering",
         rowOpsPairs({{"zz", ""}}),
         {{{"k", "a"}}},
         false,
         kDSBadKeys},
        {"a row shorter than the first",
         rowOpsPairs({{"k", ""}}),
         {{{"v", "5"}, {"k", "a"}}, {{"v", "6"}}},
         false,
         kDSNoRowChanged},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto okv = rowOpsPairs({{"v", ""}});
        CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
        // Each case is checked against the untouched a, b and c rows.
        EXPECT_EQ(helper.UpdateDataSource(c.noSet ? nullptr : rowOpsReceived(c.rows), &c.ikv, &okv),
                  c.answer);
        EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|2|y", "c|3|z"}));
    }
}

TEST_F(DataSourceRowOperations, ExecuteRunsTheTextPerRowInOneTransaction) {
    makeABC();
    // @v and @k are replaced per row. The apostrophe in it's is stored intact, and the key nope
    // matches nothing, which undoes the row before it.
    const std::string sql = "update t set v='@v' where k='@k'";
    auto ikv = rowOpsPairs({{"k", ""}});
    auto okv = rowOpsPairs({{"v", ""}});
    EXPECT_EQ(mix(CDataSourceHelper::kRowExecute,
                  {{{"k", "a"}, {"v", "it's"}}, {{"k", "nope"}, {"v", "9"}}}, &ikv, &okv, sql),
              kDSNoRowChanged);
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|2|y", "c|3|z"}));
    EXPECT_EQ(mix(CDataSourceHelper::kRowExecute,
                  {{{"k", "a"}, {"v", "it's"}}, {{"k", "b"}, {"v", "9"}}}, &ikv, &okv, sql),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"a|it's|x", "b|9|y", "c|3|z"}));
}

// ---- Storing a remote result ----

TEST_F(DataSourceRowOperations, MergingByKeyUpdatesKnownKeysAndInsertsNewOnes) {
    makeABC();
    auto keys = rowOpsSource();
    CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
    // Rewrite 1 merges by the key source's input key k: b is updated, d is new and inserted with w
    // NULL.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(
                  rowOpsReceived({{{"v", "20"}, {"k", "b"}, {"extra", "e"}},
                                  {{"v", "4'4"}, {"k", "d"}, {"extra", "e"}}}),
                  1, keys, nullptr, rowOpsSource()),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|20|y", "c|3|z", "d|4'4|<null>"}));

    // Without a key column of the table nothing is merged.
    auto noKeys = rowOpsSource();
    noKeys->m_arIparam() = {rowOpsParam("zz")};
    // A key source naming no column of t, or no key source at all, answers kDSNothingDone and
    // stores nothing.
    for (const auto& source : {noKeys, std::shared_ptr<CDataSource>()}) {
        EXPECT_EQ(
            helper.UpdateDataSourceFromOtherDataSource(rowOpsReceived({{{"k", "e"}, {"v", "5"}}}),
                                                       1, source, nullptr, rowOpsSource()),
            kDSNothingDone);
    }
    EXPECT_EQ(rowsOfT().size(), 4u);
    // Other rewrites store nothing.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(rowOpsReceived({{{"k", "e"}}}), 7, keys,
                                                         nullptr, rowOpsSource()),
              kDSSuccess);
    EXPECT_EQ(rowsOfT().size(), 4u);
}

// A row that fails part-way: a merge is one transaction, so the rows before it are undone too;
// a save commits its updates before its inserts, so only the inserts are undone.
TEST_F(DataSourceRowOperations, AFailingRowUndoesAMergeWholeAndASaveOnlyItsInserts) {
    makeABC();
    // The trigger aborts any insert whose v is 'bad', so a chosen row fails part-way.
    db().run(
        "create trigger refuse before insert on t when new.v = 'bad' "
        "begin select raise(abort, 'refused'); end");
    CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
    EXPECT_NE(helper.UpdateDataSourceFromOtherDataSource(
                  rowOpsReceived({{{"k", "b"}, {"v", "20"}}, {{"k", "d"}, {"v", "bad"}}}), 1,
                  rowOpsSource(), nullptr, rowOpsSource()),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|2|y", "c|3|z"})) << "b's update is undone";

    auto ikv = rowOpsPairs({{"k", ""}});
    auto okv = rowOpsPairs({{"v", ""}});
    // b's update stays, but the n1 insert is undone with n2's failure.
    EXPECT_NE(
        mix(CDataSourceHelper::kRowSave,
            {{{"k", "b"}, {"v", "8"}}, {{"k", "n1"}, {"v", "7"}}, {{"k", "n2"}, {"v", "bad"}}},
            &ikv, &okv),
        kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"a|1|x", "b|8|y", "c|3|z"}))
        << "the update stays; neither insert does";
}

TEST_F(DataSourceRowOperations, ReplacingByConditionsSwapsOnlyTheMatchingRowsInOneTransaction) {
    makeT({{{"k", "a"}, {"v", "1"}, {"w", "east"}},
           {{"k", "b"}, {"v", "2"}, {"w", "east"}},
           {{"k", "c"}, {"v", "3"}, {"w", "west"}}});
    CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
    auto conditions =
        rowOpsPairs({{"pagesize", "20"}, {"w", "east"}, {"pageindex", "1"}, {"zz", "1"}});
    // Rewrite 0 with condition w = east deletes the east rows and inserts the received rows in
    // their place. pagesize, pageindex and zz are removed from the caller's list.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(
                  rowOpsReceived({{{"k", "e1"}, {"v", "9"}, {"w", "east"}, {"more", "m"}}}), 0,
                  nullptr, &conditions, rowOpsSource()),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"c|3|west", "e1|9|east"}));
    // Paging keys and names of no column have left the caller's list.
    EXPECT_EQ(rowOpsKeys(conditions), (Texts{"w"}));

    // A row that fails leaves the matching rows as they were.
    db().run(
        "create trigger refuse before insert on t when new.v = 'bad' "
        "begin select raise(abort, 'refused'); end");
    auto west = rowOpsPairs({{"w", "west"}});
    // The failing w2 undoes both the delete of c and the insert of w1.
    EXPECT_NE(helper.UpdateDataSourceFromOtherDataSource(
                  rowOpsReceived({{{"k", "w1"}, {"v", "ok"}, {"w", "west"}},
                                  {{"k", "w2"}, {"v", "bad"}, {"w", "west"}}}),
                  0, nullptr, &west, rowOpsSource()),
              kDSSuccess);
    EXPECT_EQ(rowsOfT(), (Texts{"c|3|west", "e1|9|east"}));

    // Conditions naming no column of the table.
    auto none = rowOpsPairs({{"zz", "1"}});
    // No condition names a column of t, so kDSNoConditionColumn is answered and both rows stay.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(rowOpsReceived({{{"k", "q"}}}), 0, nullptr,
                                                         &none, rowOpsSource()),
              kDSNoConditionColumn);
    EXPECT_EQ(rowsOfT().size(), 2u);
}

TEST_F(DataSourceRowOperations, PagingKeysAloneCountAsNoConditions) {
    makeABC();
    CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
    auto paging = rowOpsPairs({{"pagesize", "20"}, {"pageindex", "2"}});
    // The paging keys leave the list, which then holds no condition, so t is rebuilt with the
    // received columns k and q only.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(rowOpsReceived({{{"k", "n"}, {"q", "1"}}}),
                                                         0, nullptr, &paging, rowOpsSource()),
              kDSSuccess);
    // The whole table was replaced by the received columns.
    EXPECT_EQ(db().columns("t"), (Texts{"k", "q"}));
    EXPECT_EQ(query("select * from t"), (Texts{"n|1"}));
    EXPECT_EQ(db().master().size(), 1u);
    EXPECT_TRUE(paging.empty());
}

TEST_F(DataSourceRowOperations, ResultsWithoutRowsDeleteOrChangeNothing) {
    struct Case {
        const char* name;
        bool noSet;
        int rewrite;
        DSKeyValueList conditions;
        bool withConditions;
        Texts left;
    };
    // Every case gets an empty row set except the last, which passes none at all. Every case
    // answers kDSSuccess; only the rows left differ.
    std::vector<Case> cases = {
        {"rewrite 2 empties the table", false, 2, {}, false, {}},
        {"rewrite 1 empties the table", false, 1, {}, false, {}},
        {"rewrite 0 deletes the matching rows",
         false,
         0,
         rowOpsPairs({{"w", "y"}}),
         true,
         {"a|1|x", "c|3|z"}},
        {"rewrite 0 without conditions keeps all",
         false,
         0,
         {},
         false,
         {"a|1|x", "b|2|y", "c|3|z"}},
        {"rewrite 0 with conditions naming no column keeps all",
         false,
         0,
         rowOpsPairs({{"zz", "y"}}),
         true,
         {"a|1|x", "b|2|y", "c|3|z"}},
        {"no row set changes nothing", true, 2, {}, false, {"a|1|x", "b|2|y", "c|3|z"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping first makes every case start from the same three rows and one master row.
        CDataSourceHelper(kRowOpsEnt, rowOpsSource()).DropTable("t");
        makeABC();
        CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
        // A null set is kept apart from an empty one. Only an empty set can empty or trim the
        // table.
        auto set = c.noSet ? nullptr : CDataSourceMessageOutputObj::initWithArray();
        EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(
                      set, c.rewrite, nullptr, c.withConditions ? &c.conditions : nullptr,
                      rowOpsSource()),
                  kDSSuccess);
        EXPECT_EQ(rowsOfT(), c.left);
    }
}

TEST_F(DataSourceRowOperations, AMissingTableWithoutRowsNeedsTheDefinitionsColumns) {
    CDataSourceHelper helper(kRowOpsEnt, rowOpsSource());
    auto bare = rowOpsSource();
    bare->m_arOparam().clear();
    auto empty = CDataSourceMessageOutputObj::initWithArray();
    // t is missing and the set has no rows. A source with no output parameters, or no source at
    // all, gives no columns, so kDSNoColumnsToCreate is answered.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(empty, 0, nullptr, nullptr, bare),
              kDSNoColumnsToCreate);
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(nullptr, 0, nullptr, nullptr, nullptr),
              kDSNoColumnsToCreate);
    EXPECT_FALSE(tableExists("t"));
    // With the definition's output parameters, the empty result creates t with columns k, v and w.
    EXPECT_EQ(
        helper.UpdateDataSourceFromOtherDataSource(empty, 0, nullptr, nullptr, rowOpsSource()),
        kDSSuccess);
    EXPECT_EQ(db().columns("t"), (Texts{"k", "v", "w"}));
}

}  // namespace
