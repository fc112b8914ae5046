// The form catalogue's categories as pure functions: the parser of the "[" ... "]" pairs in a
// directory name, the category table built from a catalogue, the current category after a
// rebuild and the navigation bar's title.

#include <gtest/gtest.h>

#include "CDirectoryObj.h"
#include "CMobileOfficeController.h"
#include "CWorkflowObj.h"

namespace {

// GetCategoryWithCateStr fills found with the text of each "[" ... "]" pair and returns the offset
// where the display name starts. Text between pairs is dropped: "x[A]y[B]Name" gives A and B, and
// the display name starts after the last "]".
TEST(CatalogueCategory, TheParserReadsEveryPairAndTheNameAfterThem) {
    struct Case {
        std::string name;
        // nullopt means no complete pair was found. That is not the same as an empty pair:
        // "[]Empty" gives one empty category.
        std::optional<std::vector<std::string>> categories;
        std::string display;
    };
    using V = std::vector<std::string>;
    const std::vector<Case> cases = {
        {"[A]", V{"A"}, ""},
        {"[Sales][Visits]Store check", V{"Sales", "Visits"}, "Store check"},
        {"x[A]y[B]Name", V{"A", "B"}, "Name"},
        {"Plain", std::nullopt, "Plain"},
        {"][A", std::nullopt, "][A"},
        {"[A]]B", V{"A"}, "]B"},
        {"[]Empty", V{""}, "Empty"},
        {"[open only", std::nullopt, "[open only"},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::vector<std::string>> found;
        const size_t at = CMobileOfficeController::GetCategoryWithCateStr(c.name, found);
        EXPECT_EQ(found, c.categories);
        // For "[A]" the offset is 3, the name's size, so the display name is empty. The check
        // keeps substr from getting an offset past the size, where it would throw out_of_range.
        EXPECT_EQ(at < c.name.size() ? c.name.substr(at) : std::string(), c.display);
    }
}

// A catalogue of directories (name, number of forms).
std::shared_ptr<CDoubleArray> catalogueOf(const std::vector<std::pair<std::string, int>>& dirs) {
    auto catalogue = std::make_shared<CDoubleArray>();
    int code = 0;
    for (const auto& [name, forms] : dirs) {
        auto directory = std::make_shared<CDirectoryObj>();
        directory->setSzNodename(name);
        // Node codes run "n0", "n1", … in input order, so the later check can expect "n0" on the
        // first directory.
        directory->setSzNodecode("n" + std::to_string(code++));
        Array list;
        for (int i = 0; i < forms; ++i) {
            auto form = std::make_shared<CWorkflowObj>();
            form->setSzWorkflowname(name + " form " + std::to_string(i));
            list.push_back(Value(form));
        }
        // Each catalogue entry pairs a directory, as the key, with an array of its forms, as the
        // value.
        catalogue->Add(Value(directory), Value(std::move(list)));
    }
    return catalogue;
}

// category -> display names of its directories.
std::map<std::string, std::vector<std::string>> namesOf(
    const CMobileOfficeController::CategoryTable& table) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [category, list] : table.directories)
        for (int32_t i = 0; i < list->Size(); ++i) {
            Value key, value;
            list->GetAt(i, key, value);
            // The expected names are display names, such as "x" for "[A]x". So the table's
            // directories carry their names without the pairs. A missing name reads as "".
            out[category].push_back(key.objectAs<CDirectoryObj>()->szNodename().value_or(""));
        }
    return out;
}

TEST(CatalogueCategory, TheTableGroupsDirectoriesByCategory) {
    using Titles = std::vector<std::string>;
    using Names = std::map<std::string, std::vector<std::string>>;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> dirs;
        Titles titles;
        Names names;
        std::optional<std::string> title;
    };
    // Directories without pairs go under "无分类", which is listed last. Names starting with "<" or
    // ending with ">" are dropped, and so are directories with no forms. The title is the single
    // category, "应用" for only "无分类" or nothing, and nullopt for several categories.
    const std::vector<Case> cases = {
        {"no brackets: one category, no drop-down, the title 应用",
         {{"Visits", 2}, {"Orders", 1}},
         {"无分类"},
         {{"无分类", {"Visits", "Orders"}}},
         std::string("应用")},
        {"无分类 goes last",
         {{"Plain", 1}, {"[A]x", 1}, {"[B]y", 1}},
         {"A", "B", "无分类"},
         {{"A", {"x"}}, {"B", {"y"}}, {"无分类", {"Plain"}}},
         std::nullopt},
        {"hidden and empty directories are left out",
         {{"<Internal>", 1}, {"[A]Reports>", 1}, {"<[A]x", 1}, {"[A]empty", 0}, {"[A]kept", 1}},
         {"A"},
         {{"A", {"kept"}}},
         std::string("A")},
        {"a directory in two categories is in both",
         {{"[A][B]both", 1}},
         {"A", "B"},
         {{"A", {"both"}}, {"B", {"both"}}},
         std::nullopt},
        {"[A] alone: an empty display name", {{"[A]", 3}}, {"A"}, {{"A", {""}}}, std::string("A")},
        {"nothing", {}, {}, {}, std::string("应用")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto table = CMobileOfficeController::ReSetMenuDicWith(*catalogueOf(c.dirs));
        EXPECT_EQ(table.titles, c.titles);
        EXPECT_EQ(namesOf(table), c.names);
        EXPECT_EQ(CMobileOfficeController::titleForCategories(table.titles), c.title);
    }
    // Node codes and forms travel with the shown directory.
    const auto table = CMobileOfficeController::ReSetMenuDicWith(*catalogueOf({{"[A]x", 2}}));
    Value key, value;
    table.directories.at("A")->GetAt(0, key, value);
    EXPECT_EQ(key.objectAs<CDirectoryObj>()->szNodecode(), std::optional<std::string>("n0"));
    ASSERT_TRUE(value.array());
    EXPECT_EQ(value.array()->size(), 2u);
}

TEST(CatalogueCategory, ALongOddCatalogueShowsWhatCanBeShown) {
    std::vector<std::pair<std::string, int>> dirs;
    // There are 300 distinct categories. "" and "[" have no complete pair and land in "无分类", while
    // ">" is hidden, so 301 titles are expected.
    for (int i = 0; i < 300; ++i) dirs.emplace_back("[C" + std::to_string(i) + "]d", 1);
    dirs.emplace_back("", 1);
    dirs.emplace_back("[", 1);
    dirs.emplace_back(">", 1);
    const auto table = CMobileOfficeController::ReSetMenuDicWith(*catalogueOf(dirs));
    ASSERT_EQ(table.titles.size(), 301u);
    EXPECT_EQ(table.titles.back(), "无分类");
    EXPECT_EQ(namesOf(table).at("无分类"), (std::vector<std::string>{"", "["}));
}

// Each case traces the choice. A current title still present gives its index ("C" → 2). A current
// title that is gone gives 0, ignoring kept. No current title gives kept if it is in range (1 →
// 1), else 0 (5 → 0). No titles give nullopt.
TEST(CatalogueCategory, TheCurrentCategorySurvivesARebuildByName) {
    using V = std::vector<std::string>;
    struct Case {
        V titles;
        std::optional<std::string> current;
        size_t kept;
        std::optional<size_t> index;
    };
    const std::vector<Case> cases = {
        {{"A", "B", "C"}, std::string("C"), 0, 2}, {{"A", "B"}, std::string("gone"), 1, 0},
        {{"A", "B"}, std::nullopt, 1, 1},          {{"A", "B"}, std::nullopt, 5, 0},
        {{}, std::string("A"), 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMobileOfficeController::currentIndexAfterRebuild(c.titles, c.current, c.kept),
                  c.index);
}

}  // namespace
