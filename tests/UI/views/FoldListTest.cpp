// The fold list as a person meets it: heads tapped open and shut, one section open at a
// time, a chosen sub item marked, a sub item swiped away; with a delegate that logs every
// call in order, and with none.

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "CAAnimation.h"
#include "CFoldList.h"
#include "CKvPair.h"
#include "HeadlessHost.h"
#include "Snapshot.h"
#include "UIGraphics.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "ViewsTestSupport.h"

namespace {

using FoldOp = CFoldListDelegateOp;

std::shared_ptr<UIImage> squareImage(CGFloat side, const std::shared_ptr<UIColor>& colour) {
    UIGraphicsBeginImageContext(CGSizeMake(side, side));
    UIGraphicsGetCurrentContext()->setFillColorWithColor(*colour);
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, side, side));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Formats a path as "section,row" for log entries and attribute values, so tests can compare plain
// strings.
std::string pathText(const NSIndexPath& p) {
    return std::to_string(p.section()) + "," + std::to_string(p.row());
}

// Logs every call in order; answers what the test declares.
class FoldOwner : public CFoldListDelegate {
public:
    // Answers no callback unless ops are given. answer() can switch ops on, or off with answered
    // false, after the list has been built.
    explicit FoldOwner(std::initializer_list<FoldOp> ops = {}) { setResponds(ops); }
    void answer(std::initializer_list<FoldOp> ops, bool answered = true) {
        setResponds(ops, answered);
    }

    std::shared_ptr<UIImage> WorkflowImage(const Dictionary& attrs) override {
        log.push_back("WorkflowImage");
        // Gives a 48-point red image only when the "big" attribute is true. Otherwise it returns
        // null, and the list then asks for the text image.
        return attrs.get("big").boolValue() ? squareImage(48, UIColor::redColor()) : nullptr;
    }
    void PullRefreshFoldList() override { log.push_back("PullRefresh"); }
    // The key under which the list stores a sub item's check mark in its attributes.
    std::string CheckMarkKeyName() override { return "checked"; }
    void SubItemDelete(const NSIndexPath& p) override {
        log.push_back("SubItemDelete " + pathText(p));
    }
    std::shared_ptr<UITableViewCell> FoldListTextCellForRowAtIndexPath(
        CFoldList&, const std::string& text, const NSIndexPath& p) override {
        log.push_back("Cell " + text + " " + pathText(p));
        // Only row 0 gets the owner's own cell with a "mine " prefix. Null for other rows lets the
        // list build its default cell.
        if (p.row() != 0) return nullptr;  // the default cell
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "mine");
        cell->textLabel()->setText("mine " + text);
        return cell;
    }
    std::shared_ptr<UIView> FoldListTitleViewForHeaderInSection(CFoldList&,
                                                                const std::string& title,
                                                                int section) override {
        log.push_back("Head " + title);
        // Section 0 returns a plain label, which the list wraps in a button. Section 1 returns a
        // button that is used as it is. Any other section gets the list's default head.
        if (section == 0) {
            auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 320, 40));
            label->setText("custom " + title);
            return label;
        }
        if (section == 1) return std::make_shared<UIButton>(CGRectMake(0, 0, 320, 40));
        return nullptr;
    }
    double FoldListHeightForRowAtIndexPath(CFoldList&, const NSIndexPath&) override { return 44; }
    double FoldListHeightForHeaderInSection(CFoldList&, int) override { return 40; }
    std::string FoldListTitle(CFoldList&, const std::string& title, int section) override {
        return title + " #" + std::to_string(section);
    }
    std::shared_ptr<UIImage> FoldListTitleImage(CFoldList&, int section) override {
        return section == 0 ? squareImage(20, UIColor::blueColor()) : nullptr;
    }
    std::shared_ptr<UIImage> FoldListTextImage(CFoldList&, const NSIndexPath& p) override {
        log.push_back("TextImage " + pathText(p));
        return p.row() == 1 ? squareImage(20, UIColor::greenColor()) : nullptr;
    }
    void HeadClick(CFoldList&, int section) override {
        log.push_back("HeadClick " + std::to_string(section));
    }
    void OneSectionWillFold(CFoldList& list, int section) override {
        // The row count is logged at call time, so the order test can tell that WillFold sees the
        // open rows (2) and DidFold sees them gone (0).
        log.push_back("WillFold " + std::to_string(section) + " rows " +
                      std::to_string(list.numberOfRowsInSection(section)));
    }
    void OneSectionDidFold(CFoldList& list, int section) override {
        log.push_back("DidFold " + std::to_string(section) + " rows " +
                      std::to_string(list.numberOfRowsInSection(section)));
    }
    std::optional<NSIndexPath> FoldListAttrsWillSelectRowAtIndexPath(
        CFoldList&, const Dictionary& attrs, const NSIndexPath& p) override {
        log.push_back("WillSelect " + pathText(p));
        // Returning nullopt refuses the selection of a "locked" item, and the list then skips
        // DidSelect.
        if (attrs.get("locked").boolValue()) return std::nullopt;
        return p;
    }
    void FoldListAttrsDidSelectRowAtIndexPath(CFoldList&, const Dictionary& attrs,
                                              const NSIndexPath& p) override {
        log.push_back("DidSelect " + pathText(p) + " " + attrs.get("id").stringValue());
    }

    std::vector<std::string> log;
};

class FoldListTest : public ViewsTest {
protected:
    // Builds a fresh 320×400 list with the owner as its fold-list delegate. When owner has been
    // reset, the list gets no delegate.
    void build() {
        list = std::make_shared<CFoldList>(CGRectMake(0, 0, 320, 400));
        list->attachSelf();
        list->setM_foldlistdelegate(owner);
        window->addSubview(list);
    }
    // Heads named "h<i>" with the numbers of sub items "s<i>.<j>" (attribute "id" "i.j").
    void fill(const std::vector<int>& counts) {
        // Each head "h<i>" gets counts[i] sub items. reloadData and layoutIfNeeded then make the
        // table ask for the head views, so head() can find them.
        for (size_t i = 0; i < counts.size(); ++i) {
            list->AddHead("h" + std::to_string(i));
            for (int j = 0; j < counts[i]; ++j) {
                const std::string id = std::to_string(i) + "." + std::to_string(j);
                list->AddLastHeadSub("s" + id, Dictionary{{"id", Value(id)}});
            }
        }
        list->reloadData();
        list->layoutIfNeeded();
    }
    std::shared_ptr<UIButton> head(int section) {
        // Head buttons are stored under the section number as a string key, and only once the
        // table has asked for that section's header. A head never shown gives null.
        return list->dicCellhead().get(std::to_string(section)).objectAs<UIButton>();
    }
    UIView* arrow(int section) { return head(section)->viewWithTag(CFoldList::kHeadArrowTag); }
    static double turn(UIView* view) { return CGAffineTransformGetAngle(view->transform()); }
    // Row count of each section. A folded section reports 0.
    std::vector<int> rows() {
        std::vector<int> out;
        for (int s = 0; s < list->numberOfSections(); ++s)
            out.push_back(list->numberOfRowsInSection(s));
        return out;
    }

    // Answers nothing by default, so each test opts in with answer() before build().
    std::shared_ptr<FoldOwner> owner = std::make_shared<FoldOwner>();
    std::shared_ptr<CFoldList> list;
};

TEST_F(FoldListTest, Defaults) {
    build();
    EXPECT_EQ(list->style(), UITableViewStyle::Plain);
    EXPECT_EQ(list->tableViewCellaccessoryType(), 0);
    EXPECT_FALSE(list->m_bCanEdit());
    EXPECT_TRUE(list->m_bShowheadsection());
    EXPECT_FALSE(list->m_bOnesectionunfold());
    ASSERT_TRUE(list->m_headbgimage());
    ASSERT_TRUE(list->m_headcellarrow());
    EXPECT_FALSE(list->m_cellselectedimage());
    EXPECT_FALSE(list->m_cellbgimage());
    // The list serves as its own table delegate, seen through its CCustomBaseTableViewDelegate
    // base.
    EXPECT_EQ(
        list->tableDelegate().lock().get(),
        static_cast<UITableViewDelegate*>(static_cast<CCustomBaseTableViewDelegate*>(list.get())));
    list->AddHead("a");
    ASSERT_EQ(list->m_arHead().size(), 1u);
    // A new head starts folded and without sub items.
    EXPECT_TRUE(list->m_arHead()[0]->m_dicAttr().get("folded").boolValue());
    EXPECT_TRUE(list->m_arHead()[0]->m_arSub().empty());
}

TEST_F(FoldListTest, ATapOpensAHeadAndTurnsItsArrow) {
    build();
    fill({3, 0});
    auto first = head(0);
    ASSERT_TRUE(first);
    // The default head is 320×50. Its title is the head's name, two spaces and the sub item count
    // in brackets.
    EXPECT_EQ(first->frame(), CGRectMake(0, 0, 320, 50));
    EXPECT_TRUE(HeadlessHost::findByText(*first, "h0  [3]"));
    ASSERT_TRUE(arrow(0));
    EXPECT_FALSE(arrow(0)->isHidden());
    // The arrow is 10×14 at x = 320 − 20 = 300 and y = (50 − 14) / 2 = 18. Section 1 has no sub
    // items, so its arrow is hidden.
    EXPECT_EQ(arrow(0)->frame(), CGRectMake(300, 18, 10, 14));
    EXPECT_TRUE(CGAffineTransformIsIdentity(arrow(0)->transform()));
    EXPECT_TRUE(arrow(1)->isHidden());
    EXPECT_EQ(rows(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(Snapshot::save(*list, "fold_list_folded", 1).empty());

    // Unfolding inserts the 3 rows in one fade update, clears "folded" and turns the arrow a
    // quarter turn over 0.25 s.
    ASSERT_TRUE(HeadlessHost::tapView(*first));
    EXPECT_EQ(rows(), (std::vector<int>{3, 0}));
    EXPECT_EQ(list->updateAnimations(),
              (std::vector<UITableViewRowAnimation>{UITableViewRowAnimation::Fade}));
    EXPECT_FALSE(list->m_arHead()[0]->m_dicAttr().get("folded").boolValue());
    // A quarter turn in 0.25 s.
    auto animation = arrow(0)->layer()->animationForKey("transform");
    ASSERT_TRUE(animation);
    EXPECT_DOUBLE_EQ(animation->duration(), 0.25);
    EXPECT_NEAR(turn(arrow(0)), std::numbers::pi / 2, 1e-9);
    EXPECT_EQ(head(0), first);  // the table asked again and got the same head
    EXPECT_EQ(list->textsOfRow(NSIndexPath(0, 0)), std::vector<std::string>{});
    EXPECT_TRUE(HeadlessHost::findByText(*list, "s0.2"));
    // Running past the 0.25 s turn lets the snapshot show the settled state.
    RunLoop::main().runFor(0.3);
    EXPECT_FALSE(Snapshot::save(*list, "fold_list_open", 1).empty());

    // A head without sub items flips "folded" and nothing else.
    ASSERT_TRUE(HeadlessHost::tapView(*head(1)));
    EXPECT_FALSE(list->m_arHead()[1]->m_dicAttr().get("folded").boolValue());
    EXPECT_EQ(rows(), (std::vector<int>{3, 0}));
    EXPECT_EQ(list->updateAnimations().size(), 1u);
    EXPECT_TRUE(CGAffineTransformIsIdentity(arrow(1)->transform()));

    // Shut again.
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    EXPECT_EQ(rows(), (std::vector<int>{0, 0}));
    EXPECT_EQ(list->updateAnimations().size(), 2u);
    EXPECT_EQ(list->updateAnimations().back(), UITableViewRowAnimation::Fade);
    EXPECT_TRUE(CGAffineTransformIsIdentity(arrow(0)->transform()));
}

// To get two sections open at once, one-section mode is switched off while section 2 is opened and
// switched back on afterwards. The offset is reset so that head 2 is on screen and can be tapped.
TEST_F(FoldListTest, OneSectionModeFoldsTheOthersInOrder) {
    owner->answer({FoldOp::HeadClick, FoldOp::OneSectionWillFold, FoldOp::OneSectionDidFold});
    build();
    list->setM_bOnesectionunfold(true);
    fill({2, 2, 2});
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    // Section 2's head lies below the open rows: open it while it shows.
    list->setM_bOnesectionunfold(false);
    list->setContentOffset(CGPointMake(0, 0));
    list->layoutIfNeeded();
    ASSERT_TRUE(HeadlessHost::tapView(*head(2)));
    list->setM_bOnesectionunfold(true);
    EXPECT_EQ(rows(), (std::vector<int>{2, 0, 2}));
    owner->log.clear();

    // In one-section mode the tap first calls HeadClick. Each other open section is then folded in
    // ascending order, each with WillFold before and DidFold after its rows go. Only then does the
    // tapped section open.
    ASSERT_TRUE(HeadlessHost::tapView(*head(1)));
    EXPECT_EQ(owner->log,
              (std::vector<std::string>{"HeadClick 1", "WillFold 0 rows 2", "DidFold 0 rows 0",
                                        "WillFold 2 rows 2", "DidFold 2 rows 0"}));
    EXPECT_EQ(rows(), (std::vector<int>{0, 2, 0}));
    EXPECT_TRUE(CGAffineTransformIsIdentity(arrow(0)->transform()));
    EXPECT_TRUE(CGAffineTransformIsIdentity(arrow(2)->transform()));
    EXPECT_NEAR(turn(arrow(1)), std::numbers::pi / 2, 1e-9);
}

// With heads hidden the header height is 0 and no head views are stored. ExpandFoldItem acts
// later, after more than 0.04 s and within 0.06 s. Out-of-range sections (7, −1) are ignored, and
// no delegate call is made.
TEST_F(FoldListTest, HiddenHeadsOpenOnlyThroughTheDelayedExpansion) {
    build();
    list->setM_bShowheadsection(false);
    fill({2, 3});
    EXPECT_EQ(list->rectForHeaderInSection(0).size.height, 0);
    EXPECT_TRUE(list->dicCellhead().empty());
    EXPECT_EQ(rows(), (std::vector<int>{0, 0}));
    list->ExpandFoldItem(1);
    list->ExpandFoldItem(7);   // no such head
    list->ExpandFoldItem(-1);  // nor this
    EXPECT_EQ(rows(), (std::vector<int>{0, 0}));
    RunLoop::main().runFor(0.04);
    EXPECT_EQ(rows(), (std::vector<int>{0, 0}));
    RunLoop::main().runFor(0.02);
    EXPECT_EQ(rows(), (std::vector<int>{0, 3}));
    EXPECT_TRUE(owner->log.empty());
}

TEST_F(FoldListTest, DelayedExpansionWithHeadsShownNeedsTheStoredHead) {
    owner->answer({FoldOp::HeadClick});
    build();
    // Ten heads 50 tall fill the 400-high list with heads 0 to 7, so heads 8 and 9 are never asked
    // for and have no stored view.
    fill({2, 2, 2, 2, 2, 2, 2, 2, 2, 2});  // heads 8 and 9 lie below the list
    list->ExpandFoldItem(1);
    list->ExpandFoldItem(9);  // never shown: no stored head, nothing happens
    RunLoop::main().runFor(0.06);
    EXPECT_EQ(rows()[1], 2);
    EXPECT_EQ(rows()[9], 0);
    // HeadClick is answered but not logged, because a delayed expansion is not a tap.
    EXPECT_TRUE(owner->log.empty());  // not a tap
}

TEST_F(FoldListTest, AHeadOutOfSightIgnoresItsAction) {
    owner->answer({FoldOp::HeadClick});
    build();
    fill({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    auto first = head(0);
    // At offset 25, head 0 (0 to 50) is half in view, and its action still opens it.
    list->setContentOffset(CGPointMake(0, 25));
    list->layoutIfNeeded();
    ASSERT_EQ(head(0)->superview(), list.get());
    list->HeadClick(*first);  // half in view
    EXPECT_EQ(rows()[0], 1);
    list->setContentOffset(CGPointMake(0, 200));
    list->layoutIfNeeded();
    // At offset 200 the head's action is ignored: the section stays open and HeadClick is not
    // called again.
    list->HeadClick(*first);  // wholly above the visible area
    EXPECT_EQ(rows()[0], 1);
    EXPECT_EQ(owner->log, std::vector<std::string>{"HeadClick 0"});
}

TEST_F(FoldListTest, SingleChoiceMarksOneSubItem) {
    owner->answer({FoldOp::CheckMarkKeyName, FoldOp::DidSelectRow});
    build();
    list->setTableViewCellaccessoryType(CFoldList::kAccessorySingleChoice);
    fill({2, 2});
    // Each delayed expansion is given 0.06 s to finish before the next one.
    list->ExpandFoldItem(0);
    RunLoop::main().runFor(0.06);
    list->ExpandFoldItem(1);
    RunLoop::main().runFor(0.06);
    ASSERT_EQ(rows(), (std::vector<int>{2, 2}));

    ASSERT_TRUE(list->tapRow(NSIndexPath(0, 1)));
    EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(0, 1))->accessoryType(),
              UITableViewCellAccessoryType::Checkmark);
    // Marking (1,0) clears the mark on (0,1). Its "checked" key stays but is set to false.
    // lastIndexPath and GetCheckMarkItemData then point to the new item.
    ASSERT_TRUE(list->tapRow(NSIndexPath(1, 0)));
    const auto& subs0 = list->m_arHead()[0]->m_arSub();
    const auto& subs1 = list->m_arHead()[1]->m_arSub();
    EXPECT_FALSE(subs0[1]->m_dicAttr().get("checked").boolValue());
    EXPECT_TRUE(subs0[1]->m_dicAttr().contains("checked"));
    EXPECT_TRUE(subs1[0]->m_dicAttr().get("checked").boolValue());
    EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(0, 1))->accessoryType(),
              UITableViewCellAccessoryType::None);
    EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(1, 0))->accessoryType(),
              UITableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(list->lastIndexPath(), NSIndexPath(1, 0));
    EXPECT_EQ(list->GetCheckMarkItemData(), subs1[0]);
    EXPECT_EQ(owner->log, (std::vector<std::string>{"DidSelect 0,1 0.1", "DidSelect 1,0 1.0"}));
    // Reloaded cells show the stored marks.
    list->reloadData();
    list->layoutIfNeeded();
    EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(1, 0))->accessoryType(),
              UITableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(0, 1))->accessoryType(),
              UITableViewCellAccessoryType::None);

    // The marked item gone from under the path: nothing to give.
    list->m_arHead()[1]->m_arSub().clear();
    EXPECT_FALSE(list->GetCheckMarkItemData());
    list->ResetHead();
    EXPECT_FALSE(list->lastIndexPath());
    EXPECT_FALSE(list->GetCheckMarkItemData());
}

TEST_F(FoldListTest, OtherAccessoryModes) {
    struct Case {
        int type;
        UITableViewCellAccessoryType marked;
        UITableViewCellAccessoryType unmarked;
    };
    // Type 1 shows a disclosure indicator on every row whether or not the item is marked. Types 0
    // and 3 show a check mark only for the item whose "checked" attribute is true.
    const Case cases[] = {
        {1, UITableViewCellAccessoryType::DisclosureIndicator,
         UITableViewCellAccessoryType::DisclosureIndicator},
        {0, UITableViewCellAccessoryType::Checkmark, UITableViewCellAccessoryType::None},
        {3, UITableViewCellAccessoryType::Checkmark, UITableViewCellAccessoryType::None},
    };
    owner->answer({FoldOp::CheckMarkKeyName});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        build();
        list->setTableViewCellaccessoryType(c.type);
        list->AddHead("h");
        list->AddLastHeadSub("on", Dictionary{{"checked", Value(true)}});
        list->AddLastHeadSub("off");
        list->m_arHead()[0]->setFolded(false);
        list->reloadData();
        list->layoutIfNeeded();
        EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(0, 0))->accessoryType(), c.marked);
        EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(0, 1))->accessoryType(), c.unmarked);
        list->removeFromSuperview();
    }
    // Without a key name no marks are shown or stored.
    owner = std::make_shared<FoldOwner>();
    build();
    list->setTableViewCellaccessoryType(3);
    list->AddHead("h");
    list->AddLastHeadSub("on", Dictionary{{"checked", Value(true)}});
    list->m_arHead()[0]->setFolded(false);
    list->reloadData();
    list->layoutIfNeeded();
    EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(0, 0))->accessoryType(),
              UITableViewCellAccessoryType::None);
    ASSERT_TRUE(list->tapRow(NSIndexPath(0, 0)));
    EXPECT_EQ(list->cellForRowAtIndexPath(NSIndexPath(0, 0))->accessoryType(),
              UITableViewCellAccessoryType::None);
}

TEST_F(FoldListTest, WillSelectMayRefuse) {
    owner->answer({FoldOp::WillSelectRow, FoldOp::DidSelectRow});
    build();
    list->AddHead("h");
    list->AddLastHeadSub("free", Dictionary{{"id", Value("a")}});
    list->AddLastHeadSub("locked", Dictionary{{"locked", Value(true)}});
    list->m_arHead()[0]->setFolded(false);
    list->reloadData();
    list->layoutIfNeeded();
    // A refused row makes tapRow return false and gets no DidSelect. The free row gets both calls.
    EXPECT_FALSE(list->tapRow(NSIndexPath(0, 1)));
    EXPECT_TRUE(list->tapRow(NSIndexPath(0, 0)));
    EXPECT_EQ(owner->log,
              (std::vector<std::string>{"WillSelect 0,1", "WillSelect 0,0", "DidSelect 0,0 a"}));
}

TEST_F(FoldListTest, TheDeleteGestureRemovesASubItem) {
    owner->answer({FoldOp::SubItemDelete});
    build();
    fill({3});
    // A folded section has no rows to swipe, and an open one refuses the swipe until editing is
    // on.
    EXPECT_FALSE(list->swipeToDelete(NSIndexPath(0, 0)));  // folded: no such row
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    EXPECT_FALSE(list->swipeToDelete(NSIndexPath(0, 1)));  // editing is off
    list->setM_bCanEdit(true);
    ASSERT_TRUE(list->swipeToDelete(NSIndexPath(0, 1)));
    ASSERT_TRUE(list->confirmDelete());
    EXPECT_EQ(owner->log, std::vector<std::string>{"SubItemDelete 0,1"});
    ASSERT_EQ(list->m_arHead()[0]->m_arSub().size(), 2u);
    // s0.1 is gone, so s0.2 moves to index 1 and the head's count drops to [2].
    EXPECT_EQ(list->m_arHead()[0]->m_arSub()[1]->m_szTitle(), "s0.2");
    list->layoutIfNeeded();
    EXPECT_EQ(rows(), std::vector<int>{2});
    EXPECT_TRUE(HeadlessHost::findByText(*head(0), "h0  [2]"));

    // Paths outside the model do nothing.
    list->deleteLastSelectedCell(NSIndexPath(0, 5));
    list->deleteLastSelectedCell(NSIndexPath(4, 0));
    list->deleteLastSelectedCell(NSIndexPath(-1, 0));
    EXPECT_EQ(list->m_arHead()[0]->m_arSub().size(), 2u);
}

TEST_F(FoldListTest, DeletingKeepsTheMarkOnItsItem) {
    owner->answer({FoldOp::CheckMarkKeyName});
    build();
    list->setTableViewCellaccessoryType(3);
    fill({4});
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    ASSERT_TRUE(list->tapRow(NSIndexPath(0, 2)));
    auto marked = list->GetCheckMarkItemData();
    // Deleting a row above the mark moves lastIndexPath from (0,2) to (0,1) and keeps the same
    // item marked. Deleting the marked row clears the mark.
    list->deleteLastSelectedCell(NSIndexPath(0, 0));
    EXPECT_EQ(list->GetCheckMarkItemData(), marked);
    EXPECT_EQ(list->lastIndexPath(), NSIndexPath(0, 1));
    list->deleteLastSelectedCell(NSIndexPath(0, 1));
    EXPECT_FALSE(list->GetCheckMarkItemData());
}

TEST_F(FoldListTest, SubItemImagesAndTheirPlaces) {
    owner->answer({FoldOp::WorkflowImage, FoldOp::TextImage});
    build();
    list->AddHead("h");
    list->AddLastHeadSub("big", Dictionary{{"big", Value(true)}});
    list->AddLastHeadSub("small");
    list->AddLastHeadSub("none");
    list->m_arHead()[0]->setFolded(false);
    list->reloadData();
    list->layoutIfNeeded();
    struct Case {
        int row;
        CGRect image;
        bool hasImage;
    };
    // Rows are 50 high. The 48-point workflow image is drawn 36×36 at (12, 7), since 7 + 36 + 7 =
    // 50. The 20-point text image sits at (20, 15), since 15 + 20 + 15 = 50. When the image calls
    // are answered, the text starts at 55 in every row.
    const Case cases[] = {{0, CGRectMake(12, 7, 36, 36), true},
                          {1, CGRectMake(20, 15, 20, 20), true},
                          {2, CGRect{}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto cell = list->cellForRowAtIndexPath(NSIndexPath(0, c.row));
        ASSERT_TRUE(cell);
        auto* image =
            dynamic_cast<UIImageView*>(cell->contentView()->viewWithTag(CFoldList::kCellImageTag));
        auto* text = cell->contentView()->viewWithTag(CFoldList::kCellTextTag);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->frame(), CGRectMake(55, 0, 260, 50));
        if (c.hasImage) {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->frame(), c.image);
        } else {
            EXPECT_TRUE(!image || image->isHidden());
        }
    }
    // The workflow image is asked first; the text image only when it gave none.
    EXPECT_EQ(owner->log,
              (std::vector<std::string>{"WorkflowImage", "WorkflowImage", "TextImage 0,1",
                                        "WorkflowImage", "TextImage 0,2"}));
    EXPECT_FALSE(Snapshot::save(*list, "fold_list_images", 2).empty());

    // Without image answers the text starts at 20; reused cells lose their images.
    owner->answer({FoldOp::WorkflowImage, FoldOp::TextImage}, false);
    const auto before = list->cellForRowAtIndexPath(NSIndexPath(0, 0));
    list->reloadData();
    list->layoutIfNeeded();
    auto cell = list->cellForRowAtIndexPath(NSIndexPath(0, 0));
    EXPECT_EQ(cell->reuseIdentifier(), "head");
    auto* image =
        dynamic_cast<UIImageView*>(cell->contentView()->viewWithTag(CFoldList::kCellImageTag));
    EXPECT_TRUE(!image || (image->isHidden() && !image->image()));
    EXPECT_EQ(cell->contentView()->viewWithTag(CFoldList::kCellTextTag)->frame(),
              CGRectMake(20, 0, 260, 50));
    EXPECT_EQ(HeadlessHost::textOf(*cell->contentView()->viewWithTag(CFoldList::kCellTextTag)),
              "big");
}

TEST_F(FoldListTest, TheDelegateReplacesHeadsCellsTextsAndHeights) {
    owner->answer({FoldOp::CellForRow, FoldOp::ViewForHeader, FoldOp::HeightForRow,
                   FoldOp::HeightForHeader, FoldOp::HeadTitle, FoldOp::TitleImage,
                   FoldOp::HeadClick});
    build();
    fill({2, 2, 2});
    // Section 0: a plain view put in a button; 1: the delegate's button; 2: the default.
    auto zero = head(0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->tag(), 0);
    EXPECT_EQ(zero->bounds().size, CGSizeMake(320, 40));
    auto* custom = HeadlessHost::findByText(*zero, "custom h0");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->superview(), zero.get());
    EXPECT_FALSE(zero->viewWithTag(CFoldList::kHeadArrowTag));
    EXPECT_EQ(head(1)->tag(), 1);
    EXPECT_FALSE(head(1)->viewWithTag(CFoldList::kHeadArrowTag));
    auto two = head(2);
    EXPECT_TRUE(HeadlessHost::findByText(*two, "h2 #2"));
    // No image for section 2: an empty image view keeps the column, the text starts after it.
    auto* noIcon = two->viewWithTag(CFoldList::kHeadIconTag);
    ASSERT_TRUE(noIcon);
    // Section 2 has no image, so a zero-size icon view holds the column and the text still starts
    // at 42.
    EXPECT_EQ(noIcon->frame().size, CGSizeZero);
    EXPECT_EQ(HeadlessHost::findByText(*two, "h2 #2")->frame().origin.x, 42);
    EXPECT_EQ(list->rectForHeaderInSection(1).size.height, 40);

    ASSERT_TRUE(HeadlessHost::tapView(*head(1)));
    // One-section mode is off, so both sections stay open. Rows take the delegate's 44-point
    // height, and row 0 uses the delegate's cell.
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    EXPECT_EQ(rows(), (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(list->rectForRowAtIndexPath(NSIndexPath(1, 1)).size.height, 44);
    EXPECT_EQ(list->textsOfRow(NSIndexPath(0, 0)), std::vector<std::string>{"mine s0.0"});
    EXPECT_TRUE(HeadlessHost::findByText(*list, "s0.1"));  // the default cell
    EXPECT_FALSE(Snapshot::save(*list, "fold_list_delegate_views", 1).empty());
}

TEST_F(FoldListTest, DefaultHeadWithIcon) {
    // The owner gives section 0 an image and section 1 none: both texts start in the column
    // after the image; without the call they start at 10.
    struct Case {
        bool answers;
        int section;
        CGRect icon;  // zero: no image view
        CGFloat textX;
    };
    // In a 50-high head the 20-point icon sits at (15, 15). A null image leaves a zero-size view
    // at (15, 25), on the vertical centre line. Without the call there is no icon view and the
    // text starts at 10.
    const Case cases[] = {
        {true, 0, CGRectMake(15, 15, 20, 20), 42},
        {true, 1, CGRectMake(15, 25, 0, 0), 42},
        {false, 0, CGRectZero, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.answers) + " " + std::to_string(c.section));
        owner->answer({FoldOp::TitleImage}, c.answers);
        build();
        fill({1, 1});
        auto* icon = head(c.section)->viewWithTag(CFoldList::kHeadIconTag);
        // CGRectZero marks the case with no icon view. The (15, 25, 0, 0) rect is empty too but
        // has a non-zero x, so it is checked as a frame.
        if (CGRectIsEmpty(c.icon) && c.icon.origin.x == 0) {
            EXPECT_FALSE(icon);
        } else {
            ASSERT_TRUE(icon);
            EXPECT_EQ(icon->frame(), c.icon);
        }
        const std::string text = "h" + std::to_string(c.section) + "  [1]";
        auto* label = HeadlessHost::findByText(*head(c.section), text);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->frame(), CGRectMake(c.textX, 0, 260, 50));
        list->removeFromSuperview();
    }
}

TEST_F(FoldListTest, ItemsFromAnOrderedContainer) {
    build();
    CQueueDictionary items;
    items.addKvPairDirect(
        CKvPair::kvPairWithKey(Value("客户"), Value(Array{Value("甲"), Value("乙")})));
    items.addKvPairDirect(CKvPair::kvPairWithKey(Value("空"), Value(Array{})));
    items.addKvPairDirect(CKvPair::kvPairWithKey(Value("单"), Value("not a list")));
    // The key block makes the head title, the element block makes each sub title, and the path
    // block builds each sub item's attributes from its index path. A value that is not an array
    // gives a folded head with no sub items.
    list->AddItem(
        items, [](const Value& key) { return "[" + key.stringValue() + "]"; },
        [](const Value& element) { return element.stringValue() + "!"; },
        [](const NSIndexPath& p) {
            return Dictionary{{"at", Value(pathText(p))}};
        });
    ASSERT_EQ(list->m_arHead().size(), 3u);
    EXPECT_EQ(list->m_arHead()[0]->m_szTitle(), "[客户]");
    ASSERT_EQ(list->m_arHead()[0]->m_arSub().size(), 2u);
    EXPECT_EQ(list->m_arHead()[0]->m_arSub()[1]->m_szTitle(), "乙!");
    EXPECT_EQ(list->m_arHead()[0]->m_arSub()[1]->m_dicAttr().get("at").stringValue(), "0,1");
    EXPECT_TRUE(list->m_arHead()[1]->m_arSub().empty());
    EXPECT_TRUE(list->m_arHead()[2]->m_arSub().empty());
    EXPECT_TRUE(list->m_arHead()[2]->isFolded());

    // Missing blocks: the values' own texts.
    list->ResetHead();
    // Null blocks fall back to each value's own string value, and an empty container adds no
    // heads.
    list->AddItem(items, nullptr, nullptr, nullptr);
    EXPECT_EQ(list->m_arHead()[0]->m_szTitle(), "客户");
    EXPECT_EQ(list->m_arHead()[0]->m_arSub()[0]->m_szTitle(), "甲");
    list->ResetHead();
    list->AddItem(CQueueDictionary(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(list->m_arHead().empty());
    // Sub items of unknown heads go nowhere.
    list->AddLastHeadSub("orphan");
    // With no heads, neither the last-head nor the indexed form adds a sub item.
    list->AddHeadSub(3, "orphan");
    EXPECT_TRUE(list->m_arHead().empty());
}

TEST_F(FoldListTest, ModelChangedWithoutReloadStillToggles) {
    build();
    fill({2});
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    // Added behind the table's back: the toggle reloads instead of updating rows.
    list->AddHeadSub(0, "late");
    list->AddHead("new");
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    list->layoutIfNeeded();
    EXPECT_EQ(rows(), (std::vector<int>{0, 0}));
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    EXPECT_EQ(rows(), (std::vector<int>{3, 0}));
}

TEST_F(FoldListTest, ReleasingTheRefreshHeaderAsksTheDelegate) {
    owner->answer({FoldOp::PullRefreshFoldList});
    build();
    fill({1});
    list->createRefreshHead();
    // Starting the refresh header's refresh calls PullRefreshFoldList on the delegate.
    list->refreshHeaderView()->beginRefreshing();
    EXPECT_EQ(owner->log, std::vector<std::string>{"PullRefresh"});
}

TEST_F(FoldListTest, WithoutDelegateEverythingFallsBack) {
    owner.reset();
    build();
    fill({2, 1});
    ASSERT_TRUE(HeadlessHost::tapView(*head(0)));
    list->setTableViewCellaccessoryType(3);
    list->setM_bCanEdit(true);
    // Without a delegate a tap with accessory type 3 still records the tapped item. Deleting works
    // without any delete callback and leaves one row.
    ASSERT_TRUE(list->tapRow(NSIndexPath(0, 1)));
    EXPECT_EQ(list->GetCheckMarkItemData(), list->m_arHead()[0]->m_arSub()[1]);
    ASSERT_TRUE(list->swipeToDelete(NSIndexPath(0, 0)));
    ASSERT_TRUE(list->confirmDelete());
    list->layoutIfNeeded();
    EXPECT_EQ(rows(), (std::vector<int>{1, 0}));
    list->createRefreshHead();
    list->refreshHeaderView()->beginRefreshing();
}

TEST_F(FoldListTest, WithoutImagesHeadsAreFlatAndArrowless) {
    build();
    list->setM_headbgimage(nullptr);
    list->setM_headcellarrow(nullptr);
    fill({2});
    auto first = head(0);
    EXPECT_FALSE(first->viewWithTag(CFoldList::kHeadArrowTag));
    // Without a background image the head is filled with grey 245/255. Without an arrow image it
    // has no arrow view, yet a tap still opens it.
    EXPECT_EQ(first->backgroundColor()->cgColor(),
              UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1)->cgColor());
    ASSERT_TRUE(HeadlessHost::tapView(*first));
    EXPECT_EQ(rows(), std::vector<int>{2});
    // Questions about sections and rows the list does not have give nothing.
    EXPECT_EQ(list->numberOfRowsInSection(*list, 5), 0);
    EXPECT_FALSE(list->viewForHeaderInSection(*list, 5));
    EXPECT_FALSE(list->willSelectRowAtIndexPath(*list, NSIndexPath(0, 9)));
    list->didSelectRowAtIndexPath(*list, NSIndexPath(3, 0));
    list->commitEditingStyle(*list, UITableViewCellEditingStyle::Delete, NSIndexPath(0, 0));
    EXPECT_EQ(list->m_arHead()[0]->m_arSub().size(), 2u);  // editing is off
}

}  // namespace
