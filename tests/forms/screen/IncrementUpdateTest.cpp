// Merging downloaded offline packages into the data-source tables, on real copies of the
// bundle's databases and package files the tests write with SQLite.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CSQLiteHelper.h"
#include "Calendar.h"
#include "Clock.h"
#include "DatabaseFile.h"
#include "NSDateExtend.h"
#include "TestSupport.h"

namespace {

// Names the ent/12 folder that holds cleards.db, and the enterprise the helper and the shared
// handler are opened for.
constexpr int kIncEnt = 12;
// The dsid carried both by incSource and by the master row makeLocal writes, so expectations on
// the master can compare against it.
const std::string kIncDsid = "0A0B0C0D-0000-0000-0000-00000000AC01";
using IncTexts = std::vector<std::string>;
using IncCalls = std::vector<std::pair<int, std::string>>;

// The dsid and dsname match the master row makeLocal writes; tests pass another table name only to
// merge into a different table.
std::shared_ptr<CDataSource> incSource(const std::string& table = "t") {
    auto ds = std::make_shared<CDataSource>();
    ds->setM_szTable(table);
    ds->setM_szDsid(kIncDsid);
    ds->setM_szDsname("customers");
    return ds;
}

// A package file: statements run in order on a new database.
void incWritePackage(const std::string& path, const IncTexts& statements) {
    CSQLiteHelper db;
    // Opening with create turns a missing file into an empty database, and with no statements it
    // stays one with no tables, as the no-tables case needs.
    ASSERT_EQ(db.openTable(path, kSQLiteOpenReadWriteCreate), 0);
    // Each statement must return 101; the failing statement is added to the message, and the
    // ASSERT leaves the function, so the file stays partly written.
    for (const auto& sql : statements) ASSERT_EQ(db.immediateExecSQL(sql), 101) << sql;
    db.closeTable();
}

// The change-log shape shared by local and package tables; tests fill modistate with M to keep a
// key and D to delete it.
const char* const kIncLogTable =
    "create table t(keyid text, name text, modistate text, changetime text)";

// Every test runs twice: once with the merge on its own connection and once on the shared handler
// opened by share().
class IncrementUpdate : public ::testing::TestWithParam<bool> {
protected:
    // Points the user path at a fresh temporary directory and creates the enterprise folder there,
    // so every database the helper opens lands inside it; DestoryDataSource is then called before
    // any table exists.
    void SetUp() override {
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(dir.str());
        CContext::GetContext()->setM_szUsernumber("1001");
        std::filesystem::create_directories(dir / "ent" / std::to_string(kIncEnt));
        CDataSourceHelper::DestoryDataSource(kIncEnt);
    }
    // Closes shared handler 0 before releasing the context, whether or not share opened it.
    void TearDown() override {
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        CContext::releaseContext();
    }
    // Called after the local tables are written: the merge then runs on the shared
    // connection, as it does after login.
    void share() {
        // Handler 0 is opened only in the Shared run; the OwnConnection run opens no shared
        // handler.
        if (GetParam()) CDataSourceHelper::InitDataSourceHelperDSHandler(kIncEnt, 0);
    }

    // The local data-source database, cleards.db in the enterprise folder under the user path.
    DatabaseFile db() const {
        return {(dir / "ent" / std::to_string(kIncEnt) / "cleards.db").string()};
    }
    std::string package() const { return (dir / "package.db").string(); }
    // Local t(keyid, name, modistate, changetime) with its master row.
    void makeLocal(const IncTexts& inserts) {
        db().run(kIncLogTable);
        for (const auto& sql : inserts) db().run(sql);
        // The master row carries an old modify date, so a test can see whether a merge re-dated
        // it.
        db().run(
            "insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) values "
            "('t','customers','" +
            kIncDsid + "','2000-01-01 00:00:00')");
    }
    // Opens the shared handler first in the Shared run, then merges package.db into the given
    // table, recording every callback's result and time; the return value is the helper's own
    // result code.
    int merge(IncCalls& calls, const std::string& table = "t") {
        share();
        CDataSourceHelper helper(kIncEnt, incSource(table));
        return helper.IncrementUpdate(package(), [&](int result, const std::string& time) {
            calls.emplace_back(result, time);
        });
    }
    // Follows the manual clock, so it equals what the merge wrote as long as the clock is not
    // moved between merge and check.
    std::string now() const {
        return NSDateExtend::formatNSDate(Calendar::now(), "yyyy-MM-dd HH:mm:ss");
    }
    // Rows come back pipe-joined and sorted by keyid as text, for example "1|one|M|…".
    IncTexts rowsOfT() const { return db().query("select * from t order by keyid"); }

    // Holds Calendar::now on the manual clock for the fixture's whole life.
    ManualClockScope clock;
    TempDir dir;
};

// Local keys 2 and 3 meet package rows 1 (M), 2 (D) and 3 (M): key 1 is inserted, key 2 deleted
// and key 3 replaced, and the single callback reports the latest change time, which is key 2's.
TEST_P(IncrementUpdate, AChangeLogDeletesUpdatesAndInsertsByKey) {
    makeLocal({"insert into t values('2','old two','M','2020-01-01 00:00:00')",
               "insert into t values('3','old three','M','2020-01-01 00:00:00')"});
    incWritePackage(package(),
                    {kIncLogTable, "insert into t values('1','one','M','2026-01-02 10:00:00.123')",
                     "insert into t values('2','two','D','2026-01-03 09:00:00')",
                     "insert into t values('3','three','M','2026-01-01 00:00:00')"});
    // Moving the clock an hour makes the new modify date differ from any time set earlier, proving
    // the master was written at merge time.
    Clock::advance(3600);
    IncCalls calls;
    EXPECT_EQ(merge(calls), kDSSuccess);
    EXPECT_EQ(calls, (IncCalls{{1, "2026-01-03 09:00:00"}}));
    // Key 1's stored change time loses its fraction too, not only the reported one.
    EXPECT_EQ(rowsOfT(),
              (IncTexts{"1|one|M|2026-01-02 10:00:00", "3|three|M|2026-01-01 00:00:00"}));
    EXPECT_EQ(db().master(), (IncTexts{"t|customers|" + kIncDsid + "|" + now()}));
}

TEST_P(IncrementUpdate, TheReportedTimeIsTheLatestRowsWithoutItsFraction) {
    struct Case {
        const char* name;
        IncTexts rows;
        std::string reported;
        IncTexts left;
    };
    // In "last row of a key wins", key 2 is deleted and then re-added, and key 5's later row
    // replaces its earlier one; in "all deleted", the D row for key 3 names a key the local table
    // never held and the merge still succeeds.
    const std::vector<Case> cases = {
        {"fraction cut",
         {"insert into t values('1','one','M','2026-05-01 08:00:00.5')",
          "insert into t values('4','four','M','2026-04-01 08:00:00')"},
         "2026-05-01 08:00:00",
         {"1|one|M|2026-05-01 08:00:00", "2|two|M|x", "4|four|M|2026-04-01 08:00:00"}},
        {"all deleted",
         {"insert into t values('2','two','D','2026-01-01 00:00:00')",
          "insert into t values('3','x','D','2026-02-01 00:00:00')"},
         "2026-02-01 00:00:00",
         {}},
        {"no rows", {}, "1900-01-01 00:00:00", {"2|two|M|x"}},
        {"last row of a key wins",
         {"insert into t values('5','first','M','2026-01-01 00:00:00')",
          "insert into t values('5','second','M','2026-01-01 00:00:01')",
          "insert into t values('2','gone','D','2026-01-01 00:00:02')",
          "insert into t values('2','back','M','2026-01-01 00:00:03')"},
         "2026-01-01 00:00:03",
         {"2|back|M|2026-01-01 00:00:03", "5|second|M|2026-01-01 00:00:01"}},
        {"keys that are not numbers",
         {"insert into t values('2','two','D','2026-01-01 00:00:00')",
          "insert into t values('a-1','x','D','2026-01-01 00:00:00')"},
         "2026-01-01 00:00:00",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // makeLocal creates table t anew, so each case first closes the shared handler, calls
        // DestoryDataSource and removes the previous package.
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        CDataSourceHelper::DestoryDataSource(kIncEnt);
        std::filesystem::remove(package());
        makeLocal({"insert into t values('2','two','M','x')"});
        // Only this case also holds a local key a-1, so its D row has something to delete.
        if (std::string(c.name) == "keys that are not numbers") {
            db().run("insert into t values('a-1','text key','M','x')");
        }
        // The package always holds the change-log table, so "no rows" merges an empty log and
        // reports the fixed earliest time.
        IncTexts statements{kIncLogTable};
        statements.insert(statements.end(), c.rows.begin(), c.rows.end());
        incWritePackage(package(), statements);
        IncCalls calls;
        EXPECT_EQ(merge(calls), kDSSuccess);
        EXPECT_EQ(calls, (IncCalls{{1, c.reported}}));
        EXPECT_EQ(rowsOfT(), c.left);
    }
}

// The package table's column names decide the path: the same four names merge as a change log,
// while any other set rebuilds t with the package's columns.
TEST_P(IncrementUpdate, OtherColumnsRebuildTheTable) {
    struct Case {
        const char* name;
        const char* create;
        IncTexts inserts;
        IncTexts columns;
        IncTexts rows;
        bool reportsNow;
    };
    // Without keyid, or with an extra column, the table is copied whole, so key 9's D row is kept
    // and now is reported; with one renamed column the table is rebuilt but the log still applies,
    // dropping local key 2 and reporting the latest change time.
    const std::vector<Case> cases = {
        {"no keyid: full copy",
         "create table t(code text, name text)",
         {"insert into t values('c1','one')", "insert into t values('c2','two')"},
         {"code", "name"},
         {"c1|one", "c2|two"},
         true},
        {"one name different: change log into a rebuilt table",
         "create table t(keyid text, title text, modistate text, changetime text)",
         {"insert into t values('7','seven','M','2026-03-01 00:00:00')",
          "insert into t values('2','two','D','2026-03-02 00:00:00')"},
         {"keyid", "title", "modistate", "changetime"},
         {"7|seven|M|2026-03-01 00:00:00"},
         false},
        {"more columns: full copy",
         "create table t(keyid text, name text, modistate text, changetime text, extra text)",
         {"insert into t values('9','nine','D','2026-03-01 00:00:00','e')"},
         {"keyid", "name", "modistate", "changetime", "extra"},
         {"9|nine|D|2026-03-01 00:00:00|e"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        CDataSourceHelper::DestoryDataSource(kIncEnt);
        std::filesystem::remove(package());
        makeLocal({"insert into t values('2','two','M','x')"});
        IncTexts statements{c.create};
        statements.insert(statements.end(), c.inserts.begin(), c.inserts.end());
        incWritePackage(package(), statements);
        IncCalls calls;
        EXPECT_EQ(merge(calls), kDSSuccess);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, 1);
        if (c.reportsNow) {
            EXPECT_EQ(calls[0].second, now());
        } else {
            EXPECT_EQ(calls[0].second, "2026-03-02 00:00:00");
        }
        // The local t now carries the package's columns, not the four from makeLocal.
        EXPECT_EQ(db().columns("t"), c.columns);
        EXPECT_EQ(db().query("select * from t order by 1"), c.rows);
        // The rebuild leaves exactly one master row for t, with the source's dsid.
        EXPECT_EQ(db().query("select tablename,dsid from obrin_sqlite_master"),
                  (IncTexts{"t|" + kIncDsid}));
    }
}

// Without makeLocal there is no local t, so the merge rebuilds it from the package and reports now
// rather than the row's change time.
TEST_P(IncrementUpdate, AMissingLocalTableIsCreatedAndFilled) {
    incWritePackage(package(),
                    {kIncLogTable, "insert into t values('1','one','M','2026-01-01 00:00:00')"});
    IncCalls calls;
    EXPECT_EQ(merge(calls), kDSSuccess);
    EXPECT_EQ(calls, (IncCalls{{1, now()}}));
    EXPECT_EQ(rowsOfT(), (IncTexts{"1|one|M|2026-01-01 00:00:00"}));
    // The rebuild writes the master row; the merge then dates it.
    EXPECT_EQ(db().query("select tablename,dsid,modifydate from obrin_sqlite_master"),
              (IncTexts{"t|" + kIncDsid + "|" + now()}));
}

// Package table T differs from t only in case, which SQLite names ignore, so T is merged; its code
// column differs from the local columns, so t is rebuilt holding just "c", while other,
// obrin_sqlite_master, offlinedslist and seq with its sqlite_sequence are not copied.
TEST_P(IncrementUpdate, OnlyTheDataSourcesOwnTableIsMerged) {
    makeLocal({"insert into t values('2','two','M','x')"});
    db().run("create table other(a text)");
    db().run("insert into other values('kept')");
    incWritePackage(
        package(),
        {"create table other(a text)", "insert into other values('foreign')",
         "create table T(code text)", "insert into T values('c')",
         "create table obrin_sqlite_master(tablename text, dsname text, dsid text, "
         "modifydate text)",
         "insert into obrin_sqlite_master values('other','x','y','z')",
         "create table offlinedslist(dsid text)", "insert into offlinedslist values('forged')",
         "create table seq(id integer primary key autoincrement)",
         "insert into seq default values"});
    IncCalls calls;
    EXPECT_EQ(merge(calls), kDSSuccess);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(db().query("select * from t"), (IncTexts{"c"}));
    EXPECT_EQ(db().query("select * from other"), (IncTexts{"kept"}));
    EXPECT_TRUE(db().query("select * from offlinedslist where dsid='forged'").empty());
    EXPECT_TRUE(db().query("select name from sqlite_master where name='seq'").empty());
    EXPECT_EQ(db().query("select tablename,dsid from obrin_sqlite_master"),
              (IncTexts{"t|" + kIncDsid}));
}

TEST_P(IncrementUpdate, PackagesWithoutTablesOrUnreadableAnswerWithoutCallingBack) {
    makeLocal({"insert into t values('2','two','M','x')"});
    struct Case {
        const char* name;
        int written;  // 0 none, 1 empty database, 2 text file
        int expected;
    };
    const std::vector<Case> cases = {
        {"missing file", 0, kSQLiteCantOpen},
        {"no tables", 1, kDSNothingDone},
        {"not a database", 2, 26},
    };
    // No case calls DestoryDataSource, so the local row from makeLocal must survive every failure
    // untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        std::filesystem::remove(package());
        // written 1 leaves an empty database with no tables; written 2 writes a 4096-byte text
        // file that is not a database.
        if (c.written == 1) incWritePackage(package(), {});
        if (c.written == 2) std::ofstream(package()) << std::string(4096, 'x');
        IncCalls calls;
        EXPECT_EQ(merge(calls), c.expected);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(rowsOfT(), (IncTexts{"2|two|M|x"}));
    }
}

TEST_P(IncrementUpdate, AFailingRowRollsTheWholeTableBack) {
    // Unlike makeLocal, no master row is written here; the unique name makes key 4's "dup" clash
    // with key 1's after key 2's delete and key 1's insert, and the rollback undoes both.
    db().run("create table t(keyid text, name text unique, modistate text, changetime text)");
    db().run("insert into t values('2','two','M','x')");
    db().run("insert into t values('3','three','M','x')");
    incWritePackage(package(),
                    {kIncLogTable, "insert into t values('2','','D','2026-01-01 00:00:00')",
                     "insert into t values('1','dup','M','2026-01-01 00:00:00')",
                     "insert into t values('4','dup','M','2026-01-01 00:00:00')"});
    IncCalls calls;
    int result = merge(calls);
    EXPECT_NE(result, kDSSuccess);
    ASSERT_EQ(calls.size(), 1u);
    // The callback receives the same failing result the merge returns.
    EXPECT_EQ(calls[0].first, result);
    EXPECT_EQ(rowsOfT(), (IncTexts{"2|two|M|x", "3|three|M|x"}));
    EXPECT_TRUE(db().master().empty());
}

// The test expects a package table named enc_t to be answered kDSNoPassword, both as the result
// and in the single callback, with no local table prepared.
TEST_P(IncrementUpdate, AnEncryptedTableAnswersNoPassword) {
    incWritePackage(package(), {"create table enc_t(keyid text)", "insert into enc_t values('1')"});
    IncCalls calls;
    EXPECT_EQ(merge(calls, "enc_t"), kDSNoPassword);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, kDSNoPassword);
}

// Rows are read and merged a batch at a time; tables longer than a batch merge whole.
TEST_P(IncrementUpdate, TablesLongerThanABatchMergeWhole) {
    makeLocal({"insert into t values('0','zero','M','x')"});
    // begin and commit put all 1300 inserts into one transaction.
    IncTexts statements{kIncLogTable, "begin"};
    for (int i = 1; i <= 1300; ++i) {
        statements.push_back("insert into t values('" + std::to_string(i) + "','n" +
                             std::to_string(i) + "','M','2026-01-01 00:00:00')");
    }
    // The last rows change a key of the first batch and delete the local one.
    statements.push_back("insert into t values('1','again','M','2026-01-02 00:00:00')");
    statements.push_back("insert into t values('0','','D','2026-01-01 00:00:00')");
    statements.push_back("commit");
    incWritePackage(package(), statements);
    IncCalls calls;
    EXPECT_EQ(merge(calls), kDSSuccess);
    EXPECT_EQ(calls, (IncCalls{{1, "2026-01-02 00:00:00"}}));
    // Local key 0 is deleted and package keys 1 to 1300 are inserted, giving 1300 rows; key 1
    // holds "again", its row after the first batch.
    EXPECT_EQ(db().query("select count(*) from t"), (IncTexts{"1300"}));
    EXPECT_EQ(db().query("select name from t where keyid in ('0','1','1300') order by name"),
              (IncTexts{"again", "n1300"}));
}

// A small package that yields far more than its file holds (here a long default that every
// row reads without storing it) is refused before it fills the memory or the local table, and
// the local table keeps its rows.
TEST_P(IncrementUpdate, APackageYieldingMoreThanItsFileHoldsIsRefused) {
    for (bool changeLog : {false, true}) {
        SCOPED_TRACE(changeLog ? "change log" : "full copy");
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        CDataSourceHelper::DestoryDataSource(kIncEnt);
        std::filesystem::remove(package());
        makeLocal({"insert into t values('2','two','M','x')"});
        // After the column is added, the change-log variant has the four local names in another
        // order, and the full-copy variant has code in place of name, so both merge paths are
        // tried.
        IncTexts statements{changeLog ? "create table t(keyid text, modistate text, changetime "
                                        "text)"
                                      : "create table t(keyid text, code text, changetime text)",
                            "begin"};
        for (int i = 0; i < 2000; ++i) {
            statements.push_back("insert into t values('" + std::to_string(i) +
                                 "','M','2026-01-01 00:00:00')");
        }
        statements.push_back("commit");
        // SQLite keeps an added column's default once in the schema, so the file stays under 400
        // KiB while reading 2000 rows yields about 2000 × 256 KiB ≈ 500 MiB.
        statements.push_back("alter table t add column name text default '" +
                             std::string(256 * 1024, 'x') + "'");
        incWritePackage(package(), statements);
        ASSERT_LT(std::filesystem::file_size(package()), 400u * 1024);
        IncCalls calls;
        EXPECT_EQ(merge(calls), kDSPackageTooLarge);
        // The time half compares the reported time with itself, so only the single callback and
        // its code are checked; calls.empty() guards the index.
        EXPECT_EQ(calls, (IncCalls{{kDSPackageTooLarge, calls.empty() ? "" : calls[0].second}}));
        EXPECT_EQ(rowsOfT(), (IncTexts{"2|two|M|x"}));
        // The master row keeps its original modify date, because the refusal dates nothing.
        EXPECT_EQ(db().master(), (IncTexts{"t|customers|" + kIncDsid + "|2000-01-01 00:00:00"}));
    }
}

// Names the two instances Shared and OwnConnection after the bool parameter.
INSTANTIATE_TEST_SUITE_P(Connections, IncrementUpdate, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shared" : "OwnConnection"; });

}  // namespace
