#pragma once
// Declared properties of the classes that take part in object mapping, and the
// introspection over them.
//
// A participating class derives from Object (or an Object subclass) and from the interface
// PropertyObject, and declares its own properties, in
// order, in one PropertyClass table: each with its name and its attribute text in the
// runtime grammar "T<type>,<flags>,V_<name>" (T@"NSString",&,N,V_name for a text,
// Ti,N,V_count for a 32-bit integer, T@,&,N,V_any for an untyped object), and how to read
// and write it. declareProperty() derives all of that from a data member:
//
//   class Contact : public Object, public PropertyObject {
//   public:
//       std::string name;
//       int32_t age = 0;
//       Value count;  // a number object
//       static const PropertyClass& cls() {
//           static const PropertyClass c = PropertyClass::make<Contact>("Contact", nullptr, {
//               declareProperty("name", &Contact::name),
//               declareProperty("age", &Contact::age),
//               declareProperty("count", &Contact::count, "NSNumber"),
//           });
//           return c;
//       }
//       const PropertyClass& propertyClass() const override { return cls(); }
//   };

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "CSQLKv.h"
#include "Value.h"

class PropertyObject;

// One declared property.
struct PropertyDecl {
    std::string name;
    // The attribute text, e.g. T@"NSDate",&,N,V_when.
    std::string attributes;
    std::function<Value(const PropertyObject&)> get;
    std::function<void(PropertyObject&, const Value&)> set;
};

// What the mapping knows of a class: its name, its superclass, its own properties in
// declaration order and how to make a new instance.
class PropertyClass {
public:
    PropertyClass(std::string name, const PropertyClass* superclass,
                  std::vector<PropertyDecl> properties,
                  std::function<std::shared_ptr<Object>()> create);

    template <class C>
    static PropertyClass make(std::string name, const PropertyClass* superclass,
                              std::vector<PropertyDecl> properties) {
        static_assert(std::is_base_of_v<Object, C> && std::is_base_of_v<PropertyObject, C>,
                      "a mapped class is an Object and a PropertyObject");
        std::function<std::shared_ptr<Object>()> create;
        if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
            create = [] { return std::make_shared<C>(); };
        }
        return PropertyClass(std::move(name), superclass, std::move(properties), std::move(create));
    }

    // The classes whose rows come back as dictionaries (column name -> cell text).
    static const PropertyClass& dictionaryClass();         // "NSDictionary"
    static const PropertyClass& mutableDictionaryClass();  // "NSMutableDictionary"
    bool isDictionaryClass() const;

    const std::string& name() const { return m_name; }
    const PropertyClass* superclass() const { return m_superclass; }
    // The properties this class itself declares, in order.
    const std::vector<PropertyDecl>& properties() const { return m_properties; }
    // A property of this class or of an ancestor; nullptr when none declares it.
    const PropertyDecl* findProperty(std::string_view name) const;
    // A new instance (an Object that is also a PropertyObject), or nullptr for a class that
    // cannot be made.
    std::shared_ptr<Object> newInstance() const;

private:
    std::string m_name;
    const PropertyClass* m_superclass;
    std::vector<PropertyDecl> m_properties;
    std::function<std::shared_ptr<Object>()> m_create;
};

// The interface of the objects whose properties the mapping reads and writes by name. It
// is no Object itself, so a class can be both archivable and mapped.
class PropertyObject {
public:
    virtual ~PropertyObject() = default;
    virtual const PropertyClass& propertyClass() const = 0;
    // The property's value; nil when the class declares no such property.
    Value valueForKey(std::string_view name) const;
    // Sets a declared property; NO when the class declares no such property.
    bool setValueForKey(std::string_view name, const Value& value);
};

// Property type codes.
enum PropertyTypeCode : uint32_t {
    kPropertyTypeOther = 0,
    kPropertyTypeString = 1,
    kPropertyTypeDate = 2,
    kPropertyTypeNumber = 3,
    kPropertyTypeData = 4,
    kPropertyTypeNumberInt = 8,
    kPropertyTypeNumberFloat = 9,
    kPropertyTypeNumberDouble = 10,
    kPropertyTypeInt = 11,
    kPropertyTypeFloat = 12,
    kPropertyTypeDouble = 13,
    kPropertyTypeArray = 14,
    kPropertyTypeDictionary = 15,
};

// Introspection over declared properties.
struct NSObjectProperty {
    // The attribute text of a property of the class or an ancestor, or nothing.
    static std::optional<std::string> getProperty(const PropertyClass& cls, std::string_view name);
    // The type name of a declared property ("NSString", "i", "@", ...; "" when missing);
    // isKindOfNSObject is set to YES for object types.
    static std::string getPropertyType(const PropertyClass& cls, std::string_view name,
                                       bool* isKindOfNSObject = nullptr);
    static std::string getPropertyType(const PropertyObject& object, std::string_view name,
                                       bool* isKindOfNSObject = nullptr);
    static std::string _getPropertyType(std::string_view attributes, bool* isKindOfNSObject);
    // The names of the properties the class itself declares; nothing when it declares none.
    static std::optional<std::vector<std::string>> getPropertyNameList(const PropertyClass& cls);
    static std::optional<std::vector<std::string>> getPropertyNameList(
        const PropertyObject& object);
    static uint32_t NSObjectPropertyType(std::string_view typeName);
    // 5 for a 32-bit integer number, 6 for a double, else 3. Values keep every real number
    // as a double, so 7 (a float) is never answered and isNSNumberFloatType is always false.
    static uint32_t NSNumberType(const Value& number);

    static bool isNSStringType(std::string_view t) { return t == "NSString"; }
    static bool isNSDateType(std::string_view t) { return t == "NSDate"; }
    static bool isNSDataType(std::string_view t) { return t == "NSData"; }
    static bool isNSNumberType(std::string_view t) { return t == "NSNumber"; }
    static bool isNSDictionaryType(std::string_view t) { return t == "NSDictionary"; }
    static bool isNSMutableDictionaryType(std::string_view t) { return t == "NSMutableDictionary"; }
    static bool isNSArrayType(std::string_view t) { return t == "NSArray"; }
    static bool isNSMutableArrayType(std::string_view t) { return t == "NSMutableArray"; }
    static bool isCGUIDype(std::string_view t) { return t == "CGUID"; }
    static bool isNumberIntType(std::string_view t) { return t == "CNumberInt"; }
    static bool isNumberFloatType(std::string_view t) { return t == "CNumberFloat"; }
    static bool isNumberDoubleType(std::string_view t) { return t == "CNumberDouble"; }
    static bool isNSXDictionaryType(std::string_view t) {
        return isNSDictionaryType(t) || isNSMutableDictionaryType(t);
    }
    static bool isNSXArrayType(std::string_view t) {
        return isNSArrayType(t) || isNSMutableArrayType(t);
    }
    static bool isIntType(std::string_view t);
    static bool isFloatType(std::string_view t);
    static bool isDoubleType(std::string_view t);
    static bool isIntPointType(std::string_view t);
    static bool isFloatPointType(std::string_view t);
    static bool isDoublePointType(std::string_view t);
    // YES when the type text names the GUID structure, and for a missing text.
    static bool isGUIDType(const std::optional<std::string_view>& t);
    static bool isNSNumberIntType(const Value& number) { return NSNumberType(number) == 5; }
    static bool isNSNumberFloatType(const Value& number) { return NSNumberType(number) == 7; }
    static bool isNSNumberDoubleType(const Value& number) { return NSNumberType(number) == 6; }
    static bool isNSNumberIntType(std::string_view typeName, const Value& number) {
        return typeName == "NSNumber" && isNSNumberIntType(number);
    }

    // The value's description laid out at an indent: a line break before every "{", and
    // the indent after every line break; a text is its own description. How a key-value
    // list prints the values it holds.
    static std::string descriptionWithSpace(const Value& object, std::string_view indent);

    // Key-value access on any value: a declared property of a mapped object, the entry of a
    // dictionary; nil for anything else and for a name the object does not declare.
    static Value valueForKey(const Value& object, std::string_view name);

    // The declared properties as a dictionary (property name -> value), nested objects
    // and arrays converted the same way. An object met again inside its own conversion (a
    // cycle) is not converted again: it is held as nil there.
    static Dictionary objectPropertyToDictionaryKeyValue(const PropertyObject& object);
    static Array _objectArrayToObjectKeyValue(const Array& array);

private:
    // The objects whose conversion is under way, outermost first.
    using ConversionPath = std::vector<const PropertyObject*>;
    static Dictionary objectPropertyToDictionaryKeyValue(const PropertyObject& object,
                                                         ConversionPath& path);
    static Array _objectArrayToObjectKeyValue(const Array& array, ConversionPath& path);
    static Value nestedObjectToDictionary(const PropertyObject& object, ConversionPath& path);
};

// ---- Declaring properties from data members ----

namespace property_detail {

std::string objectAttributes(std::string_view className, std::string_view name);
std::string scalarAttributes(std::string_view typeText, std::string_view name);

template <class M>
struct Traits;

template <>
struct Traits<std::string> {
    static std::string type(std::string_view) { return "NSString"; }
    static Value get(const std::string& v) { return Value(v); }
    static void set(std::string& m, const Value& v) { m = v.isNil() ? "" : v.stringValue(); }
};
template <>
struct Traits<std::optional<std::string>> {
    static std::string type(std::string_view) { return "NSString"; }
    static Value get(const std::optional<std::string>& v) { return v ? Value(*v) : Value(); }
    static void set(std::optional<std::string>& m, const Value& v) {
        if (v.isNil())
            m.reset();
        else
            m = v.stringValue();
    }
};
template <>
struct Traits<Date> {
    static std::string type(std::string_view) { return "NSDate"; }
    static Value get(const Date& v) { return Value(v); }
    static void set(Date& m, const Value& v) { m = v.date() ? *v.date() : Date{}; }
};
template <>
struct Traits<std::optional<Date>> {
    static std::string type(std::string_view) { return "NSDate"; }
    static Value get(const std::optional<Date>& v) { return v ? Value(*v) : Value(); }
    static void set(std::optional<Date>& m, const Value& v) {
        if (v.date())
            m = *v.date();
        else
            m.reset();
    }
};
template <>
struct Traits<Data> {
    static std::string type(std::string_view) { return "NSData"; }
    static Value get(const Data& v) { return Value(v); }
    static void set(Data& m, const Value& v) { m = v.data() ? *v.data() : Data{}; }
};
template <>
struct Traits<Array> {
    static std::string type(std::string_view) { return "NSArray"; }
    static Value get(const Array& v) { return Value(v); }
    static void set(Array& m, const Value& v) { m = v.array() ? *v.array() : Array{}; }
};
template <>
struct Traits<Dictionary> {
    static std::string type(std::string_view) { return "NSDictionary"; }
    static Value get(const Dictionary& v) { return Value(v); }
    static void set(Dictionary& m, const Value& v) {
        m = v.dictionary() ? *v.dictionary() : Dictionary{};
    }
};
// Any object: the class name is given at the declaration ("NSNumber", ...); without one
// the property is an untyped object.
template <>
struct Traits<Value> {
    static std::string type(std::string_view given) { return std::string(given); }
    static Value get(const Value& v) { return v; }
    static void set(Value& m, const Value& v) { m = v; }
};
template <class T>
struct Traits<std::shared_ptr<T>> {
    static std::string type(std::string_view given) {
        if constexpr (requires { T::kClassName; }) {
            if (given.empty()) return T::kClassName;
        }
        return std::string(given);
    }
    static Value get(const std::shared_ptr<T>& v) { return Value(v); }
    static void set(std::shared_ptr<T>& m, const Value& v) { m = v.objectAs<T>(); }
};

template <class S>
struct ScalarTraits {
    static Value get(const S& v) { return Value(v); }
};
template <>
struct Traits<int32_t> : ScalarTraits<int32_t> {
    static constexpr const char* code = "i";
    static void set(int32_t& m, const Value& v) { m = v.intValue(); }
};
template <>
struct Traits<uint32_t> : ScalarTraits<uint32_t> {
    static constexpr const char* code = "I";
    static void set(uint32_t& m, const Value& v) { m = static_cast<uint32_t>(v.longLongValue()); }
};
template <>
struct Traits<int64_t> : ScalarTraits<int64_t> {
    static constexpr const char* code = "q";
    static void set(int64_t& m, const Value& v) { m = v.longLongValue(); }
};
template <>
struct Traits<float> : ScalarTraits<float> {
    static constexpr const char* code = "f";
    static void set(float& m, const Value& v) { m = v.floatValue(); }
};
template <>
struct Traits<double> : ScalarTraits<double> {
    static constexpr const char* code = "d";
    static void set(double& m, const Value& v) { m = v.doubleValue(); }
};
template <>
struct Traits<bool> : ScalarTraits<bool> {
    static constexpr const char* code = "c";
    static void set(bool& m, const Value& v) { m = v.boolValue(); }
};
template <>
struct Traits<SQLGUIDBytes> {
    static constexpr const char* code = "{_GUID=CCCCCCCCCCCCCCCC}";
    static Value get(const SQLGUIDBytes& v) { return Value(std::make_shared<CGUID>(v)); }
    static void set(SQLGUIDBytes& m, const Value& v) {
        m = CSQLKv::guidOfValue(v).value_or(SQLGUIDBytes{});
    }
};

template <class M>
concept ScalarMember = requires {
    Traits<M>::code;
};

}  // namespace property_detail

// A property backed by a data member of C. objectClass names the class of a Value or
// shared_ptr member ("NSNumber", "CGUID", ...).
template <class C, class M>
PropertyDecl declareProperty(std::string name, M C::*member, std::string_view objectClass = {}) {
    using T = property_detail::Traits<M>;
    PropertyDecl decl;
    if constexpr (property_detail::ScalarMember<M>) {
        decl.attributes = property_detail::scalarAttributes(T::code, name);
    } else {
        decl.attributes = property_detail::objectAttributes(T::type(objectClass), name);
    }
    decl.get = [member](const PropertyObject& object) -> Value {
        if (auto* self = dynamic_cast<const C*>(&object)) return T::get(self->*member);
        return Value();
    };
    decl.set = [member](PropertyObject& object, const Value& value) {
        if (auto* self = dynamic_cast<C*>(&object)) T::set(self->*member, value);
    };
    decl.name = std::move(name);
    return decl;
}

// A property with its attribute text written out and its own accessors.
PropertyDecl declareProperty(std::string name, std::string attributes,
                             std::function<Value(const PropertyObject&)> get,
                             std::function<void(PropertyObject&, const Value&)> set);
