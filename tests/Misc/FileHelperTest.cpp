/*
 * Tests CFileHelper's file and directory utilities, together with NotificationCenterExtend,
 * NSObjectNotification, DeviceInfo, NSDataExtend and the lock extensions. File tests work inside a
 * fresh TempDir. The archive test registers Note so that KeyedArchiver can write and read it by
 * class name. The server-name tests expect either a bare name inside the target folder or nothing.
 * Notification tests use the default center and remove their observers before returning.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "CFileHelper.h"
#include "Clock.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "HostileNames.h"
#include "KeyedArchive.h"
#include "RunLoop.h"
#include "TestSupport.h"

namespace {

// Binary mode writes the bytes unchanged, so "hello" is exactly 5 bytes on disk.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Directory listings come back in no fixed order, so comparisons go through sorted copies.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A Coding type whose one field is stored under the key "text". className returns the same name
// that registerNote registers.
class Note : public Coding {
public:
    std::string className() const override { return "CHelperNote"; }
    std::string text;
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeObject(Value(text), "text");
    }
    void initWithCoder(KeyedUnarchiver& coder) override {
        text = coder.decodeObject("text").stringValue();
    }
};

// Registered at static initialisation, before any test archives a Note.
const CodingRegistration<Note> registerNote("CHelperNote");

}  // namespace

TEST(CFileHelper, DocumentPathIsSetOnceAtLaunch) {
    CFileHelper::initPath();
    const std::string documents = CFileHelper::getDocumentPath();
    // The document path is the Documents folder under the OBRIN_HOME environment variable, and
    // initPath creates it.
    EXPECT_EQ(documents, std::string(std::getenv("OBRIN_HOME")) + "/Documents");
    EXPECT_TRUE(CFileHelper::isDirExist(documents));
    CFileHelper::initPath();
    // A second initPath leaves the path unchanged.
    EXPECT_EQ(CFileHelper::getDocumentPath(), documents);
    EXPECT_TRUE(CFileHelper::isDirExist(CFileHelper::getTempPath()));
}

TEST(CFileHelper, DirectoryCountsIgnoreTheFinderEntry) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        int32_t count;
        std::vector<std::string> visible;
    } cases[] = {
        {"empty", {}, 0, {}},
        {"only .DS_Store", {".DS_Store"}, 0, {}},
        {"files and .DS_Store", {"a", ".DS_Store", "b"}, 2, {"a", "b"}},
        {"files", {"a", ".hidden"}, 2, {".hidden", "a"}},
    };
    for (const auto& c : cases) {
        auto sub = dir / c.name;
        std::filesystem::create_directory(sub);
        for (const auto& e : c.entries) writeText(sub / e, "x");
        // Both output lists start with "stale", so a helper that appended instead of clearing
        // would fail the comparison.
        std::vector<std::string> all{"stale"}, visible{"stale"};
        // The count skips .DS_Store but the full list keeps it: for "files and .DS_Store" the
        // count is 2 while the list holds a, .DS_Store and b.
        EXPECT_EQ(CFileHelper::isDirEmptyFiles(sub.string(), &all), c.count) << c.name;
        EXPECT_EQ(sorted(all), sorted(c.entries)) << c.name;
        // The visible list drops only .DS_Store; other dot files such as .hidden stay.
        EXPECT_EQ(CFileHelper::isDirEmptyContainFiles(sub.string(), &visible), c.count) << c.name;
        EXPECT_EQ(sorted(visible), c.visible) << c.name;
        EXPECT_EQ(CFileHelper::isDirEmptyFiles(sub.string()), c.count) << c.name;
    }
    std::vector<std::string> none{"stale"};
    // A missing directory counts 0 and still clears the list.
    EXPECT_EQ(CFileHelper::isDirEmptyFiles((dir / "missing").string(), &none), 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(CFileHelper::isDirEmptyContainFiles((dir / "missing").string()), 0);
}

TEST(CFileHelper, CreateDirMakesOneLevelOnly) {
    TempDir dir;
    // The parent a is missing, so nothing is created, not even a.
    CFileHelper::createDir((dir / "a" / "b").string());
    EXPECT_FALSE(CFileHelper::isFileDirExist((dir / "a").string()));
    CFileHelper::createDir((dir / "a").string());
    CFileHelper::createDir((dir / "a").string());  // already there: ignored
    EXPECT_TRUE(CFileHelper::isDirExist((dir / "a").string()));
    // isFileExist is false for a directory, while isDirExist is true.
    EXPECT_FALSE(CFileHelper::isFileExist((dir / "a").string()));
}

TEST(CFileHelper, FileOperationsAndSizes) {
    TempDir dir;
    writeText(dir / "f", "hello");
    ::chmod((dir / "f").c_str(), 0444);  // read-only files report their size too
    EXPECT_EQ(CFileHelper::getFileSize((dir / "f").string()), 5);
    EXPECT_EQ(CFileHelper::getFileSize((dir / "missing").string()), 0);
    // Passing a directory reports 0, the same as a missing path.
    EXPECT_EQ(CFileHelper::getFileSize(dir.str()), 0);

    CFileHelper::copySource((dir / "f").string(), (dir / "g").string());
    EXPECT_TRUE(CFileHelper::isFileExist((dir / "g").string()));
    CFileHelper::moveSource((dir / "g").string(), (dir / "h").string());
    EXPECT_FALSE(CFileHelper::isFileDirExist((dir / "g").string()));
    CFileHelper::copySource((dir / "missing").string(), (dir / "x").string());  // ignored
    EXPECT_FALSE(CFileHelper::isFileDirExist((dir / "x").string()));

    std::filesystem::create_directories(dir / "tree" / "sub");
    writeText(dir / "tree" / "sub" / "leaf", "x");
    // Removes the whole tree, including the nested leaf; a second call on the gone path answers
    // false.
    EXPECT_TRUE(CFileHelper::deleteFileDir((dir / "tree").string()));
    EXPECT_FALSE(CFileHelper::isFileDirExist((dir / "tree").string()));
    EXPECT_FALSE(CFileHelper::deleteFileDir((dir / "tree").string()));

    auto attributes = CFileHelper::getFileAttributes((dir / "h").string());
    ASSERT_TRUE(attributes.has_value());
    // Attributes use Foundation-style keys: size as a number, type as a type name, and a date for
    // the modification time.
    EXPECT_EQ(attributes->get("NSFileSize"), Value(5));
    EXPECT_EQ(attributes->get("NSFileType"), Value("NSFileTypeRegular"));
    EXPECT_TRUE(attributes->get("NSFileModificationDate").isDate());
    EXPECT_EQ(CFileHelper::getFileAttributes(dir.str())->get("NSFileType"),
              Value("NSFileTypeDirectory"));
    // A missing path gives no attributes at all, not an empty set.
    EXPECT_FALSE(CFileHelper::getFileAttributes((dir / "missing").string()).has_value());

    EXPECT_GT(CFileHelper::getSystemTotalSize(), 0);
    EXPECT_GE(CFileHelper::getSystemFreeSize(), 0);
    EXPECT_GE(CFileHelper::getSystemUsedSize(), 0);
}

TEST(CFileHelper, AServerTextNamesAFileInsideItsFolderOrNothing) {
    using K = CServerNameKind;
    // Every text produced by hostile::names from "/etc/passwd" must give no name and no path.
    for (const auto& text : hostile::names("/etc/passwd")) {
        EXPECT_EQ(CFileHelper::localFileName(text), std::nullopt) << "name \"" << text << "\"";
        EXPECT_EQ(CFileHelper::localFilePath("/docs", text), std::nullopt) << text;
    }
    struct Case {
        std::string text;
        K kind;
        std::optional<std::string> name;
    };
    // With kName the text is the name itself: an encoded separator such as %2f or %5C rejects it,
    // other % signs stay, and 255 characters pass while 256 fail. With kURL the last path segment
    // is taken after query and fragment are dropped, with a backslash also acting as a separator;
    // an empty last segment, or one that is "." or "..", also percent-encoded, gives nothing.
    const Case cases[] = {
        {"report.pdf", K::kName, "report.pdf"},
        {"100%.txt", K::kName, "100%.txt"},
        {"报告 1.doc", K::kName, "报告 1.doc"},
        {"a%2fb", K::kName, std::nullopt},
        {"a%5Cb", K::kName, std::nullopt},
        {std::string(255, 'n'), K::kName, std::string(255, 'n')},
        {std::string(256, 'n'), K::kName, std::nullopt},
        {"http://h/a/report.pdf?x=1#top", K::kURL, "report.pdf"},
        {"http://h/a\\b.txt", K::kURL, "b.txt"},
        {"http://h/a/../../x", K::kURL, "x"},
        {"/etc/passwd", K::kURL, "passwd"},
        {"http://h/a/", K::kURL, std::nullopt},
        {"http://h/a/.", K::kURL, std::nullopt},
        {"http://h/a/..", K::kURL, std::nullopt},
        {"http://h/a/..?x=1", K::kURL, std::nullopt},
        {"http://h/%2e%2e", K::kURL, std::nullopt},
        {"http://h/a/%2E%2e%2F..", K::kURL, std::nullopt},
        {"", K::kURL, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileHelper::localFileName(c.text, c.kind), c.name) << c.text;
    // The folder and name are joined with one slash whether or not the folder already ends in one.
    EXPECT_EQ(CFileHelper::localFilePath("/docs/", "a.txt"), "/docs/a.txt");
    EXPECT_EQ(CFileHelper::localFilePath("/docs", "http://h/a.txt?v=2", K::kURL), "/docs/a.txt");
}

TEST(CFileHelper, ASingleFileDeleteNeverTakesATree) {
    TempDir dir;
    writeText(dir / "f", "x");
    std::filesystem::create_directories(dir / "tree" / "sub");
    writeText(dir / "tree" / "sub" / "leaf", "x");
    std::filesystem::create_directory_symlink(dir / "tree", dir / "link");
    // A snapshot of the whole tree, including the link, taken before the refused deletes.
    const auto before = hostile::tree(dir.str());

    // A directory, its "." and ".." forms, a missing path and an empty path are each refused.
    EXPECT_FALSE(CFileHelper::deleteSingleFile((dir / "tree").string()));
    EXPECT_FALSE(CFileHelper::deleteSingleFile((dir / "tree" / ".").string()));
    EXPECT_FALSE(CFileHelper::deleteSingleFile((dir / "tree" / "..").string()));
    EXPECT_FALSE(CFileHelper::deleteSingleFile((dir / "missing").string()));
    EXPECT_FALSE(CFileHelper::deleteSingleFile(""));
    // None of the refused calls changed anything in the tree.
    EXPECT_EQ(hostile::tree(dir.str()), before);

    EXPECT_TRUE(CFileHelper::deleteSingleFile((dir / "f").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
    // A link goes, what it points to stays.
    EXPECT_TRUE(CFileHelper::deleteSingleFile((dir / "link").string()));
    // The leaf reached through the link is still there.
    EXPECT_TRUE(std::filesystem::exists(dir / "tree" / "sub" / "leaf"));
}

TEST(CFileHelper, ReadsADirectoryOfArchives) {
    TempDir dir;
    Array untouched{Value("keep")};
    Array objects = untouched;
    // A missing directory returns 0 and leaves the list as it was.
    EXPECT_EQ(CFileHelper::enumArchiveFileToObjs((dir / "missing").string(), &objects), 0);
    EXPECT_EQ(objects, untouched);
    EXPECT_EQ(CFileHelper::enumArchiveFileToObjs(dir.str(), &objects), 0);
    EXPECT_EQ(objects, untouched);

    writeText(dir / ".DS_Store", "finder");
    // A directory that holds only .DS_Store returns 1 and empties the list, so 1 marks a directory
    // with entries, not a number of objects.
    EXPECT_EQ(CFileHelper::enumArchiveFileToObjs(dir.str(), &objects), 1);
    EXPECT_TRUE(objects.empty());

    for (const char* text : {"one", "two"}) {
        auto note = std::make_shared<Note>();
        note->text = text;
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(note), (dir / text).string()));
    }
    writeText(dir / "junk", "not an archive");
    // Two archives and one junk file still return 1; the junk file adds nothing, and the list
    // holds only the two decoded notes.
    EXPECT_EQ(CFileHelper::enumArchiveFileToObjs(dir.str(), &objects), 1);
    std::vector<std::string> texts;
    for (const Value& v : objects) texts.push_back(v.objectAs<Note>()->text);
    EXPECT_EQ(sorted(texts), (std::vector<std::string>{"one", "two"}));
}

TEST(NotificationCenterExtend, RegistersAndRemovesByNameLists) {
    int observer = 0;
    std::vector<std::string> log;
    auto handler = [&log](const Notification& n) { log.push_back(n.name); };
    NotificationCenterExtend::addObserver(&observer,
                                          {{"X.A", handler}, {"X.B", handler}, {"X.C", handler}});
    auto postAll = [] {
        for (const char* n : {"X.A", "X.B", "X.C"}) NotificationCenterExtend::postNotification(n);
    };
    postAll();
    EXPECT_EQ(log, (std::vector<std::string>{"X.A", "X.B", "X.C"}));

    log.clear();
    // Only the listed names are removed, so X.B keeps its handler.
    NotificationCenterExtend::removeObserverArrayName(&observer, {"X.A", "X.C"});
    postAll();
    EXPECT_EQ(log, (std::vector<std::string>{"X.B"}));

    // An empty list removes every registration of the observer, not none.
    log.clear();
    NotificationCenterExtend::addObserver(&observer, {{"X.A", handler}});
    NotificationCenterExtend::removeObserverArrayName(&observer, {});
    postAll();
    EXPECT_TRUE(log.empty());

    NotificationCenterExtend::addObserver(&observer, {{"X.A", handler}, {"X.B", handler}});
    // Removes only the X.A registration; nullptr is passed as the object.
    NotificationCenterExtend::removeObserver(&observer, "X.A", nullptr);
    postAll();
    EXPECT_EQ(log, (std::vector<std::string>{"X.B"}));
    NotificationCenterExtend::removeObserver(&observer);
    postAll();
    // Nothing is added after the full remove, so the log still holds only the X.B entry from the
    // previous post.
    EXPECT_EQ(log, (std::vector<std::string>{"X.B"}));
}

TEST(NotificationCenterExtend, PostsAParameterUnderTheNotificationsOwnName) {
    int observer = 0;
    Notification seen;
    auto sender = std::make_shared<Note>();
    NotificationCenterExtend::addObserver(&observer,
                                          {{"X", [&seen](const Notification& n) { seen = n; }}});
    NotificationCenterExtend::postNotificationParam("X", Value("P"));
    // The parameter is stored in userInfo under the notification's own name "X".
    EXPECT_EQ(seen.userInfo, (Dictionary{{"X", Value("P")}}));
    EXPECT_TRUE(seen.object.isNil());
    NotificationCenterExtend::postNotificationObjectParam("X", sender, Value(7));
    EXPECT_EQ(seen.userInfo, (Dictionary{{"X", Value(7)}}));
    EXPECT_EQ(seen.object.object(), sender);
    // A dictionary passed directly becomes the userInfo as given.
    NotificationCenterExtend::postNotification("X", Dictionary{{"u", Value(1)}});
    EXPECT_EQ(seen.userInfo, (Dictionary{{"u", Value(1)}}));
    NotificationCenterExtend::removeObserver(&observer);
}

TEST(NotificationCenterExtend, MainThreadObserversHoldTheirObserverUntilRemoved) {
    auto observer = std::make_shared<int>(0);
    std::weak_ptr<int> watch = observer;
    int calls = 0;
    Dictionary tokens = NotificationCenterExtend::addMainThreadObserver(
        observer, {{"M.A", [&calls](const Notification&) { ++calls; }}});
    observer.reset();
    // The center holds the observer strongly, so it outlives the test's own reset.
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(tokens.contains("M.A"));
    NotificationCenterExtend::postNotification("M.A");  // on the main thread: at once
    EXPECT_EQ(calls, 1);
    // Posted elsewhere: delivered when the main loop runs.
    DispatchGroup group;
    group.async(DispatchQueue::global(), [] { NotificationCenterExtend::postNotification("M.A"); });
    group.wait();
    // After a post from a worker the call waits for the main loop, so the count is still 1 after
    // the group finishes.
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(RunLoop::main().runUntil([&calls] { return calls == 2; }));
    NotificationCenter::defaultCenter().removeObserver(
        tokens.get("M.A").objectAs<NotificationToken>());
    // Removing the token releases the observer as well.
    EXPECT_TRUE(watch.expired());
    NotificationCenterExtend::postNotification("M.A");
    EXPECT_EQ(calls, 2);
}

// An object that keeps its own main-thread observations.
class Watcher : public NSObjectNotification {
public:
    int calls = 0;
    void watch(const std::string& name) {
        addMainThreadObserverWithDictionarySelector(
            {{name, [this](const Notification&) { ++calls; }}});
    }
};

TEST(NSObjectNotification, KeptObservationsEndTogether) {
    ManualClockScope clock;
    Watcher watcher;
    watcher.watch("W.A");
    watcher.watch("W.B");
    int plain = 0;
    // A plain observation keyed on the watcher's address, added beside its kept ones.
    NotificationCenterExtend::addObserver(&watcher,
                                          {{"W.C", [&plain](const Notification&) { ++plain; }}});
    for (const char* name : {"W.A", "W.B", "W.C"}) NotificationCenterExtend::postNotification(name);
    EXPECT_EQ(watcher.calls, 2);
    EXPECT_EQ(plain, 1);

    // Posted elsewhere and still queued for the main thread when the observations end.
    DispatchGroup group;
    group.async(DispatchQueue::global(), [] { NotificationCenterExtend::postNotification("W.A"); });
    group.wait();
    // Ends the kept observations and the plain one together; the post still queued from the worker
    // is not delivered when the loop runs next.
    watcher.removeObserver();
    RunLoop::main().runFor(1);
    for (const char* name : {"W.A", "W.B", "W.C"}) NotificationCenterExtend::postNotification(name);
    EXPECT_EQ(watcher.calls, 2);
    EXPECT_EQ(plain, 1);

    // Observing again after the removal works; going away ends it.
    int calls = 0;
    {
        Watcher shortLived;
        shortLived.watch("W.A");
        NotificationCenterExtend::postNotification("W.A");
        calls = shortLived.calls;
    }
    EXPECT_EQ(calls, 1);
    NotificationCenterExtend::postNotification("W.A");  // would touch the gone watcher
    watcher.watch("W.A");
    NotificationCenterExtend::postNotification("W.A");
    // The watcher observes again after its removal: 2 + 1 = 3.
    EXPECT_EQ(watcher.calls, 3);
    watcher.removeObserver();
}

TEST(DeviceInfo, ScreenClassesAndSystemVersion) {
    struct Case {
        double height;
        bool is35, is40, is47, is55;
    } cases[] = {
        {0, true, false, false, false},    {480, true, false, false, false},
        {481, false, false, false, false}, {568, false, true, false, false},
        {667, false, false, true, false},  {736, false, false, false, true},
    };
    // Classes come from the height alone: 0 to 480 is 3.5, 481 matches no class, and 568, 667 and
    // 736 are 4.0, 4.7 and 5.5.
    for (const auto& c : cases) {
        DeviceInfo::setMainScreenSize(320, c.height);
        EXPECT_EQ(DeviceInfo::is35InchScreen(), c.is35) << c.height;
        EXPECT_EQ(DeviceInfo::is40InchScreen(), c.is40) << c.height;
        EXPECT_EQ(DeviceInfo::is47InchScreen(), c.is47) << c.height;
        EXPECT_EQ(DeviceInfo::is55InchScreen(), c.is55) << c.height;
    }
    DeviceInfo::setMainScreenSize(320, 568);
    EXPECT_EQ(DeviceInfo::screenSize().width, 320);
    // The expected version "8.4" makes isIOS8 true and isIOS7 false, while both "or newer" checks
    // hold.
    EXPECT_EQ(DeviceInfo::systemVersion(), "8.4");
    EXPECT_TRUE(DeviceInfo::isIOS8());
    EXPECT_FALSE(DeviceInfo::isIOS7());
    EXPECT_TRUE(DeviceInfo::isIOS7OrNewer());
    EXPECT_TRUE(DeviceInfo::isIOS8OrNewer());
    EXPECT_GT(DeviceInfo::currentUsedMemory(), 0u);
    // Memory figures stay below the largest 32-bit signed value.
    EXPECT_LT(DeviceInfo::currentUsedMemory(), 2147483647u);
    EXPECT_LT(DeviceInfo::currentAvailableMemory(), 2147483647u);
}

namespace {

// Each text becomes one byte. A leading space, a plus sign and a 0x or 0X prefix are accepted, as
// "+0X2" gives 0x02; "abcd" keeps only its low byte, 0xCD.
TEST(NSDataExtend, OneByteForEachHexText) {
    const struct {
        std::vector<std::string> texts;
        Data bytes;
    } cases[] = {
        {{"00", "7f", "80", "FF"}, {0x00, 0x7F, 0x80, 0xFF}},
        {{"0x1F", " a", "+0X2"}, {0x1F, 0x0A, 0x02}},
        // Only the low 8 bits of a longer value.
        {{"1ff", "abcd"}, {0xFF, 0xCD}},
        // A text without hexadecimal digits is 0, and still takes its place.
        {{"zz", "", "7"}, {0x00, 0x00, 0x07}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(NSDataExtend::hexStringToNSData(c.texts), c.bytes);
}

TEST(NSLockExtend, TheBlockRunsUnderTheLockAndTheLockIsGivenUpAfter) {
    Lock lock;
    bool heldInside = false;
    // The block runs with the lock held, so tryLock from inside fails.
    NSLockExtend::lock(lock, [&] { heldInside = !lock.tryLock(); });
    EXPECT_TRUE(heldInside);
    EXPECT_THROW(NSLockExtend::lock(lock, [] { throw std::runtime_error("work failed"); }),
                 std::runtime_error);
    // After the exception passed through, the lock can be taken again, so it was given up.
    ASSERT_TRUE(lock.tryLock());
    lock.unlock();

    Condition condition;
    heldInside = false;
    NSConditionExtend::lock(condition, [&] { heldInside = !condition.tryLock(); });
    EXPECT_TRUE(heldInside);
    EXPECT_THROW(
        NSConditionExtend::lock(condition, [] { throw std::runtime_error("work failed"); }),
        std::runtime_error);
    ASSERT_TRUE(condition.tryLock());
    condition.unlock();
}

TEST(NSLockExtend, LockBeforeDateRunsTheBlockOnlyWhenTheLockCameInTime) {
    const struct {
        const char* what;
        bool held;                        // another holds the lock when the wait begins
        std::optional<double> releaseAt;  // seconds after which the holder gives it up
        double date;                      // seconds from now
        bool ran;
    } cases[] = {
        {"free lock, even with a date that has passed", false, std::nullopt, -1, true},
        {"released before the date", true, 3, 5, true},
        {"held past the date", true, std::nullopt, 5, false},
        {"held, date already passed", true, std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        // A fresh manual clock for each case, so every date counts from the same start.
        ManualClockScope clock;
        Lock lock;
        if (c.held) lock.lock();
        const Date date{Clock::now() + c.date};
        std::atomic<bool> answered{false};
        std::atomic<bool> ran{false};
        std::atomic<bool> heldInside{false};
        DispatchGroup group;
        // The worker does the timed wait while the main thread moves the clock and holds or
        // releases the lock.
        group.async(DispatchQueue::global(), [&] {
            answered = NSLockExtend::lockBeforeDate(lock, date, [&] {
                ran = true;
                // The worker holds the lock while its block runs, so its own tryLock fails.
                heldInside = !lock.tryLock();
            });
        });
        if (c.releaseAt) {
            // The release at 3 comes before the date at 5, so the waiting worker gets the lock.
            Clock::advance(*c.releaseAt);
            lock.unlock();
        } else {
            // Advancing date + 5 seconds, for example 10 for a date of 5, goes past the date; for
            // the free lock it advances 4.
            Clock::advance(c.date + 5);
        }
        group.wait();
        EXPECT_EQ(answered.load(), c.ran) << c.what;
        EXPECT_EQ(ran.load(), c.ran) << c.what;
        EXPECT_EQ(heldInside.load(), c.ran) << c.what;
        // The main thread gives up its own hold only after the worker's wait has timed out.
        if (c.held && !c.releaseAt) lock.unlock();
        // Whoever had it gave it up.
        EXPECT_TRUE(lock.tryLock()) << c.what;
        lock.unlock();
    }
}

}  // namespace
