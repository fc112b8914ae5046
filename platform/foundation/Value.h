#pragma once
// Dynamic values: what the system's code passes where any object may stand
// (nil, booleans, numbers, texts, bytes, dates, arrays, dictionaries, objects).

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

class Value;

// Raw bytes.
using Data = std::vector<uint8_t>;

// A point in time: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double seconds = 0;
    friend auto operator<=>(const Date&, const Date&) = default;
    friend bool operator==(const Date&, const Date&) = default;
};

using Array = std::vector<Value>;

// A read past the end of a buffer, or an index outside a container. Readers throw
// it; the boundary that handles untrusted bytes catches it.
class RangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Base of every reference object that can sit inside a Value (archivable objects,
// errors, the system's own data objects).
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The class name used in descriptions and keyed archives.
    virtual std::string className() const { return "NSObject"; }
    // Identity unless a class says otherwise.
    virtual bool isEqual(const Object& other) const { return this == &other; }
    virtual std::string description() const;
};

// A dictionary with text keys that enumerates in insertion order.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    Dictionary() = default;
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(Dictionary&&) noexcept = default;
    Dictionary(std::initializer_list<Entry> entries);

    size_t size() const;
    bool empty() const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // The value for a key, or nullptr.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // The value for a key, or nil.
    const Value& get(std::string_view key) const;
    const Value& operator[](std::string_view key) const { return get(key); }

    // Replaces the value of a present key in place, or appends the pair.
    void set(std::string key, Value value);
    // Removes a key; answers whether it was present.
    bool remove(std::string_view key);
    void clear();

    std::vector<std::string> keys() const;
    const std::vector<Entry>& entries() const { return m_entries; }

    // Values may be changed through these iterators; keys may not.
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    friend bool operator==(const Dictionary& a, const Dictionary& b);

private:
    // Large dictionaries (parsed JSON, property lists) also keep a key index, so that
    // building them is not quadratic. Maintained by every mutation, never by a lookup,
    // so that concurrent readers of a shared dictionary do not race.
    static constexpr size_t kIndexThreshold = 32;
    void rebuildIndex();
    long indexOf(std::string_view key) const;

    std::vector<Entry> m_entries;
    std::shared_ptr<std::unordered_map<std::string_view, size_t>> m_index;
};

class Value {
public:
    enum class Type { Nil, Bool, Int, Double, String, Data, Date, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    template <typename T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T i) : m_v(static_cast<int64_t>(i)) {}
    Value(double d) : m_v(d) {}
    Value(float f) : m_v(static_cast<double>(f)) {}
    Value(const char* s) : m_v(std::string(s ? s : "")) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(std::string_view s) : m_v(std::string(s)) {}
    Value(::Data d) : m_v(std::move(d)) {}
    Value(::Date d) : m_v(d) {}
    Value(::Array a) : m_v(std::move(a)) {}
    Value(::Dictionary d) : m_v(std::move(d)) {}
    template <typename T, std::enable_if_t<std::is_base_of_v<::Object, T>, int> = 0>
    Value(std::shared_ptr<T> o) {
        if (o) m_v = std::shared_ptr<::Object>(std::move(o));
    }

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNil() const { return type() == Type::Nil; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    // A number object: boolean, integer or double.
    bool isNumber() const { return isBool() || isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Typed access: nullptr when the value holds another kind.
    const std::string* string() const { return std::get_if<std::string>(&m_v); }
    const ::Data* data() const { return std::get_if<::Data>(&m_v); }
    const ::Date* date() const { return std::get_if<::Date>(&m_v); }
    const ::Array* array() const { return std::get_if<::Array>(&m_v); }
    ::Array* array() { return std::get_if<::Array>(&m_v); }
    const ::Dictionary* dictionary() const { return std::get_if<::Dictionary>(&m_v); }
    ::Dictionary* dictionary() { return std::get_if<::Dictionary>(&m_v); }
    std::shared_ptr<::Object> object() const;
    template <typename T>
    std::shared_ptr<T> objectAs() const {
        return std::dynamic_pointer_cast<T>(object());
    }

    // Numeric rules of the platform's number and text values. A text is read with the
    // text rules of Text.h (intValue: leading blanks, sign, digits, saturating at the
    // int32 limits; boolValue: Y, y, T, t or 1-9 after blanks, sign and zeros).
    // Other kinds answer 0 / NO.
    int32_t intValue() const;
    int64_t longLongValue() const;
    double doubleValue() const;
    float floatValue() const;
    bool boolValue() const;
    // The integer of whatever is stored: numbers and numeric texts give their integer
    // value (a boolean gives 0 or 1), everything else 0.
    int64_t integerValue() const;
    // Text of a text; a number's decimal text (integers without a fraction, YES/NO as
    // 1/0); empty for other kinds.
    std::string stringValue() const;

    // A short human-readable rendering, for logs and test failures.
    std::string description() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, ::Data, ::Date, ::Array,
                 ::Dictionary, std::shared_ptr<::Object>>
        m_v;
};

// Defined once Value is complete: the entry vector's members need its element type whole.
inline size_t Dictionary::size() const {
    return m_entries.size();
}
inline bool Dictionary::empty() const {
    return m_entries.empty();
}
inline Dictionary::iterator Dictionary::begin() {
    return m_entries.begin();
}
inline Dictionary::iterator Dictionary::end() {
    return m_entries.end();
}
inline Dictionary::const_iterator Dictionary::begin() const {
    return m_entries.begin();
}
inline Dictionary::const_iterator Dictionary::end() const {
    return m_entries.end();
}

// The shared nil value, for functions that return references.
const Value& nilValue();
