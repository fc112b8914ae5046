#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "TextMeasure.h"
#include "UIFont.h"

namespace {

// Glyph advances are fractional and unhinted: sums agree within a small tolerance.
constexpr double kTolerance = 0.01;

TEST(UIFontTest, SystemFontsByPointSize) {
    auto regular = UIFont::systemFontOfSize(14);
    auto bold = UIFont::boldSystemFontOfSize(14);
    EXPECT_EQ(regular->pointSize(), 14);
    EXPECT_FALSE(regular->isBold());
    EXPECT_TRUE(bold->isBold());
    EXPECT_EQ(regular->className(), "UIFont");

    // An em of 14 units: the line is a little taller than the point size.
    EXPECT_GT(regular->ascender(), 10);
    EXPECT_LT(regular->descender(), 0);
    EXPECT_DOUBLE_EQ(regular->lineHeight(), regular->ascender() - regular->descender());
    EXPECT_GT(regular->lineHeight(), 14);
    EXPECT_LT(regular->lineHeight(), 14 * 1.5);

    // Metrics scale with the size.
    auto big = UIFont::systemFontOfSize(28);
    EXPECT_NEAR(big->lineHeight(), 2 * regular->lineHeight(), 2 * kTolerance);

    EXPECT_TRUE(regular->isEqual(*UIFont::systemFontOfSize(14)));
    EXPECT_FALSE(regular->isEqual(*bold));
    EXPECT_FALSE(regular->isEqual(*big));
}

TEST(UIFontTest, InvalidPointSizesFallBackToTheDefault) {
    for (double size : {0.0, -3.0, std::nan(""), HUGE_VAL}) {
        auto font = UIFont::systemFontOfSize(size);
        EXPECT_EQ(font->pointSize(), UIFont::kDefaultPointSize) << size;
        EXPECT_GT(font->lineHeight(), 0);
    }
    EXPECT_EQ(UIFont::systemFontOfSize(1e12)->pointSize(), UIFont::kMaxPointSize);
}

TEST(TextMeasureTest, ChineseCharactersHaveOneEmOfWidth) {
    auto font = UIFont::systemFontOfSize(14);
    const CGSize one = measureTextLine("国", *font);
    const CGSize six = measureTextLine("国国国国国国", *font);
    EXPECT_NEAR(one.width, 14, 0.5);
    EXPECT_NEAR(six.width, 6 * one.width, kTolerance);
    EXPECT_DOUBLE_EQ(one.height, font->lineHeight());
    EXPECT_DOUBLE_EQ(six.height, one.height);
}

TEST(TextMeasureTest, EveryLineHasTheFontsLineHeight) {
    auto font = UIFont::systemFontOfSize(14);
    for (const char* text : {"A", "bob", "国A", "1234", "國"}) {
        EXPECT_DOUBLE_EQ(measureTextLine(text, *font).height, font->lineHeight()) << text;
    }
}

TEST(TextMeasureTest, EmptyTextIsAZeroSize) {
    auto font = UIFont::systemFontOfSize(14);
    EXPECT_EQ(measureTextLine("", *font), (CGSize{0, 0}));
    EXPECT_EQ(measureText("", *font, {100, 100}), (CGSize{0, 0}));
}

TEST(TextMeasureTest, BoldLatinIsWider) {
    const std::string text = "Sales report";
    EXPECT_GT(measureTextLine(text, *UIFont::boldSystemFontOfSize(14)).width,
              measureTextLine(text, *UIFont::systemFontOfSize(14)).width);
}

TEST(TextMeasureTest, WrappedCaptionGrowsInWholeLines) {
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat em = measureTextLine("国", *font).width;
    const CGFloat line = font->lineHeight();
    const std::string ten = "国国国国国国国国国国";

    // Ten characters in a width of four and a half: lines of four, four and two.
    const CGSize wrapped = measureText(ten, *font, {4.5 * em, 1e6});
    EXPECT_NEAR(wrapped.width, 4 * em, kTolerance);
    EXPECT_NEAR(wrapped.height, 3 * line, kTolerance);

    // A height of two and a half lines keeps two whole lines.
    const CGSize clipped = measureText(ten, *font, {4.5 * em, 2.5 * line});
    EXPECT_NEAR(clipped.height, 2 * line, kTolerance);

    // A height below one line still keeps the first.
    const CGSize first = measureText(ten, *font, {4.5 * em, 1});
    EXPECT_NEAR(first.height, line, kTolerance);

    // Text that fits measures as on one line.
    const CGSize fits = measureText("国国", *font, {4.5 * em, 1e6});
    EXPECT_NEAR(fits.width, 2 * em, kTolerance);
    EXPECT_NEAR(fits.height, line, kTolerance);
}

TEST(TextMeasureTest, WordAndCharacterWrapping) {
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat word = measureTextLine("abcdef", *font).width;
    const CGFloat width = word * 1.5;
    const std::string text = "abcdef abcdef";
    const CGSize byWord = measureText(text, *font, {width, 1e6}, LineBreakMode::WordWrap);
    const CGSize byChar = measureText(text, *font, {width, 1e6}, LineBreakMode::CharacterWrap);
    // Word wrap puts each word on a line of its own.
    EXPECT_NEAR(byWord.width, word, kTolerance);
    EXPECT_NEAR(byWord.height, 2 * font->lineHeight(), kTolerance);
    // Character wrap fills the first line past the first word.
    EXPECT_GT(byChar.width, word);
    EXPECT_LE(byChar.width, width);
    EXPECT_NEAR(byChar.height, 2 * font->lineHeight(), kTolerance);

    // A word longer than the line breaks between characters.
    const CGSize longWord = measureText("abcdefabcdef", *font, {width, 1e6});
    EXPECT_LE(longWord.width, width);
    EXPECT_NEAR(longWord.height, 2 * font->lineHeight(), kTolerance);
}

TEST(TextMeasureTest, LineBreaksInTheText) {
    auto font = UIFont::systemFontOfSize(14);
    const CGSize lines = measureText("ab\ncd", *font, {1e6, 1e6});
    EXPECT_NEAR(lines.height, 2 * font->lineHeight(), kTolerance);
    // One line keeps the break on the line.
    EXPECT_DOUBLE_EQ(measureTextLine("ab\ncd", *font).height, font->lineHeight());
    EXPECT_GT(measureTextLine("ab\ncd", *font).width, measureTextLine("abcd", *font).width);
}

TEST(TextMeasureTest, UnboundedAndDegenerateBounds) {
    auto font = UIFont::systemFontOfSize(14);
    const std::string text = "国国国";
    const CGSize line = measureTextLine(text, *font);
    for (CGSize bounds : {CGSize{2147483648.0, 2147483648.0}, CGSize{std::nan(""), std::nan("")},
                          CGSize{kTextUnboundedExtent, 1e300}}) {
        EXPECT_EQ(measureText(text, *font, bounds), line);
    }
    // No width: one character a line.
    const CGSize narrow = measureText(text, *font, {0, 1e6});
    EXPECT_NEAR(narrow.height, 3 * font->lineHeight(), kTolerance);
}

TEST(TextMeasureTest, InvalidUtf8IsMeasuredWithReplacements) {
    auto font = UIFont::systemFontOfSize(14);
    const std::string bad(
        "a\xff\xfe"
        "b\0c",
        6);
    const CGSize size = measureTextLine(bad, *font);
    EXPECT_GT(size.width, measureTextLine("ab", *font).width);
    EXPECT_DOUBLE_EQ(size.height, font->lineHeight());
}

TEST(TextMeasureTest, RunsInSeveralFonts) {
    auto small = UIFont::systemFontOfSize(14);
    auto large = UIFont::systemFontOfSize(28);
    const CGSize a = measureTextLine("国国", *small);
    const CGSize b = measureTextLine("国国", *large);
    const CGSize both = measureTextRuns({{"国国", small}, {"国国", large}}, {1e6, 1e6},
                                        LineBreakMode::WordWrap, true);
    EXPECT_NEAR(both.width, a.width + b.width, kTolerance);
    // The line is as tall as its tallest font.
    EXPECT_NEAR(both.height, large->lineHeight(), kTolerance);

    // Wrapped: the small run on one line, the large one on the next.
    const CGSize wrapped = measureTextRuns({{"国国国", small}, {"国国", large}}, {b.width + 1, 1e6},
                                           LineBreakMode::WordWrap, false);
    EXPECT_NEAR(wrapped.height, small->lineHeight() + large->lineHeight(), kTolerance);

    EXPECT_EQ(measureTextRuns({}, {100, 100}, LineBreakMode::WordWrap, false), (CGSize{0, 0}));
    // A run without a font is in the default system font.
    EXPECT_EQ(measureTextRuns({{"国", nullptr}}, {1e6, 1e6}, LineBreakMode::WordWrap, true),
              measureTextLine("国", *UIFont::systemFontOfSize(UIFont::kDefaultPointSize)));
}

TEST(TextMeasureTest, ThreadsMeasureTheSame) {
    auto font = UIFont::systemFontOfSize(14);
    const CGSize expected = measureText("国国国国国国 abc def", *font, {50, 1e6});
    std::vector<CGSize> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] {
            auto own = UIFont::systemFontOfSize(14);
            for (int k = 0; k < 20; ++k)
                results[i] = measureText("国国国国国国 abc def", *own, {50, 1e6});
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
