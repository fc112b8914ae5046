// The user's enterprise list: its synchronisation with the gateway, the two tables of
// "enterpriseinfo.db", the enterprise folders and the default enterprise.

#include "CContactMessageManager.h"

#include <gtest/gtest.h>

#include "CCommonIndex.h"
#include "CSQLiteHelper.h"
#include "CUserManager.h"
#include "ManagerTestSupport.h"
#include "PropertyList.h"

using namespace mgrtest;

namespace {

using ListAnswer =
    Answer<int32_t, std::optional<ObjectArray<CContactObj>>, std::shared_ptr<NSError>>;

// Each test gets a fresh fixture: the constructor installs the common index tables and creates the
// user's directory before any manager call. The tests also use the scripted gateway, the user
// folder and the context that ManagerTest supplies.
class CContactMessageManagerTest : public ManagerTest {
protected:
    CContactMessageManagerTest() {
        // The shared index tables have to be in place before InitEnterpriseDir runs, because
        // download.db and waitingsend.db in each enterprise folder are created from them. When
        // they are set to null, folders are still made but those two files are not.
        CCommonIndex::installCommonIndexTables();
        // InitUserDir returning 0 is taken as success. A failure is recorded, but the test still
        // runs.
        EXPECT_EQ(std::make_shared<CUserManager>()->InitUserDir(), 0);
    }

    static std::string database() { return userFolder() + "/enterpriseinfo.db"; }
    static std::string userCfg() { return userFolder() + "/usercfg.plist"; }
    static std::string storedDefault() {
        auto cfg = PropertyList::readDictionary(userCfg());
        const std::string* text = cfg ? cfg->get("defaultenterprise").string() : nullptr;
        return text ? *text : "<none>";
    }

    // Rows of the database as the sqlcipher shell prints them, one "a|b|c" line each.
    static std::string shell(const std::string& sql) {
        // The SQL is wrapped in double quotes on a shell command line, so it must not contain
        // double quotes itself. A failed command is flagged and yields "", which then fails the
        // caller's comparison.
        auto out = commandOutput("sqlcipher -batch '" + database() + "' \"" + sql + "\"");
        EXPECT_TRUE(out.has_value()) << sql;
        return out.value_or("");
    }

    // Sends the request, checks that it was accepted, and blocks until the completion block fires.
    // A false wait means no answer arrived. The answer holds the result code, the list if one came
    // back, and an error.
    ListAnswer synchronize(bool getdetial = true) {
        ListAnswer answer;
        EXPECT_EQ(manager->SynchronizeDownload("ENTERPRISE_TEAM", getdetial, answer.block()),
                  CDataOperationManager::kRequestAccepted);
        EXPECT_TRUE(answer.wait());
        return answer;
    }
    // Scripts the gateway reply carrying this list before requesting, so each call consumes its
    // own reply.
    ListAnswer synchronize(const std::vector<Enterprise>& list, bool getdetial = true) {
        gateway.script(kSynchronizeDownload, GatewayReply::ok(enterpriseListReply(list)));
        return synchronize(getdetial);
    }

    // Reads the contact index back through GetEnterpriseContacts, which returns 1 on success, and
    // keeps only the numbers in stored order. A missing array reads as an empty vector.
    std::vector<int32_t> storedNumbers() {
        std::optional<ObjectArray<CContactObj>> stored;
        EXPECT_EQ(manager->GetEnterpriseContacts(&stored), 1);
        std::vector<int32_t> numbers;
        for (const auto& contact : stored.value_or(ObjectArray<CContactObj>{}))
            numbers.push_back(contact->nContactnumber());
        return numbers;
    }

    // A file of the enterprise's own, to see that a folder was kept.
    static void putData(int32_t enterprise) {
        // The file survives only if a later synchronisation leaves the folder in place, which
        // hasData checks.
        ASSERT_TRUE(FileManager::writeFile(hexBytes("0A 0B"),
                                           entFolder(enterprise) + "/affair/unsent", true));
    }
    static bool hasData(int32_t enterprise) {
        return FileManager::fileExists(entFolder(enterprise) + "/affair/unsent");
    }

    // The message index files of the send queue and the download manager in the enterprise
    // folder, each as "<file>:<its tables and indexes>".
    static std::vector<std::string> indexFiles(int32_t enterprise) {
        std::vector<std::string> found;
        // Only these two files are examined. A missing file is skipped, not reported, so an empty
        // result means neither file exists.
        for (const std::string name : {"download", "waitingsend"}) {
            const std::string path = entFolder(enterprise) + "/" + name + ".db";
            if (!FileManager::isFile(path)) continue;
            CSQLiteHelper db;
            EXPECT_EQ(db.openTable(path, kSQLiteOpenReadOnly), 0) << path;
            std::string entry = name + ":";
            // Names are appended in name order, each followed by a comma. For example, a
            // download.db holding table download and index downloadindex gives
            // "download:download,downloadindex,".
            db.selectTable("select name from sqlite_master order by name",
                           [&](bool&) { entry += db.getFieldNSString(0) + ","; });
            found.push_back(entry);
        }
        return found;
    }
    static std::vector<std::string> bothIndexFiles() {
        // This is the expected result when each file holds exactly its own table and that table's
        // index.
        return {"download:download,downloadindex,", "waitingsend:waitingsend,waitingsendindex,"};
    }
    static void removeIndexFiles(int32_t enterprise) {
        for (const char* name : {"/download.db", "/waitingsend.db"})
            ASSERT_TRUE(FileManager::removeItem(entFolder(enterprise) + name));
    }

    // A new manager for each test, working against the user folder and context the fixture set up.
    std::shared_ptr<CContactMessageManager> manager = std::make_shared<CContactMessageManager>();
};

TEST_F(CContactMessageManagerTest, TheListIsStoredInReplyOrderWithItsFolders) {
    // The order 30, 10, 20 is neither ascending nor descending, so the checks below show that the
    // store keeps reply order.
    ListAnswer answer = synchronize({{30, "Thirty Co."}, {10, "Ten Co."}, {20, "Twenty Co."}});
    EXPECT_EQ(answer.get<0>(), 1);
    ASSERT_TRUE(answer.get<1>().has_value());
    EXPECT_EQ(answer.get<1>()->size(), 3u);
    // The completion block runs on a thread other than the test's own.
    EXPECT_NE(answer.thread(), std::this_thread::get_id());

    // The request: the context's session and user, the team, details always asked for.
    auto requests = gateway.requestsFor(kSynchronizeDownload);
    ASSERT_EQ(requests.size(), 1u);
    // The body is read field by field in the order it was written: session GUID, team string, user
    // number, detail flag byte.
    FrameReader body = requests[0].bodyReader();
    EXPECT_EQ(body.guid(), sessionBytes());
    EXPECT_EQ(body.string(), "ENTERPRISE_TEAM");
    EXPECT_EQ(body.i32(), kUser);
    // The flag is 1 here because getdetial defaults to true.
    EXPECT_EQ(body.i8(), 1);

    EXPECT_EQ(storedNumbers(), (std::vector<int32_t>{30, 10, 20}));
    std::optional<ObjectArray<CEnterpriseObj>> records;
    // Enterprise 0 asks for every stored record.
    EXPECT_EQ(manager->GetEnterpriseInfo(0, &records), 1);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 3u);
    EXPECT_EQ((*records)[0]->szFullname(), "Thirty Co.");
    EXPECT_EQ((*records)[2]->szFullname(), "Twenty Co.");

    // Every listed enterprise gets the full folder tree and the five database files.
    for (int32_t n : {30, 10, 20}) {
        for (const char* folder : {"affair", "historyaffair", "download", "dsmultimedia/Image",
                                   "dsmultimedia/Audio", "routefavorite", "topic", "infodir"})
            EXPECT_TRUE(FileManager::isDirectory(entFolder(n) + "/" + folder)) << n << folder;
        for (const char* db :
             {"cleards.db", "cipherds.db", "entcontactinfo.db", "location.db", "information.db"})
            EXPECT_TRUE(FileManager::isFile(entFolder(n) + "/" + db)) << n << db;
    }
    // The message index tables of the send queue and the download manager, in each new
    // folder.
    for (int32_t n : {30, 10, 20}) EXPECT_EQ(indexFiles(n), bothIndexFiles()) << n;
    // No enterprise was current: the first listed becomes the default.
    EXPECT_EQ(context()->m_nEnterprisenumber(), 30);
    // The default is stored as the text "30", not as a number.
    EXPECT_EQ(storedDefault(), "30");
}

TEST_F(CContactMessageManagerTest, AnIndependentReaderFindsTheTableLayouts) {
    synchronize({{10, "Ten Co."}, {20, "Twenty Co."}});
    // Column number, name and declared type, in declared order.
    EXPECT_EQ(shell("pragma table_info(contactindex)"),
              "0|contactid|blob|0||0\n1|contactnumber|integer|0||0\n2|username|text|0||0\n"
              "3|contacttype|integer|0||0\n4|relationtype|integer|0||0\n"
              "5|teamname|text|0||0\n6|synstatus|integer|0||0\n7|updatatime|text|0||0\n"
              "8|nodecode|text|0||0\n");
    EXPECT_EQ(shell("pragma table_info(enterpriseinfo)"),
              "0|enterprise|integer|0||0\n1|fullname|text|0||0\n2|shortname|text|0||0\n"
              "3|telephone|text|0||0\n4|fax|text|0||0\n5|email|text|0||0\n"
              "6|contactusername|text|0||0\n7|gpslocation|text|0||0\n8|address|text|0||0\n"
              "9|postcode|text|0||0\n10|introduction|text|0||0\n11|mobile|text|0||0\n");
    // Each contactid is 16 bytes, or 32 hex digits: the contact number in hex (10 gives "0A", 20
    // gives "14"), then 28 zeros, then "EE".
    const std::string zeros(28, '0');
    // The typeof columns show that the id is stored as a blob and the number as an integer, not as
    // text.
    EXPECT_EQ(shell("select hex(contactid),typeof(contactid),contactnumber,typeof(contactnumber),"
                    "username,contacttype,relationtype,teamname,synstatus,updatatime,nodecode "
                    "from contactindex"),
              "0A" + zeros + "EE|blob|10|integer|user of 10|3|1|ENTERPRISE_TEAM|2|" +
                  "2024-01-02 03:04:05|N1\n" + "14" + zeros +
                  "EE|blob|20|integer|user of 20|3|1|ENTERPRISE_TEAM|2|2024-01-02 03:04:05|N1\n");
    // select * returns the columns in the declared order that table_info listed above.
    EXPECT_EQ(
        shell("select * from enterpriseinfo"),
        "10|Ten Co.|short|tel|fax|mail|contact|113.2,23.1|address|postcode|intro|mobile\n"
        "20|Twenty Co.|short|tel|fax|mail|contact|113.2,23.1|address|postcode|intro|mobile\n");
}

TEST_F(CContactMessageManagerTest, AVanishedCurrentEnterpriseLosesItsFolders) {
    synchronize({{10, "Ten Co."}, {20, "Twenty Co."}});
    putData(10);
    putData(20);
    // A second folder for enterprise 20, under ent/eplist, which removing that enterprise must
    // also delete.
    ASSERT_TRUE(FileManager::createDirectory(userFolder() + "/ent/eplist/20", true));
    // Makes 20 current, so its absence from the next list forces a new default.
    ASSERT_TRUE(manager->SaveDefaultEnterprise(20));

    // Enterprise 20 is missing from this reply, while 10 stays and 30 is new.
    synchronize({{30, "Thirty Co."}, {10, "Ten Co."}});
    EXPECT_FALSE(FileManager::fileExists(entFolder(20)));
    EXPECT_FALSE(FileManager::fileExists(userFolder() + "/ent/eplist/20"));
    // Enterprise 10 is still listed, so its folder and the file in it survive.
    EXPECT_TRUE(hasData(10));
    EXPECT_TRUE(FileManager::isDirectory(entFolder(30)));
    // The current enterprise went: the first of the new list is the default now.
    EXPECT_EQ(context()->m_nEnterprisenumber(), 30);
    EXPECT_EQ(storedDefault(), "30");
    EXPECT_EQ(storedNumbers(), (std::vector<int32_t>{30, 10}));
}

TEST_F(CContactMessageManagerTest, TheSameListAgainKeepsEveryFolder) {
    synchronize({{10, "Ten Co."}, {20, "Twenty Co."}});
    putData(10);
    putData(20);
    // Index files that went are not made again for a folder that exists.
    removeIndexFiles(10);

    // A renamed enterprise only has its record updated. Its folder counts as existing, so nothing
    // in it is recreated.
    synchronize({{10, "Ten Co. renamed"}, {20, "Twenty Co."}});
    EXPECT_TRUE(hasData(10));
    EXPECT_TRUE(hasData(20));
    EXPECT_TRUE(indexFiles(10).empty());
    EXPECT_EQ(indexFiles(20), bothIndexFiles());
    EXPECT_EQ(storedNumbers(), (std::vector<int32_t>{10, 20}));
    std::optional<ObjectArray<CEnterpriseObj>> ten;
    EXPECT_EQ(manager->GetEnterpriseInfo(10, &ten), 1);
    ASSERT_TRUE(ten.has_value());
    ASSERT_EQ(ten->size(), 1u);
    EXPECT_EQ((*ten)[0]->szFullname(), "Ten Co. renamed");
    // The current enterprise stays.
    EXPECT_EQ(context()->m_nEnterprisenumber(), 10);
}

TEST_F(CContactMessageManagerTest, AReplyWithoutAListOrAFailureChangesNothing) {
    synchronize({{10, "Ten Co."}});
    putData(10);
    // The raw bytes of the database are kept to show that no case rewrites it at all, not merely
    // that the rows are equal.
    const auto before = FileManager::readFile(database());
    struct Case {
        const char* name;
        GatewayReply reply;
        int32_t code;
    };
    // The first three cases succeed with code 1 but carry no list. The last two pass the gateway's
    // failure codes through to the answer.
    const Case cases[] = {
        {"missing list", GatewayReply::ok(hexBytes("00 00 00 00 00")), 1},
        {"empty list", GatewayReply::ok(hexBytes("00 00 00 00 01")), 1},
        {"header only", GatewayReply::ok(), 1},
        {"server refusal", GatewayReply::error(-7, "refused"), GatewayResultCode::kServerError},
        {"malformed", GatewayReply::ok(hexBytes("02 00 00 00 01 01 00 00 00 FF")),
         GatewayResultCode::kReadFailed},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message, since every case runs in one test.
        SCOPED_TRACE(c.name);
        gateway.script(kSynchronizeDownload, c.reply);
        ListAnswer answer = synchronize();
        EXPECT_EQ(answer.get<0>(), c.code);
        // In every case no list is handed back, even when the code is 1.
        EXPECT_FALSE(answer.get<1>().has_value());
        EXPECT_EQ(storedNumbers(), std::vector<int32_t>{10});
        EXPECT_TRUE(hasData(10));
        EXPECT_EQ(FileManager::readFile(database()), before);
        EXPECT_EQ(context()->m_nEnterprisenumber(), 10);
    }
}

TEST_F(CContactMessageManagerTest, AStoreThatFailsKeepsThePreviousList) {
    synchronize({{10, "Ten Co."}, {20, "Twenty Co."}});
    putData(20);
    {
        CSQLiteHelper db;
        ASSERT_EQ(db.openTable(database(), kSQLiteOpenReadWrite), 0);
        // This trigger aborts any insert of contact 666, so the store fails partway through, after
        // enterprise 30's row was attempted.
        ASSERT_EQ(db.immediateExecSQL("create trigger refuse before insert on contactindex "
                                      "when new.contactnumber = 666 "
                                      "begin select raise(abort, 'refused'); end"),
                  101);
    }
    ListAnswer answer = synchronize({{30, "Thirty Co."}, {666, "Refused Co."}});
    EXPECT_EQ(answer.get<0>(), 1);
    // The whole replacement is undone: the old list stays, and no folder is made for 30, so
    // folders are only created after a successful store.
    EXPECT_EQ(storedNumbers(), (std::vector<int32_t>{10, 20}));
    EXPECT_TRUE(hasData(20));
    EXPECT_FALSE(FileManager::fileExists(entFolder(30)));
    EXPECT_EQ(context()->m_nEnterprisenumber(), 10);
}

TEST_F(CContactMessageManagerTest, WithoutDetailsNoRecordIsStoredAndNoDefaultChosen) {
    ListAnswer answer = synchronize({{10, "Ten Co."}}, false);
    EXPECT_EQ(answer.get<0>(), 1);
    // The last byte of the body is the detail flag, and it is 1 even though false was passed.
    EXPECT_EQ(gateway.requestsFor(kSynchronizeDownload)[0].body.back(), 1);  // still asked for
    // The contact index is stored without details, but no enterprise record is.
    EXPECT_EQ(storedNumbers(), std::vector<int32_t>{10});
    std::optional<ObjectArray<CEnterpriseObj>> records;
    EXPECT_EQ(manager->GetEnterpriseInfo(0, &records), 1);
    EXPECT_FALSE(records.has_value());
    EXPECT_TRUE(FileManager::isDirectory(entFolder(10)));
    // With no record there is no default: the context stays 0, and "0" is written to the list.
    EXPECT_EQ(context()->m_nEnterprisenumber(), 0);
    EXPECT_EQ(storedDefault(), "0");
}

TEST_F(CContactMessageManagerTest, AnExistingEnterpriseFolderIsLeftAlone) {
    ASSERT_TRUE(FileManager::createDirectory(entFolder(55), true));
    // The folder already exists, so nothing is created inside it, not even the index files.
    manager->InitEnterpriseDir(55);
    EXPECT_EQ(FileManager::contentsOfDirectory(entFolder(55)).value(), std::vector<std::string>{});

    manager->InitEnterpriseDir(56);
    EXPECT_TRUE(FileManager::isFile(entFolder(56) + "/cleards.db"));
    EXPECT_EQ(indexFiles(56), bothIndexFiles());

    // Without the transfer queues' tables the folder is made all the same.
    CCommonIndexTables::setShared(nullptr);
    manager->InitEnterpriseDir(57);
    EXPECT_TRUE(FileManager::isDirectory(entFolder(57) + "/historyaffair"));
    EXPECT_TRUE(indexFiles(57).empty());
}

TEST_F(CContactMessageManagerTest, ReadingTheStoredList) {
    synchronize({{10, "Ten Co."}, {20, "Twenty Co."}});
    // IsEnterpriseDBEmpty returns the number of stored contacts (2 here, 0 after deletion), not a
    // yes/no answer.
    EXPECT_EQ(manager->IsEnterpriseDBEmpty(), 2);

    std::optional<ObjectArray<CContactObj>> contacts;
    ASSERT_EQ(manager->GetEnterpriseContacts(&contacts), 1);
    ASSERT_EQ(contacts->size(), 2u);
    // Index 1 is enterprise 20 because reply order is kept.
    const auto& twenty = (*contacts)[1];
    EXPECT_EQ(twenty->szUsername(), "user of 20");
    EXPECT_EQ(twenty->szUpdatetime(), "2024-01-02 03:04:05");
    // Each contact carries its enterprise record, matched by number.
    ASSERT_NE(twenty->enterprise(), nullptr);
    EXPECT_EQ(twenty->enterprise()->nEnterprisenumber(), 20);
    EXPECT_EQ(twenty->enterprise()->szMobile(), "mobile");

    // records starts filled, to show that an unknown number resets it to an empty optional rather
    // than leaving the old value.
    std::optional<ObjectArray<CEnterpriseObj>> records = ObjectArray<CEnterpriseObj>{};
    EXPECT_EQ(manager->GetEnterpriseInfo(99, &records), 1);
    EXPECT_FALSE(records.has_value());

    // DeleteAllEnterpriseContact returns 0 on success, unlike the readers' 1, and leaves both
    // tables empty.
    EXPECT_EQ(manager->DeleteAllEnterpriseContact(), 0);
    EXPECT_EQ(manager->IsEnterpriseDBEmpty(), 0);
    EXPECT_EQ(manager->GetEnterpriseContacts(&contacts), 1);
    EXPECT_TRUE(contacts->empty());
    EXPECT_EQ(manager->GetEnterpriseInfo(0, &records), 1);
    EXPECT_FALSE(records.has_value());
}

TEST_F(CContactMessageManagerTest, AMissingOrForeignDatabaseReadsAsAnError) {
    ASSERT_TRUE(FileManager::removeItem(database()));
    std::optional<ObjectArray<CContactObj>> contacts;
    // Any code other than 1 counts as an error here.
    EXPECT_NE(manager->GetEnterpriseContacts(&contacts), 1);
    EXPECT_FALSE(contacts.has_value());
    EXPECT_EQ(manager->IsEnterpriseDBEmpty(), 0);
    // Reading a missing database does not create it.
    EXPECT_FALSE(FileManager::fileExists(database()));  // not created empty

    // These bytes are not a database, so both reading and saving must fail on the file.
    ASSERT_TRUE(FileManager::writeFile(hexBytes("00 11 22 33"), database(), true));
    EXPECT_NE(manager->GetEnterpriseContacts(&contacts), 1);
    EXPECT_FALSE(manager->SaveEnterpriseContact(std::make_shared<CContactObj>()));

    // A table of another layout is not read.
    ASSERT_TRUE(FileManager::removeItem(database()));
    CSQLiteHelper db;
    // The table has the right name but only one column, so the manager's column reads fail.
    ASSERT_EQ(db.createTable("create table contactindex (contactid blob)", database()), 101);
    EXPECT_NE(manager->GetEnterpriseContacts(&contacts), 1);
    EXPECT_FALSE(contacts.has_value());
}

TEST_F(CContactMessageManagerTest, TheDefaultEnterprise) {
    EXPECT_TRUE(manager->SaveDefaultEnterprise(42));
    EXPECT_EQ(context()->m_nEnterprisenumber(), 42);
    EXPECT_EQ(storedDefault(), "42");
    // The other keys of the list stay.
    EXPECT_TRUE(PropertyList::readDictionary(userCfg())->get("savepassword").boolValue());

    // An unreadable list is never replaced.
    const Data broken = hexBytes("3C 3F 78 6D 6C 20 67 61 72 62 61 67 65");
    ASSERT_TRUE(FileManager::writeFile(broken, userCfg(), true));
    // The context takes the new number even though the list cannot be read. The false result
    // reports only the failed write.
    EXPECT_FALSE(manager->SaveDefaultEnterprise(43));
    EXPECT_EQ(context()->m_nEnterprisenumber(), 43);
    EXPECT_EQ(FileManager::readFile(userCfg()), broken);

    // Before the list exists only the context changes.
    ASSERT_TRUE(FileManager::removeItem(userCfg()));
    // Without usercfg.plist the call returns false and does not create the file.
    EXPECT_FALSE(manager->SaveDefaultEnterprise(44));
    EXPECT_EQ(context()->m_nEnterprisenumber(), 44);
    EXPECT_FALSE(FileManager::fileExists(userCfg()));
    // SetDefaultEPIPPort returns true for any input, even with no list on disk.
    EXPECT_TRUE(manager->SetDefaultEPIPPort("anything"));
}

TEST_F(CContactMessageManagerTest, ADummyEnterpriseHoldsOnlyItsNumber) {
    // Creates the folder, makes 77 the default, and writes one row to each table that holds only
    // the number.
    manager->InitDummyEnterprise(77);
    EXPECT_TRUE(FileManager::isDirectory(entFolder(77) + "/download"));
    EXPECT_EQ(context()->m_nEnterprisenumber(), 77);
    EXPECT_EQ(storedDefault(), "77");
    // The dummy row has an all-zero id and a null user name, unlike rows stored from a reply.
    EXPECT_EQ(shell("select hex(contactid),contactnumber,username is null from contactindex"),
              "00000000000000000000000000000000|77|1\n");
    EXPECT_EQ(shell("select enterprise,fullname is null,mobile is null from enterpriseinfo"),
              "77|1|1\n");
}

}  // namespace
