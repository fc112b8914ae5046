// The user folder, the password file and the cached user information.

#include "CUserManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Bundle.h"
#include "CommandTable.h"
#include "KeyedArchive.h"
#include "ManagerTestSupport.h"
#include "PropertyList.h"

using namespace mgrtest;

namespace {

using InfoAnswer = Answer<int32_t, std::shared_ptr<CUserinfoObj>, std::shared_ptr<NSError>>;

// Each test gets its own CUserManager through the member at the end, because gtest builds a new
// fixture for every test; the user folder, scripted gateway and context come from ManagerTest.
class CUserManagerTest : public ManagerTest {
protected:
    // Both paths are rebuilt from userFolder() on every call, so they always follow the folder as
    // it stands at that moment.
    static std::string passwordFile() { return userFolder() + "/password"; }
    static std::string userInfoFile() { return userFolder() + "/userinfo"; }

    // The file's bytes as an independent hex dump prints them.
    static std::string hexDump(const std::string& path) {
        // Reading the file with od keeps the check independent of the manager's own reader. -An
        // drops the offsets, -v keeps repeated lines and -tx1 prints one byte at a time; spaces
        // and newlines are then stripped and letters uppercased so the result matches the case
        // tables.
        auto out = commandOutput("od -An -v -tx1 '" + path + "'");
        // EXPECT rather than ASSERT because the helper returns a value; a failed command is
        // recorded and yields an empty string, so the caller's comparison fails too.
        EXPECT_TRUE(out.has_value()) << path;
        std::string hex;
        for (char c : out.value_or(""))
            if (c != ' ' && c != '\n') hex += static_cast<char>(std::toupper(c));
        return hex;
    }
    // Turns a table entry such as "C2 00 00 00" into "C200000000" so it compares with hexDump's
    // unbroken string.
    static std::string compact(std::string hex) {
        std::erase(hex, ' ');
        return hex;
    }

    // A cached user of this name.
    static void cacheUser(const std::string& name) {
        // Only the number and name are set; the name alone lets a test tell the cached user from a
        // fetched one.
        auto user = std::make_shared<CUserinfoObj>();
        user->setNUsernumber(kUser);
        user->setSzUsername(name);
        // A fatal assertion here ends only this helper, not the calling test, so callers carry on
        // even if archiving failed.
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(user), userInfoFile()));
    }
    static std::string cachedName() {
        auto user =
            KeyedUnarchiver::unarchiveObjectWithFile(userInfoFile()).objectAs<CUserinfoObj>();
        return user ? user->szUsername().value_or("") : "<none>";
    }

    // Checks that the call was accepted and that the completion block arrived, then returns the
    // captured code, user and error for get<0>, get<1> and get<2>.
    InfoAnswer getUserInfo(bool local, bool isswitch) {
        InfoAnswer answer;
        EXPECT_EQ(manager->GetUserInfo(local, isswitch, answer.block()),
                  CDataOperationManager::kRequestAccepted);
        EXPECT_TRUE(answer.wait());
        return answer;
    }

    std::shared_ptr<CUserManager> manager = std::make_shared<CUserManager>();
};

// --- The password file ----------------------------------------------------------------------

TEST_F(CUserManagerTest, ThePasswordFileHoldsTwiceEachSignedByte) {
    // The folder must exist before SavePsw can write into it; on a first login InitUserDir answers
    // 0.
    ASSERT_EQ(manager->InitUserDir(), 0);
    struct Case {
        const char* password;
        const char* hex;
    };
    // Worked example: 'a' is 0x61, doubled to 0xC2 and stored as a four-byte little-endian value,
    // so the dump reads C2 00 00 00; the empty password leaves an empty file.
    const Case cases[] = {
        {"abc", "C2 00 00 00 C4 00 00 00 C6 00 00 00"},
        {"", ""},
        // 中 is E4 B8 AD: bytes from 0x80 up are negative, 0xE4 is -28 and is stored as -56.
        {"中", "C8 FF FF FF 70 FF FF FF 5A FF FF FF"},
        {"pä1", "E0 00 00 00 86 FF FF FF 48 FF FF FF 62 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        ASSERT_TRUE(manager->SavePsw(c.password));
        // Each case overwrites the file from the one before, so matching the dump exactly shows
        // that a save replaces the contents rather than appending to them.
        EXPECT_EQ(hexDump(passwordFile()), compact(c.hex));
        struct stat st {};
        ASSERT_EQ(::stat(passwordFile().c_str(), &st), 0);
        // Only the owner may read or write the file.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(manager->GetPsw(passwordFile()), c.password);
    }
    // Nothing but the file itself is left in the folder (no temporary files).
    ASSERT_TRUE(manager->SavePsw("密码 secret"));
    EXPECT_EQ(manager->GetPsw(passwordFile()), "密码 secret");
    const auto names = FileManager::contentsOfDirectory(userFolder()).value();
    // A name beginning "password." would be a temporary copy left behind by the save.
    for (const auto& name : names) EXPECT_EQ(name.find("password."), std::string::npos) << name;
}

TEST_F(CUserManagerTest, ReadingStopsAtTheFirstZeroByteAndIgnoresAPartialValue) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    struct Case {
        const char* name;
        const char* hex;
        const char* password;
    };
    // Worked example for the second case: 00 02 00 00 is 0x200, which halves to 0x100, whose low
    // byte is zero, so reading stops after "a". In "trailing bytes" the last three bytes make no
    // whole value and are dropped. In "not UTF-8", -56 halves to -28, a lone 0xE4 byte, and that
    // gives "".
    const Case cases[] = {
        {"zero value", "C2 00 00 00 C4 00 00 00 00 00 00 00 C6 00 00 00", "ab"},
        {"a value that halves to a zero low byte", "C2 00 00 00 00 02 00 00 C4 00 00 00", "a"},
        {"trailing bytes", "C2 00 00 00 C4 00 00", "a"},
        {"not UTF-8", "C8 FF FF FF", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw bytes are written directly, bypassing SavePsw, so GetPsw can be fed contents
        // that SavePsw never produces.
        ASSERT_TRUE(FileManager::writeFile(hexBytes(c.hex), passwordFile(), true));
        EXPECT_EQ(manager->GetPsw(passwordFile()), c.password);
    }
    // A missing file reads as the empty password.
    EXPECT_EQ(manager->GetPsw(userFolder() + "/nothing"), "");
}

TEST_F(CUserManagerTest, APasswordMatchesOnlyTheStoredText) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    // No file: nothing matches, not even the empty password.
    EXPECT_FALSE(manager->CheckPassword(kUserText, ""));
    EXPECT_FALSE(manager->CheckPassword(kUserText, "abc"));

    ASSERT_TRUE(manager->SavePsw("abc"));
    EXPECT_TRUE(manager->CheckPassword(kUserText, "abc"));
    EXPECT_FALSE(manager->CheckPassword(kUserText, "abd"));
    EXPECT_FALSE(manager->CheckPassword(kUserText, "ab"));
    // Another user number never matches, even with the stored text.
    EXPECT_FALSE(manager->CheckPassword("2002", "abc"));

    ASSERT_TRUE(manager->SavePsw("中文密码"));
    EXPECT_TRUE(manager->CheckPassword(kUserText, "中文密码"));

    // A file that yields no text never matches.
    ASSERT_TRUE(manager->SavePsw(""));
    EXPECT_FALSE(manager->CheckPassword(kUserText, ""));

    // An unreadable "file" (a folder in its place) neither.
    ASSERT_TRUE(FileManager::removeItem(passwordFile()));
    // A directory now sits at the password path, so reading it gives no text.
    ASSERT_TRUE(FileManager::createDirectory(passwordFile(), false));
    EXPECT_FALSE(manager->CheckPassword(kUserText, ""));
    EXPECT_EQ(manager->GetPsw(passwordFile()), "");
}

// A reset password is forgotten in the folder that remembers the account, found by the
// folder's name, the last user's numbers or a cached user's mobile number; the password file
// stays, holding no password, and no other folder changes.
TEST_F(CUserManagerTest, ForgettingAStalePasswordEmptiesOnlyTheFolderOfThatAccount) {
    // Two extra account folders sit beside the user's own. Cleanup removes them in its destructor,
    // which also runs when an ASSERT returns early from the test.
    const std::string other = documents() + "/2002";
    const std::string noPassword = documents() + "/3003";
    struct Cleanup {
        std::vector<std::string> folders;
        ~Cleanup() {
            for (const auto& folder : folders) FileManager::removeItem(folder);
        }
    } cleanup{{other, noPassword}};
    // Each of these cached users carries only a mobile number, which is how the third and fourth
    // cases reach these folders.
    auto cacheMobile = [](const std::string& folder, const std::string& mobile) {
        auto user = std::make_shared<CUserinfoObj>();
        user->setSzMobile(mobile);
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(user), folder + "/userinfo"));
    };
    struct Case {
        std::string account;
        std::string forgotten;  // the user number answered
    };
    const Case cases[] = {
        {kUserText, kUserText},      // the folder's own name
        {"13800000001", kUserText},  // the last user's mobile number
        {"13900000002", "2002"},     // a cached user's mobile number
        {"13700000003", ""},         // a folder that keeps no password
        {"2002x", ""},               // no folder remembers it
        {"", ""},
    };
    // Every case rebuilds all three folders and tears them down at its end, so each case starts
    // from the same files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        // The last user 1001 and the earlier user 2002 keep passwords; 3003 keeps none.
        ASSERT_EQ(manager->InitUserDir(), 0);
        ASSERT_TRUE(manager->SavePsw("abc"));
        // The "lastuser" entry records the user's number and mobile number; it is what lets the
        // second case reach the user's own folder.
        ASSERT_TRUE(CContext::saveSysCfgValue(
            Value(Dictionary{
                {"loginkey", Value("usernumber")},
                {"displaykey", Value("mobilenumber")},
                {"userinfo", Value(Dictionary{{"usernumber", Value(kUserText)},
                                              {"mobilenumber", Value("13800000001")}})}}),
            "lastuser"));
        for (const auto& folder : {other, noPassword})
            ASSERT_TRUE(FileManager::createDirectory(folder, true));
        cacheMobile(other, "13900000002");
        cacheMobile(noPassword, "13700000003");
        // The other folder gets a copy of the "abc" file before the user's own password changes to
        // "def", so the two files can be told apart afterwards.
        std::filesystem::copy_file(passwordFile(), other + "/password");
        ASSERT_TRUE(manager->SavePsw("def"));

        // The answer is the user number of the folder whose password was emptied, or "" when no
        // folder matched or the matched folder keeps no password.
        EXPECT_EQ(CUserManager::ForgetPswOfAccount(c.account), c.forgotten);
        // Worked example: for "13900000002" the answer is "2002", so the user's own file still
        // reads "def" while the other folder's file reads "".
        EXPECT_EQ(manager->GetPsw(passwordFile()), c.forgotten == kUserText ? "" : "def");
        EXPECT_EQ(manager->GetPsw(other + "/password"), c.forgotten == "2002" ? "" : "abc");
        EXPECT_TRUE(FileManager::isFile(passwordFile()));
        EXPECT_TRUE(FileManager::isFile(other + "/password"));
        // Forgetting never creates a password file in a folder that had none.
        EXPECT_FALSE(FileManager::fileExists(noPassword + "/password"));
        // The reset is told from the files (not from a password never saved).
        EXPECT_EQ(CUserManager::IsPswForgotten(kUserText), c.forgotten == kUserText);
        EXPECT_EQ(CUserManager::IsPswForgotten("2002"), c.forgotten == "2002");
        EXPECT_FALSE(CUserManager::IsPswForgotten("3003"));
        // Clears the user data so the next case's InitUserDir and SavePsw start without this
        // case's files.
        ManagerTest::removeUserData();
        for (const auto& folder : {other, noPassword}) FileManager::removeItem(folder);
    }
}

// --- The user folder ------------------------------------------------------------------------

TEST_F(CUserManagerTest, TheFirstLoginMakesTheFolderAndCopiesTheTemplatesOnce) {
    EXPECT_EQ(manager->InitUserDir(), 0);
    // Besides the user folder and its subfolders, a per-user log folder is made under
    // documents/log.
    for (const std::string& folder : {userFolder(), userFolder() + "/log", userFolder() + "/ent",
                                      documents() + "/log/" + kUserText})
        EXPECT_TRUE(FileManager::isDirectory(folder)) << folder;
    for (const char* file : {"usercfg.plist", "location.db", "enterpriseinfo.db"}) {
        auto bundled = Bundle::main().pathForResource(file, "");
        ASSERT_TRUE(bundled.has_value()) << file << " is missing from the bundle";
        // Each template is a byte-for-byte copy of the bundled resource.
        EXPECT_EQ(FileManager::readFile(userFolder() + "/" + file), FileManager::readFile(*bundled))
            << file;
    }
    auto cfg = PropertyList::readDictionary(userFolder() + "/usercfg.plist");
    ASSERT_TRUE(cfg.has_value());
    // The bundled template turns password saving on.
    EXPECT_TRUE(cfg->get("savepassword").boolValue());

    // The user's own copies survive the next login.
    const Data mine = hexBytes("01 02 03");
    for (const char* file : {"usercfg.plist", "location.db", "enterpriseinfo.db"})
        ASSERT_TRUE(FileManager::writeFile(mine, userFolder() + "/" + file, true));
    // A second call answers 1 and leaves the user's altered copies untouched.
    EXPECT_EQ(manager->InitUserDir(), 1);
    for (const char* file : {"usercfg.plist", "location.db", "enterpriseinfo.db"})
        EXPECT_EQ(FileManager::readFile(userFolder() + "/" + file), mine) << file;
}

TEST_F(CUserManagerTest, WithoutAUserFolderNothingIsMade) {
    // With the user path emptied, neither the folder nor any file in it is made.
    context()->setM_szUserpath("");
    EXPECT_EQ(manager->InitUserDir(), 0);
    EXPECT_FALSE(manager->SavePsw("abc"));
    EXPECT_FALSE(manager->IsUserInfoExist());
    EXPECT_FALSE(FileManager::fileExists(userFolder()));
}

// --- The user information -------------------------------------------------------------------

TEST_F(CUserManagerTest, ACachedUserAnswersWithoutARequest) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    cacheUser("cached");
    EXPECT_TRUE(manager->IsUserInfoExist());
    // With local set, a cached user answers whether or not isswitch is set.
    for (bool isswitch : {false, true}) {
        InfoAnswer answer = getUserInfo(true, isswitch);
        EXPECT_EQ(answer.get<0>(), 1);
        ASSERT_NE(answer.get<1>(), nullptr);
        EXPECT_EQ(answer.get<1>()->szUsername(), "cached");
        // The block runs on a different thread from the test's own.
        EXPECT_NE(answer.thread(), std::this_thread::get_id());
    }
    EXPECT_EQ(gateway.requestCount(), 0u);
}

TEST_F(CUserManagerTest, FetchingArchivesTheUser) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    // The reply is scripted up front; the first call below must not use it.
    gateway.script(kGetUserInfo, GatewayReply::ok(userInfoReply(kUser, "张三")));

    // Local without the switch: no cache, no request.
    InfoAnswer none = getUserInfo(true, false);
    EXPECT_EQ(none.get<0>(), 0);
    EXPECT_EQ(none.get<1>(), nullptr);
    EXPECT_EQ(gateway.requestCount(), 0u);

    InfoAnswer fetched = getUserInfo(true, true);
    EXPECT_EQ(fetched.get<0>(), 1);
    ASSERT_NE(fetched.get<1>(), nullptr);
    EXPECT_EQ(fetched.get<1>()->szUsername(), "张三");
    EXPECT_EQ(cachedName(), "张三");
    const auto requests = gateway.requestsFor(kGetUserInfo);
    ASSERT_EQ(requests.size(), 1u);
    // The request body starts with the session GUID, followed by the user number.
    FrameReader body = requests[0].bodyReader();
    EXPECT_EQ(body.guid(), sessionBytes());
    EXPECT_EQ(body.i32(), kUser);

    // Not local: fetched again and the cache replaced.
    gateway.script(kGetUserInfo, GatewayReply::ok(userInfoReply(kUser, "李四")));
    // A call that is not local fetches even though a cache now exists.
    InfoAnswer again = getUserInfo(false, false);
    EXPECT_EQ(again.get<0>(), 1);
    EXPECT_EQ(cachedName(), "李四");
    // The count covers both fetches in this test.
    EXPECT_EQ(gateway.requestCount(), 2u);
}

TEST_F(CUserManagerTest, OfflineNothingIsFetched) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    context()->setM_bIsoffline(true);
    // Offline, neither a non-local call nor a local call with the switch fetches anything; both
    // answer 0 and no user.
    for (auto [local, isswitch] : {std::pair{false, false}, {true, true}}) {
        InfoAnswer answer = getUserInfo(local, isswitch);
        EXPECT_EQ(answer.get<0>(), 0);
        EXPECT_EQ(answer.get<1>(), nullptr);
    }
    cacheUser("cached");
    // A cached user still answers while offline.
    EXPECT_EQ(getUserInfo(true, true).get<0>(), 1);
    EXPECT_EQ(gateway.requestCount(), 0u);
}

TEST_F(CUserManagerTest, AFailedFetchLeavesTheCache) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    cacheUser("cached");
    // The raw bytes are kept so each case can check that the cache is byte-identical afterwards.
    const Data cache = FileManager::readFile(userInfoFile()).value();
    struct Case {
        const char* name;
        GatewayReply reply;
        int32_t code;
    };
    // Each failure kind maps to its own code. A header-only reply gives kSuccess, yet still brings
    // no user.
    const Case cases[] = {
        {"server refusal", GatewayReply::error(-3, "no such user"),
         GatewayResultCode::kServerError},
        {"malformed body", GatewayReply::ok(hexBytes("01 01 00 00 00 50 00 00 00 07")),
         GatewayResultCode::kReadFailed},
        {"connection closed", GatewayReply::closeConnection(), GatewayResultCode::kReadFailed},
        {"header only", GatewayReply::ok(), GatewayResultCode::kSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.script(kGetUserInfo, c.reply);
        InfoAnswer answer = getUserInfo(false, false);
        EXPECT_EQ(answer.get<0>(), c.code);
        EXPECT_EQ(answer.get<1>(), nullptr);
        EXPECT_EQ(FileManager::readFile(userInfoFile()), cache);
        // Only the server refusal carries an NSError, whose domain holds the server's message.
        if (c.code == GatewayResultCode::kServerError) {
            ASSERT_NE(answer.get<2>(), nullptr);
            EXPECT_EQ(answer.get<2>()->domain(), "no such user");
        }
    }
}

// A refusal that still carries a user: the block gets the refusal's code, its message and the
// user the server sent, and the cache stays as it was.
TEST_F(CUserManagerTest, ARefusalWithABodyHandsOnItsUserAndLeavesTheCache) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    cacheUser("cached");
    // The raw payload carries a refusal code and message in its header and a full user in its
    // body.
    gateway.script(kGetUserInfo,
                   GatewayReply::rawPayload(commandtable::replyPayload(
                       kGetUserInfo, -3, "user locked", userInfoReply(kUser, "王五"))));
    InfoAnswer answer = getUserInfo(false, false);
    // The block gets all three values at once, but the user is not archived.
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kServerError);
    ASSERT_NE(answer.get<1>(), nullptr);
    EXPECT_EQ(answer.get<1>()->szUsername(), "王五");
    ASSERT_NE(answer.get<2>(), nullptr);
    EXPECT_EQ(answer.get<2>()->domain(), "user locked");
    EXPECT_EQ(cachedName(), "cached");
}

TEST_F(CUserManagerTest, AConnectTimeOutLeavesTheCache) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    cacheUser("cached");
    // The context is pointed at a port that never answers, so the connection attempt times out.
    UnansweredPort nobody;
    context()->update([&](CContextFields& f) {
        f.m_szVip = nobody.host();
        f.m_nVport = nobody.port();
    });
    InfoAnswer answer;
    // The call's return value is not checked here; the answer is awaited with advanceUntilCame
    // instead of getUserInfo's wait.
    manager->GetUserInfo(false, false, answer.block());
    ASSERT_TRUE(answer.advanceUntilCame());
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kConnectTimeout);
    EXPECT_EQ(cachedName(), "cached");
}

TEST_F(CUserManagerTest, ACorruptArchiveCountsAsMissing) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    // A file that is not a readable archive must count as no cache, not as a failure.
    ASSERT_TRUE(
        FileManager::writeFile(hexBytes("62 70 6C 69 73 74 30 30 FF"), userInfoFile(), true));
    EXPECT_EQ(getUserInfo(true, false).get<0>(), 0);

    // An archive of another class is no user either.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value("text"), userInfoFile()));
    EXPECT_EQ(getUserInfo(true, false).get<0>(), 0);

    gateway.script(kGetUserInfo, GatewayReply::ok(userInfoReply(kUser, "张三")));
    // With the switch set the fetch goes ahead and overwrites the unusable file.
    EXPECT_EQ(getUserInfo(true, true).get<0>(), 1);
    EXPECT_EQ(cachedName(), "张三");
}

// --- Clearing the documents -----------------------------------------------------------------

TEST_F(CUserManagerTest, ANewVersionNameClearsTheDocuments) {
    ASSERT_EQ(manager->InitUserDir(), 0);
    Dictionary cfg = CContext::getMainBundleSysCfgDictionary().value();

    // The same version: nothing goes.
    ASSERT_TRUE(PropertyList::writeDictionary(cfg, CContext::documentSysCfgPath(), true));
    CUserManager::ClearUpDocumentDir();
    EXPECT_TRUE(FileManager::isDirectory(userFolder()));

    // Any different versionname empties the documents folder completely, the user folder included.
    cfg.set("versionname", "0.9.0");
    ASSERT_TRUE(PropertyList::writeDictionary(cfg, CContext::documentSysCfgPath(), true));
    CUserManager::ClearUpDocumentDir();
    EXPECT_EQ(FileManager::contentsOfDirectory(documents()).value(), std::vector<std::string>{});

    // Without a documents copy there is nothing to compare: nothing goes.
    ASSERT_EQ(manager->InitUserDir(), 0);
    CUserManager::ClearUpDocumentDir();
    EXPECT_TRUE(FileManager::isDirectory(userFolder()));
}

}  // namespace
