/*
 * Exercises the JSON reader and writer through parseJSON and writeJSON, checking which Value kinds
 * they produce and accept. The parsing tests check several things: object key order follows the
 * text, numbers become integers or doubles by their spelling and range, and every malformed input
 * gives an empty result plus an NSError in NSCocoaErrorDomain with kJSONReadErrorCode instead of
 * an exception. The writing tests pin the exact compact and pretty text, and the write error code
 * for values that have no JSON form. A round trip joins the two directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Json.h"
#include "NSError.h"

TEST(Json, ParseKeepsOrderAndKinds) {
    std::shared_ptr<NSError> error;
    // One literal covers the number boundaries. The int64 minimum and maximum stay integers, while
    // 18446744073709551615, which is beyond int64, is expected back as a double. The escapes
    // include a surrogate pair that must join into one four-byte character.
    const auto v = parseJSON(
        R"({"b":1,"a":[true,null,2.5,"x",1.0],"c":{"min":-9223372036854775808,)"
        R"("max":9223372036854775807,"huge":18446744073709551615},"t":"\u4e2d\ud83d\ude00"})",
        &error);
    // The streamed message is only built when the assertion fails, so error is dereferenced only
    // then.
    ASSERT_TRUE(v.has_value()) << error->localizedDescription();
    EXPECT_FALSE(error);
    const Dictionary& d = *v->dictionary();
    // keys() lists insertion order, so b, a, c, t shows that the parser kept the text's order and
    // did not sort.
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"b", "a", "c", "t"}));
    EXPECT_TRUE(d["b"].isInt());
    const Array& a = *d["a"].array();
    EXPECT_TRUE(a[0].isBool());
    EXPECT_TRUE(a[1].isNil());
    EXPECT_TRUE(a[2].isDouble());
    EXPECT_EQ(*a[3].string(), "x");
    // 1.0 is integral yet expected as a double, so the spelling picks the kind, not the value.
    EXPECT_TRUE(a[4].isDouble());
    const Dictionary& c = *d["c"].dictionary();
    EXPECT_EQ(c["min"].longLongValue(), std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(c["max"].isInt());
    EXPECT_EQ(c["max"].longLongValue(), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(c["huge"].isDouble());
    EXPECT_EQ(*d["t"].string(), "中😀");
}

TEST(Json, ParseEdges) {
    // For a duplicate key, the first position is kept (a before b) but the last value, 3, is the
    // one stored.
    const auto dup = parseJSON(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->dictionary()->keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ((*dup->dictionary())["a"].intValue(), 3);
    EXPECT_EQ(parseJSON("42"), Value(42));
    EXPECT_EQ(parseJSON(" \"s\" "), Value("s"));
    // A leading UTF-8 byte-order mark is expected to be skipped.
    EXPECT_EQ(parseJSON("\xEF\xBB\xBF{}"), Value(Dictionary{}));
    EXPECT_EQ(parseJSON("[]"), Value(Array{}));
    const std::string text = R"({"k":[1,2]})";
    // The Data overload takes raw bytes and must agree with the string overload.
    EXPECT_EQ(parseJSON(Data(text.begin(), text.end())), Value(Dictionary{{"k", Array{1, 2}}}));

    // Exactly kJSONMaxDepth nested arrays is the deepest input accepted; one level more is among
    // the failures below.
    std::string deep(kJSONMaxDepth, '[');
    deep += std::string(kJSONMaxDepth, ']');
    EXPECT_TRUE(parseJSON(deep).has_value());
}

// Each bad input must fail without throwing and, when an error pointer is given, fill it in. The
// input is then parsed again with no pointer, to show that leaving it out is allowed.
TEST(Json, ParseErrorsAreReportedNotThrown) {
    const std::string tooDeep =
        std::string(kJSONMaxDepth + 1, '[') + std::string(kJSONMaxDepth + 1, ']');
    // A million unclosed brackets check that depth is limited before nesting can exhaust the
    // stack.
    const std::string veryDeep(1000000, '[');
    // The cases include trailing commas, single quotes, trailing text, invalid UTF-8 inside and
    // after a value, a lone high surrogate, a number that overflows a double, and a NUL after a
    // complete object (the length 8 keeps it).
    for (const std::string& bad :
         {std::string(""), std::string("{"), std::string(R"({"a":})"), std::string("[1,]"),
          std::string("{'a':1}"), std::string("nul"), std::string("[1] x"), std::string("\"\xff\""),
          std::string("[\"a\"]\xc3"), std::string(R"("\ud800")"), std::string("1e400"),
          std::string("{\"a\":1}\0", 8), tooDeep, veryDeep}) {
        std::shared_ptr<NSError> error;
        EXPECT_FALSE(parseJSON(bad, &error).has_value()) << bad.substr(0, 20);
        ASSERT_TRUE(error) << bad.substr(0, 20);
        EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
        EXPECT_EQ(error->code(), kJSONReadErrorCode);
        EXPECT_FALSE(error->localizedDescription().empty());
        EXPECT_FALSE(parseJSON(bad).has_value());  // no error asked for: still fine
    }
    std::shared_ptr<NSError> error;
    parseJSON("[1,]", &error);
    // The message is expected to say where the fault is, so it names a column.
    EXPECT_NE(error->localizedDescription().find("column"), std::string::npos)
        << error->localizedDescription();
}

TEST(Json, WriteCompactAndPretty) {
    const Value v =
        Dictionary{{"b", 1}, {"a", Array{true, nullptr, 2.5, "x"}}, {"e", Dictionary{}}};
    // Compact output has no spaces, keeps dictionary insertion order and prints an empty
    // dictionary as {}.
    EXPECT_EQ(writeJSON(v), R"({"b":1,"a":[true,null,2.5,"x"],"e":{}})");
    // Pretty style indents two spaces per level, puts a space after each colon, keeps empty
    // containers on one line and has no final newline.
    EXPECT_EQ(writeJSON(v, JSONStyle::Pretty),
              "{\n"
              "  \"b\": 1,\n"
              "  \"a\": [\n"
              "    true,\n"
              "    null,\n"
              "    2.5,\n"
              "    \"x\"\n"
              "  ],\n"
              "  \"e\": {}\n"
              "}");
    // Each value is paired with the exact compact text it must produce. A whole double keeps .0 so
    // it reads back as a double, Data becomes a quoted string of its encoded bytes, and a Date is
    // written as its seconds number, with 1.5 staying fractional.
    struct Case {
        Value value;
        const char* json;
    } cases[] = {
        {Value(), "null"},
        {Value("中\n\"q\""), R"("中\n\"q\"")"},
        {Value(3.0), "3.0"},
        {Value(Data{'f', 'o', 'o'}), R"("Zm9v")"},
        {Value(Date{1700000000}), "1700000000"},
        {Value(Date{1.5}), "1.5"},
        {Value(false), "false"},
        {Value(Array{}), "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(writeJSON(c.value), c.json) << c.value.description();
}

TEST(Json, WriteErrors) {
    // These values have no JSON form: an NSError inside an array, NaN, infinity, and invalid UTF-8
    // in a string or in a key. Each error message must contain the word given in why.
    struct Case {
        Value value;
        const char* why;
    } cases[] = {
        {Value(Array{NSError::errorWithDomain("d", 1)}), "NSError"},
        {Value(std::nan("")), "NaN"},
        {Value(Dictionary{{"k", std::numeric_limits<double>::infinity()}}), "infinity"},
        {Value("\xff"), "UTF-8"},
        {Value(Dictionary{{"\xc3", 1}}), "UTF-8"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<NSError> error;
        EXPECT_FALSE(writeJSON(c.value, JSONStyle::Compact, &error).has_value());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), kJSONWriteErrorCode);
        EXPECT_NE(error->localizedDescription().find(c.why), std::string::npos)
            << error->localizedDescription();
    }
    // Starting from one empty array and wrapping it kJSONMaxDepth+1 times gives kJSONMaxDepth+2
    // levels, so the writer must refuse it just as the parser would.
    Value deep = Array{};
    for (int i = 0; i < kJSONMaxDepth + 1; ++i) deep = Array{deep};
    EXPECT_FALSE(writeJSON(deep).has_value());
}

TEST(Json, RoundTrip) {
    const Value v = Dictionary{
        {"z", 1}, {"y", Array{-1, 0.25, "文字", Dictionary{{"n", nullptr}}}}, {"x", true}};
    // Both styles must read back equal. Key order is checked separately from equality.
    for (JSONStyle style : {JSONStyle::Compact, JSONStyle::Pretty}) {
        const auto text = writeJSON(v, style);
        ASSERT_TRUE(text);
        const auto back = parseJSON(*text);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, v);
        EXPECT_EQ(back->dictionary()->keys(), v.dictionary()->keys());
    }
}
