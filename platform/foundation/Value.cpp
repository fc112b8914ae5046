/*
 * Implements Value's conversions, text forms and equality, and Dictionary as an insertion-ordered
 * vector of key/value entries with unique keys. Lookups scan the entries until their count reaches
 * kIndexThreshold; from then on a hash map of string_views into the entries' keys gives each key's
 * position. Every change that moves or renumbers entries rebuilds that map, and copies build their
 * own. Numeric getters convert among Bool, Int, Double and String kinds, clamping doubles and
 * parsing text through the NumberText helpers.
 */
#include "Value.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "NumberText.h"

// Class name and this object's address; snprintf cuts the text at 63 characters if the class name
// is long.
std::string Object::description() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "<%s: %p>", className().c_str(), static_cast<const void*>(this));
    return buf;
}

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}

// With a map, one hash lookup; otherwise a linear scan comparing keys. -1 means absent.
long Dictionary::indexOf(std::string_view key) const {
    if (m_index) {
        auto it = m_index->find(key);
        return it == m_index->end() ? -1 : static_cast<long>(it->second);
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == key) return static_cast<long>(i);
    return -1;
}

// Small dictionaries drop the map, so indexOf scans instead.
void Dictionary::rebuildIndex() {
    if (m_entries.size() < kIndexThreshold) {
        m_index.reset();
        return;
    }
    // The views point into the entries' own strings; a fresh map after every change
    // that may move them (copies share nothing because copying rebuilds, see below).
    auto index = std::make_shared<std::unordered_map<std::string_view, size_t>>();
    index->reserve(m_entries.size() * 2);
    for (size_t i = 0; i < m_entries.size(); ++i) index->emplace(m_entries[i].first, i);
    m_index = std::move(index);
}

// The copied entries are new strings, so a map is built for them; sharing the source's map would
// leave views into the source's keys.
Dictionary::Dictionary(const Dictionary& other) : m_entries(other.m_entries) { rebuildIndex(); }

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        m_entries = other.m_entries;
        rebuildIndex();
    }
    return *this;
}

const Value* Dictionary::find(std::string_view key) const {
    long i = indexOf(key);
    return i < 0 ? nullptr : &m_entries[static_cast<size_t>(i)].second;
}

Value* Dictionary::find(std::string_view key) {
    long i = indexOf(key);
    return i < 0 ? nullptr : &m_entries[static_cast<size_t>(i)].second;
}

const Value& Dictionary::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : nilValue();
}

// Replacing an existing key keeps its position, which keeps keys unique and insertion order
// intact.
void Dictionary::set(std::string key, Value value) {
    if (Value* v = find(key)) {
        *v = std::move(value);
        return;
    }
    // Read before emplace_back: equal size and capacity means the append reallocates.
    const bool grows = m_entries.size() == m_entries.capacity();
    m_entries.emplace_back(std::move(key), std::move(value));
    if (m_entries.size() < kIndexThreshold) return;
    if (grows || !m_index) {
        // The vector moved its strings (short strings live inside the entry): index anew.
        rebuildIndex();
    } else {
        // No reallocation happened, so the existing views stay valid and only the new key needs
        // adding.
        m_index->emplace(m_entries.back().first, m_entries.size() - 1);
    }
}

// Erasing shifts every later entry down one place, so the stored positions go stale and the map is
// rebuilt, or dropped below the threshold.
bool Dictionary::remove(std::string_view key) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            m_entries.erase(it);
            rebuildIndex();
            return true;
        }
    }
    return false;
}

void Dictionary::clear() {
    m_entries.clear();
    m_index.reset();
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries) out.push_back(e.first);
    return out;
}

bool operator==(const Dictionary& a, const Dictionary& b) {
    // Equal when both hold the same keys with equal values, whatever the order.
    if (a.size() != b.size()) return false;
    // Sizes match and keys are unique, so finding each of a's keys in b shows both hold the same
    // key set.
    for (const auto& e : a.m_entries) {
        const Value* other = b.find(e.first);
        if (!other || !(*other == e.second)) return false;
    }
    return true;
}

const Value& nilValue() {
    // A function-local static, so the reference get returns for a missing key stays valid for the
    // program's life.
    static const Value nil;
    return nil;
}

std::shared_ptr<Object> Value::object() const {
    if (auto p = std::get_if<std::shared_ptr<::Object>>(&m_v)) return *p;
    return nullptr;
}

namespace {

// NaN reads as 0, values at or beyond the int32 range clamp to its ends, and the cast truncates
// toward zero: 3.9 gives 3, -3.9 gives -3, 1e10 gives 2147483647.
int32_t saturateInt32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

// 9223372036854775807.0 rounds to 2^63, so every double at or above 2^63 clamps.
int64_t saturateInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

}  // namespace

int32_t Value::intValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(m_v) ? 1 : 0;
        // A 64-bit integer keeps its low 32 bits, as a number object's int value does.
        case Type::Int: return static_cast<int32_t>(std::get<int64_t>(m_v));
        case Type::Double: return saturateInt32(std::get<double>(m_v));
        case Type::String: return textIntValue(std::get<std::string>(m_v));
        default: return 0;
    }
}

int64_t Value::longLongValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(m_v) ? 1 : 0;
        case Type::Int: return std::get<int64_t>(m_v);
        case Type::Double: return saturateInt64(std::get<double>(m_v));
        case Type::String: return textLongLongValue(std::get<std::string>(m_v));
        default: return 0;
    }
}

double Value::doubleValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(m_v) ? 1 : 0;
        case Type::Int: return static_cast<double>(std::get<int64_t>(m_v));
        case Type::Double: return std::get<double>(m_v);
        case Type::String: return textDoubleValue(std::get<std::string>(m_v));
        default: return 0;
    }
}

// Text goes through textFloatValue rather than through doubleValue.
float Value::floatValue() const {
    if (isString()) return textFloatValue(*string());
    return static_cast<float>(doubleValue());
}

bool Value::boolValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(m_v);
        case Type::Int: return std::get<int64_t>(m_v) != 0;
        case Type::Double: return std::get<double>(m_v) != 0;
        case Type::String: return textBoolValue(std::get<std::string>(m_v));
        default: return false;
    }
}

int64_t Value::integerValue() const { return longLongValue(); }

std::string Value::stringValue() const {
    switch (type()) {
        case Type::Bool: return std::get<bool>(m_v) ? "1" : "0";
        case Type::Int: return std::to_string(std::get<int64_t>(m_v));
        case Type::Double: {
            double d = std::get<double>(m_v);
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", d);
            // Prefer the shortest text that reads back to the same double, without an exponent
            // unless the full form needs one ("70", never "7e+01", which number readers of
            // form texts take for 7).
            const bool fullHasExponent = std::strchr(buf, 'e') != nullptr;
            // For 0.1, %.17g gives 0.10000000000000001, but precision 1 gives 0.1, which reads
            // back equal; for 70, precision 1 gives 7e+01, skipped, and precision 2 gives 70.
            for (int precision = 1; precision <= 17; ++precision) {
                char shorter[40];
                std::snprintf(shorter, sizeof shorter, "%.*g", precision, d);
                if (!fullHasExponent && std::strchr(shorter, 'e') != nullptr) continue;
                if (std::strtod(shorter, nullptr) == d) return shorter;
            }
            // Reached for NaN, which never equals its read-back value, so %.17g's text is
            // returned.
            return buf;
        }
        case Type::String: return std::get<std::string>(m_v);
        default: return {};
    }
}

std::string Value::description() const {
    switch (type()) {
        case Type::Nil: return "nil";
        case Type::Bool: return std::get<bool>(m_v) ? "YES" : "NO";
        case Type::Int:
        case Type::Double: return stringValue();
        case Type::String: return "\"" + std::get<std::string>(m_v) + "\"";
        // Only the count shows, e.g. "<5 bytes>".
        case Type::Data: return "<" + std::to_string(data()->size()) + " bytes>";
        case Type::Date: {
            char buf[40];
            // Seconds to three decimals: 1.5 gives "@1.500".
            std::snprintf(buf, sizeof buf, "@%.3f", date()->seconds);
            return buf;
        }
        case Type::Array: {
            std::string out = "(";
            bool first = true;
            for (const auto& v : *array()) {
                if (!first) out += ", ";
                first = false;
                out += v.description();
            }
            return out + ")";
        }
        case Type::Dictionary: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : *dictionary()) {
                if (!first) out += "; ";
                first = false;
                out += k + " = " + v.description();
            }
            return out + "}";
        }
        case Type::Object: return object()->description();
    }
    return {};
}

bool operator==(const Value& a, const Value& b) {
    // Numbers compare by value across integer, double and boolean, as number objects do.
    if (a.isNumber() && b.isNumber()) {
        // A double on either side compares as doubles, so Int 1 equals Double 1.0; otherwise as
        // 64-bit integers, so YES equals Int 1.
        if (a.isDouble() || b.isDouble()) return a.doubleValue() == b.doubleValue();
        return a.longLongValue() == b.longLongValue();
    }
    if (a.type() != b.type()) return false;
    if (a.isObject()) {
        auto x = a.object(), y = b.object();
        // Equal when both are the same object or isEqual says they match.
        return x == y || x->isEqual(*y);
    }
    return a.m_v == b.m_v;
}
