#pragma once
// Conversions between the JSON dictionaries of the REST variant and objects.
//
// Dictionary forms: a class takes part by registering, under its class name, its protocol
// form (the JSON dictionary its REST forms write and read) and/or a custom form. The data
// classes of the gateway that have dictionary forms are registered from the start.
//
// Property mapping: a registry of pair lists (JSON key -> property name, with the property's
// type code) kept under a registry key, and a bulk conversion of JSON rows into new objects
// of a mapped class (CObjectMapping.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CObjectMapping.h"
#include "CPropertyPair.h"
#include "Value.h"

class CTransformHTTPRESTObj {
public:
    CTransformHTTPRESTObj() = delete;

    using PairList = std::vector<std::shared_ptr<CObjTransformPropertyPair>>;
    using ToDictionary = std::function<Dictionary(const std::shared_ptr<Object>&)>;
    using FromDictionary = std::function<std::shared_ptr<Object>(const Dictionary&)>;
    using FillFromDictionary =
        std::function<void(const Dictionary&, const std::shared_ptr<Object>&)>;
    // Converts an array or dictionary value of a JSON row: (JSON key, type code, value).
    using ComplexType = std::function<Value(const std::string&, uint32_t, const Value&)>;

    // --- Dictionary forms, by class name (a later registration replaces an earlier one).
    static void registerProtocolForm(const std::string& className, ToDictionary toDictionary,
                                     FromDictionary fromDictionary);
    static void registerCustomForm(const std::string& className, ToDictionary toDictionary,
                                   FillFromDictionary fromDictionary);

    // JSONObj:transformToProtocolObj: a new object of the class from the dictionary, or nil.
    static Value JSONObjTransformToProtocolObj(const Dictionary& json,
                                               const std::string& className);
    // JSONObjFromProtocolObj: the protocol form of the object, or nothing.
    static std::optional<Dictionary> JSONObjFromProtocolObj(const Value& object);
    // JSONObj:transformToCustomObj: fills the object from the dictionary with its custom form.
    static void JSONObjTransformToCustomObj(const Dictionary& json, const Value& object);
    // JSONObjFromCustomObj: the custom form of the object, or nothing.
    static std::optional<Dictionary> JSONObjFromCustomObj(const Value& object);

    // --- Property mapping.
    // JSONObjs:transformToProtocolObj:accordingToColPropertyPair:complexType: one new object
    // of the class per row, in order; nothing for an empty array. For each pair, in order, a
    // property the class does not declare and a JSON null are passed over; the value is
    // converted by the pair's type code: dates from text ("yyyy-MM-dd HH:mm:ss", then with
    // milliseconds, then "yyyy-MM-dd", then "yyyy-MM-dd HH:mm"; an absent key gives the
    // epoch), CNumberInt / CNumberFloat / CNumberDouble from numbers, arrays and dictionaries
    // through the converter (nil without one), anything else as it is. An absent key reads
    // as nil: boxed numbers of 0, an emptied object property; a scalar property keeps its
    // value.
    static std::optional<Array> JSONObjsTransformToProtocolObj(const Array& rows,
                                                               const PropertyClass& cls,
                                                               const PairList& pairs,
                                                               const ComplexType& complexType = {});
    // Sets every pair's type code from the class's declared property type, then keeps the
    // list under the key (replacing an earlier one). The pairs are shared, not copied.
    static void registerTransformObjKey(const std::string& key, const PropertyClass& cls,
                                        const PairList& pairs);
    // The registered pairs of the key for these JSON keys, in the order given (keys without a
    // pair are passed over); every registered pair with no JSON keys.
    static PairList getTransformPropertyPair(const std::string& key,
                                             const std::vector<std::string>& JSONKeys);
};

// Preparation of dictionaries for JSON.
class NSJSONSerializationExtend {
public:
    NSJSONSerializationExtend() = delete;
    // A copy in which nested dictionaries are transformed too and GUID objects become their
    // lower-case 8-4-4-4-12 text; other values, arrays included, pass unchanged.
    static Dictionary dictionaryTransformToNSJSONBaseData(const Dictionary& dictionary);
    // The compact JSON bytes of the transformed copy; nothing when it cannot be written.
    static std::optional<Data> JSONData(const Dictionary& dictionary);
};
