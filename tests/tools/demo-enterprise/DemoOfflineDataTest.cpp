// The demo enterprise's offline data files: the store and product tables listed as files of
// type 3, their download paths naming the local tables the forms read, and the SQLite packages
// downloaded with the real download manager holding the rows (the stores with a visit submitted
// before the download). Every table a form's control reads from a published file is the file's
// table, and the form asks the server first and that table when the server does not answer.
// When the demo stops serving, its ports refuse; serving again keeps the session.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "CBusinessMessageManager.h"
#include "CDataFileObj.h"
#include "CDoubleArray.h"
#include "CDownloadManager.h"
#include "CRichTextParse.h"
#include "CSQLiteHelper.h"
#include "CWorkflowMessageObj.h"
#include "CWorkflowObj.h"
#include "DemoEnterpriseTestSupport.h"

using namespace demotest;

namespace {

using demo::portAccepts;

// Whether a socket of this process can bind the port of 127.0.0.1 (no SO_REUSEADDR).
bool portBindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

class DemoOfflineDataTest : public DemoEnterpriseTest {
protected:
    std::shared_ptr<CGWService> service() {
        return CGWService::initWithSocketChannel("127.0.0.1", server->enterprisePort());
    }
    // The offline files the server lists: data-source id (upper case) -> file.
    std::map<std::string, std::shared_ptr<CDataFileObj>> offlineFiles() {
        CGWService::ErrorPtr error;
        std::optional<ObjectArray<CDataFileObj>> files;
        EXPECT_EQ(
            service()->getDataFiles(kDemoEnterprise, kSalesNumber, std::nullopt, &files, &error),
            1);
        std::map<std::string, std::shared_ptr<CDataFileObj>> out;
        if (files)
            for (const auto& file : *files)
                out[CGUID::GUIDStringWithGUIDBytes(file->datasurceid())] = file;
        return out;
    }
    // The download items of one file: "filepath", "tablename", "enctrans", "filetime".
    std::map<std::string, std::string> downloadPath(const CDataFileObj& file) {
        CGWService::ErrorPtr error;
        std::optional<ObjectArray<CDictionaryObj>> path;
        const ObjectArray<CDictionaryObj> params{
            CDictionaryObj::InitWithItemcode("datasourceid",
                                             CGUID::GUIDStringWithGUIDBytes(file.datasurceid())),
            CDictionaryObj::InitWithItemcode("returntype", "sqlite")};
        EXPECT_EQ(service()->GetFilePathByType(context()->m_sessionid(), kDemoEnterprise,
                                               kSalesNumber, 3, params, &path, &error),
                  1);
        std::map<std::string, std::string> items;
        if (path)
            for (const auto& item : *path)
                items[item->szItemcode().value_or("")] = item->szItemname().value_or("");
        return items;
    }
};

TEST_F(DemoOfflineDataTest, TheStoreAndProductTablesAreOfflineFilesWhosePackagesHoldTheirRows) {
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

    struct Expected {
        const char* dsid;
        const char* name;
        const char* table;
        const char* sql;  // the first column is the row's key, the second its checked value
        int rows;
    };
    const Expected expected[] = {
        {"D0000001-0000-4000-8000-000000000001", "门店", "qz_store",
         "select storeid, visitstate from qz_store", 40},
        {"D0000001-0000-4000-8000-000000000003", "商品", "qz_product",
         "select productid, productname from qz_product", 12},
    };
    const auto files = offlineFiles();
    ASSERT_EQ(files.size(), std::size(expected));

    CDownloadManager::initDownloadManager();
    auto downloads = CDownloadManager::getDownloadManager();
    for (const auto& want : expected) {
        SCOPED_TRACE(want.name);
        auto found = files.find(want.dsid);
        ASSERT_NE(found, files.end());
        const auto& file = found->second;
        EXPECT_EQ(file->nFiletype(), 3);
        EXPECT_EQ(file->szFilename(), want.name);

        auto items = downloadPath(*file);
        EXPECT_EQ(items["tablename"], want.table);
        EXPECT_EQ(items["enctrans"], "0");
        EXPECT_FALSE(items["filetime"].empty());
        ASSERT_EQ(items["filepath"].rfind(server->httpBase() + "/offline/", 0), 0u);

        // The download, through the real download manager.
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
            ASSERT_TRUE(
                RunLoop::main().runUntil([&] { return FileManager::fileExists(stored); }, 30));
        }

        CSQLiteHelper package;
        ASSERT_EQ(package.openTable(stored, kSQLiteOpenReadOnly), 0);
        std::map<std::string, std::string> values;
        int rows = 0;
        std::string id;
        package.getTable(want.sql,
                         [&](int row, int column, const std::string&, const Value& value) {
                             if (column == 0) id = value.stringValue();
                             if (column == 1) values[id] = value.stringValue();
                             rows = std::max(rows, row + 1);
                         });
        package.closeTable();
        EXPECT_EQ(rows, want.rows);
        if (std::string(want.table) == "qz_store") {
            EXPECT_EQ(values["S011"], "今日已拜访");
            EXPECT_NE(values["S012"], "今日已拜访");
        } else {
            EXPECT_EQ(values["P001"], "清爽绿茶");
        }
    }
    downloads->releaseDownloads();
    CDownloadManager::releaseDownloadManager();
}

TEST_F(DemoOfflineDataTest, EveryTableAFormReadsFromAPackageIsThePackagesAndAskedServerFirst) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // The published files: data-source id -> the local table each fills.
    std::map<std::string, std::string> published;
    for (const auto& [dsid, file] : offlineFiles())
        published[dsid] = downloadPath(*file)["tablename"];

    auto business = std::make_shared<CBusinessMessageManager>();
    std::shared_ptr<CDoubleArray> catalogue;
    CBusinessMessageManager::ErrorPtr error;
    ASSERT_EQ(business->DownLoadAffaitList(kDemoEnterprise, false, true, false, &catalogue, nullptr,
                                           &error),
              1);
    ASSERT_TRUE(catalogue);
    // The working forms (in the groups the tiles show) whose pickers read a published table.
    std::set<std::string> formsWithPackages;
    for (int32_t i = 0; i < catalogue->Size(); ++i) {
        Value node, forms;
        catalogue->GetAt(i, node, forms);
        for (const Value& item : *forms.array()) {
            const auto form = item.objectAs<CWorkflowObj>();
            const std::string formName = form->szWorkflowname().value_or("");
            SCOPED_TRACE(formName);
            CRichTextParse parser;
            const auto page = parser.Parse(form->szRtxt().value_or(""), [](const auto&) {});
            ASSERT_TRUE(page);
            // The data sources the form's controls read.
            std::set<std::string> read;
            for (const auto& control : page->m_arCtrlAtt())
                if (control && control->m_szDs()) read.insert(*control->m_szDs());
            for (const auto& source : page->m_arDs()) {
                if (!source || !read.count(source->m_szDsid())) continue;
                std::string dsid = source->m_szDsid();
                for (auto& c : dsid) c = static_cast<char>(std::toupper(c));
                auto file = published.find(dsid);
                if (file == published.end()) continue;
                SCOPED_TRACE(source->m_szDsname());
                EXPECT_EQ(source->m_szTable(), file->second);
                // Local only, or the server with the package's table when it does not answer.
                EXPECT_TRUE(source->m_nOp() >= 2 && source->m_nOp() <= 4) << source->m_nOp();
                if (source->m_nOp() != 2) formsWithPackages.insert(formName);
            }
        }
    }
    EXPECT_EQ(formsWithPackages, (std::set<std::string>{"门店拜访", "订单录入", "竞品上报"}));
}

TEST_F(DemoOfflineDataTest, NotServingRefusesEveryPortAndServingAgainKeepsTheSession) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    const std::vector<int> ports = {server->gatewayPort(), server->enterprisePort(),
                                    server->filePort(), server->balancerPort(1),
                                    server->balancerPort(2)};
    for (int port : ports) EXPECT_TRUE(portAccepts(port)) << port;

    server->setServing(false);
    EXPECT_FALSE(server->serving());
    for (int port : ports) EXPECT_FALSE(portAccepts(port)) << port;
    // The ports stay taken meanwhile: no other program is handed one of them.
    for (int port : ports) EXPECT_FALSE(portBindable(port)) << port;
    CGWService::ErrorPtr error;
    std::optional<ObjectArray<CDataFileObj>> files;
    EXPECT_NE(service()->getDataFiles(kDemoEnterprise, kSalesNumber, std::nullopt, &files, &error),
              1);
    // The downloads go on.
    EXPECT_TRUE(portAccepts(server->httpPort()));

    server->setServing(true);
    EXPECT_TRUE(server->serving());
    EXPECT_EQ(server->gatewayPort(), ports[0]);
    for (int port : ports) EXPECT_TRUE(portAccepts(port)) << port;
    // The session of the login before is still known: a submission under it is stored.
    auto visit = std::make_shared<CWorkflowMessageObj>();
    visit->setWorkflowid(CGUID::GUIDBytesWithGUIDString("f0000001-0000-4000-8000-000000000001"));
    visit->setArKeyValue(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("storeid", "S005")});
    const size_t before = server->rows("visits").size();
    CBusinessMessageManager::ErrorPtr submitError;
    ASSERT_EQ(std::make_shared<CBusinessMessageManager>()->SubmitBussiness(kDemoEnterprise, visit,
                                                                           &submitError),
              1);
    ASSERT_EQ(server->rows("visits").size(), before + 1);
    EXPECT_EQ(server->rows("visits").back().at("usernumber"), std::to_string(kSalesNumber));
}

}  // namespace
