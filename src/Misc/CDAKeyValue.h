#pragma once
// A key and a value of any kind, kept together.

#include <string>
#include <utility>

#include "Value.h"

class CDAKeyValue : public Object {
public:
    CDAKeyValue() = default;
    CDAKeyValue(Value key, Value value) : m_key(std::move(key)), m_value(std::move(value)) {}

    std::string className() const override { return "CDAKeyValue"; }

    Value m_key;
    Value m_value;
};
