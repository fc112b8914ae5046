#include "DateFormat.h"

#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "DateIcu.h"

namespace {

using date_internal::toUnicode;
using date_internal::toUtf8;

// Nothing the system formats comes near these; they keep hostile input cheap.
constexpr size_t kMaxPatternLength = 256;
constexpr size_t kMaxTextLength = 1024;
// Patterns whose formatters one thread keeps (lists format with a handful of them).
constexpr size_t kCachedPatterns = 16;

constexpr std::string_view kPatternLetters = "GyMdkHmsSEDFwWahKzYeugAZvcLQqVUOXxrbB";

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One token of a pattern: a run of one pattern letter, or literal text (quoted or not).
struct Token {
    size_t begin = 0;
    size_t end = 0;
    char letter = 0;  // 0 for literal text
    size_t count() const { return end - begin; }
};

// Splits a pattern into tokens; false when a quote is left open or a letter outside quotes
// is no pattern letter.
bool tokenize(std::string_view pattern, std::vector<Token>& tokens) {
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        Token token;
        token.begin = i;
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                i += 2;  // '' is one quote character
            } else {
                const size_t close = pattern.find('\'', i + 1);
                if (close == std::string_view::npos) return false;
                // A doubled quote inside a quoted run continues the run.
                size_t at = close;
                while (at + 1 < pattern.size() && pattern[at + 1] == '\'') {
                    at = pattern.find('\'', at + 2);
                    if (at == std::string_view::npos) return false;
                }
                i = at + 1;
            }
        } else if (isAsciiLetter(c)) {
            if (kPatternLetters.find(c) == std::string_view::npos) return false;
            while (i < pattern.size() && pattern[i] == c) ++i;
            token.letter = c;
        } else {
            while (i < pattern.size() && pattern[i] != '\'' && !isAsciiLetter(pattern[i])) ++i;
        }
        token.end = i;
        tokens.push_back(token);
    }
    return true;
}

bool isNumericField(const Token& token) {
    if (token.letter == 0) return false;
    if (std::string_view("yYurdDFwWHhkKmsSAg").find(token.letter) != std::string_view::npos) {
        return true;
    }
    return std::string_view("MLecQq").find(token.letter) != std::string_view::npos &&
           token.count() <= 2;
}

// The pattern the parser uses: two-letter month, day, hour, minute and second fields that
// touch no other numeric field become one-letter fields, which read one or more digits.
// (The strict parser would otherwise insist on two digits for some of them.) Abutting fields
// keep their widths, since the widths are what separates them.
std::string parsingPattern(std::string_view pattern, const std::vector<Token>& tokens) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        const bool widthFree =
            token.count() == 2 &&
            std::string_view("MLdHhkKms").find(token.letter) != std::string_view::npos;
        const bool abuts = (i > 0 && isNumericField(tokens[i - 1])) ||
                           (i + 1 < tokens.size() && isNumericField(tokens[i + 1]));
        if (widthFree && !abuts) {
            out += token.letter;
        } else {
            out.append(pattern.substr(token.begin, token.count()));
        }
    }
    return out;
}

struct PatternEntry {
    std::string pattern;
    bool valid = false;
    bool hasFields = false;
    std::string parsePattern;
    std::unique_ptr<icu::SimpleDateFormat> formatter;
    std::unique_ptr<icu::SimpleDateFormat> parser;
};

std::unique_ptr<icu::SimpleDateFormat> makeFormat(const std::string& pattern, bool strict) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern),
                                                          date_internal::gregorianLocale(), status);
    if (U_FAILURE(status)) return nullptr;
    // The device calendar carries the time zone and the first weekday (for "w", "W", "e").
    format->adoptCalendar(date_internal::threadGregorianCalendar().clone());
    if (strict) format->setLenient(false);
    return format;
}

// This thread's entry for a pattern, most recently used first; rebuilt when the device
// settings change.
PatternEntry& entryFor(std::string_view pattern) {
    struct Cache {
        uint64_t generation = 0;
        std::vector<std::unique_ptr<PatternEntry>> entries;
    };
    thread_local Cache cache;
    const uint64_t generation = date_internal::settingsGeneration();
    if (cache.generation != generation) {
        cache.entries.clear();
        cache.generation = generation;
    }
    auto found = std::find_if(cache.entries.begin(), cache.entries.end(),
                              [&](const auto& entry) { return entry->pattern == pattern; });
    if (found != cache.entries.end()) {
        std::rotate(cache.entries.begin(), found, found + 1);
        return *cache.entries.front();
    }
    auto entry = std::make_unique<PatternEntry>();
    entry->pattern = std::string(pattern);
    std::vector<Token> tokens;
    entry->valid = tokenize(pattern, tokens);
    if (entry->valid) {
        entry->hasFields = std::any_of(tokens.begin(), tokens.end(),
                                       [](const Token& token) { return token.letter != 0; });
        entry->parsePattern = parsingPattern(pattern, tokens);
    }
    if (cache.entries.size() >= kCachedPatterns) cache.entries.pop_back();
    cache.entries.insert(cache.entries.begin(), std::move(entry));
    return *cache.entries.front();
}

}  // namespace

std::string formatDate(Date date, std::string_view pattern) {
    UDate millis = 0;
    if (pattern.size() > kMaxPatternLength || !date_internal::toUDate(date, millis)) return {};
    PatternEntry& entry = entryFor(pattern);
    if (!entry.valid) return {};
    if (!entry.formatter) entry.formatter = makeFormat(entry.pattern, false);
    if (!entry.formatter) return {};
    icu::UnicodeString text;
    entry.formatter->format(millis, text);
    return toUtf8(text);
}

std::optional<Date> parseDate(std::string_view text, std::string_view pattern) {
    if (text.empty() || text.size() > kMaxTextLength || pattern.size() > kMaxPatternLength) {
        return std::nullopt;
    }
    PatternEntry& entry = entryFor(pattern);
    if (!entry.valid || !entry.hasFields) return std::nullopt;
    if (!entry.parser) entry.parser = makeFormat(entry.parsePattern, true);
    if (!entry.parser) return std::nullopt;
    const icu::UnicodeString utext = toUnicode(text);
    icu::ParsePosition position(0);
    const UDate millis = entry.parser->parse(utext, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != utext.length()) {
        return std::nullopt;
    }
    const Date date = date_internal::fromUDate(millis);
    UDate check = 0;
    if (!date_internal::toUDate(date, check)) return std::nullopt;
    return date;
}

bool isValidDatePattern(std::string_view pattern) {
    std::vector<Token> tokens;
    return pattern.size() <= kMaxPatternLength && tokenize(pattern, tokens);
}
