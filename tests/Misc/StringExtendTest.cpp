/*
 * Exercises the string, array and text-measuring helpers: keyed replacement, joining, splitting
 * into key–value lists, fetching properties from arrays, conversion of values to text and of hex
 * text to numbers, sizing plain and multi-font text, and parsing dates. Most tests are tables of
 * inputs and expected outputs, with the input streamed into any failure message. NamedItem gives
 * the joining and fetching helpers an object whose name is reached as a property, beside
 * dictionaries that hold the same key. The measuring tests compare against measureTextLine and the
 * font's line height, rounded up to whole points, rather than against fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CNumber.h"
#include "CObjectMapping.h"
#include "NSAttributedStringExtend.h"
#include "NSStringExtend.h"
#include "TextMeasure.h"

namespace {

using S = NSStringExtend;

TEST(StringReplaceTest, KeysInOrderWithoutRegardToCase) {
    // Keys match whatever their letter case, so "TSF_GT" is found by "tsf_gt". The braces are
    // removed by mapping them to empty text.
    EXPECT_EQ(S::replaceString("a TSF_GT 1 and b tsf_lt 2 {x}",
                               Dictionary{{"tsf_gt", ">"}, {"tsf_lt", "<"}, {"{", ""}, {"}", ""}}),
              "a > 1 and b < 2 x");
    // Each key works on what the keys before it left.
    EXPECT_EQ(S::replaceString("abc", Dictionary{{"a", "b"}, {"b", "c"}}), "ccc");
    // Replacement text is not searched again.
    EXPECT_EQ(S::replaceString("aaa", Dictionary{{"a", "aa"}}), "aaaaaa");
    // Letter case beyond ASCII, and Chinese text.
    EXPECT_EQ(S::replaceString("Äpfel äpfel", Dictionary{{"ä", "ae"}}), "aepfel aepfel");
    EXPECT_EQ(S::replaceString("上次更新: 今天", Dictionary{{"上次更新", "最后刷新"}}),
              "最后刷新: 今天");
    // Values in their text form; empty keys and texts.
    EXPECT_EQ(S::replaceString("n=$n", Dictionary{{"$n", 42}}), "n=42");
    // An empty key is skipped rather than matching between characters, leaving the text unchanged.
    EXPECT_EQ(S::replaceString("abc", Dictionary{{"", "x"}}), "abc");
    EXPECT_EQ(S::replaceString("", Dictionary{{"a", "x"}}), "");
    EXPECT_EQ(S::replaceString("abc", Dictionary{}), "abc");
}

TEST(StringJoinTest, JoinsWithTheTag) {
    EXPECT_EQ(S::megerStringWithTag(Array{"a", "b"}, ","), "a,b");
    EXPECT_EQ(S::megerStringWithTag(Array{"a"}, ","), "a");
    EXPECT_EQ(S::megerStringWithTag(Array{}, ","), "");
    // Non-text elements join in their text form: 1, 2.5, and true as 1.
    EXPECT_EQ(S::megerStringWithTag(Array{"a", 1, 2.5, true}, "|"), "a|1|2.5|1");
    EXPECT_EQ(S::megerStringWithTag(Array{"a", "b"}, ""), "ab");

    // This overload maps each element through the given function before joining, here putting #
    // before each number.
    EXPECT_EQ(S::megerStringWithTag(
                  Array{1, 2, 3}, [](const Value& v) { return "#" + v.stringValue(); }, ", "),
              "#1, #2, #3");

    const std::vector<std::string> parts = {"x", "y", "z"};
    // The builder is called with rising indexes until it sets stop. The text it returns on that
    // call is dropped, so three parts give "x-y-z".
    EXPECT_EQ(S::megerStringWithString(
                  [&](size_t index, bool& stop) {
                      if (index >= parts.size()) {
                          stop = true;
                          return std::string("unused");
                      }
                      return parts[index];
                  },
                  "-"),
              "x-y-z");
    // Stopping on the first call joins nothing and gives the empty text.
    EXPECT_EQ(S::megerStringWithString(
                  [](size_t, bool& stop) {
                      stop = true;
                      return std::string("unused");
                  },
                  "-"),
              "");
}

// An object whose name the joining and fetching read by property.
class NamedItem : public Object, public PropertyObject {
public:
    explicit NamedItem(std::string n = {}) : name(std::move(n)) {}
    std::string name;
    // Built once on first use, the class description declares the name field as property "name",
    // which is how the joining and fetching by property name reach it.
    static const PropertyClass& cls() {
        static const PropertyClass c = PropertyClass::make<NamedItem>(
            "NamedItem", nullptr, {declareProperty("name", &NamedItem::name)});
        return c;
    }
    const PropertyClass& propertyClass() const override { return cls(); }
};

// Wraps a fresh NamedItem in a shared pointer inside a Value, so it can sit in an Array beside
// dictionaries and plain values.
Value named(std::string name) {
    return Value(std::make_shared<NamedItem>(std::move(name)));
}

TEST(StringJoinTest, JoinsAPropertyOfEachElement) {
    const struct {
        const char* what;
        Array items;
        std::string joined;
    } cases[] = {
        {"mapped objects", {named("a"), named("b")}, "a,b"},
        {"dictionaries", {Dictionary{{"name", "x"}}, Dictionary{{"name", 7}}}, "x,7"},
        {"elements without the property",
         {named("a"), Dictionary{{"other", 1}}, "text", 3},
         "a,,,"},
        {"no elements", {}, ""},
    };
    // With a property name before the separator, each element adds its "name" property. Elements
    // without one add an empty piece, so four elements still give three commas.
    for (const auto& c : cases)
        EXPECT_EQ(S::megerStringWithTag(c.items, "name", ","), c.joined) << c.what;
}

// The pairs of a list as texts, in list order.
std::vector<std::pair<std::string, std::string>> pairsOf(const CQueueDictionary& list) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& pair : list)
        pairs.emplace_back(pair->idKey().stringValue(), pair->idValue().stringValue());
    return pairs;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(StringSplitTest, KeyValueText) {
    const struct {
        std::string text;
        std::string tag;
        std::optional<Pairs> pairs;
    } cases[] = {
        {"k1|v1|k2|v2", "|", Pairs{{"k1", "v1"}, {"k2", "v2"}}},
        // A repeated key is a second pair; the first one wins a lookup.
        {"k|v|k|w", "|", Pairs{{"k", "v"}, {"k", "w"}}},
        {"a|", "|", Pairs{{"a", ""}}},
        {"|", "|", Pairs{{"", ""}}},
        {"名::张三::年龄::30", "::", Pairs{{"名", "张三"}, {"年龄", "30"}}},
        // Odd numbers of pieces give nothing.
        {"a|b|c", "|", std::nullopt},
        {"", "|", std::nullopt},
        {"ab", "|", std::nullopt},
        // An empty tag splits nothing off: one piece.
        {"a|b", "", std::nullopt},
    };
    // A null list means the text split into an odd number of pieces. Pieces alternate key then
    // value, so "a|" gives key a with an empty value, and an empty tag leaves one piece.
    for (const auto& c : cases) {
        auto list = S::splitKeyValueString(c.text, c.tag);
        ASSERT_EQ(list != nullptr, c.pairs.has_value()) << c.text;
        if (!list) continue;
        EXPECT_EQ(pairsOf(*list), *c.pairs) << c.text;
        // Each element of the list is a CKvPair, whatever its key.
        for (const auto& pair : *list) EXPECT_EQ(pair->className(), "CKvPair");
    }
    // The repeated key stays as two pairs, and a lookup returns the first pair's value.
    auto twice = S::splitKeyValueString("k|v|k|w", "|");
    EXPECT_EQ(twice->getValueForKey("k"), Value("v"));
}

TEST(StringSplitTest, ItemsMergedByKey) {
    const struct {
        std::string text;
        Pairs pairs;
    } cases[] = {
        {"a=1;b=2", {{"a", "1"}, {"b", "2"}}},
        // A key seen again takes the later value at its first position.
        {"a=1;b=2;a=3", {{"a", "3"}, {"b", "2"}}},
        // Inside one item too.
        {"a=1=a=4;b=2", {{"a", "4"}, {"b", "2"}}},
        // Items with an odd number of pieces add nothing.
        {"a=1;bad;c=2;x=y=z", {{"a", "1"}, {"c", "2"}}},
        {"a=1;", {{"a", "1"}}},
        {"", {}},
    };
    // Unlike the key–value splitter, this one gives an empty list, not null, when nothing is
    // usable. Each item is split by "=", and an item with an odd piece count is dropped. "a=1=a=4"
    // yields two pairs, and the later value replaces a's value at its first place.
    for (const auto& c : cases) {
        auto list = S::splitString(c.text, ";", "=");
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(pairsOf(*list), c.pairs) << c.text;
    }
}

TEST(ArrayExtendTest, PropertyValuesOfEachElement) {
    const Array values = NSArrayExtend::fetchArrayObjectPorpertyValueWithPorperty(
        Array{named("a"), Dictionary{{"name", 5}}, named(""), "text", Value()}, "name");
    // Strings, nulls and other elements without the property give a null Value at their position,
    // so the result keeps the input's length. An empty name stays empty text.
    EXPECT_EQ(values, (Array{"a", 5, "", Value(), Value()}));
    EXPECT_TRUE(NSArrayExtend::fetchArrayObjectPorpertyValueWithPorperty({}, "name").empty());

    // The property lookup also reaches the boxed number's intValue, giving a plain 7.
    const Array numbers = {Value(CNumberInt::numberIntWithIntValue(7))};
    EXPECT_EQ(NSArrayExtend::fetchArrayObjectPorpertyValueWithPorperty(numbers, "intValue"),
              (Array{7}));
}

TEST(ArrayExtendTest, BoxedNumbersAsTexts) {
    const Array numbers = {
        Value(CNumberInt::numberIntWithIntValue(7)),
        Value(CNumberInt::numberIntWithIntValue(-12)),
        Value(CNumberDouble::numberDoubleWithDoubleValue(2.5)),
        Value(std::make_shared<CNumber>()),  // no number inside
        Value(7),                            // a plain number is no boxed one
        named("x"),
    };
    // Only boxed numbers that hold a value convert. An empty box, a plain 7 and a named object
    // each give empty text, keeping one entry per element.
    EXPECT_EQ(NSArrayExtend::cnumberArrayToNSStringArray(numbers),
              (std::vector<std::string>{"7", "-12", "2.5", "", "", ""}));
    EXPECT_TRUE(NSArrayExtend::cnumberArrayToNSStringArray({}).empty());
}

TEST(StringConversionTest, StringValue) {
    EXPECT_EQ(S::stringValue(Value()), "");
    EXPECT_EQ(S::stringValue("text"), "text");
    EXPECT_EQ(S::stringValue(""), "");
    EXPECT_EQ(S::stringValue(12), "12");
    EXPECT_EQ(S::stringValue(0.5), "0.5");
    // A boolean reads as 1, and an array as its items in parentheses, separated by commas.
    EXPECT_EQ(S::stringValue(true), "1");
    EXPECT_EQ(S::stringValue(Array{1, 2}), "(1, 2)");
}

TEST(StringConversionTest, HexToUInt) {
    // Leading whitespace and an optional 0x prefix are skipped, and reading stops at the first
    // non-hex character. So "12g4" gives 0x12 (18), and "0x" alone gives 0. A minus sign negates
    // modulo 2^32, so "-0x10" is 0xfffffff0.
    const std::vector<std::pair<std::string, uint32_t>> cases = {
        {"ff", 255},
        {"0xFF", 255},
        {"FF", 255},
        {"  0x1a", 26},
        {"\t7fffffff", 0x7fffffff},
        {"ffffffff", 0xffffffff},
        {"12g4", 0x12},
        {"zz", 0},
        {"", 0},
        {"0x", 0},
        {"0xg", 0},
        {"+10", 16},
        {"-1", 0xffffffff},
        {"-0x10", 0xfffffff0},
        {"100000000", 0},  // cut to the low 32 bits
        {"1234567890abcdef", 0x90abcdef},
        {"ffffffffffffffffff", 0xffffffff},  // past 64 bits: the largest value
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(S::hexToUInt(text), expected) << text;
}

TEST(StringMeasureTest, OneCharacterAndSix) {
    auto font = UIFont::systemFontOfSize(14);
    const CGSize one = S::charSizeWithFont(font);
    const CGSize six = S::stringSizeWithFont("国国国国国国", font);
    // Whole points, from the platform's measurement rounded up.
    const CGSize exact = measureTextLine("国", *font);
    // The size of one character is the platform's measurement of one wide glyph, with width and
    // height each rounded up. Six glyphs stay within one point of six times the exact width.
    EXPECT_EQ(one, (CGSize{std::ceil(exact.width), std::ceil(exact.height)}));
    EXPECT_NEAR(six.width, 6 * exact.width, 1);
    EXPECT_EQ(six.height, one.height);
    // The overloads taking a system font size build the same 14-point font, so they must match the
    // font-based results exactly.
    EXPECT_EQ(S::charSizeWithSystemFontSize(14), one);
    EXPECT_EQ(S::stringSizeWithSystemFontSize("国国国国国国", 14), six);
    EXPECT_GT(S::charSizeWithFont(UIFont::boldSystemFontOfSize(20)).height, one.height);
}

TEST(StringMeasureTest, MissingFontOrTextIsZero) {
    // A null font gives a zero size in every overload, as does empty text with a real font.
    EXPECT_EQ(S::charSizeWithFont(nullptr), (CGSize{0, 0}));
    EXPECT_EQ(S::stringSizeWithFont("abc", nullptr), (CGSize{0, 0}));
    EXPECT_EQ(S::stringSizeWithFont("abc", nullptr, 100.0), (CGSize{0, 0}));
    EXPECT_EQ(S::wrapStringSizeWithFont("abc", nullptr, CGSize{100, 100}), (CGSize{0, 0}));
    EXPECT_EQ(S::stringSizeWithFont("", UIFont::systemFontOfSize(14)), (CGSize{0, 0}));
}

TEST(StringMeasureTest, WrappedCaptionGrowsInWholeLines) {
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat em = measureTextLine("国", *font).width;
    const CGFloat line = font->lineHeight();
    const CGFloat width = 5.5 * em;

    std::string caption;
    CGFloat previous = 0;
    for (int n = 1; n <= 20; ++n) {
        caption += "国";
        const CGSize size = S::stringSizeWithFont(caption, font, width);
        // A width of 5.5 glyphs fits five per line, so n glyphs take (n + 4) / 5 lines: n = 5
        // gives 1, n = 6 gives 2, n = 20 gives 4.
        const int lines = (n + 4) / 5;
        // Height is the line count times the line height, rounded up. It never shrinks as glyphs
        // are added, and the width never passes the limit rounded up.
        EXPECT_EQ(size.height, std::ceil(lines * line)) << n;
        EXPECT_GE(size.height, previous);
        EXPECT_LE(size.width, std::ceil(width));
        previous = size.height;
        // The wrapping call, and the size form with kUnboundedHeight as its height, must equal the
        // width-only form.
        EXPECT_EQ(S::wrapStringSizeWithFont(caption, font, width), size);
        EXPECT_EQ(S::stringSizeWithFont(caption, font, CGSize{width, S::kUnboundedHeight}), size);
    }
    // Two lines are about twice the line height.
    EXPECT_NEAR(S::stringSizeWithFont("国国国国国国国国", font, width).height, 2 * line, 1);

    // Within a height of two and a half lines, only two lines count.
    EXPECT_EQ(S::wrapStringSizeWithFont(caption, font, CGSize{width, 2.5 * line}).height,
              std::ceil(2 * line));
    // The system-size form makes the same cut: given room for 2.5 lines, only the two whole lines
    // of the 20-glyph caption count.
    EXPECT_EQ(S::wrapStringSizeWithSystemFontSize(caption, 14, CGSize{width, 2.5 * line}).height,
              std::ceil(2 * line));
    // With no height limit, or a very large one, the 20-glyph caption measures all four lines.
    EXPECT_EQ(S::stringSizeWithSystemFontSize(caption, 14, width).height, std::ceil(4 * line));
    EXPECT_EQ(S::wrapStringSizeWithSystemFontSize(caption, 14, width).height, std::ceil(4 * line));
    EXPECT_EQ(S::stringSizeWithSystemFontSize(caption, 14, CGSize{width, 1e6}).height,
              std::ceil(4 * line));
}

TEST(StringMeasureTest, WordsWrapAtWordBoundaries) {
    auto font = UIFont::systemFontOfSize(14);
    const CGSize word = S::stringSizeWithFont("report", font);
    // Half a word of spare width cannot hold the second word, so it moves to a second line and the
    // width stays that of one word.
    const CGSize two = S::wrapStringSizeWithFont("report report", font, word.width * 1.5);
    EXPECT_EQ(two.width, word.width);
    EXPECT_NEAR(two.height, 2 * font->lineHeight(), 1);
}

}  // namespace

namespace {

TEST(AttributedStringMeasureTest, RunsInSeveralFonts) {
    using A = NSAttributedStringExtend;
    auto small = UIFont::systemFontOfSize(14);
    auto large = UIFont::boldSystemFontOfSize(28);
    // Two runs: three glyphs in a 14-point font, then two in a 28-point bold one, each also
    // measured alone for reference.
    const std::vector<TextRun> text = {{"国国国", small}, {"国国", large}};
    const CGSize smallRun = measureTextLine("国国国", *small);
    const CGSize largeRun = measureTextLine("国国", *large);

    // One line: both runs side by side, as tall as the larger font.
    const CGSize line = A::attributeStringSizeForContainWidth(text, 1000);
    EXPECT_NEAR(line.width, smallRun.width + largeRun.width, 1);
    // A line holding both fonts is as tall as the larger font's line height, rounded up.
    EXPECT_EQ(line.height, std::ceil(large->lineHeight()));
    // No wider than the width.
    EXPECT_EQ(A::attributeStringSizeForContainWidth(text, 50).width, 50);

    // Wrapped where the large run does not fit after the small one.
    const CGSize wrapped = A::attributeWrapStringSizeForContainWidth(text, largeRun.width + 1);
    // The width fits the large run alone with one point spare, so the large run cannot follow the
    // small one. The small run takes the first line and the large run the second, and the height
    // is the two line heights summed, then rounded up.
    EXPECT_EQ(wrapped.height, std::ceil(small->lineHeight() + large->lineHeight()));
    EXPECT_LE(wrapped.width, std::ceil(largeRun.width + 1));
    // Wide enough: one line.
    EXPECT_EQ(A::attributeWrapStringSizeForContainWidth(text, 1000), line);

    // No runs, or a single empty run, measure as zero.
    EXPECT_EQ(A::attributeWrapStringSizeForContainWidth({}, 100), (CGSize{0, 0}));
    EXPECT_EQ(A::attributeStringSizeForContainWidth({{"", small}}, 100), (CGSize{0, 0}));
}

}  // namespace

namespace {

// The tests run in UTC+8.
TEST(StringDateTest, TextToDate) {
    // Parsing uses the device's zone. The second text is the same day at 08:00, so it lies exactly
    // 8 * 3600 seconds after the first.
    EXPECT_EQ(NSStringExtend::toNSDate("2013-07-05", "yyyy-MM-dd"), Date{1372953600});
    EXPECT_EQ(NSStringExtend::toNSDate("2013-07-05 08:00:00", "yyyy-MM-dd HH:mm:ss"),
              Date{1372953600 + 8 * 3600});
    // Text that does not fit the format, or empty text, gives no date.
    EXPECT_EQ(NSStringExtend::toNSDate("yesterday", "yyyy-MM-dd"), std::nullopt);
    EXPECT_EQ(NSStringExtend::toNSDate("", "yyyy-MM-dd"), std::nullopt);
}

TEST(StringDateTest, LastMonthInTheDevicesCalendar) {
    // lastMonth gives the number of the month before the instant's month in the device's calendar,
    // wrapping from 1 to 12. The last case is late in a month by UTC but already in the next month
    // eight hours ahead.
    EXPECT_EQ(NSDateMonth::lastMonth(Date{1358251200}), 12);  // 2013-01-15
    EXPECT_EQ(NSDateMonth::lastMonth(Date{1372953600}), 6);   // 2013-07-05
    // 2013-01-31 20:00 UTC is already 1 February on the device.
    EXPECT_EQ(NSDateMonth::lastMonth(Date{1359662400}), 1);
}

}  // namespace
