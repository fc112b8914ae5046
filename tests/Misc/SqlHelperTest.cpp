/*
 * Exercises CSQLiteHelper, a wrapper around one SQLite connection and its single current
 * statement. The tests cover open modes, handle borrowing, the statement lifecycle, row and cell
 * loops, transactions, typed binding and reading, and schema lookup. Most tests use the db
 * connection and the run, count, scalar and path helpers from SqlTestBase. Expected values are
 * SQLite result codes, such as 100 for a row, 101 for done and 1 for an error, alongside the
 * helper's own named codes. openDescriptorsOn reads /proc/self/fd to confirm that a connection
 * really released its file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "CSQLiteHelper.h"
#include "SqlTestSupport.h"
#include "TestSupport.h"

namespace {

// Fixture alias so these tests share SqlTestBase's connection and helpers.
class SqlHelperTest : public SqlTestBase {};

TEST(SqlHelperOpen, FlagsOnMissingFile) {
    TempDir dir;
    std::string missing = (dir / "missing.db").string();

    CSQLiteHelper readWrite;
    // Neither plain read-write nor the shared flag creates the file. 14 is SQLite's cannot-open
    // code, and no handle is kept after the failure.
    EXPECT_EQ(readWrite.openTable(missing, kSQLiteOpenReadWrite), 14);  // cannot open
    EXPECT_EQ(readWrite.m_sqlhandle(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(missing));

    CSQLiteHelper shared;
    EXPECT_EQ(shared.openTable(missing, kSQLiteOpenShared), 14);
    EXPECT_EQ(shared.m_sqlhandle(), nullptr);

    CSQLiteHelper create;
    EXPECT_EQ(create.openTable(missing, kSQLiteOpenReadWriteCreate), 0);
    EXPECT_NE(create.m_sqlhandle(), nullptr);
    EXPECT_FALSE(create.isBorrowed());
    EXPECT_EQ(create.immediateExecSQL("create table t (a text)"), 101);
    create.closeTable();
    // closeTable resets the handle to null, and the same helper objects are reopened below once
    // the file exists.
    EXPECT_EQ(create.m_sqlhandle(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(missing));

    // Once the file exists, read-write and the shared flags open it; read-only refuses writes.
    EXPECT_EQ(readWrite.openTable(missing, kSQLiteOpenReadWrite), 0);
    EXPECT_EQ(readWrite.immediateExecSQL("insert into t values ('x')"), 101);
    EXPECT_EQ(shared.openTable(missing, kSQLiteOpenShared), 0);
    EXPECT_EQ(shared.immediateExecSQL("insert into t values ('y')"), 101);
    CSQLiteHelper readOnly;
    ASSERT_EQ(readOnly.openTable(missing, kSQLiteOpenReadOnly), 0);
    EXPECT_EQ(readOnly.immediateExecSQL("insert into t values ('z')"), 8);  // read-only
}

TEST_F(SqlHelperTest, BorrowedHandleStaysOpenForItsOwner) {
    run("create table t (a integer)");
    {
        // Constructing from a raw handle marks the helper as a borrower. Its closeTable clears the
        // handle and the flag, while the owner keeps using the connection.
        CSQLiteHelper borrower(db.m_sqlhandle());
        EXPECT_TRUE(borrower.isBorrowed());
        EXPECT_EQ(borrower.immediateExecSQL("insert into t values (1)"), 101);
        borrower.closeTable();
        EXPECT_EQ(borrower.m_sqlhandle(), nullptr);
        EXPECT_FALSE(borrower.isBorrowed());
    }
    {
        // Adopting a handle borrows it too, and going away leaves it open.
        CSQLiteHelper adopter;
        EXPECT_EQ(adopter.openTable(db.m_sqlhandle()), 0);
        EXPECT_TRUE(adopter.isBorrowed());
        EXPECT_EQ(adopter.immediateExecSQL("insert into t values (2)"), 101);
    }
    // The borrower, the adopter and the owner each inserted one row into the one table, so neither
    // borrower closed the owner's connection.
    EXPECT_EQ(db.immediateExecSQL("insert into t values (3)"), 101);
    EXPECT_EQ(count("t"), 3);
}

// How many descriptors of this process are open on the file. Linux lets a file be removed
// while it is open, so only the descriptors show whether a connection was closed.
int openDescriptorsOn(const std::string& file) {
    // Each fd link holds an absolute resolved path, so the file name is resolved the same way
    // before comparing.
    const std::filesystem::path target = std::filesystem::weakly_canonical(file);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // Entries that vanish or are not links set ec and are skipped rather than throwing.
        if (std::filesystem::read_symlink(entry.path(), ec) == target && !ec) ++count;
    }
    return count;
}

TEST_F(SqlHelperTest, CreateTableRunsOneStatementOnItsOwnConnection) {
    const std::string file = path("other.db");
    // The measure sees an open connection.
    {
        CSQLiteHelper holder;
        ASSERT_EQ(holder.openTable(file, kSQLiteOpenReadWriteCreate), 0);
        // Calibrates the measure: a live connection must show at least one descriptor, and closing
        // it at scope end must bring the count back to 0.
        ASSERT_GE(openDescriptorsOn(file), 1);
    }
    ASSERT_EQ(openDescriptorsOn(file), 0);

    // The three cases end createTable at different stages (after done, at prepare, at step), so
    // the descriptor check covers each of those exits.
    const struct {
        const char* what;
        std::string sql;
        int code;
    } cases[] = {
        {"statement that runs", "create table t (a text)", 101},
        {"statement that does not prepare", "create tabel u (a text)", 1},
        {"statement that fails when it runs", "select abs(-9223372036854775808)", 1},
    };
    // abs of the smallest 64-bit integer overflows, an error SQLite raises only while stepping,
    // which gives the run-time failure case. createTable returns the raw code and must still close
    // the connection it opened.
    CSQLiteHelper other;
    for (const auto& c : cases) {
        EXPECT_EQ(other.createTable(c.sql, file), c.code) << c.what;
        EXPECT_EQ(other.m_sqlhandle(), nullptr) << c.what;
        EXPECT_EQ(openDescriptorsOn(file), 0) << c.what << ": the file is still open";
    }
    // A path inside a missing directory fails at open and is reported as the helper's
    // kSQLiteOpenFailed, not as a SQLite code.
    EXPECT_EQ(other.createTable("create table t (a text)", path("no/such/dir.db")),
              kSQLiteOpenFailed);
}

TEST_F(SqlHelperTest, PrepareFinalizesTheStatementItReplaces) {
    run("create table t (a integer)");
    run("insert into t values (1)");
    ASSERT_EQ(db.prepareExecSQL("select a from t"), 0);
    // Stepping once leaves the select active and holding its read on t.
    ASSERT_EQ(db.execStatement(), 100);
    // A select still running would keep the table locked against dropping.
    ASSERT_EQ(db.prepareExecSQL("drop table t"), 0);
    EXPECT_EQ(db.execSQL(), 101);
}

TEST_F(SqlHelperTest, ImmediateExecCountsChangedRows) {
    run("create table t (a integer, b text)");
    // i % 2 gives a the values 0, 1, 0, 1 for rowids 1 to 4.
    for (int i = 0; i < 4; ++i) run("insert into t values (" + std::to_string(i % 2) + ", 'x')");
    int changed = -7;
    // "and" binds tighter than "or", so the rows with a=1 (rowids 2 and 4) match, plus a=0 with
    // rowid 1, which gives 3.
    EXPECT_EQ(db.immediateExecSQL("update t set b='y' where a=1 or a=0 and rowid=1", &changed),
              101);
    EXPECT_EQ(changed, 3);

    changed = -7;
    // On the error code 1 the out-parameter is left as it was, which the sentinel -7 detects.
    EXPECT_EQ(db.immediateExecSQL("update nosuch set b='y'", &changed), 1);
    EXPECT_EQ(changed, -7);
}

TEST_F(SqlHelperTest, ImmediateRunNeverReportsAFailureAsSuccess) {
    run("create table t (a integer primary key)");
    int changed = 0;
    // Failures before running collapse to kSQLiteStatementError, while run-time codes such as 19
    // for a constraint come back unchanged.
    EXPECT_EQ(db.immediateRunSQL("insert into t values (1)", &changed), kSQLiteRunDone);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(db.immediateRunSQL("insert into nosuch values (1)"), kSQLiteStatementError);
    EXPECT_EQ(db.immediateRunSQL("this is not sql"), kSQLiteStatementError);
    EXPECT_EQ(db.immediateRunSQL("insert into t values (1)"), 19);  // constraint
}

TEST_F(SqlHelperTest, StatementLifecycle) {
    EXPECT_EQ(db.execStatement(), 21);  // nothing prepared
    // runSQL also reports false when no statement is prepared.
    EXPECT_FALSE(db.runSQL());
    run("create table t (a integer, b text)");
    ASSERT_EQ(db.prepareExecSQL("insert into t values (1, 'one')"), 0);
    EXPECT_TRUE(db.runSQL());
    ASSERT_EQ(db.prepareExecSQL("select a, b as label from t"), 0);
    // Column count and names are available right after prepare, before any step. The alias is the
    // reported name.
    EXPECT_EQ(db.getColumnCount(), 2);
    EXPECT_EQ(db.getColumnName(1), "label");
    int code = 0;
    // selectRowContinue is true only while a row is ready and passes the raw step code out: 100
    // for the single row, then 101.
    EXPECT_TRUE(db.selectRowContinue(code));
    EXPECT_EQ(code, 100);
    EXPECT_FALSE(db.selectRowContinue(code));
    EXPECT_EQ(code, 101);
    db.finalizeStatement();
    // After finalizing there is no statement, so the column count reads 0.
    EXPECT_EQ(db.getColumnCount(), 0);
}

TEST_F(SqlHelperTest, RowLoop) {
    run("create table t (a integer)");
    for (int i = 0; i < 3; ++i) run("insert into t values (" + std::to_string(i) + ")");

    std::vector<int> seen;
    EXPECT_TRUE(db.selectTable("select a from t order by a",
                               [&](bool&) { seen.push_back(db.getFieldInt(0)); }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));

    seen.clear();
    EXPECT_TRUE(db.selectTable("select a from t order by a", [&](bool& stop) {
        seen.push_back(db.getFieldInt(0));
        // Setting stop ends the loop after the first row. selectTable still reports success and
        // finalizes the statement.
        stop = true;
    }));
    EXPECT_EQ(seen, (std::vector<int>{0}));
    EXPECT_EQ(db.getColumnCount(), 0);  // finalized

    // A query with no rows, or a null callback, still succeeds. Only a failing prepare returns
    // false.
    EXPECT_TRUE(db.selectTable("select a from t where a > 5", nullptr));
    EXPECT_FALSE(db.selectTable("select a from nosuch", nullptr));
}

TEST_F(SqlHelperTest, CellLoopAndRowCallback) {
    run("create table t (a integer, b text)");
    run("insert into t values (1, 'one')");
    run("insert into t values (2, null)");

    std::vector<std::string> cells;
    EXPECT_EQ(db.getTable("select a, b from t order by a",
                          [&](int row, int column, const std::string& name, const Value& text) {
                              // Each cell is tagged with row, column and name, so 01b is row 0,
                              // column 1, named b. Numbers arrive as text, and NULL arrives as a
                              // nil Value that prints nil.
                              cells.push_back(std::to_string(row) + std::to_string(column) + name +
                                              "=" + text.description());
                          }),
              0);
    EXPECT_EQ(cells,
              (std::vector<std::string>{"00a=\"1\"", "01b=\"one\"", "10a=\"2\"", "11b=nil"}));
    // A statement that fails to prepare returns SQLite's error code 1 without calling back.
    EXPECT_EQ(db.getTable("select * from nosuch", nullptr), 1);

    std::vector<SQLRowPairs> rows;
    EXPECT_EQ(db.exec("select a, b from t order by a",
                      [&](const SQLRowPairs& row) {
                          rows.push_back(row);
                          return 0;
                      }),
              0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (SQLRowPairs{{"a", Value("1")}, {"b", Value("one")}}));
    EXPECT_TRUE(rows[1][1].second.isNil());
    // A non-zero answer stops the execution.
    int calls = 0;
    // The first answer, 1, stops the loop after one call, and exec returns 4, SQLite's abort code,
    // rather than the answer.
    EXPECT_EQ(db.exec("select a from t", [&](const SQLRowPairs&) { return ++calls; }), 4);
    EXPECT_EQ(calls, 1);
    // A callback that throws stops the execution; the exception reaches the caller.
    EXPECT_THROW(db.exec("select a from t",
                         [](const SQLRowPairs&) -> int { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // A statement with no rows runs with a null callback and still takes effect.
    EXPECT_EQ(db.exec("insert into t values (3, 'three')", nullptr), 0);
    EXPECT_EQ(count("t"), 3);
}

// A row callback may run another execution on the same helper: the callback that is running
// stays whole (here: the token it holds stays alive) and still gets the rest of its rows.
TEST_F(SqlHelperTest, ARowCallbackMayRunAnotherExecution) {
    run("create table t (a integer)");
    run("insert into t values (1)");
    run("insert into t values (2)");

    auto token = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = token;
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    bool tokenAliveInside = false;
    int innerCode = -1;
    // The outer callback owns the token by move, so watch stays unexpired only while that callback
    // object is alive. The nested run must leave it intact.
    const int code = db.exec(
        "select a from t order by a", [&, token = std::move(token)](const SQLRowPairs& row) {
            outer.push_back(row.at(0).second.stringValue());
            if (outer.size() == 1) {
                // A nested exec on the same helper while the outer select is mid-rows. It must
                // return 0, and the outer loop must still deliver row 2.
                innerCode = db.exec("select a * 10 from t order by a",
                                    [&inner, &tokenAliveInside, watch](const SQLRowPairs& r) {
                                        inner.push_back(r.at(0).second.stringValue());
                                        tokenAliveInside = !watch.expired();
                                        return 0;
                                    });
            }
            return 0;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(innerCode, 0);
    EXPECT_TRUE(tokenAliveInside);
    EXPECT_EQ(outer, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"10", "20"}));
}

TEST_F(SqlHelperTest, TransactionsCommitOrRollBackByTheWorksAnswer) {
    run("create table t (a integer)");
    struct Case {
        const char* name;
        // Pointer to one of the three transaction methods that share this signature, so one table
        // drives them all.
        int (CSQLiteHelper::*run)(const std::function<int()>&);
        int answer;
        int result;
        bool committed;
    };
    // Per these rows, exec commits whatever the work answers and returns 1. transExce commits only
    // on 1 and exec2 only on 101, rolling back otherwise. Both return the work's answer.
    const Case cases[] = {
        {"exec commits on 0", &CSQLiteHelper::exec, 0, 1, true},
        {"exec commits on 7", &CSQLiteHelper::exec, 7, 1, true},
        {"transExce commits on 1", &CSQLiteHelper::transExce, 1, 1, true},
        {"transExce rolls back on 0", &CSQLiteHelper::transExce, 0, 0, false},
        {"transExce rolls back on 101", &CSQLiteHelper::transExce, 101, 101, false},
        {"exec2 commits on 101", &CSQLiteHelper::exec2, 101, 101, true},
        {"exec2 rolls back on 1", &CSQLiteHelper::exec2, 1, 1, false},
    };
    for (const Case& c : cases) {
        run("delete from t");
        // Each case starts from an empty table, so a count of 1 or 0 shows commit or rollback.
        int result = (db.*c.run)([&] {
            EXPECT_EQ(db.immediateExecSQL("insert into t values (1)"), 101);
            return c.answer;
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(count("t"), c.committed ? 1 : 0) << c.name;
    }
    // Work that throws leaves nothing behind.
    run("delete from t");
    // The exception propagates out of transExce, and the insert made before it is rolled back.
    EXPECT_THROW(db.transExce([&]() -> int {
        db.immediateExecSQL("insert into t values (1)");
        throw std::runtime_error("failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(count("t"), 0);
}

TEST_F(SqlHelperTest, ATransactionThatCannotCommitOrBeginNeverAnswersSuccess) {
    run("create table t (a integer)");
    run("insert into t values (0)");
    struct Case {
        const char* name;
        int (CSQLiteHelper::*run)(const std::function<int()>&);
        int answer;  // the work's answer that commits
    };
    const Case cases[] = {
        {"exec", &CSQLiteHelper::exec, 0},
        {"transExce", &CSQLiteHelper::transExce, 1},
        {"exec2", &CSQLiteHelper::exec2, 101},
    };
    for (const Case& c : cases) {
        // A reader in the middle of its rows keeps the file from being written: the commit
        // fails busy, and the row inserted by the work is gone.
        CSQLiteHelper reader;
        ASSERT_EQ(reader.openTable(path(), kSQLiteOpenReadWrite), 0);
        ASSERT_EQ(reader.prepareExecSQL("select a from t"), 0);
        ASSERT_EQ(reader.execStatement(), 100);
        const int result = (db.*c.run)([&] {
            EXPECT_EQ(db.immediateExecSQL("insert into t values (1)"), 101);
            return c.answer;
        });
        // All three methods report 5, SQLite's busy code, even though the work answered its
        // committing value.
        EXPECT_EQ(result, 5) << c.name << ": SQLITE_BUSY";
        reader.finalizeStatement();
        reader.closeTable();
        // Only the seeded row 0 remains, so the failed commit left the insert undone.
        EXPECT_EQ(count("t"), 1) << c.name;

        // Inside a transaction of its own handle a second one cannot begin: its work does not
        // run, and the outer transaction is neither ended nor spoilt by it.
        bool innerRan = false;
        // The outer exec answers 1, as in the table above. The inner call on the same handle must
        // fail with kSQLiteStatementError before its work runs.
        EXPECT_EQ(db.exec([&] {
            EXPECT_EQ(db.immediateExecSQL("insert into t values (2)"), 101);
            EXPECT_EQ((db.*c.run)([&] {
                          innerRan = true;
                          return c.answer;
                      }),
                      kSQLiteStatementError)
                << c.name;
            EXPECT_EQ(db.immediateExecSQL("insert into t values (3)"), 101);
            return 0;
        }),
                  1);
        EXPECT_FALSE(innerRan) << c.name;
        // Rows 0, 2 and 3 survive, so the refused inner call neither committed nor rolled back the
        // outer transaction.
        EXPECT_EQ(count("t"), 3) << c.name;
        // Restores the single seeded row for the next case.
        run("delete from t where a > 0");
    }
}

TEST_F(SqlHelperTest, TypedValuesRoundTrip) {
    run("create table t (i integer, d real, s text, n text, g blob, b blob, w real, e blob)");
    const SQLGUIDBytes guid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const Data bytes = hexBytes("01 02 03");
    const Date when{1700000000.125};
    ASSERT_EQ(db.prepareExecSQL("insert into t values (?,?,?,?,?,?,?,?)"), 0);
    EXPECT_EQ(db.putFieldInt(-42, 1), 0);
    EXPECT_EQ(db.putFieldDouble(2.5, 2), 0);
    EXPECT_EQ(db.putFieldNSString("中文 text", 3), 0);
    EXPECT_EQ(db.putFieldNull(4), 0);
    // The GUID is stored as a 16-byte blob, which the typeof and length check below confirms.
    EXPECT_EQ(db.putFieldGUID(guid, 5), 0);
    EXPECT_EQ(db.putFieldByte(bytes.data(), 6, 3), 0);
    // The date binds as a real, matching the check on column w.
    EXPECT_EQ(db.putFieldNSDate(when, 7), 0);
    // Empty Data still binds a blob rather than NULL, so e reads back as type blob.
    EXPECT_EQ(db.putFieldNSData(Data{}, 8), 0);
    // Parameters are 1-based. Index 9 is past the eight placeholders and returns 25, SQLite's
    // range code.
    EXPECT_EQ(db.putFieldInt(1, 9), 25);  // out of range
    ASSERT_EQ(db.execSQL(), 101);

    EXPECT_EQ(scalar("select typeof(g) || length(g) || typeof(w) || typeof(e) from t"),
              "blob16realblob");
    bool seen = false;
    db.selectTable("select * from t", [&](bool&) {
        seen = true;
        EXPECT_EQ(db.getFieldInt(0), -42);
        EXPECT_EQ(db.getFieldNSNumberInt(0), Value(-42));
        EXPECT_EQ(db.getFieldDouble(1), 2.5);
        EXPECT_EQ(db.getFieldNSString(2), "中文 text");
        // A NULL text cell reads back as an empty string.
        EXPECT_EQ(db.getFieldNSString(3), "");
        EXPECT_EQ(db.getFieldGUID(4), guid);
        // A span over the cell's bytes, copied into Data for the comparison.
        auto span = db.getFieldByte(5);
        EXPECT_EQ(Data(span.begin(), span.end()), bytes);
        EXPECT_EQ(db.getFieldNSData(5), bytes);
        EXPECT_EQ(db.getFieldNSDate(6), when);
        EXPECT_TRUE(db.getFieldNSData(7).empty());
    });
    EXPECT_TRUE(seen);
}

TEST_F(SqlHelperTest, GUIDColumnsHoldAtMostSixteenBytes) {
    run("create table t (g blob)");
    run("insert into t values (x'0102')");
    run("insert into t values (x'000102030405060708090A0B0C0D0E0F10')");
    std::vector<std::optional<SQLGUIDBytes>> guids;
    db.selectTable("select g from t order by rowid",
                   [&](bool&) { guids.push_back(db.getFieldGUID(0)); });
    ASSERT_EQ(guids.size(), 2u);
    // The 2-byte blob is zero-padded to 16 bytes, while the 17-byte blob yields no GUID at all.
    ASSERT_TRUE(guids[0].has_value());
    EXPECT_EQ(toHex(reinterpret_cast<const uint8_t*>(&*guids[0]), 16),
              "01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_FALSE(guids[1].has_value());
}

TEST_F(SqlHelperTest, TableHeadsComeFromTheEngineInDeclaredOrder) {
    run("create table tight (a text,b integer)");
    run("create table spaced (a text, b integer,  c)");
    std::vector<std::string> heads;
    // The stored CREATE statement comes back verbatim, and column names follow declared order
    // whatever the spacing.
    EXPECT_EQ(db.getTableHeads("tight", &heads), "CREATE TABLE tight (a text,b integer)");
    EXPECT_EQ(heads, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(db.getTableHeads("spaced", &heads).has_value());
    EXPECT_EQ(heads, (std::vector<std::string>{"a", "b", "c"}));

    heads = {"untouched"};
    EXPECT_FALSE(db.getTableHeads("missing", &heads).has_value());
    // A name containing quotes matches no table. On any failure heads is left untouched.
    EXPECT_FALSE(db.getTableHeads("x' or '1'='1", &heads).has_value());
    EXPECT_EQ(heads, (std::vector<std::string>{"untouched"}));

    auto typed = db.getTableHeads("spaced");
    ASSERT_TRUE(typed.has_value());
    // The pair form gives type then name, and it leaves out c, which has no declared type.
    EXPECT_EQ(*typed,
              (std::vector<std::pair<std::string, std::string>>{{"text", "a"}, {"integer", "b"}}));
    EXPECT_FALSE(db.getTableHeads("missing").has_value());
}

TEST(SqlHelperText, ReplaceSpecialString) {
    // Per these cases, each of % _ [ ] ( & ) and / itself gets a / prefix, and a single quote is
    // doubled.
    EXPECT_EQ(CSQLiteHelper::replaceSpecialString("50%"), "50/%");
    EXPECT_EQ(CSQLiteHelper::replaceSpecialString("it's"), "it''s");
    EXPECT_EQ(CSQLiteHelper::replaceSpecialString("abc123"), "abc123");
    EXPECT_EQ(CSQLiteHelper::replaceSpecialString("a/_[](&)"), "a///_/[/]/(/&/)");
}

}  // namespace
