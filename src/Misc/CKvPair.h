#pragma once
// Key-value pairs: the elements of CQueueDictionary lists. A pair is a shared object; a pair
// held by several lists is one pair, and changing its value through one list changes it for
// all of them.

#include <functional>
#include <memory>
#include <string>

#include "Value.h"

class CKvPair;

// The class of which a list creates its own new pairs: a factory of empty pairs.
using CKvPairClass = std::function<std::shared_ptr<CKvPair>()>;

template <class T>
CKvPairClass kvPairClass() {
    return [] { return std::shared_ptr<CKvPair>(std::make_shared<T>()); };
}

// A pair of two values of any kind.
class CKvPair : public Object {
public:
    CKvPair() = default;

    // A new CKvPair (always of this class) holding both values.
    static std::shared_ptr<CKvPair> kvPairWithKey(Value key, Value value);

    // A new, empty pair of the receiver's own class. Every pair class overrides it.
    virtual std::shared_ptr<CKvPair> create() const { return std::make_shared<CKvPair>(); }
    // A new pair of the receiver's own class (made with create()) holding the same key and
    // value.
    virtual std::shared_ptr<CKvPair> copyWithZone() const;

    const Value& idKey() const { return m_key; }
    virtual void setIdKey(Value key) { m_key = std::move(key); }
    const Value& idValue() const { return m_value; }
    virtual void setIdValue(Value value) { m_value = std::move(value); }
    // The value itself, to change it in place (the array a pair of a list of arrays holds).
    Value& mutableIdValue() { return m_value; }

    // "\n<indent>{\n<indent>    key = <key>\n<indent>    value = <value>\n<indent>}", where a
    // pair or list inside is described with the indent plus four spaces.
    virtual std::string descriptionWithSpace(const std::string& indent) const;
    std::string description() const override { return descriptionWithSpace(""); }
    std::string className() const override { return "CKvPair"; }

    // The description of any value inside a pair or list at an indent.
    static std::string describe(const Value& value, const std::string& indent);

protected:
    Value m_key;
    Value m_value;
};

// A pair whose key and value are texts; a new one holds "" and "".
class CStringKv : public CKvPair {
public:
    CStringKv();

    // A new CStringKv (always of this class).
    static std::shared_ptr<CStringKv> stringKvWithKey(std::string key, std::string value);

    std::shared_ptr<CKvPair> create() const override { return std::make_shared<CStringKv>(); }
    std::string className() const override { return "CStringKv"; }

    // The key and value as texts (empty when they hold something else).
    std::string szKey() const;
    void setSzKey(std::string key) { setIdKey(Value(std::move(key))); }
    std::string szValue() const;
    void setSzValue(std::string value) { setIdValue(Value(std::move(value))); }
};
