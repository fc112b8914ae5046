// The data steps of a menu run: rows collected from the page, the required-field check, the
// local table operations, statistics and the queries through the delegate.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <filesystem>
#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CDispatchHelpers.h"
#include "CFoldListRTAtt.h"
#include "CListRTAtt.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextFilePathHelper.h"
#include "CRichTextMenu.h"
#include "CSMSRTAtt.h"
#include "CTableGridRTAtt.h"
#include "ConsoleLog.h"
#include "NSStringExtend.h"
#include "Text.h"
#include "UIView.h"

namespace {

// Carries out the data steps of a menu run against the page's data sources. Rows come from a named
// list control, from the first grid or fold list on a page whose m_nQ has the
// kMenuDataFullScreenPage bit, or as a single row built from the page's key values.
// checkRequiredFields vets them before CDataSourceHelper executes, updates, inserts, saves or
// deletes locally. Queries, statistics and evaluation go through sendToDelegate.
// stepTableOperation turns each result code into text from a per-operation table, and rows that
// were written have their photos copied from the temporary store into the image store. The four
// local codes below share those tables with the helper's kDS codes.
constexpr int kMenuDataNoRows = 60011;
constexpr int kMenuDataNothingToSave = 999996;
constexpr int kMenuDataSectionWarning = 999997;
constexpr int kMenuDataRequiredEmpty = 999999;
constexpr int kMenuDataFullScreenPage = 0x10;

// Every helper and delegate call below receives this number; it is 0 when there is no current
// context.
int menuDataEnterprise() {
    auto context = CContext::GetContext();
    return context ? context->m_nEnterprisenumber() : 0;
}

// Keeps only the CStringKv entries, in queue order. Other entry types are dropped, and a null list
// gives an empty result.
DSKeyValueList menuDataPairs(const std::shared_ptr<CQueueDictionary>& list) {
    DSKeyValueList pairs;
    if (!list) return pairs;
    for (const auto& pair : list->arQueue()) {
        if (auto kv = std::dynamic_pointer_cast<CStringKv>(pair)) pairs.push_back(kv);
    }
    return pairs;
}

// Copies a data source's declared parameters, in order, into the key-value list form that the
// helper calls take.
DSKeyValueList menuDataParams(const DataSourceIOParamList& params) {
    return DSKeyValueList(params.begin(), params.end());
}

// True only for a non-null output whose row array exists and holds at least one row; callers test
// this before they dereference arOutput().
bool menuDataHasRows(const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    return output && output->arOutput() && !output->arOutput()->empty();
}

// Linear lookup in which the first matching code wins; a code absent from the table gets
// otherwise.
std::string menuDataMessage(int code, std::initializer_list<std::pair<int, const char*>> table,
                            const char* otherwise) {
    for (const auto& [c, text] : table) {
        if (c == code) return text;
    }
    return otherwise;
}

// The text of a computed float: the figure to seven significant digits, the float's own
// precision, written out without an exponent and without trailing zeros. Read as a double
// the float would show its binary tail (1.1 + 2.2 gives 3.3000001907348633).
std::string menuDataFloatText(float value) {
    const double figure = static_cast<double>(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7g", figure);
    std::string text = buffer;
    // %.7g switches to an exponent for magnitudes below 1e-4 or of 1e7 and above. Example:
    // 12345678.0f prints "1.234568e+07"; its magnitude is 7, so decimals clamps 6 - 7 up to 0 and
    // "%.0f" gives "12345678".
    if (std::isfinite(figure) && text.find_first_of("eE") != std::string::npos) {
        const int magnitude =
            figure == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(figure))));
        // Keeps seven significant digits: 0.00001234f has magnitude -5, so "%.11f" gives
        // "0.00001234000", which the trimming below cuts to "0.00001234". The upper bound of 45
        // caps the tiniest floats.
        const int decimals = std::clamp(6 - magnitude, 0, 45);
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, figure);
        text = buffer;
        // Zeros are trimmed only after a decimal point; without this test an integer result such
        // as "12345670" would lose its digits.
        if (text.find('.') != std::string::npos) {
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.') text.pop_back();
        }
    }
    // A negative zero prints as "-0" and is shown as "0".
    if (text == "-0") text = "0";
    return text;
}

}  // namespace

// ---- Rows -----------------------------------------------------------------------------------

CRichTextMenu::CollectedRows CRichTextMenu::BuildUpSingleDataToDataSourceMessageOutput(
    const std::shared_ptr<CRichTextFrameAtt>& page, const std::string& dsid, bool withOutputKeys) {
    // Returns empty rows for a null page. Otherwise it returns the data source that
    // GetKeyValueFromDSID finds, its input and output pairs, and one row whose cells are the input
    // keys followed by the output keys not already among them. Example: inputs id=1, name=a and
    // outputs id=1, qty=3 give the cells id, name, qty.
    CollectedRows rows;
    if (!page) return rows;
    std::shared_ptr<CQueueDictionary> input;
    std::shared_ptr<CQueueDictionary> output;
    // Passing nullptr leaves output null, so okv stays empty when withOutputKeys is false.
    rows.datasource = page->GetKeyValueFromDSID(dsid, &input, withOutputKeys ? &output : nullptr);
    rows.ikv = menuDataPairs(input);
    rows.okv = menuDataPairs(output);
    // ikv and okv are already filled here, so a caller sees the pairs even when no data source was
    // found and output is still null.
    if (!rows.datasource) return rows;
    ObjectArray<CDictionaryObj> cells;
    std::vector<std::string> inputKeys;
    for (const auto& pair : rows.ikv) {
        inputKeys.push_back(pair->szKey());
        cells.push_back(CDictionaryObj::InitWithItemcode(pair->szKey(), pair->szValue()));
    }
    for (const auto& pair : rows.okv) {
        // A key present in both lists keeps its input value.
        if (std::find(inputKeys.begin(), inputKeys.end(), pair->szKey()) != inputKeys.end())
            continue;
        cells.push_back(CDictionaryObj::InitWithItemcode(pair->szKey(), pair->szValue()));
    }
    rows.output = CDataSourceMessageOutputObj::initWithArray();
    rows.output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    return rows;
}

void CRichTextMenu::appendPageValues(const std::shared_ptr<CRichTextFrameAtt>& page,
                                     const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    // Adds to every row each sheet value whose key is not already a column, so a row's own value
    // always wins over the page's.
    if (!page || !menuDataHasRows(output)) return;
    auto values = page->GetAllKeyValueForSheet(false, false);
    if (!values) return;
    // Columns are read from the first row only; every row then gets the same extra cells, whatever
    // columns it has.
    std::vector<std::string> columns;
    const auto& first = output->arOutput()->front();
    if (first && first->arRow()) {
        for (const auto& cell : *first->arRow()) {
            if (cell && cell->szItemcode()) columns.push_back(*cell->szItemcode());
        }
    }
    std::vector<std::pair<std::string, std::string>> extra;
    for (const auto& pair : menuDataPairs(values)) {
        if (std::find(columns.begin(), columns.end(), pair->szKey()) == columns.end())
            extra.emplace_back(pair->szKey(), pair->szValue());
    }
    for (const auto& row : *output->arOutput()) {
        if (!row) continue;
        // A row without a cell array gets an empty one so that the extra values still land in it.
        if (!row->arRow()) row->arRow() = ObjectArray<CDictionaryObj>();
        for (const auto& [key, value] : extra)
            row->arRow()->push_back(CDictionaryObj::InitWithItemcode(key, value));
    }
}

CRichTextMenu::CollectedRows CRichTextMenu::collectStepRows(const RunState& run) {
    CollectedRows rows;
    // A step with an id uses only that control. Otherwise a page with the full-screen bit uses its
    // first grid or fold list, and any other page falls back to a single row of page values.
    const auto& step = *run.step;
    const auto& page = run.page;
    if (!page) return rows;
    const std::string dsid = step.m_szDs().value_or("");
    // Control rows take their keys from the data source's declared parameters, found by FindDS,
    // rather than from page values, and then gain the page's other values.
    auto fromControl = [&](const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
        rows.datasource = page->FindDS(dsid);
        if (rows.datasource) {
            rows.ikv = menuDataParams(rows.datasource->m_arIparam());
            rows.okv = menuDataParams(rows.datasource->m_arOparam());
        }
        rows.output = output;
        appendPageValues(page, rows.output);
    };
    const std::string id = step.m_szID().value_or("");
    // Once an id is set, the step never falls back to page values: a missing control or a non-list
    // control returns empty rows.
    if (!id.empty()) {
        std::shared_ptr<CRichTextCtrlAtt> found;
        page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
            if (att && att->m_szID() && *att->m_szID() == id) {
                found = att;
                goOn = false;
            }
        });
        // Only a list gives rows; any other control gives nothing at all.
        if (auto list = std::dynamic_pointer_cast<CListRTAtt>(found))
            fromControl(list->UpdataDataSource(step.m_saveDataType()));
        return rows;
    }
    if (page->m_nQ() & kMenuDataFullScreenPage) {
        std::shared_ptr<CRichTextCtrlAtt> found;
        // The walk stops at the first grid or fold list in enumeration order, so only one of the
        // two kinds is ever used.
        page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
            if (std::dynamic_pointer_cast<CTableGridRTAtt>(att) ||
                std::dynamic_pointer_cast<CFoldListRTAtt>(att)) {
                found = att;
                goOn = false;
            }
        });
        if (auto grid = std::dynamic_pointer_cast<CTableGridRTAtt>(found)) {
            fromControl(grid->UpdataDataSource(3, false));
            return rows;
        }
        if (auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(found)) {
            fromControl(fold->UpdataDataSourceForType(0));
            return rows;
        }
    }
    // Output keys are included, so the single row carries both parameter lists.
    return BuildUpSingleDataToDataSourceMessageOutput(page, dsid, true);
}

int CRichTextMenu::checkRequiredFields(const std::shared_ptr<CRichTextFrameAtt>& page,
                                       const std::shared_ptr<CDataSourceMessageOutputObj>& output,
                                       std::string& message) {
    // Returns kDSSuccess, kMenuDataSectionWarning or kMenuDataRequiredEmpty, stopping at the first
    // attribute that fails. message is written only in the last case and is otherwise left as the
    // caller passed it.
    int result = kDSSuccess;
    if (!page) return result;
    page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
        // Hidden or disabled attributes never block the step, even when they are marked required.
        if (!att || !isAttributeLive(*att)) return;
        // A fold list with a section warning stops the check; one without is checked as any
        // other attribute marked required.
        if (auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(att);
            fold && fold->hasSectionWarning()) {
            result = kMenuDataSectionWarning;
            goOn = false;
            return;
        }
        if (!att->m_bNA() || !menuDataHasRows(output)) return;
        const std::string key = att->m_szKey().value_or("");
        // Every row is checked; within a row only the first cell carrying the attribute's key is
        // looked at, because of the break below.
        for (const auto& row : *output->arOutput()) {
            if (!row || !row->arRow()) continue;
            for (const auto& cell : *row->arRow()) {
                if (!cell || cell->szItemcode().value_or("") != key) continue;
                // szItemname holds the cell's value, the one InitWithItemcode stored. An empty
                // value in any row fails the attribute, and the message names its title.
                if (cell->szItemname().value_or("").empty()) {
                    result = kMenuDataRequiredEmpty;
                    message = text::stringWithFormat("请填写“%@”！",
                                                     {Value(att->m_szTitle().value_or(""))});
                }
                break;
            }
        }
        // Ends the page walk after the first attribute that failed.
        if (result != kDSSuccess) goOn = false;
    });
    return result;
}

bool CRichTextMenu::isAttributeLive(const CRichTextCtrlAtt& attribute) {
    // The live control and its hidden and touch states belong to the main thread: a build,
    // a load or a rule shows, hides, enables and replaces controls there. The steps ask from
    // their worker, so the control is read there, after whatever change is already queued,
    // never beside it. No lock is held across the wait.
    bool live = false;
    // live is written inside the block and read after the call, which relies on the call waiting
    // for the block.
    dispatchMainThread(true, [&] {
        const auto control = attribute.m_rtctrl();
        // An attribute without a control counts as not live.
        if (!control) return;
        const auto view = std::dynamic_pointer_cast<UIView>(control);
        // A view is live when shown and interactive; a control that is not a UIView falls back to
        // the attribute's visible and disable flags.
        live = view ? !view->isHidden() && view->isUserInteractionEnabled()
                    : attribute.m_bVisible() && !attribute.m_bDisable();
    });
    return live;
}

// ---- Table steps ----------------------------------------------------------------------------

CRichTextMenu::StepResult CRichTextMenu::stepTableOperation(RunState& run) {
    // Execute builds one row from page values; every other operation collects rows from the step.
    // Delete skips the required check, which update, insert, save and execute all run before
    // writing. The code is then turned into a message by the table for the operation.
    const int op = run.step->m_nOp();
    StepResult result;
    std::string requiredMessage;
    CollectedRows rows;
    int code = kDSSuccess;
    if (op == kMenuOpExecute) {
        rows = BuildUpSingleDataToDataSourceMessageOutput(run.page, run.step->m_szDs().value_or(""),
                                                          true);
        code = checkRequiredFields(run.page, rows.output, requiredMessage);
        // The required check runs before the data-source test, so a missing required value is
        // reported before a missing statement.
        if (code == kDSSuccess && !rows.datasource) code = kDSNoStatement;
        if (code == kDSSuccess) {
            CDataSourceHelper store(menuDataEnterprise(), rows.datasource);
            code = store.ExceDataSource(rows.output, &rows.ikv, &rows.okv);
        }
    } else {
        rows = collectStepRows(run);
        if (op == kMenuOpDeleteRows) {
            // Delete without rows or without a data source reports kMenuDataNoRows, which its
            // table shows as no data to operate on.
            code = menuDataHasRows(rows.output) && rows.datasource
                       ? CDataSourceHelper(menuDataEnterprise(), rows.datasource)
                             .DeleteDataSource(rows.output, &rows.ikv)
                       : kMenuDataNoRows;
        } else if (!menuDataHasRows(rows.output) || !rows.datasource) {
            // An empty save gets its own nothing-submitted code; update and insert report
            // kMenuDataNoRows.
            code = op == kMenuOpSaveRows ? kMenuDataNothingToSave : kMenuDataNoRows;
        } else {
            code = checkRequiredFields(run.page, rows.output, requiredMessage);
            if (code == kDSSuccess) {
                CDataSourceHelper store(menuDataEnterprise(), rows.datasource);
                if (op == kMenuOpUpdateRows)
                    code = store.UpdateDataSource(rows.output, &rows.ikv, &rows.okv);
                else {
                    // The input keys are the rows' keys and every column is written: with the
                    // two lists the other way round a save would match on values and
                    // duplicate rows, and an insert would leave the keys empty.
                    DSKeyValueList columns = rows.ikv;
                    // Example: inputs id and outputs name, qty give the columns id, name, qty.
                    columns.insert(columns.end(), rows.okv.begin(), rows.okv.end());
                    code = op == kMenuOpInsertRows
                               ? store.InsertDataSource(rows.output, &rows.ikv, &columns)
                               : store.SaveDataSource(rows.output, &rows.ikv, &columns);
                }
                // Photos are copied only after a successful update, insert or save; execute and
                // delete never copy them.
                if (code == kDSSuccess) CheckImgUpload(rows.output);
            }
        }
    }
    // The generic text is used for any code absent from the operation's table.
    const char* failure = "数据源操作错误！";
    // Only the delete branch later overrides this flag.
    result.failed = code != kDSSuccess;
    // Returns before the switch, so no operation table ever has to know this code.
    if (code == kMenuDataRequiredEmpty) {
        result.message = requiredMessage;
        return result;
    }
    // Update, insert and save report success through result.message with failed false; delete
    // shows an auto-closing tip instead and leaves the message empty.
    switch (op) {
        case kMenuOpDeleteRows:
            // Nothing left to delete counts as deleted: a missing local table as well as a
            // delete that matched nothing.
            if (code == kDSSuccess || code == kDSTableMissing || code == kDSNoRowChanged) {
                result.failed = false;
                showAutoCloseTip("数据删除成功");
                return result;
            }
            result.message =
                menuDataMessage(code,
                                {{kDSOpenFailed, "数据库不存在！"},
                                 {kDSNoConditionColumn, "缺少删除条件参数，无法操作！"},
                                 {kMenuDataNoRows, "无操作数据！"}},
                                failure);
            return result;
        case kMenuOpUpdateRows:
            result.message =
                menuDataMessage(code,
                                {{kDSSuccess, "数据修改成功！"},
                                 {kDSOpenFailed, "数据库不存在！"},
                                 {kDSTableMissing, "本地数据源不存在！"},
                                 {kDSNoRowChanged, "没有符合修改条件的记录！"},
                                 {kDSBadKeys, "缺少更新条件参数，无法操作！"},
                                 {kMenuDataNoRows, "无操作数据！"},
                                 {kMenuDataSectionWarning, "请将必填项（红字部分）填写完整！"}},
                                failure);
            return result;
        case kMenuOpInsertRows:
            result.message = menuDataMessage(code,
                                             {{kDSSuccess, "数据添加成功！"},
                                              {kDSOpenFailed, "数据库不存在！"},
                                              {kDSRowExists, "主键冲突，无法操作！"},
                                              {kDSBadKeys, "缺少主键参数，无法操作！"},
                                              {kMenuDataNoRows, "无操作数据！"}},
                                             failure);
            return result;
        case kMenuOpSaveRows:
            result.message =
                menuDataMessage(code,
                                {{kDSSuccess, "数据保存成功！"},
                                 {kDSOpenFailed, "数据库不存在！"},
                                 {kDSBadKeys, "缺少主键参数，无法操作！"},
                                 {kMenuDataNothingToSave, "无数据提交！"},
                                 {kMenuDataSectionWarning, "请将必填项（红字部分）填写完整！"}},
                                failure);
            return result;
        default:
            // Execute and any other operation stay silent on success. Of the failure codes, only
            // kDSNoRowChanged gets its own text here; kMenuDataSectionWarning and the rest fall
            // back to the generic text.
            if (code == kDSSuccess) return result;
            result.message = menuDataMessage(
                code, {{kDSNoRowChanged, "数据源没有对应条件的记录可以操作！"}}, failure);
            return result;
    }
}

CRichTextMenu::StepResult CRichTextMenu::stepQueryDataSource(RunState& run) {
    // The result starts as a failure with the generic text, so each early return reports that
    // failure.
    StepResult result;
    result.failed = true;
    result.message = "数据源操作错误！";
    if (!run.page) return result;
    const std::string dsid = run.step->m_szDs().value_or("");
    std::shared_ptr<CQueueDictionary> input;
    auto datasource = run.page->GetKeyValueFromDSID(dsid, &input, nullptr);
    if (!datasource) return result;
    ObjectArray<CDictionaryObj> items;
    for (const auto& pair : menuDataPairs(input))
        items.push_back(CDictionaryObj::InitWithItemcode(pair->szKey(), pair->szValue()));
    int answer = 0;
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    const int enterprise = menuDataEnterprise();
    // The delegate receives the page's input pairs as cells and fills output with the queried
    // rows.
    sendToDelegate(CRichTextMenuDelegateOp::LoadQueryDSByControl, [&](CRichTextMenuDelegate& d) {
        answer = d.RichTextMenuLoadQueryDSByControl(*this, enterprise, datasource, items, output,
                                                    nullptr);
    });
    if (answer != kDSSuccess) return result;
    // Mode 1 merges with a second data source named by m_szDs2, mode 0 passes the input pairs as
    // keys, and any other mode passes neither.
    const int mode = run.step->m_nDm();
    std::shared_ptr<CDataSource> added;
    if (mode == 1) added = run.page->FindDS(run.step->m_szDs2().value_or(""));
    DSKeyValueList keys = menuDataPairs(input);
    CDataSourceHelper store(enterprise, datasource);
    // The same data source serves as the helper's store and as the target of the merge.
    const int code = store.UpdateDataSourceFromOtherDataSource(
        output, mode, added, mode == 0 ? &keys : nullptr, datasource);
    result.failed = code != kDSSuccess;
    result.message = menuDataMessage(code,
                                     {{kDSSuccess, "成功请求数据源！"},
                                      {kDSNoRowChanged, "没有符合覆盖条件的记录！"},
                                      {kDSOpenFailed, "数据库不存在！"}},
                                     "数据源操作错误！");
    return result;
}

CRichTextMenu::StepResult CRichTextMenu::stepCtrlQueryEvaluate(RunState& run) {
    StepResult result;
    int answer = 0;
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    const int enterprise = menuDataEnterprise();
    const std::string dsid = run.step->m_szDs().value_or("");
    // Evaluation runs only after the query succeeded and receives that query's output; on success
    // the result carries no message.
    sendToDelegate(CRichTextMenuDelegateOp::CtrlQueryEnterprisenumber,
                   [&](CRichTextMenuDelegate& d) {
                       answer = d.RichTextMenuCtrlQueryEnterprisenumber(*this, enterprise, run.page,
                                                                        dsid, output, nullptr);
                   });
    if (answer != kDSSuccess) {
        result.failed = true;
        result.message = "数据源操作错误！";
        return result;
    }
    sendToDelegate(CRichTextMenuDelegateOp::Evaluate,
                   [&](CRichTextMenuDelegate& d) { d.RichTextMenuEvaluate(*this, output); });
    return result;
}

// ---- Statistics -----------------------------------------------------------------------------

void CRichTextMenu::startStatisticalCalculation(const std::shared_ptr<CRichTextFrameAtt>& page) {
    if (!page) return;
    // Statistics run in ascending m_nPriority order; the stable sort keeps the page order among
    // equal priorities.
    std::vector<std::shared_ptr<CStatisticsRTAtt>> attributes;
    for (const auto& att : page->m_arStatisticsatt()) {
        if (auto stat = std::dynamic_pointer_cast<CStatisticsRTAtt>(att))
            attributes.push_back(stat);
    }
    std::stable_sort(attributes.begin(), attributes.end(), [](const auto& a, const auto& b) {
        return a->m_nPriority() < b->m_nPriority();
    });
    for (const auto& stat : attributes) {
        float value = 0;
        // Type 1 evaluates m_szCont as an expression, and type 2 sums or counts column m_szCont of
        // data source m_szDs. Any other type writes "0".
        if (stat->m_statistacstype() == 1) {
            CRichTextLogicExpress::Error error;
            value = page->InitRichTextLExpWithGSTextType(4).CalculateExpression(
                stat->m_szCont().value_or(""), error);
        } else if (stat->m_statistacstype() == 2) {
            std::string error;
            value = CalculateDataSource(page, stat->m_szDs().value_or(""),
                                        stat->m_szCont().value_or(""), &error);
        }
        // Example: 1.1f + 2.2f is written as "3.3", not as the double's tail.
        const std::string textValue = menuDataFloatText(value);
        stat->SetText(textValue, 0);
        const std::string key = stat->m_szKey().value_or("");
        // The delegate receives the same text that was set on the attribute, under the attribute's
        // key.
        sendToDelegate(CRichTextMenuDelegateOp::SetStatisticsCaleValue,
                       [&](CRichTextMenuDelegate& d) {
                           d.RichTextMenuSetStatisticsCaleValue(*this, key, textValue);
                       });
    }
}

float CRichTextMenu::CalculateDataSource(const std::shared_ptr<CRichTextFrameAtt>& page,
                                         const std::string& dsid, const std::string& colName,
                                         std::string* error) {
    // Returns 0 for an empty column, a null page, an unknown data source or a failed query. The
    // query uses the page's input pairs for the data source.
    if (colName.empty() || !page) return 0;
    std::shared_ptr<CQueueDictionary> input;
    auto datasource = page->GetKeyValueFromDSID(dsid, &input, nullptr);
    if (!datasource) return 0;
    int answer = 0;
    std::shared_ptr<CDataSourceMessageOutputObj> output;
    std::shared_ptr<NSError> failure;
    const int enterprise = menuDataEnterprise();
    sendToDelegate(CRichTextMenuDelegateOp::CtrlQueryIkv, [&](CRichTextMenuDelegate& d) {
        answer = d.RichTextMenuCtrlQueryIkv(enterprise, input, datasource, output, &failure);
    });
    // The error text is copied whenever the delegate reported one and a pointer was given,
    // whatever the answer.
    if (failure && error) *error = failure->localizedDescription();
    return answer == kDSSuccess ? CalculateFromDataSource(output, colName) : 0;
}

float CRichTextMenu::CalculateFromDataSource(
    const std::shared_ptr<CDataSourceMessageOutputObj>& output, const std::string& colName) {
    if (!menuDataHasRows(output)) return 0;
    // The column name "qzcount" counts rows instead of summing a column.
    if (colName == "qzcount") return static_cast<float>(output->arOutput()->size());
    float sum = 0;
    // Unlike the required check, every matching cell in a row is added, not just the first.
    // Example: qty values "2", " 1.5 " and "x" sum to 3.5; the sum is kept in a float.
    for (const auto& row : *output->arOutput()) {
        if (!row || !row->arRow()) continue;
        for (const auto& cell : *row->arRow()) {
            if (!cell || cell->szItemcode().value_or("") != colName) continue;
            // Every trimmed decimal value counts, fractions included.
            const std::string value = text::trimWhitespace(cell->szItemname().value_or(""));
            if (!value.empty() && NSStringExtend::isFloatNumberString(value))
                sum += static_cast<float>(Value(value).doubleValue());
        }
    }
    return sum;
}

// ---- Photos of saved rows -------------------------------------------------------------------

void CRichTextMenu::CheckImgUpload(const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    if (!menuDataHasRows(output)) return;
    const auto& first = output->arOutput()->front();
    if (!first || !first->arRow()) return;
    // Photo columns are taken from the first row: any item code containing "img_" in any case,
    // such as "IMG_front". They are kept by position, so the other rows are read at the same
    // indexes and a row too short for one is skipped there.
    std::vector<size_t> positions;
    for (size_t i = 0; i < first->arRow()->size(); ++i) {
        const auto& cell = (*first->arRow())[i];
        std::string code = cell ? cell->szItemcode().value_or("") : "";
        std::transform(code.begin(), code.end(), code.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (code.find("img_") != std::string::npos) positions.push_back(i);
    }
    for (const auto& row : *output->arOutput()) {
        if (!row || !row->arRow()) continue;
        for (size_t at : positions) {
            if (at >= row->arRow()->size() || !(*row->arRow())[at]) continue;
            const std::string value = (*row->arRow())[at]->szItemname().value_or("");
            // The photos follow the "img://" mark; text before the mark is not part of them
            // ("img://" alone names none). After it comes one file name, or a take-photo
            // control's list of photos, "name,remark,location" joined by "|": each photo's
            // name is its text up to the first ",".
            const std::string prefix = CRichTextFilePathHelper::kImageURLPrefix;
            const auto mark = value.find(prefix);
            if (mark == std::string::npos) continue;
            for (const auto& photo :
                 text::componentsSeparatedByString(value.substr(mark + prefix.size()), "|"))
                copyPhotoToStore(photo.substr(0, photo.find(',')));
        }
    }
}

void CRichTextMenu::copyPhotoToStore(const std::string& name) {
    // Copies a photo from the temporary store to the image store, overwriting any file already
    // there; a missing source is skipped without a log.
    if (name.empty()) return;
    const auto source = CRichTextFilePathHelper::fileStoreTmpFullPath(name);
    const auto target = CRichTextFilePathHelper::fileStoreFullPath(name, kFormMediaImage);
    if (!source || !target) return;
    std::error_code error;
    if (!std::filesystem::exists(*source, error)) return;
    // The error_code overloads never throw. copy_file resets error, so the log reports the copy's
    // own failure.
    std::filesystem::create_directories(
        CRichTextFilePathHelper::fileStorePathForType(kFormMediaImage), error);
    std::filesystem::copy_file(*source, *target, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error)
        ConsoleLog::format("photo %s not copied to the store: %s", name.c_str(),
                           error.message().c_str());
}

// ---- Text messages --------------------------------------------------------------------------

CRichTextMenu::StepResult CRichTextMenu::stepSendSMS(RunState& run) {
    StepResult result;
    // No SMS controls, or a null page, gives a success with no message.
    if (!run.page) return result;
    CRichTextCtrlAttList messages;
    // The walk never stops early and collects every control of the SMS type. The cast below skips
    // any that is not a CSMSRTAtt.
    run.page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
        if (att && att->m_nCtrltype() == kRTCtrlSMS) messages.push_back(att);
    });
    for (const auto& att : messages) {
        auto sms = std::dynamic_pointer_cast<CSMSRTAtt>(att);
        if (!sms) continue;
        // The condition is a comparison of the form language ("$qty# gt 1"), read as YES or NO.
        if (!run.page->calculateStringValueToBoolValue(sms->m_szSendMessageEffectiveExp()))
            continue;
        // A refused send fails the step; the other messages are still offered.
        if (!sms->sendMessage()) result.failed = true;
    }
    // The failure text is set once, however many sends were refused.
    if (result.failed) result.message = "信息发送失败！";
    return result;
}
