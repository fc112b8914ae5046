// The common index store on real database files: the files and layouts an enterprise gets,
// rows of every layout written and read back by position, conditions with and without bound
// values, the push-message operations, and the list-to-items conversion built with it.

#include "CCommonIndex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "CCommonIndexTables.h"
#include "CContext.h"
#include "CQueueDictionary+DictionaryObj.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "SQLiteStatementCache.h"
#include "TestSupport.h"

#include <sqlite3.h>

namespace {

// SQLite's result codes for success and for a statement that has run to its end; the tests expect
// reads of rows to answer the first and writes of rows the second.
constexpr int kOK = 0;
constexpr int kDone = 101;
// Enterprise number used by most tests; its files are expected under userpath()/ent/10.
constexpr int32_t kEnt = 10;

// Builds a GUID whose 16 bytes count up from first, so guidOf(0x10) holds 0x10 through 0x1F; the
// seeds used below give ranges that do not overlap, so extendid, messageid and parentmessageid
// stay tellable apart after a round trip.
_GUID guidOf(uint8_t first) {
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return guidFromBytes(bytes);
}

// A message with every field the store keeps set to a value of its own.
CMessageInstanceObj fullMessage(const std::string& id) {
    // Negative numbers, a fractional and a negative date, non-ASCII text with a quote, a newline
    // and "~|~" must all come back unchanged after a write and a read.
    CMessageInstanceObj mi;
    mi.setSzExtendid(id);
    mi.setExtendid(guidOf(0x10));
    mi.setNMessagetype(-7);
    mi.setNSender(1001);
    mi.setNReceiver(-2);
    mi.setSendtime(Date{1700000000.123456});
    mi.setReplytime(Date{-12.5});
    mi.setNReadstatus(3);
    mi.setNStatus(4);
    mi.setNEnterprisenumber(kEnt);
    mi.setSzTitle("标题 'one'");
    mi.setSzContent("content\nwith lines");
    mi.setNTargettype(1);
    mi.setMessageid(guidOf(0x40));
    mi.setParentmessageid(guidOf(0x80));
    mi.setNImportant(9);
    mi.setSzParam("a~|~b");
    mi.setSzNodeCode("N-17");
    return mi;
}

// Only the id, sender and target type are set; every other field keeps the object's default.
CMessageInstanceObj rowMessage(const std::string& id, int32_t sender, int32_t targettype) {
    CMessageInstanceObj mi;
    mi.setSzExtendid(id);
    mi.setNSender(sender);
    mi.setNTargettype(targettype);
    return mi;
}

// Ids in the order the rows were read; an empty optional yields an empty vector, and a row without
// an id shows as "<nil>" so it is not mistaken for an empty id.
std::vector<std::string> idsOf(const std::optional<ObjectArray<CMessageInstanceObj>>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows.value_or(ObjectArray<CMessageInstanceObj>{}))
        ids.push_back(row->szExtendid().value_or("<nil>"));
    return ids;
}

// Each test gets its own temporary documents folder and a fresh context, so files and shared
// tables from one test never reach the next.
class CCommonIndexTest : public ::testing::Test {
protected:
    // documents is constructed before this body runs, so userpath() already names a folder inside
    // it here.
    CCommonIndexTest() {
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) { f.m_szUserpath = userpath(); });
        CCommonIndex::installCommonIndexTables();
    }
    // Undoes the set-up in reverse order, shared tables first and then the context, so the next
    // test's constructor installs its own.
    ~CCommonIndexTest() override {
        CCommonIndexTables::setShared(nullptr);
        CContext::releaseContext();
    }

    // Every enterprise gets its own folder under "ent", named by its number.
    std::string userpath() const { return documents.str() + "/1001"; }
    std::string entFolder(int32_t ent) const { return userpath() + "/ent/" + std::to_string(ent); }

    // What the enterprise folder set-up does: the folder, then types 5 and 0.
    void prepareEnterprise(int32_t ent) {
        // ASSERT in a void helper returns only from the helper; the test goes on, but the failure
        // is recorded.
        ASSERT_TRUE(FileManager::createDirectory(entFolder(ent), true));
        auto tables = CCommonIndexTables::shared();
        ASSERT_NE(tables, nullptr);
        tables->CreateCommonIndexTable(ent, CCommonIndex::kDownload);
        tables->CreateCommonIndexTable(ent, CCommonIndex::kWaitingSend);
    }

    // A store on the enterprise's file of the type, made for the test.
    std::shared_ptr<CCommonIndex> openStore(int32_t type, int32_t ent = kEnt) {
        // The folder is made only when absent, so the helper can be called again for the same
        // enterprise with other types.
        if (!FileManager::isDirectory(entFolder(ent)))
            FileManager::createDirectory(entFolder(ent), true);
        CCommonIndex::CreateCommonIndexTable(ent, type);
        auto store = CCommonIndex::initWithSQL();
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a failed open is still reported.
        EXPECT_EQ(store->OpenCommonIndexTable(ent, type, kSQLiteOpenShared), kOK);
        return store;
    }

    // "type|name|table|sql" lines of the file's schema.
    static std::string schema(const std::string& path) {
        CSQLiteHelper db;
        // A file that will not open yields a marker string, so a missing file never compares equal
        // to an empty schema.
        if (db.openTable(path, kSQLiteOpenReadOnly) != kOK) return "<no file>";
        std::string out;
        // Ordering by type descending puts "table" rows before "index" rows, since "t" sorts after
        // "i"; the expected strings below depend on that order.
        db.selectTable("select type,name,tbl_name,sql from sqlite_master order by type desc",
                       [&](bool&) {
                           // Each row becomes four fields joined by "|" and ended by a newline.
                           for (int c = 0; c < 4; ++c)
                               out += db.getFieldNSString(c) + (c < 3 ? "|" : "\n");
                       });
        return out;
    }

    TempDir documents;
};

TEST_F(CCommonIndexTest, PreparingAnEnterpriseMakesTheSendQueueAndDownloadFiles) {
    prepareEnterprise(kEnt);
    // Type 0 is the send queue file.
    EXPECT_EQ(CCommonIndex::Path(kEnt, 0), entFolder(kEnt) + "/waitingsend.db");
    auto files = FileManager::contentsOfDirectory(entFolder(kEnt)).value();
    // A directory listing promises no order, so the names are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"download.db", "waitingsend.db"}));
    EXPECT_EQ(schema(entFolder(kEnt) + "/waitingsend.db"),
              "table|waitingsend|waitingsend|CREATE TABLE waitingsend(id text,extendid blob,"
              "messagetype integer,sender integer,receiver integer,sendtime real,replytime "
              "real,readstatus integer,status integer,enterprisenumber integer,title text,"
              "contents text,targettype integer)\n"
              "index|waitingsendindex|waitingsend|CREATE INDEX waitingsendindex on "
              "waitingsend(id)\n");
    // The download layout has one column more than the send queue: important, at the end.
    EXPECT_EQ(schema(entFolder(kEnt) + "/download.db"),
              "table|download|download|CREATE TABLE download(id text,extendid blob,messagetype "
              "integer,sender integer,receiver integer,sendtime real,replytime real,readstatus "
              "integer,status integer,enterprisenumber integer,title text,contents text,"
              "targettype integer,important integer)\n"
              "index|downloadindex|download|CREATE INDEX downloadindex on download(id)\n");

    // A second set-up changes nothing, rows included.
    auto store = CCommonIndex::initWithSQL();
    ASSERT_EQ(store->OpenCommonIndexTable(kEnt, 0, kSQLiteOpenShared), kOK);
    ASSERT_EQ(store->AddIndexOnTable(0, rowMessage("kept", 1, 0)), kDone);
    // The whole file's bytes are kept to show that repeating the set-up, for either type, rewrites
    // nothing in an existing file.
    const auto before = FileManager::readFile(entFolder(kEnt) + "/waitingsend.db");
    CCommonIndex::CreateCommonIndexTable(kEnt, 0);
    CCommonIndex::CreateCommonIndexTable(kEnt, 5);
    EXPECT_EQ(FileManager::readFile(entFolder(kEnt) + "/waitingsend.db"), before);
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    // An empty condition reads every row.
    EXPECT_EQ(store->GetIndexsOnTable(0, &rows, ""), kOK);
    EXPECT_EQ(idsOf(rows), std::vector<std::string>{"kept"});

    // Type 2 names a folder and 9 names nothing: neither makes a file.
    CCommonIndex::CreateCommonIndexTable(kEnt, 2);
    CCommonIndex::CreateCommonIndexTable(kEnt, 9);
    CCommonIndex::CreateCommonIndexTable(kEnt, -1);
    // Still only download.db and waitingsend.db.
    EXPECT_EQ(FileManager::contentsOfDirectory(entFolder(kEnt))->size(), 2u);
    // A type with no file answers an empty path.
    EXPECT_EQ(CCommonIndex::Path(kEnt, 9), "");
}

TEST_F(CCommonIndexTest, EveryLayoutKeepsItsColumns) {
    // The three flags tell which optional columns a layout keeps; a layout without one reads the
    // field back as its default.
    struct Case {
        int32_t type;
        const char* table;
        bool important, messageIds, nodecode;
    };
    const Case cases[] = {
        {0, "waitingsend", false, false, false}, {5, "download", true, false, false},
        {1, "waitingread", true, true, true},    {3, "recvinfo", true, true, true},
        {8, "favorite", true, true, true},       {4, "systeminfo", true, true, false},
        {6, "EMAIL", true, true, false},         {7, "RSS", true, true, false},
    };
    // The same message goes to every layout, each in its own file.
    const CMessageInstanceObj written = fullMessage("0A0B0C0D-0000-0000-0000-000000000001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        auto store = openStore(c.type);
        EXPECT_EQ(CCommonIndex::Path(kEnt, c.type), entFolder(kEnt) + "/" + c.table + ".db");
        ASSERT_EQ(store->AddIndexOnTable(c.type, written), kDone);
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        ASSERT_EQ(store->GetIndexsOnTable(c.type, &rows, ""), kOK);
        ASSERT_EQ(rows->size(), 1u);
        // Fields are read by position, so a column out of place shows up as a mismatch in one of
        // the checks below.
        const CMessageInstanceObj& read = *(*rows)[0];

        EXPECT_EQ(read.szExtendid(), written.szExtendid());
        EXPECT_EQ(read.extendid(), written.extendid());
        EXPECT_EQ(read.nMessagetype(), -7);
        EXPECT_EQ(read.nSender(), 1001);
        EXPECT_EQ(read.nReceiver(), -2);
        EXPECT_EQ(read.sendtime(), written.sendtime());
        EXPECT_EQ(read.replytime(), written.replytime());
        EXPECT_EQ(read.nReadstatus(), 3);
        EXPECT_EQ(read.nStatus(), 4);
        EXPECT_EQ(read.nEnterprisenumber(), kEnt);
        EXPECT_EQ(read.szTitle(), written.szTitle());
        EXPECT_EQ(read.szContent(), written.szContent());
        EXPECT_EQ(read.nTargettype(), 1);
        // The written 9 comes back only where the layout keeps important; elsewhere it reads as 0.
        EXPECT_EQ(read.nImportant(), c.important ? 9 : 0);
        // messageIds covers messageid, parentmessageid and param together: layouts without them
        // read an empty GUID and no param.
        EXPECT_EQ(read.messageid(), c.messageIds ? written.messageid() : _GUID{});
        EXPECT_EQ(read.parentmessageid(), c.messageIds ? written.parentmessageid() : _GUID{});
        EXPECT_EQ(read.szParam(), c.messageIds ? written.szParam() : std::nullopt);
        EXPECT_EQ(read.szNodeCode(), c.nodecode ? written.szNodeCode() : std::nullopt);
    }
}

TEST_F(CCommonIndexTest, CellsTheStoreDidNotWriteReadSafely) {
    auto store = openStore(0);
    // NULL texts, a short GUID blob, a long one, no dates.
    ASSERT_EQ(
        store->ModifyIndexOnTable("insert into waitingsend(id,extendid) values(NULL,x'0102')"),
        kDone);
    // The 40-byte blob is bound as data to the placeholder instead of written into the statement.
    ASSERT_EQ(store->ModifyIndexOnTable(
                  "insert into waitingsend(id,extendid,title) values('long',?,NULL)",
                  {CSQLKv("extendid", Value(Data(40, 0xEE)), kSQLKvData)}),
              kDone);
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    // Here rowid order is insertion order, so row 0 has the 2-byte blob and row 1 the 40-byte one.
    ASSERT_EQ(store->GetIndexsOnTable(0, &rows, "order by rowid"), kOK);
    ASSERT_EQ(rows->size(), 2u);
    const auto& shortBlob = *(*rows)[0];
    // NULL text cells come back as empty strings, not as absent values.
    EXPECT_EQ(shortBlob.szExtendid(), "");
    EXPECT_EQ(shortBlob.szTitle(), "");
    EXPECT_EQ(shortBlob.szContent(), "");
    // The two stored bytes fill the front of the GUID and the other 14 read as zero.
    uint8_t expected[16] = {0x01, 0x02};
    EXPECT_EQ(shortBlob.extendid(), guidFromBytes(expected));
    // A row without a sendtime reads as the zero date.
    EXPECT_EQ(shortBlob.sendtime(), Date{0});
    // Only the first 16 of the 40 bytes reach the GUID; all are 0xEE, so the GUID is sixteen 0xEE
    // bytes.
    std::fill(std::begin(expected), std::end(expected), 0xEE);
    EXPECT_EQ((*rows)[1]->extendid(), guidFromBytes(expected));
}

TEST_F(CCommonIndexTest, ConditionsSelectOrderAndLimit) {
    auto store = openStore(0);
    const std::vector<CMessageInstanceObj> messages = {
        rowMessage("a", 3, 1), rowMessage("b", 1, 0), rowMessage("c", 2, 1), rowMessage("d", 4, 2)};
    for (const auto& mi : messages) ASSERT_EQ(store->AddIndexOnTable(0, mi), kDone);

    struct Case {
        std::string condition;
        SQLKvList values;
        std::vector<std::string> ids;
    };
    // Senders are a=3, b=1, c=2, d=4: "order by sender desc limit 2" keeps 4 and 3, giving d then
    // a, and targettype 1 holds a and c, which by sender gives c (2) then a (3).
    const Case cases[] = {
        {"", {}, {"a", "b", "c", "d"}},
        {"where targettype=1", {}, {"a", "c"}},
        {"order by sender desc limit 2", {}, {"d", "a"}},
        {"where targettype=? order by sender", {CSQLKv("t", Value(1), kSQLKvInt)}, {"c", "a"}},
        {"where id in (?,?) limit 1 offset 1",
         {CSQLKv("id", Value("d"), kSQLKvText), CSQLKv("id", Value("b"), kSQLKvText)},
         {"d"}},
    };
    // Each ? takes the next value of the list; in the last case d and b match, they come in rowid
    // order b then d, and offset 1 leaves d.
    for (const Case& c : cases) {
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        EXPECT_EQ(store->GetIndexsOnTable(0, &rows, c.condition, c.values), kOK) << c.condition;
        EXPECT_EQ(idsOf(rows), c.ids) << c.condition;
    }
}

TEST_F(CCommonIndexTest, BoundValuesAreNeverReadAsStatementText) {
    auto store = openStore(0);
    // Each id holds a quote, a LIKE wildcard or text that would change the statement if it were
    // pasted into it.
    const std::vector<std::string> ids = {"it's", "50%", "a_b", "axb", "x' or '1'='1"};
    for (const auto& id : ids) ASSERT_EQ(store->AddIndexOnTable(0, rowMessage(id, 0, 0)), kDone);
    // Wraps one string as the single text value of a ? placeholder.
    auto text = [](const std::string& v) { return SQLKvList{CSQLKv("v", Value(v), kSQLKvText)}; };

    for (const auto& id : ids) {
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        // Each id must find exactly its own row: no match widened by % or _, no syntax error from
        // the quote.
        ASSERT_EQ(store->GetIndexsOnTable(0, &rows, "where id=?", text(id)), kOK);
        EXPECT_EQ(idsOf(rows), std::vector<std::string>{id});
    }
    // A LIKE pattern escaped by the helper finds the literal "_" and "%" only.
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    // An unescaped "_" matches any one character, so "%_%" would find every id here; escaped with
    // "/", it finds only a real underscore.
    ASSERT_EQ(store->GetIndexsOnTable(0, &rows, "where id like ? escape '/'",
                                      text("%" + CSQLiteHelper::replaceSpecialString("_") + "%")),
              kOK);
    EXPECT_EQ(idsOf(rows), std::vector<std::string>{"a_b"});

    EXPECT_EQ(store->ModifyIndexOnTable(
                  "update waitingsend set title=? where id=?",
                  {CSQLKv("title", Value("O'Brien; drop table waitingsend"), kSQLKvText),
                   CSQLKv("id", Value("it's"), kSQLKvText)}),
              kDone);
    // Only the row with this literal id goes; read as statement text, the or would match every
    // row.
    EXPECT_EQ(store->DeleteIndexOnTable(0, "id=?", text("x' or '1'='1")), kDone);
    EXPECT_EQ(store->DeleteIndexOnTable(0, "id=?", text("50%")), kDone);
    ASSERT_EQ(store->GetIndexsOnTable(0, &rows, "order by rowid"), kOK);
    // it's, a_b and axb remain, in insertion order.
    EXPECT_EQ(idsOf(rows), (std::vector<std::string>{"it's", "a_b", "axb"}));
    EXPECT_EQ((*rows)[0]->szTitle(), "O'Brien; drop table waitingsend");
    // Only the row whose id was bound in the update got the new title.
    EXPECT_EQ((*rows)[1]->szTitle(), "");
}

TEST_F(CCommonIndexTest, ATypeWithoutATableFailsAndLeavesTheOutputAlone) {
    ASSERT_TRUE(FileManager::createDirectory(entFolder(kEnt), true));
    // A one-element list that each failing call must leave as it was, showing nothing was written
    // to the output.
    const ObjectArray<CMessageInstanceObj> sentinel = {std::make_shared<CMessageInstanceObj>()};

    // A file of a type whose table was never made: reading fails at prepare.
    auto store = CCommonIndex::initWithSQL();
    // Opening creates the file, but no table is ever made in it.
    ASSERT_EQ(store->OpenCommonIndexTable(kEnt, 0, kSQLiteOpenReadWriteCreate), kOK);
    std::optional<ObjectArray<CMessageInstanceObj>> rows = sentinel;
    EXPECT_NE(store->GetIndexsOnTable(0, &rows, ""), kOK);
    // The failed read leaves the sentinel rather than an empty or absent list.
    EXPECT_EQ(rows, sentinel);
    EXPECT_NE(store->AddIndexOnTable(0, rowMessage("a", 0, 0)), kDone);
    EXPECT_NE(store->DeleteIndexOnTable(0, "1"), kDone);

    // Types 2 and 9 have no table on any file.
    for (int32_t type : {2, 9, -1}) {
        SCOPED_TRACE(type);
        // These calls go to the store opened for type 0 but name types with no table.
        EXPECT_NE(store->AddIndexOnTable(type, rowMessage("a", 0, 0)), kDone);
        EXPECT_NE(store->GetIndexsOnTable(type, &rows, ""), kOK);
        EXPECT_EQ(rows, sentinel);
        EXPECT_NE(store->DeleteIndexOnTable(type, "1"), kDone);
    }
    // Opening a type that has no file path fails outright.
    EXPECT_NE(
        CCommonIndex::initWithSQL()->OpenCommonIndexTable(kEnt, 9, kSQLiteOpenReadWriteCreate),
        kOK);
    // Creating them makes no file: one without a table would serve nothing.
    CCommonIndex::CreateCommonIndexTable(kEnt, CCommonIndex::kHistoryAffair);
    EXPECT_FALSE(FileManager::fileExists(CCommonIndex::Path(kEnt, CCommonIndex::kHistoryAffair)));
    // A statement that does not prepare.
    EXPECT_NE(store->ModifyIndexOnTable("update nothing set"), kDone);
}

TEST_F(CCommonIndexTest, AReadThatFailsAfterItsFirstRowsAnswersTheStepCodeAndLeavesTheOutputAlone) {
    auto store = openStore(0);
    for (const auto& mi : {rowMessage("a", 1, 1), rowMessage("b", 2, 1), rowMessage("c", 3, 1)})
        ASSERT_EQ(store->AddIndexOnTable(0, mi), kDone);
    const ObjectArray<CMessageInstanceObj> sentinel = {std::make_shared<CMessageInstanceObj>()};

    // The statement prepares; the step of the second row fails (an integer overflow), after
    // the first row was read: the table must not pass for one that ends there.
    const std::string failsAtB =
        "where case when sender=? then abs(-9223372036854775807-1) else 1 end order by sender";
    // Sender 2 is b's, so only on b's row does the where clause take abs of the smallest 64-bit
    // integer, which SQLite reports as an integer overflow.
    const SQLKvList atB = {CSQLKv("sender", Value(2), kSQLKvInt)};
    std::optional<ObjectArray<CMessageInstanceObj>> rows = sentinel;
    const int rc = store->GetIndexsOnTable(0, &rows, failsAtB, atB);
    // The step's own error code comes back, which is none of success, done or row.
    EXPECT_NE(rc, kOK);
    EXPECT_NE(rc, kDone);
    EXPECT_NE(rc, kSQLiteRow);
    // Rows read before the failing step are dropped, not handed back as a shorter table.
    EXPECT_EQ(rows, sentinel);

    std::optional<ObjectArray<CMessageInstanceObj>> pushed = sentinel;
    // The static push-message read with the same condition fails too and leaves its output alone.
    EXPECT_NE(CCommonIndex::GetPushMessage(kEnt, 0, failsAtB, atB, &pushed), kOK);
    EXPECT_EQ(pushed, sentinel);

    // The store answers the next read whole.
    ASSERT_EQ(store->GetIndexsOnTable(0, &rows, "order by sender"), kOK);
    // The failed read leaves nothing that changes the next one: all three rows come back.
    EXPECT_EQ(idsOf(rows), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(CCommonIndexTest, PushMessageOperations) {
    // Enterprise 0's file of type 7 with rows of two enterprise numbers.
    openStore(CCommonIndex::kRSS, 0);
    // InsertPushMessage answers 1 when it adds the row and 0 when a row with the same id is
    // already there.
    CMessageInstanceObj first = fullMessage("F1");
    EXPECT_EQ(CCommonIndex::InsertPushMessage(0, CCommonIndex::kRSS, first), 1);
    EXPECT_EQ(CCommonIndex::InsertPushMessage(0, CCommonIndex::kRSS, first), 0);
    // An id with a quote, and enterprise number 20 instead of 10.
    CMessageInstanceObj other = rowMessage("O'2", 0, 0);
    other.setNEnterprisenumber(20);
    EXPECT_EQ(CCommonIndex::AddPushMessage(0, CCommonIndex::kRSS, other), kDone);

    std::optional<ObjectArray<CMessageInstanceObj>> list;
    // Enterprise 0's file gives back rows of both enterprise numbers, 10 and 20.
    EXPECT_EQ(CCommonIndex::GetPushMessage(0, CCommonIndex::kRSS, &list), kOK);
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"F1", "O'2"}));
    // Only first has sender 1001.
    EXPECT_EQ(CCommonIndex::GetPushMessage(0, CCommonIndex::kRSS, "where sender=1001", &list), kOK);
    EXPECT_EQ(idsOf(list), std::vector<std::string>{"F1"});

    // A file of enterprise 20 reads only its own enterprise's rows.
    openStore(CCommonIndex::kRSS, 20);
    EXPECT_EQ(CCommonIndex::AddPushMessage(20, CCommonIndex::kRSS, other), kDone);
    EXPECT_EQ(CCommonIndex::AddPushMessage(20, CCommonIndex::kRSS, first), kDone);
    // first carries enterprise number 10, so enterprise 20's file leaves it out and gives back
    // only O'2.
    EXPECT_EQ(CCommonIndex::GetPushMessage(20, CCommonIndex::kRSS, &list), kOK);
    EXPECT_EQ(idsOf(list), std::vector<std::string>{"O'2"});

    // Deleting removes the row and the message's files, never a folder outside them.
    const std::string rss = entFolder(0) + "/RSS";
    // F1 is the message's folder; keep belongs to no message and must survive every delete below.
    ASSERT_TRUE(FileManager::createDirectory(rss + "/F1", true));
    ASSERT_TRUE(FileManager::createDirectory(rss + "/keep", true));
    EXPECT_EQ(CCommonIndex::DeletePushMessage(0, CCommonIndex::kRSS, "F1"), kDone);
    EXPECT_FALSE(FileManager::fileExists(rss + "/F1"));
    // Joined to the RSS folder, ".." names the enterprise folder and "../RSS" the RSS folder
    // itself; both calls answer done, yet keep must remain.
    EXPECT_EQ(CCommonIndex::DeletePushMessage(0, CCommonIndex::kRSS, ".."), kDone);
    EXPECT_EQ(CCommonIndex::DeletePushMessage(0, CCommonIndex::kRSS, "../RSS"), kDone);
    EXPECT_TRUE(FileManager::isDirectory(rss + "/keep"));
    // F1's row is gone and O'2 remains.
    EXPECT_EQ(CCommonIndex::GetPushMessage(0, CCommonIndex::kRSS, &list), kOK);
    EXPECT_EQ(idsOf(list), std::vector<std::string>{"O'2"});

    // Type 3 keeps the files of a message in "recvinfo".
    openStore(CCommonIndex::kRecvInfo, 0);
    // recvinfo is a separate file, so F1 is new there and the insert answers 1.
    ASSERT_EQ(CCommonIndex::InsertPushMessage(0, CCommonIndex::kRecvInfo, first), 1);
    ASSERT_TRUE(FileManager::createDirectory(entFolder(0) + "/recvinfo/F1", true));
    EXPECT_EQ(CCommonIndex::DeletePushMessage(0, CCommonIndex::kRecvInfo, "F1"), kDone);
    EXPECT_FALSE(FileManager::fileExists(entFolder(0) + "/recvinfo/F1"));

    // The waiting-read count; a file that does not exist is not made by these operations.
    openStore(CCommonIndex::kWaitingRead, 0);
    // The new, empty file counts 0.
    EXPECT_EQ(CCommonIndex::GetWaitingReadTableCount(0), 0);
    EXPECT_EQ(CCommonIndex::InsertPushMessage(0, CCommonIndex::kWaitingRead, first), 1);
    EXPECT_EQ(CCommonIndex::GetWaitingReadTableCount(0), 1);
    // Enterprise 30 has no folder or file; the count is 0.
    EXPECT_EQ(CCommonIndex::GetWaitingReadTableCount(30), 0);
    // Inserting into a missing file fails and does not create it.
    EXPECT_NE(CCommonIndex::InsertPushMessage(30, CCommonIndex::kRSS, first), 1);
    EXPECT_FALSE(FileManager::fileExists(CCommonIndex::Path(30, CCommonIndex::kRSS)));
}

TEST_F(CCommonIndexTest, ThreadsShareOneStoreOnTheFullMutexConnection) {
    auto store = openStore(0);
    // 4 threads of 20 rows each give 80 rows, each of which must end with status 1.
    constexpr int kThreads = 4;
    constexpr int kRowsEach = 20;
    // Atomic because every worker may increment it; only the total is checked, after the wait.
    std::atomic<int> failures{0};
    DispatchGroup group;
    for (int t = 0; t < kThreads; ++t) {
        // store is shared by reference by all workers; t is copied, so each thread builds its own
        // ids such as "2-7".
        group.async(DispatchQueue::global(), [&, t] {
            for (int i = 0; i < kRowsEach; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                if (store->AddIndexOnTable(0, rowMessage(id, t, i)) != kDone) ++failures;
                std::optional<ObjectArray<CMessageInstanceObj>> rows;
                // Each thread reads its row straight after writing it, so a lost write or a read
                // mixed with another thread's statement counts a failure here.
                if (store->GetIndexsOnTable(0, &rows, "where id=?",
                                            {CSQLKv("id", Value(id), kSQLKvText)}) != kOK ||
                    rows->size() != 1)
                    ++failures;
                if (store->ModifyIndexOnTable("update waitingsend set status=1 where id=?",
                                              {CSQLKv("id", Value(id), kSQLKvText)}) != kDone)
                    ++failures;
            }
        });
    }
    // Waiting first keeps the final count from racing the workers.
    group.wait();
    EXPECT_EQ(failures.load(), 0);
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    ASSERT_EQ(store->GetIndexsOnTable(0, &rows, "where status=1"), kOK);
    EXPECT_EQ(rows->size(), size_t{kThreads * kRowsEach});
}

TEST_F(CCommonIndexTest, AWriteWaitsForAnotherConnectionsReaderInsteadOfBeingLost) {
    // openStore makes a new store each time, so reader and writer below hold separate connections
    // to the same file.
    auto reader = openStore(CCommonIndex::kWaitingSend);
    ASSERT_EQ(reader->AddIndexOnTable(0, rowMessage("before", 1, 1)), kDone);
    // A reader in the middle of its rows keeps every commit of the file out while it reads.
    CSQLiteHelper rows(reader->m_sql().m_sqlhandle());
    // 100 is SQLite's row code: the statement stands on its first row and stays open until
    // finalized.
    ASSERT_EQ(rows.prepareExecSQL("select id from waitingsend"), kOK);
    ASSERT_EQ(rows.execStatement(), 100);

    auto writer = openStore(CCommonIndex::kWaitingSend);
    // -1 means the writer has not returned yet; SQLite's result codes are never negative.
    std::atomic<int> written{-1};
    DispatchGroup group;
    group.async(DispatchQueue::global(),
                [&] { written = writer->AddIndexOnTable(0, rowMessage("during", 2, 1)); });
    // A writer waiting to commit keeps new readers out, so a probe's read fails busy: that is
    // the moment to let the reader finish. A writer that does not wait has failed by then.
    CSQLiteHelper probe;
    // A third connection, used only to notice the writer waiting.
    ASSERT_EQ(
        probe.openTable(CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend), kSQLiteOpenReadWrite),
        kOK);
    // SQLite's busy code.
    constexpr int kCommonIndexTestBusy = 5;
    // Spins until the probe is refused as busy, or until the writer has returned, as it does if it
    // gives up instead of waiting.
    while (written.load() < 0) {
        if (probe.immediateExecSQL("select count(*) from waitingsend") == kCommonIndexTestBusy)
            break;
    }
    // Finalizing ends the reader's statement, which lets the waiting writer commit.
    rows.finalizeStatement();
    group.wait();
    // The writer waited out the reader and its row was committed, not lost.
    EXPECT_EQ(written.load(), kDone);
    std::optional<ObjectArray<CMessageInstanceObj>> all;
    ASSERT_EQ(reader->GetIndexsOnTable(0, &all, "order by id"), kOK);
    // Sorted by id: "before" comes before "during".
    EXPECT_EQ(idsOf(all), (std::vector<std::string>{"before", "during"}));
}

// Whether each row operation, at the moment its statement changes a row, holds the shared
// connection's lock (so that it cannot land in another thread's open transaction). An update
// hook runs inside the statement; another thread tries the lock from there.
TEST_F(CCommonIndexTest, RowOperationsHoldTheSharedConnectionWhileTheyRun) {
    auto store = openStore(CCommonIndex::kWaitingSend);
    sqlite3* handle = store->m_sql().m_sqlhandle();
    // The cache found from the store's handle holds the operations lock that row operations are
    // expected to take.
    auto cache = SQLiteStatementCache::ofHandle(handle);
    ASSERT_NE(cache, nullptr);
    // Hook context: the cache whose lock is tried, and one entry per changed row telling whether
    // the lock was held then.
    struct Probe {
        std::shared_ptr<SQLiteStatementCache> cache;
        std::vector<bool> heldAtChange;
    } probe{cache, {}};
    // SQLite calls the update hook for each row an insert, update or delete changes, while the
    // statement is still running.
    sqlite3_update_hook(
        handle,
        [](void* context, int, const char*, const char*, sqlite3_int64) {
            auto* p = static_cast<Probe*>(context);
            bool taken = false;
            // A pool thread (a synchronous block would run on this very thread).
            DispatchGroup group;
            group.async(DispatchQueue::global(), [&] {
                // From another thread, try_lock fails exactly while some thread holds the lock; if
                // it is taken, it is given back at once.
                taken = p->cache->operations().try_lock();
                if (taken) p->cache->operations().unlock();
            });
            // The hook blocks until the pool thread has tried, so the answer belongs to this row
            // change.
            group.wait();
            // Not taken means held by the running operation.
            p->heldAtChange.push_back(!taken);
        },
        &probe);
    // Add, modify and delete each change one row, so three entries are expected.
    EXPECT_EQ(store->AddIndexOnTable(0, rowMessage("a", 1, 1)), kDone);
    EXPECT_EQ(store->ModifyIndexOnTable("update waitingsend set status=2 where id=?",
                                        {CSQLKv("id", Value("a"), kSQLKvText)}),
              kDone);
    EXPECT_EQ(store->DeleteIndexOnTable(0, "id=?", {CSQLKv("id", Value("a"), kSQLKvText)}), kDone);
    // The hook is removed before probe goes out of scope, so no later change calls into a
    // destroyed object.
    sqlite3_update_hook(handle, nullptr, nullptr);
    EXPECT_EQ(probe.heldAtChange, (std::vector<bool>{true, true, true}));
}

TEST_F(CCommonIndexTest, InsertingAPushMessageIntoAFileWithoutItsTableIsNeverWritten) {
    // A file of the type whose table is missing: SQLite answers its generic error (1).
    ASSERT_TRUE(FileManager::createDirectory(entFolder(kEnt), true));
    {
        CSQLiteHelper db;
        // Creates the RSS file directly, holding only an unrelated table.
        ASSERT_EQ(
            db.openTable(CCommonIndex::Path(kEnt, CCommonIndex::kRSS), kSQLiteOpenReadWriteCreate),
            kOK);
        // The block closes this connection before the insert opens the file.
        ASSERT_EQ(db.immediateExecSQL("create table other(x)"), kDone);
    }
    const int rc = CCommonIndex::InsertPushMessage(kEnt, CCommonIndex::kRSS, fullMessage("F1"));
    // The insert answers neither 1 (added) nor 0 (already there), so a missing table is not taken
    // for a duplicate.
    EXPECT_NE(rc, 1);
    EXPECT_NE(rc, 0);
}

TEST(CQueueDictionaryToDictionaryObjArrayTest, PairsBecomeItemsInOrder) {
    CQueueDictionary empty;
    // An empty list gives no items.
    EXPECT_TRUE(ToDictionaryObjArray(empty).empty());

    CQueueDictionary list;
    list.addKey(Value("a"), Value(1));
    list.addKey(Value("b"), Value("2"));
    // The repeated key "a" and the null value are kept, not merged or skipped.
    list.addKey(Value("a"), Value());
    // One item per pair, in insertion order, the key as item code and the value as item name.
    auto items = ToDictionaryObjArray(list);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->szItemcode(), "a");
    // The integer 1 becomes the text "1".
    EXPECT_EQ(items[0]->szItemname(), "1");
    EXPECT_EQ(items[1]->szItemcode(), "b");
    EXPECT_EQ(items[1]->szItemname(), "2");
    EXPECT_EQ(items[2]->szItemcode(), "a");
    // A null value gives no name rather than an empty one.
    EXPECT_EQ(items[2]->szItemname(), std::nullopt);
}

}  // namespace
