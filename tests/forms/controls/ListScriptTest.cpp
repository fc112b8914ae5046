// Lists on form pages used as a person uses them on the headless host: scrolling a grouped
// product list, searching it, scanning a code, ticking rows; editing a store in the embedded
// panel; following a row's link; store cards with their distances; a wall of tiles. Snapshots
// of each kind are written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CEditRT.h"
#include "CGContext.h"
#include "CLLocationManager.h"
#include "CListRT.h"
#include "CListRTTileViewCell.h"
#include "CListRTTmpStoreDistanceCell.h"
#include "CPositioningHelper.h"
#include "CTopicIconServices.h"
#include "CViewBaseViewController.h"
#include "Ean13.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "ImageCodec.h"
#include "Keyboard.h"
#include "NetworkReachability.h"
#include "ScrollRest.h"
#include "UIColorExtend.h"
#include "UINotifications.h"
#include "ZBarReaderViewController.h"

namespace {

using namespace formctrl;
namespace key = listrowkey;

// Form screen that is also the list delegate. It declares item clicks as the only delegate call it
// answers, and it records each click in followed.
class ListScriptScreen : public RecordingScreen, public CListRTDelegate {
public:
    ListScriptScreen() { CListRTDelegate::setResponds({CListRTDelegateOp::ItemClick}); }
    void ListRTItemClick(CRichTextCtrl& ctrl, const std::shared_ptr<CStaticTextRTAtt>&) override {
        const auto att = std::dynamic_pointer_cast<CListRTAtt>(ctrl.m_att());
        const auto selected = att ? att->m_dicSelecteditemdata() : std::nullopt;
        followed.push_back(selected ? selected->get("name").stringValue() : "<none>");
    }
    // Names of the clicked rows in click order. The panel test expects this to stay empty after
    // editing and then to hold exactly {"三号店"} after the link click.
    std::vector<std::string> followed;
};

// Topic icon service with no enterprise topic and no icons. Tile background colours cycle through
// five hex values by index modulo 5; for example, index 7 gives 7 % 5 = 2, the third entry.
class ListScriptTopics : public CTopicIconServices {
public:
    bool hasEnterpriseTopic() override { return false; }
    std::shared_ptr<UIImage> topiceIconForAffair(const std::string&) override { return nullptr; }
    std::shared_ptr<UIImage> topiceIconForAffairName(const std::string&) override {
        return nullptr;
    }
    std::shared_ptr<UIColor> topiceIconBackgroundColorForAffairIndex(unsigned index) override {
        static const uint32_t colours[] = {0x1ABC9C, 0x3498DB, 0x9B59B6, 0xE67E22, 0x2ECC71};
        return UIColorExtend::colorWithHex(colours[index % 5]);
    }
};

// Fixture that puts each shown page under a 320×480 root controller. It also points the barcode
// reader at a camera folder and passes keyboard notifications on to the current page.
class ListScriptTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        listScreen = std::make_shared<ListScriptScreen>();
        // The screen receives its own shared pointer before it becomes the fixture's screen.
        listScreen->self = listScreen;
        screen = listScreen;
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        // The folder's code matches product 07's code in products(), so the scan in the first test
        // narrows the list to that single row.
        camera = formctrl::cameraFolderWithCode("list_camera", "6901234567892");
        ZBarReaderViewController::setCameraFolder(camera.string());
        // The keyboard reaches the page as the form screen passes it on.
        for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification}) {
            // One lambda serves both notifications; the flag chooses keyboardWillShow or
            // keyboardWillHide.
            const bool show = std::string(name) == UIKeyboardWillShowNotification;
            NotificationCenter::defaultCenter().addObserver(
                this,
                [this, show](const Notification& n) {
                    // The page is held weakly, so notifications that arrive after it is gone are
                    // ignored.
                    const auto shown = page.lock();
                    if (!shown) return;
                    const Value* end = n.userInfo.find(UIKeyboardFrameEndUserInfoKey);
                    // A notification without an end frame is passed on with height 0.
                    const CGFloat h = end ? keyboardFrameFromValue(*end).size.height : 0;
                    if (show) {
                        shown->keyboardWillShow(h, n);
                    } else {
                        shown->keyboardWillHide(h, n);
                    }
                },
                name);
        }
    }
    // The observer is removed first so no keyboard notification reaches a page during teardown.
    // The first responder resigns and the clock and loop run so its hiding finishes before the
    // camera folder and controllers go away.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        if (auto* first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
        Clock::advance(1);
        RunLoop::main().runPending();
        ZBarReaderViewController::setCameraFolder("");
        std::filesystem::remove_all(camera);
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        root.reset();
        FormControlsTest::TearDown();
    }
    // The page of the definition on the root screen, its list filled with the rows.
    std::shared_ptr<CListRT> showOnRoot(const std::string& xml,
                                        const std::vector<std::vector<std::string>>& rows) {
        // The previous page is taken off screen so the root view holds only the new page when taps
        // find rows by text.
        if (auto old = page.lock()) old->removeFromSuperview();
        auto shown = show(xml);
        // The page is moved under the root controller's view. The panel test checks that the
        // embedded panel joins this view.
        shown->removeFromSuperview();
        root->view()->addSubview(shown);
        page = shown;
        // The page is only weakly referenced, so this vector keeps every shown page alive until
        // the fixture ends.
        pages.push_back(shown);
        auto list = ctrl<CListRT>(*shown, "l");
        EXPECT_TRUE(list);
        // The EXPECT records the failure, and the null return stops callers at their own
        // ASSERT_TRUE(list).
        if (!list) return nullptr;
        list->listAtt()->setM_datasource(rowsResult(rows));
        list->ReloadDynamicData();
        // One clock step and a pending-work run let the reload settle before the caller taps or
        // snapshots.
        Clock::advance(1);
        RunLoop::main().runPending();
        return list;
    }

    std::shared_ptr<ListScriptScreen> listScreen;
    std::shared_ptr<CViewBaseViewController> root;
    std::weak_ptr<CRichText> page;
    std::vector<std::shared_ptr<CRichText>> pages;
    std::filesystem::path camera;
};

// Returns a header row and 30 products named 商品01 to 商品30. Numbers 3, 12 and 25 also contain 可口可乐,
// so searching "可乐" leaves 3 rows. Items 1 to 15 are 饮料 and items 16 to 30 are 零食. Stock is i*3 %
// 17; for example, i = 6 gives 18 % 17 = 1. Only item 7 carries the scanned code.
std::vector<std::vector<std::string>> products() {
    std::vector<std::vector<std::string>> rows = {
        {"name", "pack", "price", "stock", "cat", "code"}};
    for (int i = 1; i <= 30; ++i) {
        // Eight bytes hold the two formatted digits and the terminator.
        char number[8];
        std::snprintf(number, sizeof number, "%02d", i);
        std::string name = std::string("商品") + number;
        if (i == 3 || i == 12 || i == 25) name += " 可口可乐";
        rows.push_back({name, i % 2 ? "500ml×24" : "330ml×12", std::to_string(30 + i) + ".00",
                        std::to_string(i * 3 % 17), i <= 15 ? "饮料" : "零食",
                        i == 7 ? "6901234567892" : "690000000" + std::string(number)});
    }
    return rows;
}

// Counts rows across every group of the list's current data source, or 0 when it has none.
int shownRows(CListRT& list) {
    int rows = 0;
    if (const auto groups = list.CurrentListDataSource())
        for (const auto& group : *groups) rows += static_cast<int>(group.size());
    return rows;
}

}  // namespace

// The list is grouped by cat, searches name and code, and uses code as the row id.
TEST_F(ListScriptTest, APersonScrollsSearchesScansAndTicksAProductList) {
    auto list = showOnRoot(
        R"(<f t="商品"><ls i="l" vi="1" m="0" ti="$name#,$pack#,价格 $price#,库存 $stock#" gs="cat"
            gnstat="小计 $qzcount# 种" sc="name;code" gn="$cat#" cen="$code#" id="code"
            focus="$stock#;lt;3"/></f>)",
        products());
    ASSERT_TRUE(list && list->m_searchBar() && list->m_tableView());
    const auto& table = list->m_tableView();
    run("snapshot \"list_plain.png\"\n");

    // Scrolling through the rows: flung (over twice the flick speed), they glide on and stop.
    run("drag 160 420 to 160 80 steps 20\nwait 5\n");
    // Waits until the glide after the fling has come to rest before reading the offset.
    ASSERT_TRUE(waitForScrollRest());
    // The drag covers 340 points, so a resting offset above 100 shows that the list scrolled.
    EXPECT_GT(table->contentOffset().y, 100);
    run("snapshot \"list_scrolled.png\"\n");
    // The offset is reset so the search and scan steps start from the top of the list.
    table->setContentOffset(CGPointZero);

    // Searching: typed text narrows the rows, clearing shows them all again.
    run("tap " + at(*list->m_searchBar()->searchfield()) + "\ntype \"可乐\"\nwait 1\n");
    EXPECT_TRUE(list->m_bIsFiltering());
    // Exactly the three names carrying 可口可乐 match.
    EXPECT_EQ(shownRows(*list), 3);
    run("snapshot \"list_search.png\"\n");
    // The clear button ends filtering, and the full list returns.
    ASSERT_TRUE(list->m_searchBar()->searchfield()->tapClearButton());
    EXPECT_FALSE(list->m_bIsFiltering());
    EXPECT_EQ(shownRows(*list), 32);
    // Resigning lets the keyboard go down before the scan button is tapped.
    list->ResignFirstResponder();
    run("wait 1\n");

    // Scanning a product's code with the reader.
    run("tap text \"扫码\"\nwait 1\n");
    auto reader =
        std::dynamic_pointer_cast<ZBarReaderViewController>(root->presentedViewController());
    ASSERT_TRUE(reader);
    // The reader reads the code from the camera folder, is dismissed, and writes the code into the
    // search bar.
    ASSERT_TRUE(reader->scanCameraFolder());
    run("wait 1\n");
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(list->m_searchBar()->searchText(), "6901234567892");
    ASSERT_EQ(shownRows(*list), 1);
    // Ticking the scanned product, then two more from the whole list.
    run("tap text \"商品07\"\nwait 1\nsnapshot \"list_scan_ticked.png\"\n");
    // Clearing the search text shows the whole list again so the other rows can be ticked.
    list->m_searchBar()->setSearchText("");
    // 商品02 is tapped twice. The saved rows below leave it out, so the second tap unticks it.
    for (const char* name : {"商品01", "商品02", "商品02", "商品04"}) {
        run(std::string("wait 1\ntap text \"") + name + "\"\n");
    }
    run("wait 1\nsnapshot \"list_ticked.png\"\n");
    // The ticked rows are collected here. The expected names follow list order (01, 04, 07), not
    // tick order, because 07 was ticked first.
    const auto saved = list->listAtt()->UpdataDataSource(1);
    ASSERT_TRUE(saved);
    std::vector<std::string> codes;
    for (const auto& row : *saved->arOutput())
        for (const auto& cell : *row->arRow())
            if (cell->szItemcode() == "name") codes.push_back(cell->szItemname().value_or(""));
    EXPECT_EQ(codes, (std::vector<std::string>{"商品01", "商品04", "商品07"}));
}

TEST_F(ListScriptTest, APersonEditsAStoreInThePanelAndFollowsAnotherStoresLink) {
    // 三号店 has an empty address and contact.
    const std::vector<std::vector<std::string>> stores = {{"name", "addr", "contact"},
                                                          {"一号店", "人民路 1 号", "张三"},
                                                          {"二号店", "解放路 8 号", "李四"},
                                                          {"三号店", "", ""}};
    auto list = showOnRoot(
        R"(<f t="门店"><ls i="l" vi="1" m="2" ti="$name#,$addr#"><div>
            <e i="e1" k="name" c="门店" vi="1"/><e i="e2" k="contact" c="联系人" vi="1"/>
          </div></ls></f>)",
        stores);
    // With m="2" and a div inside, the list carries an embedded panel holding the two edits.
    ASSERT_TRUE(list && list->embeddedView());
    run("tap text \"二号店\"\nwait 1\n");
    ASSERT_EQ(list->embeddedView()->superview(), root->view().get());
    auto contact = ctrl<CEditRT>(*page.lock(), "e2");
    ASSERT_TRUE(contact);
    // The panel's contact edit is filled from the tapped row.
    EXPECT_EQ(contact->GetText(0), "李四");
    run("snapshot \"list_embedded.png\"\n");
    run("tap " + at(*contact->m_edit()) + "\nwait 1\n");
    // The field is cleared first so its text is only what is typed next.
    contact->m_edit()->setText("");
    run("type \"王经理\"\nwait 1\nsnapshot \"list_embedded_typing.png\"\n");
    // 确定 closes the panel and writes the edits back into the row.
    run("tap text \"确定\"\nwait 1\n");
    EXPECT_FALSE(list->embeddedView()->superview());
    const auto row = list->rowAtIndexPath(NSIndexPath(0, 1));
    EXPECT_EQ(row->dictionary(key::kParameters)->get("contact").stringValue(), "王经理");
    // The row's edit flag is "1" after its values were changed in the panel.
    EXPECT_EQ(row->dictionary(key::kEdit)->get(key::kEditFlag).stringValue(), "1");
    // Editing in the panel never reaches the delegate's item click.
    EXPECT_TRUE(listScreen->followed.empty());

    // A click list without panel follows the row's link.
    list = showOnRoot(R"(<f t="门店"><ls i="l" vi="1" m="2" ti="$name#,$addr#" ts="1"
                          h="qz-uiframe://visit"/></f>)",
                      stores);
    ASSERT_TRUE(list);
    // No wait is needed: the click is recorded before the tap command returns.
    run("tap text \"三号店\"\n");
    EXPECT_EQ(listScreen->followed, std::vector<std::string>{"三号店"});
}

TEST_F(ListScriptTest, StoreCardsWithDistancesAndAWallOfTiles) {
    // A scripted location fix arrives after one step. The network is reported reachable and
    // location services are on, so the positioning service can compute distances.
    auto fixes = std::make_shared<ScriptedFixSource>();
    fixes->fixAfter(1, CLLocationCoordinate2D{31.2304, 121.4737});
    UserLocationService::setFixSource(fixes);
    NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
    CLLocationManager::setLocationServicesEnabled(true);
    CPositioningHelper::openService();
    auto list = showOnRoot(
        R"(<f t="拜访"><ls i="l" vi="1" tmp="lsitem:store"/>
          <tmp><lsitem i="store" no="1">
            <c tkey="storetitle" skey="name"/><c tkey="visitstate" skey="state" fc="le:vs"/>
            <c tkey="storeaddress" skey="addr"/><c tkey="storedistance"/>
            <c tkey="lastvisitdate" skey="last"/></lsitem></tmp>
          <le i="vs">{if}{$visited# gt 0}{6}{else}{3}</le></f>)",
        {{"name", "state", "visited", "addr", "last", "qzlon", "qzlat"},
         {"华联超市（人民广场店）", "已拜访", "1", "黄浦区人民大道 100 号", "2026-12-10",
          "121.4750", "31.2310"},
         {"好德便利", "未拜访", "0", "静安区南京西路 1788 号", "2026-11-02", "121.4480", "31.2270"},
         {"联华快客（一个名字相当长的门店会折成两行显示）", "未拜访", "0", "", "", "", ""},
         {"全家 FamilyMart", "已拜访", "1", "徐汇区漕溪北路 88 号", "2026-12-01", "121.4370",
          "31.1880"}});
    ASSERT_TRUE(list);
    // Up to five one-second waits are allowed for the list's data operation to finish.
    for (int i = 0; i < 5 && !list->m_dataoperation()->m_bOpertationFinished(); ++i)
        run("wait 1\n");
    ASSERT_TRUE(list->m_dataoperation()->m_bOpertationFinished());
    run("wait 1\nsnapshot \"list_store_cards.png\"\n");
    // The third store has no coordinates and no address, so its card shows the unknown-distance
    // text and the missing-address placeholder.
    const auto card = std::dynamic_pointer_cast<CListRTTmpStoreDistanceCell>(
        list->m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, 2)));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->distanceView()->title(), "未知距离");
    EXPECT_EQ(card->storeAddrLabel()->text(), "暂无门店地址");
    // The positioning and reachability globals are restored so later tests start without them.
    CPositioningHelper::closeService();
    UserLocationService::setFixSource(nullptr);
    NetworkReachability::overrideAllFlags(std::nullopt);

    // The shared topic service is saved here and put back at the end of the test.
    const auto topics = CTopicIconServices::shared();
    CTopicIconServices::setShared(std::make_shared<ListScriptTopics>());
    std::vector<std::vector<std::string>> tiles = {{"name", "colour", "up"}};
    const char* names[] = {"饮料", "零食", "日化", "生鲜", "冷冻", "粮油", "酒水", "烟草"};
    for (int i = 0; i < 8; ++i)
        tiles.push_back({names[i], i == 2 ? "#C0392B" : "", i % 3 == 0 ? "1" : "0"});
    list = showOnRoot(R"(<f t="品类"><ls i="l" vi="1" m="0" sm="2" ti="$name#" pic="$colour#"
                          st="up" sc="0"/></f>)",
                      tiles);
    ASSERT_TRUE(list && list->tileWallView());
    // 零食 and 生鲜 are tapped. 生鲜 is a row that starts with up "1".
    run("tap text \"零食\"\ntap text \"生鲜\"\nwait 1\nsnapshot \"list_tiles.png\"\n");
    const auto tile = std::dynamic_pointer_cast<CListRTTileViewCell>(
        list->tileWallView()->cellForItemAtIndexPath(NSIndexPath(0, 1)));
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->isSelected());
    EXPECT_EQ(list->rowAtIndexPath(NSIndexPath(0, 3))
                  ->dictionary(key::kEdit)
                  ->get(key::kEditValue)
                  .stringValue(),
              "1");
    CTopicIconServices::setShared(topics);
}
