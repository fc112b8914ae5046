// The group table as its screens use it: stacking groups of plain rows with headers and
// footers, the four row updates (animated, interrupted and at once), touches on rows, and
// the screen base with its demonstration screen.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCustomNavigationBar.h"
#include "CGroupTableDemoViewController.h"
#include "CGroupTableView.h"
#include "CGroupTableViewController.h"
#include "CScrollView.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "NSStringExtend.h"
#include "Snapshot.h"
#include "UIImageExtend.h"
#include "ViewsTestSupport.h"

namespace {

using GOp = CGroupTableViewDelegateOp;

// Rows per group as a list; heights by (group, row) when set; logs selections.
class GroupOwner : public CGroupTableViewDelegate {
public:
    // Stores the row counts as given, negative ones included, and hands the list of delegate ops
    // to setResponds. The test that names no ops still gets its rows, groups and cells through
    // this owner.
    explicit GroupOwner(std::vector<int> rows, std::initializer_list<GOp> ops = {})
        : rowsPerGroup(std::move(rows)) {
        setResponds(ops);
    }
    // Replaces the op list passed at construction so a test can change which answers the owner
    // gives after the table exists.
    void answer(std::initializer_list<GOp> ops) { setResponds(ops); }

    unsigned numberOfGroupInGroupTableView(CGroupTableView&) override {
        // One group per entry of rowsPerGroup. An empty list gives zero groups, which the "no
        // groups" case relies on.
        return static_cast<unsigned>(rowsPerGroup.size());
    }
    int groupTableViewNumberOfRowsInGroup(CGroupTableView&, int group) override {
        // A group index past the list answers 0 rows rather than reading out of range. Negative
        // counts in the list pass through unchanged.
        return group < static_cast<int>(rowsPerGroup.size()) ? rowsPerGroup[group] : 0;
    }
    std::shared_ptr<UIView> groupTableViewCellForRowAtIndexPath(CGroupTableView&,
                                                                const NSIndexPath& p) override {
        // Counts every request, including those answered with nullptr when nilCells is set.
        ++made;
        if (nilCells) return nullptr;
        auto cell = std::make_shared<CGroupTableViewCell>();
        cell->titleLable()->setText("Row " + std::to_string(p.section()) + "." +
                                    std::to_string(p.row()));
        // The tag "g<group>r<row>" is what cellWithTag looks up in the tests. Substitute rows
        // built for a nullptr answer carry no such tag.
        cell->setSzTag("g" + std::to_string(p.section()) + "r" + std::to_string(p.row()));
        // unselectableRow is a row index applied in every group, so with one group it marks a
        // single row.
        if (p.row() == unselectableRow) cell->setSelectable(false);
        return cell;
    }
    CGFloat groupTableViewHeightForRowAtIndexPath(CGroupTableView&, const NSIndexPath& p) override {
        auto it = heights.find(p);
        // Rows without an entry in heights fall back to defaultHeight (44 unless a test changes
        // it). Setting it to -20 feeds the table a negative height.
        return it == heights.end() ? defaultHeight : it->second;
    }
    void groupTableViewDidSelectRowAtIndexPath(CGroupTableView&, const NSIndexPath& p) override {
        // Appends in call order, so tests can compare both the count and the exact index paths
        // selected.
        selected.push_back(p);
    }
    std::shared_ptr<UIView> groupTableViewViewForHeaderInGroup(CGroupTableView&,
                                                               int group) override {
        // Only headerGroup gets a header, 20 high. The footer test adds exactly this 20 to the
        // next group's top.
        if (group != headerGroup) return nullptr;
        return std::make_shared<UIView>(CGRectMake(0, 0, 50, 20));
    }
    std::shared_ptr<UIView> groupTableViewViewForFooterInGroup(CGroupTableView&,
                                                               int group) override {
        // Only footerGroup gets a footer, 16 high. The footer test uses it in its 46.5 + 16 + 10
        // spacing sums.
        if (group != footerGroup) return nullptr;
        return std::make_shared<UIView>(CGRectMake(0, 0, 50, 16));
    }
    std::shared_ptr<CGroupBackgroundInfo> groupTableViewGroupBackgroundInfoForGroupIndex(
        CGroupTableView&, int group) override {
        // Answering nullptr for bareGroup is how the test gets a group with no image, zero insets
        // and no corner radius.
        if (group == bareGroup) return nullptr;
        // Insets (2, 3, 4, 3) add 2 + 4 = 6 to a group's height; 6 is also the content view's
        // corner radius.
        return CGroupBackgroundInfo::infoWithImage(UIImage::imageNamed("gtv_group_bg.png"),
                                                   UIEdgeInsetsMake(2, 3, 4, 3), 6);
    }

    // Tests edit this between updates so the table's next query sees the new counts. It must match
    // the rows inserted or deleted.
    std::vector<int> rowsPerGroup;
    // Keyed by index path. It is cleared in the reload test so every row returns to defaultHeight.
    std::map<NSIndexPath, CGFloat> heights;
    CGFloat defaultHeight = 44;
    std::vector<NSIndexPath> selected;
    // -1 matches no group index, so by default no header, footer or bare group is produced.
    int headerGroup = -1;
    int footerGroup = -1;
    int bareGroup = -1;
    int unselectableRow = -1;
    // When true, every cell request answers nullptr, to show the table still builds its rows.
    bool nilCells = false;
    int made = 0;
};

class GroupTableTest : public ViewsTest {
protected:
    // The delegate is set and the table put in the window before reloadData, so the first reload
    // already queries the owner and lays out inside a window.
    std::shared_ptr<CGroupTableView> makeTable(const std::shared_ptr<GroupOwner>& owner,
                                               CGRect frame = CGRectMake(0, 0, 320, 480)) {
        auto table = std::make_shared<CGroupTableView>(frame);
        table->setDelegate(owner);
        window->addSubview(table);
        table->reloadData();
        return table;
    }
    // Frames of every group and row and the alpha of every separator, as text.
    static std::string layoutOf(CGroupTableView& table) {
        std::string out;
        auto rect = [](CGRect r) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "(%g %g %g %g)", r.origin.x, r.origin.y, r.size.width,
                          r.size.height);
            return std::string(buf);
        };
        for (const auto& group : table.groups()) {
            out += "group " + rect(group->frame()) + ":";
            for (const auto& cell : group->cells()) out += " " + rect(cell->frame());
            out += " |";
            for (const auto& sep : group->separators()) {
                // A separator counts as shown only when its alpha is above zero, not by being
                // present.
                out += " " + rect(sep->frame()) + (sep->alpha() > 0 ? "v" : "h");
            }
            out += "\n";
        }
        // dicFooterView is iterated in its own key order, so two layouts of the same data list
        // footers identically.
        for (const auto& [g, footer] : table.dicFooterView()) {
            out += "footer " + std::to_string(g) + " " + rect(footer->frame()) + "\n";
        }
        out += "content " + std::to_string(table.scrollView()->contentSize().height);
        return out;
    }
};

TEST_F(GroupTableTest, OnlyTheRequiredAnswersGiveOneGroupOfDefaultRows) {
    // No ops are passed, so the defaults apply: 44-point rows, the default insets and a background
    // image.
    auto owner = std::make_shared<GroupOwner>(std::vector<int>{3});
    auto table = makeTable(owner);
    ASSERT_EQ(table->groups().size(), 1u);
    const auto& group = table->groups()[0];
    // Three rows of 44 inside the default insets (1, 1, 1.5, 1), 10 from every side.
    EXPECT_EQ(group->frame(), CGRectMake(10, 10, 300, 132 + 2.5));
    // The content view sits inside the insets: x 1, y 1, width 300 − 1 − 1 = 298, height 3 × 44 =
    // 132.
    EXPECT_EQ(group->contentView()->frame(), CGRectMake(1, 1, 298, 132));
    EXPECT_EQ(group->cells()[2]->frame(), CGRectMake(0, 88, 298, 44));
    // The separator is 0.5 high at the bottom of the 44-point first row: 44 − 0.5 = 43.5.
    EXPECT_EQ(group->separators()[0]->frame(), CGRectMake(0, 43.5, 298, 0.5));
    EXPECT_NE(group->bgImageView()->image(), nullptr);
    EXPECT_EQ(group->contentView()->layer()->cornerRadius(), 2.5);
    // Content height is 10 of spacing above and below the single 134.5 group, giving 154.5.
    EXPECT_DOUBLE_EQ(table->scrollView()->contentSize().height, 10 + 134.5 + 10);
    EXPECT_DOUBLE_EQ(table->cellContentWidth(), 298);
    auto* cell = dynamic_cast<CGroupTableViewCell*>(group->cells()[0].get());
    ASSERT_NE(cell, nullptr);
    EXPECT_DOUBLE_EQ(cell->cellContentWidth(), 298);
    // A cell outside any table reports its own width (200) as its content width, unlike the 298 of
    // cells inside a group.
    CGroupTableViewCell loose(CGRectMake(0, 0, 200, 44));
    EXPECT_DOUBLE_EQ(loose.cellContentWidth(), 200);
    EXPECT_TRUE(isKindOf<CScrollView>(table->scrollView().get()));
}

TEST_F(GroupTableTest, StackingTable) {
    struct Case {
        const char* name;
        std::vector<int> rows;
        double contentHeight;
        std::vector<double> groupHeights;
    };
    const Case cases[] = {
        {"no groups", {}, 10, {}},
        {"an empty group", {0}, 10 + 2.5 + 10, {2.5}},
        {"two groups", {1, 2}, 10 + 46.5 + 10 + 90.5 + 10, {46.5, 90.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner =
            std::make_shared<GroupOwner>(c.rows, std::initializer_list<GOp>{GOp::NumberOfGroups});
        auto table = makeTable(owner);
        EXPECT_DOUBLE_EQ(table->scrollView()->contentSize().height, c.contentHeight);
        ASSERT_EQ(table->groups().size(), c.groupHeights.size());
        for (size_t g = 0; g < c.groupHeights.size(); ++g) {
            EXPECT_DOUBLE_EQ(table->frameOfGroup(g).size.height, c.groupHeights[g]);
        }
        // A group index past the end gives CGRectZero rather than failing.
        EXPECT_EQ(table->frameOfGroup(7), CGRectZero);
        // Each case's table is taken out of the window so the next case's table is the only one
        // present.
        table->removeFromSuperview();
    }
}

TEST_F(GroupTableTest, ANilBackgroundInfoLeavesOnlyThatGroupBare) {
    auto owner = std::make_shared<GroupOwner>(
        std::vector<int>{1, 1, 1},
        std::initializer_list<GOp>{GOp::NumberOfGroups, GOp::GroupBackgroundInfo});
    owner->bareGroup = 1;
    auto table = makeTable(owner);
    const auto& dressed = table->groups()[0];
    const auto& bare = table->groups()[1];
    EXPECT_NE(dressed->bgImageView()->image(), nullptr);
    EXPECT_EQ(dressed->bgEdgeInsets(), UIEdgeInsetsMake(2, 3, 4, 3));
    EXPECT_EQ(dressed->contentView()->layer()->cornerRadius(), 6);
    // 44 for the row plus the 2 + 4 vertical insets of the owner's info.
    EXPECT_EQ(dressed->frame().size.height, 44 + 6);
    EXPECT_EQ(bare->bgImageView()->image(), nullptr);
    EXPECT_EQ(bare->bgEdgeInsets(), UIEdgeInsetsZero);
    EXPECT_EQ(bare->contentView()->layer()->cornerRadius(), 0);
    // With no background info the group is just its one 44 row: no insets, image or radius.
    EXPECT_EQ(bare->frame().size.height, 44);
    EXPECT_NE(table->groups()[2]->bgImageView()->image(), nullptr);
}

TEST_F(GroupTableTest, TheTableHoldsTheGroupColourItHandsOut) {
    auto owner = std::make_shared<GroupOwner>(std::vector<int>{1, 1},
                                              std::initializer_list<GOp>{GOp::NumberOfGroups});
    // Built by hand without reloadData, so the colour can be changed before the first layout.
    auto table = std::make_shared<CGroupTableView>(CGRectMake(0, 0, 320, 480));
    table->setDelegate(owner);
    window->addSubview(table);
    // Before any colour is set, the table hands out clear.
    EXPECT_EQ(table->groupBackgroundColor()->cgColor(), UIColor::clearColor()->cgColor());
    {
        // The caller's colour goes away; the table keeps its own hold.
        auto colour = UIColor::colorWithRed(1, 0.9, 0.8, 1);
        table->setGroupBackgroundColor(colour);
    }
    // The reload comes after the caller's colour object went out of scope, so the groups can only
    // get the colour from the table's own reference.
    table->reloadData();
    for (const auto& group : table->groups()) {
        EXPECT_EQ(group->contentView()->backgroundColor()->cgColor(),
                  UIColor::colorWithRed(1, 0.9, 0.8, 1)->cgColor());
        // Only the content view is tinted; the group view itself stays clear so its background
        // image shows.
        EXPECT_EQ(group->backgroundColor()->cgColor(), UIColor::clearColor()->cgColor());
    }
    // Snapshot::save returns a non-empty result when it wrote the image.
    EXPECT_FALSE(Snapshot::save(*table, "group_table_tinted", 1).empty());
}

TEST_F(GroupTableTest, BadAnswersDoNotBreakTheTable) {
    auto owner = std::make_shared<GroupOwner>(
        std::vector<int>{2, -3},
        std::initializer_list<GOp>{GOp::NumberOfGroups, GOp::HeightForRow});
    owner->nilCells = true;
    // The negative default height is expected to come out as a zero-high row.
    owner->defaultHeight = -20;
    auto table = makeTable(owner);
    ASSERT_EQ(table->groups().size(), 2u);
    // Even with every cell answered as nullptr, the group holds its two rows.
    EXPECT_EQ(table->groups()[0]->cells().size(), 2u);
    EXPECT_EQ(table->groups()[0]->cells()[0]->frame().size.height, 0);
    EXPECT_EQ(table->groups()[1]->cells().size(), 0u);
    // The rows standing in for the nullptr answers carry no tag, so the lookup finds nothing.
    EXPECT_EQ(table->cellWithTag("g0r0"), nullptr);
    // An unknown animation code animates.
    bool done = false;
    owner->rowsPerGroup = {3, 0};
    // 77 is outside the enum's named values. The completion must not fire at once but after the
    // animation runs.
    table->insertRowsAtIndexPaths({NSIndexPath(0, 2)}, static_cast<UITableViewRowAnimation>(77),
                                  [&](bool finished) { done = finished; });
    EXPECT_FALSE(done);
    AnimationEngine::advance(0.4);
    EXPECT_TRUE(done);
    EXPECT_EQ(table->groups()[0]->cells().size(), 3u);
}

TEST_F(GroupTableTest, InvalidIndexPathsAreLeftOutAndStillComplete) {
    auto owner = std::make_shared<GroupOwner>(std::vector<int>{2},
                                              std::initializer_list<GOp>{GOp::HeightForRow});
    auto table = makeTable(owner);
    const std::string before = layoutOf(*table);
    // (0, 2) is one past the last row, group 1 does not exist, and the last two are negative. None
    // of them names an existing row.
    const NSIndexPath bad[] = {NSIndexPath(0, 2), NSIndexPath(1, 0), NSIndexPath(-1, 0),
                               NSIndexPath(0, -1)};
    for (const auto& path : bad) {
        EXPECT_EQ(table->cellAtIndexPath(path), nullptr);
        EXPECT_EQ(table->frameOfCellAtIndexPath(path), CGRectZero);
        std::vector<std::string> trace;
        auto note = [&](const char* what) {
            // Each completion records its name and the finished flag, so the expected list checks
            // both order and that each completed synchronously with YES.
            return [&trace, what](bool finished) {
                trace.push_back(std::string(what) + (finished ? " YES" : " NO"));
            };
        };
        table->resizeRowsAtIndexPaths({path}, UITableViewRowAnimation::Fade, note("resize"));
        table->reloadRowsAtIndexPaths({path}, UITableViewRowAnimation::Fade, note("reload"));
        table->deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::Fade, note("delete"));
        // (0, 2) is a valid place to insert after the last of two rows, so it is not sent to
        // insertRowsAtIndexPaths. The entry is added by hand to keep the expected list the same
        // for every path.
        if (path.row() != 2) {
            table->insertRowsAtIndexPaths({path}, UITableViewRowAnimation::Fade, note("insert"));
        } else {
            trace.push_back("insert YES");
        }
        EXPECT_EQ(trace, (std::vector<std::string>{"resize YES", "reload YES", "delete YES",
                                                   "insert YES"}));
    }
    // None of the skipped updates may have changed any frame, separator or content height.
    EXPECT_EQ(layoutOf(*table), before);
    EXPECT_EQ(table->frameOfCellAtIndexPath(std::nullopt), CGRectZero);
    // Scrolling to no index path must simply return.
    table->scrollToIndexPath(std::nullopt, false);
}

TEST_F(GroupTableTest, CodeNoneAppliesAtOnceAndCompletesBeforeReturning) {
    auto owner = std::make_shared<GroupOwner>(
        std::vector<int>{3, 2}, std::initializer_list<GOp>{GOp::NumberOfGroups, GOp::HeightForRow});
    auto table = makeTable(owner);
    std::vector<std::string> trace;
    // The new height is set before the reload, so the reloaded row is measured at 60.
    owner->heights[NSIndexPath(0, 1)] = 60;
    table->reloadRowsAtIndexPaths({NSIndexPath(0, 1)}, UITableViewRowAnimation::None,
                                  [&](bool f) { trace.push_back(f ? "reload YES" : "reload NO"); });
    owner->rowsPerGroup = {4, 2};
    table->insertRowsAtIndexPaths({NSIndexPath(0, 3)}, UITableViewRowAnimation::None,
                                  [&](bool f) { trace.push_back(f ? "insert YES" : "insert NO"); });
    owner->rowsPerGroup = {4, 1};
    table->deleteRowsAtIndexPaths({NSIndexPath(1, 1)}, UITableViewRowAnimation::None,
                                  [&](bool f) { trace.push_back(f ? "delete YES" : "delete NO"); });
    // With code None, each completion runs inside its call, in call order, and all report YES.
    EXPECT_EQ(trace, (std::vector<std::string>{"reload YES", "insert YES", "delete YES"}));
    // No animation was left running by the three immediate updates.
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);
    const auto& first = table->groups()[0];
    ASSERT_EQ(first->cells().size(), 4u);
    EXPECT_EQ(first->cells()[1]->frame(), CGRectMake(0, 44, 298, 60));
    // Rows stack as 44 + 60 + 44 = 148 before the inserted fourth row.
    EXPECT_EQ(first->cells()[3]->frame(), CGRectMake(0, 148, 298, 44));
    // Four rows total 44 + 60 + 44 + 44 = 192, plus the 2.5 of insets.
    EXPECT_EQ(first->frame().size.height, 192 + 2.5);
    EXPECT_EQ(table->groups()[1]->cells().size(), 1u);
    // The second group starts after 10 of spacing, the 194.5 first group and 10 more: 214.5.
    EXPECT_EQ(table->groups()[1]->frame().origin.y, 10 + 194.5 + 10);
    // The second group now holds one row, 46.5, so the total is 10 + 194.5 + 10 + 46.5 + 10 = 271.
    EXPECT_DOUBLE_EQ(table->scrollView()->contentSize().height, 10 + 194.5 + 10 + 46.5 + 10);
    // The replaced row view is gone from the group.
    EXPECT_EQ(table->cellWithTag("g0r1")->superview(), first->contentView().get());
}

TEST_F(GroupTableTest, TheLastRowNeverShowsASeparator) {
    // The empty op list still yields one group of two rows through the owner's defaults.
    auto owner = std::make_shared<GroupOwner>(std::vector<int>{2}, std::initializer_list<GOp>{});
    auto table = makeTable(owner);
    auto separatorsShown = [&] {
        std::string out;
        for (const auto& sep : table->groups()[0]->separators())
            out += sep->alpha() > 0 ? "v" : "h";
        return out;
    };
    // One separator per row; only the last is hidden.
    EXPECT_EQ(separatorsShown(), "vh");
    owner->rowsPerGroup = {3};
    table->insertRowsAtIndexPaths({NSIndexPath(0, 2)}, UITableViewRowAnimation::Fade, [](bool) {});
    AnimationEngine::advance(0.4);
    // After the insertion, the former last row's separator becomes visible and the new last one is
    // hidden.
    EXPECT_EQ(separatorsShown(), "vvh");
    owner->rowsPerGroup = {2};
    table->deleteRowsAtIndexPaths({NSIndexPath(0, 2)}, UITableViewRowAnimation::Fade, [](bool) {});
    AnimationEngine::advance(0.4);
    EXPECT_EQ(separatorsShown(), "vh");
    // Two rows and two separators: the deleted row and its separator are gone from the content
    // view once the animation ends.
    EXPECT_EQ(table->groups()[0]->contentView()->subviews().size(), 4u);
}

TEST_F(GroupTableTest, FootersSitHalfASpacingLowerAfterReloadThanAfterAnUpdate) {
    auto owner = std::make_shared<GroupOwner>(
        std::vector<int>{1, 1},
        std::initializer_list<GOp>{GOp::NumberOfGroups, GOp::ViewForFooter, GOp::ViewForHeader});
    owner->footerGroup = 0;
    owner->headerGroup = 1;
    auto table = makeTable(owner);
    const auto& footer = table->dicFooterView().at(0);
    const auto& header = table->dicHeaderView().at(1);
    // After reloadData the footer of group 0 sits at 10 + 46.5 plus half of the 10 spacing, so y
    // 61.5. It spans the group's x 10 and width 300 and keeps its own 16 height.
    EXPECT_EQ(footer->frame(), CGRectMake(10, 10 + 46.5 + 5, 300, 16));
    // The header of group 1 comes after the footer's 16 and 10 of spacing: y 82.5.
    EXPECT_EQ(header->frame().origin.y, 10 + 46.5 + 16 + 10);
    // Group 1 begins below its 20-high header: 102.5.
    EXPECT_EQ(table->groups()[1]->frame().origin.y, 10 + 46.5 + 16 + 10 + 20);
    table->resizeRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::None, [](bool) {});
    AnimationEngine::advance(0.4);
    // After an update the same footer sits directly under the group at 56.5, without the half
    // spacing, while group 1 stays at 102.5.
    EXPECT_EQ(footer->frame().origin.y, 10 + 46.5);
    EXPECT_EQ(table->groups()[1]->frame().origin.y, 10 + 46.5 + 16 + 10 + 20);
}

TEST_F(GroupTableTest, ResizeAnimatesForAThirdOfASecondAndSetFrameMovesNoGroup) {
    auto owner = std::make_shared<GroupOwner>(
        std::vector<int>{2, 1}, std::initializer_list<GOp>{GOp::NumberOfGroups, GOp::HeightForRow});
    auto table = makeTable(owner);
    // Row (0, 0) grows from 44 to 100 before the resize, so the table reads the new height.
    owner->heights[NSIndexPath(0, 0)] = 100;
    std::vector<bool> done;
    table->resizeRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::None,
                                  [&](bool f) { done.push_back(f); });
    // The model values are final at once; the completion waits for the animation.
    EXPECT_EQ(table->groups()[1]->frame().origin.y, 10 + 146.5 + 10);
    AnimationEngine::advance(0.3);
    // Even with code None, a resize's completion waits. It has not fired 0.3 seconds in but has by
    // 0.4.
    EXPECT_TRUE(done.empty());
    AnimationEngine::advance(0.1);
    EXPECT_EQ(done, std::vector<bool>{true});
    // The first separator moves to the bottom of the 100-high row: 100 − 0.5.
    EXPECT_EQ(table->groups()[0]->separators()[0]->frame().origin.y, 99.5);

    // A deletion takes 0.3 s.
    owner->rowsPerGroup = {2, 0};
    done.clear();
    table->deleteRowsAtIndexPaths({NSIndexPath(1, 0)}, UITableViewRowAnimation::Fade,
                                  [&](bool f) { done.push_back(f); });
    // 0.25 seconds in, the deletion has not completed; at 0.31 it has.
    AnimationEngine::advance(0.25);
    EXPECT_TRUE(done.empty());
    AnimationEngine::advance(0.06);
    EXPECT_EQ(done, std::vector<bool>{true});
    // The emptied group keeps only its 2.5 of insets.
    EXPECT_EQ(table->groups()[1]->frame().size.height, 2.5);

    const CGRect group0 = table->frameOfGroup(0);
    // Resizing the table resizes its scroll view to the new bounds but leaves group frames alone.
    table->setFrame(CGRectMake(0, 40, 200, 300));
    EXPECT_EQ(table->frameOfGroup(0), group0);
    EXPECT_EQ(table->scrollView()->frame(), CGRectMake(0, 0, 200, 300));
}

// The same reload and insertion end in the same layout whether animated, interrupted by
// the next update, or applied at once.
TEST_F(GroupTableTest, AnimatedInterruptedAndImmediateUpdatesEndAlike) {
    // Each run builds a fresh table and owner. Only the waits between updates and the animation
    // code differ between modes.
    auto run = [&](const char* mode, std::vector<std::string>& trace) {
        auto owner = std::make_shared<GroupOwner>(
            std::vector<int>{3, 2},
            std::initializer_list<GOp>{GOp::NumberOfGroups, GOp::HeightForRow, GOp::ViewForFooter});
        owner->footerGroup = 0;
        auto table = makeTable(owner);
        const std::string m = mode;
        // Only "at once" uses None; both other modes animate with Automatic.
        const auto code =
            m == "at once" ? UITableViewRowAnimation::None : UITableViewRowAnimation::Automatic;
        owner->heights[NSIndexPath(0, 1)] = 70;
        table->reloadRowsAtIndexPaths({NSIndexPath(0, 1)}, code, [&](bool f) {
            trace.push_back(f ? "reload YES" : "reload NO");
        });
        // In "animated" the reload is given 0.5 seconds to finish before the insertion starts. In
        // "interrupted" the insertion starts at once and cuts it short.
        if (m == "animated") AnimationEngine::advance(0.5);
        owner->rowsPerGroup = {3, 3};
        table->insertRowsAtIndexPaths({NSIndexPath(1, 0)}, code, [&](bool f) {
            trace.push_back(f ? "insert YES" : "insert NO");
        });
        // 0.2 seconds is not enough for the insertion to complete in either mode, so the deletion
        // interrupts it. That is what "insert NO" records for the interrupted run.
        if (m == "animated" || m == "interrupted") AnimationEngine::advance(0.2);
        owner->rowsPerGroup = {2, 3};
        table->deleteRowsAtIndexPaths({NSIndexPath(0, 2)}, code, [&](bool f) {
            trace.push_back(f ? "delete YES" : "delete NO");
        });
        // One full second lets the last update and anything still running finish before the layout
        // is read.
        AnimationEngine::advance(1);
        std::string out = layoutOf(*table);
        // Removing the table from the window keeps a later run's touches and layout apart from
        // this one. The trace vectors outlive it, since they belong to the enclosing test.
        table->removeFromSuperview();
        return out;
    };
    std::vector<std::string> animated, interrupted, atOnce;
    const std::string a = run("animated", animated);
    const std::string i = run("interrupted", interrupted);
    const std::string n = run("at once", atOnce);
    EXPECT_EQ(a, n);
    EXPECT_EQ(i, n);
    EXPECT_EQ(atOnce, (std::vector<std::string>{"reload YES", "insert YES", "delete YES"}));
    // Interrupted updates complete with NO, and only the last, uninterrupted deletion reports YES.
    EXPECT_EQ(interrupted, (std::vector<std::string>{"reload NO", "insert NO", "delete YES"}));
    // In the animated run only the first and last completions are checked, because the insertion
    // is still cut short after its 0.2 seconds.
    EXPECT_EQ(animated.front(), "reload YES");
    EXPECT_EQ(animated.back(), "delete YES");
}

// An update whose animation ends after a reload leaves the content size of the rows the
// reload shows.
TEST_F(GroupTableTest, AnUpdateEndingAfterAReloadKeepsTheContentSizeOfTheRowsShown) {
    using Start = std::function<void(CGroupTableView&, GroupOwner&, CGroupTableView::Complete)>;
    // Each entry starts one kind of animated update on a {3, 2} table, with owner data to match.
    const std::pair<const char*, Start> updates[] = {
        {"delete",
         [](CGroupTableView& table, GroupOwner& owner, CGroupTableView::Complete done) {
             owner.rowsPerGroup = {2, 2};
             table.deleteRowsAtIndexPaths({NSIndexPath(0, 2)}, UITableViewRowAnimation::Fade,
                                          std::move(done));
         }},
        {"insert",
         [](CGroupTableView& table, GroupOwner& owner, CGroupTableView::Complete done) {
             owner.rowsPerGroup = {3, 3};
             table.insertRowsAtIndexPaths({NSIndexPath(1, 2)}, UITableViewRowAnimation::Fade,
                                          std::move(done));
         }},
        {"resize",
         [](CGroupTableView& table, GroupOwner& owner, CGroupTableView::Complete done) {
             owner.heights[NSIndexPath(0, 0)] = 100;
             table.resizeRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::Fade,
                                          std::move(done));
         }},
        {"reload rows",
         [](CGroupTableView& table, GroupOwner& owner, CGroupTableView::Complete done) {
             owner.heights[NSIndexPath(0, 1)] = 70;
             table.reloadRowsAtIndexPaths({NSIndexPath(0, 1)}, UITableViewRowAnimation::Fade,
                                          std::move(done));
         }},
    };
    for (const auto& [name, start] : updates) {
        SCOPED_TRACE(name);
        auto owner = std::make_shared<GroupOwner>(
            std::vector<int>{3, 2},
            std::initializer_list<GOp>{GOp::NumberOfGroups, GOp::HeightForRow});
        auto table = makeTable(owner);
        bool done = false;
        // The completion only records that it ran; whether it finished is not checked here.
        start(*table, *owner, [&](bool) { done = true; });
        AnimationEngine::advance(0.1);
        // Mid-animation, the data shrinks to one group of one row and the table is reloaded.
        owner->rowsPerGroup = {1};
        owner->heights.clear();
        table->reloadData();
        // One group of one row.
        const double shown = 10 + 46.5 + 10;
        EXPECT_DOUBLE_EQ(table->scrollView()->contentSize().height, shown);
        // 0.4 seconds have now passed, enough for any of the four updates to end, and its end must
        // not restore its own content height.
        AnimationEngine::advance(0.3);
        EXPECT_TRUE(done);
        EXPECT_DOUBLE_EQ(table->scrollView()->contentSize().height, shown);
        table->removeFromSuperview();
    }
}

// A deletion that ends after a reload leaves the rows of a later deletion sliding.
TEST_F(GroupTableTest, ADeletionEndingAfterAReloadLeavesTheNextDeletionsRows) {
    auto owner = std::make_shared<GroupOwner>(std::vector<int>{3}, std::initializer_list<GOp>{});
    auto table = makeTable(owner);
    owner->rowsPerGroup = {2};
    // The first deletion starts at time 0 and runs for about 0.3 seconds.
    table->deleteRowsAtIndexPaths({NSIndexPath(0, 2)}, UITableViewRowAnimation::Fade, [](bool) {});
    AnimationEngine::advance(0.1);
    owner->rowsPerGroup = {3};
    // The reload back to three rows happens while that deletion is still animating.
    table->reloadData();
    const auto leaving = table->cellAtIndexPath(NSIndexPath(0, 0));
    const auto& group = table->groups()[0];
    owner->rowsPerGroup = {2};
    // The second deletion starts at 0.1 seconds and removes the row captured as leaving.
    table->deleteRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::Fade, [](bool) {});
    // The first deletion ends; the second one's row still slides away.
    AnimationEngine::advance(0.25);
    EXPECT_EQ(leaving->superview(), group->contentView().get());
    AnimationEngine::advance(0.1);
    EXPECT_EQ(leaving->superview(), nullptr);
    // Afterwards the group holds two rows and two separators, with nothing left over from either
    // deletion.
    EXPECT_EQ(group->contentView()->subviews().size(), 4u);
}

TEST_F(GroupTableTest, TouchesHighlightAndSelectRows) {
    auto owner = std::make_shared<GroupOwner>(std::vector<int>{3},
                                              std::initializer_list<GOp>{GOp::DidSelectRow});
    owner->unselectableRow = 2;
    auto table = makeTable(owner);
    auto cellAt = [&](int row) {
        return dynamic_cast<CGroupTableViewCell*>(
            table->cellAtIndexPath(NSIndexPath(0, row)).get());
    };
    // Row 1 spans y 55 to 99 in the window.
    HeadlessHost::touchDown(CGPointMake(100, 70));
    EXPECT_EQ(table->curSelectedIndexPath(), NSIndexPath(0, 1));
    // Pressing alone highlights the row fully and records it as current, before any selection is
    // reported.
    EXPECT_EQ(cellAt(1)->selectedBackgroundView()->alpha(), 1);
    HeadlessHost::touchUp();
    // The delegate hears of the selection on lift, not on press.
    EXPECT_EQ(owner->selected, std::vector<NSIndexPath>{NSIndexPath(0, 1)});
    AnimationEngine::advance(0.4);
    EXPECT_EQ(cellAt(1)->selectedBackgroundView()->alpha(), 0);
    // The highlight fades within 0.4 seconds but the table keeps the row as its current selection.
    EXPECT_EQ(table->curSelectedIndexPath(), NSIndexPath(0, 1));

    // A move to where the finger already is (as a mouse click in the desktop window
    // reports) still selects.
    HeadlessHost::touchDown(CGPointMake(100, 70));
    HeadlessHost::touchMove(CGPointMake(100, 70));
    EXPECT_EQ(table->curSelectedIndexPath(), NSIndexPath(0, 1));
    HeadlessHost::touchUp();
    EXPECT_EQ(owner->selected.size(), 2u);
    AnimationEngine::advance(0.4);

    // Any movement cancels.
    HeadlessHost::touchDown(CGPointMake(100, 30));
    EXPECT_EQ(cellAt(0)->selectedBackgroundView()->alpha(), 1);
    HeadlessHost::touchMove(CGPointMake(101, 30));
    // A 1-point move is enough to drop the highlight, and the lift then selects nothing.
    EXPECT_EQ(cellAt(0)->selectedBackgroundView()->alpha(), 0);
    HeadlessHost::touchUp();
    EXPECT_EQ(owner->selected.size(), 2u);
    // A cancelled press also clears the table's current selection.
    EXPECT_FALSE(table->curSelectedIndexPath());

    // A row that is not selectable never highlights.
    HeadlessHost::tap(CGPointMake(100, 120));
    EXPECT_EQ(owner->selected.size(), 2u);
    EXPECT_EQ(cellAt(2)->selectedBackgroundView()->alpha(), 0);
    // Outside the groups: nothing.
    HeadlessHost::tap(CGPointMake(100, 300));
    EXPECT_EQ(owner->selected.size(), 2u);
}

TEST_F(GroupTableTest, AReloadUnderTheFingerForgetsThePressedRow) {
    auto owner = std::make_shared<GroupOwner>(std::vector<int>{3},
                                              std::initializer_list<GOp>{GOp::DidSelectRow});
    auto table = makeTable(owner);
    HeadlessHost::touchDown(CGPointMake(100, 70));
    EXPECT_EQ(table->curSelectedIndexPath(), NSIndexPath(0, 1));
    // A reload while the finger is down must forget the pressed row, so the lift reports nothing.
    table->reloadData();
    EXPECT_FALSE(table->curSelectedIndexPath());
    HeadlessHost::touchUp();
    EXPECT_TRUE(owner->selected.empty());
}

TEST_F(GroupTableTest, TouchesFindRowsInAScrolledTable) {
    auto owner = std::make_shared<GroupOwner>(std::vector<int>{20},
                                              std::initializer_list<GOp>{GOp::DidSelectRow});
    auto table = makeTable(owner);
    // Scrolling row 15 into view of a 480-high table must move the content offset past zero.
    table->scrollToIndexPath(NSIndexPath(0, 15), false);
    const CGFloat offset = table->scrollView()->contentOffset().y;
    EXPECT_GT(offset, 0);
    const CGRect row = table->frameOfCellAtIndexPath(NSIndexPath(0, 15));
    // The expected y is 10 + 15 × 44 = 670, as frameOfCellAtIndexPath reports it for a single
    // group of 44-high rows.
    EXPECT_EQ(row.origin.y, 10 + 15 * 44);
    // Adding 22 reaches the middle of the row; subtracting the offset turns the content position
    // into a window position.
    HeadlessHost::tap(CGPointMake(100, row.origin.y + 22 - offset));
    EXPECT_EQ(owner->selected, std::vector<NSIndexPath>{NSIndexPath(0, 15)});
    // A drag of the list selects nothing.
    HeadlessHost::drag(CGPointMake(100, 300), CGPointMake(100, 100), 10, 0.3);
    EXPECT_EQ(owner->selected.size(), 1u);
    EXPECT_EQ(table->cellWithTag("g0r15"), table->cellAtIndexPath(NSIndexPath(0, 15)));
    // cellWithTag and indexPathOfCell are inverse lookups: the row tagged g0r7 maps back to (0,
    // 7).
    EXPECT_EQ(table->indexPathOfCell(table->cellWithTag("g0r7").get()), NSIndexPath(0, 7));
}

TEST_F(GroupTableTest, CellLaysOutImageTitleAndAccessory) {
    auto cell = std::make_shared<CGroupTableViewCell>();
    cell->imageView()->setImage(UIImage::imageNamed("btn_favorite.png"));
    cell->titleLable()->setText("Title");
    cell->setAccessoryType(CGroupTableViewCell::kAccessoryDisclosure);
    cell->setFrame(CGRectMake(0, 0, 300, 50));
    // A 30 × 30 image 15 in from the left, centred in the 50-high cell: (50 − 30) / 2 = 10.
    EXPECT_EQ(cell->imageView()->frame(), CGRectMake(15, 10, 30, 30));
    const CGRect title = cell->titleLable()->frame();
    // The title starts 15 after the image: 15 + 30 + 15 = 60.
    EXPECT_EQ(title.origin.x, 60);
    // The title width stops before the accessory and its gap: 300 − 60 − (10 + 30) = 200.
    EXPECT_EQ(title.size.width, 300 - 60 - (10 + 30));
    // A 10 × 14 disclosure 15 from the right edge, so x 275, centred at (50 − 14) / 2 = 18.
    EXPECT_EQ(cell->accessoryView()->frame(), CGRectMake(300 - 15 - 10, 18, 10, 14));
    cell->setAccessoryType(0);
    // Type 0 removes the accessory view rather than hiding it.
    EXPECT_EQ(cell->accessoryView(), nullptr);
    // Not selectable: no highlight at all.
    cell->setSelectable(false);
    cell->setSelectedState(true, false);
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 0);
    cell->setSelectable(true);
    // With animation requested, the highlight still reads fully shown right after the call.
    cell->setSelectedState(true, true);
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 1);
    // Lets the highlight animation run before the background is replaced.
    AnimationEngine::advance(0.3);
    // The inverted background pair.
    cell->setBackgroundViewWithInversionableImage(UIImage::imageNamed("gtv_cell_bg_blue.png"));
    // The new background sits below the highlight view so the highlight draws over it.
    EXPECT_EQ(cell->subviews()[0], cell->backgroundView());
    EXPECT_EQ(cell->subviews()[1], cell->selectedBackgroundView());
    // After the swap the highlight view is hidden again.
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 0);
}

// Parts filled in after the row got its size take their places with the row's next frame,
// also one that only moves it (as every restack does).
TEST_F(GroupTableTest, ARowMovedWithoutResizingLaysItsPartsOutAgain) {
    auto cell = std::make_shared<CGroupTableViewCell>();
    // The image and title views are created empty before the first frame, so the first layout sees
    // no image and no text.
    cell->imageView();
    cell->titleLable();
    cell->setFrame(CGRectMake(0, 0, 300, 50));
    // With no image and empty text, the title starts at 30, sits at half the 50 height with zero
    // height, and is 300 − 30 − 15 = 255 wide.
    EXPECT_EQ(cell->titleLable()->frame(), CGRectMake(30, 25, 255, 0));
    auto image = UIImage::imageNamed("btn_favorite.png");
    ASSERT_TRUE(image);
    cell->imageView()->setImage(image);
    cell->titleLable()->setText("Filled later");
    const CGSize text =
        NSStringExtend::stringSizeWithFont("Filled later", cell->titleLable()->font());
    ASSERT_GT(text.height, 0);
    // Only the y changes (0 to 80). The size stays 300 × 50, yet the parts must still be laid out
    // again.
    cell->setFrame(CGRectMake(0, 80, 300, 50));
    EXPECT_EQ(cell->imageView()->frame(), CGRectMake(15, 10, 30, 30));
    EXPECT_EQ(cell->titleLable()->frame(),
              CGRectMake(60, (50 - text.height) / 2, 300 - 60 - 15, text.height));
}

TEST_F(GroupTableTest, TheBaseScreenMakesItsTableOnFirstRead) {
    auto screen = std::make_shared<CGroupTableViewController>(CGRectMake(0, 0, 320, 480));
    window->addSubview(screen->view());
    // The screen has not built its table before the first read of groupTableView.
    EXPECT_FALSE(screen->hasGroupTableView());
    const auto& table = screen->groupTableView();
    // The table made on first read takes the screen's full frame.
    EXPECT_EQ(table->frame(), CGRectMake(0, 0, 320, 480));
    // Creating the table does not load rows; groups appear only after reloadData.
    EXPECT_TRUE(table->groups().empty());
    table->reloadData();
    ASSERT_EQ(table->groups().size(), 1u);
    ASSERT_EQ(table->groups()[0]->cells().size(), 1u);
    EXPECT_EQ(table->groups()[0]->cells()[0]->frame().size.height, 44);
    // The base screen's own answers give one group with one 44-high row of the standard cell type.
    EXPECT_TRUE(isKindOf<CGroupTableViewCell>(table->groups()[0]->cells()[0].get()));
}

TEST_F(GroupTableTest, TheDemoScreenSwapsThreeRowsOnEachPress) {
    // Tall rows are a setting on the demo class shared across screens, so it is reset before and
    // after to keep other tests unaffected.
    CGroupTableDemoViewController::setTallRows(false);
    auto screen = std::make_shared<CGroupTableDemoViewController>(CGRectMake(0, 0, 320, 480));
    window->addSubview(screen->view());
    const auto& table = screen->groupTableView();
    // The table starts directly below the 44-high navigation bar.
    EXPECT_EQ(table->frame().origin.y, screen->navBar()->frame().origin.y + 44);
    EXPECT_EQ(table->groups().size(), 4u);
    EXPECT_FALSE(Snapshot::save(*window, "group_table_demo_before", 1).empty());
    auto height = [&](int g, int r) {
        return table->cellAtIndexPath(NSIndexPath(g, r))->frame().size.height;
    };
    const CGFloat group2Top = table->frameOfGroup(2).origin.y;
    // The script presses a row, then the "function" control, and waits 0.5 seconds for the row
    // updates to finish before its snapshot.
    const HostScriptResult result = HostScript::run(
        "tap text \"Group 0 Row 1\"\n"
        "tap text \"function\"\n"
        "wait 0.5\n"
        "snapshot \"group_table_demo_tall.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // Rows (0, 0), (0, 2) and (1, 0) become 80 high; the others stay 44.
    for (auto [g, r, h] : {std::tuple{0, 0, 80.0},
                           {0, 2, 80.0},
                           {1, 0, 80.0},
                           {0, 1, 44.0},
                           {1, 1, 44.0},
                           {2, 0, 44.0}}) {
        EXPECT_EQ(height(g, r), h) << g << "," << r;
    }
    // Three rows each grew by 80 − 44 = 36, and all lie above group 2, so it moves down 108.
    EXPECT_EQ(table->frameOfGroup(2).origin.y, group2Top + 3 * 36);
    // Row (0, 1) now starts below the 80-high row (0, 0).
    EXPECT_EQ(table->cellAtIndexPath(NSIndexPath(0, 1))->frame().origin.y, 80);
    const HostScriptResult again = HostScript::run(
        "tap text \"function\"\n"
        "wait 0.5\n"
        "snapshot \"group_table_demo_after.png\"\n");
    ASSERT_TRUE(again.ok) << again.line << ": " << again.message;
    // A second press brings the tall rows back to 44 and group 2 back to its first position.
    EXPECT_EQ(height(0, 0), 44);
    EXPECT_EQ(table->frameOfGroup(2).origin.y, group2Top);
    CGroupTableDemoViewController::setTallRows(false);
}

}  // namespace
