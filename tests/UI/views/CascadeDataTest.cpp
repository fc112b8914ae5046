// The choice tree: its pre-order walks with their stop flag, levels and indices, and the
// first chosen node.

#include <gtest/gtest.h>

#include "CascadeTestSupport.h"

namespace {

using cascadetest::buildRegionTree;
using cascadetest::makeNode;
using cascadetest::Node;

// Which node the tree reports as chosen, for trees marked in different ways.
TEST(CascadeData, CurrentSelectionIsTheFirstSelectedNodeInPreOrder) {
    struct Case {
        const char* name;
        std::vector<std::vector<size_t>> selected;  // paths from the root; {} is the root
        std::string expectedId;                     // "" for none
    };
    const std::vector<Case> cases = {
        {"nothing selected", {}, ""},
        {"only the root", {{}}, "0"},
        {"one district", {{2, 1, 3}}, "p2c1d3"},
        {"leaves in two branches", {{4, 0, 0}, {1, 3, 2}}, "p1c3d2"},
        {"a branch before its own leaf", {{3, 2, 1}, {3}}, "p3"},
        {"the root before everything", {{0, 0, 0}, {}}, "0"},
    };
    for (const auto& c : cases) {
        auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
        for (const auto& path : c.selected) {
            Node node = tree.root;
            for (size_t i : path) node = node->children().at(i);
            node->setSelected(true);
        }
        const Node found = tree.data->curSelectedCellData();
        EXPECT_EQ(found ? found->szId() : "", c.expectedId) << c.name;
    }
}

TEST(CascadeData, TheRegionTreeHasAFewHundredNodes) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    EXPECT_EQ(tree.count(), 1u + 12 + 60 + 300);
    EXPECT_EQ(tree.district(0, 0, 2)->title(), "西湖区");
    EXPECT_EQ(tree.district(0, 0, 2)->parent(), tree.city(0, 0));
    EXPECT_EQ(tree.district(0, 0, 2)->parentId(), "p0c0");
    EXPECT_EQ(tree.root->parent(), nullptr);
}

TEST(CascadeData, WalksReportLevelAndIndexInPreOrder) {
    auto root = makeNode("root", "r", CascadeNodeTypeBranch);
    auto a = makeNode("a", "a", CascadeNodeTypeBranch, root);
    auto b = makeNode("b", "b", CascadeNodeTypeBranch, root);
    makeNode("a0", "a0", CascadeNodeTypeSingleChoice, a);
    for (int i = 0; i < 4; ++i) {
        makeNode("b" + std::to_string(i), "b" + std::to_string(i), CascadeNodeTypeSingleChoice, b);
    }
    CCascadeData data;
    data.setRootData(root);
    std::vector<std::string> seen;
    data.enumerateObjectsUsingBlock([&](const Node& node, unsigned level, unsigned index, bool*) {
        seen.push_back(node->szId() + ":" + std::to_string(level) + "/" + std::to_string(index));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"r:0/0", "a:1/0", "a0:2/0", "b:1/1", "b0:2/0",
                                              "b1:2/1", "b2:2/2", "b3:2/3"}));

    // The third child of the root's second child.
    Node third;
    unsigned thirdLevel = 99, thirdIndex = 99;
    data.enumerateObjectsUsingBlock(
        [&](const Node& node, unsigned level, unsigned index, bool* stop) {
            if (node->szId() != "b2") return;
            third = node;
            thirdLevel = level;
            thirdIndex = index;
            *stop = true;
        });
    EXPECT_EQ(third, b->children()[2]);
    EXPECT_EQ(thirdLevel, 2u);
    EXPECT_EQ(thirdIndex, 2u);

    // A walk from an inner node starts at the level and index given.
    seen.clear();
    EXPECT_FALSE(
        data.enumerateData(b, 5, 7, [&](const Node& node, unsigned level, unsigned index, bool*) {
            seen.push_back(node->szId() + ":" + std::to_string(level) + "/" +
                           std::to_string(index));
        }));
    EXPECT_EQ(seen.front(), "b:5/7");
    EXPECT_EQ(seen.back(), "b3:6/3");
}

// How far a walk goes for blocks that stop at different nodes.
TEST(CascadeData, AStopEndsTheWalkAtEveryLevel) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    struct Case {
        std::string stopAt;  // "" never stops
        size_t visited;
        bool stopped;
    };
    const std::vector<Case> cases = {
        {"0", 1, true},       // the root alone
        {"p0", 2, true},      // the root and the first province
        {"p0c0d0", 4, true},  // down the first branch
        {"p0c1", 1 + 1 + 6 + 1, true},
        {"", 373, false},
    };
    for (const auto& c : cases) {
        size_t visited = 0;
        const bool stopped = tree.root->enumerateDataUsingBlock([&](const Node& node, bool* stop) {
            ++visited;
            if (node->szId() == c.stopAt) *stop = true;
        });
        EXPECT_EQ(visited, c.visited) << c.stopAt;
        EXPECT_EQ(stopped, c.stopped) << c.stopAt;

        size_t treeVisited = 0;
        tree.data->enumerateObjectsUsingBlock(
            [&](const Node& node, unsigned, unsigned, bool* stop) {
                ++treeVisited;
                if (node->szId() == c.stopAt) *stop = true;
            });
        EXPECT_EQ(treeVisited, c.visited) << c.stopAt;
    }
}

TEST(CascadeData, ANodeWithoutChildrenIsALeafForTheWalk) {
    auto lone = makeNode("", "", CascadeNodeTypeBranch);
    size_t visited = 0;
    EXPECT_FALSE(lone->enumerateDataUsingBlock([&](const Node&, bool*) { ++visited; }));
    EXPECT_EQ(visited, 1u);

    // A block that adds children while the walk runs: they are visited (the count is read
    // at every step).
    auto root = makeNode("r", "r", CascadeNodeTypeBranch);
    makeNode("a", "a", CascadeNodeTypeBranch, root);
    std::vector<std::string> seen;
    root->enumerateDataUsingBlock([&](const Node& node, bool*) {
        seen.push_back(node->szId());
        if (node->szId() == "a") makeNode("late", "late", CascadeNodeTypeSingleChoice, root);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"r", "a", "late"}));
}

TEST(CascadeData, ATreeReleasedByItsBuilderReadsAsEmpty) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    tree.district(1, 1, 1)->setSelected(true);
    std::weak_ptr<CCascadeSelectorCellData> leaf = tree.district(1, 1, 1);
    auto data = tree.data;
    ASSERT_NE(data->curSelectedCellData(), nullptr);
    tree.root.reset();
    EXPECT_TRUE(leaf.expired());
    EXPECT_EQ(data->rootData(), nullptr);
    EXPECT_EQ(data->curSelectedCellData(), nullptr);
    size_t visited = 0;
    data->enumerateObjectsUsingBlock([&](const Node&, unsigned, unsigned, bool*) { ++visited; });
    EXPECT_EQ(visited, 0u);

    // A parent released while its child is still held reads as none.
    auto parent = makeNode("p", "p", CascadeNodeTypeBranch);
    auto child = makeNode("c", "c", CascadeNodeTypeSingleChoice, parent);
    parent.reset();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->parentId(), "p");
}

}  // namespace
