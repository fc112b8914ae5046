/*
 * Converts between JSON text and Value through nlohmann::json. Reading runs the library's SAX
 * parser into Builder, whose explicit stack of open containers collects values, enforces
 * kJSONMaxDepth and keeps the message of what stopped it; parseJSON checks UTF-8 and NUL bytes
 * first and turns a failure into an NSError. Writing builds an insertion-ordered tree with the
 * recursive toJson, then dumps it in strict mode, so invalid UTF-8 throws and becomes an error.
 */
#include "Json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <vector>

#include "Base64.h"
#include "Encoding.h"

namespace {
namespace jsonimpl {

void fail(std::shared_ptr<NSError>* error, int64_t code, std::string message) {
    // A null error pointer means the caller wants no details.
    if (error) *error = NSError::errorWithDescription(NSCocoaErrorDomain, code, std::move(message));
}

// Builds a Value from parser events with an explicit stack, so that the depth of the
// text never turns into recursion.
class Builder {
public:
    using json = nlohmann::json;

    bool null() { return add(Value()); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(json::number_integer_t i) { return add(Value(static_cast<int64_t>(i))); }
    bool number_unsigned(json::number_unsigned_t u) {
        // Values above INT64_MAX, such as 18446744073709551615, become doubles and lose exactness.
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return add(Value(static_cast<int64_t>(u)));
        return add(Value(static_cast<double>(u)));
    }
    bool number_float(json::number_float_t d, const json::string_t& text) {
        // A literal such as 1e999 arrives as infinity; its text goes into the message.
        if (!std::isfinite(d)) return stop("number out of range: " + text);
        return add(Value(static_cast<double>(d)));
    }
    bool string(json::string_t& s) { return add(Value(std::move(s))); }
    bool binary(json::binary_t&) { return stop("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(Value(Dictionary())); }
    bool key(json::string_t& k) {
        // The key waits in the frame until its value arrives through add.
        m_stack.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value(Array())); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        std::string what = e.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        if (!what.empty() && what[0] == '[') {
            const size_t close = what.find("] ");
            if (close != std::string::npos) what.erase(0, close + 2);
        }
        return stop(what);
    }

    std::optional<Value> take() { return std::move(m_result); }
    const std::string& message() const { return m_message; }

private:
    struct Frame {
        Value container;
        std::string key;
    };

    bool add(Value v) {
        if (m_stack.empty()) {
            // With no open container the value is the top-level result.
            m_result = std::move(v);
            return true;
        }
        Frame& top = m_stack.back();
        // A frame holds either an array or a dictionary, so a null array() means a dictionary.
        if (Array* a = top.container.array())
            a->push_back(std::move(v));
        else
            top.container.dictionary()->set(std::move(top.key), std::move(v));
        return true;
    }
    bool open(Value container) {
        // The size is checked before pushing, so with 512 containers already open the next one
        // stops the parse.
        if (m_stack.size() >= static_cast<size_t>(kJSONMaxDepth))
            return stop("nesting deeper than " + std::to_string(kJSONMaxDepth) + " levels");
        m_stack.push_back(Frame{std::move(container), {}});
        return true;
    }
    bool close() {
        // The finished container is popped before add so that it lands in its parent, or becomes
        // the result when none is left.
        Value done = std::move(m_stack.back().container);
        m_stack.pop_back();
        return add(std::move(done));
    }
    bool stop(std::string message) {
        m_message = std::move(message);
        // Returning false makes sax_parse stop; the message is kept for parseJSON.
        return false;
    }

    // Open containers, innermost last, each with the key pending for its next value.
    std::vector<Frame> m_stack;
    // Empty until the top-level value completes.
    std::optional<Value> m_result;
    std::string m_message;
};

using ordered = nlohmann::ordered_json;

// Converts a Value, failing with a message for what JSON cannot hold.
bool toJson(const Value& v, int depth, ordered& out, std::string& message) {
    // The top value has depth 0 and each container adds one for its items.
    if (depth > kJSONMaxDepth) {
        message = "nesting deeper than " + std::to_string(kJSONMaxDepth) + " levels";
        return false;
    }
    switch (v.type()) {
        case Value::Type::Nil:
            out = nullptr;
            return true;
        case Value::Type::Bool:
            out = v.boolValue();
            return true;
        case Value::Type::Int:
            out = v.longLongValue();
            return true;
        case Value::Type::Double: {
            const double d = v.doubleValue();
            if (!std::isfinite(d)) {
                message = "NaN or infinity cannot be written as JSON";
                return false;
            }
            out = d;
            return true;
        }
        case Value::Type::String:
            out = *v.string();
            return true;
        case Value::Type::Data:
            out = base64Encode(*v.data());
            return true;
        case Value::Type::Date: {
            const double s = v.date()->seconds;
            if (!std::isfinite(s)) {
                message = "a date out of range cannot be written as JSON";
                return false;
            }
            // Whole seconds below 9e15 in magnitude, where doubles still hold every integer, are
            // written as integers: 1700000000.0 gives 1700000000, while 1.5 stays 1.5.
            if (s == std::floor(s) && std::fabs(s) < 9e15)
                out = static_cast<int64_t>(s);
            else
                out = s;
            return true;
        }
        case Value::Type::Array: {
            out = ordered::array();
            for (const Value& item : *v.array()) {
                ordered j;
                if (!toJson(item, depth + 1, j, message)) return false;
                out.push_back(std::move(j));
            }
            return true;
        }
        case Value::Type::Dictionary: {
            out = ordered::object();
            for (const auto& [key, item] : *v.dictionary()) {
                ordered j;
                if (!toJson(item, depth + 1, j, message)) return false;
                // ordered_json keeps insertion order, so keys come out in the dictionary's
                // iteration order.
                out[key] = std::move(j);
            }
            return true;
        }
        case Value::Type::Object:
            message = v.object()->className() + " objects cannot be written as JSON";
            return false;
    }
    // Reached only for a type value outside the switch.
    return false;
}

}  // namespace jsonimpl
}  // namespace

std::optional<Value> parseJSON(std::string_view text, std::shared_ptr<NSError>* error) {
    // UTF-8 is checked first so that ill-formed bytes get their own message.
    if (!isValidUTF8(text)) {
        jsonimpl::fail(error, kJSONReadErrorCode, "JSON text is not valid UTF-8");
        return std::nullopt;
    }
    // The parser would take a NUL byte for the end of the input and ignore what follows.
    if (text.find('\0') != std::string_view::npos) {
        jsonimpl::fail(error, kJSONReadErrorCode, "JSON text contains a NUL byte");
        return std::nullopt;
    }
    jsonimpl::Builder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        jsonimpl::fail(error, kJSONReadErrorCode, std::string("JSON text not read: ") + e.what());
        return std::nullopt;
    }
    std::optional<Value> result = builder.take();
    if (!ok || !result) {
        // An empty message, when no stop recorded one, is reported as "no value".
        const std::string& why = builder.message();
        jsonimpl::fail(error, kJSONReadErrorCode,
                       "JSON text is not valid: " + (why.empty() ? std::string("no value") : why));
        return std::nullopt;
    }
    return result;
}

std::optional<Value> parseJSON(const Data& bytes, std::shared_ptr<NSError>* error) {
    return parseJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     error);
}

std::optional<std::string> writeJSON(const Value& value, JSONStyle style,
                                     std::shared_ptr<NSError>* error) {
    try {
        jsonimpl::ordered j;
        std::string message;
        if (!jsonimpl::toJson(value, 0, j, message)) {
            jsonimpl::fail(error, kJSONWriteErrorCode, "value not written as JSON: " + message);
            return std::nullopt;
        }
        // An indent of 2 for Pretty and -1 for compact; false leaves non-ASCII unescaped, and the
        // strict handler throws on invalid UTF-8.
        return j.dump(style == JSONStyle::Pretty ? 2 : -1, ' ', false,
                      jsonimpl::ordered::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        // The only type error dump raises: a text or key that is not UTF-8.
        jsonimpl::fail(error, kJSONWriteErrorCode,
                       "value not written as JSON: a text is not valid UTF-8");
    } catch (const std::exception& e) {
        // Any other library exception is reported with its own text.
        jsonimpl::fail(error, kJSONWriteErrorCode,
                       std::string("value not written as JSON: ") + e.what());
    }
    return std::nullopt;
}
