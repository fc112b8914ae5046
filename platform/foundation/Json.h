#pragma once
// JSON text to and from Value.
//
// Reading: objects become Dictionaries in the text's key order (a repeated key keeps its
// first position and takes the last value), integers that fit 64 bits stay integers,
// other numbers are doubles, true/false booleans, null nil. Any value may stand at the
// top. The text must be UTF-8 without NUL bytes (a leading byte-order mark is skipped)
// and nest at most
// kJSONMaxDepth arrays and objects.
//
// Writing: texts, numbers, booleans, nil (null), arrays and dictionaries (in insertion
// order); bytes become Base64 text, dates their seconds since 1970 as a number. Objects,
// NaN and infinities cannot be written. Compact output has no white space; pretty output
// puts each member on its own line, indented by 2 spaces per level, as `"key": value`.
// Non-ASCII characters are written as UTF-8, not escaped; doubles are written so that
// they read back as doubles (3.0 stays "3.0").
//
// Failures answer nothing and, when asked, an NSError in NSCocoaErrorDomain with code
// kJSONReadErrorCode or kJSONWriteErrorCode whose localizedDescription says what is
// wrong. Nothing throws.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "NSError.h"
#include "Value.h"

inline constexpr int kJSONMaxDepth = 512;
inline constexpr int64_t kJSONReadErrorCode = 3840;
inline constexpr int64_t kJSONWriteErrorCode = 3851;

enum class JSONStyle { Compact, Pretty };

std::optional<Value> parseJSON(std::string_view text, std::shared_ptr<NSError>* error = nullptr);
std::optional<Value> parseJSON(const Data& bytes, std::shared_ptr<NSError>* error = nullptr);

std::optional<std::string> writeJSON(const Value& value, JSONStyle style = JSONStyle::Compact,
                                     std::shared_ptr<NSError>* error = nullptr);
