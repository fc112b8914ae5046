/*
 * Tests a handful of small services on a manual clock and in temporary directories: dialing
 * through a hidden web view, the store of named update times, the parameter store that keeps
 * nothing, the daily log writer with its pruning and shared instance, and the memory guard's
 * periodic check. Time moves only when a test calls Clock::advance, and work queued on the global
 * queue is waited for with settle, so each file text or counter is checked after the work it
 * depends on has run. Fixtures set the device time zone so local times and file names are fixed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CCallTelephone.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "CGlobalParam.h"
#include "CLastUpdateTime.h"
#include "CMemoryGuard.h"
#include "CWriteLog.h"
#include "Clock.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "TimeZone.h"
#include "UIWebView.h"

namespace fs = std::filesystem;

namespace {

// 2024-03-05 00:00:00 in UTC+8.
constexpr double kMarch5 = 1709568000;
// One hour in seconds. Times below are built as kMarch5 plus hours and seconds, so the expected
// local clock text follows directly.
constexpr double kHour = 3600;

// Reads in binary mode so the CR LF line ends reach the comparison unchanged.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the file names as a set, so comparisons do not depend on directory order.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// Waits (on the manual clock) until the global queue has run what was queued.
void settle() {
    Clock::advance(0);
}

}  // namespace

TEST(CCallTelephone, DialsThroughOneHiddenWebView) {
    UIWebView::clearLoadedURLs();
    CCallTelephone phone;
    phone.callTelephone("4008001234");
    const auto view = phone.callView();
    ASSERT_TRUE(view);
    phone.callTelephone("95588");
    EXPECT_EQ(phone.callView(), view);
    EXPECT_EQ(view->frame().size.width, 0);
    EXPECT_EQ(view->loadedURLs(), (std::vector<std::string>{"tel://4008001234", "tel://95588"}));
    EXPECT_FALSE(view->superview());

    CCallTelephone::sharedCallTelephone("110");
    CCallTelephone::sharedCallTelephone("120");
    EXPECT_EQ(
        UIWebView::allLoadedURLs(),
        (std::vector<std::string>{"tel://4008001234", "tel://95588", "tel://110", "tel://120"}));
}

class CLastUpdateTimeTest : public ::testing::Test {
protected:
    // The device time zone is set so stored text and read-back times agree, and storePath points
    // the store at the temp directory before any load or save.
    void SetUp() override {
        TimeZone::setDeviceTimeZone("Asia/Shanghai");
        CLastUpdateTime::storePath(dir.str());
    }
    TempDir dir;
};

TEST_F(CLastUpdateTimeTest, StoresNamedTimesToTheSecond) {
    EXPECT_TRUE(CLastUpdateTime::loadLastUpdateTime().empty());
    EXPECT_FALSE(CLastUpdateTime::getUpdateTime("contacts"));

    // Fractions of a second are dropped: 5.75 seconds past 14:00 is stored as the text 14:00:05
    // and read back as kMarch5 plus 14 hours plus 5 seconds.
    ASSERT_TRUE(CLastUpdateTime::setUpdateTime("contacts", Date{kMarch5 + 14 * kHour + 5.75}));
    ASSERT_TRUE(CLastUpdateTime::setUpdateTime("orders", Date{kMarch5}));
    EXPECT_EQ(CLastUpdateTime::getUpdateTime("contacts"), Date{kMarch5 + 14 * kHour + 5});
    EXPECT_EQ(CLastUpdateTime::getUpdateTime("orders"), Date{kMarch5});

    const Dictionary stored = CLastUpdateTime::loadLastUpdateTime();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(*stored["contacts"].string(), "2024-03-05 14:00:05");
    EXPECT_TRUE(fs::exists(dir / "lastupdatetime.plist"));
}

TEST_F(CLastUpdateTimeTest, BadFileOrTextReadsAsNothing) {
    // A plist cut off in the middle reads as an empty store, not as an error.
    std::ofstream(dir / "lastupdatetime.plist") << "<plist><dict><key>a</key>";
    EXPECT_TRUE(CLastUpdateTime::loadLastUpdateTime().empty());
    EXPECT_FALSE(CLastUpdateTime::getUpdateTime("a"));

    Dictionary odd;
    odd.set("text", Value(std::string("yesterday")));
    odd.set("number", Value(int64_t{20240305}));
    // Saving succeeds, but a value that is not date text, such as free text or a number, gives no
    // time when read.
    ASSERT_TRUE(CLastUpdateTime::saveLastUpdateTime(odd));
    EXPECT_FALSE(CLastUpdateTime::getUpdateTime("text"));
    EXPECT_FALSE(CLastUpdateTime::getUpdateTime("number"));
    // A set over an unreadable file starts afresh rather than failing.
    std::ofstream(dir / "lastupdatetime.plist") << "garbage";
    ASSERT_TRUE(CLastUpdateTime::setUpdateTime("a", Date{kMarch5}));
    EXPECT_EQ(CLastUpdateTime::getUpdateTime("a"), Date{kMarch5});

    // A directory that does not exist gives an empty load and makes set fail instead of creating
    // the directory.
    CLastUpdateTime::storePath((dir / "missing").string());
    EXPECT_TRUE(CLastUpdateTime::loadLastUpdateTime().empty());
    EXPECT_FALSE(CLastUpdateTime::setUpdateTime("a", Date{kMarch5}));
}

TEST_F(CLastUpdateTimeTest, WithoutADirectoryNothingIsStored) {
    // No directory stored: the file would otherwise be looked for at the root.
    CLastUpdateTime::storePath("");
    EXPECT_FALSE(CLastUpdateTime::setUpdateTime("contacts", Date{kMarch5}));
    EXPECT_FALSE(CLastUpdateTime::saveLastUpdateTime(Dictionary{}));
    EXPECT_TRUE(CLastUpdateTime::loadLastUpdateTime().empty());
    EXPECT_FALSE(CLastUpdateTime::getUpdateTime("contacts"));
}

// Writes and removals are accepted, but every read gives nil, both before and after them.
TEST(CGlobalParam, StoresNothing) {
    CGlobalParam::initGlobalParam();
    CGlobalParam::setParamForKey("k", Value(std::string("v")));
    EXPECT_TRUE(CGlobalParam::getValueAtKey("k").isNil());
    CGlobalParam::removeAtKey("k");
    CGlobalParam::removeAll();
    EXPECT_TRUE(CGlobalParam::getValueAtKey("k").isNil());
}

class CWriteLogTest : public ::testing::Test {
protected:
    void SetUp() override { TimeZone::setDeviceTimeZone("Asia/Shanghai"); }
    // Release drops the shared log so each test starts without one.
    void TearDown() override { CWriteLog::releaseWriteLog(); }
    TempDir dir;
};

// Times are written on a 12-hour clock without AM or PM. 14:05:09 is written 02:05:09, and nine
// hours later 23:05:09 is written 11:05:09, each line ending in CR LF in the file named for the
// local day.
TEST_F(CWriteLogTest, WritesTwelveHourLinesEndingCrLf) {
    ManualClockScope clock(kMarch5 + 14 * kHour + 5 * 60 + 9);
    CWriteLog log(dir.str());
    log.writeLog("上传完成");
    settle();
    Clock::advance(kHour * 9);  // 23:05:09
    log.writeLog("second");
    settle();
    EXPECT_EQ(readAll(dir / "20240305.log"), "02:05:09 上传完成\r\n11:05:09 second\r\n");
}

// Two seconds before midnight goes into the previous day's file as 11:59:58. Three seconds later
// the entry lands in the new day's file, with midnight plus one second shown as 12:00:01.
TEST_F(CWriteLogTest, StartsAFileEachLocalDay) {
    ManualClockScope clock(kMarch5 - 2);  // 23:59:58 on March 4
    CWriteLog log(dir.str());
    log.writeLog("before");
    settle();
    Clock::advance(3);
    log.writeLog("after");
    settle();
    EXPECT_EQ(readAll(dir / "20240304.log"), "11:59:58 before\r\n");
    EXPECT_EQ(readAll(dir / "20240305.log"), "12:00:01 after\r\n");
}

TEST_F(CWriteLogTest, MissingDirectoryWritesNothing) {
    ManualClockScope clock(kMarch5);
    const fs::path gone = dir / "logs";
    fs::create_directory(gone);
    CWriteLog log(gone.string());
    // The directory is removed after the log is made, so the write must fail quietly, neither
    // recreating the directory nor leaving any file in the parent.
    fs::remove(gone);
    log.writeLog("lost");
    settle();
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(listing(dir.path()).empty());
}

// Eight threads write fifty entries each. Every line must keep the 9-character time prefix and end
// in the 200 x plus CR, and 400 distinct middles show that no entry was lost, split or merged.
TEST_F(CWriteLogTest, EntriesFromSeveralThreadsStayWholeLines) {
    ManualClockScope clock(kMarch5 + 9 * kHour);
    CWriteLog log(dir.str());
    constexpr int kThreads = 8, kEach = 50;
    std::vector<DispatchBlock> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.push_back([&log, t] {
            for (int i = 0; i < kEach; ++i)
                log.writeLog("thread " + std::to_string(t) + " entry " + std::to_string(i) +
                             std::string(200, 'x'));
        });
    dispatchGroupWaitAll(writers);
    settle();
    std::istringstream text(readAll(dir / "20240305.log"));
    std::set<std::string> seen;
    for (std::string line; std::getline(text, line);) {
        ASSERT_EQ(line.substr(0, 9), "09:00:00 ");
        ASSERT_EQ(line.back(), '\r');
        ASSERT_EQ(line.substr(line.size() - 201), std::string(200, 'x') + "\r");
        // The middle starts after the 9 prefix characters and stops before the 200 x and the CR,
        // so 210 characters are cut in all.
        seen.insert(line.substr(9, line.size() - 210));
    }
    EXPECT_EQ(seen.size(), size_t{kThreads * kEach});
}

// Of twenty day files, making the log leaves the six latest names and today's, even though today's
// name sorts before them.
TEST_F(CWriteLogTest, PruningKeepsTheNewestDaysAndAlwaysToday) {
    // Today is March 5, but files of later days are there too (the clock was set back).
    ManualClockScope clock(kMarch5 + 10 * kHour);
    std::vector<std::string> names;
    for (int day = 1; day <= 20; ++day) {
        char name[16];
        std::snprintf(name, sizeof name, "202403%02d.log", day);
        touch(dir / name);
    }
    CWriteLog log(dir.str());
    EXPECT_EQ(listing(dir.path()),
              (std::set<std::string>{"20240305.log", "20240315.log", "20240316.log", "20240317.log",
                                     "20240318.log", "20240319.log", "20240320.log"}));

    // Up to 13 entries nothing goes.
    TempDir few;
    // Thirteen files of another month, none of them today's, all stay.
    for (int day = 1; day <= 13; ++day) touch(few / ("202401" + std::to_string(10 + day) + ".log"));
    CWriteLog kept(few.str());
    EXPECT_EQ(listing(few.path()).size(), 13u);
}

TEST_F(CWriteLogTest, SharedLogWritesOnlyOnceMade) {
    ManualClockScope clock(kMarch5 + 13 * kHour);
    // Before initWriteLogPath there is no shared log, so this entry is dropped, and after release
    // the same holds again.
    CWriteLog::sharedWriteLog("dropped");
    settle();
    CWriteLog::initWriteLogPath(dir.str());
    CWriteLog::initWriteLogPath((dir / "other").string());  // the first stays
    CWriteLog::sharedWriteLog("kept");
    settle();
    CWriteLog::releaseWriteLog();
    CWriteLog::sharedWriteLog("dropped");
    settle();
    // Only the entry written while the shared log existed reaches the file, with 13:00 written as
    // 01:00:00.
    EXPECT_EQ(readAll(dir / "20240305.log"), "01:00:00 kept\r\n");
}

namespace {

// Replaces the low-memory reaction with a counter, so the test sees how often the guard reacted.
class CountingGuard : public CMemoryGuard {
public:
    void allocABigMemoryZone() override { ++lowMemory; }
    std::atomic<int> lowMemory{0};
};

class CMemoryGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each free-memory read by the guard is counted and returns the value the test sets in
        // freeMiB. TearDown puts the real provider back.
        DeviceInfo::setAvailableMemoryProviderForTesting([this] {
            ++reads;
            return freeMiB.load();
        });
    }
    void TearDown() override { DeviceInfo::setAvailableMemoryProviderForTesting(nullptr); }
    std::atomic<uint32_t> freeMiB{1024};
    std::atomic<int> reads{0};
};

}  // namespace

TEST_F(CMemoryGuardTest, ChecksAtStartAndEverySixtySeconds) {
    ManualClockScope clock;
    auto guard = std::make_shared<CountingGuard>();
    // The first check is queued at start and only runs once settle lets the queue work.
    guard->startMemoryGuard();
    settle();
    EXPECT_EQ(reads, 1);
    guard->startMemoryGuard();  // already running: no second timer, no extra check
    Clock::advance(59);
    EXPECT_EQ(reads, 1);
    // The next check comes exactly 60 seconds after start, and 120 more seconds give two more, for
    // 4 reads in all.
    Clock::advance(1);
    EXPECT_EQ(reads, 2);
    Clock::advance(120);
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(guard->lowMemory, 0);
    guard.reset();
    // Once the guard is destroyed its timer stops reading, however far the clock moves.
    Clock::advance(600);
    EXPECT_EQ(reads, 4);
}

// Counts are cumulative: 201 MiB causes no reaction, 200, 199 and 0 each add one, and 4096 adds
// none, ending at 3.
TEST_F(CMemoryGuardTest, ReactsAtOrBelowTwoHundredMiB) {
    ManualClockScope clock;
    auto guard = std::make_shared<CountingGuard>();
    struct Case {
        uint32_t freeMiB;
        int reactions;
    } cases[] = {{201, 0}, {200, 1}, {199, 2}, {0, 3}, {4096, 3}};
    guard->startMemoryGuard();
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeMiB);
        freeMiB = c.freeMiB;
        Clock::advance(CMemoryGuard::kCheckInterval);
        EXPECT_EQ(guard->lowMemory, c.reactions);
    }
}

TEST(DeviceInfo, MachineFreeMemoryIsReadable) {
    // Reads the real provider, so it only asks that the machine report some free memory.
    EXPECT_GT(DeviceInfo::currentAvailableMemory(), 0u);
}
