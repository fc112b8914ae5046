/*
 * Answers questions about a form page by walking the control attributes under its root view:
 * values by key, the key/value list saved as a sheet, the input and output parameter lists of a
 * data source, the conditions that show, disable or mark controls, and the links its controls
 * open. Most methods go through the visitor walk of EnumRichTextCtrlAtt, which stops as soon as a
 * visitor clears its go-on flag. Expression evaluators built here hold the page only weakly and
 * read control values back through GetValueFromKey. Writes to an attribute that already has a live
 * control are passed to that control on the main thread.
 */
#include "CRichTextFrameAtt.h"

#include <unordered_map>

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CQueueDictionary+RichText.h"
#include "CRichTextControlAtts.h"
#include "CRichTextKv.h"
#include "CServiceTime.h"
#include "NSDateExtend.h"
#include "Text.h"
#include "UIApplication.h"

namespace {

// Both schemes are 13 characters long, so ParseLinkStringKV strips either one using the length of
// the first.
constexpr std::string_view kFormScheme = "qz-affairs://";
constexpr std::string_view kFrameScheme = "qz-uiframe://";

// A nil key never matches, whatever key is asked for.
bool keyIs(const std::optional<std::string>& attributeKey, std::string_view key) {
    return attributeKey && *attributeKey == key;
}

bool isWebLink(std::string_view link) {
    return link.starts_with("http://") || link.starts_with("https://");
}

// The entry's value as text; nil for a missing or nil entry.
std::optional<std::string> textOf(const Value* value) {
    if (!value || value->isNil()) return std::nullopt;
    return value->stringValue();
}

Value valueOf(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}

// A drop-down list as the value of an extra key/value, and back.
Value dropDownValue(const CDropDownList& list) {
    Array array;
    array.reserve(list.size());
    for (const auto& entry : list) array.push_back(Value(entry));
    return Value(std::move(array));
}

// Elements that are not CDropDownListKv objects are dropped, and a value that is not an array
// gives an empty list.
CDropDownList dropDownOf(const Value& value) {
    CDropDownList list;
    if (const Array* array = value.array()) {
        for (const Value& element : *array) {
            if (auto entry = element.objectAs<CDropDownListKv>()) list.push_back(std::move(entry));
        }
    }
    return list;
}

// Only the relation type is taken from the declared parameter; the code, key and value come from
// the caller, so the declared value is not read.
std::shared_ptr<CDataSourceIOParam> newParameter(const CDataSourceIOParam& declared, int type,
                                                 std::string key, std::string value) {
    auto param = std::make_shared<CDataSourceIOParam>();
    param->setM_relationtype(declared.m_relationtype());
    param->setM_nCtrltype(type);
    param->setSzKey(std::move(key));
    param->setSzValue(std::move(value));
    return param;
}

}  // namespace

// ---- Walks -----------------------------------------------------------------------------------

void CRichTextFrameAtt::EnumRichTextCtrlAtt(const AttVisitor& visitor) const {
    EnumRichTextCtrlAtt(Value(), visitor);
}

// Returns true when the walk ran to the end, and also when there is no visitor or no root view;
// false once a visitor has stopped it. The adapter turns the visitor's go-on flag into the
// walker's stop flag and ignores the walker's third flag.
bool CRichTextFrameAtt::EnumRichTextCtrlAtt(const Value& unused, const AttVisitor& visitor) const {
    (void)unused;
    if (!visitor || !rootViewRTAtt()) return true;
    const bool stopped = rootViewRTAtt()->enumRichTextCtrlAtts(
        [&visitor](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& stop, bool&) {
            bool goOn = true;
            visitor(attribute, goOn);
            stop = !goOn;
        });
    return !stopped;
}

// Collects every attribute of code 12 met in the walk, in walk order.
CRichTextCtrlAttList CRichTextFrameAtt::m_arStatisticsatt() const {
    CRichTextCtrlAttList statistics;
    EnumRichTextCtrlAtt([&statistics](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool&) {
        if (attribute->m_nCtrltype() == kRTCtrlStatistics) statistics.push_back(attribute);
    });
    return statistics;
}

// Looks only at the root view's direct children and keeps the last child of codes 9, 11, 15, 17 or
// 23, since the loop never stops early; codes 14 and 21, which isFullScreenType also counts, are
// not matched here.
std::shared_ptr<CRichTextCtrlAtt> CRichTextFrameAtt::FindFirstFullScreenCtrlAtt() const {
    if (!rootViewRTAtt() || !rootViewRTAtt()->arChildCtrlAtts()) return nullptr;
    std::shared_ptr<CRichTextCtrlAtt> found;
    for (const auto& child : *rootViewRTAtt()->arChildCtrlAtts()) {
        if (!child) continue;
        switch (child->m_nCtrltype()) {
            case kRTCtrlTableChart:
            case kRTCtrlMultipleGroup:
            case kRTCtrlList:
            case kRTCtrlTableGrid:
            case kRTCtrlFoldList:
                found = child;
                break;
            default:
                break;
        }
    }
    return found;
}

// First data source with the id, skipping null entries; null when none matches.
std::shared_ptr<CDataSource> CRichTextFrameAtt::FindDS(std::string_view dsid) const {
    for (const auto& source : m_arDs()) {
        if (source && source->m_szDsid() == dsid) return source;
    }
    return nullptr;
}

// ---- Values by key ---------------------------------------------------------------------------

std::optional<std::string> CRichTextFrameAtt::GetValueFromKey(std::string_view key) const {
    return GetValueFromKey(key, nullptr, kRTValueLookup);
}

std::optional<std::string> CRichTextFrameAtt::GetValueFromKey(std::string_view key,
                                                              int type) const {
    return GetValueFromKey(key, nullptr, type);
}

std::optional<std::string> CRichTextFrameAtt::GetValueFromKey(std::string_view key,
                                                              const Dictionary* extendKv) const {
    return GetValueFromKey(key, extendKv, kRTValueLookup);
}

// An entry in extendKv decides the answer even when its value is nil, and the controls are then
// not consulted. Otherwise the walk stops at the first attribute that yields text: a full-screen
// attribute answers from its selected item, a fold list also searches the rows of its content
// view, and any other attribute answers only when its own key matches. A matching attribute whose
// text is nil does not stop the walk, so a later control with the same key can still answer.
std::optional<std::string> CRichTextFrameAtt::GetValueFromKey(std::string_view key,
                                                              const Dictionary* extendKv,
                                                              int type) const {
    if (extendKv) {
        if (const Value* entry = extendKv->find(key)) return textOf(entry);
    }
    std::optional<std::string> found;
    EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& goOn) {
        if (const auto* full = attribute->asFullScreenCtrlAtt()) {
            found = full->selectedItemText(key);
            if (!found && attribute->m_nCtrltype() == kRTCtrlFoldList) {
                const auto* foldList = dynamic_cast<const CFoldListRTAtt*>(full);
                if (foldList && foldList->contentViewRTAtt()) {
                    foldList->contentViewRTAtt()->enumRichTextCtrlAttsUsingBlock(
                        [&](const std::shared_ptr<CRichTextCtrlAtt>& row, bool& stop) {
                            if (!keyIs(row->m_szKey(), key)) return;
                            found = row->GetText(type);
                            stop = true;
                        });
                }
            }
        } else if (keyIs(attribute->m_szKey(), key)) {
            found = attribute->GetText(type);
        }
        if (found) goOn = false;
    });
    return found;
}

// First attribute in walk order whose key equals the given key exactly; full-screen attributes are
// matched by their own key like any other.
std::shared_ptr<CRichTextCtrlAtt> CRichTextFrameAtt::firstAttributeWithKey(
    std::string_view key) const {
    std::shared_ptr<CRichTextCtrlAtt> found;
    EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& goOn) {
        if (!keyIs(attribute->m_szKey(), key)) return;
        found = attribute;
        goOn = false;
    });
    return found;
}

// When the attribute already has a live control, the value and type are copied into a task that
// sets the control's text on the main thread, and the attribute itself is not written here;
// otherwise the attribute is set directly. A key no control has is ignored.
void CRichTextFrameAtt::setValueFromKey(std::string_view key,
                                        const std::optional<std::string>& value, int type) const {
    const auto attribute = firstAttributeWithKey(key);
    if (!attribute) return;
    if (auto control = attribute->m_rtctrl()) {
        dispatchMainThread(false, [control, value, type] { control->SetText(value, type); });
        return;
    }
    attribute->SetText(value, type);
}

void CRichTextFrameAtt::SetValueFromKey(std::string_view key,
                                        const std::optional<std::string>& value) const {
    setValueFromKey(key, value, kRTValueLookup);
}

// ---- Sheet key/values ------------------------------------------------------------------------

namespace {

// A sheet list being built: add-or-replace by key as CQueueDictionary::addKvPair and setValue
// do, with an index of the keys so that a page of many controls is not scanned per control.
class SheetBuilder {
public:
    // A new key is appended; a repeated key replaces the entry at its first position, so order
    // follows first appearance. For example, adding a, b, then a again gives the second a followed
    // by b.
    void addKvPair(std::shared_ptr<CRichTextKv> entry) {
        const auto [at, added] = m_index.try_emplace(entry->szKey(), m_pairs.size());
        if (added) {
            m_pairs.push_back(std::move(entry));
        } else {
            m_pairs[at->second] = std::move(entry);
        }
    }
    // A nil value changes and adds nothing.
    void setValue(const std::string& key, const Value& value) {
        if (value.isNil()) return;
        const auto at = m_index.find(key);
        if (at != m_index.end()) {
            // An existing entry keeps its object and type and gets only the new value.
            m_pairs[at->second]->setIdValue(value);
            return;
        }
        auto entry = std::make_shared<CRichTextKv>();
        entry->setSzKey(key);
        entry->setIdValue(value);
        addKvPair(std::move(entry));
    }
    // The list is built fresh on each call from the entries in their current order.
    std::shared_ptr<CQueueDictionary> list() const {
        auto list = std::make_shared<CQueueDictionary>(kvPairClass<CRichTextKv>());
        list->addKvPairDirectFromArray(m_pairs);
        return list;
    }

private:
    std::vector<CQueueDictionary::PairPtr> m_pairs;
    std::unordered_map<std::string, size_t> m_index;
};

}  // namespace

// Full-screen attributes add their selected item data only when full is set, through setValue, so
// their nil values are skipped and their keys update earlier entries in place. Every other
// attribute with a key adds its sheet text under that key, and with sheet set a combo box also
// stores its options under its own key in the entry's extra key/values. A position control adds a
// second entry, keyed by its ak field and holding its address, whether or not it has a key of its
// own.
std::shared_ptr<CQueueDictionary> CRichTextFrameAtt::GetAllKeyValueForSheet(bool sheet,
                                                                            bool full) const {
    SheetBuilder builder;
    EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool&) {
        if (const auto* fullScreen = attribute->asFullScreenCtrlAtt()) {
            if (!full) return;
            if (auto selected = fullScreen->m_dicSelecteditemdata()) {
                for (const auto& [key, value] : *selected) builder.setValue(key, value);
            }
            return;
        }
        const int type = attribute->m_nCtrltype();
        const std::string key = attribute->m_szKey().value_or("");
        if (!key.empty()) {
            auto entry = CRichTextKv::richTextKVWithKey(key, attribute->GetText(kRTValueSheet));
            entry->setM_nCtrltype(type);
            if (sheet && type == kRTCtrlComboBox) {
                if (const auto* combo = dynamic_cast<const CComboBoxRTAtt*>(attribute.get())) {
                    const CDropDownList options = combo->m_arDropdownlist();
                    if (!options.empty()) {
                        entry->m_qdExtendkv()->addKey(Value(key), dropDownValue(options));
                    }
                }
            }
            builder.addKvPair(std::move(entry));
        }
        if (type == kRTCtrlPosition) {
            const auto* position = dynamic_cast<const CPositionRTAtt*>(attribute.get());
            if (position && position->m_szAk() && !position->m_szAk()->empty()) {
                auto address = CRichTextKv::richTextKVWithKey(*position->m_szAk(),
                                                              position->m_szAddress().value_or(""));
                address->setM_nCtrltype(kRTCtrlPosition);
                builder.addKvPair(std::move(address));
            }
        }
    });
    return builder.list();
}

// Restores a saved sheet into the controls by key. Keys missing from the sheet, and saved values
// whose text is empty, are skipped and leave the control's current text. A combo box saved as a
// combo box first gets its option list back from the extra key/values, then its text.
void CRichTextFrameAtt::SetKeyValueFromLastSheet(const CQueueDictionary& lastSheet) const {
    EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool&) {
        const std::string key = attribute->m_szKey().value_or("");
        if (key.empty()) return;
        const auto pair = lastSheet.kvPairAtKey(Value(key));
        if (!pair) return;
        const std::string value = pair->idValue().stringValue();
        if (value.empty()) return;
        const auto saved = std::dynamic_pointer_cast<CRichTextKv>(pair);
        if (saved && saved->m_nCtrltype() == kRTCtrlComboBox &&
            attribute->m_nCtrltype() == kRTCtrlComboBox) {
            const auto extend = GetRTCtrlExtendKvFromKey(lastSheet, key);
            auto* combo = dynamic_cast<CComboBoxRTAtt*>(attribute.get());
            if (combo && extend && extend->count() > 0) {
                combo->setM_arDropdownlist(dropDownOf(extend->getValueForKey(Value(key))));
            }
        }
        attribute->SetText(value, kRTValueSheet);
    });
}

// Each column of each output row is treated as a control key and goes through setValueFromKey with
// the data-source text type; a column whose code is nil is skipped.
void CRichTextFrameAtt::SetKeyValueFromDataSource(
    const std::shared_ptr<CDataSourceMessageOutputObj>& output) const {
    if (!output || !output->arOutput()) return;
    for (const auto& row : *output->arOutput()) {
        if (!row) continue;
        row->FindColValue([this](const std::optional<std::string>& code,
                                 const std::optional<std::string>& value, bool&) {
            if (code) setValueFromKey(*code, value, kRTValueDataSource);
        });
    }
}

// ---- Data-source parameters ------------------------------------------------------------------

void CRichTextFrameAtt::fillParameters(const DataSourceIOParamList& declared,
                                       CQueueDictionary& list) const {
    // Three keys are filled by the page rather than a control: the user number and the control
    // key, matched ignoring case, and the creation time, matched exactly; all three get code 99.
    // The user number is empty when there is no context, and the control key is always empty.
    for (const auto& param : declared) {
        if (!param) continue;
        const std::string key = param->szKey();
        if (text::isEqualIgnoringCase(key, kUserNumberKey)) {
            const auto context = CContext::GetContext();
            const std::string number =
                context ? std::to_string(context->m_nUsernumber()) : std::string();
            list.addKvPair(newParameter(*param, kRTCtrlPageParameter, key, number));
        } else if (key == kCreateTimeKey) {
            list.addKvPair(
                newParameter(*param, kRTCtrlPageParameter, key,
                             NSDateExtend::formatNSDate(CServiceTime::date(), kCreateTimeFormat)));
        } else if (text::isEqualIgnoringCase(key, kCtrlKeyKey)) {
            list.addKvPair(newParameter(*param, kRTCtrlPageParameter, key, ""));
        } else {
            // Any other key adds one parameter for each attribute whose key matches ignoring case,
            // named with the attribute's own spelling and given its data-source text. A declared
            // key that no control has adds no parameter.
            EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool&) {
                const auto& attributeKey = attribute->m_szKey();
                if (!attributeKey || attributeKey->empty() ||
                    !text::isEqualIgnoringCase(*attributeKey, key)) {
                    return;
                }
                auto found = newParameter(*param, attribute->m_nCtrltype(), *attributeKey,
                                          attribute->GetText(kRTValueDataSource));
                // A photo parameter also carries resolution, file size and file name in its extra
                // key/values, each nil where the control has none.
                if (attribute->m_nCtrltype() == kRTCtrlTakePhoto) {
                    if (const auto* photo = dynamic_cast<const CTakePhotoRTAtt*>(attribute.get())) {
                        auto& extra = *found->m_qdExtendkv();
                        extra.setValue(valueOf(photo->m_szTakephotoresolution()),
                                       Value(kPhotoResolutionKey));
                        extra.setValue(valueOf(photo->m_szFilesize()), Value(kPhotoFileSizeKey));
                        extra.setValue(valueOf(photo->m_szFilename()), Value(kPhotoFileNameKey));
                    }
                }
                list.addKvPair(std::move(found));
            });
        }
    }
}

// Null, leaving both out-parameters untouched, when no data source has the id; otherwise each
// requested list is built fresh from the declared input or output parameters, and a null pointer
// skips that list.
std::shared_ptr<CDataSource> CRichTextFrameAtt::GetKeyValueFromDSID(
    std::string_view dsid, std::shared_ptr<CQueueDictionary>* input,
    std::shared_ptr<CQueueDictionary>* output) const {
    auto source = FindDS(dsid);
    if (!source) return nullptr;
    if (input) {
        auto list = std::make_shared<CQueueDictionary>(kvPairClass<CDataSourceIOParam>());
        fillParameters(source->m_arIparam(), *list);
        *input = std::move(list);
    }
    if (output) {
        auto list = std::make_shared<CQueueDictionary>(kvPairClass<CDataSourceIOParam>());
        fillParameters(source->m_arOparam(), *list);
        *output = std::move(list);
    }
    return source;
}

// ---- Conditions ------------------------------------------------------------------------------

bool CRichTextFrameAtt::calculateStringValueToBoolValue(
    const std::optional<std::string>& condition) const {
    // Nil, empty and "0" are false and "1" is true without evaluation; any other text is an
    // expression over the page's control values, and no result counts as false.
    if (!condition || condition->empty() || *condition == "0") return false;
    if (*condition == "1") return true;
    const auto result = InitRichTextLExpWithRTCtrlKv().calculateExpressionWithString(*condition);
    return result && Value(*result).boolValue();
}

// Visibility, disabled state and NA are each recomputed from their own condition text, each
// through a separate evaluator.
void CRichTextFrameAtt::updateCtrlAtt(CRichTextCtrlAtt& attribute) const {
    attribute.setM_bVisible(calculateStringValueToBoolValue(attribute.m_szVisible()));
    attribute.setM_bDisable(calculateStringValueToBoolValue(attribute.m_szDisable()));
    attribute.setM_bNA(calculateStringValueToBoolValue(attribute.m_szNA()));
}

// Reaches one level into panels: a panel's own controls are updated, but panels among them are not
// walked further.
void CRichTextFrameAtt::updateCtrlAtts(const CRichTextCtrlAttList& attributes) const {
    for (const auto& attribute : attributes) {
        if (!attribute) continue;
        updateCtrlAtt(*attribute);
        const auto* panel = dynamic_cast<const CPanelRTAtt*>(attribute.get());
        if (!panel || !panel->m_arCtrlatt()) continue;
        for (const auto& control : *panel->m_arCtrlatt()) {
            if (control) updateCtrlAtt(*control);
        }
    }
}

// ---- Evaluators ------------------------------------------------------------------------------

std::weak_ptr<const CRichTextFrameAtt> CRichTextFrameAtt::weakSelf() const {
    // Empty for a page that no shared pointer holds: its evaluators then find nothing.
    return std::static_pointer_cast<const CRichTextFrameAtt>(weak_from_this().lock());
}

CRichTextLogicExpress CRichTextFrameAtt::InitRichTextLExp() const {
    return CRichTextLogicExpress();
}

// Adds two page lookups to valueBlock, both holding the page weakly: expression trees by id from
// m_dicLexp, and the form id for kFormIdKey. Any other specified key gives an empty string, not
// nil. Once the page is gone, trees come back null and the form id nil.
CRichTextLogicExpress CRichTextFrameAtt::InitRichTextLExpValueBlock(
    CRichTextLogicExpress::KeyValueBlock valueBlock) const {
    CRichTextLogicExpress evaluator;
    evaluator.setM_getvaluefromkeyblock(std::move(valueBlock));
    const auto page = weakSelf();
    evaluator.setM_getlogicexpresstreefromid(
        [page](const std::string& id) -> std::shared_ptr<CLogicExpNodeArray> {
            const auto self = page.lock();
            if (!self) return nullptr;
            const auto found = self->m_dicLexp().find(id);
            return found == self->m_dicLexp().end() ? nullptr : found->second;
        });
    evaluator.setM_getvaluefromspecifykeyblock(
        [page](const std::string& key) -> std::optional<std::string> {
            if (key != CRichTextLogicExpress::kFormIdKey) return "";
            const auto self = page.lock();
            return self ? self->m_szID() : std::nullopt;
        });
    return evaluator;
}

// The dictionary is moved into the closure, so each lookup checks it first and then the page's
// controls with the given text type; a gone page gives nil.
CRichTextLogicExpress CRichTextFrameAtt::evaluatorOverPage(std::optional<Dictionary> dictionary,
                                                           int type) const {
    const auto page = weakSelf();
    return InitRichTextLExpValueBlock(
        [page, dictionary = std::move(dictionary), type](const std::string& key) {
            const auto self = page.lock();
            if (!self) return std::optional<std::string>();
            return self->GetValueFromKey(key, dictionary ? &*dictionary : nullptr, type);
        });
}

CRichTextLogicExpress CRichTextFrameAtt::InitRichTextLExpWithRTCtrlKv() const {
    return evaluatorOverPage(std::nullopt, kRTValueLookup);
}

CRichTextLogicExpress CRichTextFrameAtt::InitRichTextLExpWithRTCtrlKvAndDic(
    Dictionary dictionary) const {
    return evaluatorOverPage(std::move(dictionary), kRTValueLookup);
}

// Reads values only from the dictionary, never from the controls, while trees and the form id
// still come from the page.
CRichTextLogicExpress CRichTextFrameAtt::InitRichTextLExpWithDictionary(
    Dictionary dictionary) const {
    return InitRichTextLExpValueBlock([dictionary = std::move(dictionary)](const std::string& key) {
        return textOf(dictionary.find(key));
    });
}

CRichTextLogicExpress CRichTextFrameAtt::InitRichTextLExpWithGSTextType(int type) const {
    return evaluatorOverPage(std::nullopt, type);
}

// ---- Links -----------------------------------------------------------------------------------

int CRichTextFrameAtt::ParseLinkString(const std::optional<std::string>& link,
                                       const LinkComplete& complete) const {
    // Returns 0 for a nil or empty link, 1 after opening a web link, and otherwise 1 or 0 as the
    // link expression could be analysed; each target the analysis yields goes to ParseLinkStringKV
    // with the same completion.
    if (!link || link->empty()) return 0;
    if (isWebLink(*link)) {
        UIApplication::sharedApplication()->openURL(*link);
        return 1;
    }
    return AnalysisLinkString(*link, [this, &complete](const std::string& target) {
        ParseLinkStringKV(target, complete);
    });
}

// Evaluates the link as an expression over the page's controls and hands each resulting string to
// analysisresult.
int CRichTextFrameAtt::AnalysisLinkString(
    std::string_view link, const std::function<void(const std::string&)>& analysisresult) const {
    return InitRichTextLExpWithRTCtrlKv().AnalysisLogicExpressString(link, analysisresult) ? 1 : 0;
}

void CRichTextFrameAtt::ParseLinkStringKV(std::string_view target,
                                          const LinkComplete& complete) const {
    if (isWebLink(target)) {
        UIApplication::sharedApplication()->openURL(std::string(target));
        return;
    }
    Dictionary parameters;
    if (!target.starts_with(kFormScheme) && !target.starts_with(kFrameScheme)) {
        if (complete) complete("", parameters);
        return;
    }
    const auto parts = text::componentsSeparatedByString(target.substr(kFormScheme.size()), "?");
    // With no "?" or more than one, no parameters are read, and the first part is still passed as
    // the name.
    if (parts.size() == 2) {
        for (const auto& assignment : text::componentsSeparatedByString(parts[1], "^")) {
            const auto sides = text::componentsSeparatedByString(assignment, "=");
            if (sides.size() != 2) continue;
            bool plain = true;
            std::string value = CRichTextLogicExpress::SplitQJ(sides[1], plain);
            if (!plain) value = GetValueFromKey(value).value_or(value);
            parameters.set(sides[0], Value(std::move(value)));
        }
    }
    if (complete) complete(parts.front(), parameters);
}
