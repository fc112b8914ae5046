// The catalogue tree: directory names turned into groups, child groups and affairs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAffairData.h"
#include "CDirectoryObj.h"
#include "CGUID.h"
#include "CWorkflowObj.h"

namespace {

// Builds catalogues of directory nodes paired with form arrays, hands them to CAffairData and
// checks the tree of groups, child groups and affair cells it makes. The directory name picks the
// place: "[G]C" puts child C under group G, "[G]" puts its forms straight into G, and a plain name
// goes as a child under 无分类, which follows the bracket groups. Names wrapped in angle brackets are
// left out, and the first form of the "<qzaffairdatacount>" directory becomes the statistics form.
// One parameterized test compares whole trees as text, while other tests check the name rules,
// indexed queries and cell content.
struct AffairDataDir {
    std::string name;
    // Form names; a name starting with "~" is a hidden form.
    std::vector<std::string> forms;
};

// A leading "~" is cut from the shown name and sets the hidden flag, but the key keeps it: "~h1"
// gives name "h1", hidden, key "key-~h1". A fresh GUID per form keeps affair ids apart.
std::shared_ptr<CWorkflowObj> affairDataForm(const std::string& name) {
    auto form = std::make_shared<CWorkflowObj>();
    const bool hidden = !name.empty() && name.front() == '~';
    form->setSzWorkflowname(hidden ? name.substr(1) : name);
    form->setBHidden(hidden);
    form->setWorkflowid(CGUID::GUIDBytes());
    form->setSzKey("key-" + name);
    return form;
}

// Each directory is one Add of node and forms, in the given order; the expected strings depend on
// that order, for example two "[Sales]Visits" children listed in input order.
std::shared_ptr<CDoubleArray> affairDataCatalogue(const std::vector<AffairDataDir>& dirs) {
    auto catalogue = std::make_shared<CDoubleArray>();
    for (const auto& dir : dirs) {
        auto node = std::make_shared<CDirectoryObj>();
        node->setSzNodename(dir.name);
        Array forms;
        for (const auto& form : dir.forms) forms.push_back(Value(affairDataForm(form)));
        catalogue->Add(Value(node), Value(std::move(forms)));
    }
    return catalogue;
}

// The tree as text: "Group{a,b,Child{c}}" per group, joined by " | ".
std::string affairDataRender(const CAffairDataCell::Cells& cells) {
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) out += ",";
        const auto& cell = cells[i];
        out += cell->title().value_or("(nil)");
        // Type 0 is a group cell and its children go in braces, joined by commas; other cells
        // print only their title, and a missing title prints "(nil)". Example: group A holding a1
        // and child B with b1 gives "A{a1,B{b1}}".
        if (cell->type() == 0) out += "{" + affairDataRender(cell->cells()) + "}";
    }
    return out;
}

struct AffairTreeCase {
    const char* label;
    std::vector<AffairDataDir> dirs;
    std::string expected;
};

// The label of each case becomes its test name through the name generator below.
class AffairDataTreeTest : public ::testing::TestWithParam<AffairTreeCase> {};

TEST_P(AffairDataTreeTest, BuildsTheGroups) {
    CAffairData data;
    data.updateDataWithDoubleArray(affairDataCatalogue(GetParam().dirs));
    EXPECT_EQ(affairDataRender(data.arData()), GetParam().expected);
}

// "HiddenFormsOnly" shows that hidden forms are dropped but their directory still adds an empty
// child or group ("A{B{}}", "C{}"). "EmptyDirectoriesAddNothing" shows that a directory with no
// forms adds no node at all.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, AffairDataTreeTest,
    ::testing::Values(
        AffairTreeCase{"GroupThenChildren",
                       {{"[A]", {"a1", "a2"}}, {"[A]B", {"b1"}}, {"[A]C", {"c1"}}},
                       "A{a1,a2,B{b1},C{c1}}"},
        AffairTreeCase{"UngroupedAfterGroups",
                       {{"X", {"x1"}}, {"[A]B", {"b1"}}, {"Y", {"y1"}}, {"[D]", {"d1"}}},
                       "A{B{b1}},D{d1},无分类{X{x1},Y{y1}}"},
        AffairTreeCase{"HiddenDirectories",
                       {{"<qzaffairdatacount>", {"stat"}},
                        {"<地图事务>", {"map"}},
                        {"<Internal", {"i1"}},
                        {"[A]", {"a1"}}},
                       "A{a1},无分类{<Internal{i1}}"},
        AffairTreeCase{"EmptyBrackets", {{"[]X", {"x1"}}}, "无分类{X{x1}}"},
        AffairTreeCase{"TextBeforeBracketDropped",
                       {{"x[Sales]Visits", {"v1"}}, {"[Sales]Visits", {"v2"}}},
                       "Sales{Visits{v1},Visits{v2}}"},
        AffairTreeCase{"ReversedBracketsHaveNoGroup", {{"]a[b", {"f"}}}, "无分类{]a[b{f}}"},
        AffairTreeCase{"HiddenFormsOnly",
                       {{"[A]B", {"~h1"}}, {"[C]", {"~h2"}}, {"Z", {"~h3", "z1"}}},
                       "A{B{}},C{},无分类{Z{z1}}"},
        AffairTreeCase{
            "EmptyDirectoriesAddNothing", {{"[A]B", {}}, {"Q", {}}, {"[E]", {"e1"}}}, "E{e1}"},
        AffairTreeCase{"EmptyCatalogue", {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The group is the text between the first "[" and the next "]", with anything before "[" dropped,
// and the child is what follows. "[]X" gives an empty group, not none, and "x[S]V]w" gives group
// "S" and child "V]w". Only a name that both starts with "<" and ends with ">" is hidden.
TEST(CAffairDataTest, DirectoryNameRules) {
    struct Row {
        const char* name;
        bool hidden;
        std::optional<std::string> group;
        std::string child;
    };
    const Row rows[] = {
        {"[A]B", false, "A", "B"},          {"[A]", false, "A", ""},
        {"X", false, std::nullopt, "X"},    {"[]X", false, "", "X"},
        {"<a>", true, std::nullopt, "<a>"}, {"<Internal", false, std::nullopt, "<Internal"},
        {"[A", false, std::nullopt, "[A"},  {"A]", false, std::nullopt, "A]"},
        {"", false, std::nullopt, ""},      {"<", false, std::nullopt, "<"},
        {"x[S]V]w", false, "S", "V]w"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CAffairData::isHideGroup(row.name), row.hidden);
        EXPECT_EQ(CAffairData::affairGroupName(row.name), row.group);
        EXPECT_EQ(CAffairData::affairChildGroupName(row.name), row.child);
    }
}

// Group 0 lists its own forms before its child groups, so affairNumberAtGroup(0) is 2 (a1 and B).
// affairAtGroup(0, 1, 1) walks group A, then child B, then b2.
TEST(CAffairDataTest, QueriesByGroupAndChild) {
    CAffairData data;
    data.updateDataWithDoubleArray(
        affairDataCatalogue({{"[A]", {"a1"}}, {"[A]B", {"b1", "b2"}}, {"X", {"x1"}}}));
    EXPECT_EQ(data.affairGroupNames(), (std::vector<std::string>{"A", "无分类"}));
    EXPECT_EQ(data.affairNamesAtGroup(0), (std::vector<std::string>{"a1", "B"}));
    EXPECT_EQ(data.affairChildGroupNamesAtGroup(1), (std::vector<std::string>{"X"}));
    EXPECT_EQ(data.affairNamesAtGroup(0, 1), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(data.affairNumberAtGroup(0), 2);
    auto affair = data.affairAtGroup(0, 1, 1);
    ASSERT_TRUE(affair);
    EXPECT_EQ(affair->type(), 1);
    EXPECT_EQ(affair->szAffairId(),
              CGUID::GUIDLowStringWithGUIDBytes(affair->workflow()->workflowid()));
    EXPECT_EQ(data.affairAtGroup(0, 1)->type(), 0);
    EXPECT_FALSE(data.affairAtGroup(0, 1)->szAffairId());
    EXPECT_EQ(CAffairData::cellForTitle("B", data.affairsAtGroup(0)), data.affairAtGroup(0, 1));
    EXPECT_FALSE(CAffairData::cellForTitle("nope", data.affairsAtGroup(0)));
    // Indexes outside the tree answer nothing rather than fail.
    EXPECT_FALSE(data.affairAtGroup(5, 0));
    // The third index asks inside a1, which is an affair with no children.
    EXPECT_FALSE(data.affairAtGroup(0, 0, 0));
    EXPECT_FALSE(data.affairAtGroup(0, -1));
    EXPECT_EQ(data.affairNumberAtGroup(-1), 0);
    EXPECT_TRUE(data.affairNamesAtGroup(0, 9).empty());
}

// Only the first statistics form ("stat", not "other") is kept. A nil catalogue changes nothing,
// and a later catalogue whose statistics directory is empty leaves the tree empty but keeps the
// earlier form.
TEST(CAffairDataTest, NilCatalogueKeepsTreeAndStatisticFormIsKept) {
    CAffairData data;
    data.updateDataWithDoubleArray(
        affairDataCatalogue({{"<qzaffairdatacount>", {"stat", "other"}}, {"[A]", {"a1"}}}));
    ASSERT_TRUE(data.statisticData()->workflowObj());
    EXPECT_EQ(data.statisticData()->workflowObj()->szWorkflowname(), "stat");
    data.updateDataWithDoubleArray(nullptr);
    EXPECT_EQ(data.affairGroupNames(), (std::vector<std::string>{"A"}));
    // An empty statistics directory hands over nothing.
    data.updateDataWithDoubleArray(affairDataCatalogue({{"<qzaffairdatacount>", {}}}));
    EXPECT_TRUE(data.arData().empty());
    EXPECT_EQ(data.statisticData()->workflowObj()->szWorkflowname(), "stat");
}

// Giving an affair cell child cells turns it into a group: type 0, with its id and workflow
// cleared.
TEST(CAffairDataTest, CellContentSetsTypeAndId) {
    auto form = affairDataForm("f");
    auto cell = CAffairDataCell::affairDataCellWithTitle("f", form);
    EXPECT_EQ(cell->type(), 1);
    EXPECT_TRUE(cell->szAffairId());
    cell->setContent(CAffairDataCell::Cells{});
    EXPECT_EQ(cell->type(), 0);
    EXPECT_FALSE(cell->szAffairId());
    EXPECT_FALSE(cell->workflow());
}

}  // namespace
