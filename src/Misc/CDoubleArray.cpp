/*
 * Keeps keys and values in two parallel arrays indexed alike. Every remover and reader checks the
 * index first, so an out-of-range call throws before anything changes.
 */
#include "CDoubleArray.h"

#include <stdexcept>

CDoubleArray::CDoubleArray(int32_t capacity) {
    if (capacity > 0) {
        m_arKey.reserve(static_cast<size_t>(capacity));
        m_arValue.reserve(static_cast<size_t>(capacity));
    }
}

// Rejects negative indexes and those at or past the size: with 3 entries, -1 and 3 throw, and 2 is
// the last index accepted.
size_t CDoubleArray::checkedIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_arKey.size())
        throw RangeError("CDoubleArray: index " + std::to_string(index) + " outside 0.." +
                         std::to_string(m_arKey.size()));
    return static_cast<size_t>(index);
}

void CDoubleArray::Add(Value key, Value value) {
    // Both arguments are checked before either push, so a rejected pair leaves both arrays
    // untouched.
    if (key.isNil() || value.isNil()) throw std::invalid_argument("CDoubleArray: nil key or value");
    m_arKey.push_back(std::move(key));
    try {
        m_arValue.push_back(std::move(value));
    } catch (...) {
        // Keep the two arrays at equal length.
        m_arKey.pop_back();
        throw;
    }
}

// Both erases use the one checked index, which keeps key i paired with value i afterwards.
void CDoubleArray::RemoveAt(int32_t index) {
    size_t i = checkedIndex(index);
    m_arKey.erase(m_arKey.begin() + static_cast<ptrdiff_t>(i));
    m_arValue.erase(m_arValue.begin() + static_cast<ptrdiff_t>(i));
}

void CDoubleArray::RemoveAll() {
    m_arKey.clear();
    m_arValue.clear();
}

std::shared_ptr<CDAKeyValue> CDoubleArray::GetAtRef(int32_t index) const {
    size_t i = checkedIndex(index);
    return std::make_shared<CDAKeyValue>(m_arKey[i], m_arValue[i]);
}

void CDoubleArray::GetAt(int32_t index, Value& key, Value& value) const {
    size_t i = checkedIndex(index);
    key = m_arKey[i];
    value = m_arValue[i];
}

void CDoubleArray::GetValue(int32_t index, Value& value) const {
    value = m_arValue[checkedIndex(index)];
}
