/*
 * Builds the display rows of a list control from a data-source output and uses them for saving,
 * map points and searching. setM_datasource stores the output, clears the search conditions and
 * rebuilds the groups through CreateListCtrlData. CreateListCtrlData splits the rows by the group
 * column and passes each set to CreateListRTDataGroup, which makes one row dictionary per source
 * row plus optional statistics rows. UpdataDataSource reads those dictionaries on the main thread
 * and writes edit values back into the source rows. searchWithContent turns the search text and
 * the group-search choice into keys and comparisons; searchWithContentKey and checkData apply them
 * to each row's parameters and store the passing rows as the filtered groups.
 */
#include "CListRTAtt.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "CDispatchHelpers.h"
#include "CRTRowData.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextLogicExpress.h"
#include "CRichTextReloadableCtrl.h"
#include "Text.h"

namespace {

// The placeholder written for a key.
std::string listRTPlaceholder(std::string_view key) {
    // For key "name" this gives "$name#", the text searched for, ignoring case, when titles and
    // statistics templates are filled.
    return "$" + std::string(key) + "#";
}

// A text that is exactly one key reference gives its key; any other text itself.
std::string listRTColumnOf(const std::optional<std::string>& text) {
    // SplitQJ takes the flag by reference; its value after the call is not used here.
    bool same = true;
    return CRichTextLogicExpress::SplitQJ(text.value_or(""), same);
}

// Running totals of a statistics template: one per key reference, in order.
struct ListRTTotals {
    std::vector<std::string> keys;
    std::vector<double> sums;

    explicit ListRTTotals(const std::optional<std::string>& text) {
        // A template without key references leaves keys empty, so empty() reports that there is
        // nothing to total.
        if (auto found = CRichTextFullScreenCtrlAtt::GetKeyArray(text)) keys = std::move(*found);
        // One running sum per key, index-aligned with keys.
        sums.assign(keys.size(), 0);
    }
    bool empty() const { return keys.empty(); }
    // Adds the row's number cells to the totals of their columns; a "qzcount" total that
    // names no column of the row counts the rows.
    void add(const CRowObj& row, size_t rowCount) {
        for (size_t i = 0; i < keys.size(); ++i) {
            bool matched = false;
            if (row.arRow()) {
                for (const auto& cell : *row.arRow()) {
                    // Every matching cell adds to the sum, so a row holding the column twice
                    // counts it twice.
                    if (!cell || !cell->szItemcode() ||
                        !rtrowdata::sameColumn(*cell->szItemcode(), keys[i]))
                        continue;
                    matched = true;
                    const std::string value = cell->szItemname().value_or("");
                    // Cells whose text is not a number are skipped rather than counted as zero.
                    if (rtrowdata::isNumberText(value)) sums[i] += Value(value).doubleValue();
                }
            }
            // This sets the total instead of adding to it. For 12 rows, the qzcount total becomes
            // 12 whenever a row without that column is seen.
            if (!matched && rtrowdata::sameColumn(keys[i], "qzcount"))
                sums[i] = static_cast<double>(rowCount);
        }
    }
    // The template with every key reference replaced by its total.
    std::string fill(const std::string& text) const {
        std::string filled = text;
        for (size_t i = 0; i < keys.size(); ++i) {
            // Each key's placeholder is replaced everywhere by its total as formatted by
            // formatTotal; a key whose column never appeared fills in a zero total.
            text::replaceOccurrencesOfString(filled, listRTPlaceholder(keys[i]),
                                             rtrowdata::formatTotal(sums[i]),
                                             text::NSCaseInsensitiveSearch);
        }
        return filled;
    }
};

// The row has no source row and no kEdit dictionary, so saving must skip it; listRTIsStatistics
// recognises it by its kHighlight text.
CRTRowDictionaryPtr listRTStatisticsRow(std::string title) {
    auto row = std::make_shared<CRTRowDictionary>();
    row->set(listrowkey::kTitles, Value(Array{Value(std::move(title))}));
    row->set(listrowkey::kHighlight, Value(listrowkey::kStatisticsRow));
    row->set(listrowkey::kStatisticsText, Value(""));
    row->set(listrowkey::kImageUrl, Value(""));
    row->set(listrowkey::kImagePath, Value(""));
    return row;
}

bool listRTIsStatistics(const CRTRowDictionaryPtr& row) {
    return row && row->text(listrowkey::kHighlight) == listrowkey::kStatisticsRow;
}

std::string listRTEditText(const CRTRowDictionary& row, std::string_view key) {
    // A row without an edit dictionary yields an empty string.
    const Dictionary* edit = row.dictionary(listrowkey::kEdit);
    return edit ? edit->get(key).stringValue() : std::string();
}

}  // namespace

// ---- Data -------------------------------------------------------------------------------------

std::shared_ptr<CDataSourceMessageOutputObj> CListRTAtt::m_datasource() const {
    std::lock_guard lock(valueMutex());
    return m_output;
}

void CListRTAtt::setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output) {
    {
        std::lock_guard lock(valueMutex());
        // The conditions are cleared before the rebuild because CreateListRTDataGroup appends to
        // m_conditions for each group it builds.
        m_output = output;
        m_conditions.clear();
    }
    // This runs with the lock released, since CreateListRTDataGroup takes the same value lock to
    // merge its search conditions.
    auto groups = CreateListCtrlData(*this, output);
    std::shared_ptr<const CListRTGroups> shared;
    // The groups are stored behind a new const pointer, so a reader that fetched the previous
    // pointer keeps its snapshot. No usable output stores a null pointer.
    if (groups) shared = std::make_shared<const CListRTGroups>(std::move(*groups));
    {
        std::lock_guard lock(valueMutex());
        m_groups = std::move(shared);
    }
    // The group-search choices are refreshed from the same output only after the new groups are
    // stored.
    if (m_gsaGn()) FillGroupSearchAtt(*m_gsaGn(), output);
}

std::shared_ptr<const CListRTGroups> CListRTAtt::m_arGroupds() const {
    std::lock_guard lock(valueMutex());
    return m_groups;
}

std::shared_ptr<const CListRTGroups> CListRTAtt::m_arFilterDataSource() const {
    std::lock_guard lock(valueMutex());
    return m_filtered;
}

RTTextList CListRTAtt::m_filterCondition() const {
    std::lock_guard lock(valueMutex());
    return m_conditions;
}

std::string CListRTAtt::editColumn() const {
    // The first key reference of the edit setting names the edit column; a text without references
    // is taken as the column name itself.
    if (auto keys = GetKeyArray(m_szEdit())) return keys->front();
    return m_szEdit().value_or("");
}

std::optional<CListRTGroups> CListRTAtt::CreateListCtrlData(
    CListRTAtt& attribute, const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    // No output or no rows gives nullopt, which setM_datasource stores as a null groups pointer.
    if (!output || !output->arOutput() || output->arOutput()->empty()) return std::nullopt;
    const auto& rows = *output->arOutput();
    CListRTGroups groups;
    const std::string groupColumn = listRTColumnOf(attribute.m_szGs());
    std::shared_ptr<CQueueDictionary> grouped;
    if (!groupColumn.empty()) grouped = GroupDataSource(output, groupColumn);
    if (grouped) {
        // Each pair's value is an array of rows. Entries that are not CRowObj are dropped, and
        // groups that end up empty are not added.
        for (const auto& pair : *grouped) {
            std::vector<std::shared_ptr<CRowObj>> members;
            if (const Array* values = pair->idValue().array()) {
                members.reserve(values->size());
                for (const Value& value : *values) {
                    if (auto row = value.objectAs<CRowObj>()) members.push_back(std::move(row));
                }
            }
            auto group = CreateListRTDataGroup(attribute, members);
            if (!group.empty()) groups.push_back(std::move(group));
        }
    } else {
        // Not grouped, or grouped by a column the rows lack: one group of every row.
        std::vector<std::shared_ptr<CRowObj>> members;
        members.reserve(rows.size());
        for (const auto& row : rows) {
            if (row) members.push_back(row);
        }
        auto group = CreateListRTDataGroup(attribute, members);
        if (!group.empty()) groups.push_back(std::move(group));
    }

    // The overall template totals every non-null input row regardless of grouping, and its
    // statistics row goes at the end of the last group only.
    ListRTTotals totals(attribute.m_szStat());
    if (!totals.empty() && !groups.empty()) {
        for (const auto& row : rows) {
            if (row) totals.add(*row, rows.size());
        }
        // A non-empty totals object implies that m_szStat held text, so dereferencing it here
        // finds a value.
        groups.back().push_back(listRTStatisticsRow(totals.fill(*attribute.m_szStat())));
    }
    return groups;
}

CListRTGroup CListRTAtt::CreateListRTDataGroup(CListRTAtt& attribute,
                                               const std::vector<std::shared_ptr<CRowObj>>& rows) {
    CListRTGroup group;
    if (rows.empty()) return group;
    // The extra slot is for the group's statistics row.
    group.reserve(rows.size() + 1);
    ListRTTotals totals(attribute.m_szGnstat());

    const std::string title = attribute.m_szRowtitle().value_or("");
    std::vector<std::string> titleKeys;
    const auto placeholders = GetKeyArray(title);
    // A title with key references is filled per row. A plain title is treated as a single column
    // name whose cell becomes the whole title.
    if (placeholders) {
        titleKeys = *placeholders;
    } else if (!title.empty()) {
        titleKeys.push_back(title);
    }
    // titleForms keeps the unfilled title split on commas, and it is the same for every row.
    Array titleForms;
    for (auto& part : text::componentsSeparatedByString(title, ","))
        titleForms.push_back(Value(std::move(part)));

    const std::string editColumn = attribute.editColumn();
    const std::string keyColumn = attribute.m_szKeyid().value_or("");
    const std::string uploadColumn = listRTColumnOf(attribute.uploadStatusField());
    // Upload status is tracked only when the item type is 0 and an upload field is set.
    const bool withUpload = attribute.m_itemtype() == 0 && !uploadColumn.empty();
    const std::string groupColumn = listRTColumnOf(attribute.m_szGs());
    const std::string searchColumn = attribute.m_szSearchCondition().value_or("");
    const std::shared_ptr<CRichTextFrameAtt> frame = attribute.m_frameatt();
    const std::optional<std::string>& image = attribute.m_szImage();

    // Distinct values of the search column in first-seen order; for example, values A, B, A give
    // A, B. They are merged into m_conditions at the end.
    RTTextList conditions;
    for (const auto& source : rows) {
        const CRowObj& row = *source;
        auto dictionary = std::make_shared<CRTRowDictionary>();
        dictionary->setSourceRow(source);
        Dictionary parameters = rtrowdata::rowValues(row);

        if (!searchColumn.empty()) {
            if (auto value = rtrowdata::cellValue(row, searchColumn)) {
                bool known = false;
                for (const auto& condition : conditions) known = known || condition == *value;
                if (!known) conditions.push_back(*value);
            }
        }

        // Longitude and latitude columns are named exactly so.
        std::string longitude;
        std::string latitude;
        if (row.arRow()) {
            for (const auto& cell : *row.arRow()) {
                if (!cell || !cell->szItemcode()) continue;
                // A later qzlon or qzlat cell is used only while the value found so far is still
                // empty.
                if (*cell->szItemcode() == "qzlon" && longitude.empty())
                    longitude = cell->szItemname().value_or("");
                if (*cell->szItemcode() == "qzlat" && latitude.empty())
                    latitude = cell->szItemname().value_or("");
            }
        }
        // This is always a two-element array, with empty strings when a coordinate is missing;
        // GetLonAndLatDatas relies on that size.
        dictionary->set(listrowkey::kLonLat, Value(Array{Value(longitude), Value(latitude)}));

        // Group totals receive the group's own size, so a qzcount here counts the group's rows,
        // not all rows.
        if (!totals.empty()) totals.add(row, rows.size());

        dictionary->set(listrowkey::kTitleForm, Value(titleForms));
        std::string titles = title;
        // For example, "$name#,$city#" with name Ann and city Rome becomes "Ann,Rome", which is
        // split into two title parts. A key with no cell keeps its placeholder text.
        if (placeholders) {
            for (const auto& key : titleKeys) {
                if (auto value = rtrowdata::cellValue(row, key)) {
                    text::replaceOccurrencesOfString(titles, listRTPlaceholder(key), *value,
                                                     text::NSCaseInsensitiveSearch);
                }
            }
        } else if (!titleKeys.empty()) {
            if (auto value = rtrowdata::cellValue(row, titleKeys.front())) titles = *value;
        }
        Array titleList;
        for (auto& part : text::componentsSeparatedByString(titles, ","))
            titleList.push_back(Value(std::move(part)));
        // Guarantees at least one title entry, even for an empty title.
        if (titleList.empty()) titleList.push_back(Value(""));
        dictionary->set(listrowkey::kTitles, Value(std::move(titleList)));

        Dictionary edit;
        // The edit value starts as the edit column's cell, with the flag "0". UpdataDataSource
        // later selects rows by a value or flag of "1".
        edit.set(listrowkey::kEditValue, Value(rtrowdata::cellValue(row, editColumn).value_or("")));
        edit.set(listrowkey::kEditFlag, Value("0"));
        if (!keyColumn.empty()) {
            // The key column's value is kept under its own column name. UpdataDataSource uses it
            // to find the source row when a dictionary has none.
            if (auto key = rtrowdata::cellValue(row, keyColumn)) edit.set(keyColumn, Value(*key));
        }
        dictionary->set(listrowkey::kEdit, Value(std::move(edit)));

        if (withUpload)
            dictionary->set(listrowkey::kUpload,
                            Value(rtrowdata::cellValue(row, uploadColumn).value_or("")));

        // Uses the same rule as highlightOfRow, so later highlight updates agree with this initial
        // one.
        dictionary->set(
            listrowkey::kHighlight,
            Value(rtrowdata::highlightHolds(frame.get(), attribute.m_szFoucus(), parameters)
                      ? listrowkey::kHighlightYes
                      : listrowkey::kHighlightNo));
        std::string imageUrl;
        if (image && !image->empty())
            imageUrl = rtrowdata::fillKeys(frame.get(), *image, parameters);
        dictionary->set(listrowkey::kImageUrl, Value(std::move(imageUrl)));
        dictionary->set(listrowkey::kImagePath, Value(""));
        dictionary->set(
            listrowkey::kGroupTitle,
            Value(groupColumn.empty() ? std::string(listrowkey::kDefaultGroup)
                                      : rtrowdata::cellValue(row, groupColumn, true).value_or("")));
        dictionary->set(listrowkey::kParameters, Value(std::move(parameters)));
        group.push_back(std::move(dictionary));
    }
    // As above, non-empty totals guarantee that m_szGnstat holds text.
    if (!totals.empty()) group.push_back(listRTStatisticsRow(totals.fill(*attribute.m_szGnstat())));

    if (!searchColumn.empty()) {
        // m_conditions is shared across all groups, so it is changed under the lock, and values
        // already added by an earlier group are skipped.
        std::lock_guard lock(attribute.valueMutex());
        for (auto& value : conditions) {
            bool known = false;
            for (const auto& condition : attribute.m_conditions)
                known = known || condition == value;
            if (!known) attribute.m_conditions.push_back(std::move(value));
        }
    }
    return group;
}

// ---- Saving -----------------------------------------------------------------------------------

std::shared_ptr<CDataSourceMessageOutputObj> CListRTAtt::UpdataDataSource(int saveType) {
    // The row dictionaries belong to the main thread: the control marks them there (ticks,
    // entries, image downloads) at any moment. Saving runs on a menu-step worker, so it reads
    // and changes them on the main thread and goes on with copies.
    std::vector<CRTRowDictionaryPtr> rows;
    std::vector<std::pair<CRTRowDictionaryPtr, Dictionary>> selected;
    // rows and selected are filled by reference inside this block and read right after it, so the
    // block must have run by then.
    dispatchMainThread(true, [&] {
        const auto groups = m_arGroupds();
        if (groups) {
            for (const auto& group : *groups) {
                for (const auto& row : group) {
                    if (row && !listRTIsStatistics(row)) rows.push_back(row);
                }
            }
        }
        for (const auto& row : rows) {
            Dictionary* edit = row->dictionary(listrowkey::kEdit);
            if (!edit) continue;
            const std::string value = edit->get(listrowkey::kEditValue).stringValue();
            // saveType 2 keeps rows whose flag is "1", and saveType 1 keeps rows whose value is
            // "1". Any other type keeps every row, and for item type 0 it first resets any value
            // other than "1" to "0".
            if (saveType == 2) {
                if (edit->get(listrowkey::kEditFlag).stringValue() != "1") continue;
            } else if (saveType == 1) {
                if (value != "1") continue;
            } else if (m_itemtype() == 0 && value != "1") {
                edit->set(listrowkey::kEditValue, Value("0"));
            }
            // The worker later reads only this copy, which carries the row's parameters, and never
            // touches the shared dictionary.
            Dictionary copy = *edit;
            const Dictionary* parameters = row->dictionary(listrowkey::kParameters);
            copy.set(listrowkey::kParameters, Value(parameters ? *parameters : Dictionary()));
            selected.emplace_back(row, std::move(copy));
        }
    });
    // When nothing is selected, the result is null rather than an empty output.
    if (selected.empty()) return nullptr;

    const std::string editColumn = this->editColumn();
    const std::string keyColumn = m_szKeyid().value_or("");
    const std::string uploadColumn = listRTColumnOf(uploadStatusField());
    const bool withUpload = !uploadColumn.empty() && m_itemtype() == 0;
    const auto source = m_datasource();

    auto result = CDataSourceMessageOutputObj::initWithArray();
    std::unordered_set<const CRowObj*> written;
    for (const auto& [row, copy] : selected) {
        // The row this dictionary was built from; the key column only for rows without one.
        std::shared_ptr<CRowObj> target = row->sourceRow();
        if (!target && source && source->arOutput() && !keyColumn.empty()) {
            const std::string key = copy.get(keyColumn).stringValue();
            for (const auto& candidate : *source->arOutput()) {
                // Rows already written are skipped, so two dictionaries with equal keys map to
                // different source rows.
                if (!candidate || written.count(candidate.get())) continue;
                auto value = rtrowdata::cellValue(*candidate, keyColumn);
                if (value && text::isEqualIgnoringCase(*value, key)) {
                    target = candidate;
                    break;
                }
            }
        }
        // A source row is written at most once; a second dictionary leading to it is dropped.
        if (!target || !written.insert(target.get()).second) continue;
        const std::string edit = copy.get(listrowkey::kEditValue).stringValue();
        // The row's values first, so that the edit value (which the parameters also hold, as
        // it was when the row was built) is not overwritten by its old value.
        if (const Dictionary* parameters = copy.get(listrowkey::kParameters).dictionary())
            writeDataFromAffairsParam(*parameters, *target);
        // The edit value then goes into the first cell matching the edit column, overriding the
        // parameter value written just before.
        if (target->arRow()) {
            for (const auto& cell : *target->arRow()) {
                if (cell && cell->szItemcode() &&
                    rtrowdata::sameColumn(*cell->szItemcode(), editColumn)) {
                    cell->setSzItemname(edit);
                    break;
                }
            }
        }
        if (withUpload && target->arRow()) {
            for (const auto& cell : *target->arRow()) {
                // Here the column is compared exactly, not through sameColumn.
                if (cell && cell->szItemcode() == uploadColumn) {
                    cell->setSzItemname(edit);
                    break;
                }
            }
        }
        // The output holds the same source row objects that were just changed.
        result->arOutput()->push_back(target);
    }

    const auto control = m_rtctrl();
    if (withUpload && control) {
        // Every non-statistics row's upload field is set to its edit value, and a reloadable
        // control is then reloaded on the main thread.
        dispatchMainThread(true, [&] {
            for (const auto& row : rows)
                row->set(listrowkey::kUpload, Value(listRTEditText(*row, listrowkey::kEditValue)));
        });
        rtrowdata::onMainThread([control] {
            if (auto reloadable = std::dynamic_pointer_cast<CRichTextReloadableCtrl>(control))
                reloadable->Reload();
        });
    }
    return result;
}

void CListRTAtt::writeDataFromAffairsParam(const Dictionary& values, CRowObj& row) {
    if (!row.arRow()) return;
    // Each value goes into the first cell matching its code; codes with no cell are ignored.
    for (const auto& [code, value] : values) {
        for (const auto& cell : *row.arRow()) {
            if (!cell || !cell->szItemcode() || !rtrowdata::sameColumn(*cell->szItemcode(), code))
                continue;
            cell->setSzItemname(value.stringValue());
            break;
        }
    }
}

std::optional<std::vector<std::vector<Dictionary>>> CListRTAtt::GetLonAndLatDatas() const {
    const auto groups = m_arGroupds();
    if (!groups || groups->empty()) return std::nullopt;
    std::vector<std::vector<Dictionary>> result;
    // One point list per group, with statistics rows included. A point holds only the keys whose
    // values are non-empty.
    for (const auto& group : *groups) {
        std::vector<Dictionary> points;
        for (const auto& row : group) {
            if (!row) continue;
            Dictionary point;
            if (const Array* lonLat = row->get(listrowkey::kLonLat).array();
                lonLat && lonLat->size() == 2) {
                const std::string longitude = (*lonLat)[0].stringValue();
                const std::string latitude = (*lonLat)[1].stringValue();
                if (!longitude.empty()) point.set("LONGITUDE", Value(longitude));
                if (!latitude.empty()) point.set("LATITUDE", Value(latitude));
            }
            std::string title;
            if (const Array* titles = row->get(listrowkey::kTitles).array()) {
                // Title parts are joined without a separator, so "Ann" and "Rome" give "AnnRome".
                for (const Value& part : *titles) title += part.stringValue();
            }
            if (!title.empty()) point.set("SHOWTITLE", Value(title));
            points.push_back(std::move(point));
        }
        result.push_back(std::move(points));
    }
    return result;
}

std::string CListRTAtt::highlightOfRow(const Dictionary& parameters) const {
    const auto frame = m_frameatt();
    return rtrowdata::highlightHolds(frame.get(), m_szFoucus(), parameters)
               ? listrowkey::kHighlightYes
               : listrowkey::kHighlightNo;
}

// ---- Search and filter ------------------------------------------------------------------------

bool CListRTAtt::searchWithContent(const std::string& content, bool isScan) {
    Value filterKey;
    Compare filterCompare;
    const auto choices = m_gsaGn();
    const auto values = choices ? choices->m_qdValue() : nullptr;
    // The group-search choice applies only to typed searches, not scans, and only when the default
    // index is in range and is not the all choice.
    if (values && values->count() > 0 && !isScan) {
        const int index = choices->m_nDefault();
        if (index >= 0 && static_cast<size_t>(index) < values->count()) {
            const std::string selected = values->getValueForIndex(index).stringValue();
            if (selected != kAllChoice) {
                // Key mode filters on the chosen key's column. Value mode passes the whole
                // expression, which checkData evaluates as a logic expression and compares with
                // the chosen value.
                if (choices->m_type() == kGroupSearchKeys) {
                    filterKey = Value(Array{Value(listRTColumnOf(
                        std::optional<std::string>(values->getKeyForIndex(index).stringValue())))});
                } else {
                    filterKey = Value(choices->m_szExpress().value_or(""));
                }
                filterCompare = [selected](const std::optional<std::string>& value) {
                    return value && *value == selected;
                };
            }
        }
    }

    Value contentKey;
    Compare contentCompare;
    if (!content.empty()) {
        Array keys;
        if (isScan) {
            // A scan needs an exact match in the scan column.
            keys.push_back(Value(listRTColumnOf(m_szScan())));
            contentCompare = [content](const std::optional<std::string>& value) {
                return value && *value == content;
            };
        } else {
            // The searched columns are m_arSc if it is set, otherwise the title's key references.
            // With neither, keys stays empty, and checkData then tests every parameter of the row.
            const auto columns = m_arSc();
            if (columns && !columns->empty()) {
                for (const auto& column : *columns)
                    keys.push_back(Value(listRTColumnOf(std::optional<std::string>(column))));
            } else if (auto titleKeys = GetKeyArray(m_szRowtitle())) {
                for (auto& key : *titleKeys) keys.push_back(Value(std::move(key)));
            }
            // An empty value never contains the text, so a row whose searched columns are all
            // empty does not match.
            contentCompare = [content](const std::optional<std::string>& value) {
                return value && !value->empty() && text::containsString(*value, content);
            };
        }
        // With empty content, contentKey stays nil, which checkData accepts for every row.
        contentKey = Value(std::move(keys));
    }
    return searchWithContentKey(contentKey, contentCompare, filterKey, filterCompare);
}

bool CListRTAtt::searchWithContentKey(const Value& contentKey, const Compare& contentCompare,
                                      const Value& filterKey, const Compare& filterCompare) {
    const auto groups = m_arGroupds();
    // Groups with no passing rows are dropped. The result replaces m_filtered even when empty, and
    // the return value tells whether any row passed.
    auto filtered = std::make_shared<CListRTGroups>();
    if (groups) {
        for (const auto& group : *groups) {
            CListRTGroup passed;
            for (const auto& row : group) {
                if (!row) continue;
                const Dictionary* values = row->dictionary(listrowkey::kParameters);
                if (checkData(values, contentKey, contentCompare) &&
                    checkData(values, filterKey, filterCompare))
                    passed.push_back(row);
            }
            if (!passed.empty()) filtered->push_back(std::move(passed));
        }
    }
    const bool any = !filtered->empty();
    // Filtering runs without the lock; only the swap of m_filtered takes it.
    std::lock_guard lock(valueMutex());
    m_filtered = std::move(filtered);
    return any;
}

bool CListRTAtt::checkData(const Dictionary* values, const Value& key,
                           const Compare& compare) const {
    // A nil key means there is no condition, so the row passes.
    if (key.isNil()) return true;
    // With a condition but no parameters, the row fails.
    if (!values) return false;
    const auto test = [&](const std::optional<std::string>& value) {
        // A missing compare function fails every value.
        return compare && compare(value);
    };
    if (const Array* keys = key.array()) {
        if (keys->empty()) {
            // An empty key list passes when any parameter value satisfies the compare.
            for (const auto& [name, value] : *values) {
                if (test(value.stringValue())) return true;
            }
            return false;
        }
        for (const Value& name : *keys) {
            const Value* value = values->find(name.stringValue());
            // A missing column is passed as nullopt, which every compare built in
            // searchWithContent rejects.
            if (test(value ? std::optional<std::string>(value->stringValue()) : std::nullopt))
                return true;
        }
        return false;
    }
    // A string key is a logic expression evaluated against the row's parameters. The row passes if
    // the label it reports satisfies the compare; if several labels are reported, the last one is
    // kept.
    if (const std::string* choice = key.string()) {
        const auto frame = m_frameatt();
        const CRichTextLogicExpress evaluator =
            frame ? frame->InitRichTextLExpWithDictionary(*values) : CRichTextLogicExpress();
        std::optional<std::string> chosen;
        evaluator.AnalysisLogicExpressString(*choice,
                                             [&](const std::string& label) { chosen = label; });
        return chosen && test(chosen);
    }
    // Keys of any other type fail.
    return false;
}
