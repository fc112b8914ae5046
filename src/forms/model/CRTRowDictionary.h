#pragma once
// A mutable dictionary held by reference: the row data of the full-screen controls. Each row
// is one object that the attribute, its live control, the filtered copies and the menu steps
// share, so that a change made through one of them is seen by all.
//
// Threads: the row's values carry no lock. A row is built on the thread that sets the result
// and afterwards changed on the main thread or on the menu-step worker, which do not run at
// the same time for one form.

#include <memory>
#include <string>
#include <string_view>

#include "CRowObj.h"
#include "Value.h"

class CRTRowDictionary : public Object {
public:
    CRTRowDictionary() = default;
    explicit CRTRowDictionary(Dictionary values) : m_values(std::move(values)) {}

    std::string className() const override { return "CRTRowDictionary"; }

    const Dictionary& values() const { return m_values; }
    Dictionary& values() { return m_values; }

    const Value& get(std::string_view key) const { return m_values.get(key); }
    void set(std::string key, Value value) { m_values.set(std::move(key), std::move(value)); }
    bool remove(std::string_view key) { return m_values.remove(key); }
    bool contains(std::string_view key) const { return m_values.contains(key); }
    // The entry's text; "" when it is missing or not text.
    std::string text(std::string_view key) const { return m_values.get(key).stringValue(); }
    // A nested dictionary entry, changeable in place; null when the entry is no dictionary.
    Dictionary* dictionary(std::string_view key) {
        Value* entry = m_values.find(key);
        return entry ? entry->dictionary() : nullptr;
    }
    const Dictionary* dictionary(std::string_view key) const {
        const Value* entry = m_values.find(key);
        return entry ? entry->dictionary() : nullptr;
    }

    // The source row this dictionary was made from, when it was made from one. Saving writes
    // back to exactly that row.
    const std::shared_ptr<CRowObj>& sourceRow() const { return m_sourceRow; }
    void setSourceRow(std::shared_ptr<CRowObj> row) { m_sourceRow = std::move(row); }

private:
    Dictionary m_values;
    std::shared_ptr<CRowObj> m_sourceRow;
};

using CRTRowDictionaryPtr = std::shared_ptr<CRTRowDictionary>;
