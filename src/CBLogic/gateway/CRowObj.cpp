/*
 * Holds one query row as a list of CDictionaryObj cells and converts it between the wire stream,
 * dictionaries and instances of a mapped class. readBody discards two leading fields and reads the
 * cell list, and the dictionary conversions go through CDictionaryObj and the shared modelfields
 * helpers. The lookup and walk methods treat a missing cell list as empty, pass over null cells,
 * and stop a walk as soon as a visitor clears its flag. rowArrayToClassArray builds a column plan
 * once from the first row with IndexOfColName, then applies it by position to every row.
 */
#include "CRowObj.h"

#include <utility>
#include <vector>

#include "CNumber.h"
#include "CObjectMapping.h"
#include "CQueueDictionary.h"
#include "ModelFields.h"
#include "NSDateExtend.h"

void CRowObj::readBody(CProtocolStream& stream, std::shared_ptr<CRowObj>& output) {
    // The row is built locally and moved into output only at the end, so if a read throws partway,
    // output keeps its previous value.
    auto row = std::make_shared<CRowObj>();
    // Both leading fields must be consumed to keep the stream aligned for the cell list, even
    // though neither is kept.
    modelfields::skipInt32(stream);
    modelfields::skipString(stream);
    CDictionaryObj::readObjs(stream, row->m_arRow);
    output = std::move(row);
}

std::shared_ptr<CRowObj> CRowObj::dictionaryObjToProtocolObj(const Dictionary& dictionary) {
    return std::make_shared<CRowObj>(
        CDictionaryObj::dictionaryObjArrayToProtocolObjArray(dictionary["Values"]));
}

std::optional<ObjectArray<CRowObj>> CRowObj::dictionaryObjArrayToProtocolObjArray(
    const Value& dictionaries) {
    return modelfields::dictionaryObjArrayToProtocolObjArray<CRowObj>(dictionaries);
}

// A linear scan that returns the first match, so with duplicate codes the earlier column wins; a
// cell whose item code is unset never matches.
size_t CRowObj::IndexOfColName(std::string_view colName) const {
    if (!m_arRow) return kNotFound;
    for (size_t i = 0; i < m_arRow->size(); ++i) {
        const auto& cell = (*m_arRow)[i];
        if (cell && cell->szItemcode() && *cell->szItemcode() == colName) return i;
    }
    return kNotFound;
}

void CRowObj::FindColValue(const ColValueVisitor& visitor) const {
    if (!visitor) return;
    // Delegating to FindDictionary reuses its null-list, null-cell and early-stop handling; goOn
    // is passed through by reference so the visitor's choice reaches that loop.
    FindDictionary([&](const std::shared_ptr<CDictionaryObj>& cell, bool& goOn) {
        visitor(cell->szItemcode(), cell->szItemname(), goOn);
    });
}

void CRowObj::FindColValueWithIndex(const ColValueIndexVisitor& visitor) const {
    if (!m_arRow || !visitor) return;
    for (size_t i = 0; i < m_arRow->size(); ++i) {
        const auto& cell = (*m_arRow)[i];
        // A skipped null cell still uses up its index, so the index handed to the visitor is the
        // position in m_arRow, the same numbering IndexOfColName answers.
        if (!cell) continue;
        bool goOn = true;
        visitor(cell->szItemcode(), cell->szItemname(), i, goOn);
        if (!goOn) return;
    }
}

void CRowObj::FindDictionary(const CellVisitor& visitor) const {
    if (!m_arRow || !visitor) return;
    for (const auto& cell : *m_arRow) {
        if (!cell) continue;
        bool goOn = true;
        visitor(cell, goOn);
        if (!goOn) return;
    }
}

Dictionary CRowObj::ToDictionary() const {
    Dictionary dictionary;
    if (!m_arRow) return dictionary;
    for (const auto& cell : *m_arRow) {
        if (!cell || !cell->szItemcode()) continue;
        dictionary.set(*cell->szItemcode(), Value(cell->szItemname().value_or("")));
    }
    return dictionary;
}

std::shared_ptr<CRowObj> CRowObj::ToRowObj(const Dictionary& dictionary) {
    ObjectArray<CDictionaryObj> cells;
    cells.reserve(dictionary.size());
    for (const auto& [key, value] : dictionary)
        cells.push_back(CDictionaryObj::InitWithItemcode(key, modelfields::textFrom(value)));
    return std::make_shared<CRowObj>(std::move(cells));
}

namespace {

// One column of the pattern row mapped to a property.
struct ColumnMapping {
    // Position of the column in every row, found once in the first row.
    size_t index;
    std::string property;
    // Type code from NSObjectProperty, compared with the kPropertyType constants in
    // mappedCellValue.
    uint32_t type;
};

// Converts one cell's text by the property's type; a nil result tells the caller to leave the
// property unchanged.
Value mappedCellValue(const std::optional<std::string>& text, uint32_t type) {
    if (type == kPropertyTypeNumberInt)
        return Value(CNumberInt::numberIntWithIntValue(Value(text.value_or("")).intValue()));
    if (type == kPropertyTypeDate) {
        // A missing text gives the zero date, whereas text present but matching no format falls
        // through to nil below.
        if (!text) return Value(Date{0});
        // The formats are tried in this order and the first that parses wins.
        for (const char* format :
             {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.SSS", "yyyy-MM-dd", "yyyy-MM-dd HH:mm"})
            if (auto date = NSDateExtend::formatNSStringDate(*text, format)) return Value(*date);
        return Value();
    }
    // Every other type, including one the lookup could not place, takes the text form.
    return modelfields::textValue(text);
}

}  // namespace

std::optional<Array> CRowObj::rowArrayToClassArray(const std::optional<ObjectArray<CRowObj>>& rows,
                                                   const PropertyClass& cls,
                                                   const CQueueDictionary& rowKeyAndClsProperty) {
    if (!rows) return std::nullopt;
    Array results;
    if (rows->empty()) return results;

    // Example: with first-row codes A, B and a pair mapping B to name, the plan holds index 1, and
    // every later row's second cell becomes name whatever its own code is.
    const auto& pattern = rows->front();
    std::vector<ColumnMapping> columns;
    for (const auto& pair : rowKeyAndClsProperty.arQueue()) {
        // A null first row matches no column, which ends in nullopt below.
        if (!pair || !pattern) continue;
        const std::string* column = pair->idKey().string();
        if (!column) continue;
        size_t index = pattern->IndexOfColName(*column);
        if (index == kNotFound) continue;
        // The value side of the pair is the property name; its type is looked up on the class here
        // once instead of for each row.
        std::string property = pair->idValue().stringValue();
        uint32_t type = NSObjectProperty::NSObjectPropertyType(
            NSObjectProperty::getPropertyType(cls, property));
        columns.push_back({index, std::move(property), type});
    }
    if (columns.empty()) return std::nullopt;

    for (const auto& row : *rows) {
        std::shared_ptr<Object> instance = cls.newInstance();
        // An instance that is not a PropertyObject cannot take setValueForKey and is dropped, so
        // the result can be shorter than the input rows.
        auto* object = dynamic_cast<PropertyObject*>(instance.get());
        if (!object) continue;
        // A null row, or one without a cell list, still yields an instance with no properties set.
        const auto* cells = row && row->m_arRow ? &*row->m_arRow : nullptr;
        for (const auto& column : columns) {
            if (!cells || column.index >= cells->size() || !(*cells)[column.index]) continue;
            Value value = mappedCellValue((*cells)[column.index]->szItemname(), column.type);
            // A nil value (an unparsable date) skips setValueForKey, so the instance keeps its
            // initial value for that property.
            if (!value.isNil()) object->setValueForKey(column.property, value);
        }
        results.emplace_back(std::move(instance));
    }
    return results;
}

std::string CRowObj::descriptionWithSpace(std::string_view space) const {
    std::string text;
    text += "\n";
    text += space;
    text += "{";
    if (m_arRow)
        for (const auto& cell : *m_arRow)
            if (cell) text += "\n" + std::string(space) + cell->descriptionWithIndent(1);
    text += "\n";
    text += space;
    text += "}";
    return text;
}
