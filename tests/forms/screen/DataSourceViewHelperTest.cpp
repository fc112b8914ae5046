// Data-source views: sources copied into the in-memory database and joined there.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CDataSourceHelper.h"
#include "CDataSourceViewHelper.h"
#include "CRichTextParse.h"

namespace {

using ViewRows = std::vector<std::vector<std::pair<std::string, std::string>>>;

// Builds a source whose output parameters are the given column names, in order; the statement test
// below shows these declared columns becoming the main table's "T.a AS a" items in the same order.
std::shared_ptr<CDataSource> viewSource(const std::string& dsid, const std::string& table,
                                        const std::vector<std::string>& columns) {
    auto ds = std::make_shared<CDataSource>();
    ds->setM_szDsid(dsid);
    ds->setM_szTable(table);
    for (const auto& column : columns) {
        auto p = std::make_shared<CDataSourceIOParam>();
        p->setSzKey(column);
        ds->m_arOparam().push_back(p);
    }
    return ds;
}

// Wraps each row's code/value pairs into a row object, keeping their order, so a test can serve
// rows as a page query would hand them back; an empty list pushes no rows.
std::shared_ptr<CDataSourceMessageOutputObj> viewOutput(const ViewRows& rows) {
    auto out = CDataSourceMessageOutputObj::initWithArray();
    for (const auto& row : rows) {
        ObjectArray<CDictionaryObj> cells;
        for (const auto& [code, value] : row) {
            cells.push_back(CDictionaryObj::InitWithItemcode(code, value));
        }
        out->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return out;
}

// Each row's cells as "code=value" joined by ", ".
std::vector<std::string> viewTexts(const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    std::vector<std::string> rows;
    // A null output, which a failing run leaves behind, reads as no rows instead of being
    // dereferenced.
    if (!output || !output->arOutput()) return rows;
    for (const auto& row : *output->arOutput()) {
        std::string text;
        for (const auto& cell : *row->arRow()) {
            if (!text.empty()) text += ", ";
            // A missing code or name prints as empty, so a member column with no match shows as
            // "v.note=".
            text += cell->szItemcode().value_or("") + "=" + cell->szItemname().value_or("");
        }
        rows.push_back(text);
    }
    return rows;
}

// Parses one view tag. EXPECT_TRUE records a failure but still returns the view, so a null view
// goes on to the caller.
std::shared_ptr<CDataSourceView> parsedView(const std::string& xml) {
    CRichTextParse parser;
    auto view = parser.ParseDataSourceViewAtt(xml);
    EXPECT_TRUE(view);
    return view;
}

// Sources served from memory, as a page's query would hand them back.
class DataSourceViewHelperTest : public ::testing::Test {
protected:
    // Every test starts with three sources and only "stores" served; tests then serve or replace
    // rows for the members they join.
    DataSourceViewHelperTest() {
        sources = {viewSource("stores", "stores", {"store_id", "name"}),
                   viewSource("visits", "visits", {"store_id", "note"}),
                   viewSource("sales", "sales", {"store_id", "qty", "price", "n"})};
        served["stores"] = viewOutput(
            {{{"store_id", "1"}, {"name", "North"}}, {{"store_id", "2"}, {"name", "South"}}});
    }

    // Builds a fresh helper with enterprise 9 on each call and returns SelectDataSourceView's
    // answer; the tests below expect 1 on success, and 0 or -1 on failure.
    int run(const std::shared_ptr<CDataSourceView>& view,
            std::shared_ptr<CDataSourceMessageOutputObj>& output,
            const Dictionary* selectkeys = nullptr) {
        CDataSourceViewHelper helper(
            9, view, sources,
            [this](int enterprise, const std::shared_ptr<CDataSource>& source,
                   std::shared_ptr<CDataSourceMessageOutputObj>& rows) {
                EXPECT_EQ(enterprise, 9);
                // Counts fetches per source id; the fixture lives for the whole test, so counts
                // add up across runs.
                ++asked[source->m_szDsid()];
                auto found = served.find(source->m_szDsid());
                // An unserved source answers 0, which the helper turns into a failed view.
                if (found == served.end()) return 0;
                rows = found->second;
                return 1;
            });
        return helper.SelectDataSourceView(selectkeys, output);
    }

    // Sources the helper resolves the view's ds ids against; tests replace or append entries.
    ObjectArray<CDataSource> sources;
    // Rows served per source id, consulted by the fetch callback in run.
    std::map<std::string, std::shared_ptr<CDataSourceMessageOutputObj>> served;
    // Fetch counts per source id, filled by the callback.
    std::map<std::string, int> asked;
};

TEST_F(DataSourceViewHelperTest, APlainMemberWithoutMatchesLeavesItsColumnsEmpty) {
    // The only visit has store_id 9, which matches neither store, so the left join keeps both
    // stores with an empty note.
    served["visits"] = viewOutput({{{"store_id", "9"}, {"note", "elsewhere"}}});
    auto view = parsedView(
        R"(<view i="v" ds="stores"><s ds="visits" did="store_id" pro="v" ti="note;" sid="stores:store_id"/></view>)");
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    EXPECT_EQ(run(view, output), 1);
    // Member columns come out named by pro, a point and the column, as "v.note".
    EXPECT_EQ(viewTexts(output), (std::vector<std::string>{"store_id=1, name=North, v.note=",
                                                           "store_id=2, name=South, v.note="}));

    // Same view, new rows: the second run shows only the new visit, so nothing lingers from the
    // first run.
    served["visits"] = viewOutput({{{"store_id", "2"}, {"note", "it's open"}}});
    EXPECT_EQ(run(view, output), 1);
    EXPECT_EQ(viewTexts(output),
              (std::vector<std::string>{"store_id=1, name=North, v.note=",
                                        "store_id=2, name=South, v.note=it's open"}));
    // Each run asked each source once and started from an empty database.
    EXPECT_EQ(asked["stores"], 2);
    EXPECT_EQ(asked["visits"], 2);
}

TEST_F(DataSourceViewHelperTest, AStatisticsMemberSumsNumbersAndCountsWithItsLastColumn) {
    struct Case {
        const char* name;
        ViewRows sales;
        std::vector<std::string> expected;
    };
    // Worked case: store 1 has qty 2+3=5 and price 1.5+2.5 shown as 4.0, and n counts its two
    // rows; store 2's "-4" and "+1." still count as numbers, giving -4 and 1.0. In the second case
    // the first row's qty "ab" is not a number, so qty shows its value rather than a sum, and each
    // store has one row, so n is 1.
    const std::vector<Case> cases = {
        {"numbers are summed",
         {{{"store_id", "1"}, {"qty", "2"}, {"price", "1.5"}, {"n", "a"}},
          {{"store_id", "1"}, {"qty", "3"}, {"price", "2.5"}, {"n", "b"}},
          {{"store_id", "2"}, {"qty", "-4"}, {"price", "+1."}, {"n", "c"}}},
         {"store_id=1, name=North, s.qty=5, s.price=4.0, s.n=2",
          "store_id=2, name=South, s.qty=-4, s.price=1.0, s.n=1"}},
        {"letters in the first row are selected plainly",
         {{{"store_id", "1"}, {"qty", "ab"}, {"price", "7"}, {"n", "a"}},
          {{"store_id", "2"}, {"qty", "5"}, {"price", "8"}, {"n", "b"}}},
         {"store_id=1, name=North, s.qty=ab, s.price=7, s.n=1",
          "store_id=2, name=South, s.qty=5, s.price=8, s.n=1"}},
    };
    auto view = parsedView(
        R"(<view i="v" ds="stores"><s ds="sales" did="store_id" pro="s" stat="1" ti="qty;price;n;" sid="x:store_id"/></view>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        served["sales"] = viewOutput(c.sales);
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        EXPECT_EQ(run(view, output), 1);
        EXPECT_EQ(viewTexts(output), c.expected);
    }
    // Each run asks the statistics source twice: once for its rows, once more for the first
    // row that tells which columns hold numbers.
    EXPECT_EQ(asked["sales"], 4);
}

TEST_F(DataSourceViewHelperTest, TheMainSideOfTheJoinIsWhatFollowsTheLastColon) {
    // Order 1 has id 1 but store_id 2, and each id matches a different visit, so the result shows
    // which main column the join used.
    sources.push_back(viewSource("orders", "orders", {"id", "store_id"}));
    served["orders"] = viewOutput({{{"id", "1"}, {"store_id", "2"}}});
    served["visits"] = viewOutput(
        {{{"store_id", "1"}, {"note", "by id"}}, {{"store_id", "2"}, {"note", "by store"}}});
    auto view = parsedView(
        R"(<view i="v" ds="orders"><s ds="visits" did="store_id" pro="v" ti="note;" sid="orders:x:store_id"/></view>)");
    // The parsed member keeps only "store_id" from "orders:x:store_id" as its main-side column.
    ASSERT_EQ(view->m_arFromdatasource()[0]->m_szSidcol(), "store_id");
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    EXPECT_EQ(run(view, output), 1);
    // "by store" proves the join used store_id, not id.
    EXPECT_EQ(viewTexts(output), (std::vector<std::string>{"id=1, store_id=2, v.note=by store"}));
}

TEST_F(DataSourceViewHelperTest, TiListsTheMembersColumns) {
    // Column c is served but not listed in ti, so it is never selected.
    served["visits"] = viewOutput({{{"store_id", "1"}, {"a", "x"}, {"b", "y"}, {"c", "z"}}});
    auto view = parsedView(
        R"(<view i="v" ds="stores"><s ds="visits" did="store_id" pro="p" ti="a;b;" sid="s:store_id"/></view>)");
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    EXPECT_EQ(run(view, output), 1);
    // Store 2 has no visit, so both listed columns stay empty.
    EXPECT_EQ(viewTexts(output), (std::vector<std::string>{"store_id=1, name=North, p.a=x, p.b=y",
                                                           "store_id=2, name=South, p.a=, p.b="}));
}

TEST_F(DataSourceViewHelperTest, MissingSourcesAndIdsAnswerCodesNotRows) {
    served["visits"] = viewOutput({{{"store_id", "1"}, {"note", "n"}}});
    const std::string member =
        R"(<s ds="visits" did="store_id" pro="v" ti="note;" sid="s:store_id"/>)";
    struct Case {
        const char* name;
        std::string xml;
        int answer;
    };
    // A view without ds answers -1; an unknown main id, a member source missing from the list or
    // one with no rows answers 0; a view with no members answers 1 with just the main rows.
    const std::vector<Case> cases = {
        {"no main id", R"(<view i="v">)" + member + "</view>", -1},
        {"main id not among the sources", R"(<view i="v" ds="nope">)" + member + "</view>", 0},
        {"member source not found",
         R"(<view i="v" ds="stores"><s ds="gone" did="store_id" pro="v" ti="note;" sid="s:store_id"/></view>)",
         0},
        {"member source without rows",
         R"(<view i="v" ds="stores"><s ds="sales" did="store_id" pro="v" ti="qty;" sid="s:store_id"/></view>)",
         0},
        {"no members", R"(<view i="v" ds="stores"></view>)", 1},
    };
    // The fetch for sales succeeds with 1 but hands back no rows, which the helper still treats as
    // failure.
    served["sales"] = CDataSourceMessageOutputObj::initWithArray();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        EXPECT_EQ(run(parsedView(c.xml), output), c.answer);
        // Output is set exactly when the answer is 1.
        EXPECT_EQ(output != nullptr, c.answer == 1);
    }
    // A main source whose declared columns its rows lack: the statement fails, never 1.
    sources[0] = viewSource("stores", "stores", {"store_id", "missing"});
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    EXPECT_EQ(run(parsedView(R"(<view i="v" ds="stores"></view>)"), output), 0);
    EXPECT_FALSE(output);
}

TEST_F(DataSourceViewHelperTest, SelectKeysNarrowByBoundValuesAndNamesAreQuoted) {
    // A table name holding double quotes exercises name quoting in the statement.
    sources[1] = viewSource("visits", "my \"visits\" table", {"store_id", "note"});
    // The second note looks like SQL text; it must match only as a bound value, never as part of
    // the statement.
    served["visits"] = viewOutput(
        {{{"store_id", "1"}, {"note", "it's"}}, {{"store_id", "2"}, {"note", "x' or '1'='1"}}});
    auto view = parsedView(
        R"(<view i="v" ds="stores"><s ds="visits" did="store_id" pro="v" ti="note;" sid="s:store_id"/></view>)");
    // Keys name result columns (points are dropped); others are ignored.
    Dictionary keys{{"v_no.te", Value(std::string("it's"))}, {"unknown", Value(std::string("1"))}};
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    EXPECT_EQ(run(view, output, &keys), 1);
    EXPECT_EQ(viewTexts(output), (std::vector<std::string>{"store_id=1, name=North, v.note=it's"}));
    // A key that matches no row makes the run answer 0 with no output, so an empty result counts
    // as failure.
    Dictionary none{{"v_note", Value(std::string("nothing"))}};
    EXPECT_EQ(run(view, output, &none), 0);
    EXPECT_FALSE(output);
}

TEST_F(DataSourceViewHelperTest, TheStatementReadsAsTheJoinIsDeclared) {
    ObjectArray<CDataSource> list = {viewSource("T", "T", {"a", "b"}), viewSource("S", "S", {})};
    // Calls MergeSelectString directly with a null fetch callback, so only the statement text is
    // built.
    CDataSourceViewHelper plain(
        1, parsedView(R"(<view i="v" ds="T"><s ds="S" did="d" pro="p" ti="x;" sid="T:s"/></view>)"),
        list, nullptr);
    int count = 0;
    CDataSourceViewHelper::ColumnNames names;
    EXPECT_EQ(plain.MergeSelectString(count, nullptr, names),
              "SELECT T.a AS a, T.b AS b,  p.p_x AS p_x FROM T  LEFT JOIN (SELECT d AS p_d, x AS "
              "p_x FROM S) AS p ON T.s = p.p_d  ");
    // Count 3 is the two main columns plus the one member column.
    EXPECT_EQ(count, 3);
    // names maps each member result column to its shown name, here p_x to p.x.
    EXPECT_EQ(names, (CDataSourceViewHelper::ColumnNames{{"p_x", "p.x"}}));

    // With stat="1", the subquery groups by did and sums every ti column but the last, which
    // becomes COUNT(did).
    CDataSourceViewHelper stats(
        1,
        parsedView(
            R"(<view i="v" ds="T"><s ds="S" did="d" pro="q" stat="1" ti="x;n;" sid="T:s"/></view>)"),
        list, nullptr);
    count = 0;
    names.clear();
    const std::string sql = stats.MergeSelectString(count, nullptr, names);
    EXPECT_NE(sql.find("(SELECT d AS q_d, SUM(x) AS q_x, COUNT(d) AS q_n FROM S GROUP BY d) AS q"),
              std::string::npos)
        << sql;
    EXPECT_NE(sql.find("q.q_x AS q_x, q.q_n AS q_n"), std::string::npos) << sql;

    // With no members, the statement selects only the main columns, with no join.
    CDataSourceViewHelper alone(1, parsedView(R"(<view i="v" ds="T"></view>)"), list, nullptr);
    count = 0;
    EXPECT_EQ(alone.MergeSelectString(count, nullptr, names),
              "SELECT T.a AS a, T.b AS b  FROM T   ");
}

// isStatisticsNumber must match the whole string: an optional sign, digits and at most one point,
// so "-", ".5" and "1." pass, while empty text, "007", exponents, spaces and a second point fail.
TEST(DataSourceViewNumbers, TheSumRuleReadsWholeValues) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"12", true},  {"-3.5", true}, {"+0.25", true},  {".5", true},   {"1.", true},
        {"0", true},   {"-", true},    {"", false},      {"007", false}, {"1e5", false},
        {"ab", false}, {"1 2", false}, {"1.2.3", false}, {" 1", false},
    };
    for (const auto& [value, numeric] : cases) {
        EXPECT_EQ(CDataSourceViewHelper::isStatisticsNumber(value), numeric) << value;
    }
}

}  // namespace
