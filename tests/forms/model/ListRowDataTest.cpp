// The list's row dictionaries: groups, titles, statistics, edit state, highlight, the
// collection of rows to save and the reload of a check list after it.

#include <gtest/gtest.h>
#include <atomic>

#include "CListRTAtt.h"
#include "Clock.h"
#include "RowDataFixtures.h"
#include "RunLoop.h"

using namespace rowdatafixtures;
namespace key = listrowkey;

namespace {

// A parsed page together with its list attribute found by id "l".
struct ListPage {
    std::shared_ptr<CRichTextFrameAtt> page;
    std::shared_ptr<CListRTAtt> list;
};

ListPage listPage(const std::string& element) {
    ListPage made;
    // The extra element "other" with value "page" gives the list's conditions a page key to refer
    // to.
    made.page = parsePage("<f>" + element + "<e i=\"other\" k=\"other\" v=\"page\"/></f>");
    made.list = attributeWithId<CListRTAtt>(*made.page, "l");
    return made;
}

// A value that is not an array gives an empty list.
std::vector<std::string> texts(const Value& value) {
    std::vector<std::string> out;
    if (const Array* list = value.array()) {
        for (const Value& item : *list) out.push_back(item.stringValue());
    }
    return out;
}

std::string editOf(const CRTRowDictionary& row, const std::string& name) {
    const Dictionary* edit = row.dictionary(key::kEdit);
    return edit ? edit->get(name).stringValue() : "<none>";
}

std::vector<std::string> groupTitles(const CListRTGroup& group) {
    std::vector<std::string> out;
    for (const auto& row : group) {
        const auto titles = texts(row->get(key::kTitles));
        out.push_back(titles.empty() ? "<none>" : titles.front());
    }
    return out;
}

// A header row and three data rows: groups x, y, x, and a non-numeric third amount that sums and
// comparisons have to skip.
const Table kAmounts = {{"k", "name", "g", "amt"},
                        {"1", "a", "x", "10"},
                        {"2", "b", "y", "20"},
                        {"3", "c", "x", "abc"}};

}  // namespace

TEST(ListRowData, WithoutGroupColumnEveryRowIsInOneDefaultGroup) {
    auto [page, list] = listPage(R"(<ls i="l" ti="$name#"/>)");
    ASSERT_TRUE(list);
    list->setM_datasource(result(kAmounts));
    const auto groups = list->m_arGroupds();
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 1u);
    EXPECT_EQ(groupTitles(groups->front()), (std::vector<std::string>{"a", "b", "c"}));
    // Without gs, every row is given the group title "default-group".
    for (const auto& row : groups->front()) EXPECT_EQ(row->text(key::kGroupTitle), "default-group");
}

TEST(ListRowData, GroupsFollowFirstAppearanceAndRowsKeepResultOrder) {
    auto [page, list] = listPage(R"(<ls i="l" ti="$name#" gs="$g#"/>)");
    // Groups appear in the order their values first show (y, x, z), and rows within a group keep
    // their result order.
    list->setM_datasource(
        result({{"name", "g"}, {"a", "y"}, {"b", "x"}, {"c", "y"}, {"d", "z"}, {"e", "x"}}));
    const auto groups = *list->m_arGroupds();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groupTitles(groups[0]), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(groupTitles(groups[1]), (std::vector<std::string>{"b", "e"}));
    EXPECT_EQ(groupTitles(groups[2]), (std::vector<std::string>{"d"}));
    EXPECT_EQ(groups[1][0]->text(key::kGroupTitle), "x");
}

TEST(ListRowData, AGroupColumnTheRowsLackGivesOneGroupOfAllRows) {
    auto [page, list] = listPage(R"(<ls i="l" ti="$name#" gs="$nothere#"/>)");
    list->setM_datasource(result(kAmounts));
    const auto groups = *list->m_arGroupds();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 3u);
    // A group reference to a column the rows lack gives one group with an empty title.
    EXPECT_EQ(groups[0][0]->text(key::kGroupTitle), "");
}

TEST(ListRowData, TitlesAndWidthShares) {
    struct Case {
        const char* element;
        std::vector<std::string> titles;
        float rate;
    };
    const Case cases[] = {
        {R"(<ls i="l" ti="$name#,$amt#"/>)", {"a", "10"}, 0.66f},
        {R"(<ls i="l" ti="NAME"/>)", {"a"}, 0.66f},
        {R"(<ls i="l" ti="nothere"/>)", {"nothere"}, 0.66f},
        {R"(<ls i="l" ti="$name#;2:1"/>)", {"a"}, 2.0f / 3.0f},
        {R"(<ls i="l" ti="$name#;1:3"/>)", {"a"}, 0.25f},
        // A part that is not two numbers, or a share outside the width, keeps the default.
        {R"(<ls i="l" ti="$name#;wide:1"/>)", {"a"}, 0.66f},
        {R"(<ls i="l" ti="$name#;2:x"/>)", {"a"}, 0.66f},
        {R"(<ls i="l" ti="$name#;0:0"/>)", {"a"}, 0.66f},
        {R"(<ls i="l" ti="$name#;1:-3"/>)", {"a"}, 0.66f},
        {R"(<ls i="l" ti="$name#;2"/>)", {"a"}, 0.66f},
        {R"(<ls i="l" ti="$name#;-1:1"/>)", {"a"}, 0.66f},
        {R"(<ls i="l" ti="$nothere# $NAME#"/>)", {"$nothere# a"}, 0.66f},
        {R"(<ls i="l"/>)", {""}, 0.66f},
    };
    for (const auto& c : cases) {
        auto [page, list] = listPage(c.element);
        list->setM_datasource(result(kAmounts));
        const auto groups = *list->m_arGroupds();
        const auto& row = *groups.front().front();
        EXPECT_EQ(texts(row.get(key::kTitles)), c.titles) << c.element;
        EXPECT_FLOAT_EQ(list->segmentRate(), c.rate) << c.element;
    }
}

TEST(ListRowData, ListAndGroupStatistics) {
    struct Case {
        const char* element;
        Table rows;
        // The titles of each group, statistics rows included.
        std::vector<std::vector<std::string>> groups;
    };
    const Table signedAmounts = {
        {"name", "amt"}, {"a", "10"}, {"b", "20"}, {"c", "2.5"}, {"d", "-1"}};
    const Case cases[] = {
        {R"(<ls i="l" ti="$name#" stat="合计$amt#元"/>)",
         kAmounts,
         {{"a", "b", "c", "合计30.00元"}}},
        {R"(<ls i="l" ti="$name#" stat="$QZCOUNT#"/>)", kAmounts, {{"a", "b", "c", "3.00"}}},
        {R"(<ls i="l" ti="$name#" stat="$amt#"/>)", signedAmounts, {{"a", "b", "c", "d", "31.50"}}},
        {R"(<ls i="l" ti="$name#" stat="no total" gnstat="none"/>)", kAmounts, {{"a", "b", "c"}}},
        {R"(<ls i="l" ti="$name#" gs="$g#" gnstat="$amt#/$qzcount#" stat="$amt#"/>)",
         kAmounts,
         {{"a", "c", "10.00/2.00"}, {"b", "20.00/1.00", "30.00"}}},
    };
    for (const auto& c : cases) {
        auto [page, list] = listPage(c.element);
        list->setM_datasource(result(c.rows));
        const auto groups = *list->m_arGroupds();
        ASSERT_EQ(groups.size(), c.groups.size()) << c.element;
        for (size_t g = 0; g < groups.size(); ++g)
            EXPECT_EQ(groupTitles(groups[g]), c.groups[g]) << c.element << " group " << g;
        const auto& last = groups.back().back();
        // A row highlighted "STA" is a statistics row: it has no parameters, no statistics text
        // and no image.
        if (last->text(key::kHighlight) == "STA") {
            EXPECT_FALSE(last->contains(key::kParameters));
            EXPECT_EQ(last->text(key::kStatisticsText), "");
            EXPECT_EQ(last->text(key::kImageUrl), "");
        }
    }
}

TEST(ListRowData, RowDictionaryHoldsSourceEditImageAndPosition) {
    auto [page, list] = listPage(
        R"(<ls i="l" m="0" id="k" ti="$name#" edit="$chk#" pic="http://img/$k#.png" st="$up#"/>)");
    list->setM_datasource(result({{"k", "name", "chk", "qzlon", "qzlat", "up"},
                                  {"1", "a", "1", "116.3", "", "0"},
                                  {"2", "b", "~"}}));
    const auto rows = list->m_arGroupds()->front();
    ASSERT_EQ(rows.size(), 2u);
    const auto& first = *rows[0];
    EXPECT_EQ(editOf(first, "EDIT"), "1");
    EXPECT_EQ(editOf(first, "EDITFLAG"), "0");
    EXPECT_EQ(editOf(first, "k"), "1");
    EXPECT_EQ(texts(first.get(key::kLonLat)), (std::vector<std::string>{"116.3", ""}));
    EXPECT_EQ(first.text(key::kImageUrl), "http://img/1.png");
    EXPECT_EQ(first.text(key::kImagePath), "");
    EXPECT_EQ(first.text(key::kUpload), "0");
    EXPECT_EQ(first.dictionary(key::kParameters)->get("name").stringValue(), "a");
    EXPECT_EQ(texts(first.get(key::kTitleForm)), (std::vector<std::string>{"$name#"}));
    // A short row: no edit column, no position, no upload column.
    const auto& second = *rows[1];
    // The second row lacks the chk, position and up cells, so those come out empty.
    EXPECT_EQ(editOf(second, "EDIT"), "");
    EXPECT_EQ(editOf(second, "EDITFLAG"), "0");
    EXPECT_EQ(texts(second.get(key::kLonLat)), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(second.text(key::kUpload), "");
}

TEST(ListRowData, HighlightRules) {
    struct Case {
        const char* focus;
        std::vector<std::string> highlights;  // for amounts 10, 20, abc
    };
    const Case cases[] = {
        {"$amt#;gt;15", {"HLIN", "HLIY", "HLIN"}},
        {"$other#;=;page", {"HLIY", "HLIY", "HLIY"}},
        {"le:big", {"HLIN", "HLIY", "HLIN"}},
        {"le:unknown", {"HLIN", "HLIN", "HLIN"}},
        {"", {"HLIN", "HLIN", "HLIN"}},
    };
    for (const auto& c : cases) {
        auto page = parsePage(std::string("<f><le i=\"big\">{if}{$amt# gt 15}{1}{else}{0}</le>") +
                              "<ls i=\"l\" ti=\"$name#\" focus=\"" + c.focus +
                              "\"/><e i=\"other\" k=\"other\" v=\"page\"/></f>");
        auto list = attributeWithId<CListRTAtt>(*page, "l");
        list->setM_datasource(result(kAmounts));
        std::vector<std::string> highlights;
        const auto groups = *list->m_arGroupds();
        for (const auto& row : groups.front()) highlights.push_back(row->text(key::kHighlight));
        EXPECT_EQ(highlights, c.highlights) << c.focus;
    }
}

TEST(ListRowData, ResultsWithoutRowsGiveNoGroups) {
    auto [page, list] = listPage(R"(<ls i="l" ti="$name#" stat="$amt#" gs="$g#"/>)");
    // Once a result has groups, a header-only result or a null result clears them. Positions and
    // saving then answer null as well.
    list->setM_datasource(result(kAmounts));
    ASSERT_TRUE(list->m_arGroupds());
    list->setM_datasource(result({{"name"}}));
    EXPECT_FALSE(list->m_arGroupds());
    list->setM_datasource(nullptr);
    EXPECT_FALSE(list->m_arGroupds());
    EXPECT_FALSE(list->GetLonAndLatDatas());
    EXPECT_EQ(list->UpdataDataSource(0), nullptr);
}

TEST(ListRowData, SearchConditionValuesAreCollectedOncePerResult) {
    auto [page, list] = listPage(R"(<ls i="l" ti="$name#"/>)");
    // The distinct values of the search column, in the order they first appear, are collected
    // again for each new result.
    list->setM_szSearchCondition("g");
    list->setM_datasource(result(kAmounts));
    EXPECT_EQ(list->m_filterCondition(), (RTTextList{"x", "y"}));
    list->setM_datasource(result({{"g"}, {"z"}}));
    EXPECT_EQ(list->m_filterCondition(), (RTTextList{"z"}));
}

TEST(ListRowData, SavingSelectsRowsBySaveType) {
    const Table checks = {{"k", "name", "chk"}, {"1", "a", "1"}, {"2", "b", "0"}, {"3", "c", ""}};
    struct Case {
        int saveType;
        std::vector<std::string> keys;
        std::vector<std::string> checksAfter;  // of the source rows
    };
    const Case cases[] = {
        {1, {"1"}, {"1", "0", ""}},
        {0, {"1", "2", "3"}, {"1", "0", "0"}},
        {2, {"2"}, {"1", "1", ""}},
    };
    for (const auto& c : cases) {
        auto [page, list] =
            listPage(R"(<ls i="l" m="0" id="k" ti="$name#" edit="$chk#" stat="$qzcount#"/>)");
        auto output = result(checks);
        list->setM_datasource(output);
        auto groups = *list->m_arGroupds();
        if (c.saveType == 2) {
            // The user ticks the second row on screen.
            Dictionary* edit = groups[0][1]->dictionary(key::kEdit);
            edit->set("EDIT", Value("1"));
            edit->set("EDITFLAG", Value("1"));
        }
        const auto saved = list->UpdataDataSource(c.saveType);
        ASSERT_TRUE(saved) << c.saveType;
        std::vector<std::string> keys;
        for (const auto& row : *saved->arOutput()) keys.push_back(*cellOf(*row, "k"));
        EXPECT_EQ(keys, c.keys) << c.saveType;
        std::vector<std::string> after;
        for (const auto& row : *output->arOutput()) after.push_back(*cellOf(*row, "chk"));
        EXPECT_EQ(after, c.checksAfter) << c.saveType;
        // Saved rows are the result's own row objects.
        EXPECT_EQ(saved->arOutput()->front().get(),
                  (*output->arOutput())[std::stoi(c.keys.front()) - 1].get());
    }
}

TEST(ListRowData, SavingWithoutSelectedRowsGivesNothing) {
    auto [page, list] = listPage(R"(<ls i="l" m="0" id="k" ti="$name#" edit="$chk#"/>)");
    list->setM_datasource(result({{"k", "chk"}, {"1", "0"}}));
    // With no row checked and none ticked, both types 1 and 2 answer null.
    EXPECT_EQ(list->UpdataDataSource(1), nullptr);
    EXPECT_EQ(list->UpdataDataSource(2), nullptr);
}

TEST(ListRowData, SavingWritesBackToTheRowEachDictionaryCameFrom) {
    // Duplicate and missing key values: every ticked row reaches its own source row.
    auto [page, list] = listPage(R"(<ls i="l" m="0" id="k" ti="$name#" edit="$chk#"/>)");
    auto output = result({{"k", "name", "chk"}, {"1", "a", "0"}, {"1", "b", "0"}, {"", "c", "0"}});
    list->setM_datasource(output);
    auto rows = list->m_arGroupds()->front();
    for (size_t i : {1u, 2u}) {
        rows[i]->dictionary(key::kEdit)->set("EDIT", Value("1"));
        rows[i]->dictionary(key::kParameters)->set("name", Value("edited"));
    }
    const auto saved = list->UpdataDataSource(1);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->arOutput()->size(), 2u);
    EXPECT_EQ((*saved->arOutput())[0].get(), (*output->arOutput())[1].get());
    EXPECT_EQ((*saved->arOutput())[1].get(), (*output->arOutput())[2].get());
    EXPECT_EQ(cellOf(*(*output->arOutput())[0], "name"), "a");
    EXPECT_EQ(cellOf(*(*output->arOutput())[1], "name"), "edited");
    EXPECT_EQ(cellOf(*(*output->arOutput())[1], "chk"), "1");
    EXPECT_EQ(cellOf(*(*output->arOutput())[2], "name"), "edited");
}

TEST(ListRowData, WriteDataFromAffairsParamFillsCellsOfTheSameCode) {
    auto row = result({{"a", "B"}, {"1", "2"}})->arOutput()->front();
    // Cell codes match parameter names in any case ("b" fills "B"). A parameter without a matching
    // cell adds no cell, and cells without a parameter keep their value.
    CListRTAtt::writeDataFromAffairsParam(Dictionary{{"b", Value("9")}, {"c", Value("x")}}, *row);
    EXPECT_EQ(cellOf(*row, "a"), "1");
    EXPECT_EQ(cellOf(*row, "B"), "9");
    EXPECT_FALSE(cellOf(*row, "c"));
}

TEST(ListRowData, UploadFollowsEditAndTheReloadArrivesOnTheMainThread) {
    ManualClockScope clock;
    auto [page, list] = listPage(R"(<ls i="l" m="0" id="k" ti="$name#" edit="$chk#" st="$up#"/>)");
    auto control = std::make_shared<RowDataRecordingCtrl>();
    list->setM_rtctrl(control);
    // The save runs on a worker. Rows checked "1" get upload "1" both in the row dictionary and in
    // the source cell, and the control is sent exactly one Reload, on the main thread.
    auto output = result({{"k", "name", "chk", "up"}, {"1", "a", "1", "0"}, {"2", "b", "0", "0"}});

    std::atomic<bool> done = false;
    std::shared_ptr<CDataSourceMessageOutputObj> saved;
    DispatchQueue::global()->async([&] {
        list->setM_datasource(output);
        saved = list->UpdataDataSource(0);
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done && !control->calls().empty(); }));
    const auto calls = control->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "Reload");
    EXPECT_TRUE(calls[0].onMainThread);

    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->arOutput()->size(), 2u);
    const auto rows = list->m_arGroupds()->front();
    EXPECT_EQ(rows[0]->text(key::kUpload), "1");
    EXPECT_EQ(rows[1]->text(key::kUpload), "0");
    EXPECT_EQ(cellOf(*(*output->arOutput())[0], "up"), "1");
    EXPECT_EQ(cellOf(*(*output->arOutput())[1], "up"), "0");
}

TEST(ListRowData, PositionsPerGroup) {
    auto [page, list] = listPage(R"(<ls i="l" ti="$name#,$g#" gs="$g#"/>)");
    list->setM_datasource(
        result({{"name", "g", "qzlon", "qzlat"}, {"a", "x", "1.5", "2.5"}, {"b", "y", "", ""}}));
    // Positions come as one list per group. A row with empty coordinates has no LONGITUDE or
    // LATITUDE, and SHOWTITLE joins the titles: "a" and "x" give "ax".
    const auto points = list->GetLonAndLatDatas();
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 2u);
    const Dictionary& first = (*points)[0][0];
    EXPECT_EQ(first.get("LONGITUDE").stringValue(), "1.5");
    EXPECT_EQ(first.get("LATITUDE").stringValue(), "2.5");
    EXPECT_EQ(first.get("SHOWTITLE").stringValue(), "ax");
    const Dictionary& second = (*points)[1][0];
    EXPECT_FALSE(second.contains("LONGITUDE"));
    EXPECT_FALSE(second.contains("LATITUDE"));
    EXPECT_EQ(second.get("SHOWTITLE").stringValue(), "by");
}

TEST(ListRowData, FilterDropDownIsRefilledFromEachResult) {
    auto [page, list] = listPage(R"(<ls i="l" ti="$name#" gn="$g#"/>)");
    list->setM_datasource(result(kAmounts));
    ASSERT_TRUE(list->m_gsaGn());
    const Array values = list->m_gsaGn()->m_qdValue()->allValues();
    ASSERT_EQ(values.size(), 3u);
    // The drop-down starts with a fixed first entry, followed by the distinct group values x and
    // y.
    EXPECT_EQ(values[0].stringValue(), "全部");
    EXPECT_EQ(values[1].stringValue(), "x");
    EXPECT_EQ(values[2].stringValue(), "y");
}

TEST(ListRowData, ResultsSetOnAWorkerAreReadWholeOnTheMainThread) {
    ManualClockScope clock;
    auto [page, list] = listPage(R"(<ls i="l" ti="$name#" stat="$qzcount#"/>)");
    std::atomic<int> set = 0;
    DispatchQueue::global()->async([list = list, &set] {
        // Round n replaces the result with n rows. Each read on the main thread must see a whole
        // list whose count row equals its data rows, rows.size()-1 formatted with two decimals.
        for (int round = 1; round <= 20; ++round) {
            Table table = {{"name"}};
            for (int i = 0; i < round; ++i) table.push_back({"n" + std::to_string(i)});
            list->setM_datasource(result(table));
            ++set;
        }
    });
    // Every list read while the worker replaces it is a whole one: its rows and its count.
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        if (const auto groups = list->m_arGroupds()) {
            const auto& rows = groups->front();
            EXPECT_EQ(texts(rows.back()->get(key::kTitles)).front(),
                      std::to_string(rows.size() - 1) + ".00");
        }
        return set == 20;
    }));
    // The last round leaves 20 data rows plus the count row.
    EXPECT_EQ(list->m_arGroupds()->front().size(), 21u);
}
