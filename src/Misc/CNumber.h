#pragma once
// Boxed numbers that let a mapped property hold a typed number: CNumberInt, CNumberFloat
// and CNumberDouble over the common CNumber.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CObjectMapping.h"
#include "KeyedArchive.h"
#include "Value.h"

class CNumber : public Coding, public PropertyObject {
public:
    static constexpr const char* kClassName = "CNumber";
    // The key of the boxed number in the archive form.
    static constexpr const char* kArchiveKey = "cnumber";

    CNumber() = default;
    explicit CNumber(Value number) : m_number(std::move(number)) {}

    static const PropertyClass& cls();
    const PropertyClass& propertyClass() const override { return cls(); }
    std::string className() const override { return propertyClass().name(); }

    // The boxed number; nil after default construction.
    const Value& number() const { return m_number; }
    void setNumber(Value number) { m_number = std::move(number); }

    // Equal when both boxed numbers are present and numerically equal.
    bool isEqual(const Object& other) const override;
    size_t hash() const;
    Value toNSNumber() const { return m_number; }
    // The decimal text of the number; "" when there is none.
    std::string toNSString() const;
    // -1, 0 or 1 as this number is smaller than, equal to or larger than the other's; a
    // missing number is smaller than any present one.
    int compare(const CNumber& other) const;
    // A new object of the same class with an independent copy of the number.
    virtual std::shared_ptr<CNumber> copy() const;
    // The default description, a comma and toNSString.
    std::string description() const override;

    // Archive form: the boxed number under "cnumber".
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    std::vector<std::string> archiveClassNames() const override;

protected:
    Value m_number;
};

class CNumberInt : public CNumber {
public:
    static constexpr const char* kClassName = "CNumberInt";
    CNumberInt() = default;
    explicit CNumberInt(int32_t value) : CNumber(Value(value)) {}
    static std::shared_ptr<CNumberInt> numberIntWithIntValue(int32_t value);
    static const PropertyClass& cls();
    const PropertyClass& propertyClass() const override { return cls(); }
    int32_t intValue() const { return m_number.intValue(); }
    void setIntValue(int32_t value) { m_number = Value(value); }
    std::shared_ptr<CNumber> copy() const override;
};

class CNumberFloat : public CNumber {
public:
    static constexpr const char* kClassName = "CNumberFloat";
    CNumberFloat() = default;
    explicit CNumberFloat(float value) : CNumber(Value(value)) {}
    static std::shared_ptr<CNumberFloat> numberFloatWithFloatValue(float value);
    static const PropertyClass& cls();
    const PropertyClass& propertyClass() const override { return cls(); }
    float floatValue() const { return m_number.floatValue(); }
    void setFloatValue(float value) { m_number = Value(value); }
    std::shared_ptr<CNumber> copy() const override;
};

class CNumberDouble : public CNumber {
public:
    static constexpr const char* kClassName = "CNumberDouble";
    CNumberDouble() = default;
    explicit CNumberDouble(double value) : CNumber(Value(value)) {}
    static std::shared_ptr<CNumberDouble> numberDoubleWithDoubleValue(double value);
    static const PropertyClass& cls();
    const PropertyClass& propertyClass() const override { return cls(); }
    double doubleValue() const { return m_number.doubleValue(); }
    void setDoubleValue(double value) { m_number = Value(value); }
    std::shared_ptr<CNumber> copy() const override;
};
