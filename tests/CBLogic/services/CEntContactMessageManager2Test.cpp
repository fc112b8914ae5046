/*
 * Tests CEntContactMessageManager2, which keeps an enterprise's organisation tree (table entorg)
 * and its contacts (table contactinfo) in a per-enterprise SQLite store and brings them in line
 * with the gateway's organisation, contact-count and contact-page commands. Directory plays the
 * server: it answers the organisation command with its node list and the count and page commands
 * by matching the decoded query conditions against its people. The EntContactBook fixture copies
 * the bundled template store into the enterprise folder and has Directory answer all three
 * commands; override swaps one command for scripted replies. Helpers read and write the store
 * straight through CSQLiteHelper, so setup and checks never rely on the manager under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CBundleResource.h"
#include "CContactProtocols.h"
#include "CDoubleArray.h"
#include "CEntContactMessageManager2.h"
#include "CProtocolStream.h"
#include "CSQLiteHelper.h"
#include "ContactQueryDecode.h"
#include "ContactWire.h"
#include "ManagerTestSupport.h"
#include "NSStringExtend.h"

namespace {

using namespace mgrtest;
using GR = GatewayResultCode;
using Manager = CEntContactMessageManager2;

// The enterprise whose folder and store every fixture test uses.
constexpr int32_t kEnt = 12;
constexpr int16_t kOrg = CGetEntOrgByUser::kCommandID;
constexpr int16_t kPage = CGetEntContactsByCondition::kCommandID;
constexpr int16_t kCount = CGetEntContactsCountByCondition::kCommandID;

// A contact as the server keeps it.
struct Person {
    int32_t number = 0;
    std::string name;
    std::string node;
    std::string mail = "";
    std::string updated = "2026-01-01 08:00:00";
    uint8_t id = 0;  // the last byte of its contact id (the number's low byte when 0)
};

// Builds the contact id the fake server sends: first byte 0xC0, last byte the Person's id or else
// the number's low byte, so number 1001 gives 0xE9 (1001 is 3×256+233); the expected id strings in
// the tests follow this rule.
_GUID contactGuid(const Person& p) {
    _GUID guid{};
    guid.byte0 = 0xC0;
    guid.byte15 = p.id ? p.id : static_cast<uint8_t>(p.number);
    return guid;
}

// A code lies in a node's subtree when it equals the node or starts with the node plus a dot; for
// node "1.1", "1.1.2" matches but "1.10" does not, since it lacks the "1.1." prefix.
bool inSubtree(const std::string& code, const std::string& node) {
    return code == node || code.rfind(node + ".", 0) == 0;
}

using Query = contacttest::ContactQuery;

// paged says whether the request also carries a page index and size to decode.
Query decode(const GatewayRequest& request, bool paged) {
    return contacttest::decodeContactQuery(request, paged);
}

void writePerson(CProtocolStream& out, const Person& p) {
    writeContactWire(out, {.id = contactGuid(p),
                           .number = p.number,
                           .name = p.name,
                           .node = p.node,
                           .mail = p.mail,
                           .updated = p.updated});
}

// An empty list is written as its count plus one zero byte; otherwise the people follow the count
// directly.
Data peopleReply(const std::vector<Person>& people) {
    CProtocolStream out;
    out.writeInt(static_cast<int32_t>(people.size()));
    if (people.empty()) out.writeChar(0);
    for (const auto& p : people) writePerson(out, p);
    return out.data();
}

// The enterprise server's directory: answers the organisation, and node queries with the
// node's whole subtree, in the order the contacts were added.
class Directory {
public:
    // Every command but `except`, which the test scripts itself.
    void serve(GatewayPeer& peer, int16_t except = 0) {
        // Scripting a command replaces what the peer held for it, so skipping the excepted command
        // leaves room for the caller's own script.
        if (except != kOrg) serveOrg(peer);
        if (except != kCount) serveCount(peer);
        if (except != kPage) servePages(peer);
    }
    void serveOrg(GatewayPeer& peer) {
        peer.script(kOrg, [this](const GatewayRequest&) {
            // Handlers run on the gateway peer's side while tests call setNodes and setPeople, so
            // every access to the lists takes the mutex.
            std::lock_guard lock(m_mutex);
            CProtocolStream out;
            out.writeInt(static_cast<int32_t>(m_nodes.size()));
            if (m_nodes.empty()) out.writeChar(0);
            for (const auto& [code, name] : m_nodes) {
                // The envelope head returns its position so patchEnvelope can fill in the length
                // once the GUID, name and code are written.
                uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
                out.writeGUID(_GUID{});
                out.writeString(name);
                out.writeString(code);
                CModelBaseObj::patchEnvelope(out, at);
            }
            return GatewayReply::ok(out.data());
        });
    }
    void serveCount(GatewayPeer& peer) {
        peer.script(kCount, [this](const GatewayRequest& request) {
            CProtocolStream out;
            // The count is decoded without paging and is the full number of matches, whatever page
            // sizes the manager asks for afterwards.
            out.writeInt(static_cast<int32_t>(matching(decode(request, false)).size()));
            return GatewayReply::ok(out.data());
        });
    }
    void servePages(GatewayPeer& peer) {
        peer.script(kPage, [this](const GatewayRequest& request) {
            const Query query = decode(request, true);
            std::vector<Person> all = matching(query);
            // Page indexes start at 1 and an index of 0 or less starts at the first match. With
            // 250 matches, index 3 and size 100 start at 200 and give the last 50; index 4 gives
            // an empty page.
            const size_t first =
                query.pageindex > 0 ? static_cast<size_t>(query.pageindex - 1) * query.pagesize : 0;
            std::vector<Person> page;
            for (size_t i = first; i < all.size() && i < first + query.pagesize; ++i)
                page.push_back(all[i]);
            return GatewayReply::ok(peopleReply(page));
        });
    }
    void setNodes(std::vector<std::pair<std::string, std::string>> nodes) {
        std::lock_guard lock(m_mutex);
        m_nodes = std::move(nodes);
    }
    void setPeople(std::vector<Person> people) {
        std::lock_guard lock(m_mutex);
        m_people = std::move(people);
    }

private:
    // A person matches when any one non-empty condition fits: nodecode by subtree, contactnumber
    // exactly, contactname as a substring. Conditions the query lacks read as empty and are
    // ignored; matches keep the order the people were set in.
    std::vector<Person> matching(const Query& query) {
        std::lock_guard lock(m_mutex);
        std::vector<Person> found;
        for (const auto& p : m_people) {
            const std::string node = query.value("nodecode");
            const std::string number = query.value("contactnumber");
            const std::string text = query.value("contactname");
            if ((!node.empty() && inSubtree(p.node, node)) ||
                (!number.empty() && std::to_string(p.number) == number) ||
                (!text.empty() && p.name.find(text) != std::string::npos))
                found.push_back(p);
        }
        return found;
    }

    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::string>> m_nodes;
    std::vector<Person> m_people;
};

// A stored contact, as the tests read the table.
struct Row {
    int32_t number = 0;
    std::string name;
    std::string node;
    std::string mail;
    std::string contactid;
    std::string updated;
};

class EntContactBook : public ManagerTest {
protected:
    EntContactBook() {
        // The folder must exist before the template store is copied into it; the manager is made
        // last so it finds the store in place.
        std::filesystem::create_directories(entFolder(kEnt));
        EXPECT_TRUE(CBundleResource::copyToFolder("entcontactinfo", "db", entFolder(kEnt)));
        directory.serve(enterprise);
        manager = std::make_shared<Manager>();
    }

    // The directory answers every command but this one, which answers the replies in turn
    // (the last one every further request); without a command, the directory answers all.
    void override(int16_t command = 0, std::vector<GatewayReply> replies = {}) {
        // Clearing first drops any earlier override, so each call starts again from the full
        // directory.
        enterprise.clearScript();
        directory.serve(enterprise, command);
        if (command) enterprise.script(command, std::move(replies));
    }

    // The path the manager reports, so direct reads and writes touch the same file it uses.
    std::string dbPath() const { return Manager::GetEntContactInfoDB(kEnt); }

    // Runs statements on the store directly; 1 when every one completed.
    bool sql(const std::vector<std::string>& statements) {
        // Reports false when the store cannot be opened or at the first statement whose result is
        // not 101.
        CSQLiteHelper db;
        if (db.openTable(dbPath(), kSQLiteOpenReadWrite) != 0) return false;
        for (const auto& statement : statements)
            if (db.immediateExecSQL(statement) != 101) return false;
        return true;
    }
    void storeNodes(const std::vector<std::tuple<std::string, int, int, int>>& nodes) {
        for (const auto& [code, def, show, custom] : nodes) {
            // A fresh helper per node; a failed ASSERT here returns only from this helper, so the
            // test runs on and fails at a later check.
            CSQLiteHelper db;
            ASSERT_EQ(db.openTable(dbPath(), kSQLiteOpenReadWrite), 0);
            ASSERT_TRUE(db.runInsert("entorg", {{"nodecode", Value(code), kSQLKvText},
                                                {"nodename", Value("n " + code), kSQLKvText},
                                                {"isdeforg", Value(def), kSQLKvInt},
                                                {"isshow", Value(show), kSQLKvInt},
                                                {"iscustomorg", Value(custom), kSQLKvInt}}));
        }
    }
    void storeContacts(const std::vector<Person>& people) {
        CSQLiteHelper db;
        ASSERT_EQ(db.openTable(dbPath(), kSQLiteOpenReadWrite), 0);
        for (const auto& p : people)
            ASSERT_TRUE(db.runInsert("contactinfo", {{"usernumber", Value(p.number), kSQLKvInt},
                                                     {"username", Value(p.name), kSQLKvText},
                                                     {"nodecode", Value(p.node), kSQLKvText},
                                                     {"contactid", Value("LOCAL"), kSQLKvText}}));
    }
    std::vector<std::tuple<std::string, std::string, int, int, int>> entorg() {
        std::vector<std::tuple<std::string, std::string, int, int, int>> rows;
        CSQLiteHelper db;
        EXPECT_EQ(db.openTable(dbPath(), kSQLiteOpenReadOnly), 0);
        // Ordered by code as text, so "1.1.20" comes before "1.1.3".
        db.selectTable(
            "select nodecode,nodename,isdeforg,isshow,iscustomorg from entorg order by nodecode",
            [&](bool&) {
                rows.emplace_back(db.getFieldNSString(0), db.getFieldNSString(1), db.getFieldInt(2),
                                  db.getFieldInt(3), db.getFieldInt(4));
            });
        return rows;
    }
    std::map<int32_t, Row> contacts() {
        std::map<int32_t, Row> rows;
        CSQLiteHelper db;
        EXPECT_EQ(db.openTable(dbPath(), kSQLiteOpenReadOnly), 0);
        db.selectTable(
            "select usernumber,username,nodecode,mail,contactid,updatetime from contactinfo",
            [&](bool&) {
                Row row{db.getFieldInt(0),      db.getFieldNSString(1), db.getFieldNSString(2),
                        db.getFieldNSString(3), db.getFieldNSString(4), db.getFieldNSString(5)};
                // Keyed by number, so a number stored twice would hide a row; this check reports
                // it instead.
                EXPECT_FALSE(rows.count(row.number)) << "stored twice: " << row.number;
                rows[row.number] = row;
            });
        return rows;
    }
    std::set<int32_t> numbers() {
        std::set<int32_t> set;
        for (const auto& [number, row] : contacts()) set.insert(number);
        return set;
    }
    std::vector<Query> queries(int16_t command) {
        std::vector<Query> list;
        for (const auto& request : enterprise.requestsFor(command))
            list.push_back(decode(request, command == kPage));
        return list;
    }

    Directory directory;
    std::shared_ptr<Manager> manager;
};

std::vector<Person> people(int32_t count, const std::string& node, int32_t from = 1) {
    std::vector<Person> list;
    // People numbered consecutively from `from`, named "P" plus the number and all filed under
    // node; people(150, "1.2", 100) gives numbers 100 to 249.
    for (int32_t i = 0; i < count; ++i)
        list.push_back({from + i, "P" + std::to_string(from + i), node});
    return list;
}

std::vector<std::string> keysOf(const Value& view) {
    std::vector<std::string> keys;
    // A grouped view is a CDoubleArray holding one pair: the array of keys and a dictionary from
    // key to contacts. Any other shape, such as the plain array view, gives no keys.
    auto grouped = view.objectAs<CDoubleArray>();
    if (!grouped || grouped->Size() != 1) return keys;
    Value key, groups;
    grouped->GetAt(0, key, groups);
    for (const auto& k : *key.array()) keys.push_back(k.stringValue());
    return keys;
}
std::vector<std::string> groupNames(const Value& view, const std::string& key) {
    auto grouped = view.objectAs<CDoubleArray>();
    Value k, groups;
    grouped->GetAt(0, k, groups);
    std::vector<std::string> names;
    // Assumes the grouped shape that keysOf checks; names come in the view's order within the
    // group.
    for (const auto& item : *groups.dictionary()->get(key).array())
        names.push_back(item.objectAs<CContactInfo>()->szUsername().value_or(""));
    return names;
}

// ---- The template and the organisation tree ----

TEST_F(EntContactBook, TheTemplateHoldsBothTablesAndTheirIndexes) {
    CSQLiteHelper db;
    ASSERT_EQ(db.openTable(dbPath(), kSQLiteOpenReadOnly), 0);
    std::vector<std::string> org, info;
    ASSERT_TRUE(db.getTableHeads("entorg", &org));
    ASSERT_TRUE(db.getTableHeads("contactinfo", &info));
    // entorg's columns are compared in order; the contactinfo columns below only need to be
    // present.
    EXPECT_EQ(org, (std::vector<std::string>{"id", "nodecode", "nodename", "isdeforg", "isshow",
                                             "iscustomorg"}));
    for (const char* column :
         {"id", "usernumber", "username", "sex", "qq", "msn", "address", "postcode", "mail",
          "mobile", "landline", "position", "company", "nodecode", "contactid", "updatetime"})
        EXPECT_NE(std::find(info.begin(), info.end(), column), info.end()) << column;
    std::set<std::string> indexed;
    db.selectTable("select sql from sqlite_master where type='index'",
                   [&](bool&) { indexed.insert(db.getFieldNSString(0)); });
    // Exactly two indexes, one on contactinfo's nodecode and one on its usernumber, recognised by
    // their SQL text.
    EXPECT_EQ(indexed.size(), 2u);
    EXPECT_TRUE(std::any_of(indexed.begin(), indexed.end(), [](const std::string& s) {
        return s.find("contactinfo(nodecode)") != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(indexed.begin(), indexed.end(), [](const std::string& s) {
        return s.find("contactinfo(usernumber)") != std::string::npos;
    }));
}

TEST_F(EntContactBook, ARefreshKeepsTheMarksByExactCodeAndDropsTheContactsOfVanishedNodes) {
    // Stored marks are isdeforg, isshow and iscustomorg. "2.3" is missing from the server's list
    // below, while "1.1", "1.1.2" and "1.1.20" come back.
    storeNodes({{"1.1", 0, 0, 0}, {"1.1.2", 1, 1, 0}, {"1.1.20", 0, 0, 1}, {"2.3", 0, 1, 1}});
    storeContacts({{1, "a", "2.3"}, {2, "b", "2.3.1"}, {3, "c", "1.1.2"}, {4, "d", "2.3"}});
    // "1.1.3", "2.3.1" and "99.1" are new codes; the server's names replace the stored ones.
    directory.setNodes({{"1.1.2", "Sales"},
                        {"1.1", "Head"},
                        {"1.1.3", "New"},
                        {"2.3.1", "Sub"},
                        {"1.1.20", "Twenty"},
                        {"99.1", "Mine"}});
    Manager::ErrorPtr error;
    ASSERT_EQ(manager->RefreshEntOrg(kEnt, &error), 1);
    using Org = std::tuple<std::string, std::string, int, int, int>;
    // Marks follow exact codes only: "1.1.2" keeps 1,1,0 and "1.1.20" keeps its custom flag, while
    // new codes start at zeros. "99.1" is stored unmarked; the views below leave it out by its
    // code, not by a stored flag.
    EXPECT_EQ(entorg(), (std::vector<Org>{{"1.1", "Head", 0, 0, 0},
                                          {"1.1.2", "Sales", 1, 1, 0},
                                          {"1.1.20", "Twenty", 0, 0, 1},
                                          {"1.1.3", "New", 0, 0, 0},
                                          {"2.3.1", "Sub", 0, 0, 0},
                                          {"99.1", "Mine", 0, 0, 0}}));
    // Exactly the vanished code's contacts went; those below it stay.
    EXPECT_EQ(numbers(), (std::set<int32_t>{2, 3}));

    // The stored tree in code order; the views leave the custom node out.
    std::optional<ObjectArray<CEntOrg>> tree;
    // GetEntOrg reads the stored tree without asking the server.
    ASSERT_TRUE(manager->GetEntOrg(kEnt, &tree));
    std::vector<std::string> codes;
    for (const auto& node : *tree) codes.push_back(node->szNodecode());
    EXPECT_EQ(codes,
              (std::vector<std::string>{"1.1", "1.1.2", "1.1.20", "1.1.3", "2.3.1", "99.1"}));
    std::optional<ObjectArray<CEntOrg>> shown;
    ASSERT_EQ(manager->GetEntOrgNodecode(kEnt, &shown, &error), 1);
    EXPECT_EQ(shown->size(), 5u);
    EXPECT_TRUE(std::none_of(shown->begin(), shown->end(),
                             [](const auto& n) { return n->szNodecode() == "99.1"; }));
    shown.reset();
    ASSERT_EQ(manager->RefreshEntOrgNodecode(kEnt, &shown, &error), 1);
    EXPECT_EQ(shown->size(), 5u);
    // One org request from RefreshEntOrg and one from RefreshEntOrgNodecode; GetEntOrgNodecode
    // read the store.
    EXPECT_EQ(enterprise.requestsFor(kOrg).size(), 2u);
    std::optional<std::string> own;
    // The default org is the node stored with isdeforg 1, carried over from before the refresh.
    EXPECT_EQ(manager->GetCurrentUserDefaultOrg(kEnt, &own), 1);
    EXPECT_EQ(own, "1.1.2");
}

TEST_F(EntContactBook, AFailedRefreshLeavesBothTablesAsTheyWere) {
    storeNodes({{"1.1", 1, 1, 0}, {"2.3", 0, 0, 0}});
    storeContacts({{1, "a", "2.3"}});
    // Snapshot compared after each case; a successful refresh would have rewritten the names and
    // codes.
    const auto before = entorg();
    struct Case {
        const char* what;
        GatewayReply reply;
        const char* trigger;  // makes a statement of the transaction fail
        int32_t result;
    };
    const char* failInsert =
        "create trigger refuse before insert on entorg when new.nodecode='bad' "
        "begin select raise(abort,'refused'); end";
    // The gateway error only has to fail with an error object, so its result is not pinned; the
    // other two cases expect their exact codes.
    const Case cases[] = {
        {"gateway error", GatewayReply::error(-7, "no"), nullptr, -7},
        {"malformed reply", GatewayReply::ok(hexBytes("05 00 00 00 01")), nullptr, 30002},
        {"failing insert", GatewayReply::ok(), failInsert, 19},
    };
    for (const Case& c : cases) {
        if (c.trigger) {
            // The full directory answers, so the reply itself succeeds and only the trigger,
            // refusing the "bad" code, fails the write.
            override();
            ASSERT_TRUE(sql({c.trigger}));
            directory.setNodes({{"1.1", "Head"}, {"bad", "Bad"}});
        } else {
            override(kOrg, {c.reply});
        }
        Manager::ErrorPtr error;
        const int32_t result = manager->RefreshEntOrg(kEnt, &error);
        if (c.result == -7) {
            EXPECT_NE(result, 1) << c.what;
            EXPECT_TRUE(error) << c.what;
        } else {
            EXPECT_EQ(result, c.result) << c.what;
        }
        EXPECT_EQ(entorg(), before) << c.what;
        // Contact 1 sits under "2.3", which no reply lists, so its survival shows no part of a
        // failed refresh was kept.
        EXPECT_EQ(numbers(), (std::set<int32_t>{1})) << c.what;
    }
}

TEST_F(EntContactBook, AnEmptyTreeReadsAsNothingAndIsFetchedOnceWhenAskedFor) {
    std::optional<ObjectArray<CEntOrg>> tree = ObjectArray<CEntOrg>{};
    // Without an error pointer an empty tree is not fetched; the optional comes back empty even
    // though it went in holding an empty array.
    EXPECT_FALSE(manager->GetEntOrg(kEnt, &tree));
    EXPECT_FALSE(tree);
    std::optional<std::string> own = "x";
    EXPECT_EQ(manager->GetCurrentUserDefaultOrg(kEnt, &own), 0);
    EXPECT_FALSE(own);

    directory.setNodes({{"1.1", "Head"}});
    Manager::ErrorPtr error;
    // With an error pointer the empty tree is fetched and stored, so the second call reads the
    // store and only one org request is made.
    ASSERT_EQ(manager->GetEntOrg(kEnt, &tree, &error), 1);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->size(), 1u);
    ASSERT_EQ(manager->GetEntOrg(kEnt, &tree, &error), 1);
    EXPECT_EQ(enterprise.requestsFor(kOrg).size(), 1u);
}

TEST_F(EntContactBook, CustomCodesBeginWith99) {
    // A code is custom when its text begins with "99", whatever follows; "9", the empty code and
    // codes holding 99 further in do not count.
    const std::pair<const char*, bool> cases[] = {
        {"99", true}, {"99.1", true},  {"991", true},  {"9", false},
        {"", false},  {"1.99", false}, {"A99", false},
    };
    for (const auto& [code, custom] : cases)
        EXPECT_EQ(Manager::IsCustomNodecode(code), custom) << code;
}

// ---- Local reads and the subtree rule ----

TEST_F(EntContactBook, ANodeReadsItselfAndTheCodesBelowItOnly) {
    // The codes hold _, % and a quote beside look-alikes such as "axb", "aXYb" and "o'kk", which
    // must never match those codes.
    storeContacts({{1, "a", "1.1"},
                   {2, "b", "1.1.1"},
                   {3, "c", "1.10"},
                   {4, "d", "1.1.1.5"},
                   {5, "e", "a_b"},
                   {6, "f", "axb"},
                   {7, "g", "a%b"},
                   {8, "h", "a%b.1"},
                   {9, "i", "aXYb"},
                   {10, "j", "o'k"},
                   {11, "k", "o'k.1"},
                   {12, "l", "o'kk"},
                   {13, "m", "99.1"},
                   {14, "n", "99.1.2"},
                   {15, "o", "A0"},
                   {16, "p", "A0.1"},
                   {17, "q", "1.1.1x"}});
    struct Case {
        std::string code;
        bool multiUser;
        std::set<int32_t> subtree;  // current-node-only off
        std::set<int32_t> node;     // current-node-only on
    };
    std::set<int32_t> all;
    for (int32_t i = 1; i <= 17; ++i) all.insert(i);
    // "1.1" without a multi-user gateway and "A0" with one read every contact, with or without
    // current-node-only; the other of the two is then an ordinary code, so "1.1" on a multi-user
    // gateway gives {1,2,4,17} and leaves "1.10" out.
    const Case cases[] = {
        {"1.1", false, all, all},
        {"1.1.1", false, {2, 4}, {2}},
        {"1.10", false, {3}, {3}},
        {"a_b", false, {5}, {5}},
        {"a%b", false, {7, 8}, {7}},
        {"o'k", false, {10, 11}, {10}},
        {"99.1", false, {13}, {13}},
        {"A0", true, all, all},
        {"1.1", true, {1, 2, 4, 17}, {1}},
        {"A0", false, {15, 16}, {15}},
        {"7.7", false, {}, {}},
    };
    for (const Case& c : cases) {
        context()->setM_bMultiUserGateway(c.multiUser);
        for (bool currentOnly : {false, true}) {
            std::optional<ObjectArray<CContactInfo>> read;
            const bool found = manager->GetEntContactsInfo(kEnt, c.code, {"usernumber", "username"},
                                                           &read, currentOnly);
            std::set<int32_t> got;
            for (const auto& contact : read.value_or(ObjectArray<CContactInfo>{}))
                got.insert(contact->nUsernumber());
            const auto& expected = currentOnly ? c.node : c.subtree;
            EXPECT_EQ(got, expected) << c.code << " current-only " << currentOnly;
            // found is true exactly when some contact was read.
            EXPECT_EQ(found, !expected.empty()) << c.code;
        }
        int32_t count = -1;
        // The count always covers the whole subtree, whatever current-node-only would have given.
        EXPECT_EQ(manager->GetContactCountByNode(kEnt, c.code, &count), 1) << c.code;
        EXPECT_EQ(count, static_cast<int32_t>(c.subtree.size())) << c.code;
    }
}

TEST_F(EntContactBook, ReadsTakeTheirColumnsAndFailCleanly) {
    storeContacts({{7, "张三", "1.1.1"}});
    ASSERT_TRUE(
        sql({"update contactinfo set mail='z@s.cn',mobile='139',qq='q7' where usernumber=7"}));
    std::optional<ObjectArray<CContactInfo>> read;
    ASSERT_TRUE(manager->GetEntContactsInfo(kEnt, "1.1.1", {"usernumber", "mail", "username"},
                                            &read, true));
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0]->nUsernumber(), 7);
    EXPECT_EQ((*read)[0]->szUsername(), "张三");
    // The pinyin array is derived from the stored name.
    EXPECT_EQ((*read)[0]->arUsernamePinYin(), (std::vector<std::string>{"ZHANG", "SAN"}));
    EXPECT_FALSE((*read)[0]->szMail());

    // Columns the table lacks, or that are no plain names, give nil and NO.
    for (std::vector<std::string> columns :
         {std::vector<std::string>{"username", "nosuch"}, {"username from entorg --"}, {}}) {
        read = ObjectArray<CContactInfo>{};
        EXPECT_FALSE(manager->GetEntContactsInfo(kEnt, "1.1.1", columns, &read, false));
        EXPECT_FALSE(read);
    }

    std::shared_ptr<CContactInfo> detail;
    EXPECT_EQ(manager->GetEntContactDetailInfo(kEnt, 7, {"mail", "mobile", "qq"}, &detail), 1);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->szMail(), "z@s.cn");
    EXPECT_EQ(detail->szMobile(), "139");
    EXPECT_FALSE(detail->szQQ());
    // An absent number gives 0 and clears the detail left by the previous call.
    EXPECT_EQ(manager->GetEntContactDetailInfo(kEnt, 8, {"mail"}, &detail), 0);
    EXPECT_FALSE(detail);
    // A bad column is an error, told apart from both found and not found.
    const int32_t bad = manager->GetEntContactDetailInfo(kEnt, 7, {"nosuch"}, &detail);
    EXPECT_NE(bad, 1);
    EXPECT_NE(bad, 0);

    // The overload without columns reads the full row, including qq and the node code.
    ASSERT_EQ(manager->GetEntContactDetailInfo(kEnt, 7, &detail), 1);
    EXPECT_EQ(detail->szUsername(), "张三");
    EXPECT_EQ(detail->szQQ(), "q7");
    EXPECT_EQ(detail->szNodecode(), "1.1.1");
}

TEST_F(EntContactBook, AMissingDatabaseReadsAsNothingAndFailsWrites) {
    // With the store gone, reads report nothing and refreshes fail.
    std::filesystem::remove(dbPath());
    std::optional<ObjectArray<CEntOrg>> tree;
    EXPECT_FALSE(manager->GetEntOrg(kEnt, &tree));
    std::optional<ObjectArray<CContactInfo>> read;
    EXPECT_FALSE(manager->GetEntContactsInfo(kEnt, "1.1", {"username"}, &read, false));
    int32_t count = 5;
    EXPECT_EQ(manager->GetContactCountByNode(kEnt, "1.1", &count), 0);
    // The count is reset to 0 rather than left at 5.
    EXPECT_EQ(count, 0);
    std::shared_ptr<CContactInfo> detail;
    EXPECT_EQ(manager->GetEntContactDetailInfo(kEnt, 1, &detail), 0);

    directory.setNodes({{"1.1", "Head"}});
    directory.setPeople(people(3, "1.1"));
    Manager::ErrorPtr error;
    EXPECT_EQ(manager->RefreshEntOrg(kEnt, &error), 14);
    EXPECT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.1", &error), 14);
    // The failed refreshes create no new store file.
    EXPECT_FALSE(std::filesystem::exists(dbPath()));
}

// ---- Synchronisation ----

TEST_F(EntContactBook, AllContactsOfANodeComeInPagesOfAHundred) {
    // 250 contacts under one node: one count request, then three pages of 100, the last holding
    // 50.
    directory.setPeople(people(250, "1.1.2"));
    Manager::ErrorPtr error;
    ASSERT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.1.2", &error), 1);
    EXPECT_EQ(numbers().size(), 250u);

    // Every count and page request carries these three conditions in this order.
    const std::vector<std::pair<std::string, std::string>> condition{
        {"nodecode", "1.1.2"}, {"nodetype", "1"}, {"detailtype", "1"}};
    ASSERT_EQ(queries(kCount).size(), 1u);
    EXPECT_EQ(queries(kCount)[0].condition, condition);
    std::vector<std::pair<int32_t, int32_t>> pages;
    for (const auto& q : queries(kPage)) {
        EXPECT_EQ(q.condition, condition);
        pages.emplace_back(q.pageindex, q.pagesize);
    }
    EXPECT_EQ(pages, (std::vector<std::pair<int32_t, int32_t>>{{1, 100}, {2, 100}, {3, 100}}));
    const Row first = contacts()[1];
    EXPECT_EQ(first.name, "P1");
    // Built by contactGuid for number 1: first byte 0xC0, last byte 01.
    EXPECT_EQ(first.contactid, "000000C0-0000-0000-0000-000000000001");
    EXPECT_EQ(first.updated, "2026-01-01 08:00:00");
}

TEST_F(EntContactBook, TheStoreFollowsTheServerByUserNumber) {
    storeNodes({{"1.2", 1, 1, 0}, {"1.2.1", 0, 0, 0}, {"1.2.2", 0, 0, 0}});
    // The first refresh files 1 to 3 under "1.2"; 40 and a second number 2 sit at "2.1", outside
    // that subtree.
    directory.setPeople({{1, "One", "1.2.1"}, {2, "Two", "1.2.1"}, {3, "Three", "1.2.2"}});
    storeContacts({{40, "Elsewhere", "2.1"}, {2, "Two elsewhere", "2.1"}});
    Manager::ErrorPtr error;
    ASSERT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.2", &error), 1);

    // Number 1 leaves, 2 changes name, node, mail, time and (on the server) its id, 3 stays,
    // the user (1001) joins at 1.2.2, 5 is new.
    directory.setPeople({{2, "Deux", "1.2.2", "two@x", "2026-02-02 09:00:00", 0x77},
                         {3, "Three", "1.2.2"},
                         {kUser, "Me", "1.2.2"},
                         {5, "Five", "1.2.1.9"}});
    // Rows are matched by number within the synchronised subtree only: number 2 under "1.2" is
    // updated and keeps its stored contact id despite the server's new one, while the copy at
    // "2.1" is untouched.
    ASSERT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.2", &error), 1);
    // Number 2 filed outside the subtree is left alone; the one inside was updated in place.
    CSQLiteHelper db;
    ASSERT_EQ(db.openTable(dbPath(), kSQLiteOpenReadOnly), 0);
    std::vector<std::vector<std::string>> rows;
    db.selectTable(
        "select usernumber,username,nodecode,mail,updatetime,contactid from contactinfo order by "
        "usernumber,nodecode",
        [&](bool&) {
            std::vector<std::string> row;
            for (int i = 0; i < 6; ++i) row.push_back(db.getFieldNSString(i));
            rows.push_back(row);
        });
    const std::string id2 = "000000C0-0000-0000-0000-000000000002";
    const std::string id3 = "000000C0-0000-0000-0000-000000000003";
    const std::string id5 = "000000C0-0000-0000-0000-000000000005";
    const std::string idMe = "000000C0-0000-0000-0000-0000000000E9";
    const std::string t = "2026-01-01 08:00:00";
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"2", "Deux", "1.2.2", "two@x", "2026-02-02 09:00:00", id2},
                        {"2", "Two elsewhere", "2.1", "", "", "LOCAL"},
                        {"3", "Three", "1.2.2", "", t, id3},
                        {"5", "Five", "1.2.1.9", "", t, id5},
                        {"40", "Elsewhere", "2.1", "", "", "LOCAL"},
                        {"1001", "Me", "1.2.2", "", t, idMe}}));
    using Org = std::tuple<std::string, std::string, int, int, int>;
    // The user's contact now sits at "1.2.2", so the default and shown marks moved there from
    // "1.2".
    EXPECT_EQ(entorg(), (std::vector<Org>{{"1.2", "n 1.2", 0, 0, 0},
                                          {"1.2.1", "n 1.2.1", 0, 0, 0},
                                          {"1.2.2", "n 1.2.2", 1, 1, 0}}));

    // A node without the user leaves the marks where they are.
    ASSERT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.2.1", &error), 1);
    // Index 2 is "1.2.2" in code order; it keeps its default mark.
    EXPECT_EQ(std::get<2>(entorg()[2]), 1);
}

TEST_F(EntContactBook, ANumberListedTwiceIsStoredOnceWithItsLastEntry) {
    // Number 4 is listed twice and the later entry wins, so 4 ends at "1.1.3" named "Last" and
    // only two rows exist.
    directory.setPeople({{4, "First", "1.1.1"}, {5, "Five", "1.1.1"}, {4, "Last", "1.1.3"}});
    Manager::ErrorPtr error;
    ASSERT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.1", &error), 1);
    auto rows = contacts();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[4].name, "Last");
    EXPECT_EQ(rows[4].node, "1.1.3");
}

TEST_F(EntContactBook, ACountOfNoneEmptiesTheSubtreeAndFailuresWriteNothing) {
    // 1 and 2 lie inside the "1.2" subtree; "1.20" and "1.3" lie outside and must survive every
    // case.
    storeContacts({{1, "a", "1.2"}, {2, "b", "1.2.1"}, {3, "c", "1.20"}, {4, "d", "1.3"}});
    Manager::ErrorPtr error;

    // The second page fails: nothing written.
    directory.setPeople(people(150, "1.2", 100));
    override(kPage, {GatewayReply::ok(peopleReply(people(100, "1.2", 100))),
                     GatewayReply::error(-9, "page lost")});
    EXPECT_NE(manager->RefreshEntContactsInfo(kEnt, "1.2", &error), 1);
    EXPECT_TRUE(error);
    EXPECT_EQ(numbers(), (std::set<int32_t>{1, 2, 3, 4}));

    // A malformed page: 30002, nothing written.
    override(kPage, {GatewayReply::ok(hexBytes("02 00 00 00 01 01 00 00 00 ff"))});
    EXPECT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.2", &error), 30002);
    EXPECT_EQ(numbers(), (std::set<int32_t>{1, 2, 3, 4}));

    // Pages that come back empty while the count said otherwise change nothing.
    override(kPage, {GatewayReply::ok(peopleReply({}))});
    // The result is still 1: an empty page counts as the end of the list, not as a failure.
    EXPECT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.2", &error), 1);
    EXPECT_EQ(numbers(), (std::set<int32_t>{1, 2, 3, 4}));

    // The server has nobody there any more: the subtree empties, "1.20" and "1.3" stay, and
    // no page is asked for.
    override();
    // Taken before the refresh to show a count of none asks for no page at all.
    const size_t pagesBefore = enterprise.requestsFor(kPage).size();
    directory.setPeople({});
    EXPECT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.2", &error), 1);
    // Only 1 at "1.2" and 2 at "1.2.1" go.
    EXPECT_EQ(numbers(), (std::set<int32_t>{3, 4}));
    EXPECT_EQ(enterprise.requestsFor(kPage).size(), pagesBefore);
}

TEST_F(EntContactBook, AnEmptyPageEndsTheListWhateverTheCountSaid) {
    // The count claims far more than the pages hold: the pages stop at the first empty one,
    // and what they brought is stored.
    struct Case {
        const char* what;
        int32_t count;
        std::vector<Person> served;
        size_t pagesAsked;
    };
    // Three people fill no page, so page 2 comes back empty and ends the run at 2 requests; 200
    // fill two pages and the empty third ends it; none end at the first; with a count of 250 the
    // third page of 50 is the last asked.
    const Case cases[] = {
        {"a short first page", 500000, people(3, "1.4"), 2},
        {"two full pages", 500000, people(200, "1.4"), 3},
        {"an empty first page", 500000, {}, 1},
        {"a count that is right", 250, people(250, "1.4"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store is emptied each case so the row count equals what this case served.
        ASSERT_TRUE(sql({"delete from contactinfo"}));
        directory.setPeople(c.served);
        CProtocolStream count;
        count.writeInt(c.count);
        override(kCount, {GatewayReply::ok(count.data())});
        // Counted from here because earlier cases' requests stay recorded.
        const size_t before = enterprise.requestsFor(kPage).size();
        Manager::ErrorPtr error;
        EXPECT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.4", &error), 1);
        EXPECT_EQ(enterprise.requestsFor(kPage).size() - before, c.pagesAsked);
        EXPECT_EQ(numbers().size(), c.served.size());
    }
}

TEST_F(EntContactBook, AFailingStatementRollsItsTransactionBack) {
    directory.setPeople({{1, "One", "1.1"}, {2, "Two", "1.1"}});
    Manager::ErrorPtr error;
    ASSERT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.1", &error), 1);
    ASSERT_TRUE(
        sql({"create trigger refuse before insert on contactinfo when new.usernumber=9 "
             "begin select raise(abort,'refused'); end"}));
    directory.setPeople({{1, "Uno", "1.1"}, {8, "Eight", "1.1"}, {9, "Nine", "1.1"}});
    // The store's error code for the aborted insert comes back instead of 1.
    EXPECT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.1", &error), 19);
    // The deletes and updates committed before the inserts failed; no insert stayed.
    auto rows = contacts();
    // 8 is missing too, though only 9 was refused.
    EXPECT_EQ(numbers(), (std::set<int32_t>{1}));
    EXPECT_EQ(rows[1].name, "Uno");
}

TEST_F(EntContactBook, CodesWithQuotesAndWildcardsSynchroniseExactly) {
    // "o'k%" holds a quote and a wildcard; "o'kk" is a look-alike outside it and "o'k%.1" lies
    // inside.
    storeContacts({{1, "x", "o'k%"}, {2, "y", "o'kk"}, {3, "z", "o'k%.1"}});
    directory.setPeople({{1, "X", "o'k%"}, {4, "W", "o'k%.2"}});
    Manager::ErrorPtr error;
    ASSERT_EQ(manager->RefreshEntContactsInfo(kEnt, "o'k%", &error), 1);
    auto rows = contacts();
    // 3 inside the subtree went because the server no longer lists it, 4 joined, and 2 at the
    // look-alike code stayed.
    EXPECT_EQ(numbers(), (std::set<int32_t>{1, 2, 4}));
    EXPECT_EQ(rows[1].name, "X");
    EXPECT_EQ(rows[2].name, "y");
}

// ---- Views ----

TEST_F(EntContactBook, TheViewsAreTheArrayOrTheGroupsWithOtherLast) {
    storeNodes({{"1.1", 0, 0, 0}});
    storeContacts({{1, "张三", "1.1"},
                   {2, "刘备", "1.1"},
                   {3, "9号", "1.1"},
                   {4, "李四", "1.1"},
                   {5, "Bob", "1.1"},
                   {6, "王五", "1.1"}});
    const std::vector<std::string> columns{"username", "usernumber"};
    Manager::ErrorPtr error;
    Value view;
    // Mode 0 gives the plain array of every contact read; mode 1 groups by pinyin initial; mode 2
    // gives nil.
    ASSERT_EQ(manager->GetEntContactsInfo(kEnt, "1.1", columns, 0, &view, false, &error), 1);
    ASSERT_TRUE(view.array());
    EXPECT_EQ(view.array()->size(), 6u);

    ASSERT_EQ(manager->GetEntContactsInfo(kEnt, "1.1", columns, 1, &view, false, &error), 1);
    // Keys are sorted letters with "其他" last; a name starting with a digit, such as "9号", falls
    // there.
    EXPECT_EQ(keysOf(view), (std::vector<std::string>{"B", "L", "W", "Z", "其他"}));
    // Within a group contacts follow their pinyin, so LI before LIU puts 李四 ahead of 刘备.
    EXPECT_EQ(groupNames(view, "L"), (std::vector<std::string>{"李四", "刘备"}));
    EXPECT_EQ(groupNames(view, "其他"), (std::vector<std::string>{"9号"}));

    EXPECT_EQ(manager->GetEntContactsInfo(kEnt, "1.1", columns, 2, &view, false, &error), 1);
    EXPECT_TRUE(view.isNil());
    EXPECT_TRUE(Manager::SortOutEntContacts({}, 1).isNil());
    // The node already had stored contacts, so no view asked the server.
    EXPECT_TRUE(enterprise.requests().empty());
}

TEST_F(EntContactBook, AnEmptyNodeIsSynchronisedFirstAndACustomOneIsNot) {
    directory.setNodes({{"1.1", "Head"}, {"1.1.4", "Four"}});
    directory.setPeople({{1, "张三", "1.1.4"}, {2, "李四", "1.1.4"}});
    const std::vector<std::string> columns{"username", "usernumber"};
    Manager::ErrorPtr error;
    Value view;
    // With the tree and the node both empty, one call fetched the tree, then the node's count and
    // its one page.
    ASSERT_EQ(manager->GetEntContactsInfo(kEnt, "1.1.4", columns, 1, &view, false, &error), 1);
    EXPECT_EQ(keysOf(view), (std::vector<std::string>{"L", "Z"}));
    EXPECT_EQ(enterprise.requestsFor(kOrg).size(), 1u);  // the tree was empty
    EXPECT_EQ(enterprise.requestsFor(kCount).size(), 1u);
    ASSERT_EQ(manager->GetEntContactsInfo(kEnt, "1.1.4", columns, 0, &view, false, &error), 1);
    // Three requests in all: the second view read the stored contacts.
    EXPECT_EQ(enterprise.requests().size(), 3u);  // from the store now

    view = Value();
    // A custom code gives 0 and no view, and nothing is asked of the server.
    EXPECT_EQ(manager->GetEntContactsInfo(kEnt, "99.4", columns, 1, &view, false, &error), 0);
    EXPECT_TRUE(view.isNil());
    EXPECT_EQ(enterprise.requests().size(), 3u);

    // A refresh asked for by the screen reads the node afresh.
    directory.setPeople({{1, "张三", "1.1.4"}});
    // This overload synchronises and returns a view too; with number 2 gone from the server the
    // view holds one contact.
    ASSERT_EQ(manager->RefreshEntContactsInfo(kEnt, "1.1.4", columns, 0, &view, true, &error), 1);
    EXPECT_EQ(view.array()->size(), 1u);

    // A failed synchronisation gives its code and no view.
    view = Value();
    override(kCount, {GatewayReply::error(-5, "down")});
    // "1.1.7" has no stored contacts, so the view needs a synchronisation, and its failing count
    // makes the call fail.
    EXPECT_NE(manager->GetEntContactsInfo(kEnt, "1.1.7", columns, 1, &view, false, &error), 1);
    EXPECT_TRUE(view.isNil());
}

TEST_F(EntContactBook, TheOwnAddressBookFindsTheUsersNodeFirst) {
    directory.setNodes({{"1.1", "Head"}, {"1.1.5", "Mine"}});
    directory.setPeople({{kUser, "我", "1.1.5"}, {2, "Bob", "1.1.5"}, {3, "Ann", "1.1"}});
    Manager::ErrorPtr error;
    Value view;
    // The tree is fetched, then the directory is synchronised from the root "1.1" to find the
    // user's node "1.1.5", whose contacts form the view; Ann at "1.1" is not in it.
    ASSERT_EQ(manager->GetCurrentUserDefaultAddressBook(kEnt, &view, &error), 1);
    EXPECT_EQ(keysOf(view), (std::vector<std::string>{"B", "W"}));
    std::vector<int16_t> order;
    // requests() holds every command in the order sent.
    for (const auto& request : enterprise.requests()) order.push_back(request.commandId);
    EXPECT_EQ(order, (std::vector<int16_t>{kOrg, kCount, kPage}));
    EXPECT_EQ(queries(kCount)[0].value("nodecode"), "1.1");

    // Not in the list: no own node, no view.
    FileManager::removeItem(dbPath());
    ASSERT_TRUE(CBundleResource::copyToFolder("entcontactinfo", "db", entFolder(kEnt)));
    directory.setPeople({{2, "Bob", "1.1.5"}});
    view = Value();
    // The user is not among the contacts, so there is no own node to show.
    EXPECT_EQ(manager->GetCurrentUserDefaultAddressBook(kEnt, &view, &error), 0);
    EXPECT_TRUE(view.isNil());
}

TEST_F(EntContactBook, AKnownOwnNodeWithoutContactsSynchronisesTheRoot) {
    // The stored tree already marks "1.1.5" as default, so no org request is made, yet with no
    // contacts stored the synchronisation still starts at the root "1.1".
    storeNodes({{"1.1", 0, 0, 0}, {"1.1.5", 1, 1, 0}});
    directory.setPeople({{kUser, "我", "1.1.5"}, {2, "Bob", "1.1.5"}, {3, "Ann", "1.1.6"}});
    Manager::ErrorPtr error;
    Value view;
    ASSERT_EQ(manager->GetCurrentUserDefaultAddressBook(kEnt, &view, &error), 1);
    EXPECT_EQ(keysOf(view), (std::vector<std::string>{"B", "W"}));
    EXPECT_TRUE(enterprise.requestsFor(kOrg).empty());
    ASSERT_EQ(queries(kCount).size(), 1u);
    EXPECT_EQ(queries(kCount)[0].value("nodecode"), "1.1");
    // The root synchronisation stores all three, Ann at "1.1.6" too, while the view shows only
    // "1.1.5".
    EXPECT_EQ(numbers(), (std::set<int32_t>{2, 3, kUser}));

    // A failing root synchronisation is answered with its code.
    sql({"delete from contactinfo"});
    override(kCount, {GatewayReply::error(-6, "down")});
    view = Value();
    EXPECT_NE(manager->GetCurrentUserDefaultAddressBook(kEnt, &view, &error), 1);
    EXPECT_TRUE(view.isNil());
}

// The progress hooks a view shows its screen, in the order they came.
class Progress : public CManagerServiceDelegate {
public:
    bool respondsTo(Op op) const override {
        // Only the two progress hooks are reported as handled, so the manager calls no other
        // delegate method on this object.
        return op == Op::beginProgressView || op == Op::endProgressView;
    }
    void beginProgressView(const Manager&) override { record("begin"); }
    void endProgressView(const Manager&) override { record("end"); }
    std::vector<std::string> seen() const {
        // The events are guarded by the mutex so the test can read them while hooks are recorded;
        // seen returns a copy.
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void record(const std::string& event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

TEST_F(EntContactBook, AViewShowsProgressForTheTreeAndForTheNode) {
    auto screen = std::make_shared<Progress>();
    // The manager is built with the delegate so its views can report progress.
    auto withScreen = CManagerService::initWithManagerServiceDelegate<Manager>(screen);
    directory.setNodes({{"1.1", "Head"}});
    directory.setPeople({{1, "Ann", "1.1.1"}});
    Manager::ErrorPtr error;
    Value view;
    ASSERT_EQ(withScreen->GetEntContactsInfo(kEnt, "1.1.1", {"username"}, 0, &view, false, &error),
              1);
    // Draining the main run loop delivers any hooks still queued there before they are compared.
    RunLoop::main().runPending();
    // One begin/end pair for fetching the empty tree and one for synchronising the empty node.
    EXPECT_EQ(screen->seen(), (std::vector<std::string>{"begin", "end", "begin", "end"}));
}

// ---- The server's directory ----

TEST_F(EntContactBook, ASearchAsksByNumberOrByCodeAndName) {
    // Directory matches only contactnumber and contactname; contactcode is sent but not used by
    // it.
    directory.setPeople({{12345, "张三", "1.1"}, {6, "张飞", "1.2"}, {7, "12a", "1.2"}});
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> condition;
        std::vector<std::string> keys;
    };
    // All-digit text asks by contactnumber; other text asks by contactcode and contactname
    // together, and "12a" starts with a digit, so its one match lands under "其他".
    const Case cases[] = {
        {"12345", {{"contactnumber", "12345"}, {"detailtype", "1"}}, {"Z"}},
        {"12a", {{"contactcode", "12a"}, {"contactname", "12a"}, {"detailtype", "1"}}, {"其他"}},
        {"张", {{"contactcode", "张"}, {"contactname", "张"}, {"detailtype", "1"}}, {"Z"}},
    };
    for (const Case& c : cases) {
        const size_t before = enterprise.requestsFor(kPage).size();
        Answer<int32_t, Value> answer;
        auto block = answer.block();
        manager->SearchEntContactOnNet(
            kEnt, c.text,
            [&](int32_t r, const Value& v, const Manager::ErrorPtr&) { block(r, v); });
        // came() is checked without waiting, so the answer must be given before the search
        // returns.
        ASSERT_TRUE(answer.came()) << c.text;
        EXPECT_EQ(answer.get<0>(), 1) << c.text;
        EXPECT_EQ(keysOf(answer.get<1>()), c.keys) << c.text;
        const Query count = queries(kCount).back();
        const Query page = queries(kPage).back();
        ASSERT_EQ(enterprise.requestsFor(kPage).size(), before + 1);
        EXPECT_EQ(count.condition, c.condition) << c.text;
        EXPECT_EQ(page.condition, c.condition) << c.text;
        // Page index 0 with the size taken from the count: "张" matches 张三 and 张飞, so 2, and each
        // other text matches one.
        EXPECT_EQ(page.pageindex, 0) << c.text;
        EXPECT_EQ(page.pagesize, c.text == "张" ? 2 : 1) << c.text;
    }
    EXPECT_TRUE(numbers().empty());  // a search stores nothing

    // A failed count is answered with its code; a stopped manager answers nothing.
    override(kCount, {GatewayReply::error(-4, "busy")});
    Answer<int32_t> failed;
    manager->SearchEntContactOnNet(
        kEnt, "x", [&](int32_t r, const Value&, const Manager::ErrorPtr&) { failed.block()(r); });
    ASSERT_TRUE(failed.came());
    EXPECT_NE(failed.get<0>(), 1);
    // Once the service is stopped the search gives no answer at all, not even a failure code.
    ASSERT_TRUE(manager->terminateService());
    Answer<int32_t> stopped;
    manager->SearchEntContactOnNet(
        kEnt, "张", [&](int32_t r, const Value&, const Manager::ErrorPtr&) { stopped.block()(r); });
    EXPECT_FALSE(stopped.came());
}

TEST_F(EntContactBook, OneContactByNumberComesFromTheServer) {
    directory.setPeople({{7, "Seven", "1.1"}, {8, "Eight", "1.1"}});
    std::shared_ptr<CContactObj> found;
    Manager::ErrorPtr error;
    // One contact by number: a single page request with index 0 and size 1, conditioned on that
    // number.
    ASSERT_EQ(manager->GetEntContactInfoByNumber(kEnt, 8, &found, &error), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->nContactnumber(), 8);
    const Query page = queries(kPage).back();
    EXPECT_EQ(page.condition, (std::vector<std::pair<std::string, std::string>>{
                                  {"contactnumber", "8"}, {"detailtype", "1"}}));
    EXPECT_EQ(page.pageindex, 0);
    EXPECT_EQ(page.pagesize, 1);
}

}  // namespace
