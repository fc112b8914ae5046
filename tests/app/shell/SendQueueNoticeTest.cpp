// What the login tells the person of a queue store it cannot use, for a store that could not
// be made: that it could not be made and why, never that it may be under another key. The
// bundle of the tests is whole, so the cause told is the file that cannot be made.

#include <gtest/gtest.h>

#include <string>

#include "CBundleResource.h"
#include "CContext.h"
#include "CLoginViewController.h"
#include "CSendQueueManager.h"
#include "Clock.h"
#include "FileManager.h"
#include "RunLoop.h"

namespace {

TEST(SendQueueNoticeTest, AStoreThatCannotBeMadeIsToldSoAndNotBlamedOnTheKey) {
    ManualClockScope clock;
    ASSERT_TRUE(CBundleResource::missingRequiredFiles().empty());
    // A user whose enterprise has no folder: the login's store cannot be made.
    const std::string user = FileManager::documentsDirectory() + "/send-queue-notice";
    FileManager::removeItem(user);
    ASSERT_TRUE(FileManager::createDirectory(user, true));
    CContext::clearContext();
    CContext::GetContext()->update([&](CContextFields& f) {
        f.m_szUserpath = user;
        f.m_nEnterprisenumber = 1007607;
        f.m_bIsoffline = true;
    });
    CSendQueueManager::initSendQueueManager();
    ASSERT_TRUE(CSendQueueManager::getSendQueueManager()->isStoreUnreadable());
    const auto notice = CLoginViewController::takeSendQueueNotice();
    CSendQueueManager::releaseSendQueueManager();
    CContext::releaseContext();
    RunLoop::main().runPending();
    FileManager::removeItem(user);

    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice,
              "发送队列无法建立：本地无法创建它的数据文件。在处理好之前新的提交无法保存。"
              "请联系管理员处理。");
    EXPECT_EQ(notice->find("密钥"), std::string::npos);
}

}  // namespace
