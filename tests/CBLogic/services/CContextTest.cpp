// The context and "syscfg.plist": loading, the update rule against the bundle copy, the
// writers of the documents copy, and reads and writes from several threads.

#include "CContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Bundle.h"
#include "CCheckNewVersion.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "PropertyList.h"
#include "TestSupport.h"

namespace {

// Fixture for every test below. Both the constructor and the destructor delete the documents copy
// of syscfg.plist and release the context. Each test therefore starts with no context and no
// documents file, and leaves none behind for the next.
class CContextTest : public ::testing::Test {
protected:
    CContextTest() {
        std::filesystem::remove(CContext::documentSysCfgPath());
        CContext::releaseContext();
    }
    ~CContextTest() override {
        std::filesystem::remove(CContext::documentSysCfgPath());
        CContext::releaseContext();
    }

    // Reads the bundle's list afresh on each call. EXPECT_TRUE is used instead of ASSERT_TRUE
    // because gtest's ASSERT macros return from the enclosing function, which must then return
    // void. A missing list falls back to an empty Dictionary, so the test fails at its own
    // comparisons.
    static Dictionary bundleCopy() {
        auto bundle = CContext::getMainBundleSysCfgDictionary();
        EXPECT_TRUE(bundle.has_value());
        return bundle.value_or(Dictionary{});
    }
    static int32_t bundleInt(const char* key) { return bundleCopy().get(key).intValue(); }

    // ASSERT_TRUE inside this void helper only returns from the helper when the write fails. The
    // calling test keeps running and then fails on the missing or stale file it reads.
    static void writeDocuments(const Dictionary& cfg) {
        ASSERT_TRUE(PropertyList::writeDictionary(cfg, CContext::documentSysCfgPath(), true));
    }

    // Per-test scratch directory for lists that are loaded by path, kept apart from the documents
    // copy.
    TempDir dir;
};

// --- The one context ------------------------------------------------------------------------

TEST_F(CContextTest, InitGetReleaseAndClear) {
    // The fixture released the context, so none exists until initContext.
    EXPECT_EQ(CContext::GetContext(), nullptr);
    CContext::initContext();
    auto context = CContext::GetContext();
    ASSERT_NE(context, nullptr);
    context->setM_nUsernumber(42);
    // initContext only creates a context when there is none: the handle stays the same and still
    // holds 42.
    CContext::initContext();  // a second init keeps the context
    EXPECT_EQ(CContext::GetContext(), context);

    // clearContext swaps in a new zeroed object rather than zeroing the shared one in place. That
    // is why the old handle below still reads 42 while the new one reads 0.
    CContext::clearContext();
    auto fresh = CContext::GetContext();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, context);
    EXPECT_EQ(fresh->m_nUsernumber(), 0);
    // A caller that kept the old context still holds a whole object.
    EXPECT_EQ(context->m_nUsernumber(), 42);

    // After release, GetContext gives null again, as before the first init.
    CContext::releaseContext();
    EXPECT_EQ(CContext::GetContext(), nullptr);
}

// Loads the list shipped in the main bundle and checks its values through the context's getters.
TEST_F(CContextTest, TheBundleCopyLoadsEveryKey) {
    auto path = Bundle::main().pathForResource("syscfg", "plist");
    ASSERT_TRUE(path.has_value());
    CContext::loadSyscfgplist(*path);
    auto c = CContext::GetContext();
    ASSERT_NE(c, nullptr);
    // Our own loopback setup: everything on this machine.
    EXPECT_EQ(c->m_szVip(), "127.0.0.1");
    EXPECT_EQ(c->m_szEip(), "127.0.0.1");
    EXPECT_EQ(c->m_szPip(), "127.0.0.1");
    EXPECT_GT(c->m_nVport(), 0);
    EXPECT_GT(c->m_nEport(), 0);
    EXPECT_NE(c->m_nVport(), c->m_nEport());
    EXPECT_GT(c->m_nPport(), 0);
    EXPECT_GT(c->m_nBuildno(), 0);
    EXPECT_GT(c->m_nVersionno(), 0);
    EXPECT_FALSE(c->m_szVersionname().empty());
    // The XMPP entry stays one text, with its three parts joined by ';'.
    EXPECT_EQ(c->m_szXMPP(), "@localhost;127.0.0.1;5222");
    // Two bases: the first is used for file downloads and the second for thumbnails, as the
    // download address test shows.
    EXPECT_EQ(c->fileHTTPaddress().size(), 2u);
    EXPECT_FALSE(c->HTTPaddress().empty());
    EXPECT_FALSE(c->m_dicLastuser().has_value());
    EXPECT_TRUE(c->m_dicExtendkey().has_value());
    // The session part stays empty until a login.
    EXPECT_EQ(c->m_sessionid(), _GUID{});
    EXPECT_EQ(c->m_nUsernumber(), 0);
    EXPECT_FALSE(c->m_bLogined());
}

// Every key of a full list lands in its field, with conversions between kinds. The text "9002"
// becomes the integer 9002 and the integer 1001 becomes the text "1001". The flags accept true, 1,
// "1" and "YES" as true. Inside updateinfo, newtag sets hadNewVsersion and forceupdate "1" sets
// forceUpdate.
TEST_F(CContextTest, LoadReadsEachKeyIntoItsField) {
    Dictionary cfg{
        {"vip", "10.0.0.1"},
        {"vport", 9001},
        {"lvport", "9002"},  // a numeric text is read as its integer
        {"eip", "10.0.0.2"},
        {"eport", 9003},
        {"hip", "10.0.0.3"},
        {"hport", 9004},
        {"pip", "10.0.0.4"},
        {"pport", 9005},
        {"lvsip1", "10.0.0.5"},
        {"lvsport1", 9006},
        {"lvsip2", "10.0.0.6"},
        {"lvsport2", 9007},
        {"lastuser", Dictionary{{"loginkey", "13800000000"}}},
        {"versionname", "2.3.4"},
        {"versionno", 23},
        {"buildno", 345},
        {"clienttypeno", 2},
        {"userinfo", true},
        {"epinfo", 1001},  // a number in a text key is read as its decimal text
        {"datasecurity", "YES"},
        {"bgrecvmsg", 1},
        {"downloaddata", false},
        {"uploaddata", "1"},
        {"bglocation", true},
        {"loadbalance", true},
        {"xmpp", "example.org;127.0.0.1;5222"},
        {"isfirstrun", true},
        {"extendkey", Dictionary{{"k", "v"}}},
        {"multiusergateway", true},
        {"HTTPaddress", "https://rest.example.org"},
        {"syscode", Array{"A1", "B2"}},
        {"fileHTTPaddress", Array{"http://f.example.org/files", "http://f.example.org/thumbs"}},
        {"updateinfo", Dictionary{{"newtag", true}, {"forceupdate", "1"}}},
    };
    // The list goes into the scratch directory, which shows that loadSyscfgplist reads whatever
    // path it is given.
    auto path = (dir / "cfg.plist").string();
    ASSERT_TRUE(PropertyList::writeDictionary(cfg, path, true));
    CContext::loadSyscfgplist(path);
    // snapshot copies all fields at once, so the checks below read one consistent state.
    CContextFields f = CContext::GetContext()->snapshot();
    EXPECT_EQ(f.m_szVip, "10.0.0.1");
    EXPECT_EQ(f.m_nVport, 9001);
    EXPECT_EQ(f.m_nLvport, 9002);
    EXPECT_EQ(f.m_szEip, "10.0.0.2");
    EXPECT_EQ(f.m_nEport, 9003);
    EXPECT_EQ(f.m_szHip, "10.0.0.3");
    EXPECT_EQ(f.m_nHport, 9004);
    EXPECT_EQ(f.m_szPip, "10.0.0.4");
    EXPECT_EQ(f.m_nPport, 9005);
    EXPECT_EQ(f.m_szLVSip1, "10.0.0.5");
    EXPECT_EQ(f.m_nLVSport1, 9006);
    EXPECT_EQ(f.m_szLVSip2, "10.0.0.6");
    EXPECT_EQ(f.m_nLVSport2, 9007);
    ASSERT_TRUE(f.m_dicLastuser.has_value());
    EXPECT_EQ(f.m_dicLastuser->get("loginkey"), Value("13800000000"));
    EXPECT_EQ(f.m_szVersionname, "2.3.4");
    EXPECT_EQ(f.m_nVersionno, 23);
    EXPECT_EQ(f.m_nBuildno, 345);
    EXPECT_EQ(f.m_nClienttypeno, 2);
    EXPECT_TRUE(f.m_bGetuserinfo);
    EXPECT_EQ(f.m_szGetepinfo, "1001");
    EXPECT_TRUE(f.m_bDatasecurity);
    EXPECT_TRUE(f.m_bBgrecvmsg);
    EXPECT_FALSE(f.m_bDownloaddata);
    EXPECT_TRUE(f.m_bUploaddata);
    EXPECT_TRUE(f.m_bBglocation);
    EXPECT_TRUE(f.m_bLoadbalance);
    EXPECT_EQ(f.m_szXMPP, "example.org;127.0.0.1;5222");
    EXPECT_TRUE(f.m_bIsfirstrun);
    ASSERT_TRUE(f.m_dicExtendkey.has_value());
    EXPECT_EQ(f.m_dicExtendkey->get("k"), Value("v"));
    EXPECT_TRUE(f.m_bMultiUserGateway);
    EXPECT_EQ(f.HTTPaddress, "https://rest.example.org");
    // syscode keeps its Array form, while fileHTTPaddress is turned into a vector of strings.
    EXPECT_EQ(f.arSyscode, (Array{"A1", "B2"}));
    EXPECT_EQ(f.fileHTTPaddress, (std::vector<std::string>{"http://f.example.org/files",
                                                           "http://f.example.org/thumbs"}));
    EXPECT_TRUE(f.hadNewVsersion);
    EXPECT_TRUE(f.forceUpdate);
}

// A path that does not exist and a truncated XML list both still leave a context behind. That
// context holds zero, empty and false in every field checked here.
TEST_F(CContextTest, LoadingAMissingOrBrokenListGivesAZeroedContext) {
    auto broken = (dir / "broken.plist").string();
    {
        std::FILE* file = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The text stops inside a key, so the list cannot be parsed.
        std::fputs("<plist><dict><key>vip", file);
        std::fclose(file);
    }
    // Each load replaces the context, so the second path is checked against a fresh context, not
    // one left over from the first.
    for (const std::string& path : {(dir / "missing.plist").string(), broken}) {
        SCOPED_TRACE(path);
        CContext::loadSyscfgplist(path);
        auto c = CContext::GetContext();
        ASSERT_NE(c, nullptr);
        CContextFields f = c->snapshot();
        EXPECT_TRUE(f.m_szVip.empty());
        EXPECT_EQ(f.m_nVport, 0);
        EXPECT_EQ(f.m_nBuildno, 0);
        EXPECT_FALSE(f.m_bBgrecvmsg);
        EXPECT_FALSE(f.m_dicLastuser.has_value());
        EXPECT_TRUE(f.fileHTTPaddress.empty());
        EXPECT_FALSE(f.hadNewVsersion);
    }
}

// A reload builds the context from the file again. Session fields set in memory are lost, and so
// is a vip changed only in memory.
TEST_F(CContextTest, ASecondLoadDiscardsTheSession) {
    auto path = (dir / "cfg.plist").string();
    ASSERT_TRUE(PropertyList::writeDictionary(Dictionary{{"vip", "10.1.1.1"}}, path, true));
    CContext::loadSyscfgplist(path);
    auto first = CContext::GetContext();
    _GUID session{};
    // One nonzero byte is enough to make the session differ from _GUID{}.
    session.byte3 = 7;
    // update runs the lambda on the fields so that several can be set in one call.
    first->update([&](CContextFields& f) {
        f.m_sessionid = session;
        f.m_nUsernumber = 1234;
        f.m_szUsernumber = "1234";
        f.m_bLogined = true;
        f.m_szVip = "10.9.9.9";
    });
    CContext::loadSyscfgplist(path);
    CContextFields f = CContext::GetContext()->snapshot();
    EXPECT_EQ(f.m_sessionid, _GUID{});
    EXPECT_EQ(f.m_nUsernumber, 0);
    EXPECT_TRUE(f.m_szUsernumber.empty());
    EXPECT_FALSE(f.m_bLogined);
    EXPECT_EQ(f.m_szVip, "10.1.1.1");
}

TEST_F(CContextTest, UpdateInfoSetsTheNewVersionFlags) {
    struct Case {
        const char* name;
        Value updateinfo;
        bool newtag;
        bool force;
    };
    // An absent updateinfo, or one that is not a dictionary, clears both flags. newtag counts when
    // it is true or 1, and forceUpdate needs forceupdate as well.
    const Case cases[] = {
        {"missing", Value(), false, false},
        {"not a dictionary", Value("yes"), false, false},
        {"new version", Value(Dictionary{{"newtag", true}}), true, false},
        {"forced", Value(Dictionary{{"newtag", 1}, {"forceupdate", true}}), true, true},
    };
    auto path = (dir / "cfg.plist").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary cfg{{"vip", "127.0.0.1"}};
        // A nil Value stands for leaving the key out of the list entirely.
        if (!c.updateinfo.isNil()) cfg.set("updateinfo", c.updateinfo);
        ASSERT_TRUE(PropertyList::writeDictionary(cfg, path, true));
        CContext::loadSyscfgplist(path);
        EXPECT_EQ(CContext::GetContext()->hadNewVsersion(), c.newtag);
        EXPECT_EQ(CContext::GetContext()->forceUpdate(), c.force);
    }
}

// --- The update rule ------------------------------------------------------------------------

TEST_F(CContextTest, UpdateRuleAgainstTheBundleCopy) {
    // The build and version come from the shipped list, so the cases follow whatever numbers the
    // bundle carries.
    const int32_t build = bundleInt("buildno");
    const int32_t version = bundleInt("versionno");
    ASSERT_GT(build, 0);
    const Dictionary lastuser{{"userinfo", Dictionary{{"usernumber", 88}}},
                              {"loginkey", "13800000000"},
                              {"displaykey", "Wang"}};
    struct Case {
        const char* name;
        int32_t documentVersion;
        int32_t documentBuild;
        bool replaced;
    };
    // The documents copy is kept only when its versionno equals the bundle's and its buildno is at
    // least the bundle's. A different version means replacement whatever the builds are. With a
    // bundle at version 3, build 100, the copy is kept at 3/100 and 3/101 but replaced at 3/99,
    // 4/100 and 4/101.
    const Case cases[] = {
        {"equal build and version", version, build, false},
        {"newer documents build", version, build + 1, false},
        {"higher bundle build", version, build - 1, true},
        {"other version, same build", version + 1, build, true},
        {"other version, newer documents build", version + 1, build + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vip differs from the bundle's and ownkey does not exist there. Both therefore show
        // whether the copy was kept or replaced.
        writeDocuments(Dictionary{
            {"versionno", c.documentVersion},
            {"buildno", c.documentBuild},
            {"vip", "10.20.30.40"},  // written by load balancing
            {"updateinfo", Dictionary{{"newtag", true}}},
            {"lastuser", lastuser},
            {"ownkey", "kept"},
        });
        // In every case the callback is told exactly once, with the documents build first and the
        // bundle build second, whether or not the copy was replaced.
        std::vector<std::pair<int32_t, int32_t>> told;
        CContext::updateSyscfgplistComplete(
            [&](int32_t documents, int32_t bundle) { told.emplace_back(documents, bundle); });
        EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{c.documentBuild, build}}));

        auto document = CContext::getDocumentSysCfgDictionary();
        ASSERT_TRUE(document.has_value());
        // lastuser survives both a replacement and a keep.
        EXPECT_EQ(document->get("lastuser"), Value(lastuser));
        if (c.replaced) {
            // A replacement is exactly the bundle list plus the old lastuser. updateinfo, ownkey
            // and the load-balanced vip are all dropped.
            Dictionary expected = bundleCopy();
            expected.set("lastuser", lastuser);
            EXPECT_EQ(*document, expected);
            EXPECT_FALSE(document->contains("ownkey"));
            EXPECT_EQ(document->get("vip"), bundleCopy().get("vip"));
        } else {
            EXPECT_EQ(document->get("ownkey"), Value("kept"));
            EXPECT_EQ(document->get("vip"), Value("10.20.30.40"));
            EXPECT_EQ(document->get("buildno").intValue(), c.documentBuild);
        }
    }
}

// The version differs from the bundle's, so the copy is replaced. Because the old copy has no
// lastuser, the result equals the bundle list with no lastuser key added.
TEST_F(CContextTest, AReplacementWithoutLastUserLeavesTheKeyOut) {
    writeDocuments(Dictionary{{"versionno", bundleInt("versionno") + 5}, {"buildno", 0}});
    // An empty callback is passed while a documents copy exists, so the update must cope with
    // having nothing to call.
    CContext::updateSyscfgplistComplete({});
    auto document = CContext::getDocumentSysCfgDictionary();
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(*document, bundleCopy());
    EXPECT_FALSE(document->contains("lastuser"));
}

// With no documents copy there is nothing to compare: no callback, no file created, and
// needUpdateSyscfg answers false.
TEST_F(CContextTest, UpdateWithoutADocumentsCopyDoesNothing) {
    bool called = false;
    CContext::updateSyscfgplistComplete([&](int32_t, int32_t) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_FALSE(FileManager::fileExists(CContext::documentSysCfgPath()));
    EXPECT_FALSE(CContext::needUpdateSyscfg());
}

// Only a documents build below the bundle build asks for an update; an equal build does not.
TEST_F(CContextTest, NeedUpdateComparesBuilds) {
    const int32_t build = bundleInt("buildno");
    writeDocuments(Dictionary{{"buildno", build - 1}});
    EXPECT_TRUE(CContext::needUpdateSyscfg());
    writeDocuments(Dictionary{{"buildno", build}});
    EXPECT_FALSE(CContext::needUpdateSyscfg());
}

// --- Writers of the documents copy -----------------------------------------------------------

TEST_F(CContextTest, SaveValueOnAMissingFileWritesThatOneKey) {
    // With no file present, the single-key writer creates the documents copy holding just that key
    // and reports true.
    ASSERT_TRUE(CContext::saveSysCfgValue(Value("10.0.0.9"), "vip"));
    auto document = CContext::getDocumentSysCfgDictionary();
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(*document, (Dictionary{{"vip", "10.0.0.9"}}));
}

// The single-key writer replaces vport and, given a nil Value, deletes xmpp. The dictionary writer
// merges its keys, overwriting vip from "a" to "c" and adding eip. Keys the writers do not name
// stay untouched.
TEST_F(CContextTest, SaveValueKeepsTheOtherKeysAndNilRemoves) {
    writeDocuments(Dictionary{{"vip", "a"}, {"vport", 1}, {"xmpp", "x;y;1"}});
    ASSERT_TRUE(CContext::saveSysCfgValue(Value(2), "vport"));
    ASSERT_TRUE(CContext::saveSysCfgValue(Value(), "xmpp"));
    ASSERT_TRUE(CContext::saveSysCfgValue(Dictionary{{"eip", "b"}, {"vip", "c"}}));
    EXPECT_EQ(CContext::getDocumentSysCfgDictionary(),
              (Dictionary{{"vip", "c"}, {"vport", 2}, {"eip", "b"}}));
}

// Sixteen writers on the global queue each add their own key to the same file. All sixteen must be
// present afterwards, which holds only if one writer's read-modify-write never interleaves with
// another's.
TEST_F(CContextTest, ConcurrentWritersLoseNoKey) {
    writeDocuments(Dictionary{{"buildno", 1}});
    constexpr int kWriters = 16;
    DispatchGroup group;
    for (int i = 0; i < kWriters; ++i)
        group.async(DispatchQueue::global(), [i] {
            CContext::saveSysCfgValue(Value(i), "key" + std::to_string(i));
            // Writers 0, 4, 8 and 12 also call remindNewVersion: 0 and 8 pass true, 4 and 12 pass
            // false.
            if (i % 4 == 0) CContext::remindNewVersion(i % 8 == 0);
        });
    group.wait();
    auto document = CContext::getDocumentSysCfgDictionary();
    ASSERT_TRUE(document.has_value());
    for (int i = 0; i < kWriters; ++i)
        EXPECT_EQ(document->get("key" + std::to_string(i)), Value(i));
    // buildno was written before the writers started and none of them names it, so it must still
    // read 1.
    EXPECT_EQ(document->get("buildno"), Value(1));
    EXPECT_TRUE(document->get("updateinfo").dictionary() != nullptr);
}

TEST_F(CContextTest, FirstRunAndRemindWriteTheirKeys) {
    writeDocuments(Dictionary{{"updateinfo", Dictionary{{"newtag", true},
                                                        {"tip", Array{"faster", "safer"}},
                                                        {"newversionname", "2.0.0"}}}});
    // Gives saveFirstRun a context whose field the test then reads back.
    CContext::initContext();
    // saveFirstRun changes both the in-memory flag and the isfirstrun key in the file.
    CContext::saveFirstRun(false);
    // remind is added inside the existing updateinfo, next to newtag, which is kept.
    CContext::remindNewVersion(true);
    EXPECT_FALSE(CContext::GetContext()->m_bIsfirstrun());
    auto document = CContext::getDocumentSysCfgDictionary();
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->get("isfirstrun"), Value(false));
    const Dictionary* info = document->get("updateinfo").dictionary();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get("remind"), Value(true));
    EXPECT_EQ(info->get("newtag"), Value(true));
    // The context then gives the tip list and the version name that updateinfo holds in the
    // documents copy.
    EXPECT_EQ(CContext::GetContext()->updateTip(), (Array{"faster", "safer"}));
    EXPECT_EQ(CContext::GetContext()->newVersionName(), "2.0.0");
}

TEST_F(CContextTest, RemindWithoutUpdateInfoCreatesIt) {
    // With no documents copy at all, the file is created holding an updateinfo with only remind in
    // it.
    CContext::remindNewVersion(false);
    auto document = CContext::getDocumentSysCfgDictionary();
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->get("updateinfo"), Value(Dictionary{{"remind", false}}));
}

// A documents copy that exists but does not read (a damaged file, or a top level that is not
// a dictionary) is left byte for byte as it is by every writer: written over, it would hold
// only the new keys, and the servers' addresses and the last user would be gone.
TEST_F(CContextTest, WritersLeaveACopyThatDoesNotReadAsItIs) {
    // Each writer is paired with its result. The writers that return nothing report false, which
    // matches the expectation that nothing was written.
    struct Writer {
        const char* name;
        std::function<bool()> write;  // false when the writer says it wrote nothing
    };
    const std::vector<Writer> writers = {
        {"one key", [] { return CContext::saveSysCfgValue(Value("10.0.0.9"), "vip"); }},
        {"several keys",
         [] {
             return CContext::saveSysCfgValue(Dictionary{{"lvsip1", "10.0.0.1"}});
         }},
        {"remind",
         [] {
             CContext::remindNewVersion(true);
             return false;
         }},
        {"first run",
         [] {
             CContext::saveFirstRun(false);
             return false;
         }},
        {"update information",
         [] {
             CCheckNewVersion::saveUpdateInfo(nullptr);
             return false;
         }},
    };
    // The first text is a list cut off mid-element. The second is a well-formed list whose top
    // level is an array rather than a dictionary.
    const std::vector<std::string> damaged = {
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>vip</key><str",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array>"
        "</plist>",
    };
    const std::string path = CContext::documentSysCfgPath();
    for (const std::string& bytes : damaged)
        for (const Writer& writer : writers) {
            SCOPED_TRACE(std::string(writer.name) + " over: " + bytes);
            const Data stored(bytes.begin(), bytes.end());
            // The damaged bytes are rewritten before each writer runs, so every writer starts from
            // the same file.
            ASSERT_TRUE(FileManager::writeFile(stored, path, true));
            EXPECT_FALSE(writer.write());
            // The file is compared byte for byte with what was stored.
            EXPECT_EQ(FileManager::readFile(path), std::optional<Data>(stored));
        }

    // A missing copy is made with the written key, and a readable one keeps its other keys.
    std::filesystem::remove(path);
    // With the copy gone, the dictionary writer creates it. saveUpdateInfo(nullptr) then adds an
    // updateinfo with newtag false and keeps lastuser.
    ASSERT_TRUE(CContext::saveSysCfgValue(Dictionary{{"lastuser", Dictionary{{"a", "b"}}}}));
    CCheckNewVersion::saveUpdateInfo(nullptr);
    auto document = CContext::getDocumentSysCfgDictionary();
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->get("lastuser"), Value(Dictionary{{"a", "b"}}));
    ASSERT_NE(document->get("updateinfo").dictionary(), nullptr);
    EXPECT_EQ(document->get("updateinfo").dictionary()->get("newtag"), Value(false));
}

// --- Download addresses ---------------------------------------------------------------------

TEST_F(CContextTest, DownloadAddressesJoinWithOneSlash) {
    // setFileHTTPaddress needs a context. The static URL builders then read the bases from that
    // same context.
    CContext::initContext();
    auto c = CContext::GetContext();
    struct Case {
        std::vector<std::string> bases;
        std::string path;
        std::optional<std::string> file;
        std::optional<std::string> thumb;
    };
    const Case cases[] = {
        {{"http://h/files", "http://h/thumbs/"},
         "a/b.jpg",
         "http://h/files/a/b.jpg",
         "http://h/thumbs/a/b.jpg"},
        {{"http://h/files/", "http://h/thumbs"},
         "/x.png",
         "http://h/files/x.png",
         "http://h/thumbs/x.png"},
        {{"http://h/files"}, "x", "http://h/files/x", std::nullopt},
        {{}, "x", std::nullopt, std::nullopt},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.path);
        c->setFileHTTPaddress(tc.bases);
        EXPECT_EQ(CContext::fileDownloadURL(tc.path), tc.file);
        EXPECT_EQ(CContext::thumbImageDownloadURL(tc.path), tc.thumb);
    }
}

// --- Threads ----------------------------------------------------------------------------------

// What the writers of the many-thread test write: writer w at step n writes the number
// w * 10000 + n + 1 into a text and a number. Each text names its number, so a reader can
// tell a whole value from a torn one and a pair written together from a mixed one.
int32_t written(int writer, int step) {
    // Writer 3 at step 1999 writes 31999. Because kSteps stays below 10000, the step part never
    // reaches the writer part, and the +1 keeps 0 (a zeroed field) out of the written set.
    return writer * 10000 + step + 1;
}
std::string host(int32_t number) {
    return "host-" + std::to_string(number);
}
bool isWritten(int32_t number, int writers, int steps) {
    // Decodes the encoding: the quotient must be a writer index and the remainder a step plus one.
    // 31999 gives writer 3 with remainder 1999, so it counts as written with 4 writers and 2000
    // steps; 0 and 10000 do not.
    return number > 0 && number / 10000 < writers && number % 10000 >= 1 && number % 10000 <= steps;
}
bool isWrittenHost(const std::string& text, int writers, int steps) {
    int32_t number = 0;
    const char* end = text.data() + text.size();
    // The prefix is checked first, so skipping its five characters below stays inside the text.
    if (text.rfind("host-", 0) != 0) return false;
    // stop == end rejects trailing characters. Comparing with host(number) rejects forms
    // from_chars still accepts: "host-007" parses to 7, but host(7) is "host-7".
    auto [stop, error] = std::from_chars(text.data() + 5, end, number);
    return error == std::errc() && stop == end && text == host(number) &&
           isWritten(number, writers, steps);
}

// Four writers and four readers each run 2000 steps on the one context, which starts from the
// bundle list. The loaded values are the baseline that every read may also legitimately return.
TEST_F(CContextTest, FieldsAreReadAndWrittenFromManyThreads) {
    auto path = Bundle::main().pathForResource("syscfg", "plist");
    ASSERT_TRUE(path.has_value());
    CContext::loadSyscfgplist(*path);
    const CContextFields loaded = CContext::GetContext()->snapshot();
    // The loaded addresses are non-empty, so a context seen empty during a reload would fail the
    // checks.
    ASSERT_FALSE(loaded.m_szEip.empty());
    ASSERT_FALSE(loaded.m_szVip.empty());

    constexpr int kWriters = 4;
    constexpr int kReaders = 4;
    constexpr int kSteps = 2000;
    // Written one field at a time: each read is the loaded value or a whole written one.
    auto wholeGateway = [&](const std::string& vip, int32_t vport) {
        // The two fields are set by separate setters, so each is checked on its own.
        return (vip == loaded.m_szVip || isWrittenHost(vip, kWriters, kSteps)) &&
               (vport == loaded.m_nVport || isWritten(vport, kWriters, kSteps));
    };
    // Written together (update): the loaded pair or one written pair, never a mix.
    auto wholeEndpoint = [&](const std::string& eip, int32_t eport) {
        // A written eip must name exactly the eport it was written with.
        return (eip == loaded.m_szEip && eport == loaded.m_nEport) ||
               (eip == host(eport) && isWritten(eport, kWriters, kSteps));
    };
    auto wholeLastUser = [&](const std::optional<Dictionary>& lastuser) {
        // Otherwise lastuser must be a dictionary with one key whose loginkey is a whole written
        // host.
        if (lastuser == loaded.m_dicLastuser) return true;
        if (!lastuser || lastuser->size() != 1) return false;
        const std::string* key = lastuser->get("loginkey").string();
        return key && isWrittenHost(*key, kWriters, kSteps);
    };

    // Counters shared by all readers, hence atomic.
    std::atomic<int> reads{0};
    std::atomic<int> tornGateway{0};
    std::atomic<int> mixedEndpoint{0};
    std::atomic<int> tornLastUser{0};
    DispatchGroup group;
    for (int w = 0; w < kWriters; ++w) {
        // Each step writes vip and vport with separate setters, eip and eport in one update, and
        // lastuser as a whole dictionary.
        group.async(DispatchQueue::global(), [w] {
            for (int n = 0; n < kSteps; ++n) {
                const int32_t number = written(w, n);
                auto c = CContext::GetContext();
                c->setM_szVip(host(number));
                c->setM_nVport(number);
                // Both fields change inside one update call, so a reader sees the old pair or the
                // new pair.
                c->update([&](CContextFields& f) {
                    f.m_szEip = host(number);
                    f.m_nEport = number;
                });
                c->setM_dicLastuser(Dictionary{{"loginkey", host(number)}});
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        group.async(DispatchQueue::global(), [&, r] {
            for (int n = 0; n < kSteps; ++n) {
                auto c = CContext::GetContext();
                // A reader that meets no context skips the count below, so the check on reads
                // after the wait catches it.
                if (!c) continue;
                if (!wholeGateway(c->m_szVip(), c->m_nVport())) ++tornGateway;
                // The endpoint pair is checked both on a snapshot copy and inside read.
                const CContextFields f = c->snapshot();
                if (!wholeEndpoint(f.m_szEip, f.m_nEport)) ++mixedEndpoint;
                c->read([&](const CContextFields& now) {
                    if (!wholeEndpoint(now.m_szEip, now.m_nEport)) ++mixedEndpoint;
                });
                if (!wholeLastUser(c->m_dicLastuser())) ++tornLastUser;
                ++reads;
                // A reload replaces the context by a filled one: no reader sees it empty.
                if (r == 0 && n % 50 == 0) CContext::loadSyscfgplist(*path);
            }
        });
    }
    group.wait();
    // Every read was counted, so no reader ever got a null context, even across the reloads.
    EXPECT_EQ(reads.load(), kReaders * kSteps);
    EXPECT_EQ(tornGateway.load(), 0);
    EXPECT_EQ(mixedEndpoint.load(), 0);
    EXPECT_EQ(tornLastUser.load(), 0);

    // The state the threads left is one of the states they wrote, and takes a last write.
    auto c = CContext::GetContext();
    // After the wait the context may be the one from the last reload or one carrying writes made
    // after it.
    ASSERT_NE(c, nullptr);
    const CContextFields last = c->snapshot();
    EXPECT_TRUE(wholeGateway(last.m_szVip, last.m_nVport));
    EXPECT_TRUE(wholeEndpoint(last.m_szEip, last.m_nEport));
    EXPECT_TRUE(wholeLastUser(last.m_dicLastuser));
    // A plain update after the threads finish is seen at once by the single-field getters.
    c->update([](CContextFields& f) {
        f.m_szEip = "final";
        f.m_nEport = 1;
    });
    EXPECT_EQ(c->m_szEip(), "final");
    EXPECT_EQ(c->m_nEport(), 1);
}

}  // namespace
