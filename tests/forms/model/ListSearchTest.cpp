// The list's search and filter: typed texts over the search columns, scans over the scan
// column, the two kinds of filter drop-down, and what the filtered groups hold.

#include <gtest/gtest.h>

#include "CListRTAtt.h"
#include "RowDataFixtures.h"

using namespace rowdatafixtures;
namespace key = listrowkey;

namespace {

struct ListSearchPage {
    std::shared_ptr<CRichTextFrameAtt> page;
    std::shared_ptr<CListRTAtt> list;
};

ListSearchPage listSearchPage(const std::string& attributes) {
    ListSearchPage made;
    made.page = parsePage("<f><ls i=\"l\" " + attributes + "/></f>");
    made.list = attributeWithId<CListRTAtt>(*made.page, "l");
    return made;
}

// The first title of every filtered row, groups joined with "|".
std::string filteredTitles(const CListRTAtt& list) {
    std::string out;
    const auto groups = list.m_arFilterDataSource();
    if (!groups) return "<none>";
    for (const auto& group : *groups) {
        if (!out.empty()) out += "|";
        std::string line;
        for (const auto& row : group) {
            if (!line.empty()) line += ",";
            const Array* titles = row->get(key::kTitles).array();
            line += titles && !titles->empty() ? titles->front().stringValue() : "?";
        }
        out += line;
    }
    return out;
}

const Table kStores = {{"name", "code", "area", "amt", "note"},
                       {"apple", "A1", "east", "20", ""},
                       {"carrot", "C1", "west", "5", "fresh"},
                       {"pineapple", "P1", "east", "12", ""},
                       {"melon", "", "west", "30", ""}};

}  // namespace

TEST(ListSearch, TextsScansAndDropDowns) {
    struct Case {
        const char* attributes;
        const char* text;
        bool scan;
        int filterIndex;  // -1 leaves the drop-down as it is
        const char* shown;
        bool any;
    };
    const Case cases[] = {
        // An empty text with the drop-down on "全部" passes every row, statistics included.
        {R"(ti="$name#" stat="$amt#")", "", false, -1, "apple,carrot,pineapple,melon,67.00", true},
        {R"(ti="$name#" gn="$area#")", "", false, 0, "apple,carrot,pineapple,melon", true},
        // Without "sc" the title's columns are searched, case-sensitively.
        {R"(ti="$name#")", "apple", false, -1, "apple,pineapple", true},
        {R"(ti="$name#")", "APPLE", false, -1, "", false},
        // Any of the search columns may hold the text; statistics rows never pass a search.
        {R"(ti="$name#" sc="$code#;note" stat="$amt#")", "1", false, -1, "apple,carrot,pineapple",
         true},
        {R"(ti="$name#" sc="note")", "fresh", false, -1, "carrot", true},
        // A row whose search columns are empty or missing never passes a typed search.
        {R"(ti="$name#" sc="note")", "e", false, -1, "carrot", true},
        {R"(ti="$name#" sc="nothere")", "a", false, -1, "", false},
        // A title without placeholders searches every column.
        {R"(ti="name")", "west", false, -1, "carrot,melon", true},
        // A scan matches the scan column exactly and ignores the drop-down.
        {R"(ti="$name#" cen="$code#" gn="$area#")", "C1", true, 1, "carrot", true},
        {R"(ti="$name#" cen="code")", "C", true, -1, "", false},
        // Kind 1: the column equals the chosen value; groups left without rows go.
        {R"(ti="$name#" gn="$area#")", "", false, 1, "apple,pineapple", true},
        {R"(ti="$name#" gs="area" gn="$area#")", "", false, 2, "carrot,melon", true},
        {R"(ti="$name#" gn="$area#")", "apple", false, 2, "", false},
        // Kind 2: the first label whose condition holds must be the chosen one.
        {R"(ti="$name#" gn="$amt#;gt;15;大单|$amt#;gt;10;中单|$amt#;lt;100;小单")", "", false, 1,
         "apple,melon", true},
        {R"(ti="$name#" gn="$amt#;gt;15;大单|$amt#;gt;10;中单|$amt#;lt;100;小单")", "", false, 2,
         "pineapple", true},
        {R"(ti="$name#" gn="$amt#;gt;15;大单|$amt#;gt;100;巨单")", "", false, 2, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " / " + c.text);
        auto [page, list] = listSearchPage(c.attributes);
        ASSERT_TRUE(list);
        list->setM_datasource(result(kStores));
        if (c.filterIndex >= 0) {
            ASSERT_TRUE(list->m_gsaGn());
            list->m_gsaGn()->setM_nDefault(c.filterIndex);
        }
        EXPECT_EQ(list->searchWithContent(c.text, c.scan), c.any);
        EXPECT_EQ(filteredTitles(*list), c.shown);
    }
}

TEST(ListSearch, FilteredRowsAreTheListsOwnRowsAndStayUntilTheNextSearch) {
    auto [page, list] = listSearchPage(R"(ti="$name#" gs="area" m="0")");
    list->setM_datasource(result(kStores));
    EXPECT_FALSE(list->m_arFilterDataSource());
    ASSERT_TRUE(list->searchWithContent("apple", false));
    const auto filtered = list->m_arFilterDataSource();
    ASSERT_EQ(filtered->size(), 1u);
    ASSERT_EQ(filtered->front().size(), 2u);
    // A tick made through the filtered rows is the list's own row's.
    filtered->front()[1]->dictionary(key::kEdit)->set(key::kEditValue, Value("1"));
    EXPECT_EQ(list->m_arGroupds()->front()[1]->dictionary(key::kEdit)->get(key::kEditValue),
              Value("1"));
    // A new result does not clear the last search.
    list->setM_datasource(result({{"name"}, {"other"}}));
    EXPECT_EQ(list->m_arFilterDataSource(), filtered);
    // A search that passes nothing leaves the filtered groups empty.
    EXPECT_FALSE(list->searchWithContent("zzz", false));
    ASSERT_TRUE(list->m_arFilterDataSource());
    EXPECT_TRUE(list->m_arFilterDataSource()->empty());
}

TEST(ListSearch, CheckingOneRowByKeyKind) {
    auto [page, list] = listSearchPage(R"(ti="$name#")");
    const Dictionary values = [] {
        Dictionary d;
        d.set("name", Value("apple"));
        d.set("amt", Value("20"));
        return d;
    }();
    const CListRTAtt::Compare isApple = [](const std::optional<std::string>& v) {
        return v && *v == "apple";
    };
    const CListRTAtt::Compare isBig = [](const std::optional<std::string>& v) {
        return v && *v == "big";
    };
    EXPECT_TRUE(list->checkData(&values, Value(), isApple));
    EXPECT_TRUE(list->checkData(nullptr, Value(), isApple));
    EXPECT_FALSE(list->checkData(nullptr, Value(Array{}), isApple));
    EXPECT_TRUE(list->checkData(&values, Value(Array{}), isApple));
    EXPECT_TRUE(list->checkData(&values, Value(Array{Value("amt"), Value("name")}), isApple));
    EXPECT_FALSE(list->checkData(&values, Value(Array{Value("Name")}), isApple));
    EXPECT_TRUE(list->checkData(&values, Value("$amt#;gt;10;big|$amt#;lt;10;small"), isBig));
    EXPECT_FALSE(list->checkData(&values, Value("$amt#;gt;100;big"), isBig));
    EXPECT_FALSE(list->checkData(&values, Value(7), isApple));
    EXPECT_FALSE(list->checkData(&values, Value(Array{Value("name")}), nullptr));
}
