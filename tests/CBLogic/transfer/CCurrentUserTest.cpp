// The current user's head image against the loopback HTTP peer over real TCP: the file found
// at once, fetched when missing, the notification naming only a file that is there, the
// default picture, a local picture copied in, and the user the form expressions ask for.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "CContext.h"
#include "CCurrentUser.h"
#include "CGContext.h"
#include "CRequestChannelPoolShell.h"
#include "Clock.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "HttpPeer.h"
#include "NotificationCenter.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "UIImage.h"

namespace fs = std::filesystem;

namespace {

// A picture of the size as PNG or JPEG bytes.
Data pictureBytes(int width, int height, bool jpeg = false) {
    // The whole bitmap is filled with one colour, so the encoded bytes decode back to a picture of
    // exactly width × height; the tests check only those sizes, never the pixels.
    auto context = CGContext::createBitmap(CGSizeMake(width, height), true, 1);
    context->setRGBFillColor(0.2, 0.5, 0.8, 1);
    context->fillRect(CGRectMake(0, 0, width, height));
    auto image = UIImage::imageWithCGImage(context->makeImage());
    // JPEG at quality 0.8 or PNG; the same helper makes both the files put on disk and the bodies
    // the peer serves.
    return jpeg ? UIImageJPEGRepresentation(*image, 0.8) : UIImagePNGRepresentation(*image);
}

void writeBytes(const fs::path& path, const Data& bytes) {
    // ASSERT_TRUE in a void helper only returns from the helper: a failed write marks the test
    // failed, but the calling test carries on.
    ASSERT_TRUE(FileManager::writeFile(bytes, path.string(), false)) << path;
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // A folder that does not exist gives an empty list rather than an exception, so tests can
    // check that nothing was created.
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets the result be compared directly with an
    // expected vector.
    std::sort(names.begin(), names.end());
    return names;
}

// The user object as the login makes it; its values are set from the downloader's thread too.
class TestUser : public CCurrentUserBaseAttributeDelegate {
public:
    // Every accessor goes through the one mutex, because the head image path can be set on the
    // downloader's thread while the test reads it.
    std::string userNumber() const override { return get(m_number); }
    void setUserNumber(const std::string& v) override { set(m_number, v); }
    std::string userName() const override { return get(m_name); }
    void setUserName(const std::string& v) override { set(m_name, v); }
    std::string headImagePath() const override { return get(m_path); }
    void setHeadImagePath(const std::string& v) override { set(m_path, v); }
    std::string headImageURL() const override { return get(m_url); }
    void setHeadImageURL(const std::string& v) override { set(m_url, v); }
    // Always the same pointer, so the tests recognise the default picture by identity with
    // defaultPicture.
    std::shared_ptr<UIImage> defaultHeadImage() const override { return defaultPicture; }
    // The global context carries the user path set by the fixture, and the head image folder lies
    // under that path.
    std::shared_ptr<CContext> context() const override { return CContext::GetContext(); }

    // An undrawn 3×3 bitmap: its content never matters, only that this exact object comes back.
    std::shared_ptr<UIImage> defaultPicture =
        UIImage::imageWithCGImage(CGContext::createBitmap(CGSizeMake(3, 3), true, 1)->makeImage());

private:
    std::string get(const std::string& field) const {
        // The copy is made while the lock is held, so a reader never sees a string half-assigned
        // by another thread.
        std::lock_guard lock(m_mutex);
        return field;
    }
    void set(std::string& field, const std::string& value) {
        std::lock_guard lock(m_mutex);
        field = value;
    }
    mutable std::mutex m_mutex;
    // The number 1001 matches the last part of the fixture's userPath; path and URL start empty.
    std::string m_number = "1001", m_name = "张三", m_path, m_url;
};

// The head image notifications: the path each named, whether its file was there when it came
// and whether it came on the main thread.
class HeadImageListener {
public:
    // One record per notification, taken at delivery, so later changes on disk cannot alter what
    // it says.
    struct Heard {
        std::string path;
        bool fileThere;
        bool onMainThread;
    };
    HeadImageListener() {
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification& n) {
                // The path is read from userInfo under the notification's own name; a missing
                // entry is recorded as an empty path.
                const Value* v = n.userInfo.find(CCurrentUser::kHeadImageUpdateNotification);
                const std::string path = v ? v->stringValue() : "";
                std::lock_guard lock(m_mutex);
                // fs::exists is evaluated at delivery, which lets a test prove that a notification
                // never names a file that is not yet on disk.
                m_heard.push_back({path, fs::exists(path), isMainThread()});
            },
            CCurrentUser::kHeadImageUpdateNotification);
    }
    // Removed on destruction so the centre never calls into a listener that is gone.
    ~HeadImageListener() { NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<Heard> heard() const {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }
    // Pumps the main run loop, since main-thread deliveries only happen while it runs; false when
    // the count is not reached within the limit.
    bool waitFor(size_t count) {
        return RunLoop::main().runUntil([&] { return heard().size() >= count; }, 10);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Heard> m_heard;
};

class CurrentUserTest : public ::testing::Test {
protected:
    CurrentUserTest() {
        // A fresh context for each test, then the user path, which has to be set before any
        // CCurrentUser call looks for its folder.
        CContext::clearContext();
        CContext::GetContext()->setM_szUserpath(userPath.string());
        fs::create_directories(userPath);
        // The request pool and its run loop are up before any user is set, because setting one may
        // start a download at once.
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
    }
    ~CurrentUserTest() override {
        // The current user goes first so its download is cancelled before the peer and the pool
        // are torn down.
        CCurrentUser::releaseCurrentUser();
        // Held replies are let go before the request loop stops, so no connection stays open
        // mid-body.
        peer.releaseStalls();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
    }

    // Only the URL is set; the head image path stays empty until CCurrentUser fills it.
    std::shared_ptr<TestUser> userWithURL(const std::string& url) {
        auto user = std::make_shared<TestUser>();
        user->setHeadImageURL(url);
        return user;
    }
    ManualClockScope clock;
    HttpPeer peer;
    TempDir documents;
    // Declared after documents because members initialise in declaration order; folder, next,
    // depends on this one in turn.
    fs::path userPath = documents / "1001";
    fs::path folder = userPath / "CurrentUserHeadImage";
    // As the last member the listener is built before the fixture's constructor body and destroyed
    // first, after the destructor body has released the user.
    HeadImageListener listener;
};

TEST_F(CurrentUserTest, AHeadImageOnDiskIsAnnouncedAtOnce) {
    fs::create_directories(folder);
    writeBytes(folder / "a.jpg", pictureBytes(8, 6, true));
    auto user = userWithURL(peer.baseURL() + "/portraits/a.jpg");
    CCurrentUser::initCurrentUser(user);
    // Read straight after the call with no run loop pumped: a file already on disk has to be
    // announced synchronously.
    const auto heard = listener.heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].path, (folder / "a.jpg").string());
    EXPECT_TRUE(heard[0].onMainThread);
    EXPECT_EQ(user->headImagePath(), (folder / "a.jpg").string());
    EXPECT_EQ(CCurrentUser::currentUser(), user);
    // No request at all: a file whose name matches the URL's last part is taken as the head image.
    EXPECT_EQ(peer.requestCount(), 0u);
    auto image = CCurrentUser::currentUserHeadImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().width, 8);
    EXPECT_EQ(image->size().height, 6);
}

TEST_F(CurrentUserTest, AMissingHeadImageIsFetchedIntoAnEmptiedFolderAndAnnouncedWhenThere) {
    fs::create_directories(folder);
    writeBytes(folder / "old.png", pictureBytes(2, 2));
    const Data png = pictureBytes(10, 4);
    // The reply stalls after half the body, keeping the download in flight until releaseStalls.
    peer.script("GET", "/portraits/a.png",
                HttpReply::ok(png).stallAfterBody(static_cast<uint64_t>(png.size() / 2)));
    const std::string url = peer.baseURL() + "/portraits/a.png";
    auto user = userWithURL(url);
    CCurrentUser::initCurrentUser(user);
    // Right after the call the old picture is gone and no partial file shows in the folder, though
    // the download has already begun.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});
    ASSERT_TRUE(peer.waitForStalls(1));

    // Asked again while the file is on its way: nothing is announced that is not there yet,
    // and no second download starts.
    CCurrentUser::initCurrentUser(user);
    CCurrentUser::downloadCurrentUserHeadImage(url);
    // Any main-thread work queued by the two calls runs here, so an early announcement would be
    // caught.
    RunLoop::main().runPending();
    EXPECT_TRUE(listener.heard().empty());
    // With no file to show, the default picture stands in.
    EXPECT_EQ(CCurrentUser::currentUserHeadImage(), user->defaultPicture);

    peer.releaseStalls();
    ASSERT_TRUE(listener.waitFor(1));
    const auto heard = listener.heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].path, (folder / "a.png").string());
    // fileThere is true at delivery: the announcement came only once the whole file was on disk.
    EXPECT_TRUE(heard[0].fileThere);
    EXPECT_TRUE(heard[0].onMainThread);
    EXPECT_EQ(user->headImagePath(), (folder / "a.png").string());
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"a.png"});
    // One request in all: neither the second initCurrentUser nor the explicit download started
    // another.
    EXPECT_EQ(peer.requestCount(), 1u);
    auto image = CCurrentUser::currentUserHeadImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size().width, 10);
}

TEST_F(CurrentUserTest, AURLThatIsNotAWebAddressOnlySetsTheUser) {
    // Empty, relative and non-HTTP addresses, each set on a fresh user.
    for (const std::string url : {"", "portraits/a.jpg", "ftp://host/a.jpg"}) {
        auto user = userWithURL(url);
        CCurrentUser::initCurrentUser(user);
        EXPECT_EQ(CCurrentUser::currentUser(), user) << url;
        // Such a URL does not even create the head image folder.
        EXPECT_FALSE(fs::exists(folder)) << url;
        EXPECT_EQ(CCurrentUser::currentUserHeadImage(), user->defaultPicture) << url;
    }
    // A short pump gives any queued work its chance before the final checks.
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(peer.requestCount(), 0u);
    EXPECT_TRUE(listener.heard().empty());
}

TEST_F(CurrentUserTest, TheDefaultPictureStandsInForAHeadImageThatIsNotThere) {
    // Before any user is set both answers are null, not the default picture.
    EXPECT_EQ(CCurrentUser::currentUser(), nullptr);
    EXPECT_EQ(CCurrentUser::currentUserHeadImage(), nullptr);
    fs::create_directories(folder);
    // A .png that holds text, so that an unreadable file is shown to fall back to the default as
    // well.
    writeBytes(folder / "text.png",
               Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    writeBytes(folder / "real.png", pictureBytes(5, 5));
    struct Case {
        const char* name;
        std::string headImagePath;
        bool defaultPicture;
    };
    const Case cases[] = {
        {"no path", "", true},
        {"file missing", (folder / "gone.png").string(), true},
        {"not an image", (folder / "text.png").string(), true},
        {"a picture", (folder / "real.png").string(), false},
        // Only the name counts: the file is looked for in the head image folder.
        {"a picture named elsewhere", "/elsewhere/real.png", false},
    };
    auto user = userWithURL("");
    CCurrentUser::initCurrentUser(user);
    // The same user is reused and only its path changes, so each lookup reads the path afresh.
    for (const auto& c : cases) {
        user->setHeadImagePath(c.headImagePath);
        auto image = CCurrentUser::currentUserHeadImage();
        ASSERT_NE(image, nullptr) << c.name;
        // The default picture is recognised by pointer, as TestUser returns the same object each
        // time.
        EXPECT_EQ(image == user->defaultPicture, c.defaultPicture) << c.name;
    }
}

TEST_F(CurrentUserTest, ALocalPictureCopiedInIsTheOnlyFileAndIsAnnounced) {
    fs::create_directories(folder);
    writeBytes(folder / "a.jpg", pictureBytes(2, 2, true));
    // A leftover .tmp file beside the old picture; both have to go when a new picture is copied
    // in.
    writeBytes(folder / "b.jpg.tmp", Data{1, 2, 3});
    const fs::path picture = documents / "camera.png";
    writeBytes(picture, pictureBytes(7, 7));
    auto user = userWithURL("");
    CCurrentUser::initCurrentUser(user);

    CCurrentUser::copyAndCacheNewHeadImagePath(picture.string());
    // The folder is emptied first, then the copy keeps the source's file name.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"camera.png"});
    // No run loop is pumped before this check, so the announcement is synchronous.
    ASSERT_EQ(listener.heard().size(), 1u);
    EXPECT_EQ(listener.heard()[0].path, (folder / "camera.png").string());
    EXPECT_TRUE(listener.heard()[0].fileThere);
    EXPECT_EQ(user->headImagePath(), (folder / "camera.png").string());
    EXPECT_EQ(CCurrentUser::currentUserHeadImage()->size().width, 7);

    // The head image itself copied under a new name survives the emptying of its folder.
    CCurrentUser::copyAndCacheNewHeadImagePathWithNewFileName((folder / "camera.png").string(),
                                                              "me.png");
    // Only me.png remains, so camera.png itself went with the emptying while its picture lives on.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"me.png"});
    EXPECT_EQ(CCurrentUser::currentUserHeadImage()->size().width, 7);

    // A picture that cannot be read changes nothing.
    CCurrentUser::copyAndCacheNewHeadImagePath((documents / "missing.png").string());
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"me.png"});
    // Two notifications in all: the copy under a new name was announced, the failed copy was not.
    EXPECT_EQ(listener.heard().size(), 2u);
    EXPECT_EQ(user->headImagePath(), (folder / "me.png").string());
}

TEST_F(CurrentUserTest, AFailedDownloadAnnouncesNothingAndTheDefaultPictureStays) {
    // The first URL answers 404, the second 200 with a plain text body.
    peer.script("GET", "/portraits/missing.jpg", HttpReply::status(404));
    peer.script("GET", "/portraits/text.jpg", HttpReply::ok(std::string_view("no picture")));
    auto user = userWithURL(peer.baseURL() + "/portraits/missing.jpg");
    CCurrentUser::initCurrentUser(user);
    // Waiting for the 404 request makes sure the first download was tried before the URL is
    // replaced.
    ASSERT_TRUE(peer.waitForRequests(1));
    // A body that is no picture arrives as a file but reads as the default picture.
    CCurrentUser::downloadCurrentUserHeadImage(peer.baseURL() + "/portraits/text.jpg");
    // The new URL is stored on the user synchronously, before the fetch finishes.
    EXPECT_EQ(user->headImageURL(), peer.baseURL() + "/portraits/text.jpg");
    ASSERT_TRUE(listener.waitFor(1));
    // The first and only announcement names the text file, so the 404 announced nothing.
    EXPECT_EQ(listener.heard()[0].path, (folder / "text.jpg").string());
    EXPECT_EQ(CCurrentUser::currentUserHeadImage(), user->defaultPicture);
    // The text body is kept as a file; only reading it falls back to the default.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"text.jpg"});
}

TEST_F(CurrentUserTest, ANewHeadImageURLIsFetchedUnlessItsFileIsThere) {
    fs::create_directories(folder);
    writeBytes(folder / "here.png", pictureBytes(4, 4));
    peer.script("GET", "/portraits/new.png", HttpReply::ok(pictureBytes(6, 6)));
    auto user = userWithURL("");
    CCurrentUser::initCurrentUser(user);

    // here.png is on disk, so this URL needs no fetch and makes no announcement either.
    CCurrentUser::downloadCurrentUserHeadImage(peer.baseURL() + "/portraits/here.png");
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(peer.requestCount(), 0u);
    EXPECT_TRUE(listener.heard().empty());

    CCurrentUser::downloadCurrentUserHeadImage(peer.baseURL() + "/portraits/new.png");
    ASSERT_TRUE(listener.waitFor(1));
    // The fetched file replaces the old one; here.png is gone.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"new.png"});
    EXPECT_EQ(user->headImagePath(), (folder / "new.png").string());
    EXPECT_EQ(CCurrentUser::currentUserHeadImage()->size().width, 6);
}

// A new head-image URL that is not a web address is only noted on the user: nothing is fetched
// and the picture shown stays.
TEST_F(CurrentUserTest, ANewHeadImageURLThatIsNotAWebAddressIsOnlyNoted) {
    fs::create_directories(folder);
    writeBytes(folder / "here.png", pictureBytes(4, 4));
    auto user = userWithURL(peer.baseURL() + "/portraits/here.png");
    CCurrentUser::initCurrentUser(user);
    // The file on disk is announced once at init; the loop below must add nothing to that.
    ASSERT_TRUE(listener.waitFor(1));
    for (const std::string url : {"", "portraits/b.jpg", "ftp://host/b.jpg"}) {
        CCurrentUser::downloadCurrentUserHeadImage(url);
        // The URL is recorded whatever its form, even when empty.
        EXPECT_EQ(user->headImageURL(), url);
        EXPECT_EQ(user->headImagePath(), (folder / "here.png").string()) << url;
    }
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(peer.requestCount(), 0u);
    EXPECT_EQ(listener.heard().size(), 1u);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"here.png"});
    EXPECT_EQ(CCurrentUser::currentUserHeadImage()->size().width, 4);
}

TEST_F(CurrentUserTest, ReleasingTheUserCancelsItsDownloadSilently) {
    // Stalls after 3 of the 10 bytes.
    peer.script("GET", "/portraits/slow.png",
                HttpReply::ok(std::string_view("0123456789")).stallAfterBody(3));
    CCurrentUser::initCurrentUser(userWithURL(peer.baseURL() + "/portraits/slow.png"));
    ASSERT_TRUE(peer.waitForStalls(1));
    // Released while the body is still held.
    CCurrentUser::releaseCurrentUser();
    EXPECT_EQ(CCurrentUser::currentUser(), nullptr);
    peer.releaseStalls();
    RunLoop::main().runFor(0.2);
    // After the held bytes are let through, no notification comes and the file never appears.
    EXPECT_TRUE(listener.heard().empty());
    EXPECT_FALSE(fs::exists(folder / "slow.png"));
}

TEST_F(CurrentUserTest, ADownloadBegunForAnEarlierUserDoesNotBecomeTheNewUsersHeadImage) {
    peer.script("GET", "/portraits/old.png", HttpReply::ok(pictureBytes(3, 3)).stallAfterBody(10));
    CCurrentUser::initCurrentUser(userWithURL(peer.baseURL() + "/portraits/old.png"));
    ASSERT_TRUE(peer.waitForStalls(1));
    // new.png is put on disk while the first user's download is still held, so the next user's
    // init finds it at once.
    writeBytes(folder / "new.png", pictureBytes(6, 6));
    auto next = userWithURL(peer.baseURL() + "/portraits/new.png");
    CCurrentUser::initCurrentUser(next);
    // That single announcement is the next user's, made synchronously from the file on disk.
    ASSERT_EQ(listener.heard().size(), 1u);

    peer.releaseStalls();
    // The earlier download does complete to old.png; the point is that it is not taken up as the
    // head image.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return fs::exists(folder / "old.png"); }, 10));
    // A further pump for any announcement it might have queued.
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(listener.heard().size(), 1u);
    EXPECT_EQ(next->headImagePath(), (folder / "new.png").string());
    EXPECT_EQ(CCurrentUser::currentUserHeadImage()->size().width, 6);
}

}  // namespace
