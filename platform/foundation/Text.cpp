/*
 * Implements text helpers on UTF-8 strings: printf-like formatting of Values, searching,
 * splitting, trimming, case mapping, UTF-16 index conversion and slash-separated path editing.
 * Almost everything walks strings with decodeNext, which yields one code point per call and turns
 * ill-formed bytes into U+FFFD, so counts by character and by UTF-16 unit agree on one decoding.
 * Case-insensitive comparison goes through fold, one code point to one, while full case mapping,
 * grapheme breaking and character classes use ICU. Positions taken in or handed out (NSRange,
 * indexes) count UTF-16 units, while internal matches use byte offsets.
 */
#include "Text.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

namespace {
namespace textimpl {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at byte i and advances i. An ill-formed sequence gives U+FFFD
// and is consumed as its maximal well-formed prefix (at least one byte), the rule ICU
// and the Unicode standard recommend, so that counts agree with ICU's conversions.
char32_t decodeNext(std::string_view s, size_t& i) {
    // Precondition: i < s.size(); every caller's loop guarantees it.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    const unsigned c = p[i++];
    if (c < 0x80) return c;
    size_t trail;
    char32_t cp;
    unsigned lo = 0x80, hi = 0xBF;
    // Lead bytes C0, C1 and F5..FF can never start a well-formed sequence, and neither can stray
    // continuation bytes 80..BF; all of them fall to the replacement branch.
    if (c >= 0xC2 && c <= 0xDF) {
        trail = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        trail = 2, cp = c & 0x0F;
        // Only the first trail byte has a narrowed range; after it, lo and hi reset to 80..BF.
        if (c == 0xE0) lo = 0xA0;  // no overlongs
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        trail = 3, cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;  // no overlongs
        if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return kReplacement;
    }
    for (size_t k = 0; k < trail; ++k) {
        // On a bad or missing trail byte, i stays at that byte, so it is decoded again as the next
        // character. Example: ED A0 80 gives U+FFFD after consuming only ED (A0 is above the 9F
        // limit), then A0 and 80 each give another U+FFFD.
        if (i >= n) return kReplacement;
        const unsigned b = p[i];
        if (b < lo || b > hi) return kReplacement;
        lo = 0x80, hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

void appendUTF8(std::string& out, char32_t cp) {
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they become U+FFFD; fromUTF16
    // relies on this for lone surrogates.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Code points above U+FFFF take a surrogate pair in UTF-16 and everything else one unit, so
// U+1F600 counts 2.
size_t utf16Units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

size_t codePointCount(std::string_view s) {
    size_t count = 0;
    // Each decodeNext call consumes at least one byte, so the loop ends; an ill-formed run counts
    // as the number of replacements it decodes to.
    for (size_t i = 0; i < s.size(); ++count) decodeNext(s, i);
    return count;
}

// ASCII folds without ICU. Other code points use ICU's simple folding, which maps one code point
// to one, so "ß" never equals "ss" here.
char32_t fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// ---- Formatting -----------------------------------------------------------------------

constexpr int kMaxWidth = 4096;  // bounds width and precision taken from a format or args

// Groups of four bytes are separated by a space, so bytes 01 02 03 04 05 print as "<01020304 05>".
std::string hexBytes(const Data& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "<";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out + ">";
}

std::string dateText(const Date& date) {
    // Flooring drops fractional seconds, moving negative times to the earlier whole second. The
    // 1e15 bound keeps the cast to time_t in range, and anything outside it, or not finite, falls
    // back to the Value's own description.
    const double seconds = std::floor(date.seconds);
    if (std::isfinite(seconds) && std::fabs(seconds) < 1e15) {
        const time_t t = static_cast<time_t>(seconds);
        struct tm parts {};
        if (gmtime_r(&t, &parts)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000",
                          parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                          parts.tm_min, parts.tm_sec);
            return buf;
        }
    }
    return Value(date).description();
}

// A text padded to a width and cut to a precision, both counted in characters.
void appendPadded(std::string& out, std::string_view text, bool leftAlign, int width,
                  int precision) {
    // Precision counts code points, not bytes, so a cut never splits a UTF-8 sequence: precision 2
    // on "héllo" keeps "hé", 3 bytes.
    if (precision >= 0) {
        size_t i = 0;
        for (int k = 0; k < precision && i < text.size(); ++k) decodeNext(text, i);
        text = text.substr(0, i);
    }
    const size_t length = codePointCount(text);
    // Width 5 with text "ab" gives three spaces. A width no larger than the length, or -1 for
    // none, gives no padding.
    const size_t pad =
        width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
    if (!leftAlign) out.append(pad, ' ');
    out.append(text);
    if (leftAlign) out.append(pad, ' ');
}

template <typename T>
void appendPrintf(std::string& out, const std::string& cFormat, T value) {
    char buf[128];
    // A 128-byte buffer covers usual numbers. A longer result (width up to kMaxWidth) is formatted
    // again into a buffer of the size snprintf reported plus the terminator, and a negative n
    // appends nothing.
    const int n = std::snprintf(buf, sizeof buf, cFormat.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), cFormat.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads "n$" at i when present; answers the zero-based argument index.
std::optional<size_t> readPosition(std::string_view f, size_t& i) {
    // Digits count as a position only when followed by "$"; otherwise i is left alone so the same
    // digits are read again as a width. "%2$s" gives index 1, and "%0$s" is not a position.
    size_t j = i, number = 0;
    while (j < f.size() && isDigit(f[j])) {
        // Capping at 2^20 keeps long digit runs from overflowing; such an index exceeds count and
        // takes nil.
        number = std::min<size_t>(number * 10 + static_cast<size_t>(f[j] - '0'), 1u << 20);
        ++j;
    }
    if (j == i || j >= f.size() || f[j] != '$' || number == 0) return std::nullopt;
    i = j + 1;
    return number - 1;
}

int readNumber(std::string_view f, size_t& i) {
    int number = 0;
    while (i < f.size() && isDigit(f[i])) {
        // Capped at kMaxWidth while reading, so "%99999999d" becomes width 4096 instead of
        // overflowing int.
        number = std::min(number * 10 + (f[i] - '0'), kMaxWidth);
        ++i;
    }
    return number;
}

std::string format(std::string_view f, const Value* args, size_t count) {
    std::string out;
    out.reserve(f.size() + 16);
    size_t next = 0;  // the next sequential argument
    // A positional argument also moves the sequential cursor to the one after it, so "%2$@ %@"
    // takes zero-based arguments 1 then 2. An index past count yields nilValue().
    auto take = [&](std::optional<size_t> position) -> const Value& {
        const size_t index = position ? *position : next;
        next = index + 1;
        return index < count ? args[index] : nilValue();
    };

    size_t i = 0;
    while (i < f.size()) {
        const size_t percent = f.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(f.substr(i));
            break;
        }
        out.append(f.substr(i, percent - i));
        i = percent + 1;
        // A lone "%" at the very end is kept as written.
        if (i >= f.size()) {
            out += '%';
            break;
        }
        if (f[i] == '%') {
            out += '%';
            ++i;
            continue;
        }

        // The spec is read in printf order: optional position, flags, width, precision, length
        // modifiers, then the conversion character.
        const std::optional<size_t> position = readPosition(f, i);
        std::string flags;
        bool leftAlign = false;
        while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos) {
            if (f[i] == '-') leftAlign = true;
            // The "'" grouping flag is accepted but never passed to snprintf; every other flag is
            // passed at most once.
            if (f[i] != '\'' && flags.find(f[i]) == std::string::npos) flags += f[i];
            ++i;
        }
        int width = -1;
        if (i < f.size() && f[i] == '*') {
            ++i;
            const int w = take(readPosition(f, i)).intValue();
            if (w < 0) {
                leftAlign = true;
                if (flags.find('-') == std::string::npos) flags += '-';
            }
            // A negative width from the arguments means left alignment with its magnitude, so -5
            // becomes width 5 with "-". INT32_MIN, whose negation would overflow, becomes
            // kMaxWidth.
            width = std::min(w < 0 ? (w == INT32_MIN ? kMaxWidth : -w) : w, kMaxWidth);
        } else if (i < f.size() && isDigit(f[i])) {
            width = readNumber(f, i);
        }
        int precision = -1;
        if (i < f.size() && f[i] == '.') {
            ++i;
            if (i < f.size() && f[i] == '*') {
                ++i;
                const int p = take(readPosition(f, i)).intValue();
                // A negative precision from the arguments means no precision at all.
                precision = p < 0 ? -1 : std::min(p, kMaxWidth);
            } else {
                precision = readNumber(f, i);
            }
        }
        // bits records the argument size the length modifiers name: "h" gives 16 and "hh" gives 8.
        // "l", "ll", "q", "z", "t" and "j" give 64, "L" changes nothing, and the default of 32
        // matches a plain int.
        int bits = 32;
        while (i < f.size() && std::string_view("hlqLztj").find(f[i]) != std::string_view::npos) {
            const char m = f[i++];
            if (m == 'h')
                bits = bits == 16 ? 8 : 16;
            else if (m != 'L')
                bits = 64;
        }
        if (i >= f.size()) {
            // A spec that runs off the end of the format is copied through unchanged, from its "%"
            // on.
            out.append(f.substr(percent));
            break;
        }
        const char conversion = f[i++];

        // Only flags, width and precision are rebuilt for snprintf; length modifiers are not,
        // since each conversion below supplies its own, such as "ll".
        std::string cFormat = "%" + flags;
        if (width >= 0) cFormat += std::to_string(width);
        if (precision >= 0) cFormat += "." + std::to_string(precision);

        switch (conversion) {
            case '@':
                appendPadded(out, text::objectText(take(position)), leftAlign, width, precision);
                break;
            case 's':
            case 'S': {
                const Value& v = take(position);
                appendPadded(out, v.isString() ? *v.string() : text::objectText(v), leftAlign,
                             width, precision);
                break;
            }
            case 'c':
            case 'C': {
                const int32_t cp = take(position).intValue();
                std::string ch;
                // Zero and negative values print as an empty string padded to the width; values
                // appendUTF8 cannot encode turn into U+FFFD.
                if (cp > 0) appendUTF8(ch, static_cast<char32_t>(cp));
                appendPadded(out, ch, leftAlign, width, -1);
                break;
            }
            case 'd':
            case 'i':
                // "#" has no meaning for decimal conversions; keep it away from printf.
                std::erase(cFormat, '#');
                appendPrintf(out, cFormat + "lld",
                             static_cast<long long>(take(position).longLongValue()));
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                const int64_t v = take(position).longLongValue();
                uint64_t u = static_cast<uint64_t>(v);
                // Negative values are cut to the size the modifiers named, as a C integer of that
                // size would be. With -1, %x prints ffffffff, %hx prints ffff and %lx prints
                // ffffffffffffffff.
                if (v < 0 && bits < 64) u &= (uint64_t{1} << bits) - 1;
                if (conversion == 'u') std::erase(cFormat, '#');
                appendPrintf(out, cFormat + "ll" + conversion, static_cast<unsigned long long>(u));
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // Every floating conversion takes the value as a double; length modifiers are not
                // used.
                appendPrintf(out, cFormat + conversion, take(position).doubleValue());
                break;
            case 'p': {
                // An object's address; otherwise the integer value as an address.
                const Value& v = take(position);
                const auto object = v.object();
                // A value holding an object prints that object's address, and any other value
                // prints its integer in hex, so 255 prints as "0xff". Width padding applies here,
                // but flags and precision do not.
                const uint64_t address = object ? reinterpret_cast<uintptr_t>(object.get())
                                                : static_cast<uint64_t>(v.longLongValue());
                char buf[32];
                std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(address));
                appendPadded(out, buf, leftAlign, width, -1);
                break;
            }
            default:
                // Not a conversion this formatter knows: keep the text as written.
                out.append(f.substr(percent, i - percent));
                break;
        }
    }
    return out;
}

// ---- Searching ------------------------------------------------------------------------

struct Match {
    size_t begin;
    size_t end;
};

// The folded target matched at byte offset start of text: the end of the match or npos.
size_t matchFoldedAt(std::string_view text, size_t start, const std::u32string& target) {
    // Compares code point by code point after folding. The matched span of text may differ in
    // bytes from the target, so the returned end is the real byte end in text.
    size_t i = start;
    for (char32_t t : target) {
        if (i >= text.size()) return std::string_view::npos;
        // Only text is folded here; target must already be folded, as foldedCodePoints produces
        // it.
        if (fold(decodeNext(text, i)) != t) return std::string_view::npos;
    }
    return i;
}

std::u32string foldedCodePoints(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) out += fold(decodeNext(s, i));
    return out;
}

// The first case-insensitive match at or after byte offset from (a character boundary).
std::optional<Match> findFolded(std::string_view text, const std::u32string& target, size_t from) {
    // Tries each character boundary in turn, since decodeNext advances i by one whole character;
    // the worst case is text length times target length.
    for (size_t i = from; i < text.size();) {
        const size_t end = matchFoldedAt(text, i, target);
        if (end != std::string_view::npos) return Match{i, end};
        decodeNext(text, i);
    }
    return std::nullopt;
}

std::optional<Match> findMatch(std::string_view text, std::string_view target, unsigned options) {
    // An empty target or text never matches, so callers get no match rather than a zero-length one
    // at 0.
    if (target.empty() || text.empty()) return std::nullopt;
    const bool backwards = options & text::NSBackwardsSearch;
    const bool anchored = options & text::NSAnchoredSearch;
    // The case-sensitive path compares raw bytes and needs no decoding.
    if (!(options & text::NSCaseInsensitiveSearch)) {
        size_t at;
        if (anchored) {
            if (backwards) {
                // Anchored backwards means the target must end the text; anchored forwards means
                // it must start it.
                if (!text.ends_with(target)) return std::nullopt;
                at = text.size() - target.size();
            } else {
                if (!text.starts_with(target)) return std::nullopt;
                at = 0;
            }
        } else {
            at = backwards ? text.rfind(target) : text.find(target);
            if (at == std::string_view::npos) return std::nullopt;
        }
        return Match{at, at + target.size()};
    }
    const std::u32string folded = foldedCodePoints(target);
    if (!backwards) {
        if (anchored) {
            const size_t end = matchFoldedAt(text, 0, folded);
            if (end == std::string_view::npos) return std::nullopt;
            return Match{0, end};
        }
        return findFolded(text, folded, 0);
    }
    // A backwards case-insensitive search scans every start forward and keeps the last match. When
    // anchored, only a match ending exactly at the end of the text counts.
    std::optional<Match> last;
    for (size_t i = 0; i < text.size();) {
        const size_t end = matchFoldedAt(text, i, folded);
        if (end != std::string_view::npos && (!anchored || end == text.size())) {
            last = Match{i, end};
        }
        decodeNext(text, i);
    }
    return last;
}

// ---- Paths ----------------------------------------------------------------------------

// Runs of "/" collapsed to one and a trailing "/" removed, except for the root.
std::string standardSlashes(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // Only "/" bytes are touched, and "." and ".." components are left as they are. For
        // example, "a//b/" becomes "a/b" and "//" becomes "/".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Byte offset where the last component of a standardised path starts.
size_t lastComponentStart(const std::string& path) {
    // For "a/b" this is 2; with no slash the whole path is the last component.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace textimpl
}  // namespace

namespace text {

using namespace textimpl;

std::string stringWithFormat(std::string_view format, std::initializer_list<Value> args) {
    return textimpl::format(format, args.begin(), args.size());
}

std::string stringWithFormat(std::string_view format, const Array& args) {
    return textimpl::format(format, args.data(), args.size());
}

std::string objectText(const Value& value) {
    // Nil prints "(null)", data as grouped hex and dates as UTC "yyyy-MM-dd HH:mm:ss +0000". The
    // other kinds use the Value's own stringValue or description.
    switch (value.type()) {
        case Value::Type::Nil:
            return "(null)";
        case Value::Type::Bool:
        case Value::Type::Int:
        case Value::Type::Double:
        case Value::Type::String:
            return value.stringValue();
        case Value::Type::Data:
            return hexBytes(*value.data());
        case Value::Type::Date:
            return dateText(*value.date());
        case Value::Type::Array:
        case Value::Type::Dictionary:
            return value.description();
        case Value::Type::Object:
            return value.object()->description();
    }
    return {};
}

// ---- Character sets -------------------------------------------------------------------

CharacterSet CharacterSet::whitespaceCharacterSet() {
    return CharacterSet(Kind::Whitespace);
}

CharacterSet CharacterSet::whitespaceAndNewlineCharacterSet() {
    return CharacterSet(Kind::WhitespaceAndNewline);
}

CharacterSet CharacterSet::newlineCharacterSet() {
    return CharacterSet(Kind::Newline);
}

CharacterSet CharacterSet::decimalDigitCharacterSet() {
    return CharacterSet(Kind::DecimalDigit);
}

CharacterSet CharacterSet::characterSetWithCharactersInString(std::string_view characters) {
    CharacterSet set(Kind::Listed);
    // Each code point is stored once per occurrence; duplicates only lengthen the list that
    // characterIsMember searches.
    for (size_t i = 0; i < characters.size();) set.m_characters += decodeNext(characters, i);
    return set;
}

CharacterSet CharacterSet::invertedSet() const {
    CharacterSet set = *this;
    // Inverting twice restores the original set; the kind and the listed characters are copied
    // along with it.
    set.m_inverted = !m_inverted;
    return set;
}

bool CharacterSet::characterIsMember(char32_t c) const {
    auto isNewline = [](char32_t ch) {
        // The newlines are LF, VT, FF, CR, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
        return (ch >= 0x0A && ch <= 0x0D) || ch == 0x85 || ch == 0x2028 || ch == 0x2029;
    };
    auto isWhitespace = [](char32_t ch) {
        if (ch == ' ' || ch == '\t') return true;
        if (ch < 0x80) return false;
        // Whitespace is space, tab and, beyond ASCII, the Unicode space separators such as U+00A0
        // and U+3000.
        return u_charType(static_cast<UChar32>(ch)) == U_SPACE_SEPARATOR;
    };
    bool member = false;
    switch (m_kind) {
        case Kind::Whitespace:
            member = isWhitespace(c);
            break;
        case Kind::WhitespaceAndNewline:
            member = isWhitespace(c) || isNewline(c);
            break;
        case Kind::Newline:
            member = isNewline(c);
            break;
        case Kind::DecimalDigit:
            member = (c >= '0' && c <= '9') ||
                     (c >= 0x80 && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER);
            break;
        case Kind::Listed:
            member = m_characters.find(c) != std::u32string::npos;
            break;
    }
    // Comparing with m_inverted flips membership for inverted sets without duplicating the switch.
    return member != m_inverted;
}

// ---- Splitting, joining, trimming -----------------------------------------------------

std::vector<std::string> componentsSeparatedByString(std::string_view text,
                                                     std::string_view separator) {
    std::vector<std::string> pieces;
    // An empty separator returns the whole text as one piece.
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // The last piece is always added, so n separators give n+1 pieces. "a,,b" gives "a", "" and
    // "b"; ",a" gives "" and "a"; an empty text gives one empty piece.
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::vector<std::string> componentsSeparatedByCharactersInSet(std::string_view text,
                                                              const CharacterSet& set) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        if (set.characterIsMember(decodeNext(text, i))) {
            // Splits at each single member character, so adjacent members give empty pieces: "a
            // b" split on whitespace gives "a", "" and "b".
            pieces.emplace_back(text.substr(start, at - start));
            start = i;
        }
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string componentsJoinedByString(const std::vector<std::string>& pieces,
                                     std::string_view separator) {
    std::string out;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) out.append(separator);
        out.append(pieces[k]);
    }
    return out;
}

std::string stringByTrimmingCharactersInSet(std::string_view text, const CharacterSet& set) {
    size_t first = std::string_view::npos, last = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        if (!set.characterIsMember(decodeNext(text, i))) {
            if (first == std::string_view::npos) first = at;
            // last tracks the byte after the last non-member, so members between first and last
            // are kept. When every character is a member, the result is empty.
            last = i;
        }
    }
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, last - first));
}

std::string trimWhitespace(std::string_view text) {
    return stringByTrimmingCharactersInSet(text, CharacterSet::whitespaceCharacterSet());
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    return stringByTrimmingCharactersInSet(text, CharacterSet::whitespaceAndNewlineCharacterSet());
}

// ---- Comparing and searching ----------------------------------------------------------

int caseInsensitiveCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = fold(decodeNext(a, i));
        const char32_t y = fold(decodeNext(b, j));
        // Compares folded code point values, not a locale's collation. "apple" sorts before
        // "Banana" because 'a' < 'b' after folding, while "é" sorts after "z".
        if (x != y) return x < y ? -1 : 1;
    }
    // When one string is a prefix of the other, the shorter sorts first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool isEqualIgnoringCase(std::string_view a, std::string_view b) {
    return caseInsensitiveCompare(a, b) == 0;
}

bool hasPrefix(std::string_view text, std::string_view prefix) {
    // An empty prefix or suffix is never reported as present.
    return !prefix.empty() && text.starts_with(prefix);
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    return !suffix.empty() && text.ends_with(suffix);
}

NSRange rangeOfString(std::string_view text, std::string_view target, unsigned options) {
    const std::optional<Match> m = findMatch(text, target, options);
    if (!m) return NSRange{};
    // findMatch works in byte offsets, and the range is converted to UTF-16 units. Searching "é1"
    // for "1" gives location 1 and length 1, though the byte offset is 2.
    const size_t location = utf16Length(text.substr(0, m->begin));
    return NSRange{location, utf16Length(text.substr(m->begin, m->end - m->begin))};
}

bool containsString(std::string_view text, std::string_view target, unsigned options) {
    return findMatch(text, target, options).has_value();
}

std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
                                                 std::string_view replacement, unsigned options) {
    std::string out(text);
    replaceOccurrencesOfString(out, target, replacement, options);
    return out;
}

size_t replaceOccurrencesOfString(std::string& text, std::string_view target,
                                  std::string_view replacement, unsigned options) {
    // An empty target or text replaces nothing and leaves text untouched.
    if (target.empty() || text.empty()) return 0;
    // Anchored searches replace at most one occurrence, at the start or, with NSBackwardsSearch,
    // at the end.
    if (options & NSAnchoredSearch) {
        const std::optional<Match> m = findMatch(text, target, options);
        if (!m) return 0;
        text.replace(m->begin, m->end - m->begin, replacement);
        return 1;
    }
    const bool ignoreCase = options & NSCaseInsensitiveSearch;
    const std::u32string folded = ignoreCase ? foldedCodePoints(target) : std::u32string();
    const std::string_view source(text);
    std::string out;
    size_t count = 0, from = 0;
    for (;;) {
        std::optional<Match> m;
        if (ignoreCase) {
            // The search resumes after each match in the original text, so matches never overlap
            // and inserted replacement text is never searched. Replacing "aa" in "aaa" with "b"
            // gives "ba" and a count of 1.
            m = findFolded(source, folded, from);
        } else {
            const size_t at = source.find(target, from);
            if (at != std::string_view::npos) m = Match{at, at + target.size()};
        }
        if (!m) break;
        out.append(source.substr(from, m->begin - from));
        out.append(replacement);
        from = m->end;
        ++count;
    }
    // text is reassigned only when something matched.
    if (count == 0) return 0;
    out.append(source.substr(from));
    text = std::move(out);
    return count;
}

// ---- Letter case ----------------------------------------------------------------------

namespace {

enum class CaseMapping { Upper, Lower };

std::string mapCase(std::string_view text, CaseMapping mapping) {
    // ICU takes int32_t lengths, so longer text falls back to ASCII-only mapping, as does a failed
    // ICU call below.
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        return mapping == CaseMapping::Upper ? asciiUppercase(text) : asciiLowercase(text);
    }
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    const icu::StringPiece source(text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale id selects root rules, so no language-specific mapping applies. The mapping
    // is full, so lengths may change: "ß" uppercases to "SS".
    if (mapping == CaseMapping::Upper)
        icu::CaseMap::utf8ToUpper("", 0, source, sink, nullptr, status);
    else
        icu::CaseMap::utf8ToLower("", 0, source, sink, nullptr, status);
    if (U_FAILURE(status))
        return mapping == CaseMapping::Upper ? asciiUppercase(text) : asciiLowercase(text);
    return out;
}

}  // namespace

std::string uppercaseString(std::string_view text) {
    return mapCase(text, CaseMapping::Upper);
}

std::string lowercaseString(std::string_view text) {
    return mapCase(text, CaseMapping::Lower);
}

std::string asciiUppercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// ---- UTF-16 positions -----------------------------------------------------------------

size_t utf16Length(std::string_view text) {
    size_t units = 0;
    // Counts the way NSRange positions are counted: U+1F600 adds 2, and each ill-formed byte
    // sequence adds 1 as U+FFFD.
    for (size_t i = 0; i < text.size();) units += utf16Units(decodeNext(text, i));
    return units;
}

std::vector<std::string> composedCharacterSequences(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    const std::u16string units = toUTF16(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaker(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaker) {
        // Without the break rules each code point stands alone.
        for (size_t i = 0; i < text.size();) {
            const size_t start = i;
            decodeNext(text, i);
            out.emplace_back(text.substr(start, i - start));
        }
        return out;
    }
    // The false first argument makes ustr a read-only alias of units instead of a copy, so units
    // must outlive breaker's use of it.
    const icu::UnicodeString ustr(false, units.data(), static_cast<int32_t>(units.size()));
    breaker->setText(ustr);
    int32_t start = breaker->first();
    // Each pair of boundaries delimits one user-perceived character, so "e" followed by U+0301
    // comes out as one piece. The offsets are UTF-16 and index units directly.
    for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaker->next())
        out.push_back(fromUTF16(std::u16string_view(units).substr(
            static_cast<size_t>(start), static_cast<size_t>(end - start))));
    return out;
}

size_t byteOffsetOfUTF16Index(std::string_view text, size_t index) {
    size_t units = 0, i = 0;
    while (i < text.size() && units < index) {
        size_t next = i;
        const size_t u = utf16Units(decodeNext(text, next));
        // Example: in "a😀b", index 2 falls between the halves of the emoji, so the offset stops at
        // byte 1, before it, and index 3 gives byte 5. An index past the end gives text.size().
        if (units + u > index) break;  // inside a surrogate pair: stay before it
        units += u;
        i = next;
    }
    return i;
}

std::string substringToIndex(std::string_view text, size_t index) {
    return std::string(text.substr(0, byteOffsetOfUTF16Index(text, index)));
}

std::string substringFromIndex(std::string_view text, size_t index) {
    return std::string(text.substr(byteOffsetOfUTF16Index(text, index)));
}

std::string substringWithRange(std::string_view text, NSRange range) {
    const size_t begin = byteOffsetOfUTF16Index(text, range.location);
    // A location plus length that would overflow size_t is clamped to SIZE_MAX, which
    // byteOffsetOfUTF16Index turns into the end of the text.
    const size_t endIndex = range.length > SIZE_MAX - range.location ? SIZE_MAX : range.end();
    const size_t end = byteOffsetOfUTF16Index(text, endIndex);
    return std::string(text.substr(begin, end - begin));
}

char16_t characterAtIndex(std::string_view text, size_t index) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = decodeNext(text, i);
        if (cp < 0x10000) {
            // A supplementary code point answers its high or low surrogate, as UTF-16 indexing
            // would; an index past the end answers 0.
            if (units == index) return static_cast<char16_t>(cp);
            ++units;
        } else {
            if (units == index) return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            if (units + 1 == index) return static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            units += 2;
        }
        if (units > index) break;
    }
    return 0;
}

std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    // Reserving the byte count is enough, since each UTF-8 byte yields at most one UTF-16 unit.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = decodeNext(text, i);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            // For U+1F600, subtracting 0x10000 leaves 0xF600, which gives the high unit 0xD83D and
            // the low unit 0xDE00.
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string fromUTF16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t u = text[i];
        // Only a high surrogate directly followed by a low surrogate combines; either half alone
        // falls to the else branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUTF8(out, u);  // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

// ---- Paths ----------------------------------------------------------------------------

std::string lastPathComponent(std::string_view path) {
    const std::string s = standardSlashes(path);
    // The root is its own last component; "/a/b/" gives "b" and "" gives "".
    if (s == "/") return s;
    return s.substr(lastComponentStart(s));
}

std::string pathExtension(std::string_view path) {
    const std::string last = lastPathComponent(path);
    const size_t dot = last.rfind('.');
    // A dot at position 0 marks a hidden name, not an extension. ".profile" has none, "a.tar.gz"
    // has "gz" and "a." has the empty extension.
    if (dot == std::string::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

std::string stringByDeletingPathExtension(std::string_view path) {
    std::string s = standardSlashes(path);
    const size_t start = lastComponentStart(s);
    const size_t dot = s.rfind('.');
    // A dot at or before the start of the last component belongs to a directory or a hidden name,
    // so "d.x/file" and ".profile" stay unchanged.
    if (dot == std::string::npos || dot <= start) return s;
    s.resize(dot);
    return s;
}

std::string stringByDeletingLastPathComponent(std::string_view path) {
    const std::string s = standardSlashes(path);
    if (s == "/") return s;
    const size_t slash = s.rfind('/');
    // A path without a slash has no parent and yields the empty string; "/a" yields "/" and "a/b/"
    // yields "a".
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return s.substr(0, slash);
}

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
    // The joined result is standardized, so "a/" plus "/b" gives "a/b".
    if (path.empty()) return standardSlashes(component);
    std::string joined(path);
    joined += '/';
    joined.append(component);
    return standardSlashes(joined);
}

std::string stringByAppendingPathExtension(std::string_view path, std::string_view extension) {
    std::string s = standardSlashes(path);
    // The dot is added even when extension is empty, and an existing extension is kept: "a.txt"
    // plus "gz" gives "a.txt.gz".
    s += '.';
    s.append(extension);
    return s;
}

}  // namespace text
