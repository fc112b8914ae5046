// The names the download manager gives files on disk: the partial file of a URL and the
// finished file that a delete by URL removes are one name, and a URL that names no file inside
// the store folder deletes nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "CContext.h"
#include "CDownloadManager.h"
#include "CDownloadOperation.h"
#include "CFileHelper.h"
#include "Clock.h"
#include "FileManager.h"
#include "HostileNames.h"
#include "RunLoop.h"
#include "TestSupport.h"

namespace {

// Fixture that points the context at a user folder under a fresh temp directory with enterprise
// 10, creates that enterprise's download store and starts the shared download manager; the
// destructor undoes this in reverse order.
class DownloadFileNameTest : public ::testing::Test {
protected:
    DownloadFileNameTest() {
        // Clearing first makes the update start from empty fields rather than from whatever an
        // earlier test left.
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = user();
            f.m_szUserdefaulteppath = user() + "/ent/10";
            f.m_nEnterprisenumber = 10;
        });
        // The store folder must exist before the tests write finished files into it.
        FileManager::createDirectory(store(), true);
        CDownloadManager::initDownloadManager();
        manager = CDownloadManager::getDownloadManager();
    }
    ~DownloadFileNameTest() override {
        // Pending downloads are released while the manager is still registered, before the
        // singleton is torn down.
        if (manager) manager->releaseDownloads();
        manager.reset();
        CDownloadManager::releaseDownloadManager();
        CContext::releaseContext();
    }

    std::string user() const { return documents.str() + "/1001"; }
    std::string store() const { return user() + "/ent/10/download"; }

    // Blocks until the manager reports the delete done; the callback may run off this thread,
    // hence the atomic flag, and ASSERT fails the test if the run loop gives up after its limit of
    // 30.
    void deleteFinished(const std::vector<std::string>& urls) {
        std::atomic<bool> done{false};
        manager->deleteDownloadFinishedIndexWithURLs(
            urls, [&](const std::vector<std::string>&) { done = true; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 30));
    }

    TempDir documents;
    ManualClockScope clock;
    std::shared_ptr<CDownloadManager> manager;
};

TEST_F(DownloadFileNameTest, ThePartialAndTheFinishedFileOfAUrlShareOneName) {
    ASSERT_NE(manager, nullptr);
    // The URLs cover a query and fragment, a backslash and a percent escape.
    for (const std::string url : {"http://h/d/plain.txt", "http://h/d/report.pdf?v=2#top",
                                  "http://h/d/sub\\inner.txt", "http://h/d/a%20b.doc"}) {
        const std::string partial = CDownloadOperation::temporaryPath(store(), url);
        ASSERT_FALSE(partial.empty()) << url;
        // The manager renames the partial file by dropping its last extension.
        const std::string finished = partial.substr(0, partial.find_last_of('.'));
        EXPECT_EQ(std::filesystem::path(finished).parent_path(), store()) << url;
        std::ofstream(finished) << "done";
        deleteFinished({url});
        EXPECT_FALSE(FileManager::fileExists(finished)) << url;
    }
}

TEST_F(DownloadFileNameTest, AUrlThatNamesNoFileInTheStoreDeletesNothing) {
    ASSERT_NE(manager, nullptr);
    const auto touch = [](const std::string& path) { std::ofstream(path) << "kept"; };
    touch(store() + "/keep.txt");
    touch(user() + "/ent/10/other.db");
    touch(user() + "/secret.txt");
    // Snapshot of every file under the documents folder, compared after the deletes.
    const auto before = hostile::tree(documents.str());

    std::vector<std::string> urls;
    // Each hostile name is tried both as a bare URL and after an http prefix.
    for (const auto& name : hostile::names(user() + "/secret.txt")) {
        urls.push_back(name);
        urls.push_back("http://h/d/" + name);
    }
    for (const auto& url : urls) {
        const std::string partial = CDownloadOperation::temporaryPath(store(), url);
        if (!partial.empty()) {
            EXPECT_EQ(std::filesystem::path(partial).parent_path(), store()) << url;
        }
        // temporaryPath is empty exactly when localFileName finds no file name in the URL.
        EXPECT_EQ(partial.empty(), !CFileHelper::localFileName(url, CServerNameKind::kURL)) << url;
    }
    deleteFinished(urls);
    // An unchanged tree means neither keep.txt nor any file outside the store was removed.
    EXPECT_EQ(hostile::tree(documents.str()), before);
}

}  // namespace
