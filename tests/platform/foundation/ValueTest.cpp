/*
 * Tests number parsing from text, the Value variant with its ordered Dictionary, and text encoding
 * conversion. Parsing skips leading whitespace, reads the longest valid numeric prefix and
 * otherwise yields zero, clamping out-of-range integers to the target type's limits. Value tests
 * cover kind queries, numeric conversion across kinds and the decimal text of doubles. Dictionary
 * tests check that keys keep insertion order through replacement, removal, copy and move.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Encoding.h"
#include "NumberText.h"
#include "TestSupport.h"
#include "Value.h"

TEST(NumberText, IntValueRules) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"  42", 42},
        {"\t-17abc", -17},
        {"+8", 8},
        {"abc", 0},
        {"12.9", 12},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
        {"00012", 12},
    };
    // The sign must touch the digits, so "- 5" gives 0. Parsing stops at the first non-digit and
    // drops any fraction, and overflow saturates at the int32 limits instead of wrapping.
    for (const auto& c : cases) EXPECT_EQ(textIntValue(c.text), c.expected) << c.text;
    // The 64-bit parser saturates the same way; the first text is one past INT64_MAX.
    EXPECT_EQ(textLongLongValue("9223372036854775808"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(textLongLongValue("-9223372036854775808"), std::numeric_limits<int64_t>::min());
}

TEST(NumberText, DoubleAndBoolRules) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {{"3.5", 3.5}, {" -0.25x", -0.25}, {".5", 0.5}, {"5.", 5.0}, {"1e3", 1000},
                 {"1e", 1},    {"0x10", 0},        {"inf", 0},  {"", 0},     {"-.", 0}};
    // An optional fraction and exponent are accepted, and a dangling "e" is ignored. "0x10" stops
    // at the x, "inf" is not a number, and "-." has no digits, so it gives 0.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(textDoubleValue(c.text), c.expected) << c.text;
    EXPECT_FLOAT_EQ(textFloatValue("0.1"), 0.1f);

    struct BoolCase {
        const char* text;
        bool expected;
    } bools[] = {{"YES", true}, {"yes", true}, {"true", true},   {"T", true},    {"1", true},
                 {"9", true},   {"0", false},  {"000", false},   {"0007", true}, {"-1", true},
                 {"  y", true}, {"NO", false}, {"false", false}, {"", false},    {"+0y", true}};
    // True when the first character after spaces, a sign and leading zeros is Y, T or a digit 1-9,
    // in either case. So "0007", "-1" and "+0y" are true, while "000" and "NO" are false.
    for (const auto& c : bools) EXPECT_EQ(textBoolValue(c.text), c.expected) << c.text;
}

TEST(Value, KindsAndNumericAccess) {
    EXPECT_TRUE(Value().isNil());
    EXPECT_TRUE(Value(true).isBool());
    EXPECT_TRUE(Value(7).isInt());
    EXPECT_TRUE(Value(int64_t{1} << 40).isInt());
    EXPECT_TRUE(Value(1.5).isDouble());
    EXPECT_TRUE(Value("text").isString());  // not a boolean
    EXPECT_EQ(Value("  12abc").intValue(), 12);
    EXPECT_EQ(Value(3.9).intValue(), 3);
    // A double beyond int32 saturates at INT32_MAX.
    EXPECT_EQ(Value(1e20).intValue(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Value(true).integerValue(), 1);
    EXPECT_EQ(Value("0012").integerValue(), 12);
    // An array has no numeric value and reads as 0.
    EXPECT_EQ(Value(Array{}).integerValue(), 0);
    EXPECT_EQ(Value(2.5).stringValue(), "2.5");
    EXPECT_EQ(Value(0.1).stringValue(), "0.1");
    EXPECT_EQ(Value(12).stringValue(), "12");
    // Round doubles read as plain decimals; only magnitudes that need an exponent get one.
    EXPECT_EQ(Value(70.0).stringValue(), "70");
    EXPECT_EQ(Value(1200.0).stringValue(), "1200");
    EXPECT_EQ(Value(-300.0).stringValue(), "-300");
    EXPECT_EQ(Value(1e20).stringValue(), "1e+20");
    EXPECT_EQ(Value(1.5e-7).stringValue(), "1.5e-07");
    // Numbers compare by value across the int and double kinds, but never equal a string.
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value("1"));
}

TEST(Value, DictionaryKeepsInsertionOrder) {
    Dictionary d;
    d.set("b", 1);
    d.set("a", 2);
    d.set("c", 3);
    // Replacing a key keeps its original position.
    d.set("a", 4);  // replaced in place
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(d["a"].intValue(), 4);
    EXPECT_TRUE(d["missing"].isNil());
    EXPECT_TRUE(d.remove("b"));
    EXPECT_FALSE(d.remove("b"));
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "c"}));
    Dictionary same{{"c", 3}, {"a", 4}};
    // The two dictionaries compare equal even though their keys were added in a different order.
    EXPECT_EQ(d, same);
}

TEST(Encoding, DecodeAndEncode) {
    Data gb = hexBytes("C4 E3");
    auto text = decodeText(gb.data(), gb.size(), TextEncoding::GB18030);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "\xE4\xBD\xA0");  // 你
    // The same bytes are not valid UTF-8, so decoding fails instead of substituting.
    EXPECT_FALSE(decodeText(gb.data(), gb.size(), TextEncoding::UTF8));
    auto back = encodeText(*text, TextEncoding::GB18030);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, "\xC4\xE3");
    Data withNul = hexBytes("61 62 00 63");
    // Decoding stops at the first NUL byte.
    EXPECT_EQ(*decodeCString(withNul.data(), withNul.size(), TextEncoding::UTF8), "ab");
    // Each sample must be rejected; on failure its bytes are printed in hex.
    for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xE4\xBD"})
        EXPECT_FALSE(isValidUTF8(bad)) << toHex(Data(bad, bad + std::strlen(bad)));
}

TEST(Value, LargeDictionaryLookupsSurviveGrowthCopiesAndRemoval) {
    Dictionary d;
    // Hundreds of keys test lookups at a size well beyond the small cases above.
    for (int i = 0; i < 500; ++i) d.set("key" + std::to_string(i), i);
    d.set("key7", -7);  // replaced in place
    ASSERT_EQ(d.size(), 500u);
    // The copy is taken before the removal, so moved still holds key3 while d does not, and moving
    // the copy keeps its contents.
    Dictionary copy = d;
    Dictionary moved = std::move(copy);
    EXPECT_TRUE(d.remove("key3"));
    for (const Dictionary* dict : {&d, &moved}) {
        EXPECT_EQ(dict->get("key7").intValue(), -7);
        EXPECT_EQ(dict->get("key499").intValue(), 499);
        EXPECT_EQ(dict->keys().back(), "key499");
    }
    EXPECT_FALSE(d.contains("key3"));
    EXPECT_TRUE(moved.contains("key3"));
    // Removal closes the gap: key4 moves to position 3 and can still be looked up.
    EXPECT_EQ(d.keys()[3], "key4");
    EXPECT_EQ(d.get("key4").intValue(), 4);
    // After clear the dictionary must accept and find new keys.
    d.clear();
    EXPECT_FALSE(d.contains("key4"));
    d.set("a", 1);
    EXPECT_EQ(d.get("a").intValue(), 1);
}
