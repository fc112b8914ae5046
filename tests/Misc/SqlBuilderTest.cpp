/*
 * Tests how CSQLiteHelper turns lists of keyed, typed items into SQL: the texts it builds, the
 * quoting of names, the binding of each value by its declared type on a test database, and its
 * parser for select texts. A prepare call builds and binds one statement, and execSQL then runs
 * it; the run helpers do both and report success as a bool. Rows are read back through SQLite's
 * quote(), so a type mismatch, such as text where an integer was meant, shows in the compared
 * string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CNumber.h"
#include "CSQLKv.h"
#include "CSQLiteHelper.h"
#include "SqlTestSupport.h"
#include "TestSupport.h"

namespace {

// Shortens the construction of a key, value and type triple for the lists below.
CSQLKv item(std::string key, Value value, uint32_t type) {
    return CSQLKv::SQLkvWithKey(std::move(key), std::move(value), type);
}

// Insert and update texts use ? placeholders, with update values first and conditions joined by
// and, and an empty condition list drops the where clause. Replace writes its values inline
// instead: text in single quotes with inner quotes doubled, nil text as '', a date as its seconds,
// and numbers as written. Select keeps its spacing as built, puts * for no columns and leaves out
// from for no tables.
TEST(SqlBuilderText, StatementTexts) {
    const SQLKvList ab = {item("a", 1, kSQLKvInt), item("b", "x", kSQLKvText)};
    const SQLKvList cd = {item("c", 1, kSQLKvInt), item("d", 2, kSQLKvInt)};
    struct Case {
        std::string built;
        std::string expected;
    };
    const Case cases[] = {
        {CSQLiteHelper::mergeInsertSQL("t", ab), "insert into t(a,b)values(?,?)"},
        {CSQLiteHelper::mergeInsertSQL("t", ab, true), "insert or ignore into t(a,b)values(?,?)"},
        {CSQLiteHelper::mergeInsertOrIgnoreSQL("t", ab), "insert or ignore into t(a,b)values(?,?)"},
        {CSQLiteHelper::mergeUpdateSQL("t", ab, cd), "update t set a=?,b=? where c=? and d=?"},
        {CSQLiteHelper::mergeDeleteSQL("t", ab), "delete from t where a=? and b=?"},
        {CSQLiteHelper::mergeDeleteSQL("t", {}), "delete from t"},
        {CSQLiteHelper::mergeRelpace("t", {item("a", 5, kSQLKvInt), item("b", "x", kSQLKvText)}),
         "replace into t (a,b) values (5,'x')"},
        {CSQLiteHelper::mergeRelpace("t",
                                     {item("a", "", kSQLKvText), item("b", Value(), kSQLKvText)}),
         "replace into t (a,b) values ('','')"},
        {CSQLiteHelper::mergeRelpace(
             "t", {item("a", "it's", kSQLKvText), item("w", Date{1.5}, kSQLKvDate),
                   item("d", 2.25, kSQLKvDouble)}),
         "replace into t (a,w,d) values ('it''s',1.5,2.25)"},
        {CSQLiteHelper::mergeSelectSQL({"t"}, {"a", "b"}, "x=1"), "select a,b from t  where x=1"},
        {CSQLiteHelper::mergeSelectSQL({"t"}, {}, ""), "select  *  from t "},
        {CSQLiteHelper::mergeSelectSQL({"t", "u as v"}, {"t.a"}, ""), "select t.a from t,u as v"},
        {CSQLiteHelper::mergeSelectSQL({}, {"1"}, ""), "select 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// A name that is a keyword, holds a blank or a quote, or is not plain ASCII is wrapped in double
// quotes with inner quotes doubled, while a plain name such as plain_1 stays bare. A plain
// identifier starts with a letter or underscore, so 1a and the empty name are not plain.
TEST(SqlBuilderText, UnusualNamesAreQuoted) {
    EXPECT_EQ(CSQLiteHelper::mergeInsertSQL(
                  "my table", {item("order", 1, kSQLKvInt), item("we\"ird", 2, kSQLKvInt),
                               item("plain_1", 3, kSQLKvInt)}),
              "insert into \"my table\"(\"order\",\"we\"\"ird\",plain_1)values(?,?,?)");
    EXPECT_EQ(CSQLiteHelper::mergeDeleteSQL("t; drop table t", {}),
              "delete from \"t; drop table t\"");
    EXPECT_EQ(CSQLiteHelper::sqlIdentifier("名称"), "\"名称\"");
    EXPECT_TRUE(CSQLiteHelper::isPlainIdentifier("_a1"));
    EXPECT_FALSE(CSQLiteHelper::isPlainIdentifier("1a"));
    EXPECT_FALSE(CSQLiteHelper::isPlainIdentifier(""));
}

class SqlBuilderTest : public SqlTestBase {
protected:
    void SetUp() override {
        SqlTestBase::SetUp();
        run("create table t (id integer primary key, a integer, b text, c integer)");
    }
    // quote() shows NULL, integers bare and text in quotes, joined by |, so one string compares
    // all three columns together with their types.
    std::string row(int id) {
        return scalar("select quote(a) || '|' || quote(b) || '|' || quote(c) from t where id=" +
                      std::to_string(id));
    }
};

TEST_F(SqlBuilderTest, InsertBindsByType) {
    // The int type binds the text 42 as the integer 42. Text is bound as data, so the semicolon
    // and quote end up stored, and a nil value binds NULL.
    ASSERT_EQ(db.prepareInsert("t", {item("id", 1, kSQLKvInt), item("a", "42", kSQLKvInt),
                                     item("b", "it's; drop table t", kSQLKvText),
                                     item("c", Value(), kSQLKvInt)}),
              0);
    EXPECT_EQ(db.execSQL(), 101);
    EXPECT_EQ(row(1), "42|'it''s; drop table t'|NULL");
    // Declared as text, the number 7 is stored as the text '7'.
    EXPECT_TRUE(db.runInsert("t", {item("id", 2, kSQLKvInt), item("b", 7, kSQLKvText)}));
    EXPECT_EQ(row(2), "NULL|'7'|NULL");
    // Insert-or-ignore leaves an existing row alone.
    EXPECT_FALSE(db.runInsert("t", {item("id", 2, kSQLKvInt)}));
    // A plain insert of an existing id fails and its run helper reports false. The ignored insert
    // still reports true, yet row 2 keeps its old values.
    EXPECT_TRUE(db.runInsertOrIgnore("t", {item("id", 2, kSQLKvInt), item("a", 9, kSQLKvInt)}));
    EXPECT_EQ(row(2), "NULL|'7'|NULL");
    EXPECT_EQ(db.prepareInsertOrIgnore("t", {item("id", 3, kSQLKvInt)}), 0);
    EXPECT_EQ(db.execSQL(), 101);
    EXPECT_EQ(count("t"), 3);
}

// Type 9 matches none of the known types, so its parameter is skipped and that column stays NULL
// while the others bind.
TEST_F(SqlBuilderTest, UnknownTypeLeavesItsParameterUnbound) {
    ASSERT_EQ(db.prepareInsert(
                  "t", {item("a", 1, kSQLKvInt), item("b", "x", 9), item("c", 3, kSQLKvInt)}),
              0);
    EXPECT_EQ(db.execSQL(), 101);
    EXPECT_EQ(scalar("select quote(a) || '|' || quote(b) || '|' || quote(c) from t"), "1|NULL|3");
}

// The set values take the first parameters and the conditions the ones after them, so only row 2
// changes and changeRows reports 1.
TEST_F(SqlBuilderTest, UpdateNumbersConditionsAfterValues) {
    run("insert into t values (1, 1, 'one', 10)");
    run("insert into t values (2, 2, 'two', 20)");
    ASSERT_EQ(db.prepareUpdate("t", {item("b", "changed", kSQLKvText), item("c", 99, kSQLKvInt)},
                               {item("id", 2, kSQLKvInt)}),
              0);
    EXPECT_EQ(db.execSQL(), 101);
    EXPECT_EQ(db.changeRows(), 1);
    EXPECT_EQ(row(1), "1|'one'|10");
    EXPECT_EQ(row(2), "2|'changed'|99");
    EXPECT_TRUE(db.runUpdate("t", {item("a", 5, kSQLKvInt)}, {item("b", "one", kSQLKvText)}));
    EXPECT_EQ(row(1), "5|'one'|10");
}

TEST_F(SqlBuilderTest, DeleteForms) {
    // Ids 1 and 3 get a=1 and ids 2 and 4 get a=0, so the first delete by a=1 and b='x' leaves two
    // rows.
    for (int i = 1; i <= 4; ++i) {
        run("insert into t values (" + std::to_string(i) + ", " + std::to_string(i % 2) +
            ", 'x', 0)");
    }
    EXPECT_TRUE(db.runDelete("t", {item("a", 1, kSQLKvInt), item("b", "x", kSQLKvText)}));
    EXPECT_EQ(count("t"), 2);
    EXPECT_EQ(db.runDeleteCondition("t", "id=2"), kSQLiteRunDone);
    EXPECT_EQ(count("t"), 1);
    // A condition naming a missing column fails when prepared and is reported as
    // kSQLiteStatementError rather than run.
    EXPECT_EQ(db.runDeleteCondition("t", "nosuch=2"), kSQLiteStatementError);
    // An empty condition list deletes every row, as does runDelete with no items.
    ASSERT_EQ(db.prepareDelete("t", {}), 0);
    EXPECT_EQ(db.execSQL(), 101);
    EXPECT_EQ(count("t"), 0);
    run("insert into t values (1, 1, 'x', 0)");
    EXPECT_TRUE(db.runDelete("t"));
    EXPECT_EQ(count("t"), 0);
}

TEST_F(SqlBuilderTest, ReplaceBindsItsValues) {
    run("insert into t values (1, 1, 'old', 0)");
    ASSERT_EQ(db.prepareReplace("t", {item("id", 1, kSQLKvInt), item("b", "it's new", kSQLKvText)}),
              0);
    EXPECT_EQ(db.execSQL(), 101);
    // Replace drops the old row and writes a new one, so the columns not given, a and c, become
    // NULL rather than keeping their old values.
    EXPECT_EQ(row(1), "NULL|'it''s new'|NULL");
    EXPECT_TRUE(db.runReplace("t", {item("id", 2, kSQLKvInt), item("a", Value(), kSQLKvInt)}));
    EXPECT_EQ(count("t"), 2);
}

// Runs an update on the conditions and then an insert-or-ignore of the values, so a present row is
// changed and a missing one is added, with columns not given in the insert left NULL.
TEST_F(SqlBuilderTest, UpdateOrInsertIgnore) {
    run("insert into t values (1, 1, 'x', 0)");
    // The row exists: the update changes it and the insert is ignored.
    EXPECT_TRUE(db.runUpdateOrInsertIgnore(
        "t", {item("id", 1, kSQLKvInt), item("b", "y", kSQLKvText)}, {item("id", 1, kSQLKvInt)}));
    EXPECT_EQ(row(1), "1|'y'|0");
    // The row is missing: the insert adds it.
    EXPECT_TRUE(db.runUpdateOrInsertIgnore(
        "t", {item("id", 2, kSQLKvInt), item("b", "z", kSQLKvText)}, {item("id", 2, kSQLKvInt)}));
    EXPECT_EQ(row(2), "NULL|'z'|NULL");
}

TEST_F(SqlBuilderTest, EmptyItemListsAreRefusedBeforePreparing) {
    run("insert into t values (1, 1, 'x', 0)");
    // A statement prepared earlier does not run in place of the refused one.
    ASSERT_EQ(db.prepareExecSQL("delete from t"), 0);
    // The refusal also discards the statement prepared before it, so execSQL has nothing to run,
    // returns 21, and the row survives.
    EXPECT_EQ(db.prepareInsert("t", {}), kSQLiteNoItems);
    EXPECT_EQ(db.execSQL(), 21);
    EXPECT_EQ(count("t"), 1);
    EXPECT_EQ(db.prepareInsertOrIgnore("t", {}), kSQLiteNoItems);
    EXPECT_EQ(db.prepareReplace("t", {}), kSQLiteNoItems);
    EXPECT_EQ(db.prepareUpdate("t", {}, {item("id", 1, kSQLKvInt)}), kSQLiteNoItems);
    // An update with no conditions is refused as well, so an empty condition list never becomes an
    // update of the whole table.
    EXPECT_EQ(db.prepareUpdate("t", {item("a", 1, kSQLKvInt)}, {}), kSQLiteNoItems);
    EXPECT_FALSE(db.runInsert("t", {}));
    EXPECT_FALSE(db.runUpdate("t", {item("a", 2, kSQLKvInt)}, {}));
    EXPECT_EQ(row(1), "1|'x'|0");
}

TEST_F(SqlBuilderTest, ValuesOfEveryTypeRoundTrip) {
    run("create table v (g blob, w real, d blob, x real, i integer)");
    // A GUID must be 16 bytes. This one and the date bind as given, the text 2.5 binds as the
    // double 2.5, and 7.9 typed as int reads back as 7.
    const Data guid = hexBytes("00112233445566778899AABBCCDDEEFF");
    ASSERT_EQ(
        db.prepareInsert("v", {item("g", guid, kSQLKvGUID), item("w", Date{86400.5}, kSQLKvDate),
                               item("d", hexBytes("CAFE"), kSQLKvData),
                               item("x", "2.5", kSQLKvDouble), item("i", 7.9, kSQLKvInt)}),
        0);
    EXPECT_EQ(db.execSQL(), 101);
    db.selectTable("select g, w, d, x, i from v", [&](bool&) {
        EXPECT_EQ(toHex(db.getFieldNSData(0)), toHex(guid));
        EXPECT_EQ(db.getFieldNSDate(1), Date{86400.5});
        EXPECT_EQ(toHex(db.getFieldNSData(2)), "CA FE");
        EXPECT_EQ(db.getFieldDouble(3), 2.5);
        EXPECT_EQ(db.getFieldInt(4), 7);
    });
}

// Array and dictionary values are stored as keyed archives in a blob, and unarchivedValueOfData
// rebuilds them, keeping a CNumberInt as that class. Bytes that are not an archive give nil.
TEST_F(SqlBuilderTest, ArraysAndDictionariesTravelAsKeyedArchives) {
    const Array list{Value(1), Value("two"), Value(Dictionary{{"k", Value(3.5)}})};
    const Dictionary dict{{"name", Value("Li")}, {"n", Value(std::make_shared<CNumberInt>(7))}};
    ASSERT_EQ(db.prepareInsert("t", {item("id", 1, kSQLKvInt), item("b", list, kSQLKvArray)}), 0);
    EXPECT_EQ(db.execSQL(), 101);
    ASSERT_EQ(db.prepareInsert("t", {item("id", 2, kSQLKvInt), item("b", dict, kSQLKvDictionary)}),
              0);
    EXPECT_EQ(db.execSQL(), 101);
    std::vector<Value> read;
    db.selectTable("select b from t order by id", [&](bool&) {
        read.push_back(CSQLKv::unarchivedValueOfData(db.getFieldNSData(0)));
    });
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], Value(list));
    ASSERT_TRUE(read[1].isDictionary());
    EXPECT_EQ(read[1].dictionary()->get("name"), Value("Li"));
    auto number = read[1].dictionary()->get("n").objectAs<CNumberInt>();
    ASSERT_TRUE(number);
    EXPECT_EQ(number->intValue(), 7);
    EXPECT_TRUE(CSQLKv::unarchivedValueOfData(hexBytes("01 02 03")).isNil());
}

// Each bad value makes the prepare fail with kSQLiteBadValue and leaves no statement behind, so
// execSQL returns 21 and no row is written.
TEST_F(SqlBuilderTest, UnbindableValuesStopTheRow) {
    struct Case {
        const char* name;
        CSQLKv bad;
    };
    const Case cases[] = {
        {"short GUID", item("b", hexBytes("0102"), kSQLKvGUID)},
        {"date that is text", item("b", "2020-01-01", kSQLKvDate)},
        {"data that is a number", item("b", 5, kSQLKvData)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.prepareInsert("t", {item("id", 1, kSQLKvInt), c.bad}), kSQLiteBadValue)
            << c.name;
        // The row is not written with NULL in place of the value.
        EXPECT_EQ(db.execSQL(), 21) << c.name;
        EXPECT_EQ(count("t"), 0) << c.name;
    }
}

TEST_F(SqlBuilderTest, PutFieldOnAPreparedStatement) {
    // putField binds its items in order onto the statement already prepared. An empty list binds
    // nothing and still returns 0.
    ASSERT_EQ(db.prepareExecSQL("insert into t (a, b) values (?, ?)"), 0);
    EXPECT_EQ(db.putField({item("a", 3, kSQLKvInt), item("b", "s", kSQLKvText)}), 0);
    EXPECT_EQ(db.putField({}), 0);
    EXPECT_TRUE(db.runSQL());
    EXPECT_EQ(scalar("select a || b from t"), "3s");
}

TEST_F(SqlBuilderTest, SelectBuilders) {
    run("insert into t values (1, 10, 'x', 0)");
    run("insert into t values (2, 20, 'y', 0)");
    std::vector<std::string> seen;
    // The callback runs once per row matching a>10, and column 1 of a,b is b, so only 'y' is
    // collected.
    EXPECT_TRUE(db.selectTable(std::vector<std::string>{"t"}, {"a", "b"}, "a>10",
                               [&](bool&) { seen.push_back(db.getFieldNSString(1)); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"y"}));
    ASSERT_EQ(db.prepareSelect({"t"}, {}, ""), 0);
    // No columns builds select *, giving the table's four columns. The statement is finalized
    // because it is never run.
    EXPECT_EQ(db.getColumnCount(), 4);
    db.finalizeStatement();
}

// Only lowercase text that starts with select and holds a from is parsed, and the callback then
// runs once. An alias replaces its column and a prefix before a dot is dropped, so a.x as y gives
// y and b.z gives z. Joined tables keep their alias text whole, while in a comma list an aliased
// table gives only its alias.
TEST(SqlBuilderParse, SelectTexts) {
    struct Case {
        const char* sql;
        bool ok;
        std::vector<std::string> columns;
        std::vector<std::string> tables;
    };
    const Case cases[] = {
        {"select a.x as y, b.z from t1 as a left join t2 as b on a.k=b.k where y=1",
         true,
         {"y", "z"},
         {"t1 as a", "t2 as b"}},
        {"select * from t order by x", true, {"*"}, {"t"}},
        {"select distinct a, b from t where a=1", true, {"a", "b"}, {"t"}},
        {"select a from t1 as x, t2", true, {"a"}, {"x", "t2"}},
        {"SELECT a FROM t", false, {}, {}},
        {"select a", false, {}, {}},
        {" delete from t", false, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> columns;
        std::vector<std::string> tables;
        int calls = 0;
        bool ok = CSQLiteHelper::parseSelectSQL(c.sql, [&](const auto& cols, const auto& tabs) {
            ++calls;
            columns = cols;
            tables = tabs;
        });
        EXPECT_EQ(ok, c.ok) << c.sql;
        EXPECT_EQ(calls, c.ok ? 1 : 0) << c.sql;
        EXPECT_EQ(columns, c.columns) << c.sql;
        EXPECT_EQ(tables, c.tables) << c.sql;
    }
}

// Select texts come with definitions from the server: a long run of blanks around the
// keywords is taken apart like a single blank, and never exhausts the stack.
TEST(SqlBuilderParse, LongRunsOfBlanks) {
    std::string blanks;
    // Cycles space, tab and newline, 100000 characters per run.
    for (int i = 0; i < 100000; ++i) blanks += " \t\n"[i % 3];
    const std::string sql = blanks + "select " + blanks + "distinct " + blanks + "a.x as y" +
                            blanks + "," + blanks + "b" + " from " + blanks + "t1 as a" + blanks +
                            " where " + blanks + "y=1";
    std::vector<std::string> columns;
    std::vector<std::string> tables;
    EXPECT_TRUE(CSQLiteHelper::parseSelectSQL(sql, [&](const auto& cols, const auto& tabs) {
        columns = cols;
        tables = tabs;
    }));
    // Each run acts as one blank: the columns are y and b, and t1 as a followed by where gives its
    // alias a.
    EXPECT_EQ(columns, (std::vector<std::string>{"y", "b"}));
    EXPECT_EQ(tables, (std::vector<std::string>{"a"}));
}

}  // namespace
