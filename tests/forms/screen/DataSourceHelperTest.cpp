/*
 * Drives the data-source helper against a real enterprise folder. Each test starts from fresh
 * copies of the template databases, a manual clock and a context for user 1001, then checks the
 * helper's return codes and reads the clear database file directly. Small builders turn string
 * pairs into definitions, conditions, key-value lists and received results, and rowsOf turns a
 * result back into pairs, so expectations compare plain vectors. The thread tests register one
 * shared connection for the enterprise and run workers on the global dispatch queue over it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

// The enterprise number for every path under ent/. SetUp and makeTable use the same value, so
// helpers resolve to the folder the test reads back.
constexpr int kEnt = 7;
// The default data-source id put on definitions. Master rows written through makeTable carry it,
// which is why expectations splice it into "t||…" strings.
const std::string kDsid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

using Rows = std::vector<std::vector<std::pair<std::string, std::string>>>;

std::shared_ptr<CDataSource> source(const std::string& table, const std::string& dsid = kDsid,
                                    std::optional<std::string> sql = std::nullopt) {
    auto ds = std::make_shared<CDataSource>();
    ds->setM_szTable(table);
    ds->setM_szDsid(dsid);
    ds->setM_szSQL(std::move(sql));
    return ds;
}

// Builds a condition keyed by column. Equality is the default; kDSRelationIn and kDSRelationLike
// change how BuildUpWhereString renders it, so "a,b" with In becomes "k in (?,?)".
std::shared_ptr<CDataSourceIOParam> param(const std::string& key, const std::string& value,
                                          int relation = kDSRelationEqual) {
    auto p = std::make_shared<CDataSourceIOParam>();
    p->setSzKey(key);
    p->setSzValue(value);
    p->setM_relationtype(relation);
    return p;
}

// Keeps the pairs in the order given. ReplaceSQL and the by-pairs statements read them as ordered
// key/value lists.
DSKeyValueList pairs(std::initializer_list<std::pair<std::string, std::string>> list) {
    DSKeyValueList out;
    for (const auto& [key, value] : list) out.push_back(CStringKv::stringKvWithKey(key, value));
    return out;
}

// Mimics a remote result. Each inner vector becomes one row of item-code cells, so one row can
// name columns the others lack, which is how tests provoke a failing row.
std::shared_ptr<CDataSourceMessageOutputObj> received(const Rows& rows) {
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

Rows rowsOf(const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    Rows rows;
    if (!output || !output->arOutput()) return rows;
    for (const auto& row : *output->arOutput()) {
        rows.emplace_back();
        for (const auto& cell : *row->arRow()) {
            rows.back().emplace_back(cell->szItemcode().value_or(""),
                                     cell->szItemname().value_or(""));
        }
    }
    return rows;
}

// Reads the whole file so a test can compare bytes before and after, proving that no write reached
// it.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An enterprise folder holding fresh copies of the bundle's templates, on the manual clock
// (2024-01-01 00:00:00 in the tests' zone).
class DataSourceStore : public ::testing::Test {
protected:
    // The context must exist before DestoryDataSource, because the enterprise folder comes from
    // the user path. The two asserts check that it copied both templates in, so each test starts
    // without tables an earlier test left behind.
    void SetUp() override {
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(dir.str());
        CContext::GetContext()->setM_szUsernumber("1001");
        std::filesystem::create_directories(entDir());
        CDataSourceHelper::DestoryDataSource(kEnt);
        ASSERT_TRUE(std::filesystem::exists(clearPath()));
        ASSERT_TRUE(std::filesystem::exists(entDir() / "cipherds.db"));
    }
    // Closes shared slot 0 before the context goes. Without this, a test that registered the
    // connection would hand it to the next test.
    void TearDown() override {
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        CContext::releaseContext();
    }

    // The enterprise folder inside the temporary user directory. Plain tables live in cleards.db
    // there, and encrypted ones in cipherds.db.
    std::filesystem::path entDir() const { return dir / "ent" / std::to_string(kEnt); }
    std::string clearPath() const { return (entDir() / "cleards.db").string(); }

    // Rows of a statement on the clear database, each row's cells joined by "|".
    DatabaseFile clearDb() const { return {clearPath()}; }
    // Each helper here builds a fresh DatabaseFile on the clear path, so the test sees only what
    // the helper wrote to the file.
    std::vector<std::string> query(const std::string& sql) { return clearDb().query(sql); }
    void run(const std::string& sql) { clearDb().run(sql); }
    std::vector<std::string> columns(const std::string& table) { return clearDb().columns(table); }
    std::vector<std::string> master() { return clearDb().master(); }
    // A table t(a,b) with its master row, and rows.
    void makeTable(const std::string& table, const Rows& rows) {
        CDataSourceHelper helper(kEnt, source(table));
        ASSERT_EQ(helper.UpdateDataSourceFromOtherDataSource(received(rows), 0, nullptr, nullptr,
                                                             source(table)),
                  kDSSuccess);
    }

    ManualClockScope clock;
    TempDir dir;
};

TEST_F(DataSourceStore, EncryptedTablesAnswerNoPasswordAndTouchNoFile) {
    run("create table x (a text)");
    run("insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) "
        "values('x','','X1','2023-01-01 00:00:00')");
    const std::string clearBefore = fileBytes(clearPath());
    const std::string cipherBefore = fileBytes(entDir() / "cipherds.db");

    // The ENC_ prefix puts the helper on the encrypted store (text type 1). With no password,
    // every table call below is refused before any file is opened.
    CDataSourceHelper helper(kEnt, source("ENC_x"));
    EXPECT_EQ(helper.m_texttype(), 1);
    std::vector<std::string> heads{"a"};
    DSKeyValueList none;
    std::shared_ptr<CDataSourceMessageOutputObj> out;
    EXPECT_EQ(helper.IsTableExist(nullptr, nullptr), kDSNoPassword);
    // The definition lists no output columns, so there is nothing to create, and this answer comes
    // before the password check.
    EXPECT_EQ(helper.CreateTable(), kDSNothingDone);  // no columns
    EXPECT_EQ(helper.createTable(std::vector<std::string>{"a"}, {}), kDSNothingDone);
    EXPECT_EQ(helper.runCreateTable("ENC_x", {"a"}), kDSNoPassword);
    EXPECT_EQ(helper.ReCreateTable({"a"}), kDSNoPassword);
    EXPECT_EQ(helper.DropTable("ENC_x"), kDSNoPassword);
    EXPECT_EQ(helper.SelectDataSource(none, heads, out), kDSNoPassword);
    EXPECT_FALSE(out);
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(received({{{"a", "1"}}}), 0, nullptr,
                                                         nullptr, source("ENC_x")),
              kDSNoPassword);
    // The plain twin "x" and its master row stay.
    EXPECT_EQ(fileBytes(clearPath()), clearBefore);
    EXPECT_EQ(fileBytes(entDir() / "cipherds.db"), cipherBefore);

    // Without any database in the folder, none is made.
    std::filesystem::remove(clearPath());
    std::filesystem::remove(entDir() / "cipherds.db");
    EXPECT_EQ(helper.runCreateTable("ENC_x", {"a"}), kDSNoPassword);
    EXPECT_EQ(helper.IsTableExist(nullptr, nullptr), kDSNoPassword);
    // An empty folder proves that neither refused call made a database file on its way.
    EXPECT_TRUE(std::filesystem::is_empty(entDir()));
}

TEST_F(DataSourceStore, NamesShorterThanThePrefixArePlain) {
    for (const char* name : {"enc", "e", "ENC_", "Enc_stores"}) {
        // The prefix test is case-insensitive and needs all four characters: "ENC_" and
        // "Enc_stores" count, "enc" and "e" are plain.
        bool encrypted = std::string(name).size() >= 4;
        EXPECT_EQ(CDataSourceHelper::isEncryptedTableName(name), encrypted) << name;
    }
    CDataSourceHelper helper(kEnt, source("enc"));
    // "enc" falls back to the clear database and can create a table there.
    EXPECT_EQ(helper.DSPath(), clearPath());
    EXPECT_EQ(helper.createTable(std::vector<std::string>{"a"}, {}), kDSSuccess);
}

TEST_F(DataSourceStore, CreatingAPlainTableRemovesTheEncryptedTwinsMasterRow) {
    run("insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) "
        "values('enc_X','Old','OLD','2023-01-01 00:00:00')");
    CDataSourceHelper helper(kEnt, source("X"));
    // ClearSameTable tries to drop the encrypted twin enc_X, which needs the password.
    EXPECT_EQ(helper.ClearSameTable(), kDSNoPassword);  // the twin cannot be dropped
    run("insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) "
        "values('enc_X','Old','OLD','2023-01-01 00:00:00')");
    // The second list only adds names the first lacks: {a,b} plus {b,c} gives a,b,c, with b once.
    // The dsname field stays empty because source() sets none.
    EXPECT_EQ(helper.createTable(std::vector<std::string>{"a", "b"}, {"b", "c"}), kDSSuccess);
    EXPECT_EQ(master(), (std::vector<std::string>{"X||" + kDsid + "|2024-01-01 00:00:00"}));
    EXPECT_EQ(columns("X"), (std::vector<std::string>{"a", "b", "c"}));
    // A second creation keeps the one master row.
    EXPECT_EQ(helper.runCreateTable("X", {"a"}), kSQLiteStatementError);  // it exists
    EXPECT_EQ(master().size(), 1u);
    // Without a twin there is nothing to clear.
    CDataSourceHelper other(kEnt, source("Y", "Y1"));
    // Y has no twin master row, so there is no drop statement to run.
    EXPECT_EQ(other.ClearSameTable(), kDSNoStatement);
}

TEST_F(DataSourceStore, HostileTableNamesAreQuotedOrRefused) {
    // A name holding a quote and statement text is quoted as one identifier. The single master row
    // afterwards shows the text never ran, and values with quotes or a quoted column name
    // round-trip.
    const std::string hostile = "t\"; drop table obrin_sqlite_master; --";
    makeTable(hostile, {{{"a", "it's"}, {"b\"c", "2"}}});
    CDataSourceHelper helper(kEnt, source(hostile));
    std::vector<std::string> heads;
    DSKeyValueList conditions = pairs({{"a", "it's"}});
    std::shared_ptr<CDataSourceMessageOutputObj> out;
    EXPECT_EQ(helper.SelectDataSource(conditions, heads, out), kDSSuccess);
    EXPECT_EQ(rowsOf(out), (Rows{{{"a", "it's"}, {"b\"c", "2"}}}));
    EXPECT_EQ(master().size(), 1u);

    // Built with an explicit length; a C string would end at the NUL.
    std::string withNul("t\0x", 3);
    for (const std::string& name : {std::string("sqlite_master"), std::string("SQLITE_sequence"),
                                    std::string("obrin_sqlite_master"),
                                    std::string("OfflineDsList"), std::string(""), withNul}) {
        const std::string before = fileBytes(clearPath());
        CDataSourceHelper refused(kEnt, source(name));
        std::vector<std::string> none;
        DSKeyValueList noConditions;
        EXPECT_EQ(refused.IsTableExist(nullptr, nullptr), kDSNoTable) << name;
        EXPECT_EQ(refused.createTable(std::vector<std::string>{"a"}, {}), kDSNothingDone) << name;
        EXPECT_EQ(refused.DropTable(name), kDSNoTable) << name;
        EXPECT_EQ(refused.ReCreateTable({"a"}), kDSNoTable) << name;
        EXPECT_EQ(refused.UpdateDataSourceFromOtherDataSource(received({{{"a", "1"}}}), 0, nullptr,
                                                              nullptr, source(name)),
                  kDSNoTable)
            << name;
        EXPECT_EQ(refused.InsertDataSourceByIO(name, pairs({{"a", "1"}})), kDSNoTable) << name;
        EXPECT_EQ(refused.DeleteDataSourceByIO(name, pairs({{"a", "1"}})), kDSNoTable) << name;
        EXPECT_EQ(fileBytes(clearPath()), before) << name;
    }
}

TEST_F(DataSourceStore, SelectKeepsTheTablesColumnsAndFillsTheUserNumber) {
    makeTable("t", {{{"a", "1"}, {"b", "x"}, {"usernumber", "1001"}},
                    {{"a", "2"}, {"b", "y"}, {"usernumber", "1002"}}});
    CDataSourceHelper helper(kEnt, source("t"));
    // "zz" is not a column of t. Select drops it from heads and drops its condition too, rather
    // than failing.
    std::vector<std::string> heads{"a", "zz"};
    // An empty usernumber condition is filled with the context's user number, 1001, so only the
    // first row matches.
    DSKeyValueList conditions{param("zz", "9"), param("usernumber", "")};
    std::shared_ptr<CDataSourceMessageOutputObj> out;
    EXPECT_EQ(helper.SelectDataSource(conditions, heads, out), kDSSuccess);
    EXPECT_EQ(rowsOf(out), (Rows{{{"a", "1"}}}));
    EXPECT_EQ(heads, (std::vector<std::string>{"a"}));
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(conditions[0]->szValue(), "1001");

    // No rows: success and an empty set.
    DSKeyValueList nothing{param("a", "none")};
    std::vector<std::string> all;
    // A condition that matches nothing still answers success, with a non-null, empty result.
    EXPECT_EQ(helper.SelectDataSource(nothing, all, out), kDSSuccess);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->arOutput()->empty());

    // A missing table, and neither table nor text.
    CDataSourceHelper missing(kEnt, source("nothere"));
    // An existing file without the table answers kDSTableMissing. A definition with neither table
    // nor SQL text answers kDSNoTable.
    EXPECT_EQ(missing.SelectDataSource(nothing, all, out), kDSTableMissing);
    CDataSourceHelper empty(kEnt, source(""));
    EXPECT_EQ(empty.SelectDataSource(nothing, all, out), kDSNoTable);
}

TEST_F(DataSourceStore, AFailingStatementIsNeverReadAsSuccess) {
    makeTable("t", {{{"a", "1"}}});
    // SQL text naming a column t lacks. The failure must come back as a statement error with the
    // output left null, not as an empty success.
    CDataSourceHelper helper(kEnt, source("", kDsid, "select nosuch from t where a=@a"));
    DSKeyValueList conditions{param("a", "1")};
    std::vector<std::string> heads;
    std::shared_ptr<CDataSourceMessageOutputObj> out;
    EXPECT_EQ(helper.SelectDataSource(conditions, heads, out), kSQLiteStatementError);
    EXPECT_FALSE(out);
}

TEST_F(DataSourceStore, RelationsSelectByEqualityListAndContains) {
    makeTable("t", {{{"k", "a"}, {"n", "1x2"}, {"j", "p"}},
                    {{"k", "b"}, {"n", "x"}, {"j", "p"}},
                    {{"k", "c"}, {"n", "x"}, {"j", "p"}},
                    {{"k", "a"}, {"n", "y"}, {"j", "p"}},
                    {{"k", "b"}, {"n", "100%"}, {"j", "q"}}});
    DSKeyValueList conditions{param("j", "p"), param("k", "a,b", kDSRelationIn),
                              param("n", "x", kDSRelationLike)};
    // Conditions join with "and" in order. The In value splits at commas into one placeholder
    // each, and the like value is wrapped in % with a backslash escape.
    auto where = CDataSourceHelper::BuildUpWhereString(conditions);
    EXPECT_EQ(where.text, "j=? and k in (?,?) and n like ? escape '\\'");
    ASSERT_EQ(where.binds.size(), 4u);
    EXPECT_EQ(where.binds[3].idValue().stringValue(), "%x%");

    CDataSourceHelper helper(kEnt, source("t"));
    std::vector<std::string> heads{"k", "n"};
    std::shared_ptr<CDataSourceMessageOutputObj> out;
    // Of the five rows, c is excluded by the list, "y" lacks x and the last has j=q. That leaves
    // (a,1x2) and (b,x).
    EXPECT_EQ(helper.SelectDataSource(conditions, heads, out), kDSSuccess);
    EXPECT_EQ(rowsOf(out), (Rows{{{"k", "a"}, {"n", "1x2"}}, {{"k", "b"}, {"n", "x"}}}));

    // "%" in a contained value stands for itself.
    DSKeyValueList percent{param("n", "0%", kDSRelationLike)};
    std::vector<std::string> n{"n"};
    EXPECT_EQ(helper.SelectDataSource(percent, n, out), kDSSuccess);
    EXPECT_EQ(rowsOf(out), (Rows{{{"n", "100%"}}}));
}

TEST_F(DataSourceStore, StatementsByPairsAnswerChangedRows) {
    makeTable("t", {{{"k", "x"}, {"a", "0"}}});
    CDataSourceHelper helper(kEnt, source("t"));
    ASSERT_EQ(helper.OpenTableWithTextType(helper.DSPath()), 0);
    EXPECT_EQ(helper.InsertDataSource(pairs({{"k", "o'k"}, {"a", "1"}})), kDSSuccess);
    // A row must match every pair: adding a=2 to the key makes it answer kDSNothingDone.
    EXPECT_EQ(helper.IsDataExist("t", pairs({{"k", "o'k"}})), kDSRowExists);
    EXPECT_EQ(helper.IsDataExist("t", pairs({{"k", "o'k"}, {"a", "2"}})), kDSNothingDone);
    EXPECT_EQ(helper.UpdateDataSource(pairs({{"k", "o'k"}}), pairs({{"a", "2"}})), kDSSuccess);
    // An update that matches no row is reported as such. A delete matching nothing (next line)
    // still answers success.
    EXPECT_EQ(helper.UpdateDataSource(pairs({{"k", "none"}}), pairs({{"a", "3"}})),
              kDSNoRowChanged);
    EXPECT_EQ(helper.DeleteDataSource(pairs({{"k", "none"}})), kDSSuccess);
    // An insert naming an unknown column fails as a statement error. Empty lists with no SQL text
    // give nothing to run.
    EXPECT_EQ(helper.InsertDataSource(pairs({{"zz", "1"}})), kSQLiteStatementError);
    EXPECT_EQ(helper.ExceDataSource({}, {}), kDSNothingDone);
    helper.closeTable();
    // The quote in o'k is stored as written, and the first row keeps a=0.
    EXPECT_EQ(query("select k,a from t"), (std::vector<std::string>{"x|0", "o'k|2"}));
    CDataSourceHelper deleter(kEnt, source("t"));
    ASSERT_EQ(deleter.OpenTableWithTextType(deleter.DSPath()), 0);
    EXPECT_EQ(deleter.DeleteDataSource(pairs({{"k", "o'k"}})), kDSSuccess);
    deleter.closeTable();
    EXPECT_EQ(query("select k from t"), (std::vector<std::string>{"x"}));
}

TEST_F(DataSourceStore, SqlTextsAreFilledWithQuotedValuesLongestKeyFirst) {
    struct Case {
        std::string sql;
        DSKeyValueList first, second;
        std::string filled;
    };
    // Keys match case-insensitively, and longer keys go first, so @idx gets 2 rather than "1x".
    // The second list wins over the first for the same key. Filled values are not scanned again,
    // so "@b" from a stays literal, and an unknown key stays as written.
    const std::vector<Case> cases{
        {"select * from T where id=@ID", pairs({{"id", "7"}}), {}, "select * from T where id=7"},
        {"select * from T where n='@n'",
         pairs({{"n", "it's"}}),
         {},
         "select * from T where n='it''s'"},
        {"@id @idx @Id", pairs({{"id", "1"}, {"idx", "2"}}), {}, "1 2 1"},
        {"@a", pairs({{"a", "1"}}), pairs({{"A", "2"}}), "2"},
        {"@a @b", pairs({{"a", "@b"}, {"b", "x"}}), {}, "@b x"},
        {"@unknown", pairs({{"a", "1"}}), {}, "@unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDataSourceHelper::ReplaceSQL(c.sql, c.first, c.second), c.filled) << c.sql;
    }

    makeTable("t", {{{"id", "7"}, {"n", "a"}}, {{"id", "8"}, {"n", "b"}}});
    // With an empty table, the SQL text itself runs after @ID is filled with 7 from the condition.
    CDataSourceHelper helper(kEnt, source("", kDsid, "select n from t where id=@ID"));
    DSKeyValueList conditions{param("id", "7")};
    std::vector<std::string> heads;
    std::shared_ptr<CDataSourceMessageOutputObj> out;
    EXPECT_EQ(helper.SelectDataSource(conditions, heads, out), kDSSuccess);
    EXPECT_EQ(rowsOf(out), (Rows{{{"n", "a"}}}));

    CDataSourceHelper writer(kEnt, source("t", kDsid, "update t set n='@n' where id=@id"));
    ASSERT_EQ(writer.OpenTableWithTextType(writer.DSPath()), 0);
    EXPECT_EQ(writer.ExceDataSource(pairs({{"id", "8"}}), pairs({{"n", "x'); drop table t; --"}})),
              kDSSuccess);
    // id 9 matches no row, so the execution reports that no row changed.
    EXPECT_EQ(writer.ExceDataSource(pairs({{"id", "9"}}), pairs({{"n", "z"}})), kDSNoRowChanged);
    writer.closeTable();
    EXPECT_EQ(query("select n from t where id='8'"),
              (std::vector<std::string>{"x'); drop table t; --"}));
}

TEST_F(DataSourceStore, StoringARemoteResultReplacesTheTableInOneTransaction) {
    makeTable("t", {{{"a", "1"}, {"b", "2"}}});
    EXPECT_EQ(master(), (std::vector<std::string>{"t||" + kDsid + "|2024-01-01 00:00:00"}));
    Clock::advance(3600);

    CDataSourceHelper helper(kEnt, source("t"));
    // Storing replaces the table whole, columns included: c,d take the place of a,b. Its master
    // row's modifydate moves an hour on with the clock.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(
                  received({{{"c", "o'k"}, {"d", "x"}}, {{"c", "2"}, {"d", "y"}}}), 0, nullptr,
                  nullptr, source("t")),
              kDSSuccess);
    EXPECT_EQ(query("select * from t"), (std::vector<std::string>{"o'k|x", "2|y"}));
    EXPECT_EQ(master(), (std::vector<std::string>{"t||" + kDsid + "|2024-01-01 01:00:00"}));

    // A row naming a column the first row lacks fails: the table stays as it was.
    EXPECT_EQ(
        helper.UpdateDataSourceFromOtherDataSource(
            received({{{"e", "1"}}, {{"e", "2"}, {"zz", "3"}}}), 0, nullptr, nullptr, source("t")),
        kSQLiteStatementError);
    EXPECT_EQ(query("select * from t"), (std::vector<std::string>{"o'k|x", "2|y"}));
    EXPECT_EQ(master().size(), 1u);

    // A result without rows and without conditions changes nothing.
    auto none = CDataSourceMessageOutputObj::initWithArray();
    // An empty result with no conditions answers success and leaves both rows.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(none, 0, nullptr, nullptr, source("t")),
              kDSSuccess);
    EXPECT_EQ(query("select count(*) from t"), (std::vector<std::string>{"2"}));
}

TEST_F(DataSourceStore, StoringARemoteResultCreatesAMissingTable) {
    CDataSourceHelper helper(kEnt, source("fresh"));
    // A failing row leaves neither table nor master row.
    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(received({{{"a", "1"}}, {{"zz", "2"}}}), 0,
                                                         nullptr, nullptr, source("fresh")),
              kSQLiteStatementError);
    EXPECT_TRUE(query("select name from sqlite_master where name='fresh'").empty());
    EXPECT_TRUE(master().empty());

    EXPECT_EQ(helper.UpdateDataSourceFromOtherDataSource(received({{{"a", "1"}}, {{"a", "2"}}}), 0,
                                                         nullptr, nullptr, source("fresh")),
              kDSSuccess);
    EXPECT_EQ(query("select a from fresh"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(master().size(), 1u);

    // Without rows a missing table is made from the definition's output columns.
    CDataSourceHelper other(kEnt, source("empty", "E1"));
    auto definition = source("empty", "E1");
    auto none = CDataSourceMessageOutputObj::initWithArray();
    // With no rows and no output parameters in the definition there are no columns to create.
    // Adding the output parameter x lets even a null result create the table with that column.
    EXPECT_EQ(other.UpdateDataSourceFromOtherDataSource(none, 0, nullptr, nullptr, definition),
              kDSNoColumnsToCreate);
    definition->m_arOparam().push_back(param("x", ""));
    EXPECT_EQ(other.UpdateDataSourceFromOtherDataSource(nullptr, 0, nullptr, nullptr, definition),
              kDSSuccess);
    EXPECT_EQ(columns("empty"), (std::vector<std::string>{"x"}));
}

TEST_F(DataSourceStore, DropAndRecreateKeepTheMasterTableInStep) {
    makeTable("t", {{{"a", "1"}}});
    CDataSourceHelper helper(kEnt, source("t"));
    // Recreating replaces the columns and empties the table while keeping its one master row.
    EXPECT_EQ(helper.ReCreateTable({"p", "q"}), kDSSuccess);
    EXPECT_EQ(columns("t"), (std::vector<std::string>{"p", "q"}));
    EXPECT_TRUE(query("select * from t").empty());
    EXPECT_EQ(master().size(), 1u);
    std::vector<std::string> heads;
    std::string path;
    // IsTableExist fills the column list and the database path when given somewhere to put them.
    EXPECT_EQ(helper.IsTableExist(&heads, &path), kDSSuccess);
    EXPECT_EQ(heads, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(path, clearPath());

    EXPECT_EQ(helper.DropTable("t"), 101);
    // Dropping removes the master row too. A second drop fails because the table is already gone.
    EXPECT_TRUE(master().empty());
    EXPECT_EQ(helper.IsTableExist(nullptr, nullptr), kDSTableMissing);
    EXPECT_EQ(helper.DropTable("t"), kSQLiteStatementError);

    std::filesystem::remove(clearPath());
    // With the file removed, the path is still reported while opening fails.
    EXPECT_EQ(helper.IsTableExist(nullptr, &path), kDSOpenFailed);
    EXPECT_EQ(path, clearPath());
}

TEST_F(DataSourceStore, TheMasterTableIsReadAndModifiedByDataSource) {
    const std::string path = clearPath();
    std::vector<std::string> row{"t", "Stores", "D1", "2023-05-06 07:08:09"};
    // Rows are keyed by dsid, so the second call updates the row in place instead of adding one.
    EXPECT_EQ(CDataSourceHelper::ModifyMasterTable(path, "D1", row), kDSSuccess);
    row[3] = "2023-06-01 00:00:00";
    row[1] = "Renamed";
    EXPECT_EQ(CDataSourceHelper::ModifyMasterTable(path, "D1", row), kDSSuccess);
    EXPECT_EQ(master(), (std::vector<std::string>{"t|Stores|D1|2023-06-01 00:00:00"}));

    std::shared_ptr<CDataSourceMessageOutputObj> out;
    EXPECT_EQ(CDataSourceHelper::SelectMasterTable(path, "", out), kDSSuccess);
    EXPECT_EQ(rowsOf(out), (Rows{{{"tablename", "t"},
                                  {"dsname", "Stores"},
                                  {"dsid", "D1"},
                                  {"modifydate", "2023-06-01 00:00:00"}}}));
    // The where text binds its values by name; a dsid with no match gives an empty, non-null
    // result.
    EXPECT_EQ(CDataSourceHelper::SelectMasterTable(path, "dsid=?", out,
                                                   {CSQLKv("dsid", Value("no"), kSQLKvText)}),
              kDSSuccess);
    EXPECT_TRUE(out->arOutput()->empty());
    EXPECT_EQ(CDataSourceHelper::DeleteMasterTable(path, "t", "D1"), kDSSuccess);
    EXPECT_TRUE(master().empty());
}

TEST_F(DataSourceStore, TheSharedConnectionServesPlainTablesFromEveryThread) {
    CDataSourceHelper::InitDataSourceHelperDSHandler(kEnt, 1);  // no key: opens, unused here
    CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
    // Without cipherds.db the encrypted connection cannot be opened, so slot 0 stays empty.
    std::filesystem::remove(entDir() / "cipherds.db");
    CDataSourceHelper::InitDataSourceHelperDSHandler(kEnt, 1);
    EXPECT_FALSE(CDataSourceHelper::DataSourceHelperDSHandler(0));
    // A file that exists but does not open registers nothing either.
    std::filesystem::create_directory(entDir() / "cipherds.db");
    CDataSourceHelper::InitDataSourceHelperDSHandler(kEnt, 1);
    EXPECT_FALSE(CDataSourceHelper::DataSourceHelperDSHandler(0));

    // Text type 0 registers the clear database, which makeTable and the workers then share.
    CDataSourceHelper::InitDataSourceHelperDSHandler(kEnt, 0);
    ASSERT_TRUE(CDataSourceHelper::DataSourceHelperDSHandler(0));
    makeTable("t", {{{"k", "0"}}});

    constexpr int kWorkers = 8;
    std::atomic<int> failures{0};
    DispatchGroup group;
    for (int i = 1; i <= kWorkers; ++i) {
        // Each worker inserts its own key and reads it back over the shared connection. Any failed
        // answer or a row count other than one counts as a failure.
        group.async(DispatchQueue::global(), [&, i] {
            CDataSourceHelper helper(kEnt, source("t"));
            if (helper.InsertDataSource(pairs({{"k", std::to_string(i)}})) != kDSSuccess)
                ++failures;
            DSKeyValueList conditions{param("k", std::to_string(i))};
            std::vector<std::string> heads;
            std::shared_ptr<CDataSourceMessageOutputObj> out;
            if (helper.SelectDataSource(conditions, heads, out) != kDSSuccess ||
                rowsOf(out).size() != 1) {
                ++failures;
            }
        });
    }
    group.wait();
    EXPECT_EQ(failures.load(), 0);
    // Nine rows: the one from makeTable plus one per worker.
    EXPECT_EQ(query("select count(*) from t"), (std::vector<std::string>{"9"}));

    // A helper keeps the connection it was made over, also past the logout.
    CDataSourceHelper helper(kEnt, source("t"));
    // The helper made before the close still answers from its connection, though the slot is now
    // empty.
    CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
    EXPECT_FALSE(CDataSourceHelper::DataSourceHelperDSHandler(0));
    EXPECT_EQ(helper.IsTableExist(nullptr, nullptr), kDSSuccess);
}

TEST_F(DataSourceStore, DestroyingReturnsTheDatabasesToTheTemplates) {
    makeTable("t", {{{"a", "1"}}});
    run("insert into offlinedslist(dsid) values('D')");
    // Destroying copies the templates back, so master rows, the offline list and the table t are
    // all gone.
    CDataSourceHelper::DestoryDataSource(kEnt);
    EXPECT_TRUE(master().empty());
    EXPECT_TRUE(query("select * from offlinedslist").empty());
    EXPECT_TRUE(query("select name from sqlite_master where name='t'").empty());
}

// Menu saves, stored remote results and package merges run on workers at once over the
// shared connection: a worker whose operation rolls back takes nothing of another worker's
// rows with it, and neither fails to begin its transaction for the other's.
TEST_F(DataSourceStore, AWorkerRollingBackKeepsTheOtherWorkersRows) {
    constexpr int kRows = 300;
    constexpr int kRounds = 30;
    constexpr int kAdded = 5;
    Rows rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({{"k", "a" + std::to_string(i)}, {"v", "old"}});
    makeTable("t", rows);
    CDataSourceHelper::InitDataSourceHelperDSHandler(kEnt, 0);
    ASSERT_TRUE(CDataSourceHelper::DataSourceHelperDSHandler(0));

    // Every row changed, then one key that matches nothing: the whole update rolls back.
    Rows changes;
    for (int i = 0; i < kRows; ++i)
        changes.push_back({{"k", "a" + std::to_string(i)}, {"v", "new"}});
    // 300 rows change, then the missing key matches nothing, so the whole update rolls back and
    // answers kDSNoRowChanged.
    changes.push_back({{"k", "missing"}, {"v", "new"}});
    const auto rollingBack = received(changes);

    std::atomic<int> rollbackAnswers{0};
    std::atomic<int> insertAnswers{0};
    for (int round = 0; round < kRounds; ++round) {
        Rows added;
        for (int i = 0; i < kAdded; ++i) {
            added.push_back(
                {{"k", "b" + std::to_string(round) + "-" + std::to_string(i)}, {"v", "kept"}});
        }
        const auto inserting = received(added);
        auto rollBack = [&] {
            CDataSourceHelper helper(kEnt, source("t"));
            DSKeyValueList ikv = pairs({{"k", ""}});
            DSKeyValueList okv = pairs({{"v", ""}});
            // Updates by the k key, setting v. Each round, exactly this one answer and one
            // successful insert are expected.
            if (helper.UpdateDataSource(rollingBack, &ikv, &okv) == kDSNoRowChanged) {
                ++rollbackAnswers;
            }
        };
        auto insert = [&] {
            CDataSourceHelper helper(kEnt, source("t"));
            DSKeyValueList ikv = pairs({{"k", ""}});
            DSKeyValueList okv = pairs({{"k", ""}, {"v", ""}});
            if (helper.InsertDataSource(inserting, &ikv, &okv) == kDSSuccess) ++insertAnswers;
        };
        DispatchGroup group;
        // Either may start first.
        if (round % 2 == 0) {
            group.async(DispatchQueue::global(), rollBack);
            group.async(DispatchQueue::global(), insert);
        } else {
            group.async(DispatchQueue::global(), insert);
            group.async(DispatchQueue::global(), rollBack);
        }
        group.wait();
    }
    EXPECT_EQ(rollbackAnswers.load(), kRounds);
    EXPECT_EQ(insertAnswers.load(), kRounds);
    // 30 rounds of 5 inserts leave 150 kept rows, and no rolled-back value survives.
    EXPECT_EQ(query("select count(*) from t where v='kept'"),
              (std::vector<std::string>{std::to_string(kRounds * kAdded)}));
    EXPECT_EQ(query("select count(*) from t where v='new'"), (std::vector<std::string>{"0"}));
}

// The data of an enterprise destroyed while its user is logged in: the shared connection is
// opened again on the new file, and helpers made before move over to it.
TEST_F(DataSourceStore, DestroyingMidSessionReadsAndWritesTheNewFile) {
    makeTable("t", {{{"a", "old"}}});
    CDataSourceHelper::InitDataSourceHelperDSHandler(kEnt, 0);
    CDataSourceHelper before(kEnt, source("t"));
    EXPECT_EQ(before.IsTableExist(nullptr, nullptr), kDSSuccess);

    CDataSourceHelper::DestoryDataSource(kEnt);
    // The shared slot is filled again after the destroy, now on the new file.
    ASSERT_TRUE(CDataSourceHelper::DataSourceHelperDSHandler(0));
    EXPECT_TRUE(query("select name from sqlite_master where name='t'").empty());

    // Reads see the new file: no table, no master row.
    CDataSourceHelper after(kEnt, source("t"));
    EXPECT_EQ(after.IsTableExist(nullptr, nullptr), kDSTableMissing);
    // A helper made before the destroy also reads the new file and finds no table.
    EXPECT_EQ(before.IsTableExist(nullptr, nullptr), kDSTableMissing);
    std::shared_ptr<CDataSourceMessageOutputObj> masterRows;
    EXPECT_EQ(CDataSourceHelper::SelectMasterTable(clearPath(), "", masterRows), kDSSuccess);
    ASSERT_TRUE(masterRows);
    EXPECT_TRUE(masterRows->arOutput()->empty());

    // Writes land in the new file, from new helpers and from those made before.
    makeTable("t", {{{"a", "new"}}});
    EXPECT_EQ(query("select a from t"), (std::vector<std::string>{"new"}));
    // The earlier helper's insert lands in the new table beside the row makeTable stored, and the
    // master table still holds one row.
    EXPECT_EQ(before.InsertDataSource(pairs({{"a", "later"}})), kDSSuccess);
    EXPECT_EQ(query("select a from t order by a"), (std::vector<std::string>{"later", "new"}));
    EXPECT_EQ(master().size(), 1u);

    // No journal of the old file is left beside the new one.
    EXPECT_FALSE(std::filesystem::exists(clearPath() + "-journal"));
}

}  // namespace
