// A field worker's whole store visit on one form set of the demo enterprise kind, driven on
// the headless host as a person would: the store list from the catalogue, a store picked, the
// visit form filled (the store handed on from the list, a door photo with the camera, the
// position, a typed note), the products grid and the month's chart looked at, and the visit
// submitted through the menu into the send queue, which holds exactly that sheet until the
// network is back and then delivers it with its photo to the loopback servers.

#include <filesystem>
#include <fstream>

#include "AVAudioRecorder.h"
#include "AVAudioSession.h"
#include "AmrFile.h"
#include "CCascadeSelectorRT.h"
#include "CComboBoxRT.h"
#include "CComboBoxRTAtt.h"
#include "CDataSourceHelper.h"
#include "CDataSourceMessageInputObj.h"
#include "CDateTimerRT.h"
#include "CFoldListRT.h"
#include "CLLocationManager.h"
#include "CListRT.h"
#include "CListRTAtt.h"
#include "CListRTTmpDataOperation.h"
#include "CListRTTmpStoreDistanceCell.h"
#include "CPickerPanelViewController.h"
#include "CPositionRT.h"
#include "CPositioningHelper.h"
#include "CRecordRT.h"
#include "CRecordRTAtt.h"
#include "CRichTextFilePathHelper.h"
#include "CTabRT.h"
#include "CTableChartRT.h"
#include "CTableGridRT.h"
#include "CTakePhotoRT.h"
#include "CUserGuideView.h"
#include "DatabaseFile.h"
#include "DateFormat.h"
#include "DevicePictures.h"
#include "FormFlowTestSupport.h"
#include "ImageCodec.h"
#include "KeyedArchive.h"
#include "MapGeometry.h"
#include "NetworkReachability.h"
#include "ScrollRest.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImagePickerController.h"

namespace {

using namespace formscreen;
using formflow::navQueryReply;
using formflow::NavRows;
namespace fs = std::filesystem;

// Ids of the eight forms served here. visitForms keys its XML by them, and visitLink turns one
// into the address that a list row, link control or tab item opens, so each id must stay distinct.
constexpr uint8_t kVisitStores = 200;
constexpr uint8_t kVisitForm = 201;
constexpr uint8_t kVisitProducts = 202;
constexpr uint8_t kVisitMonth = 203;
constexpr uint8_t kVisitOrderLines = 204;
constexpr uint8_t kVisitSteps = 205;
constexpr uint8_t kVisitShelfStep = 206;
constexpr uint8_t kVisitRivalStep = 207;

// Builds the target written into the forms' h= and url= attributes: the scheme followed by
// formText of the id. A tap on a row, link or tab item then opens the form served under that id.
std::string visitLink(uint8_t form) {
    return "qz-affairs://" + formText(form);
}

// Built once in a function-local static. The store list links each row to the visit form. The
// visit form links to the products, month, order-lines and steps forms, and the steps form's two
// tab items open the one-field step forms. Each data-source id here has rows in visitSourceRows,
// except three: dsMonth, which SetUp answers itself, and dsVisit and dsVisitLocal, which get the
// empty reply.
const std::map<uint8_t, std::string>& visitForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kVisitStores,
         R"(<f t="门店列表"><data><ds i="dsStore" c="门店" tb="qz_store" op="1">)"
         R"(<p n="storeid" io="o"/><p n="storename" io="o"/><p n="storeaddress" io="o"/>)"
         R"(<p n="visitstate" io="o"/><p n="lastvisit" io="o"/><p n="qzlon" io="o"/>)"
         R"(<p n="qzlat" io="o"/></ds></data><ls i="stores" ds="dsStore" vi="1" m="2" )"
         R"(ti="$storename#,$storeaddress#" tmp="lsitem:storecard" )"
         R"(sc="storename;storeaddress" ts="0" h=")" +
             visitLink(kVisitForm) +
             R"("/><tmp><lsitem i="storecard" no="1"><c tkey="storetitle" skey="storename"/>)"
             R"(<c tkey="visitstate" skey="visitstate"/><c tkey="storeaddress" skey="storeaddress"/>)"
             R"(<c tkey="storedistance"/><c tkey="lastvisitdate" skey="lastvisit"/></lsitem></tmp>)"
             R"(</f>)"},
        {kVisitForm,
         R"(<f t="门店拜访"><data><ds i="dsVisit" c="拜访记录" tb="qz_visit" op="2">)"
         R"(<p n="storeid"/><p n="visittype"/><p n="visitdate"/><p n="photo"/><p n="voice"/>)"
         R"(<p n="position"/><p n="notes"/></ds>)"
         R"(<ds i="dsVisitType" c="拜访类型" tb="qz_visittype" op="1"><p n="QZCtrlKey" io="i"/>)"
         R"(<p n="k" io="o"/><p n="n" io="o"/></ds>)"
         R"(<ds i="dsVisitLocal" c="本地拜访" tb="qz_visit_local" op="1"><p n="storeid" io="i"/>)"
         R"(<p n="visittype" io="o"/><p n="visitdate" io="o"/><p n="notes" io="o"/></ds></data>)"
         R"(<e i="storename" k="storename" c="门店" vi="1"/>)"
         R"(<e i="storeid" k="storeid" c="门店编号" vi="1"/>)"
         R"(<s i="visittype" k="visittype" c="拜访类型" vi="1" ds="dsVisitType" bk="k" kn="n">)"
         R"(<o v="routine">例行拜访</o><o v="promo">促销检查</o></s>)"
         R"(<date i="visitdate" k="visitdate" c="拜访日期" vi="1" m="1" l="yyyy-MM-dd"/>)"
         R"(<lk i="goods" c="商品库存" vi="1" h=")" +
             visitLink(kVisitProducts) + R"("/><lk i="month" c="本月销售" vi="1" h=")" +
             visitLink(kVisitMonth) + R"("/><lk i="lines" c="订单明细" vi="1" h=")" +
             visitLink(kVisitOrderLines) + R"("/><lk i="steps" c="拜访步骤" vi="1" h=")" +
             visitLink(kVisitSteps) +
             R"("/>)"
             R"(<cp i="photo" c="门头照片" k="photo" vi="1" tm="1"/>)"
             R"(<cg i="position" c="当前位置" k="position" vi="1"/>)"
             R"(<rc i="voice" k="voice" c="语音备注" vi="1"/>)"
             R"(<t i="notes" c="拜访备注" k="notes" vi="1"/>)"
             R"(<menu><m c="保存" i="save" vi="1"><s op="20" ds="dsVisitLocal"/></m>)"
             R"(<m c="提交" i="submit" vi="1"><s op="15" ds2="dsVisit" c="拜访"/>)"
             R"(</m></menu></f>)"},
        {kVisitProducts,
         R"(<f t="商品库存"><data><ds i="dsGoods" c="商品" tb="qz_product" op="1">)"
         R"(<p n="name" io="o"/><p n="price" io="o"/><p n="stock" io="o"/><p n="grade" io="o"/>)"
         R"(</ds><ds i="dsGrade" c="陈列等级" tb="qz_grade" op="1"><p n="k" io="o"/>)"
         R"(<p n="n" io="o"/></ds></data>)"
         R"(<s i="grade" vi="0" ds="dsGrade" bk="k" kn="n"><o v="">未评</o></s>)"
         R"(<tb i="goods" vi="1" ds="dsGoods"><dc ci="name">商品</dc>)"
         R"(<dc ci="price" m="2" l="nd">单价</dc><dc ci="stock" m="2" l="n" stat="sum">库存</dc>)"
         R"(<st v="$price# * $stock#" stat="sum">金额</st>)"
         R"(<dc ci="grade" m="6" h="x:grade">陈列</dc></tb></f>)"},
        {kVisitMonth,
         R"(<f t="本月销售"><data><ds i="dsMonth" c="本月" tb="qz_month" op="1">)"
         R"(<p n="week" io="o"/><p n="sale" io="o"/></ds></data>)"
         R"(<gc i="month" vi="1" c="本月销售" x="week" ds="dsMonth" l="1:1">)"
         R"(<g gi="1" m="4" s="sale:销售额">销售</g>)"
         R"(<p pi="1" cont="period=byweek">按周</p><p pi="2" cont="period=byday">按日</p>)"
         R"(</gc></f>)"},
        {kVisitOrderLines,
         R"(<f t="订单明细"><data><ds i="dsLines" c="订单行" tb="qz_orderline" op="1">)"
         R"(<p n="sku" io="o"/><p n="name" io="o"/><p n="qty" io="o"/></ds>)"
         R"(<ds i="dsUnit" c="单位" tb="qz_unit" op="1"><p n="k" io="o"/><p n="n" io="o"/></ds>)"
         R"(<ds i="dsArea" c="配送区域" tb="qz_area" op="1"><p n="sku" io="i"/>)"
         R"(<p n="id" io="o"/><p n="name" io="o"/><p n="pid" io="o"/></ds></data>)"
         R"(<fl i="lines" vi="1" ds="dsLines" ti="$name#" kp="sku"><div>)"
         R"(<e i="qty" k="qty" c="数量" vi="1"/>)"
         R"(<s i="unit" k="unit" c="单位" vi="1" ds="dsUnit" bk="k" kn="n"/>)"
         R"(<cs i="area" k="area" c="配送区域" vi="1" ti="name" id="id" pid="pid" ds="dsArea" )"
         R"(ar="1" sm="1"/></div></fl></f>)"},
        {kVisitSteps, R"(<f t="拜访步骤"><data><ds i="dsBadge" c="步骤状态" tb="qz_badge" op="1">)"
                      R"(<p n="lnk" io="o"/><p n="st" io="o"/></ds></data>)"
                      R"(<tab i="steps" vi="1" bgsds="dsBadge" bgsl="lnk" bgsk="st">)"
                      R"(<item t="陈列检查" url=")" +
                          visitLink(kVisitShelfStep) + R"(" vi="1"/><item t="竞品信息" url=")" +
                          visitLink(kVisitRivalStep) + R"(" vi="1"/></tab></f>)"},
        {kVisitShelfStep, R"(<f t="陈列检查"><e i="facings" k="facings" c="排面数" vi="1"/></f>)"},
        {kVisitRivalStep, R"(<f t="竞品信息"><e i="rival" k="rival" c="竞品" vi="1"/></f>)"},
    };
    // A reference to the static is returned, so servedForms hands out the same map on every call
    // and it lives past each test.
    return forms;
}

// Three stores. S002 is the one left by the search for 好德 and picked by the worker. S003 has empty
// coordinates, so its card reads 未知距离, while the other two get distances from the position set in
// SetUp.
const NavRows kVisitStoreRows = {{{"storeid", "S001"},
                                  {"storename", "华联超市"},
                                  {"storeaddress", "人民大道 100 号"},
                                  {"visitstate", "已拜访"},
                                  {"lastvisit", "2026-12-01"},
                                  {"qzlon", "121.4752"},
                                  {"qzlat", "31.2317"}},
                                 {{"storeid", "S002"},
                                  {"storename", "好德便利"},
                                  {"storeaddress", "南京西路 1788 号"},
                                  {"visitstate", "未拜访"},
                                  {"lastvisit", "2026-11-20"},
                                  {"qzlon", "121.4465"},
                                  {"qzlat", "31.2243"}},
                                 {{"storeid", "S003"},
                                  {"storename", "全家"},
                                  {"storeaddress", "漕溪北路 88 号"},
                                  {"visitstate", "未拜访"},
                                  {"lastvisit", ""},
                                  {"qzlon", ""},
                                  {"qzlat", ""}}};

// Answers the chart's first request; the test compares the chart's output size with these three
// rows.
const NavRows kVisitWeekRows = {{{"week", "第1周"}, {"sale", "1200"}},
                                {{"week", "第2周"}, {"sale", "1850"}},
                                {{"week", "第3周"}, {"sale", "960"}}};
// Answers once the request holds byday. The chart going from 3 to 5 rows shows the switch reached
// the enterprise.
const NavRows kVisitDayRows = {{{"week", "周一"}, {"sale", "310"}},
                               {{"week", "周二"}, {"sale", "280"}},
                               {{"week", "周三"}, {"sale", "455"}},
                               {{"week", "周四"}, {"sale", "390"}},
                               {{"week", "周五"}, {"sale", "520"}}};

// Each data source's rows, longer ids first: a request is told by the id it holds.
const std::vector<std::pair<std::string, NavRows>>& visitSourceRows() {
    // The search is by substring, so the first entry whose id appears anywhere in the body wins,
    // and an id without an entry falls through to the empty reply. The dsBadge row names the rival
    // step's link with st 1, which is why only the second tab item carries a badge.
    static const std::vector<std::pair<std::string, NavRows>> rows = {
        {"dsStore", kVisitStoreRows},
        {"dsVisitType",
         {{{"k", "display"}, {"n", "陈列检查"}},
          {{"k", "display"}, {"n", "收款拜访"}},
          {{"k", "newitem"}, {"n", "新品推荐"}}}},
        {"dsGoods",
         {{{"name", "可口可乐 330ml"}, {"price", "3.00"}, {"stock", "120"}, {"grade", ""}},
          {{"name", "农夫山泉 550ml"}, {"price", "2.00"}, {"stock", "300"}, {"grade", ""}},
          {{"name", "康师傅红烧牛肉面"}, {"price", "4.50"}, {"stock", "48"}, {"grade", ""}}}},
        {"dsGrade", {{{"k", "A"}, {"n", "优"}}, {{"k", "B"}, {"n", "良"}}}},
        {"dsLines",
         {{{"sku", "SKU-001"}, {"name", "可口可乐 330ml"}, {"qty", "24"}},
          {{"sku", "SKU-002"}, {"name", "农夫山泉 550ml"}, {"qty", "12"}},
          {{"sku", "SKU-003"}, {"name", "康师傅红烧牛肉面"}, {"qty", "6"}}}},
        {"dsUnit", {{{"k", "box"}, {"n", "箱"}}, {{"k", "bottle"}, {"n", "瓶"}}}},
        {"dsArea",
         {{{"id", "sh"}, {"name", "上海"}, {"pid", ""}},
          {{"id", "pd"}, {"name", "浦东"}, {"pid", "sh"}},
          {{"id", "xh"}, {"name", "徐汇"}, {"pid", "sh"}}}},
        {"dsBadge", {{{"lnk", formText(kVisitRivalStep)}, {"st", "1"}}}},
    };
    return rows;
}

// A 640 by 480 opaque picture at scale 1, filled with one colour and encoded as JPEG at quality
// 0.9. SetUp stores it as the camera's only picture. The image is taken out before the context
// ends, because ending it discards the drawing.
Data visitDoorJpeg() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(640, 480), true, 1);
    UIColorExtend::colorWithHex(0xC0392B)->setFill();
    UIRectFill(CGRectMake(0, 0, 640, 480));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return encodeJPEG(*image->cgImage(), 0.9);
}

// Lists a combo's choices as shown text. Null items and the placeholder row are dropped, and a
// missing value reads as empty. For the visit type this yields the two written options followed by
// the three dsVisitType rows.
std::vector<std::string> visitItemTexts(const CComboBoxRTAtt& combo) {
    std::vector<std::string> out;
    for (const auto& item : combo.m_arDropdownlist())
        if (item && item->m_szKey() != CComboBoxRTAtt::kPlaceholderKey)
            out.push_back(item->m_szValue().value_or(""));
    return out;
}

// Sums the sizes of all groups the list currently shows, or returns 0 with no data source. While
// the search filters, this is the filtered count, which is how the search for 好德 is seen to leave
// one store.
int visitShownRows(CListRT& list) {
    int rows = 0;
    if (const auto groups = list.CurrentListDataSource())
        for (const auto& group : *groups) rows += static_cast<int>(group.size());
    return rows;
}

// The most the clock moves on while a screen opens.
constexpr double kVisitClockBudget = 5;

// Drives the store-visit forms on the headless host. The gateway is answered in process, and the
// camera, microphone, position and reachability are scripted. A file server takes packages, and a
// send queue belongs to the signed-in user.
class StoreVisitTest : public formflow::FormFlowTest {
protected:
    void SetUp() override {
        // The base fixture's setup runs first, so everything below overrides what it prepared.
        FormFlowTest::SetUp();
        // Every gateway request gets an OK reply; which rows it carries depends only on the texts
        // its body contains.
        serveReply([](const GatewayRequest& request) {
            // A byte-sequence search of the request body, so an id or a period text matches
            // wherever it appears.
            const auto holds = [&](const std::string& text) {
                return std::search(request.body.begin(), request.body.end(), text.begin(),
                                   text.end()) != request.body.end();
            };
            // The month's sales by week, or by day once the worker switches the chart.
            if (holds("dsMonth"))
                return GatewayReply::ok(
                    navQueryReply(holds("byday") ? kVisitDayRows : kVisitWeekRows));
            // dsMonth is tested before this loop, so the chart's requests never fall through to an
            // entry below.
            for (const auto& [dsid, rows] : visitSourceRows())
                if (holds(dsid)) return GatewayReply::ok(navQueryReply(rows));
            // Any other request, including the visit's own data sources, is answered with no rows
            // rather than an error.
            return GatewayReply::ok(navQueryReply({}));
        });
        // The visit form as the enterprise keeps it: the sheet is queued with its form file.
        const std::string formDir = mgrtest::entFolder(kEnt) + "/affair/" + formText(kVisitForm);
        fs::create_directories(formDir);
        // The placeholder form file is written only when none exists, so a file already in place
        // is kept.
        if (!fs::exists(formDir + "/" + formText(kVisitForm)))
            std::ofstream(formDir + "/" + formText(kVisitForm)) << "<f/>";
        fs::create_directories(CRichTextFilePathHelper::fileStoreTmpPath());
        // The device: one picture for the camera, a position fix a second after asking.
        pictures = std::make_unique<TempDir>();
        const Data door = visitDoorJpeg();
        // Written in binary mode so the JPEG bytes reach the file unchanged.
        std::ofstream(pictures->str() + "/door.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(door.data()), std::streamsize(door.size()));
        // The camera takes its pictures from this folder; TearDown sets it back to empty.
        DevicePictures::setFolder(pictures->str());
        // The microphone hears a steady tone.
        AVAudioSession::sharedInstance().reset();
        AVAudioRecorder::setDefaultSource(makeToneSource(330, 0.4));
        UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                        true);
        // The position arrives one second after the client asks. The store cards and the visit's
        // position field are later compared against this coordinate.
        fixes->fixAfter(1, CLLocationCoordinate2D{31.2304, 121.4737});
        // The location service reads positions from the shared scripted source until TearDown
        // unsets it.
        UserLocationService::setFixSource(fixes);
        // Every reachability query reports reachable until TearDown restores the real flags with
        // nullopt. Going offline for the submission is done through the context's offline flag
        // instead.
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        CLLocationManager::setLocationServicesEnabled(true);
        // Positioning is started only after location services are reported enabled.
        CPositioningHelper::openService();
        // The file server that takes the photo when the sheet is delivered.
        context()->update([&](CContextFields& f) {
            // The client's file host and port point at the in-process peer, so delivered photos
            // and voice notes reach fileServer.
            f.m_szPip = files.host();
            f.m_nPport = files.port();
        });
        fileServer.setAddressOf(
            [](const std::string& name) { return "http://fs.example/files/" + name; });
        // Without the multi-user gateway the photo and the voice note go by packages.
        fileServer.servePackages(files);
        // The enterprise's local databases, as signing in lays them out.
        CDataSourceHelper::DestoryDataSource(kEnt);
        // The send queue of the signed-in user.
        FileManager::createDirectory(sqtest::historyFolder(), true);
        // The index of sheets waiting to be sent is created for this enterprise before the send
        // queue is initialised.
        CCommonIndex::CreateCommonIndexTable(kEnt, CCommonIndex::kWaitingSend);
        CSendQueueManager::initSendQueueManager();
    }
    // Alerts are answered and a presented camera is dismissed first, then the queue and
    // positioning are shut down and the global overrides are undone. The offline flag is cleared
    // here as well, because a failure during submission leaves it set.
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::answerVisibleAlert(0, 0);
        // The loop relies on each answer removing the alert it answered, until none is visible.
        if (const auto root = window->rootViewController(); root && root->presentedViewController())
            root->dismissViewControllerAnimated(false);
        CContext::GetContext()->setM_bIsoffline(false);
        CSendQueueManager::releaseSendQueueManager();
        CPositioningHelper::closeService();
        UserLocationService::setFixSource(nullptr);
        NetworkReachability::overrideAllFlags(std::nullopt);
        DevicePictures::setFolder("");
        FormFlowTest::TearDown();
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        AVAudioSession::sharedInstance().reset();
    }
    // The base fixture serves forms from this map by id, so every visitLink resolves to one of the
    // forms above.
    const std::map<uint8_t, std::string>& servedForms() const override { return visitForms(); }

    // The camera is whatever controller is presented over the root, if it is an image picker. It
    // is null when nothing or something else is presented, which is how the test sees the camera
    // close.
    UIImagePickerController* camera() const {
        const auto root = window->rootViewController();
        return root ? dynamic_cast<UIImagePickerController*>(root->presentedViewController().get())
                    : nullptr;
    }
    // Window coordinates cut to whole points, in the "x y" form the host script takes after tap.
    static std::string centre(UIView& view) {
        const CGPoint at = HeadlessHost::centerInWindow(view);
        return std::to_string(int(at.x)) + " " + std::to_string(int(at.y));
    }
    template <class T>
    static std::shared_ptr<T> ctrlOf(const std::shared_ptr<RecordingFormScreen>& screen,
                                     const std::string& id) {
        // Looks up a control by its form id on the screen's page and casts it. The result is null
        // when the control is of another type.
        return std::dynamic_pointer_cast<T>(screen->m_rt()->RichTextCtrlOfID(id));
    }
    // The screen the last tap opened, once its page is built. The clock moves on for the
    // slide, but by a few seconds at most in all: the form comes from the enterprise in real
    // time and its request must not run out of its time meanwhile.
    std::shared_ptr<RecordingFormScreen> visitNextScreen(
        const std::shared_ptr<RecordingFormScreen>& was) {
        // Polls until a screen other than was is on top with its page built. Each poll moves the
        // clock 0.05 s until 5 s have gone by in all, that is 100 polls, then polling goes on
        // without moving it. Returns null if waitFor gives up; otherwise slide() lets the push
        // finish before the screen is returned.
        std::shared_ptr<RecordingFormScreen> now;
        double moved = 0;
        const bool opened = waitFor([&] {
            now = top();
            // A top screen equal to was means the push has not happened yet, so it never counts,
            // even when built.
            if (now && now != was && now->m_rt() && now->log->count("built") >= 1) return true;
            if (moved < kVisitClockBudget) {
                Clock::advance(0.05);
                moved += 0.05;
            }
            return false;
        });
        if (!opened) return nullptr;
        slide();
        return now;
    }
    // The picker panel that is open.
    CPickerPanelViewController* visitPanel() const {
        // Scans every view owned by a picker panel and keeps the last one found that is not
        // closing. A panel still sliding out after the previous pick is never returned in place of
        // the one just opened.
        CPickerPanelViewController* found = nullptr;
        for (UIView* view : HeadlessHost::findViews(*window, [](UIView& v) {
                 return dynamic_cast<CPickerPanelViewController*>(v.viewController()) != nullptr;
             })) {
            auto* panel = dynamic_cast<CPickerPanelViewController*>(view->viewController());
            if (!panel->isClosing()) found = panel;
        }
        return found;
    }
    // Scrolls the visit's page up with the finger until the view stands in its upper part.
    // Each drag is slow (150 points in 2.5 s, under half the flick speed): the page stops
    // where the finger leaves it, and stands still before the next step.
    void revealInVisit(const std::shared_ptr<RecordingFormScreen>& screen, UIView& view) {
        // At most six drags of 150 points each, stopping once the view's centre is at y 300 or
        // above. If the page follows each drag fully, a view centred at 720 needs three: 570, 420,
        // 270.
        for (int drags = 0; drags < 6 && HeadlessHost::centerInWindow(view).y > 300; ++drags) {
            run("drag 160 300 to 160 150 steps 25 seconds 2.5\n");
            // Each drag waits for the page to stop, so the next one starts from a page at rest.
            ASSERT_TRUE(waitForScrollRest());
        }
        // The looser bound of 440 accepts a view that six drags left between 300 and 440. The
        // failure message shows the page's offset.
        ASSERT_LE(HeadlessHost::centerInWindow(view).y, 440) << screen->m_rt()->contentOffset().y;
    }
    // The data-source requests the enterprise received holding every one of the texts.
    size_t requestsHolding(const std::vector<std::string>& texts) const {
        // Counts data-source requests whose body contains every given text; with an empty list it
        // counts them all. The test takes differences of these counts before and after a tap.
        size_t n = 0;
        for (const auto& request : enterprise.requestsFor(CGetDataSource::kCommandID)) {
            bool all = true;
            for (const auto& text : texts)
                all = all && std::search(request.body.begin(), request.body.end(), text.begin(),
                                         text.end()) != request.body.end();
            n += all ? 1 : 0;
        }
        return n;
    }
    // The alert on top, in its own window, as the worker sees it.
    static void snapshotAlert(const std::string& name) {
        // The last visible alert is taken as the one on top, and its own window is written, not
        // the app window.
        const auto alerts = UIAlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        ASSERT_TRUE(alerts.back()->window());
        Snapshot::writeViewPNG(*alerts.back()->window(), Snapshot::directory() + "/" + name);
    }
    // Only the window's direct subviews are looked at.
    bool guideShown() const {
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<CUserGuideView>(view)) return true;
        return false;
    }
    // One entry per queued sheet, named by its id. If the history folder is missing, the error
    // code leaves the list empty instead of throwing, so it can be polled before the first
    // submission.
    static std::vector<std::string> submissionFolders() {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(sqtest::historyFolder(), error))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The records of data sources the enterprise server received holding the text.
    std::vector<Data> recordsHolding(const std::string& text) const {
        // Bodies of record commands that contain the text; the store id S002 is how the delivered
        // visit is found.
        std::vector<Data> found;
        for (const auto& request : enterprise.requestsFor(sqtest::kRecordCommand))
            if (sqtest::holds(request.body, text)) found.push_back(request.body);
        return found;
    }

    // Declared before fileServer, which is built from it; members are initialised in declaration
    // order.
    GatewayPeer files;
    fstest::FileServer fileServer{files, kEnt};
    std::unique_ptr<TempDir> pictures;
    // Shared with the location service in SetUp and scripted there to answer one second after a
    // request.
    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
};

TEST_F(StoreVisitTest, AWholeVisitEndsAsOneSheetInTheSendQueue) {
    // One ordinary catalogue entry for the store list, whose rows lead on to the visit form.
    showCatalogue({{"门店拜访", formGuid(kVisitStores), std::nullopt, kFormScreenOrdinary}});
    run("snapshot \"e2e_visit_01_catalogue.png\"\n"
        "tap text \"门店拜访\"\n"
        "wait 0.5\n");
    auto stores = top();
    // The page must be built before its controls can be looked up by id.
    ASSERT_TRUE(waitBuilt(stores));
    const auto storeList = ctrlOf<CListRT>(stores, "stores");
    ASSERT_TRUE(storeList && storeList->m_searchBar());
    const auto storeAtt = std::dynamic_pointer_cast<CListRTAtt>(storeList->m_att());
    // The list's data source arrives asynchronously; settleLoads then lets its rows land.
    ASSERT_TRUE(waitFor([&] { return storeAtt->m_datasource() != nullptr; }));
    settleLoads();
    // The store cards measure their distances from the worker's position; a store without
    // coordinates reads an unknown distance.
    ASSERT_TRUE(waitFor([&] {
        // Each poll moves the clock 0.2 s, so the one-second position and the distance work both
        // get to finish.
        Clock::advance(0.2);
        return storeList->m_dataoperation() &&
               storeList->m_dataoperation()->m_bOpertationFinished();
    }));
    run("wait 0.5\n");
    // Laying the table out now creates the visible cells that cellForRowAtIndexPath returns.
    storeList->m_tableView()->layoutIfNeeded();
    // Rows of section 0 in source order: index 1 is S002 and index 2 is S003.
    const auto cardOf = [&](int index) {
        return std::dynamic_pointer_cast<CListRTTmpStoreDistanceCell>(
            storeList->m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, index)));
    };
    ASSERT_TRUE(cardOf(1) && cardOf(2));
    EXPECT_EQ(cardOf(1)->storeNameLabel()->text(), "好德便利");
    // The expected title comes from the client's own distance and text functions. This checks that
    // the worker's position and the store's coordinates reach the card, not the rounding or the
    // wording.
    EXPECT_EQ(
        cardOf(1)->distanceView()->title(),
        CListRTTmpDataOperation::distanceText(MapMetersBetweenCoordinates(
            CLLocationCoordinate2D{31.2304, 121.4737}, CLLocationCoordinate2D{31.2243, 121.4465})));
    EXPECT_EQ(cardOf(2)->distanceView()->title(), "未知距离");
    run("snapshot \"e2e_visit_02_store_list.png\"\n");
    // The worker searches the list for the store and picks it.
    run("tap " + centre(*storeList->m_searchBar()->searchfield()) +
        "\nwait 0.5\ntype \"好德\"\nwait 1\n");
    // The search columns are storename and storeaddress, and only one store's name or address
    // contains 好德.
    EXPECT_TRUE(storeList->m_bIsFiltering());
    EXPECT_EQ(visitShownRows(*storeList), 1);
    run("snapshot \"e2e_visit_02_store_search.png\"\n");
    storeList->ResignFirstResponder();
    // Tapping the remaining row follows the list's h link to the visit form, carrying that row's
    // values.
    run("wait 0.5\ntap text \"好德便利\"\n");

    // The visit form comes with the picked store; its visit types are the form's own two
    // followed by the enterprise's rows, the first chosen.
    auto visit = visitNextScreen(stores);
    ASSERT_TRUE(waitBuilt(visit));
    // storeid and storename are filled from the picked row.
    EXPECT_TRUE(waitValue(visit, "storeid", "S002"));
    EXPECT_EQ(value(visit, "storename"), "好德便利");
    const auto visitType = ctrlOf<CComboBoxRT>(visit, "visittype");
    ASSERT_TRUE(visitType);
    const auto visitTypeAtt = std::dynamic_pointer_cast<CComboBoxRTAtt>(visitType->m_att());
    // Five entries: the two written options, then the three dsVisitType rows.
    ASSERT_TRUE(waitFor([&] { return visitItemTexts(*visitTypeAtt).size() == 5; }));
    EXPECT_EQ(
        visitItemTexts(*visitTypeAtt),
        (std::vector<std::string>{"例行拜访", "促销检查", "陈列检查", "收款拜访", "新品推荐"}));
    // With nothing chosen yet, the first option's value routine is the field's value.
    EXPECT_TRUE(waitValue(visit, "visittype", "routine"));
    const auto position = ctrlOf<CPositionRT>(visit, "position");
    ASSERT_TRUE(position);
    // The position comes a second after it is asked for; this wait and the 0.5 s clock steps below
    // let the field fill in.
    run("wait 2\n");
    EXPECT_TRUE(waitFor([&] {
        Clock::advance(0.5);
        return !value(visit, "position").empty();
    }));
    run("snapshot \"e2e_visit_03_visit_form.png\"\n");

    // The visit type from the combo's list (its first row is the prompt).
    run("tap " + centre(*visitType) + "\nwait 1\nsnapshot \"e2e_visit_03_visit_type.png\"\n");
    auto* types = visitPanel();
    ASSERT_TRUE(types);
    // Row 0 of the panel is the prompt, so row 3 is the third choice, 陈列检查, whose key display
    // becomes the value.
    types->pickerView()->selectRow(3, 0, false);
    // done() closes the panel and hands the selected row to the combo.
    types->done();
    run("wait 1\n");
    EXPECT_EQ(value(visit, "visittype"), "display");

    // The visit's date from the date panel.
    const auto visitDate = ctrlOf<CDateTimerRT>(visit, "visitdate");
    ASSERT_TRUE(visitDate && visitDate->m_dropdownbtn());
    run("tap " + centre(*visitDate->m_dropdownbtn()) + "\nwait 1\n");
    auto* dates = visitPanel();
    ASSERT_TRUE(dates);
    // The date control opens the shared picker panel in its date mode.
    EXPECT_EQ(dates->pickerPanelType(), PickerPanelTypeDate);
    // The time part never reaches the value, because the control's format is yyyy-MM-dd.
    dates->datePicker()->setDate(*parseDate("2026-12-14 09:30:00", "yyyy-MM-dd HH:mm:ss"));
    dates->done();
    run("wait 1\n");
    EXPECT_EQ(value(visit, "visitdate"), "2026-12-14");

    // The door photo with the camera.
    const auto photo = ctrlOf<CTakePhotoRT>(visit, "photo");
    ASSERT_TRUE(photo && photo->m_takePhotoView());
    // The photo control can sit below the visible page, so it is scrolled up first and the tap
    // lands on it.
    revealInVisit(visit, *photo->m_takePhotoView());
    run("tap " + centre(*photo->m_takePhotoView()) + "\nwait 0.5\n");
    // The tap presents the image picker over the root.
    ASSERT_TRUE(camera());
    // The camera's shot is the door.jpg written in SetUp.
    ASSERT_TRUE(DevicePictures::takePicture(*camera()));
    // Waits until the photo is counted and the picker has gone, moving the clock 0.2 s per poll
    // for the dismissal.
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.2);
        return photo->m_att()->photoCount() >= 1 && !camera();
    }));
    run("wait 1\n");
    const std::string photoValue = value(visit, "photo");
    EXPECT_EQ(photoValue.rfind("img://", 0), 0u) << photoValue;

    // A voice note of three seconds with the record button.
    const auto voice = ctrlOf<CRecordRT>(visit, "voice");
    ASSERT_TRUE(voice && voice->leftButton());
    revealInVisit(visit, *voice->leftButton());
    // The first tap starts recording, and three seconds pass with the tone source as the
    // microphone.
    run("tap " + centre(*voice->leftButton()) + "\nwait 3\n");
    EXPECT_EQ(voice->recordState(), CRecordRT::kRecordRecording);
    // A second tap on the same button stops the recording.
    run("snapshot \"e2e_visit_04_recording.png\"\ntap " + centre(*voice->leftButton()) +
        "\nwait 0.5\n");
    // Stopping finishes asynchronously; the clock moves 0.1 s per poll until the attribute no
    // longer reports recording.
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return !voice->m_att()->m_isRecording();
    }));
    const auto voiceAtt = std::dynamic_pointer_cast<CRecordRTAtt>(voice->m_att());
    ASSERT_TRUE(voiceAtt && voiceAtt->m_szUploadFileFullPath());
    const std::string voiceFile = *voiceAtt->m_szUploadFileFullPath();
    // AMR narrowband runs at 8000 samples a second, so three seconds give about 24000. The margin
    // of 1600 allows 0.2 s either way for where the taps land.
    EXPECT_NEAR(double(readAmrFile(voiceFile).samples.size()), 24000, 1600);
    const std::string voiceValue = value(visit, "voice");
    EXPECT_EQ(voiceValue.rfind("radio://", 0), 0u) << voiceValue;
    const std::string voiceName = voiceValue.substr(std::string("radio://").size());

    // A note typed in.
    const auto notes = visit->m_rt()->RichTextCtrlOfID("notes");
    ASSERT_TRUE(notes);
    revealInVisit(visit, *notes);
    // The typed text becomes the notes value as typed.
    run("tap " + centre(*notes) + "\nwait 0.5\ntype \"货架整齐，可乐缺货\"\nwait 0.5\n");
    EXPECT_EQ(value(visit, "notes"), "货架整齐，可乐缺货");
    run("snapshot \"e2e_visit_04_filled.png\"\n");
    // The keyboard goes away and the page scrolls back to its top for the full-form snapshot.
    notes->ResignFirstResponder();
    run("wait 0.5\n");
    visit->m_rt()->setContentOffset(CGPointZero);
    run("wait 0.5\nsnapshot \"e2e_visit_04_filled_top.png\"\n");

    // Saved on the phone first: the local table holds the visit.
    run("tap text \"菜单\"\nwait 0.5\nsnapshot \"e2e_visit_05_menu.png\"\ntap text \"保存\"\nwait "
        "0.5\n");
    // On failure the message shows the alert that did come, or that none did.
    ASSERT_TRUE(waitAlert("数据保存成功！"))
        << (UIAlertView::visibleAlerts().empty() ? std::string("no alert")
                                                 : UIAlertView::visibleAlerts().back()->message());
    snapshotAlert("e2e_visit_05_saved.png");
    UIAlertView::answerVisibleAlert(0, 0);
    run("wait 0.5\n");
    // The save item writes through dsVisitLocal into the enterprise's local database. Only the
    // four columns that source lists are read back, with the choices made above.
    EXPECT_EQ(DatabaseFile{mgrtest::entFolder(kEnt) + "/cleards.db"}.query(
                  "select storeid, visittype, visitdate, notes from qz_visit_local"),
              std::vector<std::string>{"S002|display|2026-12-14|货架整齐，可乐缺货"});

    // The order lines: a fold list whose sections carry a unit combo and a delivery area.
    run("tap text \"订单明细\"\n");
    // The link opens the order lines on top of the visit; passing visit keeps the visit itself
    // from being taken as the new screen.
    auto lines = visitNextScreen(visit);
    ASSERT_TRUE(lines != visit && waitBuilt(lines));
    const auto foldList = ctrlOf<CFoldListRT>(lines, "lines");
    ASSERT_TRUE(foldList);
    const auto foldAtt = std::dynamic_pointer_cast<CFoldListRTAtt>(foldList->m_att());
    ASSERT_TRUE(waitFor([&] { return foldAtt->m_datasource() != nullptr; }));
    settleLoads();
    // One section for each of the three dsLines rows.
    ASSERT_EQ(foldAtt->m_datasource()->arOutput()->size(), 3u);
    std::shared_ptr<CComboBoxRTAtt> unitAtt;
    // The unit combo's attributes are found among the fold list's child attributes by the id unit.
    for (const auto& child : foldAtt->m_arCtrlatt())
        if (child->m_szID() == "unit") unitAtt = std::dynamic_pointer_cast<CComboBoxRTAtt>(child);
    ASSERT_TRUE(unitAtt);
    // The unit combo has no written options, so its choices are just the two dsUnit rows.
    EXPECT_EQ(visitItemTexts(*unitAtt), (std::vector<std::string>{"箱", "瓶"}));
    run("wait 0.5\nsnapshot \"e2e_visit_06_order_lines.png\"\n");
    // The second line opened: its delivery areas are asked for with that line's product.
    const size_t areaAsked = requestsHolding({"dsArea"});
    // Sections follow the dsLines order, so section 1 is the line with SKU-002.
    const auto header = foldList->headerForSection(1);
    ASSERT_TRUE(header);
    run("tap " + centre(*header) + "\nwait 1\n");
    ASSERT_TRUE(waitFor([&] { return requestsHolding({"dsArea"}) > areaAsked; }));
    // The requests holding both dsArea and SKU-002 must equal the number made since the tap. The
    // area source's sku input comes from the opened line.
    EXPECT_EQ(requestsHolding({"dsArea", "SKU-002"}), requestsHolding({"dsArea"}) - areaAsked);
    // The section counts as open once it is current and its page is in m_dicContent.
    ASSERT_TRUE(waitFor(
        [&] { return foldList->m_curSection() == 1 && foldList->m_dicContent().count(1) == 1; }));
    const auto section = foldList->m_dicContent().at(1);
    const auto areaCtrl = section->RichTextCtrlOfID("area");
    ASSERT_TRUE(areaCtrl);
    const auto areaAtt = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(areaCtrl->m_att());
    ASSERT_TRUE(areaAtt);
    // The area rows arrive asynchronously after the section opens.
    EXPECT_TRUE(waitFor([&] { return !areaAtt->data().empty(); }));
    // The selector shows that it has areas to choose from, and the worker picks one.
    const auto area = std::dynamic_pointer_cast<CCascadeSelectorRT>(areaCtrl);
    ASSERT_TRUE(area && area->contentLable());
    EXPECT_TRUE(
        waitFor([&] { return area->contentLable()->text() == CCascadeSelectorRT::kChooseText; }));
    // The tap opens the selector's popup menu.
    run("tap " + centre(*area->contentLable()) + "\nwait 1\n");
    ASSERT_TRUE(area->popupMenu());
    // All three rows are offered flat in source order, the parent row first.
    EXPECT_EQ(area->popupMenu()->titles(), (std::vector<std::string>{"上海", "浦东", "徐汇"}));
    // The menu's delegate method is called directly with index 1, which is 浦东.
    area->popupMenuViewDidSelectTitleAtIndex(*area->popupMenu(), 1);
    run("wait 1\n");
    EXPECT_EQ(area->contentLable()->text(), "浦东");
    // The unit of the opened line from its combo.
    const auto unitCtrl = std::dynamic_pointer_cast<CComboBoxRT>(section->RichTextCtrlOfID("unit"));
    ASSERT_TRUE(unitCtrl);
    run("tap " + centre(*unitCtrl) + "\nwait 1\n");
    auto* units = visitPanel();
    ASSERT_TRUE(units);
    // Row 0 is the prompt, so row 2 is 瓶, stored as its key bottle.
    units->pickerView()->selectRow(2, 0, false);
    units->done();
    run("wait 1\nsnapshot \"e2e_visit_06_order_line_open.png\"\n");
    // GetText reads section 1's unit from the fold list's attributes, so it returns the key, not
    // the shown name.
    EXPECT_EQ(foldAtt->GetText(1, "unit"), "bottle");
    // Back pops to the visit, and the clock moves 0.1 s per poll until the visit is on top again.
    run("tap text \"返回\"\nwait 0.5\n");
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return top() == visit;
    }));

    // The products on hand: a grid whose grade column offers the written item and the
    // enterprise's grades, and whose stock and amount columns are summed.
    run("tap text \"商品库存\"\n");
    auto products = visitNextScreen(visit);
    ASSERT_TRUE(products != visit && waitBuilt(products));
    const auto grid = ctrlOf<CTableGridRT>(products, "goods");
    ASSERT_TRUE(grid);
    const auto gridAtt = std::dynamic_pointer_cast<CTableGridRTAtt>(grid->m_att());
    ASSERT_TRUE(waitFor([&] { return gridAtt->m_datasource() != nullptr; }));
    settleLoads();
    std::shared_ptr<CComboBoxRTAtt> gradeAtt;
    // Only the grade column is given a combo, through its m and h attributes; the loop keeps the
    // last column that has one.
    for (const auto& column : gridAtt->m_arColumn())
        if (column->m_comboboxatt()) gradeAtt = column->m_comboboxatt();
    ASSERT_TRUE(gradeAtt);
    // The written option 未评 comes first, then the two dsGrade rows.
    EXPECT_EQ(visitItemTexts(*gradeAtt), (std::vector<std::string>{"未评", "优", "良"}));
    run("wait 0.5\nsnapshot \"e2e_visit_07_products.png\"\n");
    // The first product graded: the grid flung towards its last column across its rows (260
    // points in 0.4 s, over twice the flick speed), the cell brought into view and its list
    // opened once the grid stands still.
    const int rowsY = int(HeadlessHost::centerInWindow(*grid->formView()->formView()).y);
    // From x 300 to 40 is 260 points to the left in 0.4 s; the wait lets the fling coast before
    // the rest check.
    run("drag 300 " + std::to_string(rowsY) + " to 40 " + std::to_string(rowsY) +
        " steps 10 seconds 0.4\nwait 2\n");
    ASSERT_TRUE(waitForScrollRest());
    // A positive horizontal offset shows the fling moved the grid.
    EXPECT_GT(grid->formView()->formView()->formContentOffset().x, 0);
    // Column 4 is the fifth column, 陈列, after 商品, 单价, 库存 and 金额. Row 1 is taken as the first
    // product, which the check on displayData()[0] below bears out.
    const CFormCellIndex gradeIndex(1, 4);
    // Brings the cell on screen without animation, so cellAtIndex can return it.
    grid->formView()->scrollToIndex(&gradeIndex, false);
    run("wait 1\n");
    const auto gradeCell = grid->formView()->formView()->cellAtIndex(&gradeIndex);
    ASSERT_TRUE(gradeCell);
    run("tap " + centre(*gradeCell) + "\nwait 1\nsnapshot \"e2e_visit_07_products_grade.png\"\n");
    ASSERT_TRUE(grid->m_popupMenuView());
    // Its list opens with the prompt.
    EXPECT_EQ(grid->m_popupMenuView()->titles(),
              (std::vector<std::string>{"--请选择--", "未评", "优", "良"}));
    // Index 2 of the popup is 优, after the prompt and 未评.
    grid->popupMenuViewDidSelectTitleAtIndex(*grid->m_popupMenuView(), 2);
    run("wait 1\nsnapshot \"e2e_visit_07_products_graded.png\"\n");
    const auto shownRows = grid->displayData();
    ASSERT_FALSE(shownRows.empty());
    ASSERT_TRUE(shownRows[0]->TGLP());
    // The first row's data holds the shown name 优 for grade.
    EXPECT_EQ(shownRows[0]->TGLP()->get("grade").stringValue(), "优");
    // The totals row: 468 in stock, worth 1176 (360 + 600 + 216).
    bool stockSummed = false;
    bool amountSummed = false;
    // The first 8 rows and 5 columns are searched for the totals. A prefix match accepts a total
    // however many decimals the cell shows, for example 1176.00.
    for (uint32_t row = 0; row < 8; ++row) {
        for (uint32_t col = 0; col < 5; ++col) {
            const auto cell = grid->cellAttWithIndex(CFormCellIndex(row, col));
            const std::string text = cell ? cell->m_szText().value_or("") : "";
            stockSummed = stockSummed || text.rfind("468", 0) == 0;
            amountSummed = amountSummed || text.rfind("1176", 0) == 0;
        }
    }
    EXPECT_TRUE(stockSummed);
    EXPECT_TRUE(amountSummed);
    run("tap text \"返回\"\nwait 0.5\n");
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return top() == visit;
    }));

    // The month's sales by week, switched to its second statistics choice: by day.
    run("tap text \"本月销售\"\n");
    auto month = visitNextScreen(visit);
    ASSERT_TRUE(month != visit && waitBuilt(month));
    const auto chart = ctrlOf<CTableChartRT>(month, "month");
    ASSERT_TRUE(chart);
    const auto chartAtt = std::dynamic_pointer_cast<CTableChartRTAtt>(chart->m_att());
    ASSERT_TRUE(waitFor([&] { return chartAtt->m_datasource() != nullptr; }));
    settleLoads();
    // Three rows: the first statistics choice sends period=byweek, answered with the weekly rows.
    EXPECT_EQ(chartAtt->m_datasource()->arOutput()->size(), kVisitWeekRows.size());
    EXPECT_GE(requestsHolding({"dsMonth", "byweek"}), 1u);
    run("wait 1\n");
    // The first chart a user sees comes with its coach mark: tapped away like a person would.
    if (guideShown()) {
        // The mark takes taps only a moment after it shows.
        run("snapshot \"e2e_visit_08_month_guide.png\"\nwait 2\ntap 160 400\nwait 1\n");
        EXPECT_TRUE(waitFor([&] {
            Clock::advance(0.1);
            return !guideShown();
        }));
    }
    run("snapshot \"e2e_visit_08_month.png\"\n");
    ASSERT_TRUE(chart->statSelector());
    // Tapping the statistics selector opens its popup menu of the two choices.
    run("tap " + centre(*chart->statSelector()) + "\nwait 1\n");
    ASSERT_TRUE(chart->statSelector()->popupMenu());
    run("snapshot \"e2e_visit_08_month_choices.png\"\n");
    // Index 1 is the second choice.
    chart->statSelector()->popupMenuViewDidSelectTitleAtIndex(*chart->statSelector()->popupMenu(),
                                                              1);
    // The chart's statistics index follows the choice at once, before the new rows arrive.
    EXPECT_EQ(chartAtt->m_nDefaultstatistics(), 1);
    // The chart has switched once its output holds the five daily rows.
    ASSERT_TRUE(waitFor([&] {
        return chartAtt->m_datasource() &&
               chartAtt->m_datasource()->arOutput()->size() == kVisitDayRows.size();
    }));
    // The new request carried byday, which the reply in SetUp answers with kVisitDayRows.
    EXPECT_GE(requestsHolding({"dsMonth", "byday"}), 1u);
    settleLoads();
    run("wait 1\nsnapshot \"e2e_visit_08_month_by_day.png\"\ntap text \"返回\"\nwait 0.5\n");
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return top() == visit;
    }));

    // The visit's steps: a tab form whose pages are forms of their own; the finished step
    // carries its badge.
    run("tap text \"拜访步骤\"\n");
    auto steps = visitNextScreen(visit);
    ASSERT_TRUE(steps != visit && waitBuilt(steps));
    const auto tab = ctrlOf<CTabRT>(steps, "steps");
    ASSERT_TRUE(tab);
    const auto tabAtt = std::dynamic_pointer_cast<CTabRTAtt>(tab->m_att());
    // Two tab items. The second gets badge 1 from the dsBadge row whose lnk equals its link's form
    // text and whose st is 1.
    ASSERT_TRUE(waitFor([&] {
        return tabAtt->m_arTabitem().size() == 2 && tabAtt->m_arTabitem()[1]->m_nBgs() == 1;
    }));
    // No dsBadge row names the first step, so it carries no badge.
    EXPECT_EQ(tabAtt->m_arTabitem()[0]->m_nBgs(), 0);
    // The first page is built from the shelf step form, recognised by its facings field.
    ASSERT_TRUE(waitFor([&] {
        const auto page = tab->richTextViewAtIndex(0);
        return page && page->RichTextCtrlOfID("facings");
    }));
    run("wait 0.5\nsnapshot \"e2e_visit_09_steps.png\"\ntap text \"竞品信息\"\nwait 1\n");
    ASSERT_TRUE(waitFor([&] {
        const auto page = tab->richTextViewAtIndex(1);
        // The second page is recognised by the rival step's own field.
        return page && page->RichTextCtrlOfID("rival");
    }));
    run("wait 0.5\nsnapshot \"e2e_visit_09_steps_second.png\"\ntap text \"返回\"\nwait 0.5\n");
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.1);
        return top() == visit;
    }));

    // Submitted through the menu, out of reach of the network: the sheet waits in the queue.
    CContext::GetContext()->setM_bIsoffline(true);
    // With the offline flag set, the menu's submit saves the sheet for dsVisit into the queue,
    // announced by the alert awaited below.
    run("tap text \"菜单\"\nwait 0.5\ntap text \"提交\"\nwait 0.5\n");
    // A folder appears for the queued sheet. On failure the message gives how many alerts were
    // shown and the first visible one.
    ASSERT_TRUE(waitFor([&] { return !submissionFolders().empty(); }))
        << ::testing::PrintToString(UIAlertView::shownAlerts().size()) << " "
        << (UIAlertView::visibleAlerts().empty() ? std::string()
                                                 : UIAlertView::visibleAlerts().front()->message());
    ASSERT_TRUE(waitAlert("数据已成功保存到队列！"));
    snapshotAlert("e2e_visit_10_queued.png");

    // The queue holds that one sheet, its rows as the worker left them, the photo and the
    // voice note.
    const auto ids = submissionFolders();
    // Exactly one folder, so the submit queued one sheet.
    ASSERT_EQ(ids.size(), 1u);
    const std::string folder = sqtest::historyFolder() + "/" + ids[0];
    // The sheet's input object is archived in its folder as <id>.wsdskv and read back with the
    // keyed unarchiver.
    const auto input = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + ids[0] + ".wsdskv")
                           .objectAs<CDataSourceMessageInputObj>();
    ASSERT_TRUE(input && input->arBackupfield());
    // The sheet is addressed to dsVisit, the submit item's ds2.
    EXPECT_EQ(input->szDatasurceid(), "dsVisit");
    // One record; its cells are gathered below as item code to value.
    ASSERT_EQ(input->arBackupfield()->size(), 1u);
    std::map<std::string, std::string> cells;
    for (const auto& cell : *(*input->arBackupfield())[0]->arBackupfield())
        cells[cell->szItemcode().value_or("")] = cell->szItemname().value_or("");
    EXPECT_EQ(cells["storeid"], "S002");
    EXPECT_EQ(cells["visittype"], "display");
    EXPECT_EQ(cells["visitdate"], "2026-12-14");
    EXPECT_EQ(cells["notes"], "货架整齐，可乐缺货");
    EXPECT_EQ(cells["photo"], photoValue);
    EXPECT_EQ(cells["voice"], voiceValue);
    // The position's exact text depends on the coordinate's formatting, so only its presence is
    // checked.
    EXPECT_FALSE(cells["position"].empty());
    bool photoArchived = false;
    // The photo is archived beside the sheet as a .wsimage file.
    for (const auto& entry : fs::directory_iterator(folder))
        photoArchived = photoArchived || entry.path().extension() == ".wsimage";
    EXPECT_TRUE(photoArchived);
    const auto queue = CSendQueueManager::getSendQueueManager();
    ASSERT_TRUE(queue);
    // The queue's own list and the waiting index both hold that one id.
    EXPECT_TRUE(waitFor([&] { return sqtest::idsOf(sqtest::listOf(*queue)).size() == 1; }));
    EXPECT_EQ(sqtest::idsOf(sqtest::listOf(*queue)), std::vector<std::string>{ids[0]});
    const auto waiting = sqtest::rowsWhere("");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.front()->szExtendid(), ids[0]);

    // Back in reach of the network the queue delivers the sheet, its photo and its voice note.
    CContext::GetContext()->setM_bIsoffline(false);
    // With the offline flag cleared, sendAllFaildItem starts a resend. runQueue turns the queue
    // until the record has reached the enterprise and the voice package has arrived whole, its
    // size equal to the recorded file's.
    queue->sendAllFaildItem();
    ASSERT_TRUE(sqtest::runQueue(*queue, [&] {
        return !recordsHolding("S002").empty() &&
               fileServer.packaged(voiceName).size() == fs::file_size(voiceFile);
    }));
    // The first record holding S002 is the delivered visit. It carries the user number, a creation
    // time and each filled field.
    const Data record = recordsHolding("S002").front();
    for (const char* text :
         {"usernumber", "QZCREATETIME", "notes", "photo", "position", "display", "2026-12-14"})
        EXPECT_TRUE(sqtest::holds(record, text)) << text;
    EXPECT_FALSE(fileServer.packaged(photoValue.substr(std::string("img://").size())).empty());
    // The AMR file the peer received is the one recorded.
    EXPECT_EQ(fileServer.packaged(voiceName), FileManager::readFile(voiceFile));
}

}  // namespace
