#include <gtest/gtest.h>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "CSQLiteHelper.h"
#include "Dispatch.h"
#include "SqlTestSupport.h"
#include "TestSupport.h"

namespace {

// The texts of the statements that exist on a connection, sorted.
std::vector<std::string> statementsOn(sqlite3* db) {
    std::vector<std::string> texts;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
        texts.emplace_back(sqlite3_sql(s));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// How many of this process's descriptors are open on the file: a connection that is not
// really closed keeps its file open.
int descriptorsOn(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(path, ec);
    if (ec) return 0;
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == file) ++count;
    }
    return count;
}

CSQLKv item(std::string key, Value value, uint32_t type = kSQLKvInt) {
    return CSQLKv::SQLkvWithKey(std::move(key), std::move(value), type);
}

class SqlStatementCacheTest : public SqlTestBase {
protected:
    std::vector<std::string> rows(const std::string& table) {
        std::vector<std::string> out;
        db.selectTable("select quote(a) || ',' || quote(b) || ',' || quote(c) from " + table +
                           " order by rowid",
                       [&](bool&) { out.push_back(db.getFieldNSString(0)); });
        return out;
    }
};

TEST_F(SqlStatementCacheTest, ReusedStatementStartsResetAndUnbound) {
    run("create table t (a text)");
    const std::string insert = "insert into t (a) values (?)";
    ASSERT_EQ(db.prepareExecSQL(insert), 0);
    ASSERT_EQ(db.putFieldNSString("first", 1), 0);
    ASSERT_EQ(db.execSQL(), 101);
    // The same text again: the kept statement, with the value of its last use gone.
    ASSERT_EQ(db.prepareExecSQL(insert), 0);
    ASSERT_EQ(db.execSQL(), 101);
    EXPECT_EQ(scalar("select group_concat(quote(a), ' ') from t"), "'first' NULL");
    // One statement per text; definitions are not kept.
    EXPECT_EQ(statementsOn(db.m_sqlhandle()),
              (std::vector<std::string>{insert, "select group_concat(quote(a), ' ') from t"}));
}

TEST_F(SqlStatementCacheTest, TheLeastRecentlyUsedStatementGoesBeyondTheBound) {
    auto select = [](size_t i) { return "select " + std::to_string(i); };
    const size_t bound = CSQLiteHelper::kStatementCacheSize;
    for (size_t i = 0; i <= bound; ++i) {
        ASSERT_EQ(db.prepareExecSQL(select(i)), 0);
        db.finalizeStatement();
    }
    std::vector<std::string> expected;
    for (size_t i = 1; i <= bound; ++i) expected.push_back(select(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(statementsOn(db.m_sqlhandle()), expected);

    // Using "select 1" again makes "select 2" the least recently used.
    ASSERT_EQ(db.prepareExecSQL(select(1)), 0);
    ASSERT_EQ(db.execSQL(), 100);
    ASSERT_EQ(db.prepareExecSQL(select(100)), 0);
    db.finalizeStatement();
    std::replace(expected.begin(), expected.end(), select(2), select(100));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(statementsOn(db.m_sqlhandle()), expected);
}

TEST_F(SqlStatementCacheTest, KeptStatementsFollowSchemaChanges) {
    run("create table t (a integer)");
    run("insert into t values (1)");
    const std::string selectAll = "select * from t";
    auto columnsOfSelectAll = [&] {
        int columns = -1;
        db.selectTable(selectAll, [&](bool& stop) {
            columns = db.getColumnCount();
            stop = true;
        });
        return columns;
    };
    EXPECT_EQ(columnsOfSelectAll(), 1);
    // A definition that no longer applies fails at its prepare, as it always did.
    EXPECT_EQ(db.prepareExecSQL("create table t (a integer)"), 1);
    // A change on this connection and one on another connection to the same file.
    run("alter table t add column b");
    EXPECT_EQ(columnsOfSelectAll(), 2);
    {
        CSQLiteHelper other;
        ASSERT_EQ(other.openTable(path(), kSQLiteOpenReadWrite), 0);
        ASSERT_EQ(other.immediateExecSQL("alter table t add column c"), 101);
    }
    EXPECT_EQ(columnsOfSelectAll(), 3);
    const std::vector<std::string> kept = statementsOn(db.m_sqlhandle());
    EXPECT_EQ(std::count(kept.begin(), kept.end(), selectAll), 1);

    // A table made again with other columns takes the same insert; a dropped one fails it
    // with SQLite's error as a fresh statement would, leaving the count of changed rows alone.
    const std::string insert = "insert into t (a) values (2)";
    ASSERT_EQ(db.immediateExecSQL(insert), 101);
    run("drop table t");
    run("create table t (x text, a integer)");
    ASSERT_EQ(db.immediateExecSQL(insert), 101);
    EXPECT_EQ(scalar("select quote(x) || a from t"), "NULL2");
    run("drop table t");
    int changed = -7;
    EXPECT_EQ(db.immediateExecSQL(insert, &changed), 1);
    EXPECT_EQ(changed, -7);
    EXPECT_EQ(db.immediateRunSQL(insert), kSQLiteStatementError);
}

TEST_F(SqlStatementCacheTest, ClosingTheHandleFinalizesItsStatements) {
    run("create table t (a integer)");
    ASSERT_TRUE(db.runInsert("t", {item("a", 1)}));
    EXPECT_EQ(scalar("select count(*) from t"), "1");
    ASSERT_FALSE(statementsOn(db.m_sqlhandle()).empty());
    ASSERT_GT(descriptorsOn(path()), 0);
    // Any statement left behind would keep the connection, and its file, open.
    db.closeTable();
    EXPECT_EQ(descriptorsOn(path()), 0);

    // Opening another file closes the first one the same way.
    ASSERT_EQ(db.openTable(path(), kSQLiteOpenReadWrite), 0);
    EXPECT_EQ(scalar("select count(*) from t"), "1");
    ASSERT_EQ(db.openTable(path("other.db"), kSQLiteOpenReadWriteCreate), 0);
    EXPECT_EQ(descriptorsOn(path()), 0);
}

TEST_F(SqlStatementCacheTest, BorrowersShareTheCacheAndOutliveItsClose) {
    run("create table t (a integer)");
    sqlite3* handle = db.m_sqlhandle();
    {
        CSQLiteHelper borrower(handle);
        ASSERT_TRUE(borrower.runInsert("t", {item("a", 1)}));
    }
    // The borrower's statement stayed with the connection, and the owner takes it.
    const std::string insert = CSQLiteHelper::mergeInsertSQL("t", {item("a", 0)});
    EXPECT_EQ(statementsOn(handle), (std::vector<std::string>{insert}));
    ASSERT_TRUE(db.runInsert("t", {item("a", 2)}));
    EXPECT_EQ(statementsOn(handle), (std::vector<std::string>{insert}));

    // The owner closes while a borrower is still inside a statement: only that statement is
    // left on the connection, and the connection goes when the borrower is done with it.
    CSQLiteHelper borrower(handle);
    ASSERT_EQ(borrower.prepareExecSQL("select a from t order by a"), 0);
    ASSERT_EQ(borrower.execStatement(), 100);
    db.closeTable();
    EXPECT_EQ(statementsOn(handle), (std::vector<std::string>{"select a from t order by a"}));
    EXPECT_GT(descriptorsOn(path()), 0);
    EXPECT_EQ(borrower.getFieldInt(0), 1);
    borrower.finalizeStatement();
    EXPECT_EQ(descriptorsOn(path()), 0);
}

TEST_F(SqlStatementCacheTest, BorrowersOnSeveralThreadsShareOneConnection) {
    CSQLiteHelper shared;
    ASSERT_EQ(shared.openTable(path("shared.db"), kSQLiteOpenReadWriteCreate), 0);
    ASSERT_EQ(shared.immediateExecSQL("create table t (worker integer, n integer)"), 101);
    shared.closeTable();
    ASSERT_EQ(shared.openTable(path("shared.db"), kSQLiteOpenShared), 0);
    constexpr int kWorkers = 4;
    constexpr int kRows = 50;
    std::atomic<int> failures{0};
    DispatchGroup group;
    for (int w = 0; w < kWorkers; ++w) {
        group.async(DispatchQueue::global(), [&, w] {
            CSQLiteHelper borrower(shared.m_sqlhandle());
            for (int n = 0; n < kRows; ++n) {
                if (!borrower.runInsert("t", {item("worker", w), item("n", n)})) ++failures;
                int count = -1;
                borrower.selectTable("select count(*) from t where worker=" + std::to_string(w),
                                     [&](bool&) { count = borrower.getFieldInt(0); });
                if (count != n + 1) ++failures;
            }
        });
    }
    group.wait();
    EXPECT_EQ(failures, 0);
    CSQLiteHelper reader(shared.m_sqlhandle());
    int rows = 0;
    reader.selectTable("select count(*) from t", [&](bool&) { rows = reader.getFieldInt(0); });
    EXPECT_EQ(rows, kWorkers * kRows);
    EXPECT_LE(statementsOn(shared.m_sqlhandle()).size(), CSQLiteHelper::kStatementCacheSize);
}

TEST_F(SqlStatementCacheTest, RowBuildersFollowTheirTableAndColumns) {
    run("create table t (a integer, b integer, c integer)");
    run("create table u (a integer, b integer, c integer)");
    ASSERT_TRUE(db.runInsert("t", {item("a", 1), item("b", 2)}));
    ASSERT_TRUE(db.runInsert("t", {item("a", 3), item("b", 4)}));
    ASSERT_TRUE(db.runInsert("t", {item("b", 5), item("a", 6)}));
    ASSERT_TRUE(db.runInsert("u", {item("a", 7), item("b", 8)}));
    ASSERT_TRUE(db.runInsert("t", {item("a", 9)}));
    ASSERT_TRUE(db.runUpdate("t", {item("c", 10)}, {item("a", 1), item("b", 2)}));
    ASSERT_TRUE(db.runUpdate("t", {item("c", 16), item("a", 17)}, {item("b", 2)}));
    ASSERT_TRUE(db.runUpdate("t", {item("c", 11), item("b", 12)}, {item("a", 3)}));
    ASSERT_TRUE(db.runDelete("t", {item("a", 6)}));
    ASSERT_TRUE(db.runReplace("u", {item("a", 13), item("c", 14)}));
    ASSERT_TRUE(db.runReplace("u", {item("b", 15)}));
    ASSERT_TRUE(db.runDelete("u", {item("a", 7)}));
    EXPECT_EQ(rows("t"), (std::vector<std::string>{"17,2,16", "3,12,11", "9,NULL,NULL"}));
    EXPECT_EQ(rows("u"), (std::vector<std::string>{"13,NULL,14", "NULL,15,NULL"}));
}

TEST_F(SqlStatementCacheTest, TextCellsReadIntoAReusedString) {
    run("create table t (a text)");
    run("insert into t values ('a text longer than any short string buffer')");
    run("insert into t values (null)");
    run("insert into t values ('中文')");
    std::string cell = "left over";
    std::vector<std::string> seen;
    EXPECT_TRUE(db.selectTable("select a from t order by rowid", [&](bool&) {
        db.getFieldNSString(0, cell);
        seen.push_back(cell);
    }));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"a text longer than any short string buffer", "", "中文"}));
    // Without a statement the cell reads as "" too.
    db.getFieldNSString(0, cell);
    EXPECT_EQ(cell, "");
}

}  // namespace
