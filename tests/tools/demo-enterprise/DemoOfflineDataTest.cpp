// The demo enterprise's offline data file: the store table listed as a file of type 3, its
// download path, and the SQLite package downloaded with the real download manager holding the
// stores (with a visit submitted before the download).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "CBusinessMessageManager.h"
#include "CDataFileObj.h"
#include "CDownloadManager.h"
#include "CSQLiteHelper.h"
#include "CWorkflowMessageObj.h"
#include "DemoEnterpriseTestSupport.h"

using namespace demotest;

namespace {

TEST_F(DemoEnterpriseTest, TheStoreTableIsAnOfflineFileWhosePackageHoldsTheStores) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // A visit first: the package is made at download time.
    auto visit = std::make_shared<CWorkflowMessageObj>();
    visit->setWorkflowid(CGUID::GUIDBytesWithGUIDString("f0000001-0000-4000-8000-000000000001"));
    visit->setArKeyValue(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("storeid", "S011")});
    CBusinessMessageManager::ErrorPtr submitError;
    ASSERT_EQ(std::make_shared<CBusinessMessageManager>()->SubmitBussiness(kDemoEnterprise, visit,
                                                                           &submitError),
              1);

    auto service = [&] {
        return CGWService::initWithSocketChannel("127.0.0.1", server->enterprisePort());
    };
    CGWService::ErrorPtr error;
    std::optional<ObjectArray<CDataFileObj>> files;
    ASSERT_EQ(service()->getDataFiles(kDemoEnterprise, kSalesNumber, std::nullopt, &files, &error),
              1);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1u);
    const auto& file = files->front();
    EXPECT_EQ(file->nFiletype(), 3);
    EXPECT_EQ(file->szFilename(), "门店");

    std::optional<ObjectArray<CDictionaryObj>> path;
    const ObjectArray<CDictionaryObj> params{
        CDictionaryObj::InitWithItemcode("datasourceid",
                                         CGUID::GUIDStringWithGUIDBytes(file->datasurceid())),
        CDictionaryObj::InitWithItemcode("returntype", "sqlite")};
    ASSERT_EQ(service()->GetFilePathByType(context()->m_sessionid(), kDemoEnterprise, kSalesNumber,
                                           3, params, &path, &error),
              1);
    ASSERT_TRUE(path);
    std::map<std::string, std::string> items;
    for (const auto& item : *path)
        items[item->szItemcode().value_or("")] = item->szItemname().value_or("");
    EXPECT_EQ(items["tablename"], "qz_store");
    EXPECT_EQ(items["enctrans"], "0");
    EXPECT_FALSE(items["filetime"].empty());
    ASSERT_EQ(items["filepath"].rfind(server->httpBase() + "/offline/", 0), 0u);

    // The download, through the real download manager.
    CDownloadManager::initDownloadManager();
    auto downloads = CDownloadManager::getDownloadManager();
    const std::string url = items["filepath"];
    const std::string name = url.substr(url.find_last_of('/') + 1);
    std::atomic<int> added{-1};
    downloads->addDownloadTaskWithSourceType(0, name, url, nullptr,
                                             [&](bool ok) { added = ok ? 1 : 0; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return added.load() >= 0; }, 30));
    ASSERT_EQ(added, 1);
    const std::string stored = context()->m_szUserdefaulteppath() + "/download/" + name;
    {
        ExternalWork serverSends;
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return FileManager::fileExists(stored); }, 30));
    }

    CSQLiteHelper package;
    ASSERT_EQ(package.openTable(stored, kSQLiteOpenReadOnly), 0);
    std::map<std::string, std::string> visited;
    int rows = 0;
    std::string id;
    package.getTable("select storeid, qzlon, visitstate from qz_store",
                     [&](int row, int column, const std::string&, const Value& value) {
                         if (column == 0) id = value.stringValue();
                         if (column == 2) visited[id] = value.stringValue();
                         rows = std::max(rows, row + 1);
                     });
    EXPECT_EQ(rows, 40);
    EXPECT_EQ(visited["S011"], "今日已拜访");
    EXPECT_NE(visited["S012"], "今日已拜访");
    package.closeTable();
    downloads->releaseDownloads();
    CDownloadManager::releaseDownloadManager();
}

}  // namespace
