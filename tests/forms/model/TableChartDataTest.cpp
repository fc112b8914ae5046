// The table chart's attribute: the "l" setting and the chart data built from a result.

#include <gtest/gtest.h>

#include "CKvPair.h"
#include "CTableChartRTAtt.h"
#include "RowDataFixtures.h"

using namespace rowdatafixtures;

namespace {

// Parses a page holding one gc element with id "c" and hands that page back through the caller's
// pointer, so the test keeps it while it uses the attribute; the result is null when nothing with
// that id parses as a CTableChartRTAtt.
std::shared_ptr<CTableChartRTAtt> chartOf(std::shared_ptr<CRichTextFrameAtt>& page,
                                          const std::string& attributes,
                                          const std::string& children) {
    page = parsePage("<f><gc i=\"c\" " + attributes + ">" + children + "</gc></f>");
    return attributeWithId<CTableChartRTAtt>(*page, "c");
}

// "series:code=value code=value" per row of a sub-chart's data.
std::vector<std::string> described(const CQueueDictionary* rows) {
    // Each pair's key is a CKvPair whose own key gives the series label, or "<no key>" when it is
    // not one. Its value is a CQueueDictionary of column code to value, printed in that
    // dictionary's order. A null pointer gives an empty list.
    std::vector<std::string> out;
    if (!rows) return out;
    for (const auto& pair : *rows) {
        const auto key = pair->idKey().objectAs<CKvPair>();
        std::string line = (key ? key->idKey().stringValue() : "<no key>") + ":";
        const auto values = pair->idValue().objectAs<CQueueDictionary>();
        for (size_t i = 0; values && i < values->count(); ++i)
            line += " " + values->getKeyForIndex(i).stringValue() + "=" +
                    values->getValueForIndex(i).stringValue();
        out.push_back(line);
    }
    return out;
}

// Three sub-charts. "m" becomes the sub-chart's m_type (2, 8 and 4), and "s" lists the series
// column codes, some with a ":label". The middle one names only "gone", a column none of these
// results has.
const char* kTwoCharts = R"(<g gi="1" m="2" s="sale:销量,cost:成本">趋势</g>)"
                         R"(<g gi="2" m="8" s="gone:无">占比</g>)"
                         R"(<g gi="3" m="4" s="cost,sale">对比</g>)";

}  // namespace

TEST(TableChartData, TheDefaultChartAndStatisticsFollowL) {
    struct Case {
        const char* l;
        int graph;
        int statistics;
    };
    // Traced from the cases: the part before the colon picks the default chart (0 and 1 both give
    // 0, 2 gives 1, 3 gives 2). The part after it gives the statistics index one lower (0 gives
    // -1, 2 gives 1), and no part gives 0.
    const Case cases[] = {{"2:0", 1, -1}, {"0", 0, 0}, {"1:2", 0, 1}, {"3", 2, 0}};
    for (const auto& c : cases) {
        // Each case parses a fresh page, so no setting carries over from the one before.
        std::shared_ptr<CRichTextFrameAtt> page;
        auto chart = chartOf(page, std::string("l=\"") + c.l + "\"", kTwoCharts);
        ASSERT_TRUE(chart) << c.l;
        EXPECT_EQ(chart->m_nDefaultgraph(), c.graph) << c.l;
        EXPECT_EQ(chart->m_nDefaultstatistics(), c.statistics) << c.l;
    }
}

TEST(TableChartData, RowsBecomeSeriesPositionsAndNumbers) {
    std::shared_ptr<CRichTextFrameAtt> page;
    auto chart = chartOf(page, R"(x="month")", kTwoCharts);
    ASSERT_TRUE(chart);
    // "多" is not a number, and the "三月" row stops at "~", so it has only its month cell.
    chart->setM_datasource(result(
        {{"month", "sale", "cost"}, {"一月", "12", "7.5"}, {"二月", "多", "3"}, {"三月", "~"}}));
    const auto groups = chart->m_qdGroupDs();
    ASSERT_TRUE(groups);
    // Only sub-charts with rows are in the data: the one whose columns the result lacks is not.
    ASSERT_EQ(groups->count(), 2u);
    // Group keys are the sub-charts' own texts, in definition order.
    EXPECT_EQ(groups->getKeyForIndex(0).stringValue(), "趋势");
    EXPECT_EQ(groups->getKeyForIndex(1).stringValue(), "对比");
    // The label comes from the x column and the values follow the order of "s". The non-numeric
    // "多" reads as 0, and the "三月" row, which lacks every series column, is dropped.
    EXPECT_EQ(described(groups->getValueForIndex(0).objectAs<CQueueDictionary>().get()),
              (std::vector<std::string>{"一月: sale=12 cost=7.5", "二月: sale=0 cost=3"}));
    // Here the values come in the order "cost,sale" from this sub-chart's "s", not in the result's
    // column order.
    EXPECT_EQ(described(groups->getValueForIndex(1).objectAs<CQueueDictionary>().get()),
              (std::vector<std::string>{"一月: cost=7.5 sale=12", "二月: cost=3 sale=0"}));
    // The static builder makes the same grouping straight from a chart and a result, two groups
    // here as well.
    EXPECT_EQ(CTableChartRTAtt::CreateTableChartRTData(*chart, chart->m_datasource())->count(), 2u);
    // The key carries the row itself.
    const auto first = groups->getValueForIndex(0).objectAs<CQueueDictionary>();
    const auto key = first->getKeyForIndex(0).objectAs<CKvPair>();
    ASSERT_TRUE(key && key->idValue().dictionary());
    EXPECT_EQ(key->idValue().dictionary()->get("cost").stringValue(), "7.5");
    // The current sub-chart follows m_nDefaultgraph and finds its own rows, also after a
    // sub-chart left out of the data; one without rows has none; an index past the
    // definitions has neither.
    chart->setM_nDefaultgraph(2);
    EXPECT_EQ(chart->currentSubChart()->m_type(), 4);
    EXPECT_EQ(described(chart->currentChartRows().get()),
              (std::vector<std::string>{"一月: cost=7.5 sale=12", "二月: cost=3 sale=0"}));
    chart->setM_nDefaultgraph(1);
    EXPECT_EQ(chart->currentSubChart()->m_type(), 8);
    EXPECT_FALSE(chart->currentChartRows());
    // 7 is past the three definitions, so there is no sub-chart and no rows.
    chart->setM_nDefaultgraph(7);
    EXPECT_FALSE(chart->currentSubChart());
    EXPECT_FALSE(chart->currentChartRows());
}

TEST(TableChartData, MissingSeriesColumnsAndEmptyResults) {
    std::shared_ptr<CRichTextFrameAtt> page;
    // x names "month", which this result lacks, and "nothere" is a series column it lacks too.
    auto chart = chartOf(page, R"(x="month")", R"(<g m="2" s="sale,nothere">A</g>)");
    chart->setM_datasource(result({{"sale", "other"}, {"5", "x"}}));
    // The missing x column leaves the label before the colon empty. The missing series column is
    // left out of the values rather than written as 0.
    EXPECT_EQ(described(chart->currentChartRows().get()), (std::vector<std::string>{": sale=5"}));
    struct Case {
        const char* name;
        Table table;
    };
    const Case cases[] = {
        {"no rows", {{"sale"}}},
        {"no value column", {{"other"}, {"1"}}},
    };
    for (const auto& c : cases) {
        chart->setM_datasource(result(c.table));
        // A result without data rows and one without any series column both clear the group data
        // to null, not to an empty dictionary.
        EXPECT_FALSE(chart->m_qdGroupDs()) << c.name;
        EXPECT_FALSE(chart->currentChartRows()) << c.name;
    }
    chart->setM_datasource(nullptr);
    EXPECT_FALSE(chart->m_qdGroupDs());
}
