/*
 * Tests the information message manager as a singleton that stores its need-update and new-tag
 * flags in a property list under the enterprise folder and turns pushed messages into
 * notifications. The fixture installs the information services before each test builds a manager
 * with initInfoMsgManager. Its destructor releases the manager and clears the shared services, so
 * the next test starts empty. Pushed messages enter through the heart-beat engine's delivery call.
 * InfoNotifications records every resulting notification with the thread it came on, so tests
 * check both the order and that delivery landed on the main thread.
 */
#include "CInfoMsgManager.h"

#include <thread>
#include <vector>

#include "CHeartBeatEngine.h"
#include "CMessageInstanceObj.h"
#include "CNeighbourServices.h"
#include "Dispatch.h"
#include "InfoTestSupport.h"
#include "PropertyList.h"

namespace {

using namespace infotest;

// One day in seconds. The test advances the clock by this much after an hour's advance, which
// crosses midnight and so brings the need-update flags back.
constexpr double kInfoMsgDay = 86400;

// The flags file the manager reads at start and rewrites. Tests read it back directly to see
// exactly what was stored.
std::string plistPath() {
    return entFolder() + "/infodir/InfoDataUpdate.plist";
}

// Builds a pushed message numbered n. Its message id is guidOf(500 + n) and its parent id is
// guidOf(n), so for n = 1 the summary's message id checked later is guidOf(501). Type 2 gets a PDF
// URL as content, which becomes a download path ending in fN.pdf; other types get plain text.
// params is the optional sender parameter string.
std::shared_ptr<CMessageInstanceObj> pushed(int32_t type, int n,
                                            std::optional<std::string> params) {
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(type);
    message->setMessageid(guidOf(500 + n));
    message->setParentmessageid(guidOf(n));
    message->setSzTitle("pushed " + std::to_string(n));
    message->setSzContent(type == 2 ? "http://h/files/f" + std::to_string(n) + ".pdf"
                                    : "content " + std::to_string(n));
    // A send time of 1000 + n keeps higher-numbered messages later.
    message->setSendtime(Date{1000.0 + n});
    message->setSzParam(std::move(params));
    return message;
}

// Every information notification, with whether it came on the main thread.
class InfoNotifications {
public:
    // One observer block is registered per name, all under this object. That lets the destructor's
    // single removeObserver(this) detach all six.
    InfoNotifications() {
        for (const char* name : {infonotice::kAddNewTabTag, infonotice::kDelNewTabTag,
                                 infonotice::kNewSubTabTag, infonotice::kInsertNotiData,
                                 infonotice::kInsertFileData, infonotice::kFileCollectStateUpdate})
            NotificationCenter::defaultCenter().addObserver(
                this,
                [this](const Notification& n) {
                    // The observer may run off the main thread, which is what onMain records, so
                    // appends take the lock.
                    std::lock_guard lock(m_mutex);
                    m_seen.push_back({n.name, isMainThread(), n.userInfo});
                },
                name);
    }
    ~InfoNotifications() { NotificationCenter::defaultCenter().removeObserver(this); }
    struct Seen {
        std::string name;
        bool onMain;
        Dictionary userInfo;
    };
    // Returns a copy taken under the lock, so callers can iterate while deliveries keep arriving.
    std::vector<Seen> seen() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& s : seen()) out.push_back(s.name);
        return out;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }
    // Counts through a copy. runUntil predicates poll this while notifications are still coming.
    size_t count() const { return seen().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

class CInfoMsgManagerTest : public InfoTest {
protected:
    // The services must be installed before any test calls initInfoMsgManager.
    CInfoMsgManagerTest() { CInfoMsgManager::installInformationServices(); }
    ~CInfoMsgManagerTest() override {
        // Releasing the manager before clearing the shared services lets the next test's init
        // start with no singleton and no services left over.
        CInfoMsgManager::releaseInfoMsgManager();
        CInformationServices::setShared(nullptr);
    }
    // Delivers through the push dispatch and waits until `count` notifications came.
    bool deliver(const std::shared_ptr<CMessageInstanceObj>& message, size_t count) {
        bool sound = false;
        engine->NewMessageDeliverCategoryOpeateion(message, &sound);
        return RunLoop::main().runUntil([&] { return notes.count() >= count; }, 600);
    }
    // Lets every queued store work and main-queue delivery run.
    static void settle() { RunLoop::main().runFor(1); }

    std::shared_ptr<CHeartBeatEngine> engine = std::make_shared<CHeartBeatEngine>();
    InfoNotifications notes;
};

// With no flags file, init writes one with both need-update flags set and both new-tag flags
// clear, and posts nothing.
TEST_F(CInfoMsgManagerTest, TheFirstStartWritesBothNeedUpdateFlagsAndNoTags) {
    auto manager = CInfoMsgManager::initInfoMsgManager();
    EXPECT_EQ(CInfoMsgManager::infoMsgManager(), manager);
    auto stored = PropertyList::readDictionary(plistPath());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->get(CInfoMsgManager::kNotiNeedUpdate).boolValue());
    EXPECT_TRUE(stored->get(CInfoMsgManager::kFileNeedUpdate).boolValue());
    EXPECT_FALSE(stored->get(CInfoMsgManager::kNotiHasNewTag).boolValue());
    EXPECT_FALSE(stored->get(CInfoMsgManager::kFileHasNewTag).boolValue());
    EXPECT_FALSE(manager->isHasNewTag());
    EXPECT_TRUE(notes.names().empty());
}

// Clearing both flags is persisted. Reopening within the same day keeps them off. Reopening after
// a further day's advance sets both again and rewrites the stored update date to the current
// clock. Kind 2 is reported as not needing an update.
TEST_F(CInfoMsgManagerTest, TheNeedUpdateFlagsComeBackOnlyAfterMidnight) {
    auto manager = CInfoMsgManager::initInfoMsgManager();
    manager->setUpdate(false, kInfoContentNoti);
    manager->setUpdate(false, kInfoContentFile);
    CInfoMsgManager::releaseInfoMsgManager();

    Clock::advance(3600);  // the same day
    manager = CInfoMsgManager::initInfoMsgManager();
    EXPECT_FALSE(manager->isNeedUpdateFor(kInfoContentNoti));
    EXPECT_FALSE(manager->isNeedUpdateFor(kInfoContentFile));
    CInfoMsgManager::releaseInfoMsgManager();

    Clock::advance(kInfoMsgDay);  // the next day in Shanghai
    manager = CInfoMsgManager::initInfoMsgManager();
    EXPECT_TRUE(manager->isNeedUpdateFor(kInfoContentNoti));
    EXPECT_TRUE(manager->isNeedUpdateFor(kInfoContentFile));
    EXPECT_FALSE(manager->isNeedUpdateFor(2));
    auto stored = PropertyList::readDictionary(plistPath());
    ASSERT_TRUE(stored && stored->get(CInfoMsgManager::kUpdateDate).date());
    EXPECT_DOUBLE_EQ(stored->get(CInfoMsgManager::kUpdateDate).date()->seconds, Clock::now());
}

// An unreadable flags file is treated like a first start: init rewrites it with the default flags
// right away.
TEST_F(CInfoMsgManagerTest, AnUnreadableFlagsFileIsReplacedAtOnce) {
    FILE* f = std::fopen(plistPath().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a plist", f);
    std::fclose(f);
    auto manager = CInfoMsgManager::initInfoMsgManager();
    auto stored = PropertyList::readDictionary(plistPath());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->get(CInfoMsgManager::kNotiNeedUpdate).boolValue());
    EXPECT_TRUE(manager->isNeedUpdateFor(kInfoContentFile));
}

// The first notice raises the tag, so three notifications come in order: tab tag added, sub-tab
// marked with kind 0, then the inserted summary, all on the main thread. The creator comes from
// the sendername parameter and the summary from the content. A second new notice only inserts,
// because the tag is already up.
TEST_F(CInfoMsgManagerTest, TwoPushedNoticesTagOnceThenOnlyInsert) {
    auto manager = CInfoMsgManager::initInfoMsgManager();
    ASSERT_TRUE(deliver(pushed(1, 1, "qzmisendername~|~Li Lei"), 3));
    settle();
    EXPECT_EQ(notes.names(),
              (std::vector<std::string>{infonotice::kAddNewTabTag, infonotice::kNewSubTabTag,
                                        infonotice::kInsertNotiData}));
    auto seen = notes.seen();
    for (const auto& s : seen) EXPECT_TRUE(s.onMain) << s.name;
    EXPECT_EQ(seen[1].userInfo.get(infonotice::kNewSubTabTag).intValue(), 0);
    auto item = seen[2].userInfo.get(infonotice::kInsertNotiData).objectAs<CInfoNotiSummaryData>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_notiObj()->szCreateor(), "Li Lei");
    EXPECT_EQ(item->m_notiObj()->szSummy(), "content 1");
    EXPECT_EQ(item->m_szMessageId(), textOf(guidOf(501)));
    EXPECT_TRUE(manager->isHasNewTagFor(kInfoContentNoti));

    notes.clear();
    ASSERT_TRUE(deliver(pushed(1, 2, std::nullopt), 1));
    settle();
    EXPECT_EQ(notes.names(), (std::vector<std::string>{infonotice::kInsertNotiData}));

    // The same notice pushed again: already cached, nothing happens.
    notes.clear();
    // Called directly with settle instead of deliver, because deliver would wait for a
    // notification that never comes.
    bool sound = false;
    engine->NewMessageDeliverCategoryOpeateion(pushed(1, 2, std::nullopt), &sound);
    settle();
    EXPECT_TRUE(notes.names().empty());
}

// A file push marks the sub-tab with 1, and its creator is empty when there is no sender
// parameter. The path is the URL's file name under the enterprise download folder: f7.pdf for n =
// 7.
TEST_F(CInfoMsgManagerTest, APushedFileWithoutSenderHasAnEmptyCreatorAndItsPath) {
    CInfoMsgManager::initInfoMsgManager();
    ASSERT_TRUE(deliver(pushed(2, 7, std::nullopt), 3));
    settle();
    auto seen = notes.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].userInfo.get(infonotice::kNewSubTabTag).intValue(), 1);
    auto item = seen[2].userInfo.get(infonotice::kInsertFileData).objectAs<CInfoFileSummaryData>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_fileObj()->szCreateor(), "");
    EXPECT_EQ(item->m_szPath(), entFolder() + "/download/f7.pdf");
}

// Push types 0, 3, 15 and 50, and a notice whose parent id is default-constructed, produce no
// notification. The notice store also stays empty.
TEST_F(CInfoMsgManagerTest, OtherPushTypesAndMessagesWithoutIdAreIgnored) {
    auto manager = CInfoMsgManager::initInfoMsgManager();
    for (int32_t type : {0, 3, 15, 50}) manager->NewMessageObj(pushed(type, 1, std::nullopt));
    auto noId = pushed(1, 2, std::nullopt);
    noId->setParentmessageid(_GUID{});
    manager->NewMessageObj(noId);
    settle();
    EXPECT_TRUE(notes.names().empty());
    // Answer collects the async callback's arguments; get<1> is the second one, here whether the
    // notice content is empty.
    Answer<bool, bool> empty;
    CInfoLocalDataManager::initWithDataOperationManagerDelegate({})->isContentEmpty(
        kInfoContentNoti, empty.block());
    ASSERT_TRUE(empty.wait());
    EXPECT_TRUE(empty.get<1>());
}

// Add-tab is posted when the first kind gains a tag. Delete-tab is posted only when the last tag
// is cleared, so clearing one of two tags posts nothing.
TEST_F(CInfoMsgManagerTest, TheTabMarkerGoesWithTheLastTag) {
    auto manager = CInfoMsgManager::initInfoMsgManager();
    manager->setNewTag(true, kInfoContentNoti);
    manager->setNewTag(true, kInfoContentFile);
    manager->setNewTag(false, kInfoContentNoti);
    EXPECT_EQ(notes.names(), (std::vector<std::string>{infonotice::kAddNewTabTag}));
    manager->setNewTag(false, kInfoContentFile);
    EXPECT_EQ(notes.names(),
              (std::vector<std::string>{infonotice::kAddNewTabTag, infonotice::kDelNewTabTag}));
    EXPECT_FALSE(manager->isHasNewTag());

    // A tag that survived a restart is announced at the start.
    manager->setNewTag(true, kInfoContentFile);
    // The file tag set above is persisted, so the next init announces it with add-tab.
    CInfoMsgManager::releaseInfoMsgManager();
    notes.clear();
    CInfoMsgManager::initInfoMsgManager();
    EXPECT_EQ(notes.names(), (std::vector<std::string>{infonotice::kAddNewTabTag}));
}

// Deleting a download clears the file's collected mark and posts the collect-state update on the
// main thread. The mark is first set through the local store using the file's parent id,
// guidOf(3).
TEST_F(CInfoMsgManagerTest, ADeletedDownloadClearsMarksAndTellsTheFavourites) {
    CInfoMsgManager::initInfoMsgManager();
    ASSERT_TRUE(deliver(pushed(2, 3, std::nullopt), 3));
    settle();
    auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    Answer<bool> marked;
    store->updateCollectState(true, guidOf(3), kInfoContentFile, marked.block());
    ASSERT_TRUE(marked.wait() && marked.get<0>());
    notes.clear();
    // The delete notice carries only the URL, so the manager has to match it to the f3.pdf file
    // pushed above.
    NotificationCenter::defaultCenter().postNotificationName(
        infonotice::kDownloadDelFile, nullptr,
        Dictionary{{infonotice::kDownloadFileUrlKey, Value(std::string("http://h/files/f3.pdf"))}});
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return notes.count() >= 1; }, 600));
    EXPECT_EQ(notes.names(), (std::vector<std::string>{infonotice::kFileCollectStateUpdate}));
    EXPECT_TRUE(notes.seen()[0].onMain);
    Answer<bool, CInfoFileList> files;
    store->getInfoFileListAsyncComplete(files.block());
    ASSERT_TRUE(files.wait());
    ASSERT_EQ(files.get<1>().size(), 1u);
    EXPECT_FALSE(files.get<1>()[0]->m_bCollected());
}

}  // namespace
