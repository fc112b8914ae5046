#include "DateFormat.h"

#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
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
// ICU's parser scales a fraction of n digits by 10^(n-3) in 32-bit arithmetic, which wraps
// to zero from 35 digits on: the division by it kills the process (SIGFPE). Longer numbers in
// other fields wrap silently into wrong dates. So a text reaches ICU only when each of its
// runs of digits is no longer than the pattern's fields there can write; no field needs more
// than kMaxFieldDigits, and no pattern more than kMaxRunDigits in a row ("yyyyMMddHHmmssSSS"
// takes 24 at most), far below what breaks ICU however the fields line up.
constexpr size_t kMaxFieldDigits = 9;
constexpr size_t kMaxRunDigits = 24;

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

// Digits a numeric field needs for any value it holds: a year of a representable date, a
// fraction down to nanoseconds, milliseconds of a day, a Julian day, and so on.
size_t numericFieldDigits(char letter) {
    switch (letter) {
        case 'y':
        case 'Y':
        case 'u':
        case 'r':
            return 5;
        case 'D':
            return 3;
        case 'F':
        case 'W':
        case 'e':
        case 'c':
        case 'Q':
        case 'q':
            return 1;
        case 'S':
            return 9;
        case 'A':
        case 'g':
            return 8;
        default:  // month, day, week, hours, minutes, seconds
            return 2;
    }
}

// Digits a text field may write in some locale: month names ("7月"), quarter names ("3季度"),
// a cyclic year (a number on the Gregorian calendar) and time zones ("GMT+08:00", "+0800");
// 0 for names without digits.
size_t textFieldDigits(char letter) {
    switch (letter) {
        case 'M':
        case 'L':
            return 2;
        case 'Q':
        case 'q':
            return 1;
        case 'U':
            return 5;
        case 'z':
        case 'Z':
        case 'O':
        case 'v':
        case 'V':
        case 'X':
        case 'x':
            return 6;
        default:
            return 0;
    }
}

// Runs of digits, in order, with the most digits of each. Digits of every script count, as
// the parser reads them all; digits that stand apart only by blanks make one run, since the
// parser skips blanks before a number.
struct DigitRuns {
    std::vector<size_t> runs;
    size_t open = 0;

    void add(size_t digits) { open += digits; }
    void close() {
        if (open > 0) runs.push_back(open);
        open = 0;
    }
    void take(UChar32 c) {
        if (u_isdigit(c))
            add(1);
        else if (!u_isUWhiteSpace(c))
            close();
    }
};

// What the texts of a pattern may carry: the longest run at each place, in order unless a
// text field may write digits of its own (whose runs come and go with the locale). Not
// parsable when a field or a run needs more digits than the parser is given.
struct PatternDigits {
    std::vector<size_t> longest;
    bool inOrder = true;
    bool parsable = false;
};

PatternDigits patternDigits(std::string_view pattern, const std::vector<Token>& tokens) {
    PatternDigits result;
    DigitRuns runs;
    for (const Token& token : tokens) {
        if (isNumericField(token)) {
            const size_t digits = std::max(numericFieldDigits(token.letter), token.count());
            if (digits > kMaxFieldDigits) return result;
            runs.add(digits);
        } else if (token.letter != 0) {
            const size_t digits = textFieldDigits(token.letter);
            if (digits > 0) {
                result.inOrder = false;
                runs.add(digits);
            } else {
                runs.close();
            }
        } else {
            const icu::UnicodeString literal =
                toUnicode(pattern.substr(token.begin, token.count()));
            for (int32_t i = 0; i < literal.length();) {
                const UChar32 c = literal.char32At(i);
                i += U16_LENGTH(c);
                if (c == '\'') {
                    // A lone quote opens or closes quoted text; '' is a quote character.
                    if (i == literal.length() || literal.charAt(i) != '\'') continue;
                    ++i;
                }
                runs.take(c);
            }
        }
        if (runs.open > kMaxRunDigits) return result;
    }
    runs.close();
    result.longest = std::move(runs.runs);
    result.parsable = true;
    return result;
}

// Whether the digits of a text fit its pattern: each run no longer than the pattern's run at
// its place, or than the pattern's longest when the places are not known.
bool digitsFit(const icu::UnicodeString& text, const PatternDigits& pattern) {
    DigitRuns found;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        found.take(c);
    }
    found.close();
    if (!pattern.inOrder) {
        size_t longest = 0;
        for (size_t run : pattern.longest) longest = std::max(longest, run);
        return std::all_of(found.runs.begin(), found.runs.end(),
                           [&](size_t digits) { return digits <= longest; });
    }
    return found.runs.size() <= pattern.longest.size() &&
           std::equal(found.runs.begin(), found.runs.end(), pattern.longest.begin(),
                      std::less_equal<>());
}

struct PatternEntry {
    std::string pattern;
    bool valid = false;
    bool hasFields = false;
    PatternDigits digits;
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
        entry->digits = patternDigits(pattern, tokens);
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
    if (!entry.valid || !entry.hasFields || !entry.digits.parsable) return std::nullopt;
    const icu::UnicodeString utext = toUnicode(text);
    if (!digitsFit(utext, entry.digits)) return std::nullopt;
    if (!entry.parser) entry.parser = makeFormat(entry.parsePattern, true);
    if (!entry.parser) return std::nullopt;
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
