/*
 * Turns a result into a grid's data: groups of rows, each holding the source row's values and one
 * cell per shown column, with an optional closing statistics row. setM_datasource builds m_data
 * and m_shown; dataSource serves m_filtered while filtering is on, else m_data. After an edit,
 * computed cells are recomputed in the shown data and sums in m_data, and the changed cell indexes
 * are reported. Searches rebuild m_filtered from m_data; saving turns m_data back into a result.
 * m_shown is set per group while building and ends with the bindings of the last group built, and
 * the edit and search methods index cells by it.
 */
#include "CTableGridRTAtt.h"

#include <utility>

#include "CDispatchHelpers.h"
#include "CRTRowData.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextLogicExpress.h"
#include "Text.h"

namespace {

// A column bound to a result: its position in the rows, or none for a computed column.
struct TableGridBinding {
    // The column definition the cells of this binding copy.
    std::shared_ptr<CTableGridColumnAtt> column;
    // Stays kNotFound for a computed column, which has no source cell.
    size_t position = CRowObj::kNotFound;
};

// Passes the key through CRichTextLogicExpress::SplitQJ; the flag it sets is discarded.
std::string tableGridStripped(const std::string& key) {
    bool same = true;
    return CRichTextLogicExpress::SplitQJ(key, same);
}

std::string tableGridValueAt(const CRowObj& row, size_t position) {
    // A computed column, a row without cells, a position past a short row's end or an empty cell
    // all read as "".
    if (position == CRowObj::kNotFound || !row.arRow() || position >= row.arRow()->size())
        return "";
    const auto& cell = (*row.arRow())[position];
    return cell ? cell->szItemname().value_or("") : "";
}

// The bindings against the first row: data columns the row lacks are left out.
std::vector<TableGridBinding> tableGridBind(
    const std::vector<std::shared_ptr<CTableGridColumnAtt>>& columns, const CRowObj& first) {
    std::vector<TableGridBinding> bindings;
    for (const auto& column : columns) {
        if (!column) continue;
        // Type 1 columns are computed, so they are always kept and need no place in the row.
        if (column->m_type() == 1) {
            bindings.push_back({column, CRowObj::kNotFound});
            continue;
        }
        // The position is looked up by column name in the first row only; a data column the row
        // lacks is dropped, so cell indexes count only the columns kept.
        const size_t position = first.IndexOfColName(column->m_szColname().value_or(""));
        if (position == CRowObj::kNotFound) continue;
        bindings.push_back({column, position});
    }
    return bindings;
}

bool tableGridIsCountRule(const std::string& rule) {
    // Matches any rule containing "qzcount", so the "$qzcount#" template counts too; these rules
    // count rows and do not change when a value is edited.
    return text::containsString(rule, "qzcount");
}

}  // namespace

std::shared_ptr<CTableGridColumnCellAtt> CTableGridColumnCellAtt::InitWithCTableGridColumnAtt(
    const CTableGridColumnAtt& column) {
    // Copies the definition only; text, check mark and focus are set by the caller.
    auto cell = std::make_shared<CTableGridColumnCellAtt>();
    cell->setM_type(column.m_type());
    cell->setM_szColname(column.m_szColname());
    cell->setM_szColshowname(column.m_szColshowname());
    cell->setM_mode(column.m_mode());
    cell->setM_linkatt(column.m_linkatt());
    cell->setM_szFocus(column.m_szFocus());
    cell->setM_szStat(column.m_szStat());
    cell->setM_szTf(column.m_szTf());
    cell->setM_szEditinput(column.m_szEditinput());
    cell->setM_szLexp(column.m_szLexp());
    cell->setM_bNa(column.m_bNa());
    cell->setM_comboboxatt(column.m_comboboxatt());
    return cell;
}

// ---- Building -----------------------------------------------------------------------------------

void CTableGridRTAtt::setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output) {
    m_output = output;
    // A new result replaces m_data but leaves m_filtered holding the previous rows until the next
    // search.
    m_data = CreateTableGridCtrlData(*this, output);
}

std::shared_ptr<CQueueDictionary> CTableGridRTAtt::dataSource() const {
    return m_bIsFiltering() ? m_filtered : m_data;
}

CTableGridRows CTableGridRTAtt::rowsOfGroup(const CQueueDictionary* data, size_t group) {
    CTableGridRows rows;
    // Null data, a group past the end or a non-array value give no rows; entries that are not grid
    // rows are skipped.
    if (!data || group >= data->count()) return rows;
    const Array* values = data->arrayValueAtIndex(group);
    if (!values) return rows;
    rows.reserve(values->size());
    for (const Value& value : *values) {
        if (auto row = value.objectAs<CTableGridRowData>()) rows.push_back(std::move(row));
    }
    return rows;
}

std::shared_ptr<CQueueDictionary> CTableGridRTAtt::CreateTableGridCtrlData(
    CTableGridRTAtt& attribute, const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    // Reset before the empty-result return so an empty result leaves no columns or statistics flag
    // from the last build.
    attribute.m_shown.clear();
    attribute.setM_bHasLastStatRow(false);
    if (!output || !output->arOutput() || output->arOutput()->empty()) return nullptr;
    // The group search choices are filled from the output before any group is built.
    if (attribute.m_gsaGn()) FillGroupSearchAtt(*attribute.m_gsaGn(), output);
    auto data = std::make_shared<CQueueDictionary>();
    auto addGroup = [&](const Value& key, const std::vector<std::shared_ptr<CRowObj>>& rows) {
        auto built = CreateTableGridRTDataGroup(attribute, rows);
        // A group that builds no rows gets no key, so group indexes count only non-empty groups.
        if (built.empty()) return;
        Array& values = data->addArrayValueWithkey(key);
        values.reserve(built.size());
        for (auto& row : built) values.push_back(Value(std::move(row)));
    };
    const std::string groupColumn = attribute.m_szGs().value_or("");
    std::shared_ptr<CQueueDictionary> grouped;
    if (!groupColumn.empty()) grouped = GroupDataSource(output, groupColumn);
    // grouped is null when m_szGs is empty or GroupDataSource gives nothing back.
    if (grouped) {
        for (const auto& pair : *grouped) {
            std::vector<std::shared_ptr<CRowObj>> rows;
            if (const Array* values = pair->idValue().array()) {
                for (const Value& value : *values) {
                    if (auto row = value.objectAs<CRowObj>()) rows.push_back(std::move(row));
                }
            }
            // Each group keeps the grouped key, in the order GroupDataSource gives.
            addGroup(pair->idKey(), rows);
        }
    } else {
        // Not grouped, or grouped by a column the rows lack: one group of every row.
        std::vector<std::shared_ptr<CRowObj>> rows;
        for (const auto& row : *output->arOutput()) {
            if (row) rows.push_back(row);
        }
        // The single group's key is "".
        addGroup(Value(""), rows);
    }
    return data;
}

CTableGridRows CTableGridRTAtt::CreateTableGridRTDataGroup(
    CTableGridRTAtt& attribute, const std::vector<std::shared_ptr<CRowObj>>& rows) {
    CTableGridRows built;
    // Columns are bound against the group's first row, so a group without one builds nothing and
    // leaves m_shown as it was.
    if (rows.empty() || !rows.front()) return built;
    const auto bindings = tableGridBind(attribute.m_arColumn(), *rows.front());
    // m_shown is replaced for each group built.
    attribute.m_shown.clear();
    for (const auto& binding : bindings) attribute.m_shown.push_back(binding.column);
    const auto frame = attribute.m_frameatt();
    // One more slot for a possible statistics row.
    built.reserve(rows.size() + 1);
    for (const auto& source : rows) {
        auto row = std::make_shared<CTableGridRowData>();
        // TGLP holds every value of the source row by code, shown or not; computed expressions,
        // searches and saving read it.
        row->TGLP() = rtrowdata::rowValues(*source);
        const Dictionary& values = *row->TGLP();
        row->TGRD().reserve(bindings.size());
        for (const auto& binding : bindings) {
            const CTableGridColumnAtt& column = *binding.column;
            auto cell = CTableGridColumnCellAtt::InitWithCTableGridColumnAtt(column);
            // A check-mode column (mode 3) with a two-part "on:off" rule ticks the cell when its
            // text equals the first part: rule "1:0" and value "1" give a ticked cell; a rule with
            // any other number of parts leaves the mark unset.
            if (column.m_mode() == 3 && column.m_szTf() && !column.m_szTf()->empty()) {
                const auto parts = text::componentsSeparatedByString(*column.m_szTf(), ":");
                if (parts.size() == 2) {
                    const std::string value = tableGridValueAt(*source, binding.position);
                    cell->setM_szText(value);
                    cell->setM_bCheck(value == parts[0]);
                }
            }
            // Focus comes from the column's highlight rule evaluated over the row's values.
            cell->setM_bFocus(rtrowdata::highlightHolds(frame.get(), column.m_szFocus(), values));
            if (column.m_type() == 1) {
                cell->setM_szText(attribute.computedText(column, values));
            } else {
                // Data columns get their source text, which also replaces the text set for a
                // check-mode cell above.
                cell->setM_szText(tableGridValueAt(*source, binding.position));
            }
            row->TGRD().push_back(std::move(cell));
        }
        built.push_back(std::move(row));
    }

    bool hasStatistics = false;
    for (const auto& binding : bindings)
        hasStatistics = hasStatistics || !binding.column->m_szStat().value_or("").empty();
    // A statistics row is added only when some shown column has a rule.
    if (!hasStatistics) return built;
    attribute.setM_bHasLastStatRow(true);
    // Taken before the statistics row is pushed, so the count covers data rows only.
    const size_t dataRows = built.size();
    auto statistics = std::make_shared<CTableGridRowData>();
    for (size_t i = 0; i < bindings.size(); ++i) {
        const CTableGridColumnAtt& column = *bindings[i].column;
        auto cell = CTableGridColumnCellAtt::InitWithCTableGridColumnAtt(column);
        const std::string rule = column.m_szStat().value_or("");
        if (rule.empty()) {
            cell->setM_szText("");
            // Columns without a rule get an empty cell in the no-statistics mode.
            cell->setM_mode(kNoStatisticsMode);
        } else {
            cell->setM_mode(kStatisticsMode);
            const std::string count = std::to_string(dataRows);
            // In a template only the first "$qzcount#" is replaced: "Total $qzcount# rows" with 12
            // data rows gives "Total 12 rows".
            if (const NSRange at = text::rangeOfString(rule, "$qzcount#"); at.found()) {
                cell->setM_szText(text::substringToIndex(rule, at.location) + count +
                                  text::substringFromIndex(rule, at.end()));
            } else if (rule == "qzcount") {
                cell->setM_szText(count);
            } else {
                // Any other rule text sums the column; its wording is not read further.
                cell->setM_szText(columnSum(built, i));
            }
        }
        statistics->TGRD().push_back(std::move(cell));
    }
    built.push_back(std::move(statistics));
    return built;
}

std::string CTableGridRTAtt::computedText(const CTableGridColumnAtt& column,
                                          const Dictionary& row) const {
    const std::string expression = column.m_szLexp().value_or("");
    // A computed column without an expression shows a zero total.
    if (expression.empty()) return rtrowdata::formatTotal(0);
    const auto frame = m_frameatt();
    CRichTextLogicExpress evaluator;
    if (frame) {
        // With a frame, keys resolve through the frame's controls and this row; without one, only
        // through the row, an absent key giving no value.
        evaluator = frame->InitRichTextLExpWithRTCtrlKvAndDic(row);
    } else {
        evaluator.setM_getvaluefromkeyblock([&row](const std::string& key) {
            const Value* value = row.find(key);
            return value ? std::optional<std::string>(value->stringValue()) : std::nullopt;
        });
    }
    CRichTextLogicExpress::Error error;
    // The first three characters, the "le:" prefix, are removed before the logic expression is
    // evaluated.
    if (text::containsString(expression, "le:")) {
        const auto result = evaluator.calculateLogicExpressionWithKeyString(
            text::substringFromIndex(expression, 3), error);
        // An evaluation error's text becomes the cell text.
        if (error) return *error;
        const std::string value = result.value_or("");
        // Numeric results are formatted like totals, e.g. "3" through formatTotal; any other text
        // goes through GetNoControllKeyStr.
        if (rtrowdata::isNumberText(value))
            return rtrowdata::formatTotal(Value(value).doubleValue());
        return evaluator.GetNoControllKeyStr(value);
    }
    // Without the prefix the expression is evaluated as arithmetic, as a float.
    const float value = evaluator.CalculateExpression(expression, error);
    if (error) return *error;
    return rtrowdata::formatTotal(value);
}

// Statistics rows, rows shorter than the column and non-numeric texts are skipped: texts "3", "x"
// and "4.5" sum to formatTotal(7.5).
std::string CTableGridRTAtt::columnSum(const CTableGridRows& rows, size_t column) {
    double sum = 0;
    for (const auto& row : rows) {
        if (!row || row->isStatisticsRow() || column >= row->TGRD().size()) continue;
        const std::string text = row->TGRD()[column]->m_szText().value_or("");
        if (rtrowdata::isNumberText(text)) sum += Value(text).doubleValue();
    }
    return rtrowdata::formatTotal(sum);
}

// ---- Edits --------------------------------------------------------------------------------------

void CTableGridRTAtt::valueHasChangedInGroup(size_t group, const CFormCellIndex& index,
                                             const RelatedValueChange& relatedValueChange) {
    std::vector<CFormCellIndexPtr> changed;
    // Cell rows sit one above entry indexes: row 0 has no entry and is ignored, and row r is entry
    // r-1.
    if (index.row() == 0) return;
    const uint32_t editedRow = index.row();
    // ReStatisticWithRow returns true whenever any computed column exists, even if it could not
    // reach the row, so the row's computed cells are still reported.
    if (ReStatisticWithRow(group, editedRow - 1)) {
        for (size_t i = 0; i < m_shown.size(); ++i) {
            if (m_shown[i]->m_type() == 1 && !m_shown[i]->m_szLexp().value_or("").empty())
                changed.push_back(
                    CFormCellIndex::indexWithtRow(editedRow, static_cast<uint32_t>(i)));
        }
    }
    // The statistics row is reported at the group's entry count in the shown data: 5 entries, the
    // last being the statistics row, give row 5.
    if (m_bHasLastStatRow() && RefreshStatisticResultAtEndRow(group)) {
        const auto shown = dataSource();
        const Array* entries =
            shown && group < shown->count() ? shown->arrayValueAtIndex(group) : nullptr;
        const auto statisticsRow = static_cast<uint32_t>(entries ? entries->size() : 0);
        for (size_t i = 0; i < m_shown.size(); ++i) {
            const std::string rule = m_shown[i]->m_szStat().value_or("");
            // Count rules are left out because editing a value does not change the number of rows.
            if (!rule.empty() && !tableGridIsCountRule(rule))
                changed.push_back(
                    CFormCellIndex::indexWithtRow(statisticsRow, static_cast<uint32_t>(i)));
        }
    }
    // Nothing is reported when no cell changed or no callback was given.
    if (!changed.empty() && relatedValueChange) relatedValueChange(changed);
}

bool CTableGridRTAtt::ReStatisticWithRow(size_t group, size_t row) {
    bool computed = false;
    // A grid without computed columns has nothing to recompute.
    for (const auto& column : m_shown) computed = computed || column->m_type() == 1;
    if (!computed) return false;
    // Only the edited row is read, without walking the group.
    const auto shown = dataSource();
    const Array* entries =
        shown && group < shown->count() ? shown->arrayValueAtIndex(group) : nullptr;
    // The edited row is looked up in the shown data, filtered or not.
    if (!entries || row >= entries->size()) return true;
    const auto target = (*entries)[row].objectAs<CTableGridRowData>();
    if (!target || target->isStatisticsRow()) return true;
    for (size_t i = 0; i < m_shown.size() && i < target->TGRD().size(); ++i) {
        const auto& column = m_shown[i];
        if (column->m_type() != 1 || column->m_szLexp().value_or("").empty()) continue;
        // Recomputed from TGLP, which must already hold the edited value; cell i is matched to
        // m_shown[i].
        target->TGRD()[i]->setM_szText(computedText(*column, *target->TGLP()));
    }
    return true;
}

bool CTableGridRTAtt::RefreshStatisticResultAtEndRow(size_t group) {
    bool summing = false;
    for (const auto& column : m_shown) {
        const std::string rule = column->m_szStat().value_or("");
        summing = summing || (!rule.empty() && !tableGridIsCountRule(rule));
    }
    // With only count rules, or none, the statistics row needs no refresh.
    if (!summing) return false;
    // Sums are refreshed on m_data, over every row of the group, whether or not a filter is on.
    const auto rows = rowsOfGroup(m_data.get(), group);
    // Only a group whose last row is the statistics row has sums to refresh.
    if (rows.empty() || !rows.back()->isStatisticsRow()) return true;
    const auto& statistics = rows.back();
    for (size_t i = 0; i < m_shown.size() && i < statistics->TGRD().size(); ++i) {
        const std::string rule = m_shown[i]->m_szStat().value_or("");
        if (rule.empty() || tableGridIsCountRule(rule)) continue;
        // columnSum skips the statistics row itself, so the old sum is not added in.
        statistics->TGRD()[i]->setM_szText(columnSum(rows, i));
    }
    return true;
}

// ---- Search -------------------------------------------------------------------------------------

bool CTableGridRTAtt::searchWithContent(const std::string& content, bool isScan) {
    Value filterKey;
    Compare filterCompare;
    const auto& choices = m_gsaGn();
    // A scan ignores the group choice; otherwise the choice at m_nDefault filters rows unless it
    // is the all choice.
    if (choices && choices->m_qdValue() && choices->m_qdValue()->count() > 0 && !isScan) {
        const auto& values = *choices->m_qdValue();
        const int index = choices->m_nDefault();
        if (index >= 0 && static_cast<size_t>(index) < values.count()) {
            const std::string selected = values.getValueForIndex(index).stringValue();
            if (selected != kAllChoice) {
                // A key-type choice compares the value in the chosen key's column; any other type
                // evaluates the choice's expression per row and compares its result.
                if (choices->m_type() == kGroupSearchKeys) {
                    filterKey = Value(Array{
                        Value(tableGridStripped(values.getKeyForIndex(index).stringValue()))});
                } else {
                    filterKey = Value(choices->m_szExpress().value_or(""));
                }
                // The row passes only when its value equals the chosen text exactly.
                filterCompare = [selected](const std::optional<std::string>& value) {
                    return value && *value == selected;
                };
            }
        }
    }
    Value contentKey;
    Compare contentCompare;
    if (!content.empty()) {
        if (isScan) {
            // A scan compares the scan column's value with the scanned text exactly.
            contentKey = Value(Array{Value(tableGridStripped(m_szScan().value_or("")))});
            contentCompare = [content](const std::optional<std::string>& value) {
                return value && *value == content;
            };
        } else {
            Array keys;
            // The search columns are m_arSc when set, else every shown column of type 0.
            if (m_arSc() && !m_arSc()->empty()) {
                for (const auto& key : *m_arSc()) keys.push_back(Value(tableGridStripped(key)));
            } else {
                for (const auto& column : m_shown) {
                    if (column->m_type() == 0)
                        keys.push_back(Value(column->m_szColname().value_or("")));
                }
            }
            contentKey = Value(std::move(keys));
            contentCompare = [content](const std::optional<std::string>& value) {
                // Free text matches as a substring; an empty value never matches.
                return value && !value->empty() && text::containsString(*value, content);
            };
        }
    }
    // A key left nil passes every row, so with no choice and no text every row is kept.
    return searchWithContentKey(contentKey, contentCompare, filterKey, filterCompare);
}

bool CTableGridRTAtt::searchWithContentKey(const Value& contentKey, const Compare& contentCompare,
                                           const Value& filterKey, const Compare& filterCompare) {
    if (!m_filtered) m_filtered = std::make_shared<CQueueDictionary>();
    m_filtered->removeAllObjects();
    if (m_data) {
        for (size_t group = 0; group < m_data->count(); ++group) {
            // Each group key of m_data is added even when no row of it is kept, so filtered group
            // indexes line up with m_data.
            Array& kept = m_filtered->addArrayValueWithkey(m_data->getKeyForIndex(group));
            for (const auto& row : rowsOfGroup(m_data.get(), group)) {
                // Both tests must pass; a statistics row has no values, so it is kept only when
                // both keys are nil.
                if (checkData(*row, contentKey, contentCompare) &&
                    checkData(*row, filterKey, filterCompare))
                    kept.push_back(Value(row));
            }
        }
    }
    return m_filtered->count() > 0;
}

bool CTableGridRTAtt::checkData(const CTableGridRowData& row, const Value& key,
                                const Compare& compare) const {
    if (key.isNil()) return true;
    if (!row.TGLP()) return false;
    const Dictionary& values = *row.TGLP();
    // A missing compare fails every test.
    auto test = [&](const std::optional<std::string>& value) { return compare && compare(value); };
    if (const Array* keys = key.array()) {
        // An empty key list tests every value in the row.
        if (keys->empty()) {
            for (const auto& [name, value] : values) {
                if (test(value.stringValue())) return true;
            }
            return false;
        }
        for (const Value& name : *keys) {
            const Value* value = values.find(name.stringValue());
            if (value && test(value->stringValue())) return true;
        }
        return false;
    }
    // A string key is a logic expression evaluated over the row's values; the last result its
    // callback gives is tested, and without a frame no row matches.
    if (const std::string* conditions = key.string()) {
        const auto frame = m_frameatt();
        if (!frame) return false;
        std::optional<std::string> chosen;
        frame->InitRichTextLExpWithDictionary(values).AnalysisLogicExpressString(
            *conditions, [&](const std::string& result) { chosen = result; });
        return chosen && test(chosen);
    }
    return false;
}

// ---- Saving -------------------------------------------------------------------------------------

std::shared_ptr<CDataSourceMessageOutputObj> CTableGridRTAtt::UpdataDataSource(
    int type, bool isUpload) const {
    (void)type;
    auto result = CDataSourceMessageOutputObj::initWithArray();
    // The grid data belongs to the main thread: a load replaces it there, and the grid reads
    // and edits it there. A menu step collects from its worker, so the rows are copied there,
    // after a result the load is handing over, never beside it.
    dispatchMainThread(true, [&] {
        if (!m_data) return;
        for (size_t group = 0; group < m_data->count(); ++group) {
            for (const auto& row : rowsOfGroup(m_data.get(), group)) {
                if (!row->TGLP()) continue;
                ObjectArray<CDictionaryObj> cells;
                cells.reserve(row->TGLP()->size());
                // Rows are rebuilt from TGLP, so edited values are saved, the statistics row
                // (which has no TGLP) is left out, and cell order follows the dictionary's
                // iteration order.
                for (const auto& [code, value] : *row->TGLP())
                    cells.push_back(CDictionaryObj::InitWithItemcode(code, value.stringValue()));
                result->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
            }
        }
    });
    // A save that is not an upload skips the required-column check.
    if (!isUpload) return result;
    std::vector<std::string> required;
    for (const auto& column : m_arColumn()) {
        // Required columns are mode 2 columns flagged m_bNa that have a name.
        if (column && column->m_mode() == 2 && column->m_bNa() && column->m_szColname())
            required.push_back(*column->m_szColname());
    }
    if (required.empty() || result->arOutput()->empty()) return result;
    const auto& first = result->arOutput()->front();
    std::vector<size_t> positions;
    for (const auto& name : required) {
        // Positions come from the first rebuilt row; a required name it lacks is not checked.
        const size_t position = first->IndexOfColName(name);
        if (position != CRowObj::kNotFound) positions.push_back(position);
    }
    for (const auto& row : *result->arOutput()) {
        for (size_t position : positions) {
            // One empty required cell in any row refuses the whole upload by returning null.
            if (tableGridValueAt(*row, position).empty()) return nullptr;
        }
    }
    return result;
}
