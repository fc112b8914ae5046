// The tile wall screen played with host scripts as a person uses it: the base screen's six
// empty tiles, a screen built on it that pulls to refresh and comes back with four tiles
// carrying badges and values, a tap on a tile and one in a gap; with pictures of each.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "CTileWallViewController.h"
#include "HostScript.h"
#include "ScrollRest.h"
#include "Snapshot.h"
#include "TileTestSupport.h"
#include "UIColorExtend.h"
#include "UIImage.h"

namespace {

// Formats a point as two whole numbers separated by a space, the form the scripts take for tap and
// drag positions. %.0f rounds each coordinate to the nearest integer.
std::string tileScriptAt(CGPoint p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f %.0f", p.x, p.y);
    return text;
}

// Builds the same four-key title/value dictionary the tile reads its sub items from.
Dictionary tileScriptPairs(const std::string& t1, const std::string& v1, const std::string& t2,
                           const std::string& v2) {
    return Dictionary{{"title1", t1}, {"value1", v1}, {"title2", t2}, {"value2", v2}};
}

// A screen on the base: six dressed tiles, and after a refresh four with badges and values.
class DemoTileWallScreen : public CTileWallViewController {
public:
    // Marks tile selection and refreshing as answered; the base screen answers neither.
    DemoTileWallScreen() {
        CTileWallViewDelegate::setResponds(
            {CTileWallViewDelegateOp::DidSelectTile, CTileWallViewDelegateOp::StartRefreshing});
    }
    // After the base builds the wall, it sets a seed source that always returns 53, turns on the
    // refresh header and loads the first tiles.
    void viewDidLoad() override {
        CTileWallViewController::viewDidLoad();
        tileWallView()->setSeedSource([] { return 53u; });
        tileWallView()->setShowRefreshHeader(true);
        tileWallView()->reloadData();
    }
    // There are six tiles until the first refresh and four after it.
    unsigned numberOfTilesInTileWallView(CTileWallView&) override { return refreshed ? 4 : 6; }
    std::shared_ptr<CTileView> tileWallViewTileAtIndex(CTileWallView& wall,
                                                       unsigned index) override {
        static const char* const kTitles[] = {"Customers", "New order", "Photos",
                                              "Catalogue", "Visits",    "Reports"};
        // Starts from the base's tile, then picks its colour and icon by index, modulo the length
        // of each theme list.
        auto tile = CTileWallViewController::tileWallViewTileAtIndex(wall, index);
        const auto& colours = tilesThemeColor();
        const auto& icons = tilesThemeIconName();
        const Dictionary items[] = {
            tileScriptPairs("Today", "12", "All", "348"),
            tileScriptPairs("Open", "3", "Sent", "41"),
            tileScriptPairs("Waiting uploads", "7 photos", "Last sent", "2026-12-11"),
            tileScriptPairs("Price list", "Spring 2027", "Updated", "yesterday"),
        };
        static const char* const kBadges[] = {"5", "", "128", "12345"};
        // Sub items and badges appear only after a refresh. Tile 1's badge text is empty, so it
        // shows no badge, and "12345" is wide enough to clamp to width 40.
        const Dictionary* subItems = refreshed ? &items[index % 4] : nullptr;
        tile->setTitle(kTitles[index % 6], UIImage::imageNamed(icons[index % icons.size()]),
                       UIColorExtend::colorWithHexString(colours[index % colours.size()]),
                       subItems);
        if (refreshed) tile->setBadgeText(kBadges[index % 4]);
        return tile;
    }
    void tileWallViewDidSelectedTileAtIndex(CTileWallView&, unsigned index) override {
        selected.push_back(index);
    }
    // The refresh finishes inside this call: it reloads to four tiles and ends refreshing before
    // returning.
    void tileWallViewStartRefreshing(CTileWallView& wall) override {
        ++refreshes;
        refreshed = true;
        wall.reloadData();
        wall.endRefreshing();
    }

    bool refreshed = false;
    int refreshes = 0;
    std::vector<unsigned> selected;
};

}  // namespace

class TileWallScriptTest : public TileTest {
protected:
    // Detaches the screen from the window before the shared teardown advances the clock and resets
    // the UI state.
    void TearDown() override {
        if (window) window->setRootViewController(nullptr);
        TileTest::TearDown();
    }
    // Runs a script in the key window, saving snapshots to the snapshot directory. A failure
    // reports the script line and message.
    void run(const std::string& script) {
        const auto result = HostScript::run(script, window.get(), Snapshot::directory());
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    }
    // A point of the wall's content in the window.
    static CGPoint inWindow(const CTileWallView& wall, CGPoint content) {
        // Converting through the scroll view makes the point follow the wall's current offset;
        // null converts to window coordinates.
        return wall.scrollWallView()->convertPointToView(content, nullptr);
    }
};

// Checks that the base screen's wall fills its view and resizes with it, that the screen is its
// delegate, and the six theme colours and six icon names, each of which must load.
TEST_F(TileWallScriptTest, TheBaseScreenShowsSixEmptyTiles) {
    auto screen = std::make_shared<CTileWallViewController>();
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    const auto& wall = screen->tileWallView();
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->frame(), screen->view()->bounds());
    EXPECT_EQ(wall->autoresizingMask(),
              UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    EXPECT_EQ(wall->delegate().lock().get(), static_cast<CTileWallViewDelegate*>(screen.get()));
    EXPECT_EQ(screen->tilesThemeColor(),
              (std::vector<std::string>{"0x55c6ae", "0xf28779", "0x5fa5d4", "0xeec451", "0x88cc6e",
                                        "0x5cc2cd"}));
    EXPECT_EQ(screen->tilesThemeIconName(),
              (std::vector<std::string>{"mothemeiconman", "mothemeiconadd", "mothemeiconpic",
                                        "mothemeiconbook", "mothemeiconcal", "mothemeiconlist"}));
    for (const auto& name : screen->tilesThemeIconName()) {
        EXPECT_TRUE(UIImage::imageNamed(name)) << name;
    }
    // The theme colour list can be replaced by one of any length.
    screen->setTilesThemeColor({"0x000000"});
    EXPECT_EQ(screen->tilesThemeColor().size(), 1u);
    // The base answers none of the optional operations.
    for (auto op :
         {CTileWallViewDelegateOp::SizeOfTile, CTileWallViewDelegateOp::DidSelectTile,
          CTileWallViewDelegateOp::StartRefreshing, CTileWallViewDelegateOp::LastUpdateTime}) {
        EXPECT_FALSE(screen->CTileWallViewDelegate::responds(op));
    }
    wall->reloadData();
    run("wait 1\nsnapshot \"tile_wall_base.png\"\n");
    // Each tile's frame sits at the origin, so its place on the wall comes from its cell.
    ASSERT_EQ(wall->tileCells().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(wall->tileViewAtIndex(i));
        EXPECT_EQ(wall->tileViewAtIndex(i)->frame(), CGRectMake(0, 0, 142, 142));
    }
    // Taps reach no one on the base.
    run("tap " + tileScriptAt(inWindow(*wall, CGPointMake(83, 83))) + "\nwait 0.5\n");
}

TEST_F(TileWallScriptTest, PullToRefreshReloadsToFourTilesThenTapsATileAndAGap) {
    auto screen = std::make_shared<DemoTileWallScreen>();
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    const auto& wall = *screen->tileWallView();
    ASSERT_TRUE(wall.refreshHeaderView());
    // At 0.15 seconds the tiles are caught mid-animation; one second later they are at rest.
    run("wait 0.15\n"
        "snapshot \"tile_wall_flipping_in.png\"\n"
        "wait 1\n"
        "snapshot \"tile_wall_before.png\"\n");
    ASSERT_EQ(wall.tileCells().size(), 6u);
    EXPECT_EQ(wall.tileViewAtIndex(2)->titleLabel()->text(), "Photos");
    EXPECT_FALSE(wall.tileViewAtIndex(0)->downView());

    // Pull the wall down far and let go: the screen reloads to four tiles.
    const CGPoint from = inWindow(wall, CGPointMake(160, 100));
    // The drag pulls 260 points down in 20 steps over 0.6 seconds; letting go starts the refresh.
    // Two seconds leave time for the reload and the wall's return.
    run("drag " + tileScriptAt(from) + " to " + tileScriptAt(CGPointMake(from.x, from.y + 260)) +
        " steps 20 seconds 0.6\n"
        "wait 0.2\n"
        "snapshot \"tile_wall_refreshing.png\"\n"
        "wait 2\n"
        "snapshot \"tile_wall_after.png\"\n");
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_FALSE(wall.refreshHeaderView()->isRefreshing());
    ASSERT_EQ(wall.tileCells().size(), 4u);
    // Two rows at 154-point steps (142 plus a 12 gap) and a 12 top margin give 2 × 154 + 12 = 320,
    // on the 320-wide window.
    EXPECT_EQ(wall.scrollWallView()->contentSize(), CGSizeMake(320, 2 * 154 + 12));
    EXPECT_EQ(wall.scrollWallView()->contentOffset().y, 0);
    const auto photos = wall.tileViewAtIndex(2);
    ASSERT_TRUE(photos->downView());
    // "Photos" has the long pairs, so it stacks; tile 0's short pairs stand side by side.
    EXPECT_EQ(photos->downView()->style(), 1);
    EXPECT_EQ(wall.tileViewAtIndex(0)->downView()->style(), 0);
    ASSERT_TRUE(photos->badgeView());
    EXPECT_EQ(photos->badgeView()->textLabel()->text(), "128");
    EXPECT_FALSE(wall.tileViewAtIndex(1)->badgeView());
    // "12345" clamps to 36, so the badge is 36 + 4 = 40 wide.
    EXPECT_EQ(wall.tileViewAtIndex(3)->badgeView()->frame().size.width, 40);

    // A tile, the gap between two tiles, and the empty place after the last tile, once the
    // wall stands still.
    ASSERT_TRUE(waitForScrollRest());
    // Columns span 12–154 and 166–308. So x 237 at row-one y 83 hits tile 1, x 160 is in the gap,
    // and y 12 + 2 × 154 + 71 falls in a third row with no tile. Only index 1 may be reported.
    run("tap " + tileScriptAt(inWindow(wall, CGPointMake(237, 83))) +
        "\nwait 0.5\n"
        "tap " +
        tileScriptAt(inWindow(wall, CGPointMake(160, 83))) +
        "\nwait 0.5\n"
        "tap " +
        tileScriptAt(inWindow(wall, CGPointMake(237, 12 + 2 * 154 + 71))) + "\nwait 0.5\n");
    EXPECT_EQ(screen->selected, std::vector<unsigned>{1});
}

// Four tiles are laid by hand in a 2 × 2 grid at 154-point steps on a 320-square sheet: no sub
// items, short pairs, long pairs, and a clamped badge.
TEST_F(TileWallScriptTest, TilesInBothValueStyles) {
    UIView sheet(CGRectMake(0, 0, 320, 320));
    sheet.setBackgroundColor(UIColorExtend::colorWithHex(0xEFF0F3));
    struct Tile {
        const char* title;
        const char* icon;
        uint32_t colour;
        std::optional<Dictionary> items;
        const char* badge;
    };
    const Tile tiles[] = {
        {"Customers", "mothemeiconman", 0x55c6ae, std::nullopt, ""},
        {"New order", "mothemeiconadd", 0xf28779, tileScriptPairs("Open", "3", "Sent", "41"), "7"},
        {"Photos", "mothemeiconpic", 0x5fa5d4,
         tileScriptPairs("Waiting uploads", "7 photos", "Last sent", "2026-12-11"), "128"},
        {"Calendar", "mothemeiconcal", 0xeec451, tileScriptPairs("Today", "2", "Week", "9"),
         "12345"},
    };
    std::vector<std::shared_ptr<CTileView>> made;
    for (size_t i = 0; i < std::size(tiles); ++i) {
        const Tile& t = tiles[i];
        auto tile = std::make_shared<CTileView>(
            CGRectMake(12 + (i % 2) * 154, 12 + (i / 2) * 154, 142, 142));
        sheet.addSubview(tile);
        tile->setTitle(t.title, UIImage::imageNamed(t.icon), UIColorExtend::colorWithHex(t.colour),
                       t.items ? &*t.items : nullptr);
        tile->setBadgeText(t.badge);
        made.push_back(tile);
    }
    // A second finishes every first animation; the tile given no sub items has no panel.
    Clock::advance(1);
    EXPECT_EQ(made[1]->downView()->style(), 0);
    EXPECT_EQ(made[2]->downView()->style(), 1);
    EXPECT_FALSE(made[0]->downView());
    EXPECT_FALSE(Snapshot::save(sheet, "tile_styles", 2).empty());

    // The first values of a tile arriving: half way through the flip and the title's rise.
    made[0]->updateSubItems(tileScriptPairs("Today", "12", "All", "348"));
    Clock::advance(0.2);
    EXPECT_FALSE(Snapshot::save(sheet, "tile_values_arriving", 2).empty());
    Clock::advance(1);
    EXPECT_EQ(made[0]->downView()->style(), 0);
    EXPECT_FALSE(Snapshot::save(sheet, "tile_values_arrived", 2).empty());
}
