/*
 * Maps each control type code to the names of its attribute and runtime classes, and makes
 * attributes from a fixed table indexed by the code itself. Runtime controls are not made here.
 * Their factories are registered by class name into a map guarded by a mutex, and a lookup goes
 * from code to class name to factory, so one registration serves every code that shares the name.
 * Both the table and the map are function-local statics built on first use, so registration from
 * start-up code elsewhere finds them ready.
 */
#include "CRichTextCtrlTypes.h"

#include <array>
#include <map>
#include <mutex>

#include "CRichTextControlAtts.h"

namespace {

// One row per code; a row of three nulls stands for a code with no control.
struct TypeEntry {
    const char* attributeClass;  // nullptr: no attribute
    const char* runtimeClass;    // nullptr: no runtime control
    CRichTextCtrlTypes::AttributeFactory makeAttribute;
};

// One instantiation per attribute class gives each row a plain default-constructing factory.
template <class T>
std::shared_ptr<CRichTextCtrlAtt> makeAttribute() {
    return std::make_shared<T>();
}

// Row i belongs to code i, so the 32 rows run from 0 to kLastType; row 0 is never reached because
// entryOf rejects codes below kFirstType, and row 18 is empty. Several codes share classes: 4 and
// 5 both give CSelectGroupRTAtt, and 7, 8 and 19 give CStaticTextRTAtt, with the code stored on
// the attribute telling them apart. Code 26 has an attribute but no runtime class, and code 22
// builds its attribute through CPanelRTAtt::make instead of make_shared.
const std::array<TypeEntry, CRichTextCtrlTypes::kLastType + 1>& typeTable() {
    static const std::array<TypeEntry, CRichTextCtrlTypes::kLastType + 1> table = {{
        {nullptr, nullptr, nullptr},
        {"CEditRTAtt", "CEditRT", makeAttribute<CEditRTAtt>},
        {"CEditAreaRTAtt", "CEditAreaRT", makeAttribute<CEditAreaRTAtt>},
        {"CComboBoxRTAtt", "CComboBoxRT", makeAttribute<CComboBoxRTAtt>},
        {"CSelectGroupRTAtt", "CSelectGroupRT", makeAttribute<CSelectGroupRTAtt>},
        {"CSelectGroupRTAtt", "CSelectGroupRT", makeAttribute<CSelectGroupRTAtt>},
        {"CDownloadRTAtt", "CDownloadRT", makeAttribute<CDownloadRTAtt>},
        {"CStaticTextRTAtt", "CStaticTextRT", makeAttribute<CStaticTextRTAtt>},
        {"CStaticTextRTAtt", "CStaticTextRT", makeAttribute<CStaticTextRTAtt>},
        {"CTableChartRTAtt", "CTableChartRT", makeAttribute<CTableChartRTAtt>},
        {"CImageRTAtt", "CImageRT", makeAttribute<CImageRTAtt>},
        {"CMultipleGroupRTAtt", "CMultipleGroupRT", makeAttribute<CMultipleGroupRTAtt>},
        {"CStatisticsRTAtt", "CStatisticsRT", makeAttribute<CStatisticsRTAtt>},
        {"CDateTimerRTAtt", "CDateTimerRT", makeAttribute<CDateTimerRTAtt>},
        {"CMultipleFilterRTAtt", "CMultipleFilterRT", makeAttribute<CMultipleFilterRTAtt>},
        {"CListRTAtt", "CListRT", makeAttribute<CListRTAtt>},
        {"CTakePhotoRTAtt", "CTakePhotoRT", makeAttribute<CTakePhotoRTAtt>},
        {"CTableGridRTAtt", "CTableGridRT", makeAttribute<CTableGridRTAtt>},
        {nullptr, nullptr, nullptr},
        {"CStaticTextRTAtt", "CStaticTextRT", makeAttribute<CStaticTextRTAtt>},
        {"CPositionRTAtt", "CPositionRT", makeAttribute<CPositionRTAtt>},
        {"CTabRTAtt", "CTabRT", makeAttribute<CTabRTAtt>},
        {"CPanelRTAtt", "CPanelRT",
         [] { return std::shared_ptr<CRichTextCtrlAtt>(CPanelRTAtt::make()); }},
        {"CFoldListRTAtt", "CFoldListRT", makeAttribute<CFoldListRTAtt>},
        {"CRecordRTAtt", "CRecordRT", makeAttribute<CRecordRTAtt>},
        {"CBarCodeRTAtt", "CBarCodeRT", makeAttribute<CBarCodeRTAtt>},
        {"CDialRTAtt", nullptr, makeAttribute<CDialRTAtt>},
        {"CDialRTAtt", "CDialRT", makeAttribute<CDialRTAtt>},
        {"CSMSRTAtt", "CSMSRT", makeAttribute<CSMSRTAtt>},
        {"CCascadeSelectorRTAtt", "CCascadeSelectorRT", makeAttribute<CCascadeSelectorRTAtt>},
        {"CViewRTAtt", "CViewRT", makeAttribute<CViewRTAtt>},
        {"CButtonRTAtt", "CButtonRT", makeAttribute<CButtonRTAtt>},
    }};
    return table;
}

// Null for codes outside 1 to 31, such as 0, 32 or 99, so no caller indexes past the table.
const TypeEntry* entryOf(int type) {
    if (type < CRichTextCtrlTypes::kFirstType || type > CRichTextCtrlTypes::kLastType) {
        return nullptr;
    }
    return &typeTable()[static_cast<size_t>(type)];
}

std::mutex& runtimeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Keyed by runtime class name, not by code; every access goes through runtimeMutex.
std::map<std::string, CRichTextCtrlTypes::RuntimeFactory>& runtimeFactories() {
    static std::map<std::string, CRichTextCtrlTypes::RuntimeFactory> factories;
    return factories;
}

}  // namespace

std::optional<std::string> CRichTextCtrlTypes::attributeClassNameForType(int type) {
    const TypeEntry* entry = entryOf(type);
    if (!entry || !entry->attributeClass) return std::nullopt;
    return entry->attributeClass;
}

// Null for an out-of-range code or an empty row such as 18. The code is written into the new
// attribute, so newAttributeForType(5) gives a CSelectGroupRTAtt whose type reads 5, not 4.
std::shared_ptr<CRichTextCtrlAtt> CRichTextCtrlTypes::newAttributeForType(int type) {
    const TypeEntry* entry = entryOf(type);
    if (!entry || !entry->makeAttribute) return nullptr;
    auto attribute = entry->makeAttribute();
    attribute->setM_nCtrltype(type);
    return attribute;
}

std::optional<std::string> CRichTextCtrlTypes::runtimeClassNameForType(int type) {
    const TypeEntry* entry = entryOf(type);
    if (!entry || !entry->runtimeClass) return std::nullopt;
    return entry->runtimeClass;
}

// A later registration under the same name replaces the earlier one.
void CRichTextCtrlTypes::registerRuntimeClass(const std::string& className,
                                              RuntimeFactory factory) {
    std::lock_guard lock(runtimeMutex());
    runtimeFactories()[className] = std::move(factory);
}

// The name is resolved before the lock is taken, and the factory is returned by value, so the
// caller runs it without holding the lock. Codes 18 and 26 and names never registered give an
// empty factory.
CRichTextCtrlTypes::RuntimeFactory CRichTextCtrlTypes::runtimeFactoryForType(int type) {
    const auto name = runtimeClassNameForType(type);
    if (!name) return nullptr;
    std::lock_guard lock(runtimeMutex());
    const auto found = runtimeFactories().find(*name);
    return found == runtimeFactories().end() ? nullptr : found->second;
}

// Seven codes count as full-screen: 9, 11, 14, 15, 17, 21 and 23.
bool CRichTextCtrlTypes::isFullScreenType(int type) {
    switch (type) {
        case kRTCtrlTableChart:
        case kRTCtrlMultipleGroup:
        case kRTCtrlMultipleFilter:
        case kRTCtrlList:
        case kRTCtrlTableGrid:
        case kRTCtrlTab:
        case kRTCtrlFoldList:
            return true;
        default:
            return false;
    }
}
