#pragma once
// Two arrays kept at equal length: entry i is the pair (key i, value i).

#include <cstdint>
#include <memory>
#include <string>

#include "CDAKeyValue.h"
#include "Value.h"

class CDoubleArray : public Object {
public:
    CDoubleArray() = default;
    // initWithCapacity: room for that many entries (a hint; 0 or less reserves nothing).
    explicit CDoubleArray(int32_t capacity);

    // Appends a pair. A nil key or value throws std::invalid_argument and changes nothing.
    void Add(Value key, Value value);
    // An index outside 0 ..< Size() throws RangeError and changes nothing.
    void RemoveAt(int32_t index);
    void RemoveAll();
    int32_t Size() const { return static_cast<int32_t>(m_arKey.size()); }
    // A new pair object holding key i and value i.
    std::shared_ptr<CDAKeyValue> GetAtRef(int32_t index) const;
    // Key i and value i through the out arguments.
    void GetAt(int32_t index, Value& key, Value& value) const;
    // Value i through the out argument.
    void GetValue(int32_t index, Value& value) const;

    std::string className() const override { return "CDoubleArray"; }

private:
    size_t checkedIndex(int32_t index) const;

    Array m_arKey;
    Array m_arValue;
};
