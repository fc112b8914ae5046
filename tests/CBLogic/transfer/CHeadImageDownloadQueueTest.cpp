// The named head-image queues: images read from their folders into a memory cache of 20 that
// empties whole, memory warnings, downloads from the loopback HTTP peer over real TCP started
// once however often asked, the result notification, and the cache used from many threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "CDispatchHelpers.h"
#include "CGContext.h"
#include "CHeadImageCache.h"
#include "CHeadImageDownloadQueue.h"
#include "CRequestChannelPoolShell.h"
#include "Clock.h"
#include "FileManager.h"
#include "HttpPeer.h"
#include "NotificationCenter.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "UIApplication.h"
#include "UIImage.h"

namespace fs = std::filesystem;

namespace {

// Draws a bitmap 4 pixels high and of the given width in one colour, then encodes it as PNG, so a
// test can tell which file an image came from by its width alone.
Data pngOfWidth(int width) {
    auto context = CGContext::createBitmap(CGSizeMake(width, 4), true, 1);
    context->setRGBFillColor(0.9, 0.3, 0.1, 1);
    context->fillRect(CGRectMake(0, 0, width, 4));
    return UIImagePNGRepresentation(*UIImage::imageWithCGImage(context->makeImage()));
}

// An assertion failure here returns from this helper only, so the calling test carries on and its
// later checks may fail as well.
void writeBytes(const fs::path& path, const Data& bytes) {
    ASSERT_TRUE(FileManager::writeFile(bytes, path.string(), false)) << path;
}

// The result notifications heard: their user information.
class ResultListener {
public:
    // The handler captures this, so the observer has to be removed before the listener is
    // destroyed, which the destructor does. The mutex is there because a post can reach the
    // handler from a thread other than the test's.
    ResultListener() {
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification& n) {
                std::lock_guard lock(m_mutex);
                m_heard.push_back(n.userInfo);
            },
            CHeadImageDownloadQueueInternal::kResultNotification);
    }
    ~ResultListener() { NotificationCenter::defaultCenter().removeObserver(this); }
    // Returns a copy taken under the lock, so a caller can index it while new notifications keep
    // arriving.
    std::vector<Dictionary> heard() const {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }
    // Runs the main loop until at least count results have been heard or the limit of 10 passes.
    // It returns false on timeout, and callers turn that into a failed assertion.
    bool waitFor(size_t count) {
        return RunLoop::main().runUntil([&] { return heard().size() >= count; }, 10);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Dictionary> m_heard;
};

std::string textOf(const Dictionary& info, const char* key) {
    const Value* v = info.find(key);
    return v ? v->stringValue() : "<none>";
}

// Each test gets a fresh channel pool, request loop and queue registry, with the default queue
// storing into documents/heads. The destructor undoes these steps in reverse order.
class HeadImageQueueTest : public ::testing::Test {
protected:
    HeadImageQueueTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        CHeadImageDownloadQueue::initHeadImageDownloadQueue();
        // Setting the store path creates the folder, which the first test checks before it writes
        // any file there.
        CHeadImageDownloadQueue::setLocalStorePath(folder.string());
    }
    ~HeadImageQueueTest() override {
        // The queue is released first. Releasing the peer's stalls next lets a download held
        // mid-body finish before its run loop is stopped.
        CHeadImageDownloadQueue::releaseHeadImageDownloadQueue();
        peer.releaseStalls();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
    }

    // A URL whose image is only ever read from the folder: nothing listens on port 1.
    static std::string offline(int i) {
        // The last path component names the file the queue looks for, so offline(3) maps to
        // folder/p3.png.
        return "http://127.0.0.1:1/portraits/p" + std::to_string(i) + ".png";
    }
    // Puts the images of these URLs in the folder.
    void onDisk(int from, int to) {
        // Image i gets width i + 1. For example, p0.png is 1 wide and p20.png is 21 wide, and the
        // tests compare this against size().width.
        for (int i = from; i < to; ++i)
            writeBytes(folder / ("p" + std::to_string(i) + ".png"), pngOfWidth(i + 1));
    }
    // Removes the files of the folder behind the queue's back, so that only cached images
    // still answer.
    void removeFiles() {
        // The folder itself stays, so the queue can still read and write there.
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    }
    // The URLs of [from, to) whose images the queue still answers.
    std::vector<int> answered(int from, int to) {
        // With the files removed, a non-null answer from the checking call can only come from the
        // memory cache.
        std::vector<int> found;
        for (int i = from; i < to; ++i)
            if (CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(i)))
                found.push_back(i);
        return found;
    }

    // Members are built in declaration order. So folder is computed after documents exists, and
    // the listener is registered before the constructor body starts the queues.
    ManualClockScope clock;
    HttpPeer peer;
    TempDir documents;
    fs::path folder = documents / "heads";
    ResultListener listener;
};

TEST_F(HeadImageQueueTest, ImagesOnDiskAreReadAndTheFullCacheIsEmptiedWhole) {
    ASSERT_TRUE(fs::is_directory(folder));
    // Worked case: p0 to p19 fill the cache of 20. Asking for p20 finds it full, so the cache is
    // emptied whole and then p20 is stored, which leaves index 20 as the only one that still
    // answers.
    onDisk(0, 21);
    for (int i = 0; i < 21; ++i) {
        auto image =
            CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(offline(i));
        ASSERT_NE(image, nullptr) << i;
        EXPECT_EQ(image->size().width, i + 1);
        // The image keeps the path of the file it was read from.
        EXPECT_EQ(image->filePath(), (folder / ("p" + std::to_string(i) + ".png")).string());
    }
    removeFiles();
    // The 21st found the cache full: it holds that one image only.
    EXPECT_EQ(answered(0, 21), std::vector<int>{20});
    // A cached image is the same object every time.
    EXPECT_EQ(
        CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(20)),
        CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(offline(20)));
    // No request reached the loopback peer while all these images were read.
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(HeadImageQueueTest, AMemoryWarningEmptiesTheCacheOnTheMainThread) {
    onDisk(0, 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(i)),
                  nullptr);
    removeFiles();
    ASSERT_EQ(answered(0, 3), (std::vector<int>{0, 1, 2}));

    // Posted off the main thread, the warning is handled when the main queue runs.
    dispatchGroupWaitAll({[] {
        NotificationCenter::defaultCenter().postNotificationName(
            UIApplicationDidReceiveMemoryWarningNotification);
    }});
    // The post has run on another thread, but its handler waits in the main queue, so all three
    // images are still cached here.
    EXPECT_EQ(answered(0, 3).size(), 3u);
    // Running the pending main-queue work lets the handler empty the cache.
    RunLoop::main().runPending();
    EXPECT_EQ(answered(0, 3), std::vector<int>{});

    onDisk(0, 1);
    ASSERT_NE(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(0)), nullptr);
    removeFiles();
    // On the main thread the warning is handled at once, without running the loop.
    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(answered(0, 1), std::vector<int>{});
}

TEST_F(HeadImageQueueTest, AnImageNotOnDiskIsDownloadedOnceAndAnnounced) {
    const Data png = pngOfWidth(9);
    // The reply stops after half of the PNG, which keeps the download in flight while the test
    // asks for the same URL again.
    peer.script("GET", "/portraits/new.png",
                HttpReply::ok(png).stallAfterBody(static_cast<uint64_t>(png.size() / 2)));
    const std::string url = peer.baseURL() + "/portraits/new.png";
    // Nothing has been downloaded yet, so the lookup gives an empty path.
    EXPECT_EQ(CHeadImageDownloadQueue::isHeadImageExist(url), "");
    EXPECT_EQ(CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(url),
              nullptr);
    // Once the peer has stalled, the request is known to be in flight. The repeated ask below must
    // join it rather than start another, which the request count of 1 confirms.
    ASSERT_TRUE(peer.waitForStalls(1));
    EXPECT_EQ(CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(url),
              nullptr);
    // While the download runs, the plain check also finds nothing.
    EXPECT_EQ(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(url), nullptr);
    peer.releaseStalls();
    ASSERT_TRUE(listener.waitFor(1));
    const Dictionary result = listener.heard()[0];
    // The notification carries exactly three entries: the result "1", the URL, and the path of the
    // saved file, which is named after the URL's last path component.
    EXPECT_EQ(result.size(), 3u);
    EXPECT_EQ(textOf(result, CHeadImageDownloadQueueInternal::kResultKey), "1");
    EXPECT_EQ(textOf(result, CHeadImageDownloadQueueInternal::kURLKey), url);
    EXPECT_EQ(textOf(result, CHeadImageDownloadQueueInternal::kPathKey),
              (folder / "new.png").string());
    EXPECT_EQ(peer.requestCount(), 1u);
    EXPECT_EQ(CHeadImageDownloadQueue::isHeadImageExist(url), (folder / "new.png").string());
    auto image = CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(url);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().width, 9);
}

TEST_F(HeadImageQueueTest, BadFilesAndURLsGiveNothingAndAreNotCached) {
    // Seven ASCII bytes that are not an image.
    writeBytes(folder / "p0.png", Data{'n', 'o', 't', ' ', 'p', 'n', 'g'});
    EXPECT_EQ(CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(offline(0)),
              nullptr);
    // Setting the cache from the unreadable file also gives null and stores nothing.
    EXPECT_EQ(CHeadImageDownloadQueue::setCacheWithHeadImageURLAndHeadImagePath(
                  offline(0), (folder / "p0.png").string()),
              nullptr);
    // Once the file is a picture it is read: the failure was not kept.
    onDisk(0, 1);
    EXPECT_NE(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(0)), nullptr);

    // URLs that name no file in the folder are never looked up, fetched or deleted.
    fs::create_directories(folder / "sub");
    // Empty, bare host, trailing slash, ".." and "." name no file. Each is answered with nothing,
    // and deleting it must touch neither p0.png nor the subfolder.
    for (const std::string& url : {std::string(""), peer.baseURL(), peer.baseURL() + "/",
                                   peer.baseURL() + "/portraits/..", peer.baseURL() + "/."}) {
        EXPECT_EQ(CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(url),
                  nullptr)
            << url;
        EXPECT_EQ(CHeadImageDownloadQueue::isHeadImageExist(url), "") << url;
        CHeadImageDownloadQueue::deleteHeadImage(url);
    }
    EXPECT_TRUE(fs::exists(folder / "p0.png"));
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    EXPECT_EQ(peer.requestCount(), 0u);

    // The same path with a query names another file, which is not there.
    EXPECT_EQ(CHeadImageDownloadQueue::isHeadImageExist(offline(0) + "?size=small"), "");
    // A fragment is dropped before the file is named, so this still finds p0.png.
    EXPECT_EQ(CHeadImageDownloadQueue::isHeadImageExist(offline(0) + "#top"),
              (folder / "p0.png").string());
}

// A non-empty query adds an underscore and a hex suffix before the last extension, or at the end
// when there is none. A fragment or an empty query leaves the name as it is, and a URL with no
// usable last component gives an empty name. The same query gives the same suffix for p.png and
// face, while another query gives another suffix.
TEST(HeadImageFileName, AQueryNamesAnotherFileAndAFragmentDoesNot) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h/portraits/p.png", "p.png"},
        {"http://h/portraits/p.png#top", "p.png"},
        {"http://h/portraits/p.png?", "p.png"},
        {"http://h/portraits/p.png?v=2", "p_5e1f15b6b06c4b6c.png"},
        {"http://h/portraits/p.png?v=2#top", "p_5e1f15b6b06c4b6c.png"},
        {"http://h/portraits/p.png?v=3", "p_30f4134c5cdecb83.png"},
        {"http://h/portraits/face?v=2", "face_5e1f15b6b06c4b6c"},
        {"http://h/portraits/.face?v=2", ".face_5e1f15b6b06c4b6c"},
        {"http://h/portraits/a.b.jpg?size=small", "a.b_8faeec2fa31f3411.jpg"},
        {"http://h/portraits/?v=2", ""},
        {"http://h/portraits/..?v=2", ""},
        {"http://h?v=2", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CHeadImageCache::fileNameOfURL(c.url), c.name) << c.url;
}

// A portrait published again under a new query is fetched again and kept beside the old one;
// each URL answers its own picture.
TEST_F(HeadImageQueueTest, APortraitRepublishedUnderANewQueryIsFetchedAgain) {
    const std::string url = peer.baseURL() + "/portraits/face.png";
    // The two replies are served in order, the first a PNG 5 wide and the second 7 wide, so the
    // width tells which request each image came from.
    peer.script("GET", "/portraits/face.png",
                std::vector<HttpReply>{HttpReply::ok(pngOfWidth(5)), HttpReply::ok(pngOfWidth(7))});
    EXPECT_EQ(CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(url),
              nullptr);
    ASSERT_TRUE(listener.waitFor(1));

    // The added query makes a different file name, so nothing is found on disk and a second
    // download starts.
    EXPECT_EQ(
        CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(url + "?v=2"),
        nullptr);
    ASSERT_TRUE(listener.waitFor(2));
    EXPECT_EQ(peer.requestCount(), 2u);

    // Both now answer from the folder or the cache, without a third request.
    auto first = CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(url);
    auto second =
        CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(url + "?v=2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->size().width, 5);
    EXPECT_EQ(second->size().width, 7);
    EXPECT_NE(first->filePath(), second->filePath());
    EXPECT_EQ(peer.requestCount(), 2u);
}

// The cache is emptied when it is full and another image is read, also when that read fails.
TEST_F(HeadImageQueueTest, AFullCacheIsEmptiedEvenWhenTheNextReadFails) {
    // Twenty images fill the cache exactly.
    onDisk(0, 20);
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(i)),
                  nullptr);
    // The 21st file is not a PNG. The failed read still empties the full cache, so once the files
    // are gone nothing answers.
    writeBytes(folder / "p20.png", Data{'n', 'o', 't', ' ', 'p', 'n', 'g'});
    EXPECT_EQ(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(20)),
              nullptr);
    removeFiles();
    EXPECT_EQ(answered(0, 21), std::vector<int>{});
}

TEST_F(HeadImageQueueTest, DeletingRemovesFilesAndCachedImages) {
    onDisk(0, 3);
    // A one-byte dot-file that the deletions below leave in place.
    writeBytes(folder / ".DS_Store", Data{0});
    for (int i = 0; i < 3; ++i)
        CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(i));
    // Deleting one URL removes its file and its cached image. The other two still answer.
    CHeadImageDownloadQueue::deleteHeadImage(offline(1));
    EXPECT_FALSE(fs::exists(folder / "p1.png"));
    EXPECT_EQ(answered(0, 3), (std::vector<int>{0, 2}));

    // Removes the image files and empties the cache, yet the dot-file survives.
    CHeadImageDownloadQueue::deleteAllHeadImage();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{".DS_Store"});
    EXPECT_EQ(answered(0, 3), std::vector<int>{});

    // A set cache entry answers until it is deleted, wherever its file was.
    const fs::path elsewhere = documents / "elsewhere.png";
    writeBytes(elsewhere, pngOfWidth(2));
    // A cache entry set from a file outside the queue's folder.
    auto image = CHeadImageDownloadQueue::setCacheWithHeadImageURLAndHeadImagePath(
        offline(5), elsewhere.string());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->filePath(), elsewhere.string());
    EXPECT_EQ(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(5)), image);
    // clearAll drops even an entry that was set this way.
    CHeadImageDownloadQueue::clearAll();
    EXPECT_EQ(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(5)), nullptr);
}

TEST_F(HeadImageQueueTest, TheRegistryKeepsOneQueueANameWithItsOwnFolder) {
    // The registry hands out one queue per name. The fixture's setLocalStorePath went to the queue
    // under this default name.
    auto defaultQueue =
        CHeadImageDownloadQueue::getInternalForKey("HeadImageDownQueueDefaultQueue");
    EXPECT_EQ(defaultQueue->localPath(), folder.string());
    auto contacts = CHeadImageDownloadQueue::getInternalForKey("contacts");
    EXPECT_NE(contacts, defaultQueue);
    EXPECT_EQ(CHeadImageDownloadQueue::getInternalForKey("contacts"), contacts);

    // The folder is made, but not its parents.
    CHeadImageDownloadQueue::setLocalStorePathForKey((documents / "contacts").string(), "contacts");
    EXPECT_TRUE(fs::is_directory(documents / "contacts"));
    // a/b has a missing parent, so neither directory is made.
    CHeadImageDownloadQueue::setLocalStorePathForKey((documents / "a" / "b").string(), "deep");
    EXPECT_FALSE(fs::exists(documents / "a"));

    onDisk(0, 1);
    writeBytes(documents / "contacts" / "p1.png", pngOfWidth(3));
    // Each named queue looks only in its own folder: p0.png lies in heads, not in contacts.
    EXPECT_EQ(CHeadImageDownloadQueue::isHeadImageExistForKey(offline(0), "contacts"), "");
    EXPECT_EQ(CHeadImageDownloadQueue::isHeadImageExistForKey(offline(1), "contacts"),
              (documents / "contacts" / "p1.png").string());
    EXPECT_NE(CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURLForKey(offline(1),
                                                                                    "contacts"),
              nullptr);

    // Removes the image files in the folder of every named queue.
    CHeadImageDownloadQueue::deleteAllQueueHeadImageCache();
    EXPECT_FALSE(fs::exists(folder / "p0.png"));
    EXPECT_FALSE(fs::exists(documents / "contacts" / "p1.png"));

    // Released, the registry starts again with fresh queues.
    CHeadImageDownloadQueue::releaseHeadImageDownloadQueue();
    CHeadImageDownloadQueue::initHeadImageDownloadQueue();
    EXPECT_NE(CHeadImageDownloadQueue::getInternalForKey("contacts"), contacts);
    // After init the default queue has no store path until one is set again. The fixture's
    // destructor releases the registry once more.
    EXPECT_EQ(CHeadImageDownloadQueue::getInternalForKey(CHeadImageDownloadQueue::kDefaultQueue)
                  ->localPath(),
              "");
}

TEST_F(HeadImageQueueTest, ClearingAllStopsDownloadsSilently) {
    peer.script("GET", "/portraits/slow.png",
                HttpReply::ok(std::string_view("0123456789")).stallAfterBody(2));
    const std::string url = peer.baseURL() + "/portraits/slow.png";
    // The first ask comes before "other" has a folder. After the folder is set, the second ask
    // leads to a download that stalls after two of its ten body bytes.
    CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURLForKey(url, "other");
    CHeadImageDownloadQueue::setLocalStorePathForKey((documents / "other").string(), "other");
    CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURLForKey(url, "other");
    ASSERT_TRUE(peer.waitForStalls(1));
    // Clearing every queue forgets the in-flight URL. When the peer then finishes, no result is
    // announced and no file is written.
    CHeadImageDownloadQueue::clearAllQueueAll();
    EXPECT_FALSE(
        CHeadImageDownloadQueue::getInternalForKey("other")->sdm()->isContainDownloadURL(url));
    peer.releaseStalls();
    EXPECT_TRUE(listener.heard().empty());
    EXPECT_FALSE(fs::exists(documents / "other" / "slow.png"));
}

TEST_F(HeadImageQueueTest, TheCacheServesManyThreadsAtOnce) {
    // Thirty images stay on disk the whole time, so every ask finds one, either from memory or by
    // reading its file.
    onDisk(0, 30);
    std::atomic<int> found{0};
    std::vector<DispatchBlock> askers;
    for (int t = 0; t < 6; ++t)
        askers.push_back([t, &found] {
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < 30; ++i) {
                    // Since 7 and 30 share no factor, each thread visits all 30 URLs in every
                    // round, each in its own order. For example, thread 2 starts with 2, 9, 16.
                    const int n = (i * 7 + t) % 30;
                    if (CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(
                            offline(n)))
                        ++found;
                    // Each worker posts a memory warning for the three URLs whose last digit
                    // equals its number, so the cache is emptied on the main thread while other
                    // threads read it.
                    if (n % 10 == t)
                        NotificationCenter::defaultCenter().postNotificationName(
                            UIApplicationDidReceiveMemoryWarningNotification);
                }
        });
    // The main thread takes part too.
    askers.push_back([] {
        // Runs on the main thread, where the warnings are handled too.
        dispatchMainQueueSync([] {
            for (int i = 0; i < 30; ++i)
                CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(offline(i));
        });
    });
    // The group is waited on from a global queue because waiting on the main thread would block
    // the loop that the main-thread block and the warnings need.
    dispatchGlobalQueueAsync([askers] { dispatchGroupWaitAll(askers); });
    // 6 threads × 3 rounds × 30 URLs give 540 non-null answers.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return found.load() == 6 * 3 * 30; }, 30));
    // Lets warnings still queued on the main thread run before teardown.
    RunLoop::main().runPending();
    EXPECT_EQ(peer.requestCount(), 0u);
}

}  // namespace
