// The demo enterprise's information centre through the client: the notices with their details
// and comments over the gateway, the same notices and the files through their data sources, a
// comment sent through the real send queue, and the files over HTTP with the real download
// manager, the large one stopped and resumed.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "CBusinessMessageManager.h"
#include "CCommonIndex.h"
#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDownloadManager.h"
#include "CInformationMessageManager.h"
#include "CMessageInstanceObj.h"
#include "CSendQueueManager.h"
#include "DemoEnterpriseTestSupport.h"
#include "KeyedArchive.h"
#include "SendQueueTestSupport.h"
#include "TestPaths.h"

using namespace demotest;

namespace {

// The notice these tests address; before any test adds to it, it has exactly one comment, as the
// comment-count checks at the start of the tests show.
constexpr const char* kFirstNotice = "a0000001-0000-4000-8000-000000000002";
// Full size of the large file, 12 × 1048576 bytes; the hold at 3 << 20 bytes below falls a quarter
// of the way through it.
constexpr size_t kLargeFileBytes = 12582912;

// Reads a whole file into bytes. A missing or unreadable file gives an empty Data, so finished()
// sees a size mismatch and keeps polling instead of failing at once.
Data demoFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture adds one information manager for each test and helpers that turn the manager's
// completion callbacks and the data-source query into plain return values.
class DemoInformationTest : public DemoEnterpriseTest {
protected:
    // Runs one asynchronous manager call, blocks until its completion block fires, and returns the
    // result code with the reply. The error passed as the third callback argument is dropped, so a
    // failure shows only through the code or an empty reply.
    template <class Reply, class Call>
    std::pair<int32_t, Reply> ask(Call call) {
        mgrtest::Answer<int32_t, Reply, std::shared_ptr<NSError>> answer;
        call(*information, answer.block());
        EXPECT_TRUE(answer.wait());
        return {answer.template get<0>(), answer.template get<1>()};
    }
    // The rows of a data source; with a user number, asked as the client asks (it names its
    // user in every query).
    std::vector<std::map<std::string, std::string>> rowsOf(
        const std::string& source, std::optional<int32_t> asker = std::nullopt) {
        auto input = std::make_shared<CDataSourceMessageInputObj>();
        input->setSzDatasurceid(source);
        // Without an asker no input item is sent, so the rows come back as for a query that names
        // no user.
        if (asker)
            input->setArInput(ObjectArray<CDictionaryObj>{
                CDictionaryObj::InitWithItemcode("usernumber", std::to_string(*asker))});
        auto business = std::make_shared<CBusinessMessageManager>();
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        CBusinessMessageManager::ErrorPtr error;
        EXPECT_EQ(business->GetDataSource(kDemoEnterprise, input, 0, &output, &error), 1);
        std::vector<std::map<std::string, std::string>> rows;
        // A missing output or row array gives no rows, so the size assertions in the tests report
        // the failure.
        if (output && output->arOutput())
            for (const auto& row : *output->arOutput()) {
                std::map<std::string, std::string> cells;
                // Each row becomes a map from item code to item name. Absent codes or names become
                // empty strings, and a repeated code keeps its last value.
                for (const auto& cell : row->arRow().value_or(ObjectArray<CDictionaryObj>{}))
                    cells[cell->szItemcode().value_or("")] = cell->szItemname().value_or("");
                rows.push_back(std::move(cells));
            }
        return rows;
    }
    // The result code is discarded. A failed call therefore surfaces only as a count that does not
    // match.
    int32_t commentCount(const _GUID& notice) {
        return ask<int32_t>([&](CInformationMessageManager& m, auto block) {
                   m.GetInfoNotiCommentCountAsyncComplete(notice, block);
               })
            .second;
    }

    // gtest builds a new fixture for each test, so each test gets its own manager.
    std::shared_ptr<CInformationMessageManager> information =
        std::make_shared<CInformationMessageManager>();
};

TEST_F(DemoInformationTest, NoticesDetailsAndCommentsComeOverTheGateway) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    auto [listed, notices] = ask<std::optional<ObjectArray<CInfoNotiObj>>>(
        [](CInformationMessageManager& m, auto block) { m.GetInfoNotiListAsyncComplete(block); });
    ASSERT_EQ(listed, 1);
    ASSERT_TRUE(notices);
    // The seeded data has 30 notices and 8 files; the data-source test expects the same counts
    // from the rows.
    EXPECT_EQ(notices->size(), 30u);

    // The manager's calls take GUID bytes, so the string id is converted once and reused.
    const _GUID id = CGUID::GUIDBytesWithGUIDString(kFirstNotice);
    auto [detailed, detail] =
        ask<std::shared_ptr<CInfoNotiDetailObj>>([&](CInformationMessageManager& m, auto block) {
            m.GetInfoNoticationDetailAsyncComplete(id, block);
        });
    ASSERT_EQ(detailed, 1);
    ASSERT_TRUE(detail);
    // value_or("") turns a missing content into a failed find rather than an exception.
    EXPECT_NE(detail->szContent().value_or("").find("买十送一"), std::string::npos);

    EXPECT_EQ(commentCount(id), 1);
    auto [commented, comments] = ask<std::optional<ObjectArray<CInfoNotiCommentObj>>>(
        [&](CInformationMessageManager& m, auto block) {
            m.GetInfoNotiCommentAsyncComplete(id, std::nullopt, block);
        });
    ASSERT_EQ(commented, 1);
    ASSERT_TRUE(comments);
    ASSERT_EQ(comments->size(), 1u);
    EXPECT_EQ((*comments)[0]->szCommenter(), "周海燕");

    auto [filed, files] = ask<std::optional<ObjectArray<CInfoFileObj>>>(
        [](CInformationMessageManager& m, auto block) { m.GetInfoFileListAsyncComplete(block); });
    ASSERT_EQ(filed, 1);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size(), 8u);
}

TEST_F(DemoInformationTest, TheInformationDataSourcesListTheNoticesAndTheFilesWithTheirAddresses) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // No user number is sent here; the counts below are then repeated with the salesperson's
    // number to show they do not shrink.
    const auto notices = rowsOf("资讯通知");
    ASSERT_EQ(notices.size(), 30u);
    // at() throws if a column is absent, which fails the test. Each of these columns must also be
    // non-empty in the first row.
    for (const char* column : {"id", "title", "contents", "createtime", "usernumber"})
        EXPECT_FALSE(notices[0].at(column).empty()) << column;
    const auto files = rowsOf("资讯文件");
    ASSERT_EQ(files.size(), 8u);
    // Published to everyone: the salesperson's own number does not narrow them to his own.
    EXPECT_EQ(rowsOf("资讯通知", kSalesNumber).size(), 30u);
    EXPECT_EQ(rowsOf("资讯文件", kSalesNumber).size(), 8u);
    // rfind at position 0 is a prefix test: every netpath must begin with the running server's
    // HTTP base followed by /file/.
    for (const auto& file : files)
        EXPECT_EQ(file.at("netpath").rfind(server->httpBase() + "/file/", 0), 0u)
            << file.at("netpath");
}

TEST_F(DemoInformationTest, ACommentSentThroughTheSendQueueBecomesACommentOfTheNotice) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    const _GUID notice = CGUID::GUIDBytesWithGUIDString(kFirstNotice);
    // The count starts at 1, so a count of 2 afterwards means exactly one comment was added.
    ASSERT_EQ(commentCount(notice), 1);

    // The submission as the comment submitter leaves it for the queue.
    const std::string id = "5e000000-0000-0000-0000-0000000000c1";
    // The same id names the history folder and the archive file, and fills both extend-id fields
    // of the queued message.
    const std::string folder = context()->m_szUserpath() + "/ent/" +
                               std::to_string(kDemoEnterprise) + "/historyaffair/" + id;
    ASSERT_TRUE(FileManager::createDirectory(folder, true));
    // The waiting-send index table is created before the queue is initialised.
    CCommonIndex::CreateCommonIndexTable(kDemoEnterprise, CCommonIndex::kWaitingSend);
    auto record = std::make_shared<CDataSourceMessageInputObj>();
    record->setSzDatasurceid("向评论表提交评论");
    // The outer row has an empty code and name. The comment's fields go into its backup-field
    // list, and the record holds that single row in its own backup-field list.
    auto row = CDictionaryObj::InitWithItemcode("", "");
    row->setArBackupfield(ObjectArray<CDictionaryObj>{
        CDictionaryObj::InitWithItemcode("infocommentid", id),
        CDictionaryObj::InitWithItemcode("enterprisenumber", std::to_string(kDemoEnterprise)),
        CDictionaryObj::InitWithItemcode("content", "已安排门店张贴海报"),
        CDictionaryObj::InitWithItemcode("commenter", std::to_string(kSalesNumber)),
        CDictionaryObj::InitWithItemcode("infonotiid", kFirstNotice),
        CDictionaryObj::InitWithItemcode("category", "1"),
        CDictionaryObj::InitWithItemcode("commentname", "林晓峰"),
    });
    record->setArBackupfield(ObjectArray<CDictionaryObj>{row});
    // Archives the record as <id>.wsdskv inside the folder.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(record), folder + "/" + id + ".wsdskv"));
    CSendQueueManager::initSendQueueManager();
    auto queue = CSendQueueManager::getSendQueueManager();
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setSzTitle("评论");
    message->setExtendid(CGUID::GUIDBytesWithGUIDString(id));
    message->setSzExtendid(id);
    message->setSendtime(Date{Clock::now()});
    message->setNEnterprisenumber(kDemoEnterprise);
    message->setNMessagetype(2);
    ASSERT_TRUE(queue->addSendItem(message));
    // Drives the queue until the server log shows the row was added and the queue's list is empty.
    // If that never happens, the failure message prints the server log, each served command with
    // its error code, and each remaining item with its state.
    ASSERT_TRUE(sqtest::runQueue(*queue,
                                 [&] {
                                     return serverLog->containsText(
                                                "row added to 向评论表提交评论") &&
                                            sqtest::listOf(*queue).empty();
                                 }))
        << ::testing::PrintToString(serverLog->lines()) << " served " << [&] {
               std::string out;
               for (const auto& served : server->served())
                   out += std::to_string(served.commandId) + ":" +
                          std::to_string(served.errorCode) + " ";
               for (const auto& item : sqtest::listOf(*queue))
                   out += " item " + item.id + " state " + std::to_string(item.state);
               return out;
           }();
    // The queue singleton is released once it has drained, before the comment is looked up.
    CSendQueueManager::releaseSendQueueManager();

    EXPECT_EQ(commentCount(notice), 2);
    auto [commented, comments] = ask<std::optional<ObjectArray<CInfoNotiCommentObj>>>(
        [&](CInformationMessageManager& m, auto block) {
            m.GetInfoNotiCommentAsyncComplete(notice, std::nullopt, block);
        });
    ASSERT_EQ(commented, 1);
    ASSERT_TRUE(comments);
    bool found = false;
    // The comment is matched by content and by commenter name. The name sent as commentname comes
    // back, not the user number sent as commenter.
    for (const auto& comment : *comments)
        if (comment->szContent() == "已安排门店张贴海报" && comment->szCommenter() == "林晓峰")
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(DemoInformationTest, TheFilesDownloadAndTheLargeOneResumesAfterAStopToTheSameBytes) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    CDownloadManager::initDownloadManager();
    auto downloads = CDownloadManager::getDownloadManager();
    ASSERT_TRUE(downloads);
    // Where the download manager writes finished files, under the user's default path.
    const std::string store = context()->m_szUserdefaulteppath() + "/download";
    // Queues a download named after the URL's last path segment and runs the main loop for up to
    // 30 until the added callback answers. −1 means no answer yet; the return value is true only
    // when the task was accepted.
    auto add = [&](const std::string& url) {
        std::atomic<int> answer{-1};
        downloads->addDownloadTaskWithSourceType(0, url.substr(url.find_last_of('/') + 1), url,
                                                 nullptr,
                                                 [&](bool added) { answer = added ? 1 : 0; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer.load() >= 0; }, 30));
        return answer == 1;
    };
    // Polls for up to 60 until the stored file exists and has exactly the expected size. A partly
    // written file fails the size check, so the loop keeps running.
    auto finished = [&](const std::string& name, size_t size) {
        ExternalWork serverSends;
        return RunLoop::main().runUntil(
            [&] {
                return FileManager::fileExists(store + "/" + name) &&
                       demoFileBytes(store + "/" + name).size() == size;
            },
            60);
    };

    // The picture, whole.
    const Data picture = demoFileBytes(std::string(OBRIN_DEMO_DATA) + "/files/storefront.jpg");
    ASSERT_TRUE(add(server->httpBase() + "/file/storefront.jpg"));
    ASSERT_TRUE(finished("storefront.jpg", picture.size()));
    // Equal sizes are not enough; the picture must match the source file byte for byte.
    EXPECT_EQ(demoFileBytes(store + "/storefront.jpg"), picture);

    // The large file: held after 3 MB, stopped there, added again, resumed to the end.
    const std::string large = server->httpBase() + "/file/training-video.mp4";
    // 3u << 20 = 3145728 bytes; the server holds the next transfer once it has sent that many.
    server->holdNextDownloadAfter(3u << 20);
    ASSERT_TRUE(add(large));
    // The stop is issued only once the server reports it is holding the transfer, so part of the
    // file is already on disk.
    ASSERT_TRUE(server->waitForHeldDownload());
    std::atomic<bool> stopped{false};
    downloads->stopDownloadingIndexsWithURLs(
        {large}, nullptr, [&](const std::vector<std::string>&) { stopped = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return stopped.load(); }, 30));
    // The held transfer is let go only after the stop is confirmed.
    server->releaseHeldDownloads();
    // The same URL is added again. The file must then reach its full size.
    ASSERT_TRUE(add(large));
    ASSERT_TRUE(finished("training-video.mp4", kLargeFileBytes));
    const Data bytes = demoFileBytes(store + "/training-video.mp4");
    size_t wrong = 0;
    // Every byte is compared with the server's generated pattern at its offset. A resume from the
    // wrong offset, or repeated or skipped bytes, increases the count.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != HttpReply::generatedByte(i)) ++wrong;
    EXPECT_EQ(wrong, 0u);

    downloads->releaseDownloads();
    CDownloadManager::releaseDownloadManager();
}

}  // namespace
