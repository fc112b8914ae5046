/*
 * Exercises FileManager against real folders: the application's home, Documents and temporary
 * folders, existence checks through symbolic links, creating, copying, moving and removing trees,
 * listings, sizes, dates, disk space, and whole-file reads and writes. Most tests work inside a
 * fresh TempDir and build their fixtures with std::filesystem. They then check both the boolean or
 * optional result of each call and the state left on disk. The environment must provide
 * OBRIN_HOME, and the temporary-folder test also changes TMPDIR and the home's tmp folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "FileManager.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
    // Writes in binary mode so the bytes land on disk exactly as given.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const fs::path& path) {
    auto data = FileManager::readFile(path.string());
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    // Listings are compared after sorting, so the tests do not rely on the order in which
    // contentsOfDirectory returns names.
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(FileManager, DocumentsLiveUnderTheApplicationHome) {
    const char* home = std::getenv("OBRIN_HOME");
    // The test environment must set OBRIN_HOME, and homeDirectory must equal it exactly.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(FileManager::homeDirectory(), home);
    EXPECT_EQ(FileManager::documentsDirectory(), (fs::path(home) / "Documents").string());
    EXPECT_TRUE(FileManager::isDirectory(FileManager::documentsDirectory()));
    EXPECT_TRUE(FileManager::isDirectory(FileManager::temporaryDirectory()));
}

// The application's temporary folder is the home's own "tmp", open to its owner only, unless
// TMPDIR names another folder (as the test driver and the program itself do).
TEST(FileManager, TheTemporaryFolderIsTheHomesOwnAndPrivate) {
    const std::string home = FileManager::homeDirectory();
    const fs::path tmp = fs::path(home) / "tmp";
    auto mode = [](const fs::path& path) {
        // Keeps only the permission and special bits (07777) of st_mode, or -1 when stat fails, so
        // expectations compare directly against 0700.
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // Removing the folder first makes the next call create it, which is the "made" case.
    fs::remove_all(tmp);
    {
        EnvironmentScope unset("TMPDIR", std::nullopt);
        EXPECT_EQ(FileManager::temporaryDirectory(), tmp.string()) << "made";
        EXPECT_EQ(mode(tmp), 0700);
        // A folder an earlier run left open is closed.
        ASSERT_EQ(::chmod(tmp.c_str(), 0755), 0);
        EXPECT_EQ(FileManager::temporaryDirectory(), tmp.string()) << "there";
        EXPECT_EQ(mode(tmp), 0700);
        // homeTemporaryDirectory names the home's tmp whatever TMPDIR says.
        EXPECT_EQ(FileManager::homeTemporaryDirectory(), tmp.string());
    }
    TempDir other;
    {
        EnvironmentScope set("TMPDIR", other.str());
        // A TMPDIR that names an existing folder wins over the home's tmp, while
        // homeTemporaryDirectory still names the home's tmp.
        EXPECT_EQ(FileManager::temporaryDirectory(), other.str());
        EXPECT_EQ(FileManager::homeTemporaryDirectory(), tmp.string());
    }
    {
        EnvironmentScope missing("TMPDIR", (other / "missing").string());
        // A TMPDIR naming a folder that does not exist falls back to the home's tmp.
        EXPECT_EQ(FileManager::temporaryDirectory(), tmp.string()) << "no such folder";
    }
    // Leaves no tmp folder behind after the test.
    fs::remove_all(tmp);
}

TEST(FileManager, ExistenceTests) {
    TempDir dir;
    writeText(dir / "file", "x");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(dir / "sub", dir / "linkToDir");
    struct Case {
        const char* name;
        bool exists, isFile, isDirectory;
    } cases[] = {
        {"file", true, true, false},      {"sub", true, false, true},
        {"missing", false, false, false}, {"dangling", false, false, false},
        {"linkToDir", true, false, true},
    };
    // A dangling link counts as missing and a link to a folder counts as a folder, so these checks
    // follow links to their targets.
    for (const auto& c : cases) {
        std::string path = (dir / c.name).string();
        EXPECT_EQ(FileManager::fileExists(path), c.exists) << c.name;
        EXPECT_EQ(FileManager::isFile(path), c.isFile) << c.name;
        EXPECT_EQ(FileManager::isDirectory(path), c.isDirectory) << c.name;
    }
    // An empty path does not exist.
    EXPECT_FALSE(FileManager::fileExists(""));
}

TEST(FileManager, CreatesDirectoriesWithAndWithoutIntermediates) {
    TempDir dir;
    const std::string deep = (dir / "a" / "b" / "c").string();
    // Without intermediates a missing parent makes the call fail, and nothing is created along the
    // way.
    EXPECT_FALSE(FileManager::createDirectory(deep, false));
    EXPECT_FALSE(FileManager::fileExists((dir / "a").string()));
    EXPECT_TRUE(FileManager::createDirectory(deep, true));
    EXPECT_TRUE(FileManager::isDirectory(deep));
    EXPECT_TRUE(FileManager::createDirectory(deep, true));    // already there: fine
    EXPECT_FALSE(FileManager::createDirectory(deep, false));  // already there: refused
    EXPECT_TRUE(FileManager::createDirectory((dir / "a" / "d").string(), false));
    writeText(dir / "plain", "x");
    // A regular file in the way makes the call fail, whether it is the target itself or one of its
    // parents.
    EXPECT_FALSE(FileManager::createDirectory((dir / "plain").string(), true));
    EXPECT_FALSE(FileManager::createDirectory((dir / "plain" / "x").string(), true));
}

TEST(FileManager, RemovesCopiesAndMovesTrees) {
    TempDir dir;
    fs::create_directories(dir / "tree" / "inner");
    writeText(dir / "tree" / "one", "1");
    writeText(dir / "tree" / "inner" / "two", "22");

    EXPECT_TRUE(FileManager::copyItem((dir / "tree").string(), (dir / "copy").string()));
    EXPECT_EQ(readText(dir / "copy" / "inner" / "two"), "22");
    EXPECT_TRUE(FileManager::copyItem((dir / "tree" / "one").string(), (dir / "single").string()));
    EXPECT_EQ(readText(dir / "single"), "1");
    // Never over something that exists, never from nothing.
    EXPECT_FALSE(FileManager::copyItem((dir / "tree").string(), (dir / "copy").string()));
    EXPECT_FALSE(FileManager::copyItem((dir / "tree" / "one").string(), (dir / "single").string()));
    EXPECT_FALSE(FileManager::copyItem((dir / "missing").string(), (dir / "x").string()));

    EXPECT_TRUE(FileManager::moveItem((dir / "copy").string(), (dir / "moved").string()));
    EXPECT_FALSE(FileManager::fileExists((dir / "copy").string()));
    EXPECT_EQ(readText(dir / "moved" / "one"), "1");
    // Moving onto an existing folder is refused, just as copying onto one is.
    EXPECT_FALSE(FileManager::moveItem((dir / "moved").string(), (dir / "tree").string()));
    EXPECT_FALSE(FileManager::moveItem((dir / "missing").string(), (dir / "x").string()));

    EXPECT_TRUE(FileManager::removeItem((dir / "moved").string()));
    EXPECT_FALSE(FileManager::fileExists((dir / "moved").string()));
    EXPECT_TRUE(FileManager::removeItem((dir / "single").string()));
    EXPECT_FALSE(FileManager::removeItem((dir / "missing").string()));
    EXPECT_EQ(readText(dir / "tree" / "inner" / "two"), "22");  // the source is untouched
}

TEST(FileManager, ListsDirectories) {
    TempDir dir;
    for (const char* n : {"b", "a", ".hidden", "c"}) writeText(dir / n, n);
    fs::create_directory(dir / "sub");
    auto names = FileManager::contentsOfDirectory(dir.str());
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(sorted(*names), (std::vector<std::string>{".hidden", "a", "b", "c", "sub"}));
    EXPECT_EQ(FileManager::contentsOfDirectory((dir / "sub").string()), std::vector<std::string>{});
    EXPECT_FALSE(FileManager::contentsOfDirectory((dir / "missing").string()).has_value());
    EXPECT_FALSE(FileManager::contentsOfDirectory((dir / "a").string()).has_value());
}

TEST(FileManager, SizesDatesAndFileSystemSpace) {
    TempDir dir;
    writeText(dir / "five", "12345");
    // fileSize returns an optional byte count: 5 here, and nothing for a missing file.
    EXPECT_EQ(FileManager::fileSize((dir / "five").string()), 5);
    EXPECT_FALSE(FileManager::fileSize((dir / "missing").string()).has_value());

    // Setting the time 48 hours back makes it differ from now, so modificationDate has to read the
    // file's own time.
    auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(dir / "five", when);
    auto date = FileManager::modificationDate((dir / "five").string());
    ASSERT_TRUE(date.has_value());
    struct stat st;
    ASSERT_EQ(::stat((dir / "five").c_str(), &st), 0);
    // Compared against stat's seconds plus nanoseconds, so modificationDate must keep the
    // sub-second part.
    EXPECT_DOUBLE_EQ(date->seconds, st.st_mtim.tv_sec + st.st_mtim.tv_nsec / 1e9);
    EXPECT_FALSE(FileManager::modificationDate((dir / "missing").string()).has_value());

    auto free = FileManager::freeBytes(dir.str());
    auto total = FileManager::totalBytes(dir.str());
    ASSERT_TRUE(free.has_value());
    ASSERT_TRUE(total.has_value());
    EXPECT_GT(*total, 0);
    // Free space cannot exceed the total on the same file system.
    EXPECT_LE(*free, *total);
    EXPECT_FALSE(FileManager::freeBytes((dir / "missing").string()).has_value());
}

TEST(FileManager, WholeFileReadsAndWrites) {
    TempDir dir;
    Data bytes{0, 1, 2, 0xFF};
    for (bool atomically : {true, false}) {
        const std::string path = (dir / (atomically ? "atomic" : "inplace")).string();
        // Six bytes are written first, then four. Reading back exactly the four shows that the
        // second write replaces the file rather than overwriting it in place.
        ASSERT_TRUE(FileManager::writeFile(Data{9, 9, 9, 9, 9, 9}, path, atomically));
        ASSERT_TRUE(FileManager::writeFile(bytes, path, atomically));
        EXPECT_EQ(FileManager::readFile(path), bytes);  // replaced whole, no tail left
        // An empty Data writes an empty file, which reads back as an empty Data rather than
        // nothing.
        ASSERT_TRUE(FileManager::writeFile(Data{}, path, atomically));
        EXPECT_EQ(FileManager::readFile(path), Data{});
    }
    // An atomic write leaves no temporary file behind.
    EXPECT_EQ(sorted(*FileManager::contentsOfDirectory(dir.str())),
              (std::vector<std::string>{"atomic", "inplace"}));
    // A missing parent folder is not created, so both modes fail.
    for (bool atomically : {true, false})
        EXPECT_FALSE(FileManager::writeFile(bytes, (dir / "no" / "file").string(), atomically));
    EXPECT_FALSE(FileManager::readFile((dir / "missing").string()).has_value());
    // Reading a folder as a file gives no data.
    EXPECT_FALSE(FileManager::readFile(dir.str()).has_value());
}
