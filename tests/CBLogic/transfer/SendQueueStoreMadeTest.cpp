// A queue store that is not there and cannot be made in the enterprise's folder (the folder
// was never made, as when the bundle lacks the templates it is made from, or a file stands
// where it should be) is told apart from one under another key: the load says it was not
// made, the queue does not start, nothing is queued into it, and nothing is written where
// the folder should be.

#include <gtest/gtest.h>

#include <fstream>

#include "SendQueueTestSupport.h"

namespace {

using namespace sqtest;

class SendQueueStoreMadeTest : public SendQueueTest {};

TEST_F(SendQueueStoreMadeTest, AStoreThatCannotBeMadeIsNotTakenForOneUnderAnotherKey) {
    // An enterprise of this user whose folder the login never made.
    constexpr int32_t kUnmadeEnt = kEnt + 1;
    const std::string folder = mgrtest::entFolder(kUnmadeEnt);
    struct Case {
        const char* what;
        bool fileInItsPlace;
    };
    for (const Case& c :
         {Case{"no folder", false}, Case{"a file where the folder should be", true}}) {
        SCOPED_TRACE(c.what);
        CSendQueueManager::releaseSendQueueManager();
        FileManager::removeItem(folder);
        if (c.fileInItsPlace) std::ofstream(folder) << "not a folder";
        CContext::GetContext()->setM_nEnterprisenumber(kUnmadeEnt);
        auto manager = start();
        EXPECT_EQ(manager->storeState(), CSendQueueStoreState::NotMade);
        EXPECT_TRUE(manager->isStoreUnreadable());
        EXPECT_FALSE(manager->isRunning());
        Submission submission(1, 2);
        submission.record({{"tag", "unmade"}});
        EXPECT_FALSE(manager->addSendItem(submission.message()));
        EXPECT_TRUE(listOf(*manager).empty());
        EXPECT_EQ(FileManager::isDirectory(folder), false);
        EXPECT_EQ(FileManager::fileExists(folder), c.fileInItsPlace);
    }
    FileManager::removeItem(folder);
}

}  // namespace
