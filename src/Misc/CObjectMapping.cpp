/*
 * Implements the property tables and the introspection over them. PropertyClass holds a class's
 * own declared properties and a link to its superclass, and PropertyObject finds accessors by name
 * along that chain. NSObjectProperty parses attribute texts into type names and type codes, and
 * converts mapped objects into dictionaries recursively. That conversion threads a ConversionPath
 * of the objects under way: each object is pushed on entry and popped on exit, so meeting an
 * object again inside its own conversion yields nil instead of endless recursion.
 */
#include "CObjectMapping.h"

#include <algorithm>
#include <cctype>

#include "Text.h"

// ---- Declarations ----

namespace property_detail {

// For example, ("NSDate", "when") gives T@"NSDate",&,N,V_when, while an empty class name or "@"
// gives the untyped T@,&,N,V_when.
std::string objectAttributes(std::string_view className, std::string_view name) {
    std::string text = "T@";
    if (!className.empty() && className != "@") {
        text += '"';
        text += className;
        text += '"';
    }
    text += ",&,N,V_";
    text += name;
    return text;
}

// For example, ("i", "count") gives Ti,N,V_count.
std::string scalarAttributes(std::string_view typeText, std::string_view name) {
    std::string text = "T";
    text += typeText;
    text += ",N,V_";
    text += name;
    return text;
}

}  // namespace property_detail

PropertyDecl declareProperty(std::string name, std::string attributes,
                             std::function<Value(const PropertyObject&)> get,
                             std::function<void(PropertyObject&, const Value&)> set) {
    return PropertyDecl{std::move(name), std::move(attributes), std::move(get), std::move(set)};
}

PropertyClass::PropertyClass(std::string name, const PropertyClass* superclass,
                             std::vector<PropertyDecl> properties,
                             std::function<std::shared_ptr<Object>()> create)
    : m_name(std::move(name)),
      m_superclass(superclass),
      m_properties(std::move(properties)),
      m_create(std::move(create)) {}

const PropertyClass& PropertyClass::dictionaryClass() {
    // This class has no properties and no factory, so newInstance answers nullptr.
    static const PropertyClass cls("NSDictionary", nullptr, {}, nullptr);
    return cls;
}

const PropertyClass& PropertyClass::mutableDictionaryClass() {
    static const PropertyClass cls("NSMutableDictionary", &dictionaryClass(), {}, nullptr);
    return cls;
}

bool PropertyClass::isDictionaryClass() const {
    // Identity goes by address, so only these two static instances count as dictionary classes,
    // whatever another class is named.
    return this == &dictionaryClass() || this == &mutableDictionaryClass();
}

const PropertyDecl* PropertyClass::findProperty(std::string_view name) const {
    // Searches this class first, then each superclass in turn. The first match wins, so a subclass
    // property hides an ancestor's property of the same name.
    for (const PropertyClass* cls = this; cls; cls = cls->m_superclass) {
        for (const PropertyDecl& decl : cls->m_properties) {
            if (decl.name == name) return &decl;
        }
    }
    return nullptr;
}

std::shared_ptr<Object> PropertyClass::newInstance() const {
    return m_create ? m_create() : nullptr;
}

Value PropertyObject::valueForKey(std::string_view name) const {
    const PropertyDecl* decl = propertyClass().findProperty(name);
    // A property declared without a getter also reads as nil.
    if (decl == nullptr || !decl->get) return Value();
    return decl->get(*this);
}

bool PropertyObject::setValueForKey(std::string_view name, const Value& value) {
    const PropertyDecl* decl = propertyClass().findProperty(name);
    // A property declared without a setter also answers false and changes nothing.
    if (decl == nullptr || !decl->set) return false;
    decl->set(*this, value);
    return true;
}

// ---- Introspection ----

std::string NSObjectProperty::descriptionWithSpace(const Value& object, std::string_view indent) {
    // A text describes itself, without the quotes a value's description puts around it.
    const std::string own = object.isString() ? *object.string() : object.description();
    // Replacing "\n" afterwards also indents the line breaks just inserted. For example, "a{b}\nc"
    // at indent "  " becomes "a\n{b}\nc" and then "a\n  {b}\n  c".
    const std::string braced = text::stringByReplacingOccurrencesOfString(own, "{", "\n{");
    return text::stringByReplacingOccurrencesOfString(braced, "\n", "\n" + std::string(indent));
}

Value NSObjectProperty::valueForKey(const Value& object, std::string_view name) {
    if (auto mapped = object.objectAs<PropertyObject>()) return mapped->valueForKey(name);
    // A mapped object is tried first, then a dictionary.
    if (const Dictionary* dictionary = object.dictionary()) return dictionary->get(name);
    return Value();
}

std::optional<std::string> NSObjectProperty::getProperty(const PropertyClass& cls,
                                                         std::string_view name) {
    const PropertyDecl* decl = cls.findProperty(name);
    if (decl == nullptr) return std::nullopt;
    return decl->attributes;
}

std::string NSObjectProperty::getPropertyType(const PropertyClass& cls, std::string_view name,
                                              bool* isKindOfNSObject) {
    // A missing property parses as "", which gives "".
    return _getPropertyType(getProperty(cls, name).value_or(""), isKindOfNSObject);
}

std::string NSObjectProperty::getPropertyType(const PropertyObject& object, std::string_view name,
                                              bool* isKindOfNSObject) {
    return getPropertyType(object.propertyClass(), name, isKindOfNSObject);
}

namespace {

std::vector<std::string_view> objectMappingSplitAny(std::string_view text,
                                                    std::string_view separators) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        // Splits at every separator character and keeps empty pieces. For example, "T@,&" split at
        // "T," gives "", "@" and "&". A text with no separator gives one piece.
        size_t at = text.find_first_of(separators, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string objectMappingLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string NSObjectProperty::_getPropertyType(std::string_view attributes,
                                               bool* isKindOfNSObject) {
    // Trace T@"NSDate",&,N,V_when. Splitting at 'T' and ',' gives "", "@\"NSDate\"", "&", "N",
    // "V_when", so pieces[1] marks an object. Splitting at '@' and '"' gives "T", "", "NSDate",
    // ..., so the answer is "NSDate". The untyped T@,&,N,V_any splits into only two names and
    // answers "@". Ti,N,V_count answers "i".
    auto pieces = objectMappingSplitAny(attributes, "T,");
    // Fewer than two pieces means the text has no 'T' or ',' at all, as with the empty text of a
    // missing property.
    if (pieces.size() < 2) return "";
    std::string_view declared = pieces[1];
    if (declared.empty() || declared[0] != '@') return std::string(declared);
    if (isKindOfNSObject) *isKindOfNSObject = true;
    auto names = objectMappingSplitAny(attributes, "@\"");
    if (names.size() > 2) return std::string(names[2]);
    return std::string(declared);
}

std::optional<std::vector<std::string>> NSObjectProperty::getPropertyNameList(
    const PropertyClass& cls) {
    // Lists only the class's own properties, not inherited ones. An empty table answers nothing
    // rather than an empty list.
    if (cls.properties().empty()) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(cls.properties().size());
    for (const PropertyDecl& decl : cls.properties()) names.push_back(decl.name);
    return names;
}

std::optional<std::vector<std::string>> NSObjectProperty::getPropertyNameList(
    const PropertyObject& object) {
    return getPropertyNameList(object.propertyClass());
}

uint32_t NSObjectProperty::NSObjectPropertyType(std::string_view t) {
    // The first match wins. The scalar tests compare lowercased text, so "I" (unsigned 32-bit),
    // "F" and "D" also match, while "q" and "c" fall through to kPropertyTypeOther.
    if (isNSStringType(t)) return kPropertyTypeString;
    if (isNSDateType(t)) return kPropertyTypeDate;
    if (isNSNumberType(t)) return kPropertyTypeNumber;
    if (isNSDataType(t)) return kPropertyTypeData;
    if (isNumberIntType(t)) return kPropertyTypeNumberInt;
    if (isNumberFloatType(t)) return kPropertyTypeNumberFloat;
    if (isNumberDoubleType(t)) return kPropertyTypeNumberDouble;
    if (isNSXArrayType(t)) return kPropertyTypeArray;
    if (isNSXDictionaryType(t)) return kPropertyTypeDictionary;
    if (isIntType(t)) return kPropertyTypeInt;
    if (isFloatType(t)) return kPropertyTypeFloat;
    if (isDoubleType(t)) return kPropertyTypeDouble;
    return kPropertyTypeOther;
}

uint32_t NSObjectProperty::NSNumberType(const Value& number) {
    // For example, the integer 7 gives 5, 2^40 gives 3, 1.5 gives 6, and a non-number gives 3.
    if (number.isInt()) {
        int64_t v = number.longLongValue();
        // A number object made from a 32-bit integer; wider integers have another type text.
        if (v >= INT32_MIN && v <= INT32_MAX) return 5;
        return 3;
    }
    if (number.isDouble()) return 6;
    return 3;
}

bool NSObjectProperty::isIntType(std::string_view t) {
    return objectMappingLower(t) == "i";
}
bool NSObjectProperty::isFloatType(std::string_view t) {
    return objectMappingLower(t) == "f";
}
bool NSObjectProperty::isDoubleType(std::string_view t) {
    return objectMappingLower(t) == "d";
}
bool NSObjectProperty::isIntPointType(std::string_view t) {
    return objectMappingLower(t) == "^i";
}
bool NSObjectProperty::isFloatPointType(std::string_view t) {
    return objectMappingLower(t) == "^f";
}
bool NSObjectProperty::isDoublePointType(std::string_view t) {
    return objectMappingLower(t) == "^d";
}
bool NSObjectProperty::isGUIDType(const std::optional<std::string_view>& t) {
    return !t || t->find("_GUID") != std::string_view::npos;
}

Dictionary NSObjectProperty::objectPropertyToDictionaryKeyValue(const PropertyObject& object) {
    ConversionPath path;
    return objectPropertyToDictionaryKeyValue(object, path);
}

Array NSObjectProperty::_objectArrayToObjectKeyValue(const Array& array) {
    ConversionPath path;
    return _objectArrayToObjectKeyValue(array, path);
}

Value NSObjectProperty::nestedObjectToDictionary(const PropertyObject& object,
                                                 ConversionPath& path) {
    // Only an object already on the path, that is one being converted further out, becomes nil. An
    // object reached twice through separate branches is converted each time, since it is popped
    // once its own conversion ends.
    if (std::find(path.begin(), path.end(), &object) != path.end()) return Value();
    return Value(objectPropertyToDictionaryKeyValue(object, path));
}

Dictionary NSObjectProperty::objectPropertyToDictionaryKeyValue(const PropertyObject& object,
                                                                ConversionPath& path) {
    // The push here and the pop at the end bracket this object's conversion. Nested objects
    // reached from its properties therefore see it on the path.
    path.push_back(&object);
    Dictionary result;
    for (const PropertyDecl& decl : object.propertyClass().properties()) {
        bool isObject = false;
        std::string type = _getPropertyType(decl.attributes, &isObject);
        Value value = decl.get ? decl.get(object) : Value();
        if (isObject) {
            // Text, number, date, data and CGUID objects are stored as they are.
            if (isNSStringType(type) || isNSNumberType(type) || isNSDateType(type) ||
                isNSDataType(type) || isCGUIDype(type)) {
                result.set(decl.name, std::move(value));
            } else if (isNSXArrayType(type)) {
                const Array* array = value.array();
                // An array-typed property that does not hold an array is stored as nil.
                result.set(decl.name,
                           array ? Value(_objectArrayToObjectKeyValue(*array, path)) : Value());
            } else if (isNSXDictionaryType(type)) {
                result.set(decl.name, std::move(value));
            } else if (auto nested = value.objectAs<PropertyObject>()) {
                result.set(decl.name, nestedObjectToDictionary(*nested, path));
            } else {
                result.set(decl.name, std::move(value));
            }
        } else if (type.find("_GUID") != std::string::npos) {
            result.set(decl.name, std::move(value));
        } else if (type == "i" || type == "f" || type == "d") {
            result.set(decl.name, std::move(value));
        }
    }
    path.pop_back();
    return result;
}

Array NSObjectProperty::_objectArrayToObjectKeyValue(const Array& array, ConversionPath& path) {
    Array result;
    result.reserve(array.size());
    for (const Value& element : array) {
        // Arrays nested at any depth are converted element by element and share the same path.
        // Plain values are copied.
        if (const Array* nested = element.array()) {
            result.emplace_back(_objectArrayToObjectKeyValue(*nested, path));
        } else if (auto object = element.objectAs<PropertyObject>()) {
            result.push_back(nestedObjectToDictionary(*object, path));
        } else {
            result.push_back(element);
        }
    }
    return result;
}
