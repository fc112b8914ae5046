/*
 * Tests text helpers that take UTF-8 std::string but measure positions and lengths in UTF-16
 * units. They cover printf-style formatting of Value arguments, splitting and joining, trimming,
 * case-insensitive comparison, search and replace with NS-style option flags, UTF-16 indexing and
 * path manipulation. Most tests are case tables run in a loop that echoes the input on failure.
 * Non-ASCII text, surrogate pairs and ill-formed bytes recur throughout to pin down how each
 * helper treats them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Text.h"

using namespace text;

namespace {

using Strings = std::vector<std::string>;

// One format, its arguments and the exact expected output. args is an Array of Value, so one case
// can mix strings, numbers, nil, Data and Date.
struct FormatCase {
    const char* format;
    Array args;
    std::string expected;
};

}  // namespace

TEST(TextFormat, Conversions) {
    // %@ prints a Value's object text, with nil shown as (null). Integer conversions read strings
    // by their leading digits and truncate doubles. %u and %x wrap negatives to 32 bits unless l
    // or hh changes the size. %n$ and * read their values from args, and any unrecognised
    // conversion is copied as written. Data prints as hex in groups of four bytes, and Date prints
    // in UTC with its fraction dropped.
    const FormatCase cases[] = {
        {"%@", {"abc"}, "abc"},
        {"%@-%@", {1, 2.5}, "1-2.5"},
        {"%@", {Value()}, "(null)"},
        {"%@", {true}, "1"},
        {"[%@]", {""}, "[]"},
        {"%@%@", {"a"}, "a(null)"},  // missing argument reads as nil
        {"%d", {42}, "42"},
        {"%d", {}, "0"},
        {"%d", {int64_t{1} << 40}, "1099511627776"},  // never truncated to 32 bits
        {"%i", {"  12abc"}, "12"},
        {"%d", {3.9}, "3"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%05d", {-42}, "-0042"},
        {"%02d:%02d", {3, 17}, "03:17"},
        {"%+d", {5}, "+5"},
        {"%ld %lld %lli %zd %zu %lu", {1, -2, 3, 4, 5, 6}, "1 -2 3 4 5 6"},
        {"%u", {-1}, "4294967295"},
        {"%lu", {-1}, "18446744073709551615"},
        {"%x %X", {255, 255}, "ff FF"},
        {"%02X%02X", {10, 171}, "0AAB"},
        {"%x", {-1}, "ffffffff"},
        {"%hhx", {-1}, "ff"},
        {"%#x %#d", {255, 7}, "0xff 7"},
        {"%p %p", {Value(), 255}, "0x0 0xff"},
        {"%n%d", {5}, "%n5"},  // never handed to printf
        {"%o", {8}, "10"},
        {"%f", {1.5}, "1.500000"},
        {"%.2f", {3.14159}, "3.14"},
        {"%0.2f", {2}, "2.00"},
        {"%0.1f", {"3.26"}, "3.3"},
        {"%.0f", {7.6}, "8"},
        {"%8.3f|", {-1.5}, "  -1.500|"},
        {"%g %g", {0.0001, 1e20}, "0.0001 1e+20"},
        {"%e", {1234.5}, "1.234500e+03"},
        {"%s", {"中文"}, "中文"},
        {"%5s|%-3s|", {"中", "a"}, "    中|a  |"},  // widths count characters
        {"%.1s", {"中文"}, "中"},
        {"%3@|", {"中"}, "  中|"},
        {"%c%c", {65, 0x4E2D}, "A中"},
        {"%C", {0x1F600}, "😀"},
        {"100%%", {}, "100%"},
        {"%2$@ %1$@", {"a", "b"}, "b a"},
        {"%1$@%1$@", {"x"}, "xx"},
        {"%*d|", {4, 7}, "   7|"},
        {"%-*d|", {3, 7}, "7  |"},
        {"%.*f", {1, 2.26}, "2.3"},
        {"%k and %", {}, "%k and %"},  // unknown conversion and lone % stay as written
        {"%5", {}, "%5"},
        {"%@", {Data{1, 2, 3, 4, 5}}, "<01020304 05>"},
        {"%@", {Date{0}}, "1970-01-01 00:00:00 +0000"},
        {"%@", {Date{1700000000.75}}, "2023-11-14 22:13:20 +0000"},
        {"no conversions", {}, "no conversions"},
        {"", {}, ""},
    };
    // Each case formats on its own, and the format is printed on failure.
    for (const auto& c : cases) {
        EXPECT_EQ(stringWithFormat(c.format, c.args), c.expected) << c.format;
    }
    // A plain brace list binds to the args parameter without naming Array.
    EXPECT_EQ(stringWithFormat("%@/%d", {"user", 7}), "user/7");
}

TEST(TextFormat, ObjectTextAndBounds) {
    const Value list = Array{1, "a"};
    // %@ on a collection must produce the same text as description().
    EXPECT_EQ(stringWithFormat("%@", {list}), list.description());
    // objectText gives the short decimal form of 0.1, not its full binary expansion.
    EXPECT_EQ(objectText(Value(0.1)), "0.1");
    EXPECT_EQ(objectText(Value("text")), "text");
    // Widths are bounded, so a hostile format cannot ask for gigabytes.
    EXPECT_EQ(stringWithFormat("%999999999d", {1}).size(), 4096u);
    // The precision is capped at 4096 digits; with the leading "1." that makes 4098 characters.
    EXPECT_EQ(stringWithFormat("%.999999999f", {1.0}).size(), 4098u);
    // A negative * width means left-justify by its magnitude. INT32_MIN has no positive int32
    // counterpart, and the result is still capped at 4096.
    EXPECT_EQ(stringWithFormat("%*d", {std::numeric_limits<int32_t>::min(), 1}).size(), 4096u);
}

TEST(TextComponents, BySeparatorString) {
    struct Case {
        const char* text;
        const char* separator;
        Strings expected;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {""}},
        {"abc", "", {"abc"}},
        {",a,", ",", {"", "a", ""}},
        {"a::b::c", "::", {"a", "b", "c"}},
        {"中，文", "，", {"中", "文"}},
        {"abc", "x", {"abc"}},
    };
    // Empty pieces are kept between, before and after separators. An empty or absent separator
    // returns the input as the only piece, and empty input gives one empty piece.
    for (const auto& c : cases)
        EXPECT_EQ(componentsSeparatedByString(c.text, c.separator), c.expected) << c.text;
    // Joining restores the split text exactly, and an empty list joins to "".
    EXPECT_EQ(componentsJoinedByString({"a", "", "b"}, ","), "a,,b");
    EXPECT_EQ(componentsJoinedByString({}, ","), "");
}

TEST(TextComponents, ByCharacterSet) {
    const auto blanks = CharacterSet::whitespaceAndNewlineCharacterSet();
    // Any member character ends a piece, whichever kind of whitespace it is.
    EXPECT_EQ(componentsSeparatedByCharactersInSet("a b\tc\nd", blanks),
              (Strings{"a", "b", "c", "d"}));
    // Adjacent separators give an empty piece; runs are not merged.
    EXPECT_EQ(componentsSeparatedByCharactersInSet("a  b", blanks), (Strings{"a", "", "b"}));
    // Each code point of the UTF-8 string becomes a member, so the full-width comma counts as one
    // character.
    const auto marks = CharacterSet::characterSetWithCharactersInString(",;，");
    EXPECT_EQ(componentsSeparatedByCharactersInSet("a,b;c，d", marks),
              (Strings{"a", "b", "c", "d"}));
    EXPECT_EQ(componentsSeparatedByCharactersInSet("", marks), (Strings{""}));

    const auto digits = CharacterSet::decimalDigitCharacterSet();
    EXPECT_TRUE(digits.characterIsMember(U'7'));
    // The decimal digit set covers Unicode digits, unlike the ASCII-only [0-9] in the validator
    // patterns.
    EXPECT_TRUE(digits.characterIsMember(U'\uFF17'));  // full-width 7
    EXPECT_FALSE(digits.characterIsMember(U'a'));
    EXPECT_TRUE(digits.invertedSet().characterIsMember(U'a'));
    // The whitespace set excludes newlines, while the newline set includes the line separator
    // U+2028.
    EXPECT_FALSE(CharacterSet::whitespaceCharacterSet().characterIsMember(U'\n'));
    EXPECT_TRUE(CharacterSet::newlineCharacterSet().characterIsMember(U'\u2028'));
}

TEST(TextTrim, WhitespaceAndNewlines) {
    struct Case {
        const char* text;
        const char* whitespace;   // trimWhitespace
        const char* andNewlines;  // trimWhitespaceAndNewlines
    } cases[] = {
        {"  abc  ", "abc", "abc"},
        {"\u3000abc\u3000", "abc", "abc"},  // ideographic space counts
        {"\u00A0x\t", "x", "x"},
        {"\n abc \n", "\n abc \n", "abc"},
        {"a b", "a b", "a b"},
        {"   ", "", ""},
        {"", "", ""},
        {"\r\n", "\r\n", ""},
    };
    // trimWhitespace strips spaces, tabs, no-break and ideographic spaces from both ends but keeps
    // newlines, so "\n" and "\r\n" survive it. The AndNewlines variant strips those as well.
    // Interior spaces are never touched.
    for (const auto& c : cases) {
        EXPECT_EQ(trimWhitespace(c.text), c.whitespace) << c.text;
        EXPECT_EQ(trimWhitespaceAndNewlines(c.text), c.andNewlines) << c.text;
    }
    // Only the ends are trimmed; the inner "-" stays.
    EXPECT_EQ(stringByTrimmingCharactersInSet(
                  "--a-b--", CharacterSet::characterSetWithCharactersInString("-")),
              "a-b");
}

TEST(TextCompare, CaseInsensitive) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"abc", "ABC", 0},       {"a", "B", -1},          {"B", "a", 1},
        {"ab", "abc", -1},       {"abc", "ab", 1},        {"", "", 0},
        {"", "a", -1},           {"ＡＢＣ", "ａｂｃ", 0}, {"ÄÖ", "äö", 0},
        {"Привет", "пРИВЕТ", 0}, {"中文", "中文", 0},     {"a1", "A2", -1},
    };
    // The result is -1, 0 or 1. Case folding covers full-width Latin, accented letters and
    // Cyrillic. The first differing character decides, and when one string is a prefix of the
    // other the shorter sorts first. isEqualIgnoringCase must agree with a result of 0.
    for (const auto& c : cases) {
        EXPECT_EQ(caseInsensitiveCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(isEqualIgnoringCase(c.a, c.b), c.expected == 0);
    }
}

TEST(TextCompare, PrefixAndSuffix) {
    struct Case {
        const char* text;
        const char* part;
        bool prefix;
        bool suffix;
    } cases[] = {
        {"abc", "ab", true, false},  {"ab", "abc", false, false},       {"abc", "", false, false},
        {"", "", false, false},      {"file.png", ".png", false, true}, {"abc", "abc", true, true},
        {"中文", "中", true, false},
    };
    // An empty part is never a prefix or suffix, not even of empty text. A part longer than the
    // text never matches, and a text is both its own prefix and its own suffix.
    for (const auto& c : cases) {
        EXPECT_EQ(hasPrefix(c.text, c.part), c.prefix) << c.text << " / " << c.part;
        EXPECT_EQ(hasSuffix(c.text, c.part), c.suffix) << c.text << " / " << c.part;
    }
}

TEST(TextSearch, RangeOfString) {
    // A default NSRange is the not-found value; its location is checked after the loop.
    const NSRange none{};
    struct Case {
        const char* text;
        const char* target;
        unsigned options;
        NSRange expected;
    } cases[] = {
        {"hello world", "world", 0, {6, 5}},
        {"hello", "xyz", 0, none},
        {"a😀b", "b", 0, {3, 1}},  // the emoji counts two UTF-16 units
        {"a😀b", "😀", 0, {1, 2}},
        {"中文abc", "ABC", NSCaseInsensitiveSearch, {2, 3}},
        {"中文abc", "ABC", 0, none},
        {"abcabc", "bc", NSBackwardsSearch, {4, 2}},
        {"abcabc", "BC", NSBackwardsSearch | NSCaseInsensitiveSearch, {4, 2}},
        {"abcabc", "bc", NSAnchoredSearch, none},
        {"abcabc", "AB", NSAnchoredSearch | NSCaseInsensitiveSearch, {0, 2}},
        {"abcabc", "bc", NSBackwardsSearch | NSAnchoredSearch, {4, 2}},
        {"abcabd", "bc", NSBackwardsSearch | NSAnchoredSearch, none},
        {"abc", "", 0, none},
        {"", "a", 0, none},
    };
    // Backwards returns the last occurrence. Anchored requires the match at the start, or at the
    // end when combined with Backwards. An empty target or empty text finds nothing, and
    // containsString must agree with found().
    for (const auto& c : cases) {
        const NSRange r = rangeOfString(c.text, c.target, c.options);
        EXPECT_EQ(r, c.expected) << c.text << " / " << c.target << " options " << c.options;
        EXPECT_EQ(containsString(c.text, c.target, c.options), c.expected.found());
    }
    // 0x7fffffff is the not-found location, so found() is false.
    EXPECT_EQ(none.location, 0x7fffffffu);
    EXPECT_FALSE(none.found());
}

TEST(TextSearch, ReplaceOccurrences) {
    struct Case {
        const char* text;
        const char* target;
        const char* replacement;
        unsigned options;
        const char* expected;
    } cases[] = {
        {"a.b.c", ".", "-", 0, "a-b-c"},
        {"$Name$ and $NAME$", "$name$", "Bob", NSCaseInsensitiveSearch, "Bob and Bob"},
        {"$Name$ and $NAME$", "$name$", "Bob", 0, "$Name$ and $NAME$"},
        {"aaa", "aa", "b", 0, "ba"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "x", "y", 0, "abc"},
        {"ÄBC äbc", "äbc", "x", NSCaseInsensitiveSearch, "x x"},
        {"abab", "ab", "", 0, ""},
        {"xabab", "ab", "c", NSAnchoredSearch, "xabab"},
        {"abab", "ab", "c", NSAnchoredSearch, "cab"},
        {"中文中文", "文", "字", 0, "中字中字"},
    };
    // Matching scans left to right without overlap, so "aa" in "aaa" gives "ba". Anchored replaces
    // only an occurrence at the very start, an empty target leaves the text unchanged, and case
    // folding matches Ä against ä.
    for (const auto& c : cases) {
        EXPECT_EQ(stringByReplacingOccurrencesOfString(c.text, c.target, c.replacement, c.options),
                  c.expected)
            << c.text;
    }
    std::string s = "one ONE One";
    // The in-place variant edits s and returns how many occurrences it replaced.
    EXPECT_EQ(replaceOccurrencesOfString(s, "one", "1", NSCaseInsensitiveSearch), 3u);
    EXPECT_EQ(s, "1 1 1");
    EXPECT_EQ(replaceOccurrencesOfString(s, "x", "y"), 0u);
}

TEST(TextCase, UpperAndLower) {
    // Full Unicode mapping can lengthen text, as ß becomes SS; characters without case are copied
    // through.
    EXPECT_EQ(uppercaseString("abc中ß"), "ABC中SS");
    EXPECT_EQ(lowercaseString("ÀB Ｃ"), "àb ｃ");
    // The ascii variants change only A-Z and a-z, so é and É stay as they are.
    EXPECT_EQ(asciiUppercase("aé"), "Aé");
    EXPECT_EQ(asciiLowercase("AÉ"), "aÉ");
    EXPECT_EQ(uppercaseString(""), "");
    // Ill-formed bytes never stop the mapping.
    EXPECT_FALSE(uppercaseString("a\xff").empty());
}

TEST(TextUTF16, LengthsAndSubstrings) {
    struct LengthCase {
        std::string text;
        size_t units;
    } lengths[] = {
        {"", 0},           {"abc", 3}, {"中文", 2},
        {"😀", 2},          {"a😀b", 4}, {"\xff\xfe", 2},  // each ill-formed byte counts one
        {"\xe4\xb8", 1},                                 // a truncated sequence counts one
        {"a\xe4\xb8z", 3},
    };
    // Characters in the BMP count one unit and supplementary ones count two. Each ill-formed byte,
    // and a truncated sequence, counts as one unit.
    for (const auto& c : lengths) EXPECT_EQ(utf16Length(c.text), c.units) << c.text;

    struct SubCase {
        const char* text;
        size_t index;
        const char* to;
        const char* from;
    } subs[] = {
        {"a😀b", 0, "", "a😀b"},         {"a😀b", 1, "a", "😀b"},
        {"a😀b", 2, "a", "😀b"},  // inside the pair: the boundary moves before it
        {"a😀b", 3, "a😀", "b"},         {"abc", 10, "abc", ""},
        {"中文abc", 2, "中文", "abc"},
    };
    // Both functions split at the same boundary, so joining their results rebuilds the text. An
    // index past the end clamps to the end.
    for (const auto& c : subs) {
        EXPECT_EQ(substringToIndex(c.text, c.index), c.to) << c.text << " " << c.index;
        EXPECT_EQ(substringFromIndex(c.text, c.index), c.from) << c.text << " " << c.index;
    }
    // Location and length are in UTF-16 units. A length running past the end, even SIZE_MAX, stops
    // at the end, and a location past the end gives "".
    EXPECT_EQ(substringWithRange("中文abc", {1, 3}), "文ab");
    EXPECT_EQ(substringWithRange("中文abc", {2, SIZE_MAX}), "abc");
    EXPECT_EQ(substringWithRange("中文abc", {9, 2}), "");
    // Both boundaries move to the start of a pair they fall inside.
    EXPECT_EQ(substringWithRange("😀", {0, 1}), "");
    // For {1,1}, the start 1 moves back to 0 and the end 2 is already a boundary, so the whole
    // emoji returns. For {0,1}, the end 1 moves to 0, so the result is empty.
    EXPECT_EQ(substringWithRange("😀", {1, 1}), "😀");
    // Index 2 falls after the ill-formed byte because that byte counts one unit.
    EXPECT_EQ(substringToIndex("a\xffz", 2), "a\xff");

    // characterAtIndex returns raw UTF-16 units, so the emoji yields its two surrogate halves, and
    // an index past the end gives 0.
    EXPECT_EQ(characterAtIndex("a😀", 0), u'a');
    EXPECT_EQ(characterAtIndex("a😀", 1), char16_t{0xD83D});
    EXPECT_EQ(characterAtIndex("a😀", 2), char16_t{0xDE00});
    EXPECT_EQ(characterAtIndex("a😀", 3), char16_t{0});

    EXPECT_EQ(toUTF16("a中😀"), u"a中😀");
    EXPECT_EQ(fromUTF16(u"a中😀"), "a中😀");
    // A lone surrogate cannot be encoded and becomes U+FFFD.
    EXPECT_EQ(fromUTF16(std::u16string(1, char16_t{0xD800})), "\uFFFD");
    EXPECT_EQ(toUTF16("\xff"), u"\uFFFD");
}

TEST(TextPaths, Components) {
    struct Case {
        const char* path;
        const char* last;
        const char* extension;
        const char* withoutExtension;
        const char* parent;
    } cases[] = {
        {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp/scratch", "/tmp"},
        {"/tmp/scratch", "scratch", "", "/tmp/scratch", "/tmp"},
        {"/tmp/", "tmp", "", "/tmp", "/"},
        {"/tmp/lock/", "lock", "", "/tmp/lock", "/tmp"},
        {"/tmp", "tmp", "", "/tmp", "/"},
        {"scratch///", "scratch", "", "scratch", ""},
        {"/", "/", "", "/", "/"},
        {"", "", "", "", ""},
        {"scratch.tiff", "scratch.tiff", "tiff", "scratch", ""},
        {".scratch.tiff", ".scratch.tiff", "tiff", ".scratch", ""},
        {"scratch..tiff", "scratch..tiff", "tiff", "scratch.", ""},
        {".tiff", ".tiff", "", ".tiff", ""},
        {"scratch.bundle/", "scratch.bundle", "bundle", "scratch", ""},
        {"/a.b/c", "c", "", "/a.b/c", "/a.b"},
        {"/x/archive.tar.gz", "archive.tar.gz", "gz", "/x/archive.tar", "/x"},
        {"a//b", "b", "", "a/b", "a"},
        {"/中文/文件.png", "文件.png", "png", "/中文/文件", "/中文"},
    };
    // Trailing slashes are dropped before taking the last component, but "/" stays as itself, and
    // repeated slashes collapse. The extension follows the last dot of the last component and is
    // empty when that dot comes first. Removing the last component leaves "" for a single relative
    // name and "/" for a top-level absolute path.
    for (const auto& c : cases) {
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(stringByDeletingPathExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(stringByDeletingLastPathComponent(c.path), c.parent) << c.path;
    }
}

TEST(TextPaths, Appending) {
    struct Case {
        const char* path;
        const char* component;
        const char* expected;
    } cases[] = {
        {"/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/tmp/", "scratch.tiff", "/tmp/scratch.tiff"},
        {"a/", "b", "a/b"},
        {"/", "scratch.tiff", "/scratch.tiff"},
        {"", "scratch.tiff", "scratch.tiff"},
        {"a", "", "a"},
        {"", "", ""},
        {"/tmp", "/sub/", "/tmp/sub"},
        {"a", "b/c", "a/b/c"},
    };
    // Exactly one slash joins the parts. Trailing slashes on the path and slashes around the
    // component are dropped, and an empty side yields the other side.
    for (const auto& c : cases) {
        EXPECT_EQ(stringByAppendingPathComponent(c.path, c.component), c.expected)
            << c.path << " + " << c.component;
    }
    // A new extension is always added after a dot, even when one already exists. A trailing slash
    // is removed first, so "/tmp/" becomes "/tmp.tiff".
    EXPECT_EQ(stringByAppendingPathExtension("/tmp/scratch.old", "tiff"), "/tmp/scratch.old.tiff");
    EXPECT_EQ(stringByAppendingPathExtension("/tmp/scratch.", "tiff"), "/tmp/scratch..tiff");
    EXPECT_EQ(stringByAppendingPathExtension("/tmp/", "tiff"), "/tmp.tiff");
    EXPECT_EQ(stringByAppendingPathExtension("scratch", "tiff"), "scratch.tiff");
}
