/*
 * Checks that the helper layer encrypts databases opened with a key through SQLCipher, and leaves
 * keyless ones as standard SQLite files. Each test writes one known row with writeSecret, then
 * probes it through readSecret. readSecret turns a failed open, prepare or step into a short text
 * code, so expectations compare plain strings. A wrong or missing key shows up at prepare with
 * SQLite code 26, not at open. cli feeds a script file to the external sqlcipher tool, and the
 * test that uses it skips when haveCli finds no tool on the PATH.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CSQLiteHelper.h"
#include "TestSupport.h"

namespace {

// Writes one row into a new database under the key (none: a plain database).
void writeSecret(const std::string& path, const std::optional<std::string>& key) {
    CSQLiteHelper db;
    // The create flag lets the file be new. 101 from the create statement is SQLite's done code.
    ASSERT_EQ(db.openTable(path, key, kSQLiteOpenReadWriteCreate), 0);
    ASSERT_EQ(db.immediateExecSQL("create table secret (v text)"), 101);
    ASSERT_TRUE(db.runInsert("secret", {CSQLKv("v", "hidden value", kSQLKvText)}));
}

// The row read back under the key, or the SQLite code of the failure.
std::string readSecret(const std::string& path, const std::optional<std::string>& key) {
    CSQLiteHelper db;
    int rc = db.openTable(path, key, kSQLiteOpenReadOnly);
    if (rc != 0) return "open " + std::to_string(rc);
    // A wrong key is only detected here, when the first page is read, so an open that returns 0
    // does not prove the key.
    rc = db.prepareExecSQL("select v from secret");
    if (rc != 0) return "prepare " + std::to_string(rc);
    rc = db.execStatement();
    // 100 is SQLite's row code. Anything else, including done on an empty table, is reported as a
    // step failure.
    if (rc != 100) return "step " + std::to_string(rc);
    return db.getFieldNSString(0);
}

// Runs the SQLCipher command-line tool over a script; its output and error text.
std::string cli(const TempDir& dir, const std::string& database, const std::string& script) {
    std::string scriptPath = (dir / "script.sql").string();
    // The temporary stream flushes and closes at the end of this statement, before the tool reads
    // the script.
    std::ofstream(scriptPath) << script;
    // stderr is merged into the pipe so the tool's error text, such as a not-a-database message,
    // is captured with its output.
    std::string command = "sqlcipher '" + database + "' < '" + scriptPath + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    std::string out;
    std::array<char, 256> buffer{};
    // Reads in 256-byte chunks until fread returns 0 at end of stream.
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

bool haveCli() {
    return std::system("command -v sqlcipher >/dev/null 2>&1") == 0;
}

TEST(SqlCipher, KeyedDatabaseOpensOnlyWithItsKey) {
    TempDir dir;
    std::string path = (dir / "cipher.db").string();
    writeSecret(path, std::string("s3cret"));
    EXPECT_EQ(readSecret(path, std::string("s3cret")), "hidden value");
    EXPECT_EQ(readSecret(path, std::nullopt), "prepare 26");  // not a database
    EXPECT_EQ(readSecret(path, std::string("wrong")), "prepare 26");
    // The pages on disk do not show the text.
    std::ifstream in(path, std::ios::binary);
    // The whole file is scanned, so neither the row text nor the standard header string may appear
    // anywhere, header page included.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("hidden value"), std::string::npos);
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
}

TEST(SqlCipher, PlainDatabasesOpenWithoutKey) {
    TempDir dir;
    std::string path = (dir / "plain.db").string();
    writeSecret(path, std::nullopt);
    EXPECT_EQ(readSecret(path, std::nullopt), "hidden value");
    // A key given for an unencrypted file also makes it unreadable, with the same code as a wrong
    // key.
    EXPECT_EQ(readSecret(path, std::string("any")), "prepare 26");
}

TEST(SqlCipher, RekeyedDatabaseOpensOnlyWithTheNewKey) {
    TempDir dir;
    std::string path = (dir / "cipher.db").string();
    writeSecret(path, std::string("old"));
    CSQLiteHelper helper;
    // A wrong old key must fail and leave the database readable under the old key.
    EXPECT_NE(helper.modifyDBPassword(path, "wrong", "new"), 0);
    EXPECT_EQ(readSecret(path, std::string("old")), "hidden value");

    EXPECT_EQ(helper.modifyDBPassword(path, "old", "new"), 0);
    EXPECT_EQ(readSecret(path, std::string("new")), "hidden value");
    EXPECT_EQ(readSecret(path, std::string("old")), "prepare 26");
    EXPECT_EQ(readSecret(path, std::nullopt), "prepare 26");

    // Rekeying a file that does not exist fails and must not create it as a side effect.
    EXPECT_NE(helper.modifyDBPassword((dir / "missing.db").string(), "a", "b"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

TEST(SqlCipher, CommandLineToolNeedsTheKey) {
    if (!haveCli()) GTEST_SKIP() << "the sqlcipher tool is not installed";
    TempDir dir;
    std::string path = (dir / "cipher.db").string();
    writeSecret(path, std::string("s3cret"));
    std::string without = cli(dir, path, "select v from secret;\n");
    EXPECT_EQ(without.find("hidden value"), std::string::npos) << without;
    // The tool reports an unkeyed read of an encrypted file as not a database.
    EXPECT_NE(without.find("not a database"), std::string::npos) << without;
    std::string wrong = cli(dir, path, "PRAGMA key = 'other';\nselect v from secret;\n");
    EXPECT_EQ(wrong.find("hidden value"), std::string::npos) << wrong;
    std::string with = cli(dir, path, "PRAGMA key = 's3cret';\nselect v from secret;\n");
    EXPECT_NE(with.find("hidden value"), std::string::npos) << with;

    // A plain database written through the layer is a standard database file.
    std::string plain = (dir / "plain.db").string();
    writeSecret(plain, std::nullopt);
    // The tool reads the plain file with no key, which shows it is an ordinary SQLite file.
    EXPECT_NE(cli(dir, plain, "select v from secret;\n").find("hidden value"), std::string::npos);
}

TEST(SqlCipher, SharedHandleServesBorrowers) {
    TempDir dir;
    std::string path = (dir / "shared.db").string();
    writeSecret(path, std::string("k"));
    CSQLiteHelper owner;
    ASSERT_EQ(owner.openTable(path, std::string("k"), kSQLiteOpenShared), 0);
    // Both borrowers wrap the owner's connection rather than opening their own.
    CSQLiteHelper first(owner.m_sqlhandle());
    CSQLiteHelper second(owner.m_sqlhandle());
    // Each borrower keeps its own current statement on the one connection.
    ASSERT_EQ(first.prepareExecSQL("select v from secret"), 0);
    ASSERT_TRUE(second.runInsert("secret", {CSQLKv("v", "more", kSQLKvText)}));
    // The select was prepared before the insert ran, and it still yields the original row first.
    EXPECT_EQ(first.execStatement(), 100);
    EXPECT_EQ(first.getFieldNSString(0), "hidden value");
    first.finalizeStatement();
    first.closeTable();
    second.closeTable();
    // Two rows are deleted, so the insert through a borrower persisted and closing the borrowers
    // left the owner's connection usable.
    EXPECT_EQ(owner.immediateExecSQL("delete from secret"), 101);
    EXPECT_EQ(owner.changeRows(), 2);
}

}  // namespace
