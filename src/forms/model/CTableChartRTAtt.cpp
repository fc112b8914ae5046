/*
 * Builds a chart's three-level data from a result and records, for every sub-chart, where its rows
 * landed in that data. setM_datasource keeps the result, the data and those places;
 * currentSubChart and currentChartRows then read them by m_nDefaultgraph. CreateTableChartRTData
 * builds the same data without recording places.
 */
#include "CTableChartRTAtt.h"

#include "CKvPair.h"
#include "CRTRowData.h"
#include "NSStringExtend.h"

void CTableChartRTAtt::setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output) {
    m_output = output;
    // Cleared before the rebuild because buildChartData appends one place per sub-chart rather
    // than replacing the list.
    m_groupPlaces.clear();
    m_groups = buildChartData(*this, output, &m_groupPlaces);
}

std::shared_ptr<CQueueDictionary> CTableChartRTAtt::CreateTableChartRTData(
    const CTableChartRTAtt& attribute, const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    return buildChartData(attribute, output, nullptr);
}

std::shared_ptr<CQueueDictionary> CTableChartRTAtt::buildChartData(
    const CTableChartRTAtt& attribute, const std::shared_ptr<CDataSourceMessageOutputObj>& output,
    std::vector<std::optional<size_t>>* places) {
    // No result or no rows gives null and records no places.
    if (!output || !output->arOutput() || output->arOutput()->empty()) return nullptr;
    // Value column positions come from the first row only and are read at those same positions in
    // every row.
    const auto& rows = *output->arOutput();
    const auto& first = rows.front();
    const std::string series = attribute.m_szSeries().value_or("");
    auto groups = std::make_shared<CQueueDictionary>();
    for (const auto& sub : attribute.m_arSubchart()) {
        // A place is pushed before any skip, so each sub-chart, even a null one, owns exactly one
        // entry that is filled later once it gets rows.
        if (places) places->push_back(std::nullopt);
        if (!sub) continue;
        // The value columns the result has, by their place in the first row.
        std::vector<size_t> positions;
        if (sub->m_qdCol() && first && first->arRow()) {
            // Positions follow the order of m_qdCol; a column the first row lacks adds no
            // position.
            for (const auto& column : *sub->m_qdCol()) {
                const std::string code = column->idKey().stringValue();
                const auto& cells = *first->arRow();
                for (size_t i = 0; i < cells.size(); ++i) {
                    if (cells[i] && cells[i]->szItemcode() == code) {
                        positions.push_back(i);
                        break;
                    }
                }
            }
        }
        auto chartRows = std::make_shared<CQueueDictionary>();
        for (const auto& row : rows) {
            if (!row || !row->arRow()) continue;
            const auto& cells = *row->arRow();
            std::string seriesValue;
            for (const auto& cell : cells) {
                // The series value is the name of the first cell whose code equals the series
                // code; "" when no cell has it.
                if (cell && cell->szItemcode() == series) {
                    seriesValue = cell->szItemname().value_or("");
                    break;
                }
            }
            auto values = std::make_shared<CQueueDictionary>();
            for (const size_t position : positions) {
                if (position >= cells.size() || !cells[position]) continue;
                const std::string text = cells[position]->szItemname().value_or("");
                values->addKey(Value(cells[position]->szItemcode().value_or("")),
                               Value(NSStringExtend::isFloatNumberString(text) ? text : "0"));
            }
            // A row with no usable value cell is left out; a sub-chart whose columns all miss
            // therefore gets no rows.
            if (values->count() == 0) continue;
            chartRows->addKey(Value(CKvPair::kvPairWithKey(Value(seriesValue),
                                                           Value(rtrowdata::rowValues(*row)))),
                              Value(values));
        }
        // A sub-chart with no rows is skipped and its place stays none.
        if (chartRows->count() == 0) continue;
        // The place is the count before adding: with sub-charts A (no rows), B and C the places
        // become none, 0 and 1.
        if (places) places->back() = groups->count();
        groups->addKey(Value(sub->m_szTitle().value_or("")), Value(chartRows));
    }
    if (groups->count() == 0) {
        // Places are dropped with the data so currentChartRows finds nothing.
        if (places) places->clear();
        return nullptr;
    }
    return groups;
}

std::shared_ptr<CTableChartRTSubChartAtt> CTableChartRTAtt::currentSubChart() const {
    const int index = m_nDefaultgraph();
    const auto& subs = m_arSubchart();
    // A negative index or one past the definitions gives null.
    if (index < 0 || static_cast<size_t>(index) >= subs.size()) return nullptr;
    return subs[static_cast<size_t>(index)];
}

std::shared_ptr<CQueueDictionary> CTableChartRTAtt::currentChartRows() const {
    const int index = m_nDefaultgraph();
    // The place list is indexed by definition order, so with places none, 0, 1 an m_nDefaultgraph
    // of 2 reads place 1, the rows of C, and 0 gives null.
    if (!m_groups || index < 0 || static_cast<size_t>(index) >= m_groupPlaces.size())
        return nullptr;
    const auto place = m_groupPlaces[static_cast<size_t>(index)];
    // The place is also checked against the data's count before it is read.
    if (!place || *place >= m_groups->count()) return nullptr;
    return m_groups->getValueForIndex(*place).objectAs<CQueueDictionary>();
}
