/*
 * Checks how refreshing the data source definitions rebuilds an enterprise's clear database,
 * cleards.db. Each test scripts the server's reply to the define command with serve(), runs
 * refresh(), and then reads the file's tables, columns and obrin_sqlite_master rows back through a
 * fresh DatabaseFile. definitionsReply encodes definitions in the reply's layout, wrapping each
 * one in an envelope whose head is patched once its body is written. The fixture installs the
 * store service and empties the enterprise's folder state before it creates the manager, and
 * clears the shared store when the test ends. knownStores seeds a table and its master row as if
 * an earlier refresh had built them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CBusinessMessageManager.h"
#include "CBusinessProtocols.h"
#include "CDataSourceHelper.h"
#include "CDataSourceStoreService.h"
#include "CProtocolStream.h"
#include "CSQLiteHelper.h"
#include "DatabaseFile.h"
#include "ManagerTestSupport.h"

namespace {

using namespace mgrtest;

// Enterprise number used three ways: the folder the database lives in, the value written inside
// every encoded definition, and the id passed to the refresh. All three must agree for a
// definition to reach cleards.db.
constexpr int32_t kEnt = 8;

// Only the last GUID byte is set, so each small id gives a distinct GUID; dsText gives the text
// form that the master table's dsid column holds.
_GUID dsGuid(uint8_t n) {
    _GUID guid{};
    guid.byte15 = n;
    return guid;
}
std::string dsText(uint8_t n) {
    return CGUID::GUIDStringWithGUIDBytes(dsGuid(n));
}

// A definition as the server sends it.
struct Definition {
    uint8_t id = 1;
    std::string name;
    std::string display;
    std::vector<std::string> fields;
    // Milliseconds as text. When it is absent, writeItems sends no lastupdatetime item, and the
    // update time test shows the stored date then falls back to the epoch.
    std::optional<std::string> lastupdatetime;
};

Definition def(uint8_t id, std::string name, std::string display, std::vector<std::string> fields,
               std::optional<std::string> lastupdatetime = std::nullopt) {
    return Definition{id, std::move(name), std::move(display), std::move(fields),
                      std::move(lastupdatetime)};
}

// An empty list is written as an absent optional, not as an empty array, so the reader sees "no
// items".
void writeItems(CProtocolStream& out,
                const std::vector<std::pair<std::string, std::string>>& items) {
    ObjectArray<CDictionaryObj> list;
    for (const auto& [code, name] : items)
        list.push_back(CDictionaryObj::InitWithItemcode(code, name));
    if (list.empty()) {
        CDictionaryObj::writeObjs(out, std::optional<ObjectArray<CDictionaryObj>>());
    } else {
        CDictionaryObj::writeObjs(out, list);
    }
}

// The count comes first. A count of zero is followed by a single zero char instead of elements,
// for the definitions here and for each definition's fields. The write order below has to match
// the field order the reader expects, or the reply fails to parse.
Data definitionsReply(const std::vector<Definition>& definitions) {
    CProtocolStream out;
    out.writeInt(static_cast<int32_t>(definitions.size()));
    if (definitions.empty()) out.writeChar(0);  // an empty list's marker
    for (const auto& d : definitions) {
        // The head position is kept so patchEnvelope can fill in the length once every field and
        // the trailing items are written.
        uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
        out.writeGUID(dsGuid(d.id));
        out.writeInt(0);
        out.writeString(d.name);
        out.writeString("url");
        out.writeString("user");
        out.writeString("psw");
        out.writeChar(0);
        out.writeInt(0);
        out.writeString("description");
        // The tests treat this display text as the table name, unless a master row already names a
        // table for the same dsid.
        out.writeString(d.display);
        out.writeString("remark");
        out.writeInt(kEnt);
        out.writeInt(static_cast<int32_t>(d.fields.size()));
        if (d.fields.empty()) out.writeChar(0);
        for (const auto& field : d.fields) {
            // Each field sits in its own envelope and carries the owning definition's GUID; its
            // name is written twice.
            uint32_t fieldAt = CModelBaseObj::writeEnvelopeHead(out);
            out.writeGUID(_GUID{});
            out.writeGUID(dsGuid(d.id));
            out.writeInt(0);
            out.writeString(field);
            out.writeInt(0);
            out.writeString("");
            out.writeString(field);
            out.writeChar(0);
            out.writeString("");
            out.writeInt(0);
            out.writeInt(0);
            out.writeInt(0);
            writeItems(out, {});
            CModelBaseObj::patchEnvelope(out, fieldAt);
        }
        out.writeInt(0);  // no query parameters
        out.writeChar(0);
        out.writeInt(0);
        if (d.lastupdatetime) {
            writeItems(out, {{"lastupdatetime", *d.lastupdatetime}});
        } else {
            writeItems(out, {});
        }
        // Patching only after the trailing items makes the envelope cover the whole definition,
        // including lastupdatetime.
        CModelBaseObj::patchEnvelope(out, at);
    }
    return out.data();
}

class DataSourceRefresh : public ManagerTest {
protected:
    // Runs before the manager exists, so the manager starts with the store installed, the
    // enterprise folder present and no data source state left for kEnt.
    DataSourceRefresh() {
        CDataSourceStoreService::install();
        std::filesystem::create_directories(entFolder(kEnt));
        CDataSourceHelper::DestoryDataSource(kEnt);
        manager = std::make_shared<CBusinessMessageManager>();
    }
    // Drops the shared store, so the next test's install starts from a fresh one.
    ~DataSourceRefresh() override { CDataSourceStore::setShared(nullptr); }

    // Clearing first stops an earlier reply for the same command from answering this refresh.
    void serve(const std::vector<Definition>& definitions) {
        enterprise.clearScript();
        enterprise.script(CGetDataSourceDefine::kCommandID,
                          GatewayReply::ok(definitionsReply(definitions)));
    }
    // The definitions of every data source are requested, because no id is given. The returned
    // code is what the tests check (1 on success); the error detail is ignored.
    int32_t refresh() {
        CBusinessMessageManager::ErrorPtr error;
        return manager->ModifyDataSourceDefine(kEnt, std::nullopt, &error);
    }
    std::string clearPath() const { return entFolder(kEnt) + "/cleards.db"; }
    DatabaseFile clearDb() const { return {clearPath()}; }
    std::vector<std::string> query(const std::string& sql) { return clearDb().query(sql); }
    void run(const std::string& sql) { clearDb().run(sql); }
    std::vector<std::string> columns(const std::string& table) { return clearDb().columns(table); }
    // One text per master row: table name, the empty dsname, dsid and modify date, joined by "|".
    std::vector<std::string> master() { return clearDb().master(); }
    // The stores table of definition 1, known locally since 2024-01-01 00:00:00.
    void knownStores(const std::vector<std::string>& cols, const std::vector<std::string>& rows) {
        // Every column is text. Rows are raw SQL value lists, so callers quote them themselves,
        // for example 'it''s'. The master row's date is the instant kT stands for, so a definition
        // carrying kT counts as unchanged and one carrying kLater counts as newer.
        std::string create = "create table stores (";
        for (size_t i = 0; i < cols.size(); ++i) create += (i ? "," : "") + cols[i] + " text";
        run(create + ")");
        for (const auto& row : rows) run("insert into stores values(" + row + ")");
        run("insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) "
            "values('stores','','" +
            dsText(1) + "','2024-01-01 00:00:00')");
    }

    std::shared_ptr<CBusinessMessageManager> manager;
};

// 2024-01-01 00:00:00 in the tests' zone, in milliseconds.
const std::string kT = "1704038400000";
// 3,600,000 ms past kT.
const std::string kLater = "1704042000000";  // an hour on

// The first refresh builds the table from the fields and takes its master date from the
// definition's time.
TEST_F(DataSourceRefresh, ANewDefinitionGetsItsTableOnceAndASecondRunChangesNothing) {
    serve({def(1, "Stores", "stores", {"code", "name"}, kT)});
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(columns("stores"), (std::vector<std::string>{"code", "name"}));
    EXPECT_EQ(master(),
              (std::vector<std::string>{"stores||" + dsText(1) + "|2024-01-01 00:00:00"}));
    run("insert into stores values('1','a')");

    // The second run comes with the clock moved on. It keeps the inserted row and the same master
    // date, so an unchanged definition time rebuilds nothing and the date never follows the clock.
    Clock::advance(86400);
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(query("select * from stores"), (std::vector<std::string>{"1|a"}));
    EXPECT_EQ(master(),
              (std::vector<std::string>{"stores||" + dsText(1) + "|2024-01-01 00:00:00"}));
}

TEST_F(DataSourceRefresh, ChangedColumnsKeepTheRowsTheyCan) {
    struct Case {
        const char* what;
        std::vector<std::string> fields;
        std::vector<std::string> columns;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases{
        {"added", {"code", "name", "city"}, {"code", "name", "city"}, {"1|it's|", "2|b|"}},
        {"dropped", {"code"}, {"code"}, {"1", "2"}},
        {"reordered", {"name", "code"}, {"code", "name"}, {"1|it's", "2|b"}},
        {"renamed", {"code", "title"}, {"code", "title"}, {"1|", "2|"}},
    };
    for (const auto& c : cases) {
        run("drop table if exists stores");
        run("delete from obrin_sqlite_master");
        // The doubled quote stores it's, so the cases also show that a kept value survives the
        // copy with its apostrophe.
        knownStores({"code", "name"}, {"'1','it''s'", "'2','b'"});
        serve({def(1, "Stores", "stores", c.fields, kLater)});
        EXPECT_EQ(refresh(), 1) << c.what;
        EXPECT_EQ(columns("stores"), c.columns) << c.what;
        EXPECT_EQ(query("select * from stores"), c.rows) << c.what;
        // Reordering the same columns counts as no change, so only that case keeps the known date.
        // Every other case is rebuilt and takes kLater's time, one hour on. Added columns come
        // back empty, and a renamed column loses its values.
        const std::string date = std::string(c.what) == std::string("reordered")
                                     ? "2024-01-01 00:00:00"
                                     : "2024-01-01 01:00:00";
        EXPECT_EQ(master(), (std::vector<std::string>{"stores||" + dsText(1) + "|" + date}))
            << c.what;
    }
}

TEST_F(DataSourceRefresh, AnOlderDefinitionLeavesTheTable) {
    knownStores({"code"}, {"'1'"});
    // One millisecond before the known time: the definition is older, so its different field list
    // is ignored.
    serve({def(1, "Stores", "stores", {"other"}, "1704038399999")});
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(columns("stores"), (std::vector<std::string>{"code"}));
}

TEST_F(DataSourceRefresh, UpdateTimesAreWholeSecondsAndDefaultToTheEpoch) {
    // Definition 1 has no time and is stored at the epoch in the tests' zone. "1500" ms is cut to
    // whole seconds, giving the epoch plus one second.
    serve({def(1, "a", "ta", {"x"}), def(2, "b", "tb", {"x"}, "1500")});
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(master(), (std::vector<std::string>{"ta||" + dsText(1) + "|1970-01-01 08:00:00",
                                                  "tb||" + dsText(2) + "|1970-01-01 08:00:01"}));
}

// The answer is that of the last table worked on: a known table that needs no change is no
// work, so a failure before it is still answered (a table whose name the store refuses fails
// here).
TEST_F(DataSourceRefresh, AFailedTableFollowedByAnUnchangedOneAnswersTheFailure) {
    // The second master row points dsid 2 at sqlite_stat1, a name the store refuses. Its date is
    // older than kT, so definition 2 is always worked on and fails.
    knownStores({"code"}, {"'1'"});
    run("insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) "
        "values('sqlite_stat1','','" +
        dsText(2) + "','2023-01-01 00:00:00')");
    const auto before = master();
    const struct {
        const char* what;
        std::vector<Definition> definitions;
    } cases[] = {
        {"failed, then unchanged",
         {def(2, "b", "sqlite_stat1", {"x"}, kT), def(1, "Stores", "stores", {"code"}, kT)}},
        {"unchanged, then failed",
         {def(1, "Stores", "stores", {"code"}, kT), def(2, "b", "sqlite_stat1", {"x"}, kT)}},
    };
    // In both orders the refused table's code wins. Nothing is rebuilt, and the refused table's
    // master row stays as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.definitions);
        EXPECT_EQ(refresh(), kDSNoTable);
        EXPECT_EQ(columns("stores"), (std::vector<std::string>{"code"}));
        EXPECT_EQ(query("select * from stores"), (std::vector<std::string>{"1"}));
        EXPECT_EQ(master(), before) << "the failed table keeps its row for the next refresh";
    }

    // Without the failure the unchanged table answers the request's success.
    serve({def(1, "Stores", "stores", {"code"}, kT)});
    EXPECT_EQ(refresh(), 1);
}

TEST_F(DataSourceRefresh, AMasterRowWithoutItsTableIsBuiltEmpty) {
    // The master row names table "gone" for dsid 1, and that name wins over the display text.
    // Because the table is missing, it is built from the fields and its date is moved to kT.
    run("insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) values('gone','','" +
        dsText(1) + "','2023-01-01 00:00:00')");
    serve({def(1, "a", "ignored", {"p", "q"}, kT)});
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(columns("gone"), (std::vector<std::string>{"p", "q"}));
    EXPECT_TRUE(columns("ignored").empty());
    EXPECT_EQ(master(), (std::vector<std::string>{"gone||" + dsText(1) + "|2024-01-01 00:00:00"}));
}

TEST_F(DataSourceRefresh, EncryptedDataSourcesGoLastAndStopTheRefresh) {
    // The two encrypted ones move behind the plain one; the first of them needs the
    // encrypted database and stops there, so the second is never built.
    serve(
        {def(1, "enc_a", "enc_ta", {"x"}), def(2, "ENC_b", "tb", {"x"}), def(3, "c", "tc", {"x"})});
    // Only tc is built and only its master row is written. The refresh still answers 1 even though
    // it stopped at enc_a.
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(columns("tc"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(columns("tb").empty());
    EXPECT_EQ(master().size(), 1u);

    // A display name alone puts the table in the encrypted database.
    serve({def(4, "d", "enc_td", {"x"}), def(5, "e", "te", {"x"})});
    EXPECT_EQ(refresh(), 1);
    EXPECT_TRUE(columns("te").empty());

    // A known encrypted table answers 60008.
    run("insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) values('enc_tf','','" +
        dsText(6) + "','2023-01-01 00:00:00')");
    // A newer definition for a known encrypted table answers kDSNoPassword, and the plain
    // definition after it is never built.
    serve({def(6, "f", "enc_tf", {"x"}, kT), def(7, "g", "tg", {"x"})});
    EXPECT_EQ(refresh(), kDSNoPassword);
    EXPECT_TRUE(columns("tg").empty());
}

TEST_F(DataSourceRefresh, BadDefinitionsChangeNothing) {
    knownStores({"code"}, {"'1'"});
    const auto before = master();
    // A reply cut short inside its first definition.
    Data bad = definitionsReply({def(2, "n", "t", {"x"})});
    // Halving the bytes cuts the reply inside the single definition, so decoding fails and no
    // table or master row is touched.
    bad.resize(bad.size() / 2);
    enterprise.clearScript();
    enterprise.script(CGetDataSourceDefine::kCommandID, GatewayReply::ok(bad));
    EXPECT_EQ(refresh(), GatewayResultCode::kReadFailed);
    EXPECT_EQ(master(), before);
    EXPECT_TRUE(columns("t").empty());

    // Without fields a definition is skipped; a hostile table name is refused and answered.
    serve({def(2, "n", "t2", {}), def(3, "m", "sqlite_master", {"x"}),
           def(4, "o", "obrin_sqlite_master", {"x"})});
    EXPECT_EQ(refresh(), kDSNoTable);
    EXPECT_EQ(master(), before);
    EXPECT_EQ(columns("obrin_sqlite_master"),
              (std::vector<std::string>{"id", "tablename", "dsname", "dsid", "modifydate"}));

    // An empty list changes nothing.
    serve({});
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(master(), before);
}

}  // namespace
