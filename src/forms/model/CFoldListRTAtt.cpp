/*
 * Builds and serves the sections of a fold list from a data-source result. setM_datasource turns
 * each row into one section in m_sections: a header dictionary with the filled title, statistic
 * values and highlight flag, keyed to a one-element array holding the row's values and an empty
 * extended dictionary. Accessors reach sections by index through GetDataSource, which picks
 * m_filtered while m_bIssearch is set; searches rebuild m_filtered from m_sections.
 * UpdataDataSourceForType walks m_sections on the main thread, compares each section with the kept
 * result's row at the same position, marks warnings, fills empty dates and returns the changed
 * rows.
 */
#include "CFoldListRTAtt.h"

#include <algorithm>
#include <utility>

#include "CDispatchHelpers.h"
#include "CRTRowData.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextLogicExpress.h"
#include "Text.h"

namespace {

// Answers SplitQJ's result for the key; the flag it sets is discarded.
std::string foldListStripped(const std::string& key) {
    bool same = true;
    return CRichTextLogicExpress::SplitQJ(key, same);
}

// A missing key and a nil value both give nothing, so callers can tell them apart from an empty
// text.
std::optional<std::string> foldListText(const Dictionary& values, const std::string& key) {
    const Value* value = values.find(key);
    if (!value || value->isNil()) return std::nullopt;
    return value->stringValue();
}

}  // namespace

// ---- Sections -----------------------------------------------------------------------------------

void CFoldListRTAtt::setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output) {
    // The result is kept even when it has no rows, since collection later compares sections with
    // its rows by position.
    m_output = output;
    // Old sections are dropped first, so a result without rows leaves m_sections null rather than
    // stale.
    m_sections.reset();
    if (output && output->arOutput() && !output->arOutput()->empty())
        m_sections = CreateFoldListCtrlData(*this, output);
    // The filter drop-down is refilled for a null or empty result too.
    if (m_gsa()) FillGroupSearchAtt(*m_gsa(), output);
}

std::shared_ptr<CQueueDictionary> CFoldListRTAtt::CreateFoldListCtrlData(
    CFoldListRTAtt& attribute, const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    auto sections = std::make_shared<CQueueDictionary>();
    // A null result, or one without a row list, gives an empty list, not null.
    if (!output || !output->arOutput()) return sections;
    const std::string title = attribute.m_szTitlecol().value_or("");
    // When titleKeys is null no placeholder is replaced and every section shows the title as
    // written.
    const auto titleKeys = GetKeyArray(title);
    const RTTextList statistics = attribute.statisticExpressions();
    const std::string highlight = attribute.m_szHighlight().value_or("");
    const auto frame = attribute.m_frameatt();
    // Sections follow row order; a null row gives no section.
    for (const auto& row : *output->arOutput()) {
        if (!row) continue;
        auto content = std::make_shared<CRTRowDictionary>();
        content->setSourceRow(row);
        Dictionary values = rtrowdata::rowValues(*row);

        auto info = std::make_shared<CRTRowDictionary>();
        std::string filled = title;
        if (titleKeys) {
            for (const auto& [code, value] : values) {
                // A cell is collected when its code is one of the keys as written; its
                // placeholder is then replaced in any letter case.
                if (std::find(titleKeys->begin(), titleKeys->end(), code) == titleKeys->end())
                    continue;
                // E.g. key "code" with value "A7" turns the title "No. $CODE#" into "No. A7".
                text::replaceOccurrencesOfString(filled, "$" + code + "#", value.stringValue(),
                                                 text::NSCaseInsensitiveSearch);
            }
        }
        info->set(kTitleKey, Value(std::move(filled)));
        // Statistics are stored only when the list defines any; each expression is its own key in
        // a queue dictionary, in definition order.
        if (!statistics.empty()) {
            auto results = std::make_shared<CQueueDictionary>();
            for (const auto& expression : statistics)
                results->addKey(Value(expression), attribute.statisticValue(expression, values));
            info->set(kStatisticsKey, Value(std::move(results)));
        }
        // The rule runs over the row's values with the frame's evaluator when there is a frame;
        // the flag is true only when the result reads as integer 1, so "1" highlights while "2",
        // nothing or a failed evaluation do not.
        if (!highlight.empty()) {
            const CRichTextLogicExpress evaluator =
                frame ? frame->InitRichTextLExpWithDictionary(values) : CRichTextLogicExpress();
            const auto result = evaluator.calculateExpressionWithString(highlight);
            info->set(kHighlightKey, Value(result && Value(*result).integerValue() == 1));
        }
        // The values are moved into the content only after title, statistics and highlight have
        // read them.
        content->set(kContentKey, Value(std::move(values)));
        // Extended values start empty; TextChangeExtend fills them key by key.
        content->set(kExtendKey, Value(Dictionary()));
        // The header is the key and the content sits in a one-element array, the shape
        // sectionContent, the searches and the collection read.
        sections->addKey(Value(std::move(info)), Value(Array{Value(std::move(content))}));
    }
    return sections;
}

Value CFoldListRTAtt::statisticValue(const std::string& expression,
                                     const Dictionary& values) const {
    // Uses the frame's evaluator seeded with the section's values when the attribute has a frame,
    // else a plain evaluator.
    const auto frame = m_frameatt();
    const CRichTextLogicExpress evaluator =
        frame ? frame->InitRichTextLExpWithDictionary(values) : CRichTextLogicExpress();
    CLogicExpNodeArray nodes;
    // The expression is compiled first only to see what kind its first node is.
    evaluator.createLogicExpressTreeArrayWithString(expression, nodes);
    if (nodes.empty() || !nodes.front()) return Value();
    std::optional<std::string> result;
    const auto& first = nodes.front()->m_expressnode();
    // An expression starting with a value node goes through string calculation; any other is
    // evaluated as a logic expression from the compiled nodes, and its error is ignored.
    if (first && first->m_expressnodetype() == kExpressNodeValue) {
        result = evaluator.calculateExpressionWithString(expression);
    } else {
        CRichTextLogicExpress::Error error;
        result = evaluator.calculateLogicExpressionWithNodeArray(&nodes, error);
    }
    // No result gives a nil Value.
    return result ? Value(*result) : Value();
}

RTTextList CFoldListRTAtt::statisticExpressions() const {
    RTTextList expressions;
    // Only attributes that are CStatisticsRTAtt and have content give an expression; others are
    // skipped.
    for (const auto& attribute : m_arStat()) {
        const auto* statistics = dynamic_cast<const CStatisticsRTAtt*>(attribute.get());
        if (statistics && statistics->m_szCont()) expressions.push_back(*statistics->m_szCont());
    }
    return expressions;
}

std::shared_ptr<CQueueDictionary> CFoldListRTAtt::GetDataSource() const {
    // The search flag alone chooses; before the first search m_filtered is null, so the current
    // list is null.
    return m_bIssearch() ? m_filtered : m_sections;
}

CRTRowDictionaryPtr CFoldListRTAtt::sectionInfo(size_t section) const {
    const auto list = GetDataSource();
    // No list or an index past its end gives null.
    if (!list || section >= list->count()) return nullptr;
    return list->getKeyForIndex(section).objectAs<CRTRowDictionary>();
}

CRTRowDictionaryPtr CFoldListRTAtt::sectionContent(size_t section) const {
    const auto list = GetDataSource();
    if (!list || section >= list->count()) return nullptr;
    // Each section's content is the first element of its array; an empty array gives null.
    const Array* content = list->arrayValueAtIndex(section);
    if (!content || content->empty()) return nullptr;
    return content->front().objectAs<CRTRowDictionary>();
}

Dictionary* CFoldListRTAtt::contentValues(size_t section) const {
    const auto content = sectionContent(section);
    // Answers a pointer into the section's own content, so edits made through it change the
    // section in place.
    return content ? content->dictionary(kContentKey) : nullptr;
}

std::optional<std::string> CFoldListRTAtt::GetText(size_t section, const std::string& key) const {
    const Dictionary* values = contentValues(section);
    return values ? foldListText(*values, key) : std::nullopt;
}

void CFoldListRTAtt::TextChange(size_t section, const std::string& key, const std::string& value) {
    // An out-of-range section or missing content is ignored; otherwise the value is stored as
    // text, replacing any value of the key.
    if (Dictionary* values = contentValues(section)) values->set(key, Value(value));
}

std::optional<std::string> CFoldListRTAtt::GetExtendText(size_t section, int ctrlType,
                                                         const std::string& key) const {
    // Only the photo control type has extended values; any other type answers nothing.
    if (ctrlType != kExtendCtrlType) return std::nullopt;
    const auto content = sectionContent(section);
    const Dictionary* extend = content ? content->dictionary(kExtendKey) : nullptr;
    // The extended entry of a key is a dictionary whose file path is the answer.
    const Dictionary* entry = extend ? extend->get(key).dictionary() : nullptr;
    return entry ? foldListText(*entry, kFilePathKey) : std::nullopt;
}

void CFoldListRTAtt::TextChangeExtend(size_t section, int ctrlType, const std::string& key,
                                      const std::string& text) {
    if (ctrlType != kExtendCtrlType) return;
    const auto content = sectionContent(section);
    Dictionary* extend = content ? content->dictionary(kExtendKey) : nullptr;
    // Each write replaces the key's whole entry with a one-field dictionary holding the path.
    if (extend) extend->set(key, Value(Dictionary{{kFilePathKey, Value(text)}}));
}

Value CFoldListRTAtt::CaleStatisticsValue(size_t section, const std::string& expression) {
    const Dictionary* values = contentValues(section);
    const auto info = sectionInfo(section);
    // Without content values or a header nothing is computed or stored.
    if (!values || !info) return Value();
    Value result = statisticValue(expression, *values);
    // The value is stored only when the header has a statistics dictionary, that is when
    // statistics were defined at build time; the result is answered either way.
    if (auto results = info->get(kStatisticsKey).objectAs<CQueueDictionary>())
        results->setValue(result, Value(expression));
    return result;
}

Value CFoldListRTAtt::CaleStatisticsValue(CRTRowDictionary& info, const CRTRowDictionary& content,
                                          const std::string& expression) {
    const Dictionary* values = content.dictionary(kContentKey);
    // Content without values gives nil and leaves the header untouched.
    if (!values) return Value();
    Value result = statisticValue(expression, *values);
    if (auto results = info.get(kStatisticsKey).objectAs<CQueueDictionary>())
        results->setValue(result, Value(expression));
    return result;
}

std::optional<std::string> CFoldListRTAtt::UpdateImage(size_t section) const {
    const Dictionary* values = contentValues(section);
    const std::string rule = m_szPic().value_or("");
    // Missing values or an empty rule gives nothing.
    if (!values || rule.empty()) return std::nullopt;
    const auto frame = m_frameatt();
    const CRichTextLogicExpress evaluator =
        frame ? frame->InitRichTextLExpWithDictionary(*values) : CRichTextLogicExpress();
    std::optional<std::string> url;
    // The callback keeps the last alternative chosen; if none is chosen the answer stays empty.
    evaluator.AnalysisLogicExpressString(rule, [&](const std::string& chosen) { url = chosen; });
    return url;
}

void CFoldListRTAtt::EnumUpdateImage(
    const std::function<void(size_t section, const std::optional<std::string>& url)>& block) const {
    const auto list = GetDataSource();
    if (!list || !block) return;
    // Every index of the current list is reported, with nothing for a section whose rule chooses
    // no image.
    for (size_t section = 0; section < list->count(); ++section)
        block(section, UpdateImage(section));
}

RTTextList CFoldListRTAtt::m_arPicpath() const {
    RTTextList urls;
    // The rule is split at "|" and each part containing "http:" gives its text from that point;
    // "k=1:http:p.png|none" gives the one URL "http:p.png".
    for (const auto& part : text::componentsSeparatedByString(m_szPic().value_or(""), "|")) {
        const NSRange at = text::rangeOfString(part, "http:");
        if (at.found()) urls.push_back(text::substringFromIndex(part, at.location));
    }
    return urls;
}

// ---- Search -------------------------------------------------------------------------------------

bool CFoldListRTAtt::searchWithContent(const std::string& content, bool isScan) {
    Value filterKey;
    Compare filterCompare;
    const auto& choices = m_gsa();
    // The drop-down filter applies only to typed searches when it has choices; a scan ignores it.
    if (choices && choices->m_qdValue() && choices->m_qdValue()->count() > 0 && !isScan) {
        const auto& values = *choices->m_qdValue();
        const int index = choices->m_nDefault();
        // A default index out of range applies no filter.
        if (index >= 0 && static_cast<size_t>(index) < values.count()) {
            const std::string selected = values.getValueForIndex(index).stringValue();
            // Choosing the "all" entry applies no filter.
            if (selected != kAllChoice) {
                // Key-type choices test the chosen key's column; otherwise the choice's expression
                // is evaluated per section in checkData. Either way the value must equal the
                // chosen text exactly.
                if (choices->m_type() == kGroupSearchKeys) {
                    filterKey = Value(
                        Array{Value(foldListStripped(values.getKeyForIndex(index).stringValue()))});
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
        // A scan tests the scan column for exact equality; a typed search tests for containment.
        if (isScan) {
            keys.push_back(Value(foldListStripped(m_szScan().value_or(""))));
            contentCompare = [content](const std::optional<std::string>& value) {
                return value && *value == content;
            };
        } else {
            // A typed search looks in the search columns when set, else in the title's keys; when
            // neither gives keys the array stays empty, which checkData reads as every column.
            if (m_arSc() && !m_arSc()->empty()) {
                for (const auto& key : *m_arSc()) keys.push_back(Value(foldListStripped(key)));
            } else if (auto titleKeys = GetKeyArray(m_szTitlecol())) {
                for (const auto& key : *titleKeys) keys.push_back(Value(key));
            }
            // A section without a searched column does not match.
            contentCompare = [content](const std::optional<std::string>& value) {
                return value && text::containsString(*value, content);
            };
        }
        contentKey = Value(std::move(keys));
    }
    // An empty search text leaves contentKey nil, so every section passes that test.
    return searchWithContentKey(contentKey, contentCompare, filterKey, filterCompare);
}

bool CFoldListRTAtt::searchWithContentKey(const Value& contentKey, const Compare& contentCompare,
                                          const Value& filterKey, const Compare& filterCompare) {
    // m_filtered is made on first use and emptied on each search, so a search without sections
    // leaves it empty, not stale.
    if (!m_filtered) m_filtered = std::make_shared<CQueueDictionary>();
    m_filtered->removeAllObjects();
    if (!m_sections) return false;
    for (const auto& pair : *m_sections) {
        const Array* content = pair->idValue().array();
        if (!content || content->empty()) continue;
        const auto section = content->front().objectAs<CRTRowDictionary>();
        const Dictionary* values = section ? section->dictionary(kContentKey) : nullptr;
        if (!values) continue;
        // A section is kept only when both the content test and the filter test pass.
        if (checkData(*values, contentKey, contentCompare) &&
            checkData(*values, filterKey, filterCompare))
            m_filtered->addKvPairDirect(pair);
    }
    // YES only when at least one section passed.
    return m_filtered->count() > 0;
}

bool CFoldListRTAtt::checkData(const Dictionary& values, const Value& key,
                               const Compare& compare) const {
    // A nil key imposes no test.
    if (key.isNil()) return true;
    // A missing compare fails every value.
    auto test = [&](const std::optional<std::string>& value) { return compare && compare(value); };
    if (const Array* keys = key.array()) {
        // An empty column list tests every value of the section; one passing value is enough.
        if (keys->empty()) {
            for (const auto& [name, value] : values) {
                if (test(value.stringValue())) return true;
            }
            return false;
        }
        // One listed column passing is enough; a column the section lacks hands nothing to the
        // compare.
        for (const Value& name : *keys) {
            if (test(foldListText(values, name.stringValue()))) return true;
        }
        return false;
    }
    // A text key is a logic expression over the section's values: the last alternative it chooses
    // is compared, and choosing none fails.
    if (const std::string* link = key.string()) {
        const auto frame = m_frameatt();
        const CRichTextLogicExpress evaluator =
            frame ? frame->InitRichTextLExpWithDictionary(values) : CRichTextLogicExpress();
        std::optional<std::string> chosen;
        evaluator.AnalysisLogicExpressString(*link,
                                             [&](const std::string& result) { chosen = result; });
        return chosen && test(chosen);
    }
    // Any other kind of key fails.
    return false;
}

// ---- Warnings and saving ------------------------------------------------------------------------

bool CFoldListRTAtt::hasSectionWarningIn(size_t section) const {
    const auto info = sectionInfo(section);
    // A section is warned when its header holds the warning key, whatever its value.
    return info && info->contains(kWarningKey);
}

bool CFoldListRTAtt::hasSectionWarning() const {
    // The sections belong to the main thread (a load sets them there, the control reads and
    // edits them there); a menu step asks from its worker, so the walk runs there.
    bool warned = false;
    dispatchMainThread(true, [&] {
        const auto list = GetDataSource();
        // The walk stops at the first warned section of the current list, which while searching is
        // the filtered one.
        for (size_t section = 0; list && section < list->count() && !warned; ++section)
            warned = hasSectionWarningIn(section);
    });
    return warned;
}

std::shared_ptr<CDataSourceMessageOutputObj> CFoldListRTAtt::UpdataDataSourceForType(int type) {
    (void)type;
    // The sections belong to the main thread: a load replaces them there, and the control
    // reads and edits them there. A menu step collects from its worker, so the collection
    // (which also marks the warnings and fills empty dates) runs there, after a result the
    // load is handing over, never beside it.
    std::shared_ptr<CDataSourceMessageOutputObj> result;
    std::shared_ptr<CRichTextRuntimeCtrl> control;
    dispatchMainThread(true, [&] {
        // The collection and the read of the live control happen in the same main-thread step.
        result = collectChangedSections();
        control = m_rtctrl();
    });
    // Without sections nothing is answered and the control is not told.
    if (!result) return nullptr;
    // The posted step holds the attribute as a shared pointer, so it lives until the control is
    // told.
    const auto self = std::static_pointer_cast<CFoldListRTAtt>(this->self());
    if (control) {
        rtrowdata::onMainThread([control, self] {
            // Only a control that implements the delegate is told.
            if (auto delegate = std::dynamic_pointer_cast<CFoldListRTAttDelegate>(control))
                delegate->FoldListWarningListUpdate(self);
        });
    }
    return result;
}

std::shared_ptr<CDataSourceMessageOutputObj> CFoldListRTAtt::collectChangedSections() {
    // Without sections nothing is collected.
    if (!m_sections || m_sections->count() == 0) return nullptr;
    RTTextList keys;
    RTTextList required;
    // Keys are the template controls' keys in order; a key is required when its control is both
    // marked m_bNA and visible.
    for (const auto& control : m_arCtrlatt()) {
        if (!control || !control->m_szKey()) continue;
        keys.push_back(*control->m_szKey());
        if (control->m_bNA() && control->m_bVisible()) required.push_back(*control->m_szKey());
    }
    auto result = CDataSourceMessageOutputObj::initWithArray();
    // Without a kept result every section is compared with an empty source.
    const auto& sourceRows =
        m_output && m_output->arOutput() ? *m_output->arOutput() : ObjectArray<CRowObj>();
    // Section i is compared with the kept result's row i.
    for (size_t i = 0; i < m_sections->count(); ++i) {
        const auto info = m_sections->getKeyForIndex(i).objectAs<CRTRowDictionary>();
        const Array* contentList = m_sections->arrayValueAtIndex(i);
        if (!info || !contentList || contentList->empty()) continue;
        const auto content = contentList->front().objectAs<CRTRowDictionary>();
        Dictionary* values = content ? content->dictionary(kContentKey) : nullptr;
        if (!values) continue;
        // A missing or null source row is read as an empty dictionary.
        const Dictionary source = i < sourceRows.size() && sourceRows[i]
                                      ? rtrowdata::rowValues(*sourceRows[i])
                                      : Dictionary();
        bool allEmpty = true;
        bool unchanged = true;
        // E.g. keys name and qty, source name=A qty=1, edited name=A qty=2: allEmpty and unchanged
        // both turn false, so the section is collected. A key absent from the values neither
        // clears allEmpty nor marks a change.
        for (const auto& key : keys) {
            const auto value = foldListText(*values, key);
            if (value && !value->empty()) allEmpty = false;
            if (value && *value != source.get(key).stringValue()) unchanged = false;
        }
        // Sections with all values empty or none changed lose their warning and are not returned.
        if (allEmpty || unchanged) {
            info->remove(kWarningKey);
            continue;
        }
        // Without required keys the section's warning is left as it was.
        if (!required.empty()) {
            bool missing = false;
            for (const auto& key : required) {
                const auto value = foldListText(*values, key);
                // Any required key missing or empty marks the section; a marked section is still
                // returned.
                missing = missing || !value || value->empty();
            }
            if (missing) {
                info->set(kWarningKey, Value(1));
            } else {
                info->remove(kWarningKey);
            }
        }
        // An empty date field takes its template control's own text of type 0, written into the
        // section itself, so the fill stays after the collection.
        for (const auto& control : m_arCtrlatt()) {
            if (!control || control->m_nCtrltype() != kDateCtrlType || !control->m_szKey())
                continue;
            const auto value = foldListText(*values, *control->m_szKey());
            if (!value || value->empty())
                values->set(*control->m_szKey(), Value(control->GetText(0)));
        }
        // Each collected section becomes one output row built from its edited values.
        result->arOutput()->push_back(CRowObj::ToRowObj(*values));
    }
    return result;
}
