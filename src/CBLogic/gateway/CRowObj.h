#pragma once
// One result row of a data-source query: its cells in column order, each a CDictionaryObj
// whose item code is the column code and whose item name is the cell's value.
//
// Wire body (read only; the class has no writer): a skipped int32, a skipped string, then
// an ObjectArray of CDictionaryObj into m_arRow. Dictionary form (read only): "Values", the
// cells as item dictionaries.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CQueueDictionary;
class PropertyClass;

class CRowObj : public Object {
public:
    // What IndexOfColName answers when no cell has the column (the platform's not-found).
    static constexpr size_t kNotFound = 2147483647;

    // Callbacks of the walks over the cells. The flag means "go on": it is set before each
    // call, and a callback that clears it ends the walk after itself.
    using ColValueVisitor =
        std::function<void(const std::optional<std::string>& itemcode,
                           const std::optional<std::string>& itemname, bool& goOn)>;
    using ColValueIndexVisitor =
        std::function<void(const std::optional<std::string>& itemcode,
                           const std::optional<std::string>& itemname, size_t index, bool& goOn)>;
    using CellVisitor =
        std::function<void(const std::shared_ptr<CDictionaryObj>& cell, bool& goOn)>;

    CRowObj() = default;
    explicit CRowObj(std::optional<ObjectArray<CDictionaryObj>> cells)
        : m_arRow(std::move(cells)) {}

    static void readBody(CProtocolStream& stream, std::shared_ptr<CRowObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CRowObj>& output) {
        CModelBaseObj::readObj<CRowObj>(stream, output);
    }
    static void readObjs(CProtocolStream& stream, std::optional<ObjectArray<CRowObj>>& output) {
        CModelBaseObj::readObjs<CRowObj>(stream, output);
    }

    static std::shared_ptr<CRowObj> dictionaryObjToProtocolObj(const Dictionary& dictionary);
    static std::optional<ObjectArray<CRowObj>> dictionaryObjArrayToProtocolObjArray(
        const Value& dictionaries);

    // The index of the first cell whose item code equals `colName` exactly, or kNotFound.
    size_t IndexOfColName(std::string_view colName) const;
    // Walk the cells in order (see the visitor types).
    void FindColValue(const ColValueVisitor& visitor) const;
    void FindColValueWithIndex(const ColValueIndexVisitor& visitor) const;
    void FindDictionary(const CellVisitor& visitor) const;
    // Item code -> item name of every cell; a later cell with the same code replaces an
    // earlier one. A cell without a code is left out; a cell without a name maps to "".
    Dictionary ToDictionary() const;
    // A new row with one cell per entry of the dictionary, in its order (item code = key,
    // item name = the value as text; unset for a value that is neither text nor number).
    static std::shared_ptr<CRowObj> ToRowObj(const Dictionary& dictionary);

    // Maps rows onto new instances of a mapped class. `rowKeyAndClsProperty` pairs a column
    // code (key) with a property name of the class (value); the columns are looked up in the
    // first row, and every row is taken to have its columns in that order. Integer number
    // properties receive the cell's integer value, date properties the cell parsed with
    // "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.SSS", "yyyy-MM-dd" or "yyyy-MM-dd HH:mm"
    // (1970-01-01 00:00:00 UTC for a missing cell), others the cell's text. Nothing for
    // missing rows or when no column matches; an empty list for an empty input. A row with
    // fewer cells than the first leaves the properties of the missing cells as they were.
    static std::optional<Array> rowArrayToClassArray(
        const std::optional<ObjectArray<CRowObj>>& rows, const PropertyClass& cls,
        const CQueueDictionary& rowKeyAndClsProperty);

    // Debug text: the prefix and "{" on a new line, each cell one level further in on a line
    // of its own, then the prefix and "}".
    std::string descriptionWithSpace(std::string_view space) const;
    std::string description() const override { return descriptionWithSpace(""); }
    std::string className() const override { return "CRowObj"; }

    const std::optional<ObjectArray<CDictionaryObj>>& arRow() const { return m_arRow; }
    std::optional<ObjectArray<CDictionaryObj>>& arRow() { return m_arRow; }
    void setArRow(std::optional<ObjectArray<CDictionaryObj>> value) { m_arRow = std::move(value); }

private:
    std::optional<ObjectArray<CDictionaryObj>> m_arRow;
};
