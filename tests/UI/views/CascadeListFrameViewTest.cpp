// The drill-down chooser driven as a person would on the headless host: taps on rows, the
// back and close buttons and "确定", right swipes, scripted pulls of a list and typing
// into its search field, against a region tree of a few hundred nodes.

#include <cmath>

#include "CCascadeListFrameView.h"
#include "CascadeTestSupport.h"
#include "HeadlessHost.h"
#include "Keyboard.h"
#include "Snapshot.h"
#include "UIButtonExtend.h"
#include "ViewsTestSupport.h"

namespace {

using cascadetest::buildRegionTree;
using cascadetest::makeNode;
using cascadetest::Node;
using cascadetest::RecordingFrameDelegate;
using cascadetest::RegionTree;

constexpr CGRect kCascadeFrameRect{{10, 60}, {300, 360}};

class CascadeFrameTest : public ViewsTest {
protected:
    std::shared_ptr<CCascadeListFrameView> show(const std::shared_ptr<CCascadeData>& data) {
        if (frame) frame->removeFromSuperview();
        frame = std::make_shared<CCascadeListFrameView>(kCascadeFrameRect, data);
        frame->setDelegate(delegate);
        window->addSubview(frame);
        return frame;
    }
    std::shared_ptr<CCascadeListView> top() const { return frame->topListView(); }
    std::shared_ptr<UITableView> table() const { return top()->tableView(); }
    // The cell of the node in the open level, scrolled into view.
    std::shared_ptr<CCascadeListCell> cellOf(const Node& node) {
        const auto row = top()->rowOfItem(node);
        if (!row) return nullptr;
        table()->scrollToRowAtIndexPath(NSIndexPath(0, *row), UITableViewScrollPosition::None,
                                        false);
        return top()->cellAtIndexPath(NSIndexPath(0, *row));
    }
    // Taps the node's row and lets the slides end.
    void tapNode(const Node& node) {
        auto cell = cellOf(node);
        ASSERT_NE(cell, nullptr) << node->title();
        ASSERT_TRUE(HeadlessHost::tapView(*cell)) << node->title();
        AnimationEngine::advance(0.4);
    }
    std::vector<std::string> rowTitles() {
        std::vector<std::string> titles;
        const int rows = table()->numberOfRowsInSection(0);
        for (int row = 0; row < rows; ++row) {
            const auto& shown = top()->isFiltering() ? top()->filterItems() : top()->items();
            titles.push_back(shown.at(static_cast<size_t>(row))->title());
        }
        return titles;
    }
    std::vector<std::string> stackTitles() const {
        std::vector<std::string> titles;
        for (const auto& node : frame->dataStack()) titles.push_back(node->title());
        return titles;
    }
    // The title path must always name the open levels.
    void expectPathMatchesLevels() const {
        EXPECT_EQ(frame->navView()->titles(), stackTitles());
        EXPECT_EQ(frame->arListViews().size(), frame->dataStack().size());
        if (frame->dataStack().size() > 1) {
            ASSERT_NE(frame->navView()->popTitleLable(), nullptr);
            EXPECT_EQ(frame->navView()->popTitleLable()->text(),
                      frame->dataStack()[frame->dataStack().size() - 2]->title());
        }
        if (!frame->dataStack().empty()) {
            EXPECT_EQ(frame->navView()->titleLable()->text(), frame->dataStack().back()->title());
        }
    }
    bool hasMark(const Node& node) {
        auto cell = cellOf(node);
        return cell && cell->operationImageView() != nullptr;
    }
    // A scripted pull of the open list to `pull` points past its top, let go there.
    void pull(CGFloat pullDistance, bool letGo = true) {
        const CGFloat inset = table()->contentInset().top;
        ASSERT_TRUE(table()->beginDrag());
        table()->dragTo(CGPointMake(0, -inset + pullDistance));
        if (letGo) table()->endDrag(CGPointMake(0, 0));
    }
    // Pulls the search field into view and taps it, as a person starts a search; whether the
    // tap reached the field.
    bool startSearch() {
        pull(-30);
        AnimationEngine::advance(1);
        return HeadlessHost::tapView(*searchField());
    }
    const std::shared_ptr<CCustomSearchBarTextField>& searchField() const {
        return frame->navView()->searchBar()->searchfield();
    }

    std::shared_ptr<RecordingFrameDelegate> delegate = std::make_shared<RecordingFrameDelegate>();
    std::shared_ptr<CCascadeListFrameView> frame;
};

TEST_F(CascadeFrameTest, OpensOnTheRootsChildren) {
    for (int leafType : {CascadeNodeTypeSingleChoice, CascadeNodeTypeMultipleChoice}) {
        SCOPED_TRACE(leafType);
        auto tree = buildRegionTree(leafType);
        show(tree.data);
        EXPECT_EQ(frame->contentView()->frame(), CGRectMake(1, 1, 298, 357.5));
        EXPECT_TRUE(frame->contentView()->clipsToBounds());
        EXPECT_EQ(frame->navView()->frame(), CGRectMake(0, 0, 298, 40));
        EXPECT_EQ(frame->navView()->searchBar()->searchfield()->returnKeyType(), UIReturnKeyDone);
        EXPECT_EQ(frame->dataStack(), std::vector<Node>{tree.root});
        ASSERT_EQ(frame->arListViews().size(), 1u);
        EXPECT_EQ(top()->frame().origin.x, 0);
        EXPECT_EQ(top()->items(), tree.root->children());
        EXPECT_EQ(table()->numberOfRowsInSection(0), 12);
        EXPECT_EQ(frame->navView()->titles(), std::vector<std::string>{"选择地区"});
        EXPECT_TRUE(frame->navView()->popBtn()->isHidden());
        const bool multiple = leafType == CascadeNodeTypeMultipleChoice;
        EXPECT_EQ(table()->contentInset(), (UIEdgeInsets{40, 0, multiple ? 40.0 : 0.0, 0}));
        EXPECT_EQ(frame->completeView()->frame().origin.y, multiple ? 317.5 : 357.5);
        EXPECT_EQ(UIButtonExtend::GetTitle(*frame->completeButton()), "确定");
        // Lists slide under the title bar and the confirm bar.
        const auto& subviews = frame->contentView()->subviews();
        EXPECT_EQ(subviews.back(), frame->completeView());
        EXPECT_EQ(subviews[subviews.size() - 2], frame->navView());
        EXPECT_EQ(frame->curSelData(), nullptr);
        auto cell = cellOf(tree.province(0));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->titleLable()->text(), "浙江省");
        EXPECT_NE(cell->operationImageView(), nullptr);  // the disclosure arrow
    }
}

TEST_F(CascadeFrameTest, DrillsDownAndBackWithButtonAndSwipe) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    auto rootList = top();
    AnimationEngine::clearLog();
    auto cell = cellOf(tree.province(0));
    ASSERT_TRUE(HeadlessHost::tapView(*cell));
    // Half-way the new level is on its way in and the root level on its way left.
    AnimationEngine::advance(0.1);
    ASSERT_EQ(frame->arListViews().size(), 2u);
    auto provinceList = top();
    const CGFloat midX = provinceList->layer()->presentationLayer()->frame().origin.x;
    EXPECT_GT(midX, 0);
    EXPECT_LT(midX, 298);
    EXPECT_FALSE(rootList->isHidden());
    AnimationEngine::advance(0.3);
    EXPECT_EQ(provinceList->frame().origin.x, 0);
    EXPECT_EQ(rootList->frame().origin.x, -60);
    EXPECT_TRUE(rootList->isHidden());
    for (const auto& entry : AnimationEngine::log()) {
        if (entry.targetClass == "CCascadeListView") {
            EXPECT_DOUBLE_EQ(entry.duration, 0.3);
        }
    }
    EXPECT_EQ(rowTitles(),
              (std::vector<std::string>{"杭州市", "宁波市", "温州市", "嘉兴市", "湖州市"}));
    expectPathMatchesLevels();
    Snapshot::save(*window, "cascade_frame_level2", 2);

    tapNode(tree.city(0, 0));
    EXPECT_EQ(stackTitles(), (std::vector<std::string>{"选择地区", "浙江省", "杭州市"}));
    EXPECT_EQ(rowTitles().at(2), "西湖区");
    expectPathMatchesLevels();
    Snapshot::save(*window, "cascade_frame_level3", 2);

    // The back button leaves one level.
    ASSERT_TRUE(HeadlessHost::tapView(*frame->navView()->popBtn()));
    AnimationEngine::advance(0.4);
    EXPECT_EQ(top(), provinceList);
    EXPECT_FALSE(provinceList->isHidden());
    EXPECT_EQ(provinceList->frame().origin.x, 0);
    expectPathMatchesLevels();

    // A right swipe over the list leaves another.
    HeadlessHost::swipe(CGPointMake(40, 250), CGPointMake(260, 250));
    AnimationEngine::advance(0.4);
    EXPECT_EQ(top(), rootList);
    EXPECT_EQ(rootList->frame().origin.x, 0);
    EXPECT_FALSE(rootList->isHidden());
    EXPECT_EQ(frame->contentView()->subviews().size(), 3u);  // one list, the two bars
    expectPathMatchesLevels();

    // On the first level a swipe changes nothing.
    HeadlessHost::swipe(CGPointMake(40, 250), CGPointMake(260, 250));
    AnimationEngine::advance(0.4);
    EXPECT_EQ(frame->arListViews().size(), 1u);
    EXPECT_EQ(rootList->frame().origin.x, 0);
    expectPathMatchesLevels();
    EXPECT_TRUE(delegate->log.empty());
}

// Back before the opening slide has ended: the level returned to stays shown.
TEST_F(CascadeFrameTest, GoingBackDuringTheOpeningSlideKeepsTheLevelShown) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    auto rootList = top();
    auto cell = cellOf(tree.province(0));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(HeadlessHost::tapView(*cell));
    AnimationEngine::advance(0.1);
    ASSERT_EQ(frame->arListViews().size(), 2u);
    ASSERT_TRUE(HeadlessHost::tapView(*frame->navView()->popBtn()));
    AnimationEngine::advance(0.4);
    EXPECT_EQ(top(), rootList);
    EXPECT_FALSE(rootList->isHidden());
    EXPECT_EQ(rootList->frame().origin.x, 0);
    EXPECT_EQ(rowTitles().size(), 12u);
    expectPathMatchesLevels();
    // The level can be opened again as usual.
    tapNode(tree.province(1));
    EXPECT_TRUE(rootList->isHidden());
    EXPECT_EQ(rowTitles().front(), "江苏1市");
}

TEST_F(CascadeFrameTest, TheCloseButtonTellsTheOwner) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    ASSERT_TRUE(HeadlessHost::tapView(*frame->navView()->closeBtn()));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"close"});
}

// One current choice across the whole single-choice tree.
TEST_F(CascadeFrameTest, SingleChoiceKeepsOneCurrentLeaf) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice, 2);
    tree.city(2, 1)->setSelected(true);
    show(tree.data);
    EXPECT_EQ(frame->curSelData(), tree.city(2, 1));

    tapNode(tree.province(2));
    EXPECT_TRUE(hasMark(tree.city(2, 1)));
    EXPECT_FALSE(hasMark(tree.city(2, 3)));
    Snapshot::save(*window, "cascade_frame_single_marked", 2);

    AnimationEngine::clearLog();
    tapNode(tree.city(2, 3));
    EXPECT_FALSE(tree.city(2, 1)->selected());
    EXPECT_TRUE(tree.city(2, 3)->selected());
    EXPECT_FALSE(hasMark(tree.city(2, 1)));
    EXPECT_TRUE(hasMark(tree.city(2, 3)));
    EXPECT_EQ(frame->curSelData(), tree.city(2, 3));
    EXPECT_EQ(tree.data->curSelectedCellData(), tree.city(2, 3));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"confirm"});
    bool markAnimated = false;
    for (const auto& entry : AnimationEngine::log()) {
        if (entry.targetClass == "UIImageView") {
            EXPECT_DOUBLE_EQ(entry.duration, 0.25);
            markAnimated = true;
        }
    }
    EXPECT_TRUE(markAnimated);

    // Tapping the current leaf again takes the choice back, and still confirms.
    tapNode(tree.city(2, 3));
    EXPECT_FALSE(tree.city(2, 3)->selected());
    EXPECT_FALSE(hasMark(tree.city(2, 3)));
    EXPECT_EQ(frame->curSelData(), nullptr);
    EXPECT_EQ(tree.data->curSelectedCellData(), nullptr);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"confirm", "confirm"}));

    // A leaf of another level replaces the choice; going back shows the old one unmarked.
    tapNode(tree.city(2, 0));
    ASSERT_TRUE(HeadlessHost::tapView(*frame->navView()->popBtn()));
    AnimationEngine::advance(0.4);
    tapNode(tree.province(5));
    tapNode(tree.city(5, 4));
    EXPECT_FALSE(tree.city(2, 0)->selected());
    EXPECT_EQ(frame->curSelData(), tree.city(5, 4));
    ASSERT_TRUE(HeadlessHost::tapView(*frame->navView()->popBtn()));
    AnimationEngine::advance(0.4);
    tapNode(tree.province(2));
    EXPECT_FALSE(hasMark(tree.city(2, 0)));
    // Branches are never chosen by a tap.
    EXPECT_FALSE(tree.province(2)->selected());
}

TEST_F(CascadeFrameTest, MultipleChoiceWaitsForConfirm) {
    auto tree = buildRegionTree(CascadeNodeTypeMultipleChoice);
    show(tree.data);
    tapNode(tree.province(1));
    tapNode(tree.city(1, 2));
    tapNode(tree.district(1, 2, 0));
    tapNode(tree.district(1, 2, 3));
    tapNode(tree.district(1, 2, 4));
    tapNode(tree.district(1, 2, 4));  // taken back
    EXPECT_TRUE(hasMark(tree.district(1, 2, 0)));
    EXPECT_TRUE(hasMark(tree.district(1, 2, 3)));
    EXPECT_FALSE(hasMark(tree.district(1, 2, 4)));
    Snapshot::save(*window, "cascade_frame_multiple_marked", 2);
    ASSERT_TRUE(HeadlessHost::tapView(*frame->navView()->popBtn()));
    AnimationEngine::advance(0.4);
    tapNode(tree.city(1, 0));
    tapNode(tree.district(1, 0, 1));
    EXPECT_TRUE(delegate->log.empty());
    EXPECT_TRUE(tree.district(1, 2, 0)->selected());
    EXPECT_TRUE(tree.district(1, 2, 3)->selected());
    EXPECT_TRUE(tree.district(1, 0, 1)->selected());
    EXPECT_FALSE(tree.district(1, 2, 4)->selected());
    EXPECT_EQ(frame->curSelData(), nullptr);

    ASSERT_TRUE(HeadlessHost::tapView(*frame->completeButton()));
    EXPECT_EQ(delegate->log, std::vector<std::string>{"confirm"});
}

// How the title bar follows a pull of the list while the search field is hidden.
TEST_F(CascadeFrameTest, TheTitleBarFollowsAPull) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    struct Step {
        CGFloat pull;  // points past the top
        CGFloat height;
    };
    const std::vector<Step> steps = {{0, 40},   {-10, 50}, {-25, 65}, {-40, 80},
                                     {-60, 80}, {-15, 55}, {20, 40}};
    ASSERT_TRUE(table()->beginDrag());
    for (const auto& step : steps) {
        table()->dragTo(CGPointMake(0, -40 + step.pull));
        EXPECT_EQ(frame->navView()->frame().size.height, step.height) << step.pull;
    }
    // A pull past the top and back down while the bar is taller puts it back.
    table()->dragTo(CGPointMake(0, -40 - 30));
    table()->dragTo(CGPointMake(0, -40 + 5));
    EXPECT_EQ(frame->navView()->frame().size.height, 40);
    table()->endDrag(CGPointMake(0, 0));
    AnimationEngine::advance(1);
    EXPECT_FALSE(frame->navView()->isSearchBarVisible());

    // Let go short of 20 points: the bar springs back with the list.
    pull(-15);
    AnimationEngine::advance(1);
    EXPECT_FALSE(frame->navView()->isSearchBarVisible());
    EXPECT_EQ(frame->navView()->frame().size.height, 40);
    EXPECT_EQ(table()->contentInset().top, 40);

    // Let go past 20 points: the search field stays uncovered.
    pull(-30);
    EXPECT_TRUE(frame->navView()->isSearchBarVisible());
    EXPECT_EQ(frame->navView()->frame().size.height, 80);
    EXPECT_EQ(table()->contentInset().top, 80);
    AnimationEngine::advance(1);
    EXPECT_EQ(frame->navView()->frame().size.height, 80);
    EXPECT_EQ(table()->contentOffset().y, -80);
    Snapshot::save(*window, "cascade_frame_search_shown", 2);
}

TEST_F(CascadeFrameTest, SearchFiltersTheOpenLevelLiterally) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    // Nodes without titles or ids always stay.
    makeNode("", "", CascadeNodeTypeBranch, tree.root);
    makeNode("江西省", "", CascadeNodeTypeBranch, tree.root);
    // A level of leaves whose titles differ in case.
    auto letters = makeNode("Letters", "L", CascadeNodeTypeBranch, tree.root);
    for (const char* title : {"Alpha", "alpha", "ALPHA", "Beta"}) {
        makeNode(title, title, CascadeNodeTypeSingleChoice, letters);
    }
    show(tree.data);
    ASSERT_TRUE(startSearch());
    const auto& field = searchField();
    ASSERT_TRUE(field->isFirstResponder());

    struct Case {
        std::string text;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"江", {"浙江省", "江苏省", "", "江西省"}},
        {"江苏", {"江苏省", ""}},
        {"杭州", {""}},  // deeper levels are not searched
        {"江苏省省", {""}},
    };
    for (const auto& c : cases) {
        frame->navView()->searchBar()->setSearchText("");
        ASSERT_TRUE(Keyboard::type(c.text));
        EXPECT_TRUE(top()->isFiltering()) << c.text;
        EXPECT_EQ(rowTitles(), c.rows) << c.text;
    }
    Snapshot::save(*window, "cascade_frame_search_empty", 2);

    // The match is case-sensitive.
    frame->navView()->searchBar()->setSearchText("");
    ASSERT_TRUE(Keyboard::type("Let"));
    tapNode(letters);
    EXPECT_FALSE(frame->navView()->isSearchBarVisible());
    pull(-30);
    AnimationEngine::advance(1);
    top()->filterWithCondition("lph");
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Alpha", "alpha"}));
    top()->filterWithCondition("A");
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Alpha", "ALPHA"}));

    // Clearing shows every row again.
    top()->filterWithCondition("");
    EXPECT_FALSE(top()->isFiltering());
    EXPECT_EQ(rowTitles().size(), 4u);
    top()->filterWithCondition("");
    EXPECT_FALSE(top()->isFiltering());
}

TEST_F(CascadeFrameTest, TheClearButtonRestoresEveryRow) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    ASSERT_TRUE(startSearch());
    const auto& field = searchField();
    ASSERT_TRUE(Keyboard::type("湖"));
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"湖北省", "湖南省"}));
    ASSERT_TRUE(Keyboard::deleteBackward());
    EXPECT_FALSE(top()->isFiltering());
    EXPECT_EQ(rowTitles().size(), 12u);
    ASSERT_TRUE(Keyboard::type("山"));
    EXPECT_EQ(rowTitles().size(), 2u);
    const CGRect clear = field->clearButtonRectForBounds(field->bounds());
    ASSERT_TRUE(
        HeadlessHost::tapView(*field, CGPointMake(CGRectGetMidX(clear), CGRectGetMidY(clear))));
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(top()->isFiltering());
    EXPECT_EQ(rowTitles().size(), 12u);
    // The return key ends the typing and keeps the filter.
    ASSERT_TRUE(Keyboard::type("河"));
    ASSERT_TRUE(Keyboard::pressReturn());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"河北省", "河南省"}));
}

TEST_F(CascadeFrameTest, OpeningALevelWhileSearchingHidesTheSearch) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    auto rootList = top();
    ASSERT_TRUE(startSearch());
    ASSERT_TRUE(Keyboard::type("浙"));
    EXPECT_EQ(rowTitles(), std::vector<std::string>{"浙江省"});

    tapNode(tree.province(0));
    EXPECT_FALSE(frame->navView()->isSearchBarVisible());
    EXPECT_EQ(frame->navView()->frame().size.height, 40);
    EXPECT_FALSE(frame->navView()->searchBar()->searchfield()->isFirstResponder());
    EXPECT_EQ(frame->navView()->searchBar()->searchText(), "");
    EXPECT_FALSE(rootList->isFiltering());
    EXPECT_EQ(rootList->tableView()->contentInset().top, 40);
    EXPECT_EQ(table()->contentInset().top, 40);
    EXPECT_EQ(rowTitles().size(), 5u);
    // The field is no longer the frame's until the next pull.
    EXPECT_EQ(frame->navView()->searchBar()->delegate().lock(), nullptr);
    pull(-30);
    EXPECT_NE(frame->navView()->searchBar()->delegate().lock(), nullptr);

    // Leaving the level hides it too.
    ASSERT_TRUE(HeadlessHost::tapView(*frame->navView()->popBtn()));
    AnimationEngine::advance(0.4);
    EXPECT_FALSE(frame->navView()->isSearchBarVisible());
    EXPECT_EQ(top(), rootList);
    EXPECT_EQ(rowTitles().size(), 12u);
}

// A pull that uncovers the search field again before it has finished hiding: the field
// still filters the open level.
TEST_F(CascadeFrameTest, APullRightAfterTheSearchHidesKeepsTheFieldWorking) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    ASSERT_TRUE(startSearch());
    const auto& field = searchField();
    ASSERT_TRUE(Keyboard::type("浙"));
    auto cell = cellOf(tree.province(0));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(HeadlessHost::tapView(*cell));
    EXPECT_FALSE(frame->navView()->isSearchBarVisible());
    AnimationEngine::advance(0.1);
    pull(-30);
    EXPECT_TRUE(frame->navView()->isSearchBarVisible());
    AnimationEngine::advance(1);
    EXPECT_TRUE(frame->navView()->isSearchBarVisible());
    EXPECT_EQ(frame->navView()->searchBar()->delegate().lock().get(),
              static_cast<CCustomSearchBarDelegate*>(frame.get()));
    ASSERT_TRUE(HeadlessHost::tapView(*field));
    while (!field->text().empty()) ASSERT_TRUE(Keyboard::deleteBackward());
    ASSERT_TRUE(Keyboard::type("宁"));
    EXPECT_EQ(rowTitles(), std::vector<std::string>{"宁波市"});
}

// Changing a list's insets keeps what it shows in place.
TEST_F(CascadeFrameTest, InsetsChangeWithoutMovingTheRows) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    struct Case {
        CGFloat offset;  // content offset y before, with a top inset of 40
        CGFloat newTop;
        CGFloat expected;
    };
    const std::vector<Case> cases = {
        {-40, 80, -80},                  // resting at its top: stays at the new top
        {-40, 40, -40}, {100, 80, 60},   // scrolled: the same row stays at the top
        {100, 0, 140},  {-20, 80, -60},  // pulled half-way
    };
    for (const auto& c : cases) {
        top()->setEdgeInsets(UIEdgeInsets{40, 0, 0, 0});
        table()->setContentOffset(CGPointMake(0, c.offset));
        const CGFloat rowAtTop = c.offset + 40;
        top()->setEdgeInsets(UIEdgeInsets{c.newTop, 0, 0, 0});
        EXPECT_EQ(table()->contentInset().top, c.newTop);
        EXPECT_EQ(table()->contentOffset().y, c.expected) << c.offset << " " << c.newTop;
        if (c.offset != -40) {
            EXPECT_EQ(table()->contentOffset().y + c.newTop, rowAtTop);
        }
    }
}

TEST_F(CascadeFrameTest, ShowingANodeOpensItsAncestors) {
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        auto tree = buildRegionTree(CascadeNodeTypeSingleChoice, 3, 5, 30);
        show(tree.data);
        const Node deep = tree.district(7, 3, 20);
        frame->setDataVisible(deep, animated);
        AnimationEngine::advance(0.5);
        EXPECT_EQ(frame->dataStack(),
                  (std::vector<Node>{tree.root, tree.province(7), tree.city(7, 3)}));
        expectPathMatchesLevels();
        // The node's row stands in the middle of the list.
        const CGRect rowRect = table()->rectForRowAtIndexPath(NSIndexPath(0, 20));
        const CGFloat visibleMid = table()->contentOffset().y + table()->frame().size.height / 2;
        EXPECT_NEAR(CGRectGetMidY(rowRect), visibleMid, 1);
        for (size_t i = 0; i + 1 < frame->arListViews().size(); ++i) {
            EXPECT_TRUE(frame->arListViews()[i]->isHidden());
        }
        Snapshot::save(
            *window, animated ? "cascade_frame_shown_node" : "cascade_frame_shown_node_at_once", 2);

        // Another branch: the levels left take their titles with them.
        frame->setDataVisible(tree.district(2, 4, 1), animated);
        AnimationEngine::advance(0.5);
        EXPECT_EQ(frame->dataStack(),
                  (std::vector<Node>{tree.root, tree.province(2), tree.city(2, 4)}));
        expectPathMatchesLevels();
        EXPECT_FALSE(top()->isHidden());
        EXPECT_EQ(top()->frame().origin.x, 0);
        EXPECT_EQ(frame->contentView()->subviews().size(), 3u + 2u);

        // A node of the open level's parent level: back to that level only.
        frame->setDataVisible(tree.city(2, 1), animated);
        AnimationEngine::advance(0.5);
        EXPECT_EQ(frame->dataStack(), (std::vector<Node>{tree.root, tree.province(2)}));
        expectPathMatchesLevels();
        // An open branch: back to it.
        frame->setDataVisible(tree.root, animated);
        AnimationEngine::advance(0.5);
        EXPECT_EQ(frame->dataStack(), std::vector<Node>{tree.root});
        expectPathMatchesLevels();
        EXPECT_TRUE(frame->navView()->popBtn()->isHidden());

        // The back button then walks the path it shows.
        frame->setDataVisible(deep, animated);
        AnimationEngine::advance(0.5);
        ASSERT_TRUE(HeadlessHost::tapView(*frame->navView()->popBtn()));
        AnimationEngine::advance(0.4);
        EXPECT_EQ(frame->dataStack(), (std::vector<Node>{tree.root, tree.province(7)}));
        expectPathMatchesLevels();
    }
}

// Input the chooser cannot use opens nothing and sends nothing.
TEST_F(CascadeFrameTest, BadInputOpensAndSendsNothing) {
    // A tree without a root, and one whose builder released it.
    auto empty = std::make_shared<CCascadeData>();
    auto released = buildRegionTree(CascadeNodeTypeSingleChoice).data;
    ASSERT_EQ(released->rootData(), nullptr);
    for (const auto& data : {empty, released, std::shared_ptr<CCascadeData>{}}) {
        show(data);
        EXPECT_TRUE(frame->dataStack().empty());
        EXPECT_TRUE(frame->arListViews().empty());
        EXPECT_EQ(frame->topListView(), nullptr);
        frame->setDataVisible(makeNode("x", "x", CascadeNodeTypeSingleChoice), true);
        frame->popListViewAnimated(true);
        frame->backSwipeGestureTrigger();
        HeadlessHost::swipe(CGPointMake(40, 250), CGPointMake(260, 250));
        AnimationEngine::advance(0.5);
        EXPECT_TRUE(frame->dataStack().empty());
        EXPECT_TRUE(frame->navView()->titles().empty());
    }
    EXPECT_TRUE(delegate->log.empty());

    // A node that is not in the tree shown, and none at all.
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    auto other = buildRegionTree(CascadeNodeTypeSingleChoice);
    show(tree.data);
    tapNode(tree.province(0));
    frame->setDataVisible(other.district(3, 3, 3), true);
    frame->setDataVisible(other.province(1), true);
    frame->setDataVisible(nullptr, true);
    frame->pushWithData(nullptr, true);
    AnimationEngine::advance(0.5);
    EXPECT_EQ(frame->dataStack(), (std::vector<Node>{tree.root, tree.province(0)}));
    expectPathMatchesLevels();

    // Untitled nodes without ids, and a node of a type the chooser does not know.
    auto odd = makeNode("", "", CascadeNodeTypeBranch, tree.root);
    makeNode("", "", CascadeNodeTypeSingleChoice, odd);
    auto unknown = makeNode("未知", "u", 7, odd);
    show(tree.data);
    tapNode(odd);
    EXPECT_EQ(frame->dataStack().back(), odd);
    expectPathMatchesLevels();
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"", "未知"}));
    EXPECT_FALSE(hasMark(unknown));
    tapNode(unknown);
    EXPECT_EQ(frame->dataStack().back(), odd);
    EXPECT_FALSE(unknown->selected());
    EXPECT_FALSE(hasMark(unknown));
    tapNode(odd->children()[0]);
    EXPECT_EQ(delegate->log, std::vector<std::string>{"confirm"});
}

// The marks at the rows' right edge.
TEST_F(CascadeFrameTest, CellMarksGrowAndShrink) {
    auto cell = std::make_shared<CCascadeListCell>(CGRectMake(0, 0, 298, 40));
    auto leaf = makeNode("西湖区", "d", CascadeNodeTypeSingleChoice);
    cell->updateWithData(leaf, false);
    EXPECT_EQ(cell->titleLable()->frame(), CGRectMake(15, 10, 268, 20));
    EXPECT_EQ(cell->operationImageView(), nullptr);
    EXPECT_EQ(cell->imageForType(CascadeNodeTypeBranch, false)->size(),
              cell->imageForType(CascadeNodeTypeBranch, true)->size());
    EXPECT_EQ(cell->imageForType(CascadeNodeTypeSingleChoice, false), nullptr);
    EXPECT_EQ(cell->imageForType(CascadeNodeTypeMultipleChoice, false), nullptr);
    EXPECT_EQ(cell->imageForType(9, true), nullptr);
    const auto tick = cell->imageForType(CascadeNodeTypeMultipleChoice, true);
    ASSERT_NE(tick, nullptr);
    const CGSize size = tick->size();

    cell->updateForType(CascadeNodeTypeSingleChoice, true, true);
    auto mark = cell->operationImageView();
    ASSERT_NE(mark, nullptr);
    const CGRect target = CGRectMake(298 - 15 - size.width, static_cast<int>(40 - size.height) / 2,
                                     size.width, size.height);
    EXPECT_EQ(mark->frame(), target);
    EXPECT_EQ(cell->titleLable()->frame().size.width, 298 - 45 - size.width);
    AnimationEngine::advance(0.1);
    const CGRect growing = mark->layer()->presentationLayer()->frame();
    EXPECT_GT(growing.size.width, 1);
    EXPECT_LT(growing.size.width, size.width);
    AnimationEngine::advance(0.2);
    EXPECT_EQ(mark->alpha(), 1);

    cell->updateForType(CascadeNodeTypeSingleChoice, false, true);
    EXPECT_EQ(cell->operationImageView(), nullptr);
    EXPECT_EQ(cell->titleLable()->frame(), CGRectMake(15, 10, 268, 20));
    EXPECT_NE(mark->superview(), nullptr);  // still shrinking
    AnimationEngine::advance(0.3);
    EXPECT_EQ(mark->superview(), nullptr);
    EXPECT_EQ(mark->frame().size, CGSizeMake(1, 1));

    // Without a mark and without an image nothing changes; without animation it goes at once.
    cell->updateForType(CascadeNodeTypeSingleChoice, false, false);
    EXPECT_EQ(cell->operationImageView(), nullptr);
    cell->updateForType(CascadeNodeTypeBranch, false, false);
    auto arrow = cell->operationImageView();
    ASSERT_NE(arrow, nullptr);
    cell->updateForType(CascadeNodeTypeMultipleChoice, false, false);
    EXPECT_EQ(arrow->superview(), nullptr);
}

}  // namespace
