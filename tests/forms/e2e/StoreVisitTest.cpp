// A field worker's whole store visit on one form set of the demo enterprise kind, driven on
// the headless host as a person would: the store list from the catalogue, a store picked, the
// visit form filled (the store handed on from the list, a door photo with the camera, the
// position, a typed note), the products grid and the month's chart looked at, and the visit
// submitted through the menu into the send queue, which holds exactly that sheet until the
// network is back and then delivers it with its photo to the loopback servers.

#include <filesystem>
#include <fstream>

#include "CDataSourceMessageInputObj.h"
#include "CLLocationManager.h"
#include "CListRT.h"
#include "CListRTAtt.h"
#include "CPositionRT.h"
#include "CPositioningHelper.h"
#include "CRichTextFilePathHelper.h"
#include "CTableChartRT.h"
#include "CTableGridRT.h"
#include "CTakePhotoRT.h"
#include "CUserGuideView.h"
#include "DevicePictures.h"
#include "FormFlowTestSupport.h"
#include "ImageCodec.h"
#include "KeyedArchive.h"
#include "NetworkReachability.h"
#include "SendQueueTestSupport.h"
#include "TempDir.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImagePickerController.h"

namespace {

using namespace formscreen;
using formflow::NavRows;
namespace fs = std::filesystem;

constexpr uint8_t kVisitStores = 200;
constexpr uint8_t kVisitForm = 201;
constexpr uint8_t kVisitProducts = 202;
constexpr uint8_t kVisitMonth = 203;

std::string visitLink(uint8_t form) {
    return "qz-affairs://" + formText(form);
}

const std::map<uint8_t, std::string>& visitForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kVisitStores,
         R"(<f t="门店列表"><data><ds i="dsStore" c="门店" tb="qz_store" op="1">)"
         R"(<p n="storeid" io="o"/><p n="storename" io="o"/><p n="storeaddress" io="o"/>)"
         R"(</ds></data><ls i="stores" ds="dsStore" vi="1" m="2" ti="$storename#,$storeaddress#" )"
         R"(ts="0" h=")" +
             visitLink(kVisitForm) + R"("/></f>)"},
        {kVisitForm,
         R"(<f t="门店拜访"><data><ds i="dsVisit" c="拜访记录" tb="qz_visit" op="2">)"
         R"(<p n="storeid"/><p n="photo"/><p n="position"/><p n="notes"/></ds></data>)"
         R"(<e i="storename" k="storename" c="门店" vi="1"/>)"
         R"(<e i="storeid" k="storeid" c="门店编号" vi="1"/>)"
         R"(<lk i="goods" c="商品库存" vi="1" h=")" +
             visitLink(kVisitProducts) + R"("/><lk i="month" c="本月销售" vi="1" h=")" +
             visitLink(kVisitMonth) +
             R"("/>)"
             R"(<cp i="photo" c="门头照片" k="photo" vi="1" tm="1"/>)"
             R"(<cg i="position" c="当前位置" k="position" vi="1"/>)"
             R"(<t i="notes" c="拜访备注" k="notes" vi="1"/>)"
             R"(<menu><m c="提交" i="submit" vi="1"><s op="15" ds2="dsVisit" c="拜访"/>)"
             R"(</m></menu></f>)"},
        {kVisitProducts,
         R"(<f t="商品库存"><data><ds i="dsGoods" c="商品" tb="qz_product" op="1">)"
         R"(<p n="name" io="o"/><p n="price" io="o"/><p n="stock" io="o"/></ds></data>)"
         R"(<tb i="goods" vi="1" ds="dsGoods"><dc ci="name">商品</dc>)"
         R"(<dc ci="price">单价</dc><dc ci="stock">库存</dc></tb></f>)"},
        {kVisitMonth, R"(<f t="本月销售"><data><ds i="dsMonth" c="本月" tb="qz_month" op="1">)"
                      R"(<p n="week" io="o"/><p n="sale" io="o"/></ds></data>)"
                      R"(<gc i="month" vi="1" c="本月销售" x="week" ds="dsMonth">)"
                      R"(<g m="4" s="sale:销售额">销售</g></gc></f>)"},
    };
    return forms;
}

const NavRows kVisitStoreRows = {
    {{"storeid", "S001"}, {"storename", "华联超市"}, {"storeaddress", "人民大道 100 号"}},
    {{"storeid", "S002"}, {"storename", "好德便利"}, {"storeaddress", "南京西路 1788 号"}},
    {{"storeid", "S003"}, {"storename", "全家"}, {"storeaddress", "漕溪北路 88 号"}}};

Data visitDoorJpeg() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(640, 480), true, 1);
    UIColorExtend::colorWithHex(0xC0392B)->setFill();
    UIRectFill(CGRectMake(0, 0, 640, 480));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return encodeJPEG(*image->cgImage(), 0.9);
}

class StoreVisitTest : public formflow::FormFlowTest {
protected:
    void SetUp() override {
        FormFlowTest::SetUp();
        serveBySource({{"dsStore", kVisitStoreRows},
                       {"dsGoods",
                        {{{"name", "可口可乐 330ml"}, {"price", "3.00"}, {"stock", "120"}},
                         {{"name", "农夫山泉 550ml"}, {"price", "2.00"}, {"stock", "300"}},
                         {{"name", "康师傅红烧牛肉面"}, {"price", "4.50"}, {"stock", "48"}}}},
                       {"dsMonth",
                        {{{"week", "第1周"}, {"sale", "1200"}},
                         {{"week", "第2周"}, {"sale", "1850"}},
                         {{"week", "第3周"}, {"sale", "960"}}}},
                       {"dsVisit", {{{"ok", "1"}}}}});
        // The visit form as the enterprise keeps it: the sheet is queued with its form file.
        const std::string formDir = mgrtest::entFolder(kEnt) + "/affair/" + formText(kVisitForm);
        fs::create_directories(formDir);
        if (!fs::exists(formDir + "/" + formText(kVisitForm)))
            std::ofstream(formDir + "/" + formText(kVisitForm)) << "<f/>";
        fs::create_directories(CRichTextFilePathHelper::fileStoreTmpPath());
        // The device: one picture for the camera, a position fix a second after asking.
        pictures = std::make_unique<TempDir>();
        const Data door = visitDoorJpeg();
        std::ofstream(pictures->str() + "/door.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(door.data()), std::streamsize(door.size()));
        DevicePictures::setFolder(pictures->str());
        UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                        true);
        fixes->fixAfter(1, CLLocationCoordinate2D{31.2304, 121.4737});
        UserLocationService::setFixSource(fixes);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        CLLocationManager::setLocationServicesEnabled(true);
        CPositioningHelper::openService();
        // The file server that takes the photo when the sheet is delivered.
        context()->update([&](CContextFields& f) {
            f.m_szPip = files.host();
            f.m_nPport = files.port();
        });
        fileServer.setAddressOf(
            [](const std::string& name) { return "http://fs.example/files/" + name; });
        // The send queue of the signed-in user.
        FileManager::createDirectory(sqtest::historyFolder(), true);
        CCommonIndex::CreateCommonIndexTable(kEnt, CCommonIndex::kWaitingSend);
        CSendQueueManager::initSendQueueManager();
    }
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::answerVisibleAlert(0, 0);
        if (const auto root = window->rootViewController(); root && root->presentedViewController())
            root->dismissViewControllerAnimated(false);
        CContext::GetContext()->setM_bIsoffline(false);
        CSendQueueManager::releaseSendQueueManager();
        CPositioningHelper::closeService();
        UserLocationService::setFixSource(nullptr);
        NetworkReachability::overrideAllFlags(std::nullopt);
        DevicePictures::setFolder("");
        FormFlowTest::TearDown();
    }
    const std::map<uint8_t, std::string>& servedForms() const override { return visitForms(); }

    UIImagePickerController* camera() const {
        const auto root = window->rootViewController();
        return root ? dynamic_cast<UIImagePickerController*>(root->presentedViewController().get())
                    : nullptr;
    }
    static std::string centre(UIView& view) {
        const CGPoint at = HeadlessHost::centerInWindow(view);
        return std::to_string(int(at.x)) + " " + std::to_string(int(at.y));
    }
    template <class T>
    static std::shared_ptr<T> ctrlOf(const std::shared_ptr<RecordingFormScreen>& screen,
                                     const std::string& id) {
        return std::dynamic_pointer_cast<T>(screen->m_rt()->RichTextCtrlOfID(id));
    }
    bool guideShown() const {
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<CUserGuideView>(view)) return true;
        return false;
    }
    static std::vector<std::string> submissionFolders() {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(sqtest::historyFolder(), error))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The records of data sources the enterprise server received holding the text.
    std::vector<Data> recordsHolding(const std::string& text) const {
        std::vector<Data> found;
        for (const auto& request : enterprise.requestsFor(sqtest::kRecordCommand))
            if (sqtest::holds(request.body, text)) found.push_back(request.body);
        return found;
    }

    GatewayPeer files;
    fstest::FileServer fileServer{files, kEnt};
    std::unique_ptr<TempDir> pictures;
    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
};

TEST_F(StoreVisitTest, AWholeVisitEndsAsOneSheetInTheSendQueue) {
    showCatalogue({{"门店拜访", formGuid(kVisitStores), std::nullopt, kFormScreenOrdinary}});
    run("snapshot \"e2e_visit_01_catalogue.png\"\n"
        "tap text \"门店拜访\"\n"
        "wait 0.5\n");
    auto stores = top();
    ASSERT_TRUE(waitBuilt(stores));
    const auto storeList = ctrlOf<CListRT>(stores, "stores");
    ASSERT_TRUE(storeList);
    const auto storeAtt = std::dynamic_pointer_cast<CListRTAtt>(storeList->m_att());
    ASSERT_TRUE(waitFor([&] { return storeAtt->m_datasource() != nullptr; }));
    settleLoads();
    run("wait 0.5\n"
        "snapshot \"e2e_visit_02_store_list.png\"\n"
        "tap text \"好德便利\"\n");

    // The visit form comes with the picked store.
    auto visit = waitTopOther(stores);
    ASSERT_TRUE(waitBuilt(visit));
    EXPECT_TRUE(waitValue(visit, "storeid", "S002"));
    EXPECT_EQ(value(visit, "storename"), "好德便利");
    const auto position = ctrlOf<CPositionRT>(visit, "position");
    ASSERT_TRUE(position);
    run("wait 2\n");
    EXPECT_TRUE(waitFor([&] {
        Clock::advance(0.5);
        return !value(visit, "position").empty();
    }));
    run("snapshot \"e2e_visit_03_visit_form.png\"\n");

    // The door photo with the camera.
    const auto photo = ctrlOf<CTakePhotoRT>(visit, "photo");
    ASSERT_TRUE(photo && photo->m_takePhotoView());
    run("tap " + centre(*photo->m_takePhotoView()) + "\nwait 0.5\n");
    ASSERT_TRUE(camera());
    ASSERT_TRUE(DevicePictures::takePicture(*camera()));
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.2);
        return photo->m_att()->photoCount() >= 1 && !camera();
    }));
    run("wait 1\n");
    const std::string photoValue = value(visit, "photo");
    EXPECT_EQ(photoValue.rfind("img://", 0), 0u) << photoValue;

    // A note typed in.
    const auto notes = visit->m_rt()->RichTextCtrlOfID("notes");
    ASSERT_TRUE(notes);
    // The note lies below the photo: the worker scrolls the page up first.
    run("drag 160 225 to 160 45\nwait 0.5\n");
    run("tap " + centre(*notes) + "\nwait 0.5\ntype \"货架整齐，可乐缺货\"\nwait 0.5\n");
    EXPECT_EQ(value(visit, "notes"), "货架整齐，可乐缺货");
    run("snapshot \"e2e_visit_04_filled.png\"\n");
    notes->ResignFirstResponder();
    run("wait 0.5\n");

    // The products on hand and the month's sales, each looked at and left.
    run("tap text \"商品库存\"\n");
    auto products = waitTopOther(visit);
    ASSERT_TRUE(products != visit && waitBuilt(products));
    const auto grid = ctrlOf<CTableGridRT>(products, "goods");
    ASSERT_TRUE(grid);
    const auto gridAtt = std::dynamic_pointer_cast<CTableGridRTAtt>(grid->m_att());
    ASSERT_TRUE(waitFor([&] { return gridAtt->m_datasource() != nullptr; }));
    settleLoads();
    run("wait 0.5\nsnapshot \"e2e_visit_05_products.png\"\ntap text \"返回\"\nwait 0.5\n");
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return top() == visit;
    }));
    run("tap text \"本月销售\"\n");
    auto month = waitTopOther(visit);
    ASSERT_TRUE(month != visit && waitBuilt(month));
    const auto chart = ctrlOf<CTableChartRT>(month, "month");
    ASSERT_TRUE(chart);
    const auto chartAtt = std::dynamic_pointer_cast<CTableChartRTAtt>(chart->m_att());
    ASSERT_TRUE(waitFor([&] { return chartAtt->m_datasource() != nullptr; }));
    settleLoads();
    run("wait 1\n");
    // The first chart a user sees comes with its coach mark: tapped away like a person would.
    if (guideShown()) {
        // The mark takes taps only a moment after it shows.
        run("snapshot \"e2e_visit_06_month_guide.png\"\nwait 2\ntap 160 400\nwait 1\n");
        EXPECT_TRUE(waitFor([&] {
            Clock::advance(0.1);
            return !guideShown();
        }));
    }
    run("snapshot \"e2e_visit_06_month.png\"\ntap text \"返回\"\nwait 0.5\n");
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return top() == visit;
    }));

    // Submitted through the menu, out of reach of the network: the sheet waits in the queue.
    CContext::GetContext()->setM_bIsoffline(true);
    run("tap text \"提交\"\nwait 0.5\n");
    ASSERT_TRUE(waitFor([&] { return !submissionFolders().empty(); }))
        << ::testing::PrintToString(UIAlertView::shownAlerts().size()) << " "
        << (UIAlertView::visibleAlerts().empty() ? std::string()
                                                 : UIAlertView::visibleAlerts().front()->message());
    ASSERT_TRUE(waitAlert("数据已成功保存到队列！"));
    run("snapshot \"e2e_visit_07_queued.png\"\n");

    // The queue holds that one sheet, its rows as the worker left them and the photo.
    const auto ids = submissionFolders();
    ASSERT_EQ(ids.size(), 1u);
    const std::string folder = sqtest::historyFolder() + "/" + ids[0];
    const auto input = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + ids[0] + ".wsdskv")
                           .objectAs<CDataSourceMessageInputObj>();
    ASSERT_TRUE(input && input->arBackupfield());
    EXPECT_EQ(input->szDatasurceid(), "dsVisit");
    ASSERT_EQ(input->arBackupfield()->size(), 1u);
    std::map<std::string, std::string> cells;
    for (const auto& cell : *(*input->arBackupfield())[0]->arBackupfield())
        cells[cell->szItemcode().value_or("")] = cell->szItemname().value_or("");
    EXPECT_EQ(cells["storeid"], "S002");
    EXPECT_EQ(cells["notes"], "货架整齐，可乐缺货");
    EXPECT_EQ(cells["photo"], photoValue);
    EXPECT_FALSE(cells["position"].empty());
    bool photoArchived = false;
    for (const auto& entry : fs::directory_iterator(folder))
        photoArchived = photoArchived || entry.path().extension() == ".wsimage";
    EXPECT_TRUE(photoArchived);
    const auto queue = CSendQueueManager::getSendQueueManager();
    ASSERT_TRUE(queue);
    EXPECT_TRUE(waitFor([&] { return sqtest::idsOf(sqtest::listOf(*queue)).size() == 1; }));
    EXPECT_EQ(sqtest::idsOf(sqtest::listOf(*queue)), std::vector<std::string>{ids[0]});
    const auto waiting = sqtest::rowsWhere("");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.front()->szExtendid(), ids[0]);

    // Back in reach of the network the queue delivers the sheet and its photo.
    CContext::GetContext()->setM_bIsoffline(false);
    queue->sendAllFaildItem();
    ASSERT_TRUE(sqtest::runQueue(*queue, [&] { return !recordsHolding("S002").empty(); }));
    const Data record = recordsHolding("S002").front();
    for (const char* text : {"usernumber", "QZCREATETIME", "notes", "photo", "position"})
        EXPECT_TRUE(sqtest::holds(record, text)) << text;
    EXPECT_FALSE(fileServer.chunks(photoValue.substr(std::string("img://").size())).empty());
}

}  // namespace
