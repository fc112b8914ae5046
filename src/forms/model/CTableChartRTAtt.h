#pragma once
// The attribute of a table chart ("gc"): its sub-charts (kind, value columns, link), its
// statistics choices (extra query parameters) and the chart data built from a result.
//
// Chart data (m_qdGroupDs), three levels:
//   1. sub-chart title -> that sub-chart's rows, in definition order; a sub-chart the result
//      gave no row is left out. The rows of the sub-chart m_nDefaultgraph names are found
//      through the place each sub-chart took in the data (currentChartRows), so a sub-chart
//      left out before it does not shift it onto another one's rows;
//   2. a row: key a CKvPair (series value -> the row as a dictionary), value its values;
//   3. a value: item code of a value column -> the row's text there when it is a number,
//      else "0".
//
// Threads: a result is set on the loading thread while the control does not read it; the
// control reads on the main thread afterwards.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CQueueDictionary.h"
#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"
#include "CStaticTextRTAtt.h"
#include "Value.h"

class CTableChartRTStatSortAtt : public Object {
public:
    std::string className() const override { return "CTableChartRTStatSortAtt"; }

    OBRIN_RT_FIELD(int, m_nID, setM_nID, 0)
    OBRIN_RT_FIELD(Dictionary, m_dicParam, setM_dicParam)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
};

class CTableChartRTSubChartAtt : public Object {
public:
    // Chart kinds of m_type.
    static constexpr int kTable = 1;
    static constexpr int kLine = 2;
    static constexpr int kBar = 4;
    static constexpr int kPie = 8;

    std::string className() const override { return "CTableChartRTSubChartAtt"; }

    OBRIN_RT_FIELD(int, m_nID, setM_nID, 0)
    OBRIN_RT_FIELD(int, m_type, setM_type, 0)
    OBRIN_RT_FIELD(std::shared_ptr<CStaticTextRTAtt>, m_linkatt, setM_linkatt)
    // Item code of a value column -> its title, in order.
    OBRIN_RT_FIELD(std::shared_ptr<CQueueDictionary>, m_qdCol, setM_qdCol)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
};

class CTableChartRTAtt : public CRichTextFullScreenCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CTableChartRTAtt)

    OBRIN_RT_FIELD(int, m_nDefaultgraph, setM_nDefaultgraph, 0)
    // -1: no statistics choice in force.
    OBRIN_RT_FIELD(int, m_nDefaultstatistics, setM_nDefaultstatistics, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szShowtip, setM_szShowtip)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szSeries, setM_szSeries)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CTableChartRTSubChartAtt>>, m_arSubchart,
                   setM_arSubchart)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CTableChartRTStatSortAtt>>, m_arStatisticssort,
                   setM_arStatisticssort)

    std::shared_ptr<CDataSourceMessageOutputObj> m_datasource() const { return m_output; }
    // Keeps the result and builds its chart data.
    void setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output);
    // Null without rows or when no sub-chart got a row.
    const std::shared_ptr<CQueueDictionary>& m_qdGroupDs() const { return m_groups; }
    static std::shared_ptr<CQueueDictionary> CreateTableChartRTData(
        const CTableChartRTAtt& attribute,
        const std::shared_ptr<CDataSourceMessageOutputObj>& output);

    // The sub-chart at m_nDefaultgraph and its rows; none outside the definitions, and no rows
    // when the result gave that sub-chart none.
    std::shared_ptr<CTableChartRTSubChartAtt> currentSubChart() const;
    std::shared_ptr<CQueueDictionary> currentChartRows() const;

private:
    // The chart data and, for every sub-chart in definition order, its place in it (none when
    // it got no row).
    static std::shared_ptr<CQueueDictionary> buildChartData(
        const CTableChartRTAtt& attribute,
        const std::shared_ptr<CDataSourceMessageOutputObj>& output,
        std::vector<std::optional<size_t>>* places);

    std::shared_ptr<CDataSourceMessageOutputObj> m_output;
    std::shared_ptr<CQueueDictionary> m_groups;
    std::vector<std::optional<size_t>> m_groupPlaces;
};
