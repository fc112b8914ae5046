// The demo enterprise's data sources through the client's business manager: the stores with
// their positions, a query for the stores inside a circle, and a store visit submitted
// through the real send queue that shows in the next store query and in the statistics.

#include <gtest/gtest.h>

#include <ctime>
#include <map>

#include "CBusinessMessageManager.h"
#include "CCommonIndex.h"
#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CMessageInstanceObj.h"
#include "CSendQueueManager.h"
#include "CUploadFileObj.h"
#include "CWorkflowMessageObj.h"
#include "DemoEnterpriseTestSupport.h"
#include "KeyedArchive.h"
#include "SendQueueTestSupport.h"

using namespace demotest;

namespace {

// Data source ids the demo server serves, given as the source id of each query below; none is
// derived, they must match the server's catalogue exactly.
constexpr const char* kStores = "d0000001-0000-4000-8000-000000000001";
constexpr const char* kStoresInRange = "d0000001-0000-4000-8000-000000000002";
constexpr const char* kVisits = "d0000001-0000-4000-8000-000000000005";
constexpr const char* kVisitFigures = "d0000001-0000-4000-8000-000000000011";
// The store visit form's id, set as the workflow id of every visit submitted through
// SubmitBussiness in the per-enterprise test.
constexpr const char* kStoreVisitForm = "f0000001-0000-4000-8000-000000000001";
// The salesperson's second enterprise.
constexpr int32_t kSecondEnterprise = 1007608;

using Row = std::map<std::string, std::string>;

// Today's local date as year-month-day, the text that lastvisitdate and the first ten characters
// of orderdate are compared with.
std::string demoTodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // Sixteen bytes hold the ten characters of the date and its terminator with room to spare.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Adds to the demo fixture a synchronous data source query that flattens the answer into rows of
// plain strings.
class DemoDataSourceTest : public DemoEnterpriseTest {
protected:
    // Builds the input from the source id and the code/value pairs, calls GetDataSource for the
    // given enterprise and expects 1. Each output row becomes a map from item code to item name. A
    // missing code or name becomes "", and a repeated code keeps its last value.
    std::vector<Row> query(const std::string& source,
                           const std::vector<std::pair<std::string, std::string>>& inputs = {},
                           int32_t enterprise = kDemoEnterprise) {
        auto input = std::make_shared<CDataSourceMessageInputObj>();
        input->setSzDatasurceid(source);
        ObjectArray<CDictionaryObj> items;
        for (const auto& [code, value] : inputs)
            items.push_back(CDictionaryObj::InitWithItemcode(code, value));
        input->setArInput(std::move(items));
        auto business = std::make_shared<CBusinessMessageManager>();
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        CBusinessMessageManager::ErrorPtr error;
        // The error's domain is printed only when an error came back, so a failed call without one
        // prints nothing extra.
        EXPECT_EQ(business->GetDataSource(enterprise, input, 0, &output, &error), 1)
            << (error ? error->domain() : "");
        std::vector<Row> rows;
        // No output or no row array gives an empty vector; callers that use at(0) on it then
        // throw, which gtest reports as a failure of the test.
        if (!output || !output->arOutput()) return rows;
        for (const auto& row : *output->arOutput()) {
            Row cells;
            // A row without cells becomes an empty map rather than being skipped, so the row count
            // still matches the server's.
            for (const auto& cell : row->arRow().value_or(ObjectArray<CDictionaryObj>{}))
                cells[cell->szItemcode().value_or("")] = cell->szItemname().value_or("");
            rows.push_back(std::move(cells));
        }
        return rows;
    }
};

// The plain store list has exactly 40 rows, each with a position inside fixed bounds, an address
// and an RHL of "HLIN"; an id narrows it to one row and a radius query narrows it further.
TEST_F(DemoDataSourceTest, TheStoresComeWithPositionsInsideTheCityAndARangeQueryNarrowsThem) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    const auto stores = query(kStores);
    ASSERT_EQ(stores.size(), 40u);
    for (const auto& store : stores) {
        // at() throws when a column is absent, so a missing storeid, qzlon or qzlat fails the test
        // instead of reading as empty.
        SCOPED_TRACE(store.at("storeid"));
        // atof gives 0.0 for text it cannot read, which falls outside every bound below and so
        // fails visibly.
        const double lon = std::atof(store.at("qzlon").c_str());
        const double lat = std::atof(store.at("qzlat").c_str());
        EXPECT_GT(lon, 113.253);
        EXPECT_LT(lon, 113.316);
        EXPECT_GT(lat, 23.107);
        EXPECT_LT(lat, 23.143);
        EXPECT_FALSE(store.at("storeaddress").empty());
        EXPECT_EQ(store.at("RHL"), "HLIN");
    }
    // One store by its id.
    const auto one = query(kStores, {{"storeid", "S001"}});
    // Its position is then taken as the centre of the radius query.
    ASSERT_EQ(one.size(), 1u);
    // The stores within 1 km of the first one: itself and some, not all.
    const auto near = query(kStoresInRange, {{"speciallat", one[0].at("qzlat")},
                                             {"speciallng", one[0].at("qzlon")},
                                             {"specialkilo", "1000"}});
    // The centre store is itself inside the circle, so at least two rows means some other store
    // was found, and fewer than 40 means the radius filtered something out.
    EXPECT_GE(near.size(), 2u);
    EXPECT_LT(near.size(), 40u);
}

// A visit record is archived in the folder that the send queue reads, a message with the same id
// is queued, and the queue runs until the server logs the new row; the store, the figures and the
// server's table must then show the visit.
TEST_F(DemoDataSourceTest, AVisitSentThroughTheSendQueueShowsInTheStoreAndInTheStatistics) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // Before any visit the figure is "0", so the "1" checked later comes from this test's visit
    // alone.
    EXPECT_EQ(query(kVisitFigures).at(0).at("value1"), "0");

    // The visit as the form screen leaves it for the queue: the record in its folder.
    const std::string id = "5e000000-0000-0000-0000-0000000000a1";
    // The folder's last part is the same id that the queued message carries below as its extend
    // id, which ties the message to this record.
    const std::string folder = context()->m_szUserpath() + "/ent/" +
                               std::to_string(kDemoEnterprise) + "/historyaffair/" + id;
    ASSERT_TRUE(FileManager::createDirectory(folder, true));
    // The enterprise's waiting-send index table is created before anything is queued.
    CCommonIndex::CreateCommonIndexTable(kDemoEnterprise, CCommonIndex::kWaitingSend);
    auto record = std::make_shared<CDataSourceMessageInputObj>();
    record->setSzDatasurceid(kVisits);
    // The single row has code "row" and no value; its column values travel as backup fields, and
    // the record's own backup field holds that row.
    auto row = CDictionaryObj::InitWithItemcode("row", std::nullopt);
    row->setArBackupfield(ObjectArray<CDictionaryObj>{
        CDictionaryObj::InitWithItemcode("storeid", "S007"),
        CDictionaryObj::InitWithItemcode("position", "113.30,23.11"),
        CDictionaryObj::InitWithItemcode("notes", "货架已补齐"),
    });
    record->setArBackupfield(ObjectArray<CDictionaryObj>{row});
    // The record is stored as <id>.wsdskv inside its folder.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(record), folder + "/" + id + ".wsdskv"));

    // The queue is set up here and released once the run ends, so no queue outlives this block.
    CSendQueueManager::initSendQueueManager();
    auto queue = CSendQueueManager::getSendQueueManager();
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setExtendid(CGUID::GUIDBytesWithGUIDString(id));
    message->setSzExtendid(id);
    message->setNMessagetype(2);
    message->setNEnterprisenumber(kDemoEnterprise);
    message->setSendtime(Date{Clock::now()});
    message->setSzTitle("门店拜访");
    ASSERT_TRUE(queue->addSendItem(message));
    // The run ends only when both hold: the server logged the added row and the queue's list is
    // empty.
    ASSERT_TRUE(sqtest::runQueue(*queue, [&] {
        return serverLog->containsText("row added to 拜访记录") && sqtest::listOf(*queue).empty();
    }));
    // Released before the checks, so the queries below go through the business manager alone.
    CSendQueueManager::releaseSendQueueManager();

    const auto store = query(kStores, {{"storeid", "S007"}});
    ASSERT_EQ(store.size(), 1u);
    // The server stamps the store's visit date with today's local date.
    EXPECT_EQ(store[0].at("lastvisitdate"), demoTodayText());
    EXPECT_EQ(store[0].at("visitstate"), "今日已拜访");
    EXPECT_EQ(store[0].at("RHL"), "HLIY");
    const auto figures = query(kVisitFigures);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].at("title1"), "今日拜访");
    EXPECT_EQ(figures[0].at("value1"), "1");
    // Reads the server's table directly, not through a client query, so the stored notes and store
    // id are checked as the server keeps them.
    const auto visits = server->rows("visits");
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].at("notes"), "货架已补齐");
    EXPECT_EQ(visits[0].at("storeid"), "S007");
}

// Same flow as the plain visit, but with an image archive in the folder; the server must log the
// photo's upload and store its name in the visit row.
TEST_F(DemoDataSourceTest, AVisitWithAPhotoUploadsThePhotoFirst) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    const std::string id = "5e000000-0000-0000-0000-0000000000b2";
    const std::string entFolder =
        context()->m_szUserpath() + "/ent/" + std::to_string(kDemoEnterprise);
    const std::string folder = entFolder + "/historyaffair/" + id;
    ASSERT_TRUE(FileManager::createDirectory(folder, true));
    ASSERT_TRUE(FileManager::createDirectory(entFolder + "/media", true));
    CCommonIndex::CreateCommonIndexTable(kDemoEnterprise, CCommonIndex::kWaitingSend);
    // The photo (a few chunks' worth) in the media store and its archive in the folder.
    Data photo(300000);
    // Pattern bytes in which i>>11 shifts the value every 2048 bytes: byte 0 is 0, and byte 2048
    // is (14336 + 1) mod 256 = 1, so the data does not repeat every 256 bytes.
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    const std::string media = entFolder + "/media/door.jpg";
    // The 300000 bytes are the size the server's upload line must report.
    ASSERT_TRUE(FileManager::writeFile(photo, media, true));
    auto file = std::make_shared<CUploadFileObj>();
    file->setSzFilename("door.jpg");
    file->setNFiletype(1);
    file->setFormid(CGUID::GUIDBytesWithGUIDString(id));
    file->setSzFullpath(media);
    // The image's archive points at the media file by full path, and its form id is the visit's
    // id.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(file), folder + "/door.wsimage"));
    auto record = std::make_shared<CDataSourceMessageInputObj>();
    record->setSzDatasurceid(kVisits);
    auto row = CDictionaryObj::InitWithItemcode("row", std::nullopt);
    // The photo column holds the same file name as the upload object, and the server stores it as
    // the visit's photo.
    row->setArBackupfield(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("storeid", "S020"),
                                    CDictionaryObj::InitWithItemcode("photo", "door.jpg")});
    record->setArBackupfield(ObjectArray<CDictionaryObj>{row});
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(record), folder + "/" + id + ".wsdskv"));

    CSendQueueManager::initSendQueueManager();
    auto queue = CSendQueueManager::getSendQueueManager();
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setExtendid(CGUID::GUIDBytesWithGUIDString(id));
    message->setSzExtendid(id);
    message->setNMessagetype(0);
    message->setNEnterprisenumber(kDemoEnterprise);
    message->setSendtime(Date{Clock::now()});
    message->setSzTitle("门店拜访");
    ASSERT_TRUE(queue->addSendItem(message));
    ASSERT_TRUE(sqtest::runQueue(*queue, [&] {
        return serverLog->containsText("row added to 拜访记录") && sqtest::listOf(*queue).empty();
    })) << ::testing::PrintToString(serverLog->lines());
    CSendQueueManager::releaseSendQueueManager();

    // Without the multi-user gateway the photo goes by packages and keeps its name.
    EXPECT_TRUE(serverLog->containsText("upload complete: door.jpg (300000 bytes) as door.jpg"));
    const auto visits = server->rows("visits");
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].at("photo"), "door.jpg");
}

// The feedback record is uploaded directly, without the queue, and must appear in the server's
// feedback table and in its log.
TEST_F(DemoDataSourceTest, FeedbackIsStoredAndLogged) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // The same id serves as the record's source id and, parsed as a GUID, as the target of the
    // upload.
    const char* feedbackTable = "b26df98f-9b88-4c2b-8785-93a15faf6d55";
    auto record = std::make_shared<CDataSourceMessageInputObj>();
    record->setSzDatasurceid(feedbackTable);
    // The row item has an empty code and value; only its backup fields carry columns.
    auto row = CDictionaryObj::InitWithItemcode("", "");
    row->setArBackupfield(ObjectArray<CDictionaryObj>{
        CDictionaryObj::InitWithItemcode("qzsuggestionid", "5e000000-0000-0000-0000-0000000000f1"),
        CDictionaryObj::InitWithItemcode("qzenterprisenumber", "1007607"),
        CDictionaryObj::InitWithItemcode("qzusernumber", std::to_string(kSalesNumber)),
        CDictionaryObj::InitWithItemcode("qztypename", "新功能建议"),
        CDictionaryObj::InitWithItemcode("qzcontent", "希望地图能显示拜访路线"),
    });
    record->setArBackupfield(ObjectArray<CDictionaryObj>{row});
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    CBusinessMessageManager::ErrorPtr error;
    ASSERT_EQ(
        std::make_shared<CBusinessMessageManager>()->UploadSheetDataToDataSource(
            999999999, CGUID::GUIDBytesWithGUIDString(feedbackTable), record, 0, &output, &error),
        1);
    // One feedback row, read straight from the server's table.
    const auto feedback = server->rows("feedback");
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0].at("qzcontent"), "希望地图能显示拜访路线");
    EXPECT_TRUE(serverLog->containsText("row added to 用户反馈"));
}

// An order submitted as a workflow message must be stored under the logged-in salesperson's number
// with today's date and show in the order figures.
TEST_F(DemoDataSourceTest, ASubmittedOrderIsStoredForItsUserAndCounted) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    auto order = std::make_shared<CWorkflowMessageObj>();
    order->setWorkflowid(CGUID::GUIDBytesWithGUIDString("f0000001-0000-4000-8000-000000000002"));
    order->setArKeyValue(ObjectArray<CDictionaryObj>{
        CDictionaryObj::InitWithItemcode("storeid", "S003"),
        CDictionaryObj::InitWithItemcode("productid", "P002"),
        CDictionaryObj::InitWithItemcode("quantity", "3"),
        CDictionaryObj::InitWithItemcode("amount", "126.00"),
    });
    auto business = std::make_shared<CBusinessMessageManager>();
    CBusinessMessageManager::ErrorPtr error;
    ASSERT_EQ(business->SubmitBussiness(kDemoEnterprise, order, &error), 1);

    const auto orders = server->rows("orders");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].at("usernumber"), std::to_string(kSalesNumber));
    // Only the first ten characters are compared, so any time part after the date is ignored.
    EXPECT_EQ(orders[0].at("orderdate").substr(0, 10), demoTodayText());
    const auto figures = query("d0000001-0000-4000-8000-000000000012");
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].at("value1"), "1");
    // The amount comes back as the same text that was submitted, "126.00".
    EXPECT_EQ(figures[0].at("value2"), "126.00");
}

// Visits filed in one enterprise must change only that enterprise's figures, visit list, server
// rows and store state.
TEST_F(DemoDataSourceTest, EachEnterpriseListsAndCountsOnlyTheVisitsFiledInIt) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // Two visits filed in the first enterprise, as the form screen submits them.
    auto business = std::make_shared<CBusinessMessageManager>();
    // Two different stores, so value1 "2" counts visits and S005 is one of the visited stores.
    for (const char* store : {"S002", "S005"}) {
        auto visit = std::make_shared<CWorkflowMessageObj>();
        visit->setWorkflowid(CGUID::GUIDBytesWithGUIDString(kStoreVisitForm));
        visit->setArKeyValue(
            ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("storeid", store)});
        CBusinessMessageManager::ErrorPtr error;
        ASSERT_EQ(business->SubmitBussiness(kDemoEnterprise, visit, &error), 1) << store;
    }

    // What each enterprise's tile, visit list and store list say.
    struct Expected {
        int32_t enterprise;
        const char* visitedToday;
        size_t visits;
        bool storeVisitedToday;
    };
    // The second enterprise comes first and must show nothing of the demo enterprise's two visits.
    for (const Expected& want :
         {Expected{kSecondEnterprise, "0", 0, false}, Expected{kDemoEnterprise, "2", 2, true}}) {
        SCOPED_TRACE(want.enterprise);
        const auto figures = query(kVisitFigures, {}, want.enterprise);
        ASSERT_EQ(figures.size(), 1u);
        EXPECT_EQ(figures[0].at("title1"), "今日拜访");
        EXPECT_EQ(figures[0].at("value1"), want.visitedToday);
        // value2 is "40" in both enterprises and does not change with the visits.
        EXPECT_EQ(figures[0].at("value2"), "40");
        EXPECT_EQ(query(kVisits, {}, want.enterprise).size(), want.visits);
        // The server's own rows, filtered by enterprise, must agree with what the visit query
        // returns.
        EXPECT_EQ(server->rows("visits", want.enterprise).size(), want.visits);
        const auto store = query(kStores, {{"storeid", "S005"}}, want.enterprise);
        ASSERT_EQ(store.size(), 1u);
        EXPECT_EQ(store[0].at("visitstate") == "今日已拜访", want.storeVisitedToday);
        // RHL follows the visit state: "HLIY" when S005 was visited today, "HLIN" otherwise.
        EXPECT_EQ(store[0].at("RHL"), want.storeVisitedToday ? "HLIY" : "HLIN");
    }

    // A visit filed in the second enterprise stays there.
    auto visit = std::make_shared<CWorkflowMessageObj>();
    visit->setWorkflowid(CGUID::GUIDBytesWithGUIDString(kStoreVisitForm));
    visit->setArKeyValue(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("storeid", "S009")});
    CBusinessMessageManager::ErrorPtr error;
    ASSERT_EQ(business->SubmitBussiness(kSecondEnterprise, visit, &error), 1);
    // The second enterprise's count rises to one while the demo enterprise keeps its two.
    EXPECT_EQ(query(kVisitFigures, {}, kSecondEnterprise).at(0).at("value1"), "1");
    EXPECT_EQ(query(kVisitFigures, {}, kDemoEnterprise).at(0).at("value1"), "2");
}

}  // namespace
