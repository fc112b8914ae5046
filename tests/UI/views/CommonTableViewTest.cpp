// The settings-style table: rows' lines by their position, section spacing and captions,
// the cell's five layouts, and every table question passed on with the view itself.

#include <memory>
#include <string>
#include <vector>

#include "CCommonTableView.h"
#include "CCommonTableViewCell.h"
#include "CCommonTableViewCellBackgroundView.h"
#include "NSStringExtend.h"
#include "Snapshot.h"
#include "UIFont.h"
#include "ViewsTestSupport.h"

namespace {

using COp = CCommonTableViewDelegateOp;
using Location = CCommonTableViewCellBackgroundView;

// Rows per section as a list; optional answers recorded with the table they came with.
class SettingsOwner : public CCommonTableViewDelegate {
public:
    // At first only the section count is answered. answer() replaces the whole set, so a test
    // lists every optional question it wants asked. Row counts come from rowsPerSection, which
    // tests edit before they insert or delete rows so the counts match.
    explicit SettingsOwner(std::vector<int> rows) : rowsPerSection(std::move(rows)) {
        setResponds({COp::NumberOfSections});
    }
    void answer(std::initializer_list<COp> ops) { setResponds(ops); }

    int numberOfSectionInCommonTableView(CCommonTableView&) override {
        return static_cast<int>(rowsPerSection.size());
    }
    int commonTableViewNumberOfRowsInSection(CCommonTableView&, int section) override {
        return rowsPerSection[section];
    }
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& p) override {
        // Cells come from the table's reuse queue under its own identifier, and the cast relies on
        // that queue yielding CCommonTableViewCell.
        auto cell = std::dynamic_pointer_cast<CCommonTableViewCell>(
            table.dequeueReusableCellWithIdentifier(CCommonTableView::kCellIdentifier, p));
        cell->titleLable()->setText("Section " + std::to_string(p.section()) + ", Row " +
                                    std::to_string(p.row()));
        return cell;
    }
    std::optional<std::string> commonTableViewTitleForHeaderInSection(CCommonTableView&,
                                                                      int section) override {
        // Only captionSection gets a caption. It is -1 by default, so no section has one.
        if (section == captionSection) return caption;
        return std::nullopt;
    }

    // The optional questions, logged with whether the view came as the first argument.
    void note(CCommonTableView& table, const std::string& what) {
        // A name gets " (wrong table)" when the view passed in is not the one makeTable built; the
        // last delegate test checks that no entry carries it.
        log.push_back(what + (&table == expected ? "" : " (wrong table)"));
    }
    CGFloat commonTableViewHeightForRowAtIndexPath(CCommonTableView& t,
                                                   const NSIndexPath&) override {
        note(t, "heightForRow");
        return 50;
    }
    bool commonTableViewShouldHighlightRowAtIndexPath(CCommonTableView& t,
                                                      const NSIndexPath&) override {
        note(t, "shouldHighlight");
        return true;
    }
    std::optional<NSIndexPath> commonTableViewWillSelectRowAtIndexPath(
        CCommonTableView& t, const NSIndexPath& p) override {
        note(t, "willSelect");
        return p;
    }
    std::optional<NSIndexPath> commonTableViewWillDeselectRowAtIndexPath(
        CCommonTableView& t, const NSIndexPath& p) override {
        note(t, "willDeselect");
        return p;
    }
    void commonTableViewDidSelectRowAtIndexPath(CCommonTableView& t, const NSIndexPath&) override {
        note(t, "didSelect");
    }
    void commonTableViewDidDeselectRowAtIndexPath(CCommonTableView& t,
                                                  const NSIndexPath&) override {
        note(t, "didDeselect");
    }
    CGFloat commonTableViewHeightForHeaderInSection(CCommonTableView& t, int) override {
        note(t, "heightForHeader");
        return headerHeight;
    }
    CGFloat commonTableViewHeightForFooterInSection(CCommonTableView& t, int) override {
        note(t, "heightForFooter");
        return 0;
    }
    std::shared_ptr<UIView> commonTableViewViewForHeaderInSection(CCommonTableView& t,
                                                                  int) override {
        note(t, "viewForHeader");
        return std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    }
    std::shared_ptr<UIView> commonTableViewViewForFooterInSection(CCommonTableView& t,
                                                                  int) override {
        note(t, "viewForFooter");
        return nullptr;
    }
    UITableViewCellEditingStyle commonTableViewEditingStyleForRowAtIndexPath(
        CCommonTableView& t, const NSIndexPath&) override {
        note(t, "editingStyle");
        return UITableViewCellEditingStyle::Delete;
    }
    std::string commonTableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        CCommonTableView& t, const NSIndexPath&) override {
        note(t, "deleteTitle");
        return "移除";
    }
    bool commonTableViewShouldIndentWhileEditingRowAtIndexPath(CCommonTableView& t,
                                                               const NSIndexPath&) override {
        note(t, "shouldIndent");
        return false;
    }
    void commonTableViewWillBeginEditingRowAtIndexPath(CCommonTableView& t,
                                                       const NSIndexPath&) override {
        note(t, "willBeginEditing");
    }
    void commonTableViewDidEndEditingRowAtIndexPath(CCommonTableView& t,
                                                    const std::optional<NSIndexPath>&) override {
        note(t, "didEndEditing");
    }
    bool commonTableViewCanMoveRowAtIndexPath(CCommonTableView& t, const NSIndexPath&) override {
        note(t, "canMove");
        return true;
    }
    NSIndexPath commonTableViewTargetIndexPathForMoveFromRowAtIndexPath(
        CCommonTableView& t, const NSIndexPath&, const NSIndexPath& proposed) override {
        note(t, "targetForMove");
        return proposed;
    }
    void commonTableViewCommitEditingStyle(CCommonTableView& t, UITableViewCellEditingStyle,
                                           const NSIndexPath& p) override {
        note(t, "commitEditing");
        // The count is lowered before the rows are deleted, so the table's row count after the
        // deletion agrees with the owner's.
        --rowsPerSection[p.section()];
        t.deleteRowsAtIndexPaths({p}, UITableViewRowAnimation::Fade);
    }
    void commonTableViewMoveRowAtIndexPath(CCommonTableView& t, const NSIndexPath&,
                                           const NSIndexPath&) override {
        note(t, "moveRow");
    }

    std::vector<int> rowsPerSection;
    int captionSection = -1;
    std::string caption;
    CGFloat headerHeight = 0;
    // Set by makeTable before the delegate is installed, so the questions asked during the first
    // reload are checked too.
    CCommonTableView* expected = nullptr;
    std::vector<std::string> log;
};

class CommonTableTest : public ViewsTest {
protected:
    std::shared_ptr<CCommonTableView> makeTable(const std::shared_ptr<SettingsOwner>& owner) {
        auto table = std::make_shared<CCommonTableView>(CGRectMake(0, 0, 320, 480));
        // Set before setDelegate and reloadData, so even the first questions are compared with
        // this table.
        owner->expected = table.get();
        table->setDelegate(owner);
        window->addSubview(table);
        // Reloading and laying out here means cells already exist and cellForRowAtIndexPath can
        // return them.
        table->reloadData();
        table->layoutIfNeeded();
        return table;
    }
    // Returns the row's background as a line-drawing view. Returns null when the row has no
    // visible cell or its background is some other kind of view.
    static Location* linesOf(CCommonTableView& table, int section, int row) {
        auto cell = table.cellForRowAtIndexPath(NSIndexPath(section, row));
        return cell ? dynamic_cast<Location*>(cell->backgroundView().get()) : nullptr;
    }
};

TEST_F(CommonTableTest, RowsDrawTheirLinesByPosition) {
    auto owner = std::make_shared<SettingsOwner>(std::vector<int>{1, 2, 3});
    auto table = makeTable(owner);
    struct Case {
        int section, row, location;
        bool topLine;
        CGFloat bottomFrom;
    };
    // Sections of 1, 2 and 3 rows cover every position: a lone row is Single, otherwise First,
    // Middle, Last. Rows that open a section draw a top line. The bottom line starts 15 in for
    // First and Middle rows and at 0 for Last and Single rows, which close the section.
    const Case cases[] = {
        {0, 0, Location::kLocationSingle, true, 0},   {1, 0, Location::kLocationFirst, true, 15},
        {1, 1, Location::kLocationLast, false, 0},    {2, 0, Location::kLocationFirst, true, 15},
        {2, 1, Location::kLocationMiddle, false, 15}, {2, 2, Location::kLocationLast, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "," + std::to_string(c.row));
        Location* lines = linesOf(*table, c.section, c.row);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->location(), c.location);
        const auto drawn = lines->lines();
        ASSERT_EQ(drawn.size(), c.topLine ? 2u : 1u);
        const CGFloat width = lines->bounds().size.width;
        const CGFloat height = lines->bounds().size.height;
        if (c.topLine) {
            // The top line runs across the full width at y 0.25. The bottom one, checked below,
            // sits at height - 0.125.
            EXPECT_EQ(drawn[0], (Location::Line{{0, 0.25}, {width, 0.25}}));
        }
        EXPECT_EQ(drawn.back(),
                  (Location::Line{{c.bottomFrom, height - 0.125}, {width, height - 0.125}}));
    }
    // save returns the path it wrote, which is non-empty when the snapshot was made.
    EXPECT_FALSE(Snapshot::save(*table, "common_table_locations", 2).empty());
}

TEST_F(CommonTableTest, InsertingAndDeletingRedrawsTheNeighbours) {
    auto owner = std::make_shared<SettingsOwner>(std::vector<int>{1, 2});
    auto table = makeTable(owner);
    // The owner's counts change first. The insert then turns the old single row into First and
    // makes the new one Last.
    owner->rowsPerSection = {2, 2};
    table->insertRowsAtIndexPaths({NSIndexPath(0, 1)}, UITableViewRowAnimation::Fade);
    EXPECT_EQ(linesOf(*table, 0, 0)->location(), Location::kLocationFirst);
    EXPECT_EQ(linesOf(*table, 0, 1)->location(), Location::kLocationLast);
    owner->rowsPerSection = {2, 1};
    // Deleting from a two-row section leaves its remaining row Single.
    table->deleteRowsAtIndexPaths({NSIndexPath(1, 1)}, UITableViewRowAnimation::Fade);
    EXPECT_EQ(linesOf(*table, 1, 0)->location(), Location::kLocationSingle);
    // The highlight background follows too.
    auto cell = table->cellForRowAtIndexPath(NSIndexPath(1, 0));
    EXPECT_EQ(dynamic_cast<Location*>(cell->selectedBackgroundView().get())->location(),
              Location::kLocationSingle);
}

TEST_F(CommonTableTest, SectionSpacingTable) {
    struct Case {
        const char* name;
        CGFloat space;
        UIEdgeInsets insets;
        CGFloat header0, header1, footer0, footerLast;
    };
    // The header of section 0 takes the top inset and the footer of the last section takes the
    // bottom inset. Between sections each header and footer takes half the section space, e.g. 15
    // / 2 = 7.5 and 20 / 2 = 10. Heights of zero become 0.01, not 0.
    const Case cases[] = {
        {"defaults", 15, {15, 0, 15, 0}, 15, 7.5, 7.5, 15},
        {"nothing", 0, {0, 0, 0, 0}, 0.01, 0.01, 0.01, 0.01},
        {"wider", 20, {30, 0, 5, 0}, 30, 10, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_shared<SettingsOwner>(std::vector<int>{1, 1, 1});
        auto table = makeTable(owner);
        table->setSectionSpace(c.space);
        table->setEdgeInsets(c.insets);
        UITableView& inner = *table->tableView();
        EXPECT_DOUBLE_EQ(table->heightForHeaderInSection(inner, 0), c.header0);
        EXPECT_DOUBLE_EQ(table->heightForHeaderInSection(inner, 1), c.header1);
        EXPECT_DOUBLE_EQ(table->heightForFooterInSection(inner, 0), c.footer0);
        EXPECT_DOUBLE_EQ(table->heightForFooterInSection(inner, 2), c.footerLast);
        // Each case removes its table so only one is in the window at a time.
        table->removeFromSuperview();
    }
}

TEST_F(CommonTableTest, CaptionsWrapAndWinOverHeights) {
    auto owner = std::make_shared<SettingsOwner>(std::vector<int>{1, 1});
    // Section 0 has both a caption and a height answer of 99. The caption's own height wins there,
    // while section 1, with no caption, takes the 99.
    owner->answer({COp::TitleForHeader, COp::HeightForHeader});
    owner->headerHeight = 99;
    owner->captionSection = 0;
    owner->caption = "账号信息";
    auto table = makeTable(owner);
    UITableView& inner = *table->tableView();
    // The caption is measured at 13 points within a width of 290 = 320 - 30; one line is 16 high.
    const CGFloat line =
        NSStringExtend::stringSizeWithFont("账号信息", UIFont::systemFontOfSize(13),
                                           CGSizeMake(290, NSStringExtend::kUnboundedHeight))
            .height;
    EXPECT_EQ(line, 16);
    // 38.5 = 16 + 15 + 7.5.
    EXPECT_DOUBLE_EQ(table->heightForHeaderInSection(inner, 0), 38.5);
    auto header = table->viewForHeaderInSection(inner, 0);
    ASSERT_EQ(header->subviews().size(), 1u);
    EXPECT_EQ(header->subviews()[0]->frame().origin, CGPointMake(15, 17.5));
    EXPECT_DOUBLE_EQ(table->heightForHeaderInSection(inner, 1), 99);
    // A long caption wraps to several lines within the width less 30.
    const std::string words = "一段很长的说明文字会在表格的宽度之内折成好几行显示出来才对";
    EXPECT_GT(table->sizeOfAttachTitle(words + words, false, 0).height, 16 + 15);
    // An empty caption takes no space, and its view holds no label.
    EXPECT_EQ(table->sizeOfAttachTitle("", true, 0), CGSizeZero);
    EXPECT_TRUE(table->viewForAttachTitle("", true, 0)->subviews().empty());
    // The last footer adds half a section space.
    EXPECT_DOUBLE_EQ(table->sizeOfAttachTitle("账号信息", false, 1).height, 16 + 15 + 7.5);
}

TEST_F(CommonTableTest, CellLayoutsTable) {
    struct Case {
        int style;
        bool image;
        CGFloat titleX, titleWidth, retract;
    };
    // Title frames in a 320 by 44 cell. Layouts 0 and 1 without an image run from 15 to 305, 290
    // wide. Layouts 2 and 3 give the title 76, then a half-point separator at 106 = 15 + 76 + 15
    // and the info column at 121. With a 30-wide image at 11.5 the title starts at 53 and runs 252
    // to 305.
    const Case cases[] = {
        {0, false, 15, 290, 15}, {2, false, 15, 76, 0},   {3, false, 15, 76, 0},
        {1, true, 53, 252, 53},  {1, false, 15, 290, 15}, {4, true, 53, 252, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.style) + (c.image ? " with image" : ""));
        auto cell = std::make_shared<CCommonTableViewCell>(c.style, "cell");
        cell->setFrame(CGRectMake(0, 0, 320, 44));
        cell->titleLable()->setText("标题");
        if (c.image) cell->headImageView()->setImage(UIImage::imageNamed("btn_mapsearch.png"));
        if (c.style == 2) cell->infoLable()->setText("内容");
        // Calling the getter is enough to make the text field for layout 3.
        if (c.style == 3) cell->infoTextField();
        cell->layoutIfNeeded();
        const CGRect title = cell->titleLable()->frame();
        EXPECT_EQ(title.origin.x, c.titleX);
        EXPECT_EQ(title.size.width, c.titleWidth);
        // One line of the label's font, centred in the row.
        const CGFloat line = cell->titleLable()->font()->lineHeight();
        EXPECT_DOUBLE_EQ(title.size.height, line);
        EXPECT_DOUBLE_EQ(title.origin.y, (44 - line) * 0.5);
        // retract is 53 only for layout 1 with an image. Layout 4 keeps 15 even with an image, and
        // layouts 2 and 3 have 0.
        EXPECT_EQ(cell->retract(), c.retract);
        EXPECT_EQ(dynamic_cast<Location*>(cell->backgroundView().get())->retract(), c.retract);
        // The highlight draws no row lines: its indent is left as it was made.
        EXPECT_EQ(dynamic_cast<Location*>(cell->selectedBackgroundView().get())->retract(), 15);
        if (c.style == 2 || c.style == 3) {
            ASSERT_NE(cell->sepLineView(), nullptr);
            // 34 = 44 - 2 × 5, so the separator is centred in the row.
            EXPECT_EQ(cell->sepLineView()->frame(), CGRectMake(106, 5, 0.5, 34));
        } else {
            EXPECT_EQ(cell->sepLineView(), nullptr);
        }
        if (c.style == 2) {
            EXPECT_EQ(cell->infoLable()->frame().origin.x, 121);
        }
        if (c.style == 3) {
            // 184 = 320 - 121 - 15.
            EXPECT_EQ(cell->infoTextField()->frame(), CGRectMake(121, 0, 184, 44));
        }
        if (c.image) {
            EXPECT_EQ(cell->headImageView()->frame(), CGRectMake(11.5, 7, 30, 30));
        }
        // The layout makes no part that was never asked for.
        if (c.style != 2) {
            EXPECT_FALSE(cell->hasInfoLable());
        }
        if (c.style != 3) {
            EXPECT_FALSE(cell->hasInfoTextField());
        }
    }
}

TEST_F(CommonTableTest, BackgroundsFollowTheirInsets) {
    auto cell = std::make_shared<CCommonTableViewCell>(0, "cell");
    cell->setFrame(CGRectMake(0, 0, 320, 44));
    cell->setBackgroundViewEdgeInsets(UIEdgeInsetsMake(2, 10, 3, 10));
    cell->layoutIfNeeded();
    // 300 = 320 - 10 - 10 and 39 = 44 - 2 - 3; the highlight background gets the same frame.
    EXPECT_EQ(cell->backgroundView()->frame(), CGRectMake(10, 2, 300, 39));
    EXPECT_EQ(cell->selectedBackgroundView()->frame(), CGRectMake(10, 2, 300, 39));
    // Even for layout 0 the getter makes the field on demand, with its default placeholder.
    EXPECT_EQ(cell->infoTextField()->placeholder(), "请输入");
}

TEST_F(CommonTableTest, EveryQuestionReachesTheDelegateWithTheView) {
    auto owner = std::make_shared<SettingsOwner>(std::vector<int>{3});
    // Every optional question is answered, so the table must pass each one through with itself as
    // the first argument.
    owner->answer({COp::HeightForRow, COp::ShouldHighlightRow, COp::WillSelectRow,
                   COp::WillDeselectRow, COp::DidSelectRow, COp::DidDeselectRow,
                   COp::HeightForHeader, COp::HeightForFooter, COp::ViewForHeader,
                   COp::ViewForFooter, COp::EditingStyleForRow, COp::TitleForDeleteConfirmation,
                   COp::ShouldIndentWhileEditing, COp::WillBeginEditingRow, COp::DidEndEditingRow,
                   COp::CanMoveRow, COp::TargetIndexPathForMove, COp::CommitEditingStyle,
                   COp::MoveRow});
    auto table = makeTable(owner);
    UITableView& inner = *table->tableView();
    auto saw = [&](const std::string& what) {
        return std::find(owner->log.begin(), owner->log.end(), what) != owner->log.end();
    };
    for (const char* what :
         {"heightForRow", "heightForHeader", "heightForFooter", "viewForHeader", "viewForFooter"}) {
        EXPECT_TRUE(saw(what)) << what;
    }
    // The row height is the owner's 50, not the default 44.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(0, 1)).size.height, 50);
    owner->log.clear();
    // Tapping row 0 and then row 1 moves the selection, so the deselect questions are asked as
    // well as the select ones.
    ASSERT_TRUE(inner.tapRow(NSIndexPath(0, 0)));
    ASSERT_TRUE(inner.tapRow(NSIndexPath(0, 1)));
    for (const char* what :
         {"shouldHighlight", "willSelect", "didSelect", "willDeselect", "didDeselect"}) {
        EXPECT_TRUE(saw(what)) << what;
    }
    owner->log.clear();
    // The swipe shows the owner's delete title. Confirming commits the deletion, and the owner's
    // handler removes the row, leaving two rows whose new last row is drawn as Last.
    ASSERT_TRUE(inner.swipeToDelete(NSIndexPath(0, 2)));
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(0, 2))->deleteConfirmationTitle(), "移除");
    ASSERT_TRUE(inner.confirmDelete());
    for (const char* what :
         {"editingStyle", "deleteTitle", "willBeginEditing", "commitEditing", "didEndEditing"}) {
        EXPECT_TRUE(saw(what)) << what;
    }
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(linesOf(*table, 0, 1)->location(), Location::kLocationLast);
    owner->log.clear();
    // Move and indent questions have no gesture here, so they are asked directly through the inner
    // table's data source and delegate. Both are held as weak pointers, hence lock().
    auto source = inner.dataSource().lock();
    auto del = inner.tableDelegate().lock();
    EXPECT_TRUE(source->canMoveRowAtIndexPath(inner, NSIndexPath(0, 0)));
    source->moveRowAtIndexPath(inner, NSIndexPath(0, 0), NSIndexPath(0, 1));
    EXPECT_EQ(del->targetIndexPathForMove(inner, NSIndexPath(0, 0), NSIndexPath(0, 1)),
              NSIndexPath(0, 1));
    EXPECT_FALSE(del->shouldIndentWhileEditingRowAtIndexPath(inner, NSIndexPath(0, 0)));
    for (const char* what : {"canMove", "moveRow", "targetForMove", "shouldIndent"}) {
        EXPECT_TRUE(saw(what)) << what;
    }
    // No question came with another table.
    for (const auto& line : owner->log) EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
}

TEST_F(CommonTableTest, UnansweredQuestionsTakeTheDefaults) {
    // Only the section count is answered, so every question below gets the table's default.
    auto owner = std::make_shared<SettingsOwner>(std::vector<int>{2});
    auto table = makeTable(owner);
    UITableView& inner = *table->tableView();
    auto source = inner.dataSource().lock();
    auto del = inner.tableDelegate().lock();
    const NSIndexPath row(0, 0);
    EXPECT_EQ(del->heightForRowAtIndexPath(inner, row), 44);
    EXPECT_TRUE(del->shouldHighlightRowAtIndexPath(inner, row));
    EXPECT_EQ(del->willSelectRowAtIndexPath(inner, row), row);
    EXPECT_EQ(del->willDeselectRowAtIndexPath(inner, row), row);
    EXPECT_EQ(del->editingStyleForRowAtIndexPath(inner, row), UITableViewCellEditingStyle::None);
    EXPECT_EQ(del->titleForDeleteConfirmationButton(inner, row), "删除");
    EXPECT_TRUE(del->shouldIndentWhileEditingRowAtIndexPath(inner, row));
    EXPECT_FALSE(source->canMoveRowAtIndexPath(inner, row));
    EXPECT_EQ(del->targetIndexPathForMove(inner, row, NSIndexPath(0, 1)), NSIndexPath(0, 1));
    // The default header and footer are views, not null.
    EXPECT_NE(del->viewForHeaderInSection(inner, 0), nullptr);
    EXPECT_NE(del->viewForFooterInSection(inner, 0), nullptr);
    // Nothing swipes to delete without an editing style.
    EXPECT_FALSE(inner.swipeToDelete(row));
    // The table fills the view.
    table->setFrame(CGRectMake(0, 0, 300, 200));
    // The inner table is resized together with the outer view.
    EXPECT_EQ(inner.frame(), CGRectMake(0, 0, 300, 200));
    table->setEditing(true);
    EXPECT_TRUE(table->isEditing());
}

}  // namespace
