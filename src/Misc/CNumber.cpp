/*
 * Implements the boxed number family. CNumber holds one Value and builds equality, hashing,
 * ordering, copying, its description and keyed-archive coding on it. Each of the three subclasses
 * adds one typed property with hand-written accessors, in a class table chained to CNumber's.
 * Namespace-scope CodingRegistration objects register all four class names when the program
 * starts, so an unarchiver can make any of them. Each subclass overrides copy so that a copy keeps
 * its class.
 */
#include "CNumber.h"

#include <cmath>
#include <functional>

const PropertyClass& CNumber::cls() {
    // Built once, on the first call. It declares the single property "number", backed by m_number
    // with the object class NSNumber, and has no superclass.
    static const PropertyClass c = PropertyClass::make<CNumber>(
        kClassName, nullptr, {declareProperty("number", &CNumber::m_number, "NSNumber")});
    return c;
}

bool CNumber::isEqual(const Object& other) const {
    auto* number = dynamic_cast<const CNumber*>(&other);
    // Two empty boxes are unequal, and so is a box compared with any object that is not a CNumber.
    if (number == nullptr || !m_number.isNumber() || !number->m_number.isNumber()) return false;
    return m_number == number->m_number;
}

size_t CNumber::hash() const {
    if (!m_number.isNumber()) return 0;
    // Numerically equal numbers hash alike, whether stored as integers or doubles.
    if (m_number.isDouble()) {
        double d = m_number.doubleValue();
        // For example, 3.0 equals its floor and hashes as the int64 3, like an integer 3. Values
        // such as 3.5 or 1e19 take the double hash. The 9.2e18 bound keeps the cast within int64
        // range.
        if (d == std::floor(d) && std::fabs(d) < 9.2e18) {
            return std::hash<int64_t>{}(static_cast<int64_t>(d));
        }
        return std::hash<double>{}(d);
    }
    return std::hash<int64_t>{}(m_number.longLongValue());
}

std::string CNumber::toNSString() const {
    return m_number.isNumber() ? m_number.stringValue() : std::string();
}

int CNumber::compare(const CNumber& other) const {
    bool mine = m_number.isNumber();
    bool theirs = other.m_number.isNumber();
    // A present number against a missing one gives 1, the reverse gives -1, and two missing
    // numbers give 0.
    if (!mine || !theirs) return mine == theirs ? 0 : (mine ? 1 : -1);
    // If either side is a double, both sides compare as doubles, so an integer 2 against a double
    // 2.5 gives -1.
    if (m_number.isDouble() || other.m_number.isDouble()) {
        double a = m_number.doubleValue();
        double b = other.m_number.doubleValue();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    int64_t a = m_number.longLongValue();
    int64_t b = other.m_number.longLongValue();
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::shared_ptr<CNumber> CNumber::copy() const {
    // Always makes a plain CNumber; the subclasses override this so that the copy keeps their
    // class.
    return std::make_shared<CNumber>(m_number);
}

std::string CNumber::description() const {
    return Object::description() + "," + toNSString();
}

void CNumber::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeObject(m_number, kArchiveKey);
}

void CNumber::initWithCoder(KeyedUnarchiver& coder) {
    Value number = coder.decodeObject(kArchiveKey);
    // Only a number belongs in the box; anything else read from a foreign archive is dropped.
    m_number = number.isNumber() ? std::move(number) : Value();
}

std::vector<std::string> CNumber::archiveClassNames() const {
    // The archive's class chain, most derived first. A CNumberInt gives ["CNumberInt", "CNumber",
    // "NSObject"], while a plain CNumber gives ["CNumber", "NSObject"] without repeating its own
    // name.
    std::vector<std::string> names{className()};
    if (names.front() != kClassName) names.push_back(kClassName);
    names.push_back("NSObject");
    return names;
}

namespace {
// These run during static initialization, before main, so archives naming any of the four classes
// can be decoded.
const CodingRegistration<CNumber> registerCNumber(CNumber::kClassName);
const CodingRegistration<CNumberInt> registerCNumberInt(CNumberInt::kClassName);
const CodingRegistration<CNumberFloat> registerCNumberFloat(CNumberFloat::kClassName);
const CodingRegistration<CNumberDouble> registerCNumberDouble(CNumberDouble::kClassName);
}  // namespace

std::shared_ptr<CNumberInt> CNumberInt::numberIntWithIntValue(int32_t value) {
    return std::make_shared<CNumberInt>(value);
}

const PropertyClass& CNumberInt::cls() {
    // Chained to CNumber::cls(), so findProperty also finds "number". The attribute text is
    // written out by hand with no "V_" part, because the accessors go through intValue and
    // setIntValue rather than a data member.
    static const PropertyClass c = PropertyClass::make<CNumberInt>(
        kClassName, &CNumber::cls(),
        {declareProperty(
            "intValue", "Ti,N",
            [](const PropertyObject& o) {
                return Value(static_cast<const CNumberInt&>(o).intValue());
            },
            [](PropertyObject& o, const Value& v) {
                static_cast<CNumberInt&>(o).setIntValue(v.intValue());
            })});
    return c;
}

std::shared_ptr<CNumber> CNumberInt::copy() const {
    auto other = std::make_shared<CNumberInt>();
    // The Value is copied as it stands, so the copy holds the same number even when it is not a
    // 32-bit integer.
    other->m_number = m_number;
    return other;
}

std::shared_ptr<CNumberFloat> CNumberFloat::numberFloatWithFloatValue(float value) {
    return std::make_shared<CNumberFloat>(value);
}

const PropertyClass& CNumberFloat::cls() {
    // The same pattern as CNumberInt, with the float code "Tf,N".
    static const PropertyClass c = PropertyClass::make<CNumberFloat>(
        kClassName, &CNumber::cls(),
        {declareProperty(
            "floatValue", "Tf,N",
            [](const PropertyObject& o) {
                return Value(static_cast<const CNumberFloat&>(o).floatValue());
            },
            [](PropertyObject& o, const Value& v) {
                static_cast<CNumberFloat&>(o).setFloatValue(v.floatValue());
            })});
    return c;
}

std::shared_ptr<CNumber> CNumberFloat::copy() const {
    auto other = std::make_shared<CNumberFloat>();
    other->m_number = m_number;
    return other;
}

std::shared_ptr<CNumberDouble> CNumberDouble::numberDoubleWithDoubleValue(double value) {
    return std::make_shared<CNumberDouble>(value);
}

const PropertyClass& CNumberDouble::cls() {
    // The same pattern again, with the double code "Td,N".
    static const PropertyClass c = PropertyClass::make<CNumberDouble>(
        kClassName, &CNumber::cls(),
        {declareProperty(
            "doubleValue", "Td,N",
            [](const PropertyObject& o) {
                return Value(static_cast<const CNumberDouble&>(o).doubleValue());
            },
            [](PropertyObject& o, const Value& v) {
                static_cast<CNumberDouble&>(o).setDoubleValue(v.doubleValue());
            })});
    return c;
}

std::shared_ptr<CNumber> CNumberDouble::copy() const {
    auto other = std::make_shared<CNumberDouble>();
    other->m_number = m_number;
    return other;
}
