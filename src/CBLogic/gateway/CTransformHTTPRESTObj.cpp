/*
 * Keeps one process-wide registry, built on first use and guarded by one mutex, that maps a class
 * name to up to four conversion functions and a registry key to a property-pair list. The gateway
 * data classes get their protocol conversions from whichever static conversions they declare, and
 * the register calls add or replace forms later. The single-object conversions look up the given
 * class name or the object's own, then call the matching function, giving nothing when the object
 * or function is missing. The bulk conversion builds one object per JSON row and sets properties
 * pair by pair, converting by each pair's type code.
 */
#include "CTransformHTTPRESTObj.h"

#include <map>
#include <mutex>

#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDictionaryObj.h"
#include "CFsfilesObj.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "CNumber.h"
#include "CRegisterObj.h"
#include "CRowObj.h"
#include "CUpdateSoftwareObj.h"
#include "Json.h"
#include "NSDateExtend.h"

namespace {

// The conversions of one class; any may be empty, and an empty one makes the matching lookup give
// nothing.
struct Forms {
    CTransformHTTPRESTObj::ToDictionary protocolTo;
    CTransformHTTPRESTObj::FromDictionary protocolFrom;
    CTransformHTTPRESTObj::ToDictionary customTo;
    CTransformHTTPRESTObj::FillFromDictionary customFrom;
};

// One form of a gateway data class, from whichever of its two static conversions it has.
template <class T>
void addProtocolForm(std::map<std::string, Forms>& forms, const std::string& name) {
    // operator[] creates the entry even when T declares neither conversion, so the name is then
    // present with empty functions.
    Forms& f = forms[name];
    // Checked at compile time: only a class whose static protocolObjToDictionary accepts a
    // shared_ptr<T> gets a protocolTo; for others it stays empty.
    if constexpr (requires(const std::shared_ptr<T>& o) { T::protocolObjToDictionary(o); }) {
        f.protocolTo = [](const std::shared_ptr<Object>& o) {
            // dynamic_pointer_cast yields a null pointer when the object is not actually a T, and
            // that null is passed on to the class's conversion.
            return T::protocolObjToDictionary(std::dynamic_pointer_cast<T>(o));
        };
    }
    if constexpr (requires(const Dictionary& d) { T::dictionaryObjToProtocolObj(d); }) {
        f.protocolFrom = [](const Dictionary& d) -> std::shared_ptr<Object> {
            return T::dictionaryObjToProtocolObj(d);
        };
    }
}

// The mutex covers both tables; `pairs` is searched linearly by key.
struct Registry {
    std::mutex mutex;
    std::map<std::string, Forms> forms;
    std::vector<std::pair<std::string, CTransformHTTPRESTObj::PairList>> pairs;

    // Runs once, inside the static in registry(), so these built-in forms exist before any
    // register call can replace them.
    Registry() {
        addProtocolForm<CDataSourceMessageInputObj>(forms, "CDataSourceMessageInputObj");
        addProtocolForm<CDataSourceMessageOutputObj>(forms, "CDataSourceMessageOutputObj");
        addProtocolForm<CDictionaryObj>(forms, "CDictionaryObj");
        addProtocolForm<CFsfilesObj>(forms, "CFsfilesObj");
        addProtocolForm<CMessageInstanceObj>(forms, "CMessageInstanceObj");
        addProtocolForm<CRegisterObj>(forms, "CRegisterObj");
        addProtocolForm<CRowObj>(forms, "CRowObj");
        addProtocolForm<CUpdateSoftwareObj>(forms, "CUpdateSoftwareObj");
    }
};

Registry& registry() {
    // A function-local static is initialised once and thread-safely, on the first call.
    static Registry r;
    return r;
}

// Returns a copy, so callers run the conversion after the lock is released; a conversion that
// itself looks up or registers forms cannot then deadlock on the non-recursive mutex. An unknown
// name gives all-empty forms.
Forms formsOf(const std::string& className) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.forms.find(className);
    return it == r.forms.end() ? Forms{} : it->second;
}

// Tried in this order; the first pattern that parses wins.
constexpr const char* kDatePatterns[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.SSS",
                                         "yyyy-MM-dd", "yyyy-MM-dd HH:mm"};

// A null pointer means the JSON key was absent and gives Date{0}; a text matching no pattern gives
// nil, which the caller treats as no value.
Value convertDate(const Value* value) {
    if (!value) return Value(Date{0});
    if (value->isDate()) return *value;
    const std::string text = value->stringValue();
    for (const char* pattern : kDatePatterns)
        if (auto date = NSDateExtend::formatNSStringDate(text, pattern)) return Value(*date);
    return Value();
}

}  // namespace

// Replaces both protocol functions together, so passing an empty one clears that direction; the
// custom forms are left alone.
void CTransformHTTPRESTObj::registerProtocolForm(const std::string& className,
                                                 ToDictionary toDictionary,
                                                 FromDictionary fromDictionary) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Forms& f = r.forms[className];
    f.protocolTo = std::move(toDictionary);
    f.protocolFrom = std::move(fromDictionary);
}

// Same as above for the custom pair; the protocol functions are left alone.
void CTransformHTTPRESTObj::registerCustomForm(const std::string& className,
                                               ToDictionary toDictionary,
                                               FillFromDictionary fromDictionary) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Forms& f = r.forms[className];
    f.customTo = std::move(toDictionary);
    f.customFrom = std::move(fromDictionary);
}

Value CTransformHTTPRESTObj::JSONObjTransformToProtocolObj(const Dictionary& json,
                                                           const std::string& className) {
    Forms f = formsOf(className);
    if (!f.protocolFrom) return Value();
    return Value(f.protocolFrom(json));
}

// Looked up by the object's own className(), not by any name a caller might pass.
std::optional<Dictionary> CTransformHTTPRESTObj::JSONObjFromProtocolObj(const Value& object) {
    auto o = object.object();
    if (!o) return std::nullopt;
    Forms f = formsOf(o->className());
    if (!f.protocolTo) return std::nullopt;
    return f.protocolTo(o);
}

// Fills the given object in place; a null object or a class without a custom fill does nothing,
// silently.
void CTransformHTTPRESTObj::JSONObjTransformToCustomObj(const Dictionary& json,
                                                        const Value& object) {
    auto o = object.object();
    if (!o) return;
    Forms f = formsOf(o->className());
    if (f.customFrom) f.customFrom(json, o);
}

std::optional<Dictionary> CTransformHTTPRESTObj::JSONObjFromCustomObj(const Value& object) {
    auto o = object.object();
    if (!o) return std::nullopt;
    Forms f = formsOf(o->className());
    if (!f.customTo) return std::nullopt;
    return f.customTo(o);
}

std::optional<Array> CTransformHTTPRESTObj::JSONObjsTransformToProtocolObj(
    const Array& rows, const PropertyClass& cls, const PairList& pairs,
    const ComplexType& complexType) {
    // Empty input gives nothing rather than an empty array.
    if (rows.empty()) return std::nullopt;
    Array objects;
    objects.reserve(rows.size());
    for (const Value& row : rows) {
        auto object = cls.newInstance();
        // Added before any check, so the result always holds one object per row; a row that is not
        // a dictionary, or an instance that is not a PropertyObject, leaves its object as newly
        // created.
        objects.emplace_back(object);
        auto* target = dynamic_cast<PropertyObject*>(object.get());
        const Dictionary* json = row.dictionary();
        if (!target || !json) continue;
        for (const auto& pair : pairs) {
            if (!pair || !cls.findProperty(pair->propertyName())) continue;
            const Value* value = json->find(pair->idKey());
            // An explicit JSON null is skipped, so the property keeps its value; only an absent
            // key goes on as nil.
            if (value && value->isNil()) continue;
            // An absent key converts like nil: boxed numbers of 0, no object.
            const Value& given = value ? *value : nilValue();
            Value converted;
            switch (pair->propertyType()) {
                case kPropertyTypeDate:
                    // Gets the raw pointer, not `given`, so an absent key yields the epoch rather
                    // than nil.
                    converted = convertDate(value);
                    break;
                case kPropertyTypeNumberInt:
                    converted = Value(std::make_shared<CNumberInt>(given.intValue()));
                    break;
                case kPropertyTypeNumberFloat:
                    converted = Value(std::make_shared<CNumberFloat>(given.floatValue()));
                    break;
                case kPropertyTypeNumberDouble:
                    converted = Value(std::make_shared<CNumberDouble>(given.doubleValue()));
                    break;
                case kPropertyTypeArray:
                case kPropertyTypeDictionary:
                    // Without a converter `converted` stays nil and is handled by the nil rule
                    // below.
                    if (complexType)
                        converted = complexType(pair->idKey(), pair->propertyType(), given);
                    break;
                default:
                    converted = given;
                    break;
            }
            // A scalar property cannot hold nothing: an absent value leaves it as it is. An
            // object property is emptied.
            if (converted.isNil()) {
                bool isObject = false;
                // The flag says whether the property holds an object: nil is then set, emptying
                // it; for a scalar the pair is skipped.
                NSObjectProperty::getPropertyType(cls, pair->propertyName(), &isObject);
                if (!isObject) continue;
            }
            target->setValueForKey(pair->propertyName(), converted);
        }
    }
    return objects;
}

void CTransformHTTPRESTObj::registerTransformObjKey(const std::string& key,
                                                    const PropertyClass& cls,
                                                    const PairList& pairs) {
    for (const auto& pair : pairs) {
        if (!pair) continue;
        // The type code is written into the shared pair objects, so any other list holding the
        // same pairs sees it too.
        pair->setPropertyType(NSObjectProperty::NSObjectPropertyType(
            NSObjectProperty::getPropertyType(cls, pair->propertyName())));
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // An existing key keeps its position and gets the new list; a new key is appended.
    for (auto& [name, list] : r.pairs) {
        if (name == key) {
            list = pairs;
            return;
        }
    }
    r.pairs.emplace_back(key, pairs);
}

CTransformHTTPRESTObj::PairList CTransformHTTPRESTObj::getTransformPropertyPair(
    const std::string& key, const std::vector<std::string>& JSONKeys) {
    PairList registered;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Copies the list under the lock so the filtering below runs unlocked.
        for (const auto& [name, list] : r.pairs)
            if (name == key) registered = list;
    }
    // No JSON keys asked for: every registered pair, in registration order.
    if (JSONKeys.empty()) return registered;
    PairList chosen;
    // The outer loop over JSON keys fixes the output order; `break` takes the first pair with that
    // idKey, so a JSON key given twice yields its pair twice.
    for (const auto& jsonKey : JSONKeys) {
        for (const auto& pair : registered) {
            if (pair && pair->idKey() == jsonKey) {
                chosen.push_back(pair);
                break;
            }
        }
    }
    return chosen;
}

// --- NSJSONSerializationExtend ---------------------------------------------------------------

Dictionary NSJSONSerializationExtend::dictionaryTransformToNSJSONBaseData(
    const Dictionary& dictionary) {
    Dictionary copy;
    for (const auto& [key, value] : dictionary) {
        // Only nested dictionaries are descended into; a GUID inside an array stays an object.
        if (const Dictionary* nested = value.dictionary()) {
            copy.set(key, dictionaryTransformToNSJSONBaseData(*nested));
        } else if (auto guid = value.objectAs<CGUID>()) {
            copy.set(key, guid->toLowString());
        } else {
            copy.set(key, value);
        }
    }
    return copy;
}

std::optional<Data> NSJSONSerializationExtend::JSONData(const Dictionary& dictionary) {
    // A failed write gives nothing; otherwise the text's bytes are copied into the result.
    auto text = writeJSON(Value(dictionaryTransformToNSJSONBaseData(dictionary)));
    if (!text) return std::nullopt;
    return Data(text->begin(), text->end());
}
