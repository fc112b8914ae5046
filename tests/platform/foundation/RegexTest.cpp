/*
 * Tests the Regex wrapper by building a Regex from a pattern and option flags, checking isValid
 * and error, then comparing what search, found, matchesWhole, allMatches and replaceAll return.
 * Match ranges are counted in UTF-16 units, while matched texts come back as UTF-8 strings. A
 * pattern that fails to compile must still answer every query with an empty result and report zero
 * groups.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Regex.h"

namespace {

// The validators' patterns: found anywhere, letter case ignored.
const char* kNumber = "^[0-9]*$";
// The empty alternative lets the integer part be absent, so a lone sign or a lone dot passes. A
// leading zero may only stand alone, which is why "0123" fails, and there is no exponent part, so
// "1e5" fails.
const char* kFloat = R"(^[\+-]?(?:|0|[1-9]\d{0,})(?:\.\d*)?$)";
// The tail [^\s]* stops the match at the first whitespace, so only the link itself is matched
// inside a sentence.
const char* kHttp = R"(http[s]?:{1}(/|//|\|\\)[^\s]*)";
// Whole-text matches, letter case counting.
const char* kBlank = R"(^\s*$)";
// There are no anchors here because matchesWhole supplies them, so trailing text after the address
// fails. The last label needs two to four letters after a dot, so a host with no dot fails.
const char* kEmail = R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})";

}  // namespace

TEST(Regex, ValidatorPatterns) {
    struct Case {
        const char* pattern;
        bool whole;  // whole-text match, else search ignoring case
        const char* text;
        bool expected;
    } cases[] = {
        {kNumber, false, "0123", true},
        {kNumber, false, "12a", false},
        {kNumber, false, "１２３", false},  // full-width digits are not ASCII digits
        {kFloat, false, "+", true},
        {kFloat, false, ".", true},
        {kFloat, false, "-.5", true},
        {kFloat, false, "5.", true},
        {kFloat, false, "10.25", true},
        {kFloat, false, "0123", false},
        {kFloat, false, "1e5", false},
        {kHttp, false, "see HTTPS://example.com/x now", true},
        {kHttp, false, "no link here", false},
        {kBlank, true, "", true},
        {kBlank, true, " \t\u3000\n", true},
        {kBlank, true, " x ", false},
        {kEmail, true, "someone.else@example.com", true},
        {kEmail, true, "someone@example.com extra", false},
        {kEmail, true, "someone@example", false},
    };
    for (const auto& c : cases) {
        // Whole-text cases get no options and so are case-sensitive; search cases get
        // CaseInsensitive.
        const Regex re(c.pattern, c.whole ? 0u : uint32_t{Regex::CaseInsensitive});
        // ASSERT stops at a pattern that does not compile and prints error() rather than checking
        // a meaningless match.
        ASSERT_TRUE(re.isValid()) << c.pattern << ": " << re.error();
        const bool got = c.whole ? re.matchesWhole(c.text) : re.found(c.text);
        EXPECT_EQ(got, c.expected) << c.pattern << " on \"" << c.text << "\"";
    }
}

// Each malformed pattern leaves the object inert: every query returns its empty form, and the
// static matches() compiles the pattern and fails the same way.
TEST(Regex, BadPatternsReportAndMatchNothing) {
    for (const char* pattern : {"(", "[a-", "a{2,1}", "*a", "(?<name", "\\"}) {
        const Regex re(pattern);
        EXPECT_FALSE(re.isValid()) << pattern;
        EXPECT_FALSE(re.error().empty()) << pattern;
        EXPECT_FALSE(re.search("aaa").has_value());
        EXPECT_FALSE(re.found("aaa"));
        EXPECT_FALSE(re.matchesWhole("a"));
        EXPECT_TRUE(re.allMatches("aaa").empty());
        EXPECT_FALSE(re.replaceAll("aaa", "b").has_value());
        EXPECT_EQ(re.numberOfCaptureGroups(), 0u);
        EXPECT_FALSE(Regex::matches(pattern, "a"));
    }
    // For this valid pattern, error() is empty.
    const Regex good("a+");
    EXPECT_TRUE(good.isValid());
    EXPECT_TRUE(good.error().empty());
}

TEST(Regex, SearchGivesUTF16RangesAndGroups) {
    const Regex re(R"((\d+)-(\d+)?x)");
    ASSERT_EQ(re.numberOfCaptureGroups(), 2u);
    // The emoji takes units 0 and 1 and the space takes unit 2, so the match starts at 3 and
    // "12-x" spans 4 units. search returns only this first match, never "3-4x".
    const auto m = re.search("😀 12-x 3-4x");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->range(), NSMakeRange(3, 4));  // the emoji counts two units
    EXPECT_EQ(m->text(), "12-x");
    // ranges holds the whole match at index 0 and then one entry per group, so its size is the
    // group count plus one.
    ASSERT_EQ(m->ranges.size(), 3u);
    EXPECT_EQ(m->texts[1], "12");
    EXPECT_EQ(m->ranges[1], NSMakeRange(3, 2));
    EXPECT_FALSE(m->ranges[2].found());  // the optional group took no part
    EXPECT_EQ(m->texts[2], "");

    EXPECT_FALSE(re.search("nothing").has_value());
    EXPECT_TRUE(re.found("xx 1-2x"));
    // matchesWhole fails here because "xx " comes before the matching part.
    EXPECT_FALSE(re.matchesWhole("xx 1-2x"));
    EXPECT_TRUE(re.matchesWhole("1-2x"));
}

TEST(Regex, AllMatchesAndReplace) {
    const Regex digits(R"(\d+)");
    std::vector<std::string> found;
    for (const auto& m : digits.allMatches("a1b22c333")) found.push_back(m.text());
    EXPECT_EQ(found, (std::vector<std::string>{"1", "22", "333"}));

    // Empty matches advance instead of looping.
    EXPECT_EQ(Regex("x*").allMatches("ab").size(), 3u);

    // In the replacement, $n inserts group n and a backslash makes the dollar literal. A reference
    // past the group count makes the whole call return no value, while text with no match comes
    // back unchanged.
    const Regex mail(R"((\w+)@(\w+))");
    EXPECT_EQ(mail.replaceAll("ann@home, bob@work", "$2:$1"), "home:ann, work:bob");
    EXPECT_EQ(mail.replaceAll("ann@home", "\\$1"), "$1");
    EXPECT_FALSE(mail.replaceAll("ann@home", "$5").has_value());  // no group 5
    EXPECT_EQ(mail.replaceAll("none", "$1"), "none");

    // Multibyte target and replacement are handled as whole characters.
    EXPECT_EQ(Regex("中").replaceAll("中文中", "字"), "字文字");
}

TEST(Regex, OptionsAndOddInput) {
    EXPECT_TRUE(Regex("ABC", Regex::CaseInsensitive).matchesWhole("abc"));
    EXPECT_FALSE(Regex("ABC").matchesWhole("abc"));
    EXPECT_TRUE(Regex("a.b", Regex::IgnoreMetacharacters).matchesWhole("a.b"));
    EXPECT_FALSE(Regex("a.b", Regex::IgnoreMetacharacters).matchesWhole("axb"));
    EXPECT_TRUE(Regex("a.b", Regex::DotMatchesLineSeparators).matchesWhole("a\nb"));
    EXPECT_FALSE(Regex("a.b").matchesWhole("a\nb"));
    // With AnchorsMatchLines, ^ also matches right after the newline, giving one match per line.
    EXPECT_EQ(Regex("^b", Regex::AnchorsMatchLines).allMatches("b\nb").size(), 2u);
    // Ill-formed UTF-8 is matched as U+FFFD, never a crash.
    EXPECT_TRUE(Regex(".").matchesWhole("\xff"));
    EXPECT_TRUE(Regex::matches("[\\u4e00-\\u9fa5]+", "中文"));
    // Copies share the compiled pattern and stay usable after the original is gone.
    std::optional<Regex> original(std::in_place, "b+");
    const Regex copy = *original;
    original.reset();
    // The result is dereferenced directly because this search must find "bb".
    EXPECT_EQ(copy.search("abbc")->text(), "bb");
}

TEST(Regex, RunawayMatchCountsAsNoMatch) {
    // Catastrophic backtracking: ICU's step limit stops it instead of hanging the caller.
    const Regex re("(a+)+$");
    // Forty a's followed by b leave an exponential number of ways to split the a's between the
    // nested quantifiers, and every split fails at b.
    EXPECT_FALSE(re.found(std::string(40, 'a') + "b"));
    // The limit must not reject short inputs that really match.
    EXPECT_TRUE(re.found("aaa"));
}
