/*
 * Table-driven checks of the NSStringExtend text validators. Each test gives one validator a list
 * of texts, each with the answer it must return. The shared check helper runs the validator on
 * every text and reports each mismatch along with the quoted text. The tables pin down edge cases:
 * the empty string, leading spaces, full-width digits, sign-only and dot-only numbers, and the
 * length of an email's last part. They also cover a link scheme anywhere in the text, mobile and
 * telephone lengths and prefixes, and case-sensitive image extensions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NSStringExtend.h"

namespace {

using S = NSStringExtend;

// One row of a table: the text handed to a validator and the answer it must give for it.
struct Case {
    std::string text;
    bool expected;
};

// Takes a plain function pointer, so only static validators with a string_view parameter fit.
// EXPECT_EQ keeps going after a mismatch, so one run reports every failing row. The text is
// printed inside quotes so that leading or trailing spaces stay visible.
void check(bool (*validator)(std::string_view), const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(validator(c.text), c.expected) << '"' << c.text << '"';
}

// Only ASCII digits count. A sign, a space or full-width digits make the text fail, a leading zero
// is allowed, and the empty string fails.
TEST(ValidatorTest, Numbers) {
    check(S::isNumberString, {{"0123", true},
                              {"7", true},
                              {"", false},
                              {"12a", false},
                              {"-1", false},
                              {"１２３", false},  // full-width digits
                              {" 1", false}});
}

// A lone sign, a lone dot, a missing whole or fraction part and a leading plus all pass. A leading
// zero before further digits, an exponent, a space, a second dot and a doubled sign all fail. A
// single 0 and 0.5 still pass.
TEST(ValidatorTest, FloatNumbers) {
    check(S::isFloatNumberString, {{"+", true},
                                   {"-", true},
                                   {".", true},
                                   {"-.5", true},
                                   {"5.", true},
                                   {"10.25", true},
                                   {"0", true},
                                   {"0.5", true},
                                   {"+10", true},
                                   {"0123", false},
                                   {"1e5", false},
                                   {"", false},
                                   {" 5", false},
                                   {"1.2.3", false},
                                   {"--1", false}});
}

// Empty text and text made only of spaces, tabs and newlines count as blank; one visible character
// anywhere makes it not blank.
TEST(ValidatorTest, Blank) {
    check(S::isBlankString, {{"", true}, {"  \t\n", true}, {" a ", false}});
}

// The part after the last dot must have two to four letters, as the single-letter and museum rows
// show. The local part may hold dots, underscores, percent, plus and minus, and the domain may
// hold digits and hyphens. An empty local part, a domain without a dot, or other text before the
// address fails.
TEST(ValidatorTest, Email) {
    check(S::isEmailString, {{"sales.rep@example.com", true},
                             {"a_b%c+d-e@mail-1.example.cn", true},
                             {"x@y.info", true},
                             {"x@y.museum", false},  // at most four letters after the dot
                             {"x@y.c", false},
                             {"@y.com", false},
                             {"x@y", false},
                             {"name x@y.com", false},
                             {"", false}});
}

// Only the letters A to Z in either case pass; digits, a space, a CJK character and the empty
// string each make it fail.
TEST(ValidatorTest, English) {
    check(S::isEnglishString, {{"bob", true},
                               {"Alice", true},
                               {"", false},
                               {"bob1", false},
                               {"bo b", false},
                               {"张", false}});
}

// An http or https scheme in any case passes anywhere in the text, even when followed by a single
// slash or by other symbols. A bare scheme with nothing after the colon, another scheme and the
// empty string fail.
TEST(ValidatorTest, Links) {
    check(S::isHttpString, {{"see http://example.com/x for details", true},
                            {"HTTPS://EXAMPLE.COM", true},
                            {"http:/x", true},
                            {"https:|\\x", true},
                            {"ftp://example.com", false},
                            {"http:", false},
                            {"", false}});
}

// Exactly eleven digits are needed. Prefixes 138, 150, 186, 147 and 133 pass and 170 fails; ten or
// twelve digits and a leading plus with a country code fail.
TEST(ValidatorTest, MobileNumbers) {
    check(S::isMobileNumber, {{"13800138000", true},
                              {"15012345678", true},
                              {"18612345678", true},
                              {"14712345678", true},
                              {"13312345678", true},
                              {"17012345678", false},
                              {"1380013800", false},
                              {"138001380001", false},
                              {"+8613800138000", false},
                              {"", false}});
}

// Digits only, starting with 0: eleven, ten and twelve digits pass here. Eight digits without the
// leading zero, a hyphen, or only seven digits in all fail.
TEST(ValidatorTest, TelephoneNumbers) {
    check(S::isTelephoneNumber, {{"01012345678", true},
                                 {"0201234567", true},
                                 {"057112345678", true},
                                 {"12345678", false},
                                 {"010-12345678", false},
                                 {"0101234", false}});
}

// Only lower-case png and jpg at the end of the path pass, and one trailing slash is tolerated.
// Upper case, jpeg, no extension at all, or an extension on an earlier part of the path fail.
TEST(ValidatorTest, ImageExtensions) {
    check(S::isImageExtension, {{"photo.png", true},
                                {"/a/b/photo.jpg", true},
                                {"dir/photo.jpg/", true},
                                {"photo.PNG", false},
                                {"photo.jpeg", false},
                                {"photo", false},
                                {"a.png/photo", false},
                                {"", false}});
}

}  // namespace
