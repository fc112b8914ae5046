// The cascade selector: the tree it builds from rows, what it chooses from a value text and
// what it reports, and the control a person taps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CCascadeSelectorRT.h"
#include "CCascadeSelectorRTAtt.h"
#include "CDataSourceMessageOutputObj.h"
#include "FormControlsTestSupport.h"

namespace {

using formctrl::parse;

// Rows of (code → text) cells in the given column order.
std::shared_ptr<CDataSourceMessageOutputObj> cascadeRows(
    const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows) {
    auto output = CDataSourceMessageOutputObj::initWithArray();
    for (const auto& values : rows) {
        ObjectArray<CDictionaryObj> cells;
        for (size_t i = 0; i < values.size() && i < columns.size(); ++i)
            cells.push_back(std::make_shared<CDictionaryObj>(columns[i], values[i]));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

std::shared_ptr<CCascadeSelectorRTAtt> cascadeAtt(const std::string& attributes) {
    auto page =
        parse("<f><cs i=\"c\" c=\"地区\" ti=\"t\" id=\"k\" pid=\"p\" " + attributes + "/></f>");
    std::shared_ptr<CCascadeSelectorRTAtt> found;
    for (const auto& top : page->m_arCtrlAtt()) {
        top->enumRichTextCtrlAttsUsingBlock([&](const auto& att, bool& stop) {
            if (auto cs = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(att)) {
                found = cs;
                stop = true;
            }
        });
    }
    EXPECT_TRUE(found) << attributes;
    return found;
}

// The tree as "title(children…)" in pre-order, leaves marked with their type.
std::string cascadeShape(const CCascadeSelectorCellData::Ptr& node) {
    if (!node) return "-";
    std::string text = node->title();
    if (node->children().empty()) return text + ":" + std::to_string(node->type());
    text += "(";
    for (size_t i = 0; i < node->children().size(); ++i) {
        if (i > 0) text += " ";
        text += cascadeShape(node->children()[i]);
        EXPECT_EQ(node->children()[i]->parent(), node);
    }
    return text + ")";
}

const std::vector<std::string> kCascadeColumns{"k", "t", "p"};

}  // namespace

TEST(CascadeSelectorAttTest, TreesFromRows) {
    struct Case {
        const char* name;
        const char* attributes;
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
        const char* shape;
    };
    const Case cases[] = {
        {"flat single choice",
         R"(lm="0" cm="0")",
         kCascadeColumns,
         {{"1", "甲", "0"}, {"2", "乙", "0"}},
         "地区(甲:1 乙:1)"},
        {"flat multiple choice",
         R"(lm="0" cm="2")",
         kCascadeColumns,
         {{"1", "甲", "0"}, {"2", "乙", "0"}},
         "地区(甲:2 乙:2)"},
        {"id tree, parents after children",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "省", "0"}, {"3", "县", "2"}, {"2", "市", "1"}, {"4", "镇", "2"}},
         "省(市(县:1 镇:1))"},
        {"first row below the top climbs to it",
         R"(lm="1" cm="1")",
         kCascadeColumns,
         {{"2", "市", "1"}, {"3", "县", "2"}, {"1", "省", "0"}},
         "省(市(县:2))"},
        {"first row a leaf",
         R"(lm="1")",
         kCascadeColumns,
         {{"3", "县", "2"}, {"2", "市", "1"}, {"1", "省", "0"}},
         "-"},
        {"no column for the parent", R"(lm="1")", {"k", "t"}, {{"1", "省"}, {"2", "市"}}, "-"},
        {"no title column", R"(lm="0")", {"k", "x"}, {{"1", "a"}}, "-"},
        {"a short row is skipped",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "省", "0"}, {"2", "市"}, {"3", "县", "1"}},
         "省(县:1)"},
        {"a cycle above the first row is cut",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "甲", "3"}, {"2", "乙", "1"}, {"3", "丙", "2"}},
         "乙(丙(甲:1))"},
        {"a node its own parent",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "甲", "1"}, {"2", "乙", "1"}},
         "甲(乙:1)"},
        {"a cycle away from the root stays out",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "甲", "0"}, {"2", "乙", "1"}, {"8", "环", "9"}, {"9", "圈", "8"}},
         "甲(乙:1)"},
        {"a duplicate id joins the first",
         R"(lm="1")",
         kCascadeColumns,
         {{"1", "甲", "0"}, {"2", "乙", "1"}, {"2", "乙二", "1"}, {"3", "丙", "2"}},
         "甲(乙(丙:1) 乙二:1)"},
        {"an unknown kind leaves no tree", R"(lm="5")", kCascadeColumns, {{"1", "甲", "0"}}, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto att = cascadeAtt(c.attributes);
        att->setDataWith(cascadeRows(c.columns, c.rows));
        EXPECT_EQ(cascadeShape(att->rootData()), c.shape);
        EXPECT_EQ(att->data().size(), att->rootData() ? 1u : 0u);
    }
}

TEST(CascadeSelectorAttTest, NoRowsDropTheTree) {
    auto att = cascadeAtt(R"(lm="0")");
    att->setDataWith(cascadeRows(kCascadeColumns, {{"1", "甲", "0"}}));
    ASSERT_TRUE(att->rootData());
    att->setDataWith(cascadeRows(kCascadeColumns, {}));
    EXPECT_FALSE(att->rootData());
    att->setDataWith(nullptr);
    EXPECT_FALSE(att->rootData());
    EXPECT_EQ(att->GetText(0), "");
    att->SetText("甲", 0);  // nothing to choose in
    EXPECT_EQ(att->GetText(0), "");
}

TEST(CascadeSelectorAttTest, ChoosingByTitlesOrIds) {
    // Two leaves titled 乙 under different branches.
    const std::vector<std::vector<std::string>> rows{{"1", "根", "0"}, {"2", "东", "1"},
                                                     {"3", "乙", "2"}, {"4", "西", "1"},
                                                     {"5", "乙", "4"}, {"6", "丁", "4"}};
    struct Case {
        const char* tv;
        int setType;
        const char* text;
        const char* lookup;  // value type 0
        const char* sheet;   // value type 2
        const char* description;
    };
    const Case cases[] = {
        {"", 0, "乙", "乙", "乙", "乙"},
        {"", 0, "乙,乙", "乙,乙", "乙,乙", "乙, 乙"},
        {"", 0, "丁,乙", "乙,丁", "乙,丁", "乙, 丁"},
        {"A,1", 0, "5,6", "5,6", "乙,丁", "乙, 丁"},
        {"A,1", 2, "乙", "3", "乙", "乙"},
        {"C,1", 2, "5", "乙", "5", "乙"},
        {"A,2;C,1", 0, "丁", "丁", "6", "丁"},
        {"A,7", 0, "丁", "丁", "丁", "丁"},  // an unknown digit gives titles
        {"", 0, "", "", "", ""},
        {"", 0, "无,,", "", "", ""},
        {"", 0, "东", "", "", ""},  // branches are never chosen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tv) + " / " + c.text);
        auto att = cascadeAtt(std::string(R"(lm="1" cm="1")") +
                              (*c.tv ? std::string(" tv=\"") + c.tv + "\"" : ""));
        att->setDataWith(cascadeRows(kCascadeColumns, rows));
        att->SetText(c.text, c.setType);
        EXPECT_EQ(att->GetText(0), c.lookup);
        EXPECT_EQ(att->GetText(2), c.sheet);
        EXPECT_EQ(att->description(), c.description);
    }
}

TEST(CascadeSelectorAttTest, AValueBeforeTheRowsIsChosenWhenTheyCome) {
    auto att = cascadeAtt(R"(lm="0" tv="B,1")");
    att->SetText("2", 3);
    EXPECT_EQ(att->GetText(3), "");
    att->setDataWith(cascadeRows(kCascadeColumns, {{"1", "甲", "0"}, {"2", "乙", "0"}}));
    EXPECT_EQ(att->GetText(3), "2");
    EXPECT_EQ(att->GetText(0), "乙");
    // New rows choose again from the same text.
    att->setDataWith(cascadeRows(kCascadeColumns, {{"2", "丙", "0"}}));
    EXPECT_EQ(att->description(), "丙");
}
