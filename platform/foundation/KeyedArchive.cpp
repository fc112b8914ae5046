/*
 * Converts a Value graph to a binary plist in the keyed-archiver layout and back. Writing goes
 * through KeyedArchiver::Impl::uidFor, which calls itself for nested values. Containers and Coding
 * objects reserve their "$objects" slot first and fill it afterwards. Strings, class descriptions
 * and objects are reused through maps keyed by text or pointer. Coding objects write their fields
 * through the public encoders into Impl::current. Reading indexes "$objects" by UID and decodes on
 * demand from the root, with a per-UID state and cache; registered factories, kept in a
 * mutex-guarded process-wide table, build the Coding objects whose initWithCoder reads through
 * Impl::current.
 */
#include "KeyedArchive.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

#include "FileManager.h"
#include "PlistInternal.h"

using plistinternal::PlistPtr;

namespace {

constexpr const char* kArchiverName = "NSKeyedArchiver";
constexpr uint64_t kArchiveVersion = 100000;

// Keys that begin with "$" would clash with the layout's own keys ("$class").
std::string escapedKey(const std::string& key) {
    // Reading escapes keys the same way in item(), so a user key "$class" is stored as "$$class"
    // and found again under the same given key; "$$x" becomes "$$$x", so escaped keys never
    // collide with unescaped ones.
    return (!key.empty() && key[0] == '$') ? "$" + key : key;
}

// The "$classes" chains for containers and dates, most derived first; each is a function-local
// static, built once and shared by every call.
const std::vector<std::string>& arrayClasses() {
    static const std::vector<std::string> names{"NSMutableArray", "NSArray", "NSObject"};
    return names;
}
const std::vector<std::string>& dictionaryClasses() {
    static const std::vector<std::string> names{"NSMutableDictionary", "NSDictionary", "NSObject"};
    return names;
}
const std::vector<std::string>& dateClasses() {
    static const std::vector<std::string> names{"NSDate", "NSObject"};
    return names;
}

// Maps class names to factories for the whole process; the mutex covers registerClass and lookups
// from any thread.
struct Registry {
    std::mutex lock;
    std::map<std::string, std::function<std::shared_ptr<Coding>()>> factories;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Returns a copy of the factory so it runs after the lock is released; nullptr when the name was
// never registered or was removed.
std::function<std::shared_ptr<Coding>()> factoryFor(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.factories.find(name);
    return it == r.factories.end() ? nullptr : it->second;
}

// Null for a missing node or one that is not a dictionary, so lookups chain without checks between
// them, as in dictItem(dictItem(top, "$top"), "root").
plist_t dictItem(plist_t dict, const char* key) {
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
    return plist_dict_get_item(dict, key);
}

// False for a missing node or any other node type, leaving uid unset.
bool uidOf(plist_t node, uint64_t& uid) {
    if (!node || plist_get_node_type(node) != PLIST_UID) return false;
    plist_get_uid_val(node, &uid);
    return true;
}

}  // namespace

// --- Writing ----------------------------------------------------------------------------

struct KeyedArchiver::Impl {
    KeyedArchiver* owner = nullptr;
    // Owns the entries; a slot is empty from reserve() until nested() finishes filling it.
    std::vector<PlistPtr> objects;  // index = UID
    // Pointer identity of encoded objects, so an object reached twice, or from inside itself,
    // keeps its first UID.
    std::unordered_map<const Object*, uint64_t> objectUids;
    // Equal strings share one entry, whether encoded as values or as dictionary keys.
    std::unordered_map<std::string, uint64_t> stringUids;
    // Keyed by the most derived class name only.
    std::unordered_map<std::string, uint64_t> classUids;
    plist_t current = nullptr;  // the dictionary of the object being encoded
    int depth = 0;
    // Once set, uidFor returns 0 at once and archivedData discards the whole result.
    bool failed = false;

    // Appends a finished entry; its index is its UID. The first add, of "$null" in archivedData,
    // makes UID 0.
    uint64_t add(plist_t node) {
        objects.emplace_back(node);
        return objects.size() - 1;
    }

    // Appends an empty slot to fill later, so a container gets a smaller UID than everything it
    // contains.
    uint64_t reserve() {
        objects.emplace_back();
        return objects.size() - 1;
    }

    // Adds a class description once per archive: the first call for a name adds { "$classes",
    // "$classname" }, and later calls return that UID. An empty list gives 0, the nil entry.
    uint64_t classUid(const std::vector<std::string>& names) {
        if (names.empty()) return 0;
        if (auto it = classUids.find(names.front()); it != classUids.end()) return it->second;
        plist_t cls = plist_new_dict();
        plist_t list = plist_new_array();
        for (const auto& n : names) plist_array_append_item(list, plist_new_string(n.c_str()));
        plist_dict_set_item(cls, "$classes", list);
        plist_dict_set_item(cls, "$classname", plist_new_string(names.front().c_str()));
        uint64_t uid = add(cls);
        classUids.emplace(names.front(), uid);
        return uid;
    }

    // Encodes one value and returns its UID. Scalars get a new entry each time; strings and Coding
    // objects are reused by text or identity.
    uint64_t uidFor(const Value& value) {
        if (failed) return 0;
        switch (value.type()) {
            case Value::Type::Nil:
                return 0;
            case Value::Type::String: {
                const std::string& s = *value.string();
                if (auto it = stringUids.find(s); it != stringUids.end()) return it->second;
                uint64_t uid = add(plist_new_string(s.c_str()));
                stringUids.emplace(s, uid);
                return uid;
            }
            case Value::Type::Bool:
            case Value::Type::Int:
            case Value::Type::Double:
            case Value::Type::Data:
                return add(plistinternal::toNode(value));
            // Stored relative to the reference date by subtracting
            // plistinternal::kReferenceDateOffset; decodeDictionary adds it back.
            case Value::Type::Date: {
                plist_t d = plist_new_dict();
                plist_dict_set_item(
                    d, "NS.time",
                    plist_new_real(value.date()->seconds - plistinternal::kReferenceDateOffset));
                // The date takes its UID before its class description, so in a fresh archive a
                // first date is entry 1 and its class entry 2.
                uint64_t uid = add(d);
                plist_dict_set_item(d, "$class", plist_new_uid(classUid(dateClasses())));
                return uid;
            }
            case Value::Type::Array:
                // Element UIDs are appended in array order; each element's own entries follow this
                // array's reserved slot.
                return nested([&](plist_t d) {
                    plist_t list = plist_new_array();
                    plist_dict_set_item(d, "NS.objects", list);
                    for (const Value& v : *value.array())
                        plist_array_append_item(list, plist_new_uid(uidFor(v)));
                    plist_dict_set_item(d, "$class", plist_new_uid(classUid(arrayClasses())));
                });
            case Value::Type::Dictionary:
                return nested([&](plist_t d) {
                    plist_t keys = plist_new_array();
                    plist_t objs = plist_new_array();
                    plist_dict_set_item(d, "NS.keys", keys);
                    plist_dict_set_item(d, "NS.objects", objs);
                    for (const auto& [k, v] : *value.dictionary()) {
                        // Keys are encoded as string values, so a key equal to an encoded string
                        // shares its entry.
                        plist_array_append_item(keys, plist_new_uid(uidFor(Value(k))));
                        plist_array_append_item(objs, plist_new_uid(uidFor(v)));
                    }
                    plist_dict_set_item(d, "$class", plist_new_uid(classUid(dictionaryClasses())));
                });
            case Value::Type::Object: {
                auto object = value.object();
                auto coding = std::dynamic_pointer_cast<const Coding>(object);
                if (!coding) return 0;  // not archivable: stored as nil
                if (auto it = objectUids.find(object.get()); it != objectUids.end())
                    return it->second;
                // The UID is known before the fields are encoded, so that an object reached
                // again from inside itself refers back to this entry.
                return nested(
                    [&](plist_t d) {
                        // encodeWithCoder of a nested object points the encoders at that object's
                        // dictionary; restoring afterwards makes the outer object's remaining
                        // calls land in its own dictionary.
                        plist_t saved = current;
                        current = d;
                        coding->encodeWithCoder(*owner);
                        current = saved;
                        plist_dict_set_item(d, "$class",
                                            plist_new_uid(classUid(coding->archiveClassNames())));
                    },
                    object.get());
            }
        }
        return 0;
    }

    // Encodes a value that is a dictionary in "$objects" and may refer to further entries:
    // its slot is taken first, filled once `fill` has encoded what it refers to.
    template <class Fill>
    uint64_t nested(Fill fill, const Object* identity = nullptr) {
        // Checked before reserving, so a value that is too deep leaves no empty slot; failed then
        // stops all further encoding.
        if (depth >= plistinternal::kMaxDepth) {
            failed = true;
            return 0;
        }
        uint64_t uid = reserve();
        // Registered before fill, so a reference back to this object resolves to uid instead of
        // recursing.
        if (identity) objectUids.emplace(identity, uid);
        PlistPtr dict(plist_new_dict());
        ++depth;
        fill(static_cast<plist_t>(dict.get()));
        --depth;
        // While fill runs, dict owns the dictionary; if fill throws, it is freed and the slot
        // stays empty.
        objects[uid] = std::move(dict);
        return uid;
    }

    // Takes ownership of node: it goes into the current dictionary, or is freed when no object is
    // being encoded.
    void set(const std::string& key, plist_t node) {
        if (!current) {
            plist_free(node);
            return;
        }
        plist_dict_set_item(current, escapedKey(key).c_str(), node);
    }
};

// The back pointer lets Impl hand the public archiver to encodeWithCoder.
KeyedArchiver::KeyedArchiver() : m_impl(std::make_unique<Impl>()) {
    m_impl->owner = this;
}
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeObject(const Value& object, const std::string& key) {
    if (!m_impl->current) return;
    // The current dictionary stays valid: it is owned by the caller of encodeWithCoder.
    plist_t target = m_impl->current;
    uint64_t uid = m_impl->uidFor(object);
    plist_dict_set_item(target, escapedKey(key).c_str(), plist_new_uid(uid));
}

void KeyedArchiver::encodeInt32(int32_t value, const std::string& key) {
    // Sign-extended and stored unsigned: -1 becomes 0xFFFFFFFFFFFFFFFF, which decodeInt32 narrows
    // back to -1.
    m_impl->set(key, plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

void KeyedArchiver::encodeBool(bool value, const std::string& key) {
    m_impl->set(key, plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeDouble(double value, const std::string& key) {
    m_impl->set(key, plist_new_real(value));
}

void KeyedArchiver::encodeBytes(const uint8_t* bytes, size_t length, const std::string& key) {
    // A null pointer is written as empty data, whatever length was passed.
    if (!bytes) length = 0;
    m_impl->set(key, plist_new_data(reinterpret_cast<const char*>(bytes), length));
}

// Uses a private archiver. "$null" is added first so that UID 0, which every nil refers to, is
// that entry.
Data KeyedArchiver::archivedData(const Value& root) {
    KeyedArchiver archiver;
    Impl& impl = *archiver.m_impl;
    impl.add(plist_new_string("$null"));
    uint64_t rootUid;
    try {
        rootUid = impl.uidFor(root);
    } catch (const std::exception&) {
        return {};
    }
    if (impl.failed) return {};

    PlistPtr top(plist_new_dict());
    plist_t t = static_cast<plist_t>(top.get());
    plist_dict_set_item(t, "$version", plist_new_uint(kArchiveVersion));
    plist_dict_set_item(t, "$archiver", plist_new_string(kArchiverName));
    plist_t topDict = plist_new_dict();
    plist_dict_set_item(topDict, "root", plist_new_uid(rootUid));
    plist_dict_set_item(t, "$top", topDict);
    plist_t list = plist_new_array();
    plist_dict_set_item(t, "$objects", list);
    for (auto& node : impl.objects) {
        // An empty slot means a reserved entry was never filled, and no archive is produced.
        // Released entries are owned by the array, so top frees them all.
        if (!node) return {};
        plist_array_append_item(list, static_cast<plist_t>(node.release()));
    }
    return plistinternal::toBinary(t);
}

bool KeyedArchiver::archiveRootObject(const Value& root, const std::string& path) {
    Data data = archivedData(root);
    // Empty data is never written, so a failed encoding leaves any existing file untouched.
    return !data.empty() && FileManager::writeFile(data, path, true);
}

// --- Reading ----------------------------------------------------------------------------

struct KeyedUnarchiver::Impl {
    KeyedUnarchiver* owner = nullptr;
    // Owns the parsed plist; nodes and current point into it, so it must live until decoding ends.
    PlistPtr root;
    std::vector<plist_t> nodes;  // the entries of "$objects", index = UID
    // Decoding marks the entries on the path being decoded; finding one again is how a cycle is
    // detected.
    enum : uint8_t { Unseen, Decoding, Decoded };
    std::vector<uint8_t> state;
    // Decoded values by UID, so an entry referenced several times is decoded once and then shared.
    std::vector<Value> cache;
    plist_t current = nullptr;  // the dictionary of the object being decoded
    int depth = 0;
    // Set by fail(); after that, every valueFor returns nil and decodeRoot returns nil for the
    // whole archive.
    bool failed = false;

    Value fail() {
        failed = true;
        return {};
    }

    // Out of range fails the read, 0 is nil, and a decoded entry comes from the cache. Example: if
    // object A's field refers to A, the inner lookup finds A marked Decoding and the archive reads
    // as nil.
    Value valueFor(uint64_t uid) {
        if (failed) return {};
        if (uid >= nodes.size()) return fail();
        if (uid == 0) return {};
        if (state[uid] == Decoded) return cache[uid];
        if (state[uid] == Decoding) return fail();  // a cycle
        if (depth >= plistinternal::kMaxDepth) return fail();
        state[uid] = Decoding;
        ++depth;
        Value value = decode(nodes[uid]);
        --depth;
        state[uid] = Decoded;
        cache[uid] = value;
        return value;
    }

    // The values that a list of UIDs refers to; false on a non-UID element.
    bool values(plist_t list, Array& out) {
        // Appends to out as it goes, so on failure out holds a prefix; a nested failure (failed)
        // also makes it return false.
        if (!list || plist_get_node_type(list) != PLIST_ARRAY) return false;
        uint32_t n = plist_array_get_size(list);
        plist_array_iter it = nullptr;
        plist_array_new_iter(list, &it);
        bool ok = true;
        for (uint32_t i = 0; i < n && ok && !failed; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(list, it, &item);
            uint64_t uid;
            if (!uidOf(item, uid)) {
                ok = false;
                break;
            }
            out.push_back(valueFor(uid));
        }
        // The iterator from plist_array_new_iter is freed on every way out of the loop.
        std::free(it);
        return ok && !failed;
    }

    // Plain plist values stand for themselves, and a dictionary is an archived container or
    // object; any other node type fails the read.
    Value decode(plist_t node) {
        switch (plist_get_node_type(node)) {
            case PLIST_STRING:
            case PLIST_BOOLEAN:
            case PLIST_UINT:
            case PLIST_REAL:
            case PLIST_DATA:
            case PLIST_DATE: {
                auto v = plistinternal::toValue(node);
                return v ? std::move(*v) : fail();
            }
            case PLIST_DICT:
                return decodeDictionary(node);
            default:
                return fail();
        }
    }

    // Looks up the "$class" description and branches on "$classname": the built-in forms are
    // decoded here, and any other name goes to a registered factory.
    Value decodeDictionary(plist_t node) {
        uint64_t classIndex;
        if (!uidOf(dictItem(node, "$class"), classIndex) || classIndex >= nodes.size())
            return fail();
        plist_t name = dictItem(nodes[classIndex], "$classname");
        if (!name || plist_get_node_type(name) != PLIST_STRING) return fail();
        uint64_t length = 0;
        const char* chars = plist_get_string_ptr(name, &length);
        // Built from pointer and length; a null pointer gives an empty name.
        std::string className(chars ? chars : "", chars ? length : 0);

        if (className == "NSArray" || className == "NSMutableArray") {
            Array out;
            if (!values(dictItem(node, "NS.objects"), out)) return fail();
            return Value(std::move(out));
        }
        if (className == "NSDictionary" || className == "NSMutableDictionary") {
            Array keys, objects;
            // Both lists must decode and have the same length; keys pair with objects by index.
            if (!values(dictItem(node, "NS.keys"), keys) ||
                !values(dictItem(node, "NS.objects"), objects) || keys.size() != objects.size())
                return fail();
            Dictionary out;
            for (size_t i = 0; i < keys.size(); ++i) {
                // Any key that is not a string fails the whole read.
                if (!keys[i].isString()) return fail();
                out.set(*keys[i].string(), std::move(objects[i]));
            }
            return Value(std::move(out));
        }
        if (className == "NSString" || className == "NSMutableString") {
            plist_t s = dictItem(node, "NS.string");
            if (!s || plist_get_node_type(s) != PLIST_STRING) return fail();
            return decode(s);
        }
        if (className == "NSData" || className == "NSMutableData") {
            plist_t d = dictItem(node, "NS.data");
            if (!d || plist_get_node_type(d) != PLIST_DATA) return fail();
            return decode(d);
        }
        if (className == "NSDate") {
            plist_t t = dictItem(node, "NS.time");
            if (!t) return fail();
            auto v = plistinternal::toValue(t);
            if (!v || !(v->isDouble() || v->isInt())) return fail();
            // Integers are accepted as well as reals; an NS.time of 0 reads back as the reference
            // date itself.
            return Value(Date{v->doubleValue() + plistinternal::kReferenceDateOffset});
        }
        if (className == "NSNull") return {};

        auto factory = factoryFor(className);
        if (!factory) return {};  // an unknown class: nothing for this object only
        std::shared_ptr<Coding> object = factory();
        // A factory that returns null also yields nil without failing the read.
        if (!object) return {};
        // initWithCoder may call decodeObject, which points current at nested dictionaries, so the
        // outer one is saved and restored.
        plist_t saved = current;
        current = node;
        object->initWithCoder(*owner);
        current = saved;
        return Value(std::move(object));
    }

    // Applies the same "$" escaping as the archiver; returns null outside initWithCoder.
    plist_t item(const std::string& key) const {
        return current ? plist_dict_get_item(current, escapedKey(key).c_str()) : nullptr;
    }

    // Checks the frame: a top dictionary, "$archiver" equal to kArchiverName, an "$objects" array
    // and a UID at "$top"/"root". Any mismatch gives nil; otherwise it indexes the entries and
    // decodes from the root.
    Value decodeRoot(const Data& data) {
        root = plistinternal::parseBytes(data.data(), data.size());
        plist_t top = static_cast<plist_t>(root.get());
        if (!top || plist_get_node_type(top) != PLIST_DICT) return {};
        plist_t archiver = dictItem(top, "$archiver");
        if (!archiver || plist_get_node_type(archiver) != PLIST_STRING ||
            plist_string_val_compare(archiver, kArchiverName) != 0)
            return {};
        plist_t objects = dictItem(top, "$objects");
        uint64_t rootUid;
        if (!objects || plist_get_node_type(objects) != PLIST_ARRAY ||
            !uidOf(dictItem(dictItem(top, "$top"), "root"), rootUid))
            return {};
        uint32_t n = plist_array_get_size(objects);
        nodes.reserve(n);
        plist_array_iter it = nullptr;
        plist_array_new_iter(objects, &it);
        for (uint32_t i = 0; i < n; ++i) {
            plist_t node = nullptr;
            plist_array_next_item(objects, it, &node);
            // Stopping early leaves nodes shorter than n, which the check below rejects.
            if (!node) break;
            nodes.push_back(node);
        }
        std::free(it);
        if (nodes.size() != n) return {};
        // state and cache are sized to nodes, so valueFor's range check covers both.
        state.assign(n, Unseen);
        cache.assign(n, Value());
        Value value = valueFor(rootUid);
        // A failure anywhere in the graph, even deep inside, discards the whole result.
        return failed ? Value() : value;
    }
};

KeyedUnarchiver::KeyedUnarchiver() : m_impl(std::make_unique<Impl>()) {
    m_impl->owner = this;
}
KeyedUnarchiver::~KeyedUnarchiver() = default;

Value KeyedUnarchiver::decodeObject(const std::string& key) {
    uint64_t uid;
    // A missing key or a non-UID value gives nil without failing the read.
    if (!uidOf(m_impl->item(key), uid)) return {};
    return m_impl->valueFor(uid);
}

int32_t KeyedUnarchiver::decodeInt32(const std::string& key) {
    plist_t node = m_impl->item(key);
    if (!node) return 0;
    switch (plist_get_node_type(node)) {
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // Keeps the low 32 bits, undoing encodeInt32's sign extension: 0xFFFFFFFFFFFFFFFF
            // gives -1, and larger values wrap.
            return static_cast<int32_t>(static_cast<uint32_t>(u));
        }
        case PLIST_BOOLEAN:
            return plist_bool_val_is_true(node) ? 1 : 0;
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            // Reals are clamped: NaN gives 0, 3e9 gives INT32_MAX, -3e9 gives INT32_MIN; the rest
            // truncate toward zero, so 2.9 gives 2.
            if (std::isnan(d)) return 0;
            if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
            if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
            return static_cast<int32_t>(d);
        }
        default:
            return 0;
    }
}

bool KeyedUnarchiver::decodeBool(const std::string& key) {
    plist_t node = m_impl->item(key);
    if (!node) return false;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN:
            return plist_bool_val_is_true(node) != 0;
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return u != 0;
        }
        default:
            return false;
    }
}

double KeyedUnarchiver::decodeDouble(const std::string& key) {
    plist_t node = m_impl->item(key);
    if (!node) return 0;
    switch (plist_get_node_type(node)) {
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return d;
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // Read as signed, so a stored -1 comes back as -1.0 rather than about 1.8e19.
            return static_cast<double>(static_cast<int64_t>(u));
        }
        default:
            return 0;
    }
}

Data KeyedUnarchiver::decodeBytes(const std::string& key) {
    plist_t node = m_impl->item(key);
    if (!node || plist_get_node_type(node) != PLIST_DATA) return {};
    uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(node, &length);
    if (!bytes) return {};
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes);
    // Copies the bytes, so the result does not depend on how long the archive lives.
    return Data(b, b + length);
}

bool KeyedUnarchiver::containsValue(const std::string& key) const {
    // True for a value of any type, even one that would decode as nil or 0.
    return m_impl->item(key) != nullptr;
}

void KeyedUnarchiver::registerClass(std::string className,
                                    std::function<std::shared_ptr<Coding>()> factory) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // A null factory removes the name, after which instances of that class read as nil.
    if (factory)
        r.factories[std::move(className)] = std::move(factory);
    else
        r.factories.erase(className);
}

Value KeyedUnarchiver::unarchiveObjectWithData(const Data& data) {
    KeyedUnarchiver unarchiver;
    // Exceptions from parsing or decoding, including ones from initWithCoder, give nil.
    try {
        return unarchiver.m_impl->decodeRoot(data);
    } catch (const std::exception&) {
        return {};
    }
}

Value KeyedUnarchiver::unarchiveObjectWithFile(const std::string& path) {
    auto data = FileManager::readFile(path);
    if (!data) return {};
    return unarchiveObjectWithData(*data);
}
