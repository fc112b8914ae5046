// The list control on a page: its search bar, cells and their heights, searching, scanning
// and the filter drop-down, clicks, ticks and entries, tiles, row images over the loopback
// HTTP peer, store cards with their distances from scripted fixes, and the embedded panel.

#include <gtest/gtest.h>

#include <map>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CLLocationManager.h"
#include "CListRT.h"
#include "CListRTCell.h"
#include "CListRTTileViewCell.h"
#include "CListRTTileViewLayout.h"
#include "CListRTTmpStoreDistanceCell.h"
#include "CPositioningHelper.h"
#include "CRequestChannelPoolShell.h"
#include "CTopicIconServices.h"
#include "FormControlsTestSupport.h"
#include "HttpPeer.h"
#include "Keyboard.h"
#include "MapGeometry.h"
#include "NetworkReachability.h"
#include "TempDir.h"
#include "UIColorExtend.h"
#include "UIImage.h"
#include "UINotifications.h"
#include "UIScreen.h"
#include "UIViewController.h"

namespace {

using namespace formctrl;
namespace key = listrowkey;

using ListRTTable = std::vector<std::vector<std::string>>;

// The header row names the columns and the four data rows split into two areas, so grouping by
// area gives "apple,pineapple|carrot,melon". The amt column feeds the stat, edit and focus
// attributes, and the img column is empty, so no images load. A list with stat over these rows
// shows a fifth, total row at index 4.
const ListRTTable kListRTStores = {{"name", "code", "area", "amt", "img"},
                                   {"apple", "A1", "east", "20", ""},
                                   {"carrot", "C1", "west", "5", ""},
                                   {"pineapple", "P1", "east", "12", ""},
                                   {"melon", "M1", "west", "30", ""}};

// The form screen of the list tests: it hears link clicks (with the row the attribute held at
// that moment) and keeps row images in a folder.
class ListRTScreen : public RecordingScreen, public CListRTDelegate {
public:
    // Declares the two delegate operations this screen answers: item clicks and the image store
    // path. The click and image tests below depend on both.
    ListRTScreen() {
        CListRTDelegate::setResponds(
            {CListRTDelegateOp::ItemClick, CListRTDelegateOp::ImageStorePath});
    }
    void ListRTItemClick(CRichTextCtrl& ctrl,
                         const std::shared_ptr<CStaticTextRTAtt>& link) override {
        const auto att = std::dynamic_pointer_cast<CListRTAtt>(ctrl.m_att());
        const auto selected = att ? att->m_dicSelecteditemdata() : std::nullopt;
        // clicks and links grow in step, one entry per heard click, so links.front() pairs with
        // clicks.front().
        clicks.push_back(selected ? selected->get("name").stringValue() : "<none>");
        links.push_back(link);
    }
    // Joins the folder and the name with "/". For example, "good.png" with a temporary folder
    // gives folder + "/good.png", which the image tests compare with (folder /
    // "good.png").string().
    std::optional<std::string> ImageStorePath(const std::string& name) override {
        return imageFolder + "/" + name;
    }
    std::vector<std::string> clicks;
    std::vector<std::shared_ptr<CStaticTextRTAtt>> links;
    // The default stays in force unless a fixture sets it; ListRTImageTest sets it to its
    // temporary folder in SetUp.
    std::string imageFolder = "/nonexistent";
};

// Tile colours by position.
class ListRTTopics : public CTopicIconServices {
public:
    // No enterprise topic and no icons, so tiles without a colour of their own fall back to the
    // index colour below.
    bool hasEnterpriseTopic() override { return false; }
    std::shared_ptr<UIImage> topiceIconForAffair(const std::string&) override { return nullptr; }
    std::shared_ptr<UIImage> topiceIconForAffairName(const std::string&) override {
        return nullptr;
    }
    // The colour is the base hex plus the tile's index. The tile at index 1, whose colour cell is
    // empty, therefore gets 0x102031 in the tiles test.
    std::shared_ptr<UIColor> topiceIconBackgroundColorForAffairIndex(unsigned index) override {
        return UIColorExtend::colorWithHex(0x102030 + index);
    }
};

// Advancing the manual clock by one second and then running the main loop's pending work lets
// timers, animations and posted blocks finish before the next check. It is called after taps,
// saves and keyboard notifications throughout.
void settle() {
    Clock::advance(1);
    RunLoop::main().runPending();
}

// Returns an empty string, not a placeholder, when the row has no titles array or the array is
// empty.
std::string firstTitle(const CRTRowDictionary& row) {
    const Array* titles = row.get(key::kTitles).array();
    return titles && !titles->empty() ? titles->front().stringValue() : "";
}

// The shown rows' first titles, groups joined with "|".
std::string shownTitles(CListRT& list) {
    // For example, the store rows grouped by area give "apple,pineapple|carrot,melon". A list with
    // no current data source gives "".
    std::string out;
    const auto groups = list.CurrentListDataSource();
    // CurrentListDataSource switches to the filtered groups while the list is filtering, so this
    // string shows exactly what the table shows.
    if (!groups) return out;
    for (const auto& group : *groups) {
        // The bar is added only once out already holds text, so a leading group that adds no
        // titles also adds no separator.
        if (!out.empty()) out += "|";
        std::string line;
        for (const auto& row : group) line += (line.empty() ? "" : ",") + firstTitle(*row);
        out += line;
    }
    return out;
}

std::string editOf(const CRTRowDictionary& row, const char* name) {
    const Dictionary* edit = row.dictionary(key::kEdit);
    return edit ? edit->get(name).stringValue() : "<none>";
}

// Each test gets a fresh list screen as the form's screen and a root view controller that fills
// the window, which sets the 320 by 480 frame for panel centring.
class ListRTTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        // The screen is created before any page, so every list that showList builds later reports
        // its clicks to this object.
        listScreen = std::make_shared<ListRTScreen>();
        // Gives the screen a shared pointer to itself, as the base screen's self member expects.
        listScreen->self = listScreen;
        // Replaces the fixture's screen with the list screen, so clicks and image paths reach
        // ListRTScreen.
        screen = listScreen;
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        // The root view takes the window bounds. The embedded panel test relies on this when it
        // expects the panel centred at 160, 240.
        root->view()->setFrame(window->bounds());
    }
    void TearDown() override {
        // Editing ends and posted work runs while the root is still installed; only after that is
        // the root controller detached.
        if (auto* first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
        settle();
        window->setRootViewController(nullptr);
        FormControlsTest::TearDown();
    }
    // The page of one list "l" with the result set and shown.
    std::shared_ptr<CListRT> showList(const std::string& element,
                                      const ListRTTable& table = kListRTStores,
                                      const std::string& extra = "") {
        // The extra markup goes beside the element inside the same form, so template blocks can
        // follow the list. Each call replaces page, so tests that call this in a loop remove the
        // previous page first.
        page = show("<f>" + element + extra + "</f>");
        // Every element passed here must use the id "l". Otherwise the lookup fails, the
        // expectation reports the element, and nullptr is returned.
        auto list = ctrl<CListRT>(*page, "l");
        EXPECT_TRUE(list) << element;
        if (!list) return nullptr;
        // The table is turned into a result set and reloaded, so the list shows rows without any
        // network request.
        list->listAtt()->setM_datasource(rowsResult(table));
        list->ReloadDynamicData();
        return list;
    }
    // Reads the row from the list's own data through an index path, so tests see the edit and
    // image marks the list wrote into it.
    CRTRowDictionaryPtr row(CListRT& list, int section, int index) {
        return list.rowAtIndexPath(NSIndexPath(section, index));
    }

    std::shared_ptr<ListRTScreen> listScreen;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<CRichText> page;
};

}  // namespace

TEST_F(ListRTTest, TheSearchBarHasWhatTheElementAsksFor) {
    // style holds the search bar type the element should produce, or 0 when no bar is expected.
    struct Case {
        const char* attributes;
        int style;  // 0: no bar
    };
    // sc="0" turns the search field off. gn adds the drop-down, cen adds the scan button, and the
    // last case, with both and no sc="0", expects type 7.
    const Case cases[] = {
        {R"(sc="0")", 0},
        {"", CCustomSearchBar::SearchField},
        {R"(sc="name;code")", CCustomSearchBar::SearchField},
        {R"(sc="0" gn="$area#")", CCustomSearchBar::DropDownButton},
        {R"(sc="0" cen="code")", CCustomSearchBar::ScanButton},
        {R"(gn="$area#" cen="code")", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto list = showList(std::string(R"(<ls i="l" vi="1" ti="$name#" )") + c.attributes + "/>");
        ASSERT_TRUE(list && list->m_tableView());
        // Without a bar the table starts at the top of the list.
        if (c.style == 0) {
            EXPECT_FALSE(list->m_searchBar());
            EXPECT_EQ(list->m_tableView()->frame().origin.y, 0);
        } else {
            ASSERT_TRUE(list->m_searchBar());
            EXPECT_EQ(list->m_searchBar()->type(), c.style);
            // The bar is 38 high and pushes the table down by the same amount.
            EXPECT_EQ(list->m_searchBar()->frame().size.height, 38);
            EXPECT_EQ(list->m_tableView()->frame().origin.y, 38);
            // Only types with the drop-down bit set are checked for the initial "全部" title.
            if (c.style & CCustomSearchBar::DropDownButton) {
                EXPECT_EQ(list->m_searchBar()->ddbtn()->title(), "全部");
            }
        }
        // With or without a bar, the table always reaches the bottom of the list.
        EXPECT_EQ(CGRectGetMaxY(list->m_tableView()->frame()), list->bounds().size.height);
        // Removing the page keeps the next case's lookup of "l" from finding this one.
        page->removeFromSuperview();
    }
}

TEST(ListRTCellLayout, HeightsAndPlacesOfTitlesTicksAndFields) {
    ManualClockScope clock;
    // Heights are computed statically for a 320 wide row, with a 36 by 36 image or none. The last
    // argument is passed unchanged to both helpers.
    const auto height = [](int type, const std::vector<std::string>& titles, bool image = false) {
        return CListRTCell::cellHeightWithType(type, image ? CGSizeMake(36, 36) : CGSizeZero, 320,
                                               titles, 0.66f);
    };
    // Builds a real cell with the same arguments as the height lambda, so frames and computed
    // heights can be compared. As the checks below show, type 0 carries a tick box, 1 an entry
    // field, 2 the disclosure mark and 3 plain titles.
    const auto make = [](int type, const std::vector<std::string>& titles, bool image = false) {
        return CListRTCell::initWithReuseIdentifier(
            "x", type, image ? UIImage::imageNamed("image_default") : nullptr, titles, 0.66f);
    };
    // One short title: 44 high, the title centred.
    auto plain = make(3, {"门店"});
    EXPECT_EQ(height(3, {"门店"}), 44);
    // A single short title sits in a 44 high row with its centre within 1 of 22.
    const CGRect title = plain->arTitleLabels()[0]->frame();
    EXPECT_NEAR(CGRectGetMidY(title), 22, 1);
    // An empty second title gives the first the whole width.
    auto lone = make(3, {"门店", ""});
    // An empty second title is treated as absent, so the first title gets the whole title area.
    EXPECT_EQ(lone->arTitleLabels()[0]->frame().size.width, lone->titleAreaW());
    auto pair = make(3, {"门店", "东区"});
    // Two titles share the width, and the second is right-aligned.
    EXPECT_LT(pair->arTitleLabels()[0]->frame().size.width, pair->titleAreaW());
    EXPECT_EQ(pair->arTitleLabels()[1]->textAlignment(), NSTextAlignment::Right);
    // An odd last title spans the width, unless the row has an entry field.
    const std::vector<std::string> three = {"门店", "东区", "备注"};
    // A third title with no partner spans the full width in a plain row.
    EXPECT_EQ(make(3, three)->arTitleLabels()[2]->frame().size.width, make(3, three)->titleAreaW());
    auto entryThree = make(1, three);
    // In an entry row the third title shares its line with the field, which starts at the title's
    // y.
    EXPECT_LT(entryThree->arTitleLabels()[2]->frame().size.width, entryThree->titleAreaW());
    EXPECT_EQ(entryThree->textField()->frame().origin.y,
              entryThree->arTitleLabels()[2]->frame().origin.y);
    // An entry row with two titles puts its field under the pair: 35 higher, as laid out.
    const std::vector<std::string> two = {"可口可乐 500ml 每箱二十四瓶装的促销商品", "规格"};
    auto entry = make(1, two);
    // The entry field goes below the two titles, so the row is exactly 35 taller than the plain
    // row with the same titles.
    EXPECT_EQ(height(1, two), height(3, two) + 35);
    EXPECT_NEAR(entry->contentHeight(), height(1, two), 0.01);
    EXPECT_GE(entry->textField()->frame().origin.y,
              CGRectGetMaxY(entry->arTitleLabels()[0]->frame()));
    // Quantities and codes are typed there: the keyboard corrects nothing.
    EXPECT_EQ(entry->textField()->autocorrectionType(), UITextAutocorrectionType::No);
    // The tick box and the head image stay centred on many lines.
    const std::vector<std::string> tall = {
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", "右", "第二行的标题",
        "右二"};
    // A long first title wraps onto several lines, so the content height exceeds 44 and must equal
    // the static height.
    auto check = make(0, tall, true);
    const CGFloat h = check->contentHeight();
    EXPECT_GT(h, 44);
    EXPECT_NEAR(h, height(0, tall, true), 0.01);
    // Both the tick box and the head image are centred on half the content height, not on the
    // first line.
    EXPECT_NEAR(CGRectGetMidY(check->selector()->frame()), h / 2, 0.01);
    EXPECT_NEAR(CGRectGetMidY(check->headImageView()->frame()), h / 2, 0.01);
    // The tick box takes no touches itself; ticking happens through a tap on the row.
    EXPECT_FALSE(check->selector()->isUserInteractionEnabled());
    // A click row carries the disclosure mark.
    EXPECT_EQ(make(2, {"门店"})->accessoryType(),
              UITableViewCellAccessoryType::DisclosureIndicator);
    // Starting the spinner twice makes one.
    check->setIsDownloadingImage(true);
    // The second call must not add another spinner. The count below looks at every subview of the
    // head image view.
    check->setIsDownloadingImage(true);
    size_t spinners = 0;
    for (const auto& sub : check->headImageView()->subviews())
        spinners += dynamic_cast<UIActivityIndicatorView*>(sub.get()) ? 1 : 0;
    EXPECT_EQ(spinners, 1u);
    EXPECT_TRUE(check->activityView()->isAnimating());
    check->setIsDownloadingImage(false);
    EXPECT_FALSE(check->activityView()->isAnimating());
    // No titles at all: an empty row of the least height.
    EXPECT_EQ(height(1, {}), 44);
    EXPECT_TRUE(make(1, {}));
}

TEST_F(ListRTTest, TypingChoosingAndClearingFilterTheRows) {
    // gs="area" groups the rows by area, and gn="$area#" fills the drop-down with the area values.
    auto list = showList(R"(<ls i="l" vi="1" ti="$name#" gs="area" gn="$area#"/>)");
    ASSERT_TRUE(list && list->m_searchBar());
    const auto& bar = list->m_searchBar();
    auto panel = std::make_shared<CPickerPanelViewController>(PickerPanelTypeList);
    EXPECT_EQ(shownTitles(*list), "apple,pineapple|carrot,melon");
    // The picker offers three rows: "全部", then east and west in the order the data has them.
    EXPECT_EQ(list->numberOfRowInPickerPanelViewController(*panel), 3);
    EXPECT_EQ(list->pickerPanelViewControllerTitleForRow(*panel, 2, 0), "west");

    struct Step {
        const char* what;
        std::function<void()> act;
        bool filtering;
        const char* shown;
    };
    // Steps run in order and the state carries over. The text and the drop-down filter together,
    // so "o" under west keeps carrot and melon, and "me" leaves only melon. Clearing the text
    // while west is chosen keeps filtering. Choosing "全部" with no text ends filtering, and
    // choosing it a second time changes nothing.
    const Step steps[] = {
        {"typing", [&] { bar->setSearchText("apple"); }, true, "apple,pineapple"},
        {"clearing on 全部", [&] { bar->setSearchText(""); }, false,
         "apple,pineapple|carrot,melon"},
        {"choosing west", [&] { list->pickerPanelViewControllerSelectedRowAtIndex(*panel, 2); },
         true, "carrot,melon"},
        {"typing with west", [&] { bar->setSearchText("o"); }, true, "carrot,melon"},
        {"typing more", [&] { bar->setSearchText("me"); }, true, "melon"},
        {"clearing on west", [&] { bar->setSearchText(""); }, true, "carrot,melon"},
        {"choosing 全部 without text",
         [&] { list->pickerPanelViewControllerSelectedRowAtIndex(*panel, 0); }, false,
         "apple,pineapple|carrot,melon"},
        {"choosing 全部 again",
         [&] { list->pickerPanelViewControllerSelectedRowAtIndex(*panel, 0); }, false,
         "apple,pineapple|carrot,melon"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(list->m_bIsFiltering(), step.filtering);
        EXPECT_EQ(shownTitles(*list), step.shown);
        // The table shows what is current.
        int rows = 0;
        // The table's row count across all sections must match the rows in the current data source
        // after every step.
        for (int s = 0; s < list->m_tableView()->numberOfSections(); ++s)
            rows += list->m_tableView()->numberOfRowsInSection(s);
        int expected = 0;
        for (const auto& group : *list->CurrentListDataSource()) expected += int(group.size());
        EXPECT_EQ(rows, expected);
    }
    EXPECT_EQ(bar->ddbtn()->title(), "全部");
    // A group header shows the group value only with several groups.
    EXPECT_EQ(list->heightForHeaderInSection(*list->m_tableView(), 0), 24);
    const auto header = list->viewForHeaderInSection(*list->m_tableView(), 1);
    ASSERT_TRUE(header);
    EXPECT_EQ(HeadlessHost::textOf(*header->subviews().front()), "west");
    bar->setSearchText("melon");
    // With one group left after filtering, the header height drops to 0.
    EXPECT_EQ(list->heightForHeaderInSection(*list->m_tableView(), 0), 0);
}

TEST_F(ListRTTest, AScanResetsTheDropDownAndMatchesTheScanColumnExactly) {
    auto list = showList(R"(<ls i="l" vi="1" ti="$name#" gn="$area#" cen="$code#"/>)");
    ASSERT_TRUE(list && list->m_searchBar());
    auto panel = std::make_shared<CPickerPanelViewController>(PickerPanelTypeList);
    // Picker row 1 is east, so the list starts filtered to apple and pineapple.
    list->pickerPanelViewControllerSelectedRowAtIndex(*panel, 1);
    EXPECT_EQ(list->m_searchBar()->ddbtn()->title(), "east");
    auto reader = std::make_shared<ZBarReaderViewController>();
    // Nothing read: nothing changes.
    list->imagePickerControllerDidFinishPickingMedia(*reader, {}, nullptr);
    EXPECT_EQ(shownTitles(*list), "apple,pineapple");
    // A scan puts the code into the search text, resets the drop-down to "全部" with default index
    // 0, and matches only the scan column.
    list->imagePickerControllerDidFinishPickingMedia(*reader, {ZBarSymbol{"EAN-13", "C1"}},
                                                     nullptr);
    EXPECT_EQ(list->m_searchBar()->searchText(), "C1");
    EXPECT_EQ(list->m_searchBar()->ddbtn()->title(), "全部");
    EXPECT_EQ(list->listAtt()->m_gsaGn()->m_nDefault(), 0);
    EXPECT_TRUE(list->m_bIsFiltering());
    EXPECT_EQ(shownTitles(*list), "carrot");
    // "C" matches no row even though "C1" starts with it, because scans match the whole value.
    list->imagePickerControllerDidFinishPickingMedia(*reader, {ZBarSymbol{"EAN-13", "C"}}, nullptr);
    EXPECT_EQ(shownTitles(*list), "");
}

TEST_F(ListRTTest, TheDropDownOffersItsColumnsAgainAfterAResultThatLackedThem) {
    // The list is first answered with no rows (or with values already offered), then with
    // the stores: the drop-down offers every configured column's values each time.
    auto list = showList(R"(<ls i="l" vi="1" ti="$name#" gn="$area#;code"/>)", {{"name"}});
    ASSERT_TRUE(list && list->m_searchBar());
    auto panel = std::make_shared<CPickerPanelViewController>(PickerPanelTypeList);
    auto offered = [&] {
        std::string out;
        const int count = list->numberOfRowInPickerPanelViewController(*panel);
        for (int r = 0; r < count; ++r)
            out += (r ? "," : "") + list->pickerPanelViewControllerTitleForRow(*panel, r, 0);
        return out;
    };
    EXPECT_EQ(offered(), "全部");
    struct Answer {
        const char* what;
        ListRTTable table;
        const char* offered;
    };
    // With the stores, areas come first and then codes. When codes repeat the areas, each value is
    // offered once, giving "全部,east,west". Answering with the stores again restores all seven
    // entries.
    const Answer answers[] = {
        {"the stores", kListRTStores, "全部,east,west,A1,C1,P1,M1"},
        {"codes that repeat areas",
         {{"name", "code", "area"}, {"x", "east", "east"}, {"y", "west", "west"}},
         "全部,east,west"},
        {"the stores again", kListRTStores, "全部,east,west,A1,C1,P1,M1"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.what);
        list->listAtt()->setM_datasource(rowsResult(answer.table));
        list->ReloadDynamicData();
        EXPECT_EQ(offered(), answer.offered);
    }
    // Choosing a code filters by the code column.
    list->pickerPanelViewControllerSelectedRowAtIndex(*panel, 4);
    EXPECT_EQ(shownTitles(*list), "carrot");
}

TEST_F(ListRTTest, ClicksTicksAndEntriesGoIntoTheRows) {
    // A click list without embedded view: a statistics row takes no tap; a row's click stores
    // its values before the form screen hears of it.
    auto list =
        showList(R"(<ls i="l" vi="1" m="2" ti="$name#" stat="$amt#" ts="go" h="qz-uiframe://x"/>)");
    ASSERT_TRUE(list);
    auto& table = *list->m_tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 5);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<CListRTCell>(table.cellForRowAtIndexPath(NSIndexPath(0, 0))));
    // A tap on the total row neither reaches the screen nor stores selected data.
    list->m_tableView()->tapRow(NSIndexPath(0, 4));
    EXPECT_TRUE(listScreen->clicks.empty());
    EXPECT_FALSE(list->listAtt()->m_dicSelecteditemdata());
    // Tapping carrot's row stores its values before the screen hears of it, so the screen records
    // "carrot" and the list attribute's link.
    list->m_tableView()->tapRow(NSIndexPath(0, 1));
    ASSERT_EQ(listScreen->clicks, std::vector<std::string>{"carrot"});
    EXPECT_EQ(listScreen->links.front(), list->listAtt()->m_linkatt());
    EXPECT_TRUE(listScreen->links.front());
    // The list remembers the tapped index path while the table's own selection is cleared.
    EXPECT_EQ(list->m_selectedIndexPath(), NSIndexPath(0, 1));
    EXPECT_FALSE(list->m_tableView()->indexPathForSelectedRow());
    EXPECT_EQ(list->m_dicSelrowdata().get("name").stringValue(), "carrot");
    page->removeFromSuperview();

    // A check list: a tick toggled twice is "0", the row marked as changed.
    list = showList(R"(<ls i="l" vi="1" m="0" ti="$name#" id="code"/>)");
    const auto tick = [&](int index) { list->m_tableView()->tapRow(NSIndexPath(0, index)); };
    // The first tap sets the edit value to "1"; the second sets it back to "0" but leaves the edit
    // flag at "1", so the row still counts as changed. Row 1, never tapped, keeps flag "0".
    tick(0);
    EXPECT_EQ(editOf(*row(*list, 0, 0), key::kEditValue), "1");
    auto cell = std::dynamic_pointer_cast<CListRTCell>(
        list->m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->selectorStatus());
    tick(0);
    EXPECT_EQ(editOf(*row(*list, 0, 0), key::kEditValue), "0");
    EXPECT_EQ(editOf(*row(*list, 0, 0), key::kEditFlag), "1");
    EXPECT_EQ(editOf(*row(*list, 0, 1), key::kEditFlag), "0");
    EXPECT_FALSE(cell->selectorStatus());
    // The tick survives a reload and is saved.
    tick(2);
    // After Reload, the tick on row 2 is read back from the row data into the rebuilt cell.
    list->Reload();
    cell = std::dynamic_pointer_cast<CListRTCell>(
        list->m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, 2)));
    EXPECT_TRUE(cell->selectorStatus());
    // With argument 1 the output holds one row here: row 2 is ticked, and row 0 was ticked and
    // then unticked. The worker test shows argument 0 giving every row of a check list.
    const auto saved = list->listAtt()->UpdataDataSource(1);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->arOutput()->size(), 1u);
    page->removeFromSuperview();

    // An entry list: every keystroke goes into the row; the page knows what is edited.
    list = showList(R"(<ls i="l" vi="1" m="1" ti="$name#" edit="$amt#"/>)");
    cell = std::dynamic_pointer_cast<CListRTCell>(
        list->m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, 1)));
    ASSERT_TRUE(cell && cell->textField());
    EXPECT_EQ(cell->textField()->text(), "5");
    // Focusing a row's field makes the list the page's current control and records the field as
    // the one being edited.
    ASSERT_TRUE(cell->textField()->becomeFirstResponder());
    EXPECT_EQ(page->m_currentctrl(), list);
    EXPECT_EQ(list->m_currentEditTextField(), cell->textField());
    // Each keystroke goes straight into the row, so appending "0" to "5" stores "50" and sets the
    // edit flag.
    cell->textField()->insertText("0");
    EXPECT_EQ(editOf(*row(*list, 0, 1), key::kEditValue), "50");
    EXPECT_EQ(editOf(*row(*list, 0, 1), key::kEditFlag), "1");
    // Resigning ends the field's editing and clears the page's current control.
    list->ResignFirstResponder();
    EXPECT_FALSE(cell->textField()->isEditing());
    EXPECT_FALSE(page->m_currentctrl());
}

TEST_F(ListRTTest, HighlightedRowsAreLightBlue) {
    // focus="$amt#;gt;15" marks rows whose amt is above 15: apple with 20 is light blue, and
    // carrot with 5 stays white.
    auto list = showList(R"(<ls i="l" vi="1" ti="$name#" focus="$amt#;gt;15"/>)");
    const auto colour = [&](int index) {
        return list->m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, index))->backgroundColor();
    };
    EXPECT_TRUE(colour(0)->isEqual(*UIColorExtend::flatLightBlueColor()));
    EXPECT_TRUE(colour(1)->isEqual(*UIColor::whiteColor()));
}

TEST_F(ListRTTest, TilesTakeTheirColoursTicksAndBelts) {
    // The shared topic service is swapped for ListRTTopics during the test and put back at the
    // end, so other tests see the previous service.
    const auto before = CTopicIconServices::shared();
    CTopicIconServices::setShared(std::make_shared<ListRTTopics>());
    // sm="2" on a check list shows a tile wall instead of a table, pic supplies each tile's
    // colour, and st names the column that marks a row as uploaded.
    auto list = showList(R"(<ls i="l" vi="1" m="0" sm="2" ti="$name#" pic="$img#" st="up"/>)",
                         {{"name", "img", "up"},
                          {"红店", "#FF0000", "0"},
                          {"默认店", "", "1"},
                          {"蓝店", "#0000ff", "0"}});
    ASSERT_TRUE(list && list->tileWallView());
    EXPECT_FALSE(list->m_tableView());
    auto& tiles = *list->tileWallView();
    tiles.layoutIfNeeded();
    const auto tile = [&](int index) {
        return std::dynamic_pointer_cast<CListRTTileViewCell>(
            tiles.cellForItemAtIndexPath(NSIndexPath(0, index)));
    };
    ASSERT_TRUE(tile(0) && tile(1) && tile(2));
    // "#FF0000" and the lowercase "#0000ff" are both read as hex colours. The empty colour of row
    // 1 falls back to the topic colour 0x102031.
    EXPECT_TRUE(tile(0)->backgroundColor()->isEqual(*UIColorExtend::colorWithHex(0xFF0000)));
    EXPECT_TRUE(tile(1)->backgroundColor()->isEqual(*UIColorExtend::colorWithHex(0x102031)));
    EXPECT_TRUE(tile(2)->backgroundColor()->isEqual(*UIColorExtend::colorWithHex(0x0000FF)));
    EXPECT_EQ(tile(0)->titleLable()->text(), "红店");
    EXPECT_FALSE(tile(0)->infoBeltView());
    // Only the row whose up value is "1" shows the "已上传" belt at first.
    ASSERT_TRUE(tile(1)->infoBeltView());
    EXPECT_EQ(tile(1)->infoBeltView()->titleLable()->text(), "已上传");
    // A tap ticks the tile and the row.
    ASSERT_TRUE(tiles.tapItem(NSIndexPath(0, 2)));
    EXPECT_TRUE(tile(2)->isSelected());
    EXPECT_EQ(editOf(*row(*list, 0, 2), key::kEditValue), "1");
    tiles.tapItem(NSIndexPath(0, 2));
    EXPECT_FALSE(tile(2)->isSelected());
    EXPECT_EQ(editOf(*row(*list, 0, 2), key::kEditValue), "0");
    EXPECT_EQ(editOf(*row(*list, 0, 2), key::kEditFlag), "1");
    // Saving the whole list marks the ticked rows as uploaded; the list shows their belts.
    tiles.tapItem(NSIndexPath(0, 0));
    // With tile 0 the only ticked tile, saving the whole list marks it as uploaded. After the
    // settle only tile 0 has a belt, and tile 1's belt from its original up value is gone.
    ASSERT_TRUE(list->listAtt()->UpdataDataSource(0));
    settle();
    tiles.layoutIfNeeded();
    ASSERT_TRUE(tile(0)->infoBeltView());
    EXPECT_FALSE(tile(1)->infoBeltView());
    EXPECT_FALSE(tile(2)->infoBeltView());
    CTopicIconServices::setShared(before);
}

TEST(ListRTTileGrid, TilesPerRowAndTheirInsets) {
    ManualClockScope clock;
    struct Case {
        CGFloat width;
        int perRow;
        CGFloat inset;
        CGFloat side;
    };
    // The insets are consistent with the spare width split into perRow + 1 equal gaps of 140-wide
    // tiles. At 320, two tiles leave 40, split into three gaps of 40/3. At 768, five tiles leave
    // 68, split into six. At 150, one tile leaves 10, giving 5 per side. At 100 the side shrinks
    // to 100 with no inset.
    const Case cases[] = {
        {320, 2, 40.0 / 3, 140}, {768, 5, 68.0 / 6, 140}, {150, 1, 5, 140}, {100, 1, 0, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto layout = std::make_shared<CListRTTileViewLayout>();
        auto view = std::make_shared<CListRTTileView>(CGRectMake(0, 0, c.width, 400), layout);
        // prepareLayout is what fills in the insets and item size read below. The view above gives
        // the layout its width.
        layout->prepareLayout();
        EXPECT_EQ(CListRTTileViewLayout::tilesPerRow(c.width), c.perRow);
        EXPECT_NEAR(layout->sectionInset().left, c.inset, 0.01);
        EXPECT_NEAR(layout->sectionInset().right, c.inset, 0.01);
        EXPECT_EQ(layout->sectionInset().top, 10);
        EXPECT_EQ(layout->itemSize().width, c.side);
        EXPECT_EQ(layout->minimumLineSpacing(), 10);
    }
}

TEST(ListRTTileCell, SelectionMarkBorderAndBelt) {
    ManualClockScope clock;
    auto cell = std::make_shared<CListRTTileViewCell>(CGRectMake(0, 0, 140, 140));
    EXPECT_FALSE(cell->isOpaque());
    ASSERT_TRUE(cell->titleLable());
    // The title is inset 15 on every side of a 140 square, giving 110 by 110.
    EXPECT_TRUE(CGRectEqualToRect(cell->titleLable()->frame(), CGRectMake(15, 15, 110, 110)));
    EXPECT_EQ(cell->selectedIcon()->alpha(), 0);
    // Right after construction the icon is invisible. Once a deselect has run and settled, it
    // shows faintly at 0.2 with no border.
    cell->setIsSelected(false);
    settle();
    EXPECT_NEAR(cell->selectedIcon()->alpha(), 0.2, 0.001);
    EXPECT_EQ(cell->border()->alpha(), 0);
    cell->setIsSelected(true);
    settle();
    EXPECT_EQ(cell->selectedIcon()->alpha(), 1);
    EXPECT_EQ(cell->border()->alpha(), 1);
    // The selected icon ends 10 in from the tile's right edge.
    EXPECT_NEAR(CGRectGetMaxX(cell->selectedIcon()->frame()), 130, 0.01);
    // An empty belt on a tile without one changes nothing; on a tile with one it goes.
    const size_t parts = cell->subviews().size();
    // An empty title on a tile with no belt adds no subviews.
    cell->setBeltTitle("");
    EXPECT_FALSE(cell->infoBeltView());
    EXPECT_EQ(cell->subviews().size(), parts);
    cell->setBeltTitle("已上传");
    ASSERT_TRUE(cell->infoBeltView());
    // The belt takes the top-right quarter of the 140 tile.
    EXPECT_TRUE(CGRectEqualToRect(cell->infoBeltView()->frame(), CGRectMake(70, 0, 70, 70)));
    const auto belt = cell->infoBeltView();
    // Setting the same title again reuses the existing belt view instead of replacing it.
    cell->setBeltTitle("已上传");
    EXPECT_EQ(cell->infoBeltView(), belt);
    cell->setBeltTitle("");
    EXPECT_FALSE(cell->infoBeltView());
    // An empty title removes the belt from the tile as well as clearing the pointer.
    EXPECT_FALSE(belt->superview());
}

// ---- Row images -------------------------------------------------------------------------------

class ListRTImageTest : public ListRTTest {
protected:
    void SetUp() override {
        ListRTTest::SetUp();
        // The request channel pool is started before any list fetches images, and the downloads in
        // these tests depend on its run loop.
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        // Row images are stored in the temporary folder, so tests can look for the downloaded
        // files there.
        listScreen->imageFolder = folder.str();
    }
    void TearDown() override {
        // The page is dropped before the base tear-down, and the request run loop is stopped only
        // after that.
        page.reset();
        ListRTTest::TearDown();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
    }
    bool waitFor(const std::function<bool()>& done) {
        // The ExternalWork object lives for the whole wait. runUntil returns whether done became
        // true within the limit of 10.
        ExternalWork network;
        return RunLoop::main().runUntil(done, 10);
    }
    HttpPeer peer;
    TempDir folder;
};

TEST_F(ListRTImageTest, RowImagesAreFetchedOnceAndFailuresAreNotRetried) {
    // The body is not an image. The test checks only that the file is stored and named, not
    // decoded.
    peer.script("GET", "/good.png", HttpReply::ok(std::string_view("not really a picture")));
    peer.script("GET", "/gone.png", HttpReply::status(404, "gone"));
    const std::string base = peer.baseURL();
    // Rows 0 and 2 share a URL. Row 1 gets a 404, row 3's URL ends in "/" and has no file name,
    // and row 4 has no image.
    auto list =
        showList(R"(<ls i="l" vi="1" ti="$name#" pic="$img#"/>)", {{"name", "img"},
                                                                   {"好", base + "/good.png"},
                                                                   {"坏", base + "/gone.png"},
                                                                   {"又好", base + "/good.png"},
                                                                   {"目录", base + "/dir/"},
                                                                   {"无图", ""}});
    ASSERT_TRUE(list);
    list->m_tableView()->layoutIfNeeded();
    const auto cellAt = [&](int index) {
        return std::dynamic_pointer_cast<CListRTCell>(
            list->m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, index)));
    };
    // The second row of the same URL is not queued again; a URL without a file name is not
    // fetched at all and shows the error picture.
    ASSERT_TRUE(waitFor([&] { return !row(*list, 0, 1)->text(key::kImageError).empty(); }));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(folder / "good.png"); }));
    settle();
    // Two requests in all: good.png once for both rows that name it, and gone.png once. The
    // directory URL is never fetched.
    EXPECT_EQ(peer.requestCount(), 2u);
    EXPECT_EQ(row(*list, 0, 0)->text(key::kImagePath), (folder / "good.png").string());
    EXPECT_EQ(row(*list, 0, 2)->text(key::kImagePath), (folder / "good.png").string());
    // A failed fetch and a URL with no file name both leave the same error mark in the row and
    // show the "image_error" picture.
    EXPECT_EQ(row(*list, 0, 1)->text(key::kImageError), key::kImageErrorValue);
    EXPECT_EQ(row(*list, 0, 3)->text(key::kImageError), key::kImageErrorValue);
    EXPECT_FALSE(row(*list, 0, 0)->contains(key::kImageError));
    EXPECT_FALSE(cellAt(0)->activityView()->isAnimating());
    EXPECT_EQ(cellAt(1)->headImageView()->image(), UIImage::imageNamed("image_error"));
    EXPECT_EQ(cellAt(3)->headImageView()->image(), UIImage::imageNamed("image_error"));
    // A row with an empty image value gets no head image view and keeps the 44 minimum height.
    EXPECT_FALSE(cellAt(4)->headImageView());
    EXPECT_EQ(list->heightForRowAtIndexPath(*list->m_tableView(), NSIndexPath(0, 4)), 44);

    // Coming back into view: no second fetch, the error picture again.
    list->Reload();
    list->m_tableView()->layoutIfNeeded();
    settle();
    EXPECT_EQ(peer.requestCount(), 2u);
    EXPECT_EQ(cellAt(1)->headImageView()->image(), UIImage::imageNamed("image_error"));
    // A later download of that path clears the mark.
    list->simpleDownloadManagerFinishedDownload(
        *list->m_imageDownloadManager(),
        CSimpleDownloadTaskTag::taskTagWithURL(base + "/gone.png", (folder / "gone.png").string(),
                                               Value()));
    EXPECT_FALSE(row(*list, 0, 1)->contains(key::kImageError));
    // Leaving the page cancels what still runs.
    peer.script("GET", "/slow.png", HttpReply::never());
    auto slow = showList(R"(<ls i="l" vi="1" ti="$name#" pic="$img#"/>)",
                         {{"name", "img"}, {"慢", base + "/slow.png"}});
    slow->m_tableView()->layoutIfNeeded();
    // A URL that never answers stays queued in the manager until the page's CancelRequest removes
    // it.
    EXPECT_TRUE(slow->m_imageDownloadManager()->isContainDownloadURL(base + "/slow.png"));
    page->CancelRequest();
    EXPECT_FALSE(slow->m_imageDownloadManager()->isContainDownloadURL(base + "/slow.png"));
}

// Saving runs on a menu-step worker while image downloads mark the rows on the main thread:
// the rows are read and changed on one thread only. (Under the thread sanitizer the old
// reading of the rows on the worker shows as a race with the marks.)
TEST_F(ListRTImageTest, SavingOnAWorkerWhileImageDownloadsMarkTheRows) {
    const std::string base = peer.baseURL();
    // Twelve rows each point at their own URL that never answers. The downloads therefore stay
    // pending until the main loop below reports them as failed or finished.
    ListRTTable table = {{"name", "code", "img"}};
    for (int i = 0; i < 12; ++i) {
        peer.script("GET", "/p" + std::to_string(i) + ".png", HttpReply::never());
        table.push_back({"行" + std::to_string(i), std::to_string(i),
                         base + "/p" + std::to_string(i) + ".png"});
    }
    auto list = showList(R"(<ls i="l" vi="1" m="0" ti="$name#" pic="$img#" id="code"/>)", table);
    ASSERT_TRUE(list);
    list->m_tableView()->layoutIfNeeded();
    // Rows 0 and 2 are ticked before saving starts, giving the save changed rows to report.
    list->m_tableView()->tapRow(NSIndexPath(0, 0));
    list->m_tableView()->tapRow(NSIndexPath(0, 2));
    // The paths are collected before the worker starts. Rows that already have an image path are
    // the ones the download marks below refer to.
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        if (auto r = row(*list, 0, i); r && !r->text(key::kImagePath).empty())
            paths.push_back(r->text(key::kImagePath));
    ASSERT_FALSE(paths.empty());

    // Both atomics are shared with the worker. saved ends the main loop's wait, and rowsSaved
    // holds the size of the last output.
    std::atomic<bool> saved{false};
    std::atomic<size_t> rowsSaved{0};
    // The worker saves the whole list 30 times in a row and keeps only the last output's size.
    std::thread worker([&] {
        for (int round = 0; round < 30; ++round) {
            const auto output = list->listAtt()->UpdataDataSource(0);
            rowsSaved = output && output->arOutput() ? output->arOutput()->size() : 0;
        }
        saved = true;
    });
    // Meanwhile downloads end, alternately failing and succeeding, on the main thread.
    const auto downloads = list->m_imageDownloadManager();
    bool fail = true;
    // On each pass of the main loop, every collected path gets either an error or a finished
    // download, alternating between passes, until the worker reports it is done or the limit of 30
    // passes.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            for (const auto& path : paths) {
                auto tag = CSimpleDownloadTaskTag::taskTagWithURL("", path, Value());
                if (fail)
                    list->simpleDownloadManagerTagError(*downloads, tag, nullptr);
                else
                    list->simpleDownloadManagerFinishedDownload(*downloads, tag);
            }
            fail = !fail;
            return saved.load();
        },
        30));
    worker.join();
    RunLoop::main().runPending();
    // Saving with argument 0 reports all twelve rows, and the ticks survive the concurrent image
    // marks.
    EXPECT_EQ(rowsSaved.load(), 12u) << "a check list saves every row, ticked or not";
    EXPECT_EQ(editOf(*row(*list, 0, 0), key::kEditValue), "1");
    EXPECT_EQ(editOf(*row(*list, 0, 1), key::kEditValue), "0");
    page->CancelRequest();
}

TEST_F(ListRTImageTest, ARowWhoseFileIsAlreadyThereNamesItWithoutAFetch) {
    // As when another row's fetch of the same URL ended just before this row was shown.
    const std::string base = peer.baseURL();
    {
        // The file is written under the name the URL ends in, before the list is shown.
        std::ofstream kept(folder / "kept.png", std::ios::binary);
        kept << "not really a picture";
    }
    auto list = showList(R"(<ls i="l" vi="1" ti="$name#" pic="$img#"/>)",
                         {{"name", "img"}, {"已有", base + "/kept.png"}});
    ASSERT_TRUE(list);
    list->m_tableView()->layoutIfNeeded();
    settle();
    // The list finds the file already in the folder: it sends no request, queues no URL, and names
    // the file in the row's image path.
    EXPECT_EQ(peer.requestCount(), 0u);
    EXPECT_FALSE(list->m_imageDownloadManager()->isContainDownloadURL(base + "/kept.png"));
    EXPECT_EQ(row(*list, 0, 0)->text(key::kImagePath), (folder / "kept.png").string());
}

// ---- Store cards ------------------------------------------------------------------------------

const char* kListRTStoreTemplate = R"(<tmp><lsitem i="store" no="1">
  <c tkey="storetitle" skey="name" fc="le:colour"/>
  <c tkey="visitstate" skey="state"/>
  <c tkey="storeaddress" skey="addr" fc="3"/>
  <c tkey="storedistance"/>
  <c tkey="lastvisitdate" skey="last"/>
</lsitem></tmp><le i="colour">{if}{$qzlat# gt 31}{3}{else}{9}</le>)";

class ListRTStoreTest : public ListRTTest {
protected:
    // Fixes come from the scripted source, and the network and location services are switched on.
    // Each test then controls when, or whether, a position arrives.
    void SetUp() override {
        ListRTTest::SetUp();
        UserLocationService::setFixSource(fixes);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        CLLocationManager::setLocationServicesEnabled(true);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
    }
    void TearDown() override {
        page.reset();
        // The positioning service is closed and every override is undone, so a later test starts
        // with no fix source and real reachability.
        CPositioningHelper::closeService();
        UserLocationService::setFixSource(nullptr);
        NetworkReachability::overrideAllFlags(std::nullopt);
        CLLocationManager::setLocationServicesEnabled(true);
        ListRTTest::TearDown();
    }
    std::shared_ptr<CListRTTmpStoreDistanceCell> card(CListRT& list, int index) {
        return std::dynamic_pointer_cast<CListRTTmpStoreDistanceCell>(
            list.m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, index)));
    }
    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
};

// Rows keep longitude before latitude. The second row has no position and reads as unknown
// distance. The third has a negative longitude and is still measured. The template colours a title
// 3 when qzlat is above 31 and 9 otherwise, so the first row (31.23) is red and the second (empty)
// is black.
const ListRTTable kListRTStoreRows = {
    {"name", "state", "addr", "last", "qzlon", "qzlat"},
    {"一号店", "已拜访", "人民路 1 号", "2026-12-01", "121.48", "31.23"},
    {"二号店", "", "", "2026-11-30", "", ""},
    {"西半球店", "未拜访", "某地", "", "-73.98", "40.75"},
};

TEST_F(ListRTStoreTest, CardsShowASpinnerUntilTheDistancesCome) {
    const CLLocationCoordinate2D user{31.20, 121.40};
    // The fix comes only after two steps, so the cards are first drawn while positioning is still
    // under way.
    fixes->fixAfter(2, user);
    auto list = showList(R"(<ls i="l" vi="1" tmp="lsitem:store"/>)", kListRTStoreRows,
                         kListRTStoreTemplate);
    ASSERT_TRUE(list);
    list->m_tableView()->layoutIfNeeded();
    ASSERT_TRUE(card(*list, 0));
    EXPECT_TRUE(card(*list, 0)->distanceView()->positioning());
    EXPECT_TRUE(card(*list, 0)->distanceView()->activityIndicator()->isAnimating());
    // Up to five settles are allowed for the fix to arrive and the distance step to finish.
    for (int second = 0; second < 5 && !list->m_dataoperation()->m_bOpertationFinished(); ++second)
        settle();
    ASSERT_TRUE(list->m_dataoperation()->m_bOpertationFinished());
    settle();
    const auto distanceOf = [&](int index) {
        const auto c = card(*list, index);
        return c && !c->distanceView()->positioning() ? c->distanceView()->title() : "<spinning>";
    };
    // The shown text comes from the same distance formatting applied to the metres between the
    // user and the row's latitude and longitude.
    EXPECT_EQ(distanceOf(0), CListRTTmpDataOperation::distanceText(MapMetersBetweenCoordinates(
                                 user, CLLocationCoordinate2D{31.23, 121.48})));
    EXPECT_EQ(distanceOf(1), "未知距离");
    EXPECT_EQ(distanceOf(2), CListRTTmpDataOperation::distanceText(MapMetersBetweenCoordinates(
                                 user, CLLocationCoordinate2D{40.75, -73.98})));
    EXPECT_NE(distanceOf(2), "未知距离");
    // The card's parts and colours.
    const auto first = card(*list, 0);
    EXPECT_EQ(first->storeNameLabel()->text(), "一号店");
    EXPECT_TRUE(first->storeNameLabel()->textColor()->isEqual(*UIColor::redColor()));
    EXPECT_EQ(first->visitStatusLabel()->text(), "已拜访");
    EXPECT_TRUE(first->visitStatusLabel()->textColor()->isEqual(*UIColor::blackColor()));
    EXPECT_TRUE(
        first->storeAddrLabel()->textColor()->isEqual(*UIColorExtend::colorWithHex(0x72767D)));
    // The last visit date is shown after a fixed prefix.
    EXPECT_EQ(first->lastVisitLabel()->text(), "上次拜访时间：2026-12-01");
    const auto second = card(*list, 1);
    // An empty address shows the placeholder text, and the address label keeps the grey 0x72767D.
    EXPECT_EQ(second->storeAddrLabel()->text(), "暂无门店地址");
    EXPECT_TRUE(second->storeNameLabel()->textColor()->isEqual(*UIColor::blackColor()));
    // A tap on a card of a check list does nothing.
    EXPECT_EQ(
        list->heightForRowAtIndexPath(*list->m_tableView(), NSIndexPath(0, 0)),
        CListRTTmpCell::heightWithData(*row(*list, 0, 0), list->listAtt()->m_template(), 320));
}

TEST_F(ListRTStoreTest, WithoutAPositionEveryCardReadsUnknownDistance) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // Each case turns off one requirement for positioning and turns it back on at the end of the
    // loop, so the next case starts with both enabled.
    const Case cases[] = {
        {"location services off", [] { CLLocationManager::setLocationServicesEnabled(false); }},
        {"the network unreachable", [] { NetworkReachability::overrideAllFlags(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        auto list = showList(R"(<ls i="l" vi="1" tmp="lsitem:store"/>)", kListRTStoreRows,
                             kListRTStoreTemplate);
        ASSERT_TRUE(list);
        // Without a position the distance step still finishes, within the limit of 5.
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return list->m_dataoperation()->m_bOpertationFinished(); }, 5));
        for (int i = 0; i < 3; ++i) {
            // Every row, with or without coordinates, gets a distance dictionary holding the
            // unknown text.
            const Dictionary* distance = row(*list, 0, i)->dictionary(key::kDistance);
            ASSERT_TRUE(distance);
            EXPECT_EQ(distance->get(key::kDistanceText).stringValue(), "未知距离");
        }
        list->m_tableView()->layoutIfNeeded();
        EXPECT_FALSE(card(*list, 0)->distanceView()->positioning());
        page->removeFromSuperview();
        CLLocationManager::setLocationServicesEnabled(true);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
    }
    // A cancel before the position came ends the step without measuring.
    fixes->never();
    auto list = showList(R"(<ls i="l" vi="1" tmp="lsitem:store"/>)", kListRTStoreRows,
                         kListRTStoreTemplate);
    EXPECT_FALSE(list->m_dataoperation()->m_bOpertationFinished());
    list->CancelLoadDynamicData();
    // Cancelling marks the operation as finished and writes the unknown text into the rows.
    EXPECT_TRUE(list->m_dataoperation()->m_bOpertationFinished());
    EXPECT_EQ(row(*list, 0, 0)->dictionary(key::kDistance)->get(key::kDistanceText).stringValue(),
              "未知距离");
}

TEST(ListRTDistanceText, MetresBelowAKilometreKilometresAbove) {
    // Below 1000 only whole metres show, so 999.4 gives "999m". From 1000 up the text is
    // kilometres with one decimal: 12345 gives "12.3km" and 1049 gives "1.0km".
    const std::pair<double, const char*> cases[] = {
        {0, "0m"}, {999.4, "999m"}, {1000, "1.0km"}, {12345, "12.3km"}, {1049, "1.0km"}};
    for (const auto& [metres, text] : cases)
        EXPECT_EQ(CListRTTmpDataOperation::distanceText(metres), text) << metres;
}

TEST_F(ListRTTest, EveryListNamingATemplateGetsTheFirstTemplateOfThatId) {
    // Lists a and b name the same template id, which two templates carry; list c names an id no
    // template has.
    auto model = parse(std::string(R"(<f><ls i="a" vi="1" tmp="lsitem:store"/>)") +
                       R"(<ls i="b" vi="1" tmp="lsitem:store"/><ls i="c" vi="1" tmp="lsitem:x"/>)"
                       R"(<tmp><lsitem i="store" no="1"><c tkey="StoreTitle" skey="name"/>)"
                       R"(</lsitem><lsitem i="store" no="2"><c tkey="other"/></lsitem></tmp></f>)");
    std::map<std::string, std::shared_ptr<CRichTextTemplateBase>> templates;
    // Every list attribute is recorded under its id, with "" for none. goOn is never cleared, so
    // the enumeration visits all controls.
    model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& a, bool&) {
        if (std::dynamic_pointer_cast<CListRTAtt>(a))
            templates[a->m_szID().value_or("")] = a->m_template();
    });
    ASSERT_EQ(templates.size(), 3u);
    ASSERT_TRUE(templates["a"] && templates["b"]);
    EXPECT_EQ(templates["a"]->m_szNo(), "1");
    // Both lists hold the same template object, the one with no="1".
    EXPECT_EQ(templates["b"], templates["a"]) << "both lists share the first template";
    ASSERT_TRUE(templates["c"]);
    // A missing template still yields an object, of the base class.
    EXPECT_EQ(templates["c"]->className(), "CRichTextTemplateBase") << "no template: placeholder";
}

TEST_F(ListRTTest, StoreCardLayoutFollowsTheSlots) {
    auto model = parse(std::string(R"(<f><ls i="l" vi="1" tmp="lsitem:store"/>)") +
                       R"(<tmp><lsitem i="store" no="1"><c tkey="StoreTitle" skey="name"/>)"
                       R"(<c tkey="visitstate" skey="state"/><c tkey="storeaddress" skey="addr"/>)"
                       R"(<c tkey="storedistance"/></lsitem></tmp></f>)");
    std::shared_ptr<CListRTAtt> att;
    model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& a, bool& goOn) {
        // Clearing goOn stops the enumeration at the first list attribute.
        if ((att = std::dynamic_pointer_cast<CListRTAtt>(a))) goOn = false;
    });
    ASSERT_TRUE(att && att->m_template());
    // One row with a long name and empty state and address. Setting the data source fills
    // m_arGroupds without any view.
    att->setM_datasource(rowsResult(
        {{"name", "state", "addr"}, {"一家名字很长很长很长很长很长很长很长的门店", "", ""}}));
    const auto groups = att->m_arGroupds();
    const auto& store = groups->front().front();
    const auto frames =
        CListRTTmpStoreDistanceCell::itemsFrameWithData(*store, att->m_template(), 320);
    // No visit state: the title has the whole width; the slot key's case does not matter here.
    EXPECT_EQ(frames.at("storetitle").size.width, 290);
    EXPECT_GT(frames.at("storetitle").size.height, 20);
    EXPECT_EQ(frames.at("visitstate").size.width, 0);
    EXPECT_EQ(frames.at("storedistance").origin.x, 225);
    // The card's height is the bottom of the lastvisitdate frame plus 10, even though this
    // template has no lastvisitdate slot.
    EXPECT_NEAR(CListRTTmpCell::heightWithData(*store, att->m_template(), 320),
                CGRectGetMaxY(frames.at("lastvisitdate")) + 10, 0.01);
    // ... but it matters for the text: "StoreTitle" fills nothing.
    auto cell = std::dynamic_pointer_cast<CListRTTmpStoreDistanceCell>(
        CListRTTmpCell::InitWithListRTTmpNo(std::string("1"), "cell"));
    ASSERT_TRUE(cell);
    cell->setFrame(CGRectMake(0, 0, 320, 120));
    cell->updateWithDataFrameAtt(att->m_frameatt(), att->m_template(), *store);
    // Filling the text matches slot keys exactly, so "StoreTitle" leaves the name label empty and
    // its frame empty.
    EXPECT_EQ(cell->storeNameLabel()->text(), "");
    EXPECT_TRUE(CGRectIsEmpty(cell->storeNameLabel()->frame()));
    EXPECT_EQ(cell->storeAddrLabel()->text(), "暂无门店地址");
    EXPECT_TRUE(cell->distanceView()->positioning());
    // Rows without values, positions or titles make empty cards.
    CRTRowDictionary empty;
    // An empty row still gets a positive card height, and filling a card from it has to succeed.
    EXPECT_GT(CListRTTmpCell::heightWithData(empty, att->m_template(), 320), 0);
    cell->updateWithDataFrameAtt(att->m_frameatt(), att->m_template(), empty);
    EXPECT_FALSE(CListRTTmpCell::InitWithListRTTmpNo(std::string("2"), "cell"));
    // A template of the base class gives the plain height of 50.
    EXPECT_EQ(CListRTTmpCell::heightWithData(empty, std::make_shared<CRichTextTemplateBase>(), 320),
              50);
    // Colour numbers.
    const std::pair<const char*, std::shared_ptr<UIColor>> colours[] = {
        {"2", UIColor::whiteColor()},  {"3", UIColor::redColor()},   {"4", UIColor::orangeColor()},
        {"5", UIColor::yellowColor()}, {"6", UIColor::greenColor()}, {"7", UIColor::blackColor()},
        {"9", UIColor::blackColor()}};
    UILabel label;
    for (const auto& [number, colour] : colours) {
        CListRTTmpCell::setColorForLabel(number, label);
        EXPECT_TRUE(label.textColor()->isEqual(*colour)) << number;
    }
    // The address slot with no colour number falls back to its own grey.
    CListRTTmpCell::setColorForTypeKey("storeaddress", std::nullopt, label);
    EXPECT_TRUE(label.textColor()->isEqual(*UIColorExtend::colorWithHex(0x72767D)));
}

TEST_F(ListRTTest, OtherTemplatesShowThePlainCellFiftyHigh) {
    auto list =
        showList(R"(<ls i="l" vi="1" ti="$name#" tmp="lsitem:x"/>)", kListRTStores,
                 R"(<tmp><lsitem i="x" no="2"><c tkey="storetitle" skey="name"/></lsitem></tmp>)");
    ASSERT_TRUE(list);
    // A template number other than "1" gets no distance data, a 50 high row and the plain cell
    // with the ordinary titles.
    EXPECT_FALSE(list->m_dataoperation()->m_distancedata());
    EXPECT_EQ(list->heightForRowAtIndexPath(*list->m_tableView(), NSIndexPath(0, 0)), 50);
    auto cell = std::dynamic_pointer_cast<CListRTCell>(
        list->m_tableView()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->arTitleLabels().front()->text(), "apple");
}

// A delegate whose groups hold rows without any of the usual keys.
class ListRTBareRows : public CListRTTmpDataOperationDelegate {
public:
    // The first group is empty and the second holds one row with no keys. The groups are kept so
    // the test can read the distance written into that row.
    std::shared_ptr<const CListRTGroups> GetListRTAttData(CListRTTmpDataOperation&) override {
        auto groups = std::make_shared<CListRTGroups>();
        groups->push_back({});
        groups->push_back({std::make_shared<CRTRowDictionary>()});
        rows = groups;
        return groups;
    }
    // Counts finish calls, so the test can see the end is reported exactly once.
    void DataOperationFinish(CListRTTmpDataOperation&) override { ++finished; }
    std::shared_ptr<CListRTGroups> rows;
    int finished = 0;
};

TEST(ListRTDistanceOperation, BareRowsReadUnknownDistanceAndTheListHearsTheEnd) {
    ManualClockScope clock;
    auto delegate = std::make_shared<ListRTBareRows>();
    auto operation = CListRTTmpDataOperation::initWithListRTTmpNo(std::string("7"), delegate);
    // No distance data exists before computeDistance runs.
    EXPECT_FALSE(operation->m_distancedata());
    // computeDistance runs the step to the end at once, reporting the finish and writing the
    // unknown text into the keyless row.
    operation->computeDistance(CLLocationCoordinate2D{31.2, 121.4});
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ((*delegate->rows)[1][0]->dictionary(key::kDistance)->get(key::kDistanceText),
              Value("未知距离"));
    // A cancel after the step does nothing.
    operation->CancelOperationData();
    EXPECT_EQ(delegate->finished, 1);
}

// A delegate with one row at a given position (longitude, latitude as the row stores them).
class ListRTOneStore : public CListRTTmpDataOperationDelegate {
public:
    // The coordinates are stored as strings in a two-element array under kLonLat, longitude first,
    // as list rows store them.
    ListRTOneStore(std::string longitude, std::string latitude) {
        auto row = std::make_shared<CRTRowDictionary>();
        Array lonLat;
        lonLat.push_back(Value(std::move(longitude)));
        lonLat.push_back(Value(std::move(latitude)));
        row->set(key::kLonLat, Value(std::move(lonLat)));
        rows->push_back({row});
    }
    std::shared_ptr<const CListRTGroups> GetListRTAttData(CListRTTmpDataOperation&) override {
        return rows;
    }
    void DataOperationFinish(CListRTTmpDataOperation&) override {}
    std::string distance() const {
        return (*rows)[0][0]->dictionary(key::kDistance)->get(key::kDistanceText).stringValue();
    }
    std::shared_ptr<CListRTGroups> rows = std::make_shared<CListRTGroups>();
};

TEST(ListRTDistanceOperation, TheRowsPositionIsReadAs32BitFloats) {
    // 121.403010 as a 32-bit float is 121.40300751: 286.4 m from the user instead of 286.6 m.
    ManualClockScope clock;
    auto delegate = std::make_shared<ListRTOneStore>("121.403010", "31.2");
    auto operation = CListRTTmpDataOperation::initWithListRTTmpNo(std::string("7"), delegate);
    operation->computeDistance(CLLocationCoordinate2D{31.2, 121.4});
    // Only the float reading gives "286m". The double reading lies nearer 287 m.
    EXPECT_EQ(delegate->distance(), "286m");
}

// ---- Embedded panel ---------------------------------------------------------------------------

TEST_F(ListRTTest, TheEmbeddedPanelEditsTheTappedRow) {
    // The div inside the list becomes the embedded panel. Its fields take their values from the
    // tapped row by key, and "nothere" names no column.
    auto list = showList(R"(<ls i="l" vi="1" m="2" ti="$name#" ts="go" h="qz-uiframe://x"><div>
        <e i="en" k="name" c="名称" vi="1"/><e i="eq" k="amt" c="数量" vi="1"/>
        <e i="ex" k="nothere" c="其他" vi="1"/></div></ls>)");
    ASSERT_TRUE(list && list->embeddedView());
    const auto& panel = list->embeddedView();
    // The panel is built with the list but only added to a view on a tap.
    EXPECT_FALSE(panel->superview());
    // The tap on carrot's row opens the panel under the root view instead of sending the link to
    // the screen.
    list->m_tableView()->tapRow(NSIndexPath(0, 1));
    // The panel instead of the link.
    EXPECT_TRUE(listScreen->clicks.empty());
    EXPECT_EQ(panel->superview(), root->view().get());
    EXPECT_EQ(panel->titleFrameView()->titleLable()->text(), "carrot");
    settle();
    auto name = ctrl(*page, "en");
    auto amount = ctrl(*page, "eq");
    auto other = ctrl(*page, "ex");
    ASSERT_TRUE(name && amount && other);
    // Fields are filled from the tapped row after the settle: "carrot", its amt "5", and "" for
    // the key the row lacks.
    EXPECT_EQ(name->GetText(0), "carrot");
    EXPECT_EQ(amount->GetText(0), "5");
    EXPECT_EQ(other->GetText(0), "");
    // The panel is centred and sized for its content.
    const CGRect panelFrame = panel->titleFrameView()->frame();
    const CGFloat content = panel->contentView()->frame().size.height;
    // The panel frame is the content height plus 90 and is centred in the 320 by 480 window.
    EXPECT_NEAR(panelFrame.size.height, content + 90, 0.01);
    EXPECT_NEAR(CGRectGetMidY(panelFrame), 240, 0.01);
    EXPECT_NEAR(CGRectGetMidX(panelFrame), 160, 0.01);
    name->SetText("胡萝卜", 0);
    other->SetText("zzz", 0);
    // Confirming writes the panel's values into the row's kParameters and sets the edit flag on
    // that row only. A field whose key the row lacks is not added, even though text was typed into
    // it.
    panel->confirmBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    const Dictionary* values = row(*list, 0, 1)->dictionary(key::kParameters);
    EXPECT_EQ(values->get("name").stringValue(), "胡萝卜");
    EXPECT_FALSE(values->contains("nothere"));
    EXPECT_EQ(editOf(*row(*list, 0, 1), key::kEditFlag), "1");
    EXPECT_EQ(editOf(*row(*list, 0, 0), key::kEditFlag), "0");
    settle();
    // After the settle the confirmed panel is gone from the view tree.
    EXPECT_FALSE(panel->superview());
    // The changed row is saved with its new value.
    const auto saved = list->listAtt()->UpdataDataSource(2);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->arOutput()->size(), 1u);
}

TEST_F(ListRTTest, TheEmbeddedPanelScrollsTallContentAndKeepsAboveTheKeyboard) {
    std::string many;
    // Fourteen fields make content taller than the limit; one field stays below it.
    for (int i = 0; i < 14; ++i)
        many += "<e i=\"f" + std::to_string(i) + "\" k=\"name\" c=\"字段\" vi=\"1\"/>";
    struct Case {
        std::string fields;
        bool tall;
    };
    const Case cases[] = {{R"(<e i="f0" k="name" c="名称" vi="1"/>)", false}, {many, true}};
    // The panel's scroll area may be at most the screen height less 160; taller content scrolls
    // inside it.
    const CGFloat limit = UIScreen::mainScreen()->bounds().size.height - 160;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tall ? "tall" : "small");
        auto list =
            showList(R"(<ls i="l" vi="1" m="2" ti="$name#"><div>)" + c.fields + "</div></ls>");
        ASSERT_TRUE(list && list->embeddedView());
        const auto& panel = list->embeddedView();
        list->m_tableView()->tapRow(NSIndexPath(0, 0));
        settle();
        const CGFloat content = panel->contentView()->frame().size.height;
        EXPECT_EQ(content > limit, c.tall);
        // The scroll view is as tall as the content up to the limit, the panel frame adds 90, and
        // the scroll content keeps the full height.
        EXPECT_NEAR(panel->scrollView()->frame().size.height, std::min(content, limit), 0.01);
        EXPECT_NEAR(panel->titleFrameView()->frame().size.height, std::min(content, limit) + 90,
                    0.01);
        EXPECT_NEAR(panel->scrollView()->contentSize().height, content, 0.01);
        // The keyboard comes up for a field of the panel.
        auto field = ctrl(*page, "f0");
        ASSERT_TRUE(field);
        // A field of the panel starts editing before the keyboard note, so the page knows which
        // control the keyboard serves.
        page->TextFieldDidBeginEditing(*field, nullptr);
        Notification note;
        note.name = UIKeyboardWillShowNotification;
        // The keyboard frame starts at y 264, so 264 is the room above it on the 480 high screen.
        note.userInfo.set(UIKeyboardFrameEndUserInfoKey,
                          keyboardFrameValue(CGRectMake(0, 264, 320, 216)));
        page->keyboardWillShow(216, note);
        settle();
        const CGRect moved = panel->titleFrameView()->frame();
        if (!c.tall) {
            // A small panel is raised until its bottom is 10 above the keyboard's top.
            EXPECT_NEAR(CGRectGetMaxY(moved), 254, 0.01);
        } else {
            // A tall panel is pinned at 30 from the top and shrunk to fit above the keyboard: 264
            // less 20, 20 and 40 gives 184 for the content frame, and 40 less again gives 144 for
            // the scroll view, with the confirm button right below it.
            EXPECT_NEAR(moved.origin.y, 30, 0.01);
            EXPECT_NEAR(panel->contentFrameView()->frame().size.height, 264 - 20 - 20 - 40, 0.01);
            EXPECT_NEAR(panel->scrollView()->frame().size.height, 264 - 20 - 20 - 40 - 40, 0.01);
            EXPECT_NEAR(CGRectGetMinY(panel->confirmBtn()->frame()),
                        CGRectGetMaxY(panel->scrollView()->frame()), 0.01);
        }
        Notification hide;
        hide.name = UIKeyboardWillHideNotification;
        // Hiding the keyboard restores the panel to its size before the keyboard.
        page->keyboardWillHide(216, hide);
        settle();
        EXPECT_NEAR(panel->titleFrameView()->frame().size.height, std::min(content, limit) + 90,
                    0.01);
        // Confirming closes the panel before the next case builds a new list.
        panel->confirmBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        settle();
        page->removeFromSuperview();
    }
}

TEST_F(ListRTTest, StatisticsRowsStayPlainInCheckAndEntryLists) {
    struct Case {
        const char* kind;
        bool tick, field;  // what an ordinary row has
    };
    // m is the list kind: 0 gives ordinary rows a tick box, 1 an entry field, and 2 neither.
    const Case cases[] = {{"0", true, false}, {"1", false, true}, {"2", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto list = showList(std::string(R"(<ls i="l" vi="1" m=")") + c.kind +
                             R"(" ti="$name#" edit="$amt#" stat="$amt#"/>)");
        ASSERT_TRUE(list);
        auto& table = *list->m_tableView();
        ASSERT_EQ(table.numberOfRowsInSection(0), 5);
        const auto cellAt = [&](int index) {
            return std::dynamic_pointer_cast<CListRTCell>(
                table.cellForRowAtIndexPath(NSIndexPath(0, index)));
        };
        const auto ordinary = cellAt(0);
        // Index 4 is the total row that stat adds after the four data rows. It has no tick box, no
        // field and no accessory in every kind of list.
        const auto total = cellAt(4);
        ASSERT_TRUE(ordinary && total);
        EXPECT_EQ(ordinary->selector() != nullptr, c.tick);
        EXPECT_EQ(ordinary->textField() != nullptr, c.field);
        EXPECT_FALSE(total->selector());
        EXPECT_FALSE(total->textField());
        EXPECT_EQ(total->accessoryType(), UITableViewCellAccessoryType::None);
        // A tap on the total changes nothing in it.
        table.tapRow(NSIndexPath(0, 4));
        EXPECT_FALSE(cellAt(4)->selector());
        page->removeFromSuperview();
    }
}

TEST_F(ListRTTest, FullScreenTheListAreaTakesTheRectangle) {
    struct Case {
        const char* element;
        bool tiles;
    };
    const Case cases[] = {{R"(<ls i="l" vi="1" ti="$name#"/>)", false},
                          {R"(<ls i="l" vi="1" m="0" sm="2" ti="$name#"/>)", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        auto list = showList(c.element);
        ASSERT_TRUE(list);
        // A rectangle below a 64 high bar, filling the rest of the 480 high window.
        const CGRect rect = CGRectMake(0, 64, 320, 416);
        list->reSetFullScreenRichTextCtrl(rect);
        EXPECT_EQ(list->frame(), rect);
        // A tile list has no table, so the area checked is whichever of the two the list built.
        UIView* area = c.tiles ? static_cast<UIView*>(list->tileWallView().get())
                               : static_cast<UIView*>(list->m_tableView().get());
        ASSERT_TRUE(area);
        EXPECT_EQ(area->frame(), rect);
        page->removeFromSuperview();
    }
}

TEST_F(ListRTTest, TheKeyboardBringsTheFieldBeingEditedIntoView) {
    // Twenty entry rows make the table taller than the screen, so a low row sits where the
    // keyboard will cover it.
    ListRTTable many = {{"name", "amt"}};
    for (int i = 0; i < 20; ++i) many.push_back({"店" + std::to_string(i), std::to_string(i)});
    auto list = showList(R"(<ls i="l" vi="1" m="1" ti="$name#" edit="$amt#"/>)", many);
    ASSERT_TRUE(list);
    auto& table = *list->m_tableView();
    table.layoutIfNeeded();
    // The lowest row wholly in view before the keyboard comes.
    std::shared_ptr<CListRTCell> low;
    // Chooses the lowest cell wholly inside the table's bounds. Cells cut off at the bottom are
    // skipped, so the field's position before scrolling is known.
    for (const auto& visible : table.visibleCells()) {
        auto cell = std::dynamic_pointer_cast<CListRTCell>(visible);
        if (cell && CGRectGetMaxY(cell->frame()) <= table.bounds().size.height &&
            (!low || cell->frame().origin.y > low->frame().origin.y))
            low = cell;
    }
    ASSERT_TRUE(low && low->textField());
    // The keyboard top at 264 is converted into the table's frame by subtracting the table's y in
    // the window, and the row must reach below it.
    ASSERT_GT(CGRectGetMaxY(low->frame()), 264 - table.convertPointToView(CGPointZero, nullptr).y)
        << "the row is where the keyboard will cover it";
    Notification note;
    note.name = UIKeyboardWillShowNotification;
    note.userInfo.set(UIKeyboardFrameEndUserInfoKey,
                      keyboardFrameValue(CGRectMake(0, 264, 320, 216)));

    // No field is being edited (the search bar raised the keyboard): the rows stay.
    list->KeyBoardWillShow(216, note);
    settle();
    EXPECT_EQ(table.contentOffset().y, 0);
    Notification hide;
    hide.name = UIKeyboardWillHideNotification;
    list->KeyBoardWillHide(216, hide);
    settle();

    // The row's field being edited: its row is scrolled above the keyboard.
    const auto path = table.indexPathForCell(*low);
    ASSERT_TRUE(path);
    // The field's rectangle is taken in the cell's coordinates before editing starts and later
    // moved by the row's rectangle. This avoids depending on where the cell is while the table
    // scrolls.
    const CGRect inRow = low->textField()->convertRectToView(low->textField()->bounds(), low.get());
    ASSERT_TRUE(low->textField()->becomeFirstResponder());
    list->KeyBoardWillShow(216, note);
    settle();
    const CGRect row = table.rectForRowAtIndexPath(*path);
    const CGRect field = CGRectOffset(inRow, row.origin.x, row.origin.y);
    const CGFloat top = table.contentOffset().y;
    // With the field being edited, the table scrolls so the whole field lies inside its visible
    // band, allowing a tolerance of 0.01.
    EXPECT_GT(top, 0);
    EXPECT_LE(CGRectGetMaxY(field), top + table.bounds().size.height + 0.01);
    EXPECT_GE(field.origin.y, top - 0.01);
}
