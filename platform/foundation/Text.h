#pragma once
// Text operations on UTF-8 std::string, in place of the platform's string methods.
//
// Convention: free functions in namespace `text`, named after the string method they
// stand in for; the first parameter is the receiver. Results are new strings.
// - Lengths, indexes and ranges called "UTF-16" count UTF-16 code units, as the
//   platform's string lengths and ranges do (a character outside the BMP counts 2).
// - Texts are expected to be UTF-8. Ill-formed bytes never cause undefined behaviour:
//   each ill-formed sequence counts as one character (U+FFFD) and is copied through.
// - Searching and comparing are literal (code point by code point, no Unicode
//   normalisation); "case-insensitive" uses simple Unicode case folding per code point,
//   which covers ASCII, full-width Latin, Greek, Cyrillic and the like.
// - Indexes past the end are clamped to the end instead of raising.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "NSRange.h"
#include "Value.h"

namespace text {

// ---- Formatting ---------------------------------------------------------------------

// printf-style formatting with the platform's %@ conversion, taking its arguments as
// Values:
// - %@: the value's text (see objectText).
// - %d %i (any length modifier): the integer value of the argument, printed in full
//   (64 bits); %u %x %X %o: the same, but a negative value is shown as its two's
//   complement of 32 bits (hh: 8, h: 16, l ll q z t j: 64 bits), as on the platform.
// - %f %F %e %E %g %G %a %A: the double value; flags "-+ #0", width and precision as in
//   C, "*" taking an argument.
// - %s: the argument's text; %c %C: the character of the integer value.
// - %p: an object's address (the integer value for other kinds) in hex with "0x".
// - %%: a percent sign. Positional arguments (%1$@, %2$d) are accepted.
// Missing arguments read as nil (%@ gives "(null)", numbers 0). An unknown conversion is
// copied as written. Width and precision of %@ and %s count characters.
std::string stringWithFormat(std::string_view format, std::initializer_list<Value> args = {});
std::string stringWithFormat(std::string_view format, const Array& args);

// The text %@ writes for a value: a text as it is, a number's stringValue (YES/NO as
// 1/0), "(null)" for nil, bytes as "<0a0b0c0d 0e>", a date as "yyyy-MM-dd HH:mm:ss +0000"
// in UTC, an object's description, arrays and dictionaries as Value::description.
std::string objectText(const Value& value);

// ---- Character sets -----------------------------------------------------------------

class CharacterSet {
public:
    // Space separators (Unicode Zs, including U+00A0 and U+3000) and tab.
    static CharacterSet whitespaceCharacterSet();
    // The whitespace set plus U+000A-U+000D, U+0085, U+2028 and U+2029.
    static CharacterSet whitespaceAndNewlineCharacterSet();
    // U+000A-U+000D, U+0085, U+2028 and U+2029.
    static CharacterSet newlineCharacterSet();
    // Decimal digits of every script (Unicode Nd).
    static CharacterSet decimalDigitCharacterSet();
    // The characters of a UTF-8 text.
    static CharacterSet characterSetWithCharactersInString(std::string_view characters);

    CharacterSet invertedSet() const;
    bool characterIsMember(char32_t c) const;

private:
    enum class Kind { Whitespace, WhitespaceAndNewline, Newline, DecimalDigit, Listed };
    explicit CharacterSet(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    std::u32string m_characters;
    bool m_inverted = false;
};

// ---- Splitting, joining, trimming ---------------------------------------------------

// Pieces between occurrences of the separator: "a,,b" by "," gives "a", "", "b"; the empty
// text gives one empty piece; an empty separator gives the whole text.
std::vector<std::string> componentsSeparatedByString(std::string_view text,
                                                     std::string_view separator);
// Pieces between single characters of the set (adjacent separators give empty pieces).
std::vector<std::string> componentsSeparatedByCharactersInSet(std::string_view text,
                                                              const CharacterSet& set);
// The pieces with the separator between them.
std::string componentsJoinedByString(const std::vector<std::string>& pieces,
                                     std::string_view separator);

// The text without the characters of the set at both ends.
std::string stringByTrimmingCharactersInSet(std::string_view text, const CharacterSet& set);
// Trimming by whitespaceCharacterSet / whitespaceAndNewlineCharacterSet.
std::string trimWhitespace(std::string_view text);
std::string trimWhitespaceAndNewlines(std::string_view text);

// ---- Comparing and searching --------------------------------------------------------

// Search options, combined with |.
enum SearchOptions : unsigned {
    NSCaseInsensitiveSearch = 1,
    NSLiteralSearch = 2,  // searching is always literal; accepted for readability
    NSBackwardsSearch = 4,
    NSAnchoredSearch = 8,
};

// Case-insensitive three-way comparison: -1, 0 or 1 (ascending, same, descending), by code
// points after case folding.
int caseInsensitiveCompare(std::string_view a, std::string_view b);
bool isEqualIgnoringCase(std::string_view a, std::string_view b);

// Prefix and suffix tests; an empty prefix or suffix answers NO, as on the platform.
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);

// The UTF-16 range of the first (NSBackwardsSearch: last) occurrence; {NSNotFound, 0} when
// there is none or the target is empty. NSAnchoredSearch only looks at the start (with
// NSBackwardsSearch: the end).
NSRange rangeOfString(std::string_view text, std::string_view target, unsigned options = 0);
bool containsString(std::string_view text, std::string_view target, unsigned options = 0);

// Every non-overlapping occurrence of the target, left to right, replaced. An empty target
// changes nothing. NSCaseInsensitiveSearch matches without regard to letter case.
std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target,
                                                 std::string_view replacement,
                                                 unsigned options = 0);
// In place; answers the number of replacements.
size_t replaceOccurrencesOfString(std::string& text, std::string_view target,
                                  std::string_view replacement, unsigned options = 0);

// ---- Letter case --------------------------------------------------------------------

// Full Unicode case mapping (root locale).
std::string uppercaseString(std::string_view text);
std::string lowercaseString(std::string_view text);
// Only A-Z / a-z change; every other byte is kept.
std::string asciiUppercase(std::string_view text);
std::string asciiLowercase(std::string_view text);

// ---- UTF-16 positions ---------------------------------------------------------------

size_t utf16Length(std::string_view text);
// The byte offset of a UTF-16 index. An index inside a surrogate pair moves back to the
// start of the pair; an index past the end gives the text's size.
size_t byteOffsetOfUTF16Index(std::string_view text, size_t index);
// Substrings by UTF-16 positions, with the clamping of byteOffsetOfUTF16Index: a
// character outside the BMP is never split.
std::string substringToIndex(std::string_view text, size_t index);
std::string substringFromIndex(std::string_view text, size_t index);
std::string substringWithRange(std::string_view text, NSRange range);
// The UTF-16 code unit at an index (one half of a surrogate pair for a character outside
// the BMP); 0 past the end.
char16_t characterAtIndex(std::string_view text, size_t index);
// The text split into its composed character sequences (extended grapheme clusters: a base
// with its combining marks, an emoji with its modifiers and joiners), in order.
std::vector<std::string> composedCharacterSequences(std::string_view text);

// Conversions to and from UTF-16. Ill-formed input becomes U+FFFD.
std::u16string toUTF16(std::string_view text);
std::string fromUTF16(std::u16string_view text);

// ---- Paths --------------------------------------------------------------------------
// Paths are "/"-separated. Runs of "/" count as one, and results carry no trailing "/"
// except the root path "/" itself.

// "/tmp/scratch.tiff" → "scratch.tiff", "/tmp/" → "tmp", "/" → "/", "" → "".
std::string lastPathComponent(std::string_view path);
// The part of the last component after its last ".", or "" ("/tmp/x.tar.gz" → "gz";
// ".tiff" has none).
std::string pathExtension(std::string_view path);
// "/tmp/scratch.tiff" → "/tmp/scratch", "scratch..tiff" → "scratch.", ".tiff" → ".tiff".
std::string stringByDeletingPathExtension(std::string_view path);
// "/tmp/scratch.tiff" → "/tmp", "/tmp/" → "/", "/" → "/", "scratch.tiff" → "".
std::string stringByDeletingLastPathComponent(std::string_view path);
// "/tmp" + "scratch.tiff" → "/tmp/scratch.tiff", "a/" + "b" → "a/b", "" + "b" → "b".
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);
// "/tmp/scratch.old" + "tiff" → "/tmp/scratch.old.tiff", "/tmp/" + "tiff" → "/tmp.tiff".
std::string stringByAppendingPathExtension(std::string_view path, std::string_view extension);

}  // namespace text
