/*
 * Tests for attributed text and text layout: UTF-16 lengths, attribute runs, enumeration and
 * editing of attributed strings; line breaking, run metrics, line origins and alignment in
 * framesetter frames; start, middle and end truncation; and drawing text into bitmaps, including
 * from two threads at once. Measured widths are compared against measureTextLine for the same font
 * within kTolerance, so layout and measurement are checked against each other. Drawing is checked
 * by scanning the rendered bitmap for rows or columns inked in a given colour. The last test
 * renders a label with attributed text and checks its alignment, underline and highlight colour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "CGContext.h"
#include "CTFrame.h"
#include "CTFramesetter.h"
#include "CTLine.h"
#include "CTParagraphStyle.h"
#include "NSAttributedString.h"
#include "NSStringDrawing.h"
#include "Snapshot.h"
#include "TextMeasure.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UILabel.h"

namespace {

// Allowed gap between a layout width and a direct measurement of the same text.
constexpr double kTolerance = 0.05;

// One-entry attribute dictionary holding only a system font of the given size, bold or regular.
Dictionary fontAttributes(CGFloat size, bool bold = false) {
    return Dictionary{{NSFontAttributeName,
                       bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size)}};
}

// Each line's string range is mapped back through the source text to get the characters that line
// holds, line breaks included.
std::vector<std::string> lineTexts(const CTFrame& frame, const NSAttributedString& text) {
    std::vector<std::string> out;
    for (const auto& line : frame.lines())
        out.push_back(text.attributedSubstringFromRange(line->stringRange())->string());
    return out;
}

// A rectangular path at the origin, used as the frame's area; a large height lets every line fit.
CGPath rectPath(CGFloat w, CGFloat h) {
    CGPath path;
    path.addRect(CGRectMake(0, 0, w, h));
    return path;
}

// ---- NSAttributedString ---------------------------------------------------------------------

TEST(AttributedStringTest, LengthsCountUtf16Units) {
    struct Case {
        std::string text;
        size_t length;
        std::string stored;
    };
    // Lengths count UTF-16 units: each Han character is one unit, and the emoji is a surrogate
    // pair of two, so "a😀b" has length 4. The ill-formed byte becomes one replacement character
    // and counts as one.
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"国国", 2, "国国"},
        {"a😀b", 4, "a😀b"},
        {"", 0, ""},
        {"a\xff"
         "b",
         3,
         "a\xef\xbf\xbd"
         "b"},  // ill-formed: replacement character
    };
    for (const auto& c : cases) {
        NSAttributedString text(c.text);
        EXPECT_EQ(text.length(), c.length) << c.text;
        EXPECT_EQ(text.string(), c.stored);
    }
}

TEST(AttributedStringTest, AttributesSplitAndMergeRuns) {
    auto text = NSMutableAttributedString::initWithString("abcdefgh", fontAttributes(14));
    auto red = UIColor::redColor();
    text->addAttribute(NSForegroundColorAttributeName, red, {2, 3});
    // Colouring characters 2 to 4 splits the single font run into three: [0,2), [2,5) and [5,8).
    ASSERT_EQ(text->runs().size(), 3u);
    NSRange range;
    Dictionary attributes = text->attributesAtIndex(3, &range);
    EXPECT_EQ(range, NSMakeRange(2, 3));
    EXPECT_TRUE(attributes.get(NSForegroundColorAttributeName).objectAs<UIColor>()->isEqual(*red));
    // The font's effective range spans all runs: its value is the same everywhere.
    text->attributeAtIndex(NSFontAttributeName, 6, &range);
    EXPECT_EQ(range, NSMakeRange(0, 8));
    EXPECT_TRUE(text->attributeAtIndex(NSForegroundColorAttributeName, 0, &range).isNil());
    EXPECT_EQ(range, NSMakeRange(0, 2));
    // Setting an equal colour on the rest joins the runs again (equal values, new objects).
    text->addAttribute(NSForegroundColorAttributeName, UIColor::colorWithRed(1, 0, 0, 1), {0, 2});
    text->addAttribute(NSForegroundColorAttributeName, UIColor::colorWithRed(1, 0, 0, 1), {5, 3});
    // Runs merge by value equality, not object identity, so colouring the rest with fresh but
    // equal colours leaves one run.
    EXPECT_EQ(text->runs().size(), 1u);
    text->removeAttribute(NSForegroundColorAttributeName, {0, 8});
    // Removing the colour everywhere still leaves a single run, now holding only the font.
    EXPECT_EQ(text->runs().size(), 1u);
    EXPECT_FALSE(text->attributesAtIndex(0).contains(NSForegroundColorAttributeName));
}

TEST(AttributedStringTest, EnumerateVisitsValueRangesInOrderIncludingNil) {
    auto text = NSMutableAttributedString::initWithString("0123456789");
    text->addAttribute("CustomAttributeStringKeyLinkSection", UIColor::blueColor(), {2, 3});
    text->addAttribute("CustomAttributeStringKeyLinkSection", UIColor::redColor(), {7, 2});
    // Another attribute splits runs but not the ranges of this one.
    text->addAttribute(NSUnderlineStyleAttributeName, NSUnderlineStyleSingle, {3, 5});
    std::vector<std::pair<NSRange, bool>> seen;
    text->enumerateAttribute("CustomAttributeStringKeyLinkSection", {0, 10}, 0,
                             [&](const Value& value, NSRange range, bool&) {
                                 seen.push_back({range, !value.isNil()});
                             });
    // Ranges with no value are visited too, reported as nil, so the visited ranges together cover
    // 0 to 10 with no gaps.
    const std::vector<std::pair<NSRange, bool>> expected = {
        {{0, 2}, false}, {{2, 3}, true}, {{5, 2}, false}, {{7, 2}, true}, {{9, 1}, false}};
    EXPECT_EQ(seen, expected);

    seen.clear();
    text->enumerateAttribute("CustomAttributeStringKeyLinkSection", {3, 5},
                             NSAttributedStringEnumerationReverse,
                             [&](const Value& value, NSRange range, bool& stop) {
                                 seen.push_back({range, !value.isNil()});
                                 stop = seen.size() == 2;
                             });
    // Enumeration is clipped to the 3..8 range and runs from the end: red [7,8) comes first, then
    // nil [5,7), and stopping after two visits means the clipped blue part [3,5) is never seen.
    const std::vector<std::pair<NSRange, bool>> reversed = {{{7, 1}, true}, {{5, 2}, false}};
    EXPECT_EQ(seen, reversed);

    size_t runs = 0;
    text->enumerateAttributes({0, 10}, 0, [&](const Dictionary&, NSRange, bool&) { ++runs; });
    // Boundaries at 0, 2, 3, 5, 7, 8, 9 and 10 give seven attribute runs.
    EXPECT_EQ(runs, 7u);
}

TEST(AttributedStringTest, SubstringsAndEditingKeepAttributes) {
    // Indices: a 0, b 1, the emoji 2 and 3, c 4, d 5; the red colour covers exactly the emoji's
    // surrogate pair.
    auto text = NSMutableAttributedString::initWithString("ab😀cd", fontAttributes(10));
    text->addAttribute(NSForegroundColorAttributeName, UIColor::redColor(), {2, 2});
    auto sub = text->attributedSubstringFromRange({1, 4});
    EXPECT_EQ(sub->string(), "b😀c");
    // Three runs: b, the red emoji, and c.
    EXPECT_EQ(sub->runs().size(), 3u);
    // A range ending inside the pair does not split it.
    EXPECT_EQ(text->attributedSubstringFromRange({0, 3})->string(), "ab");

    // Replaced characters take the first replaced character's attributes; insertions at
    // the start those of the character after them.
    text->replaceCharactersInRange({2, 2}, "XY");
    EXPECT_EQ(text->string(), "abXYcd");
    // X (index 2) and Y (index 3) both take the red of the first replaced unit; c at index 4 keeps
    // its own attributes.
    EXPECT_TRUE(text->attributesAtIndex(3).contains(NSForegroundColorAttributeName));
    EXPECT_FALSE(text->attributesAtIndex(4).contains(NSForegroundColorAttributeName));
    text->replaceCharactersInRange({0, 0}, "<");
    EXPECT_EQ(text->string(), "<abXYcd");
    EXPECT_TRUE(text->attributesAtIndex(0).contains(NSFontAttributeName));
    text->appendAttributedString(NSAttributedString("!", fontAttributes(20)));
    EXPECT_EQ(text->length(), 8u);
    // The runs are "<ab" (font 10), red "XY", "cd" (font 10) and "!" (font 20); the appended
    // character's larger font keeps it from merging.
    EXPECT_EQ(text->runs().size(), 4u);
    text->deleteCharactersInRange({0, 3});
    EXPECT_EQ(text->string(), "XYcd!");

    // The copy is independent: adding an underline to it makes the two strings unequal.
    NSMutableAttributedString copy(*text);
    EXPECT_TRUE(copy.isEqualToAttributedString(*text));
    copy.addAttribute(NSUnderlineStyleAttributeName, 1, {0, 1});
    EXPECT_FALSE(copy.isEqual(*text));
}

TEST(AttributedStringTest, RangesOutsideTheTextThrow) {
    auto text = NSMutableAttributedString::initWithString("abc");
    EXPECT_THROW(text->addAttribute("k", 1, {2, 2}), RangeError);
    EXPECT_THROW(text->attributesAtIndex(3), RangeError);
    EXPECT_THROW(text->attributedSubstringFromRange({4, 0}), RangeError);
    // A location near the size_t maximum must throw rather than wrap around when the length is
    // added.
    EXPECT_THROW(text->replaceCharactersInRange({static_cast<size_t>(-1), 2}, "x"), RangeError);
    // An empty range exactly at the end of the text is valid; none of the throwing calls above
    // changed the string.
    EXPECT_NO_THROW(text->addAttribute("k", 1, {3, 0}));
    EXPECT_EQ(text->string(), "abc");
}

// ---- Line layout ----------------------------------------------------------------------------

TEST(FramesetterTest, LatinBreaksBetweenWordsAndChineseAnywhere) {
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat hello = measureTextLine("Hello ", *font).width;
    const CGFloat han = measureTextLine("国", *font).width;
    struct Case {
        std::string text;
        CGFloat width;
        std::vector<std::string> lines;
    };
    // Spaces stay at the end of their line; Han text breaks between any two characters; each
    // newline ends its line, and an empty paragraph gets a line of its own.
    const Case cases[] = {
        {"Hello world", hello + 5, {"Hello ", "world"}},
        {"Hello world", 1000, {"Hello world"}},
        {"国国国国国国", 3.5 * han, {"国国国", "国国国"}},
        {"a\nb", 1000, {"a\n", "b"}},
        {"a\n\nb", 1000, {"a\n", "\n", "b"}},
        // A word wider than the line breaks inside it.
        {"Supercalifragilistic", 3 * han, {}},
        // The Chinese full stop does not start a line.
        {"国国。国", 2.5 * han, {"国", "国。", "国"}},
    };
    for (const auto& c : cases) {
        NSAttributedString text(c.text, fontAttributes(14));
        auto framesetter = CTFramesetter::createWithAttributedString(text);
        auto frame = framesetter->createFrame({0, 0}, rectPath(c.width, 1000));
        const auto lines = lineTexts(*frame, text);
        if (c.lines.empty()) {
            EXPECT_GT(lines.size(), 1u) << c.text;
            std::string joined;
            for (const auto& l : lines) joined += l;
            EXPECT_EQ(joined, c.text);
            for (const auto& line : frame->lines()) EXPECT_LE(line->width(), c.width + 1e-6);
        } else {
            EXPECT_EQ(lines, c.lines) << c.text;
        }
        // With a height of 1000, every case shows its whole text.
        EXPECT_EQ(frame->visibleStringRange(), NSMakeRange(0, text.length())) << c.text;
    }
}

TEST(FramesetterTest, RunsCarryTheirAttributesAndMetrics) {
    // Two runs: bold 20-point "AAA", then red 12-point "bbb".
    auto text = NSMutableAttributedString::initWithString("AAAbbb", fontAttributes(20, true));
    text->addAttributes(fontAttributes(12), {3, 3});
    text->addAttribute(NSForegroundColorAttributeName, UIColor::redColor(), {3, 3});
    auto line = CTLine::createWithAttributedString(*text);
    const auto& runs = line->glyphRuns();
    ASSERT_EQ(runs.size(), 2u);
    auto big = UIFont::boldSystemFontOfSize(20);
    auto small = UIFont::systemFontOfSize(12);
    CGFloat ascent, descent, leading;
    const double w0 = runs[0]->typographicBounds({0, 0}, &ascent, &descent, &leading);
    EXPECT_DOUBLE_EQ(ascent, big->ascender());
    // The descender is stored as a negative number; the reported descent is its positive negation.
    EXPECT_DOUBLE_EQ(descent, -big->descender());
    EXPECT_EQ(leading, 0);
    EXPECT_NEAR(w0, measureTextLine("AAA", *big).width, kTolerance);
    EXPECT_EQ(runs[0]->stringRange(), NSMakeRange(0, 3));
    EXPECT_EQ(runs[1]->stringRange(), NSMakeRange(3, 3));
    // The second run starts where the first ends.
    EXPECT_NEAR(runs[1]->positions({0, 1}).front().x, w0, 1e-9);
    EXPECT_NEAR(runs[1]->x(), w0, 1e-9);
    EXPECT_TRUE(runs[1]->attributes().contains(NSForegroundColorAttributeName));
    // The line takes the largest ascent and descent.
    line->typographicBounds(&ascent, &descent, nullptr);
    EXPECT_DOUBLE_EQ(ascent, big->ascender());
    EXPECT_NEAR(line->width(), w0 + runs[1]->width(), 1e-9);
    EXPECT_EQ(line->glyphCount(), 6u);
    EXPECT_NEAR(line->offsetForStringIndex(3), w0, 1e-9);
    // A point half a point past the run boundary maps to the first character of the second run.
    EXPECT_EQ(line->stringIndexForPosition({w0 + 0.5, 0}), 3u);

    // Without a font the engine's default of 12 points.
    auto plain = CTLine::createWithAttributedString(NSAttributedString("x"));
    EXPECT_EQ(plain->glyphRuns()[0]->font()->pointSize(), 12);
}

TEST(FramesetterTest, LineOriginsStackFromTheTopWithTheSpacingAdjustment) {
    const CGFloat adjustment = 4;
    auto style =
        CTParagraphStyle::create({{CTParagraphStyleSpecifier::LineSpacingAdjustment, adjustment}});
    Dictionary attributes = fontAttributes(16);
    attributes.set(kCTParagraphStyleAttributeName, style);
    NSAttributedString text("one\ntwo\nthree", attributes);
    auto font = UIFont::systemFontOfSize(16);
    const CGFloat h = 200;
    auto frame =
        CTFramesetter::createWithAttributedString(text)->createFrame({0, 0}, rectPath(300, h));
    const auto origins = frame->lineOrigins();
    ASSERT_EQ(origins.size(), 3u);
    // Origins are y-up, so the first baseline sits one ascender below the top of the 200-high
    // frame.
    EXPECT_NEAR(origins[0].y, h - font->ascender(), 1e-9);
    for (size_t i = 1; i < origins.size(); ++i)
        EXPECT_NEAR(origins[i - 1].y - origins[i].y, font->lineHeight() + adjustment, 1e-9);
    EXPECT_EQ(origins[0].x, 0);
    // Origins can be requested for a sub-range; here just the second line.
    EXPECT_EQ(frame->lineOrigins({1, 1}).size(), 1u);

    CGFloat value = -1;
    EXPECT_TRUE(
        style->getValueForSpecifier(CTParagraphStyleSpecifier::LineSpacingAdjustment, value));
    EXPECT_EQ(value, adjustment);
    // Returns false for a specifier the style was not created with.
    EXPECT_FALSE(style->getValueForSpecifier(CTParagraphStyleSpecifier::Alignment, value));

    // The suggested size: three lines and two spacings.
    NSRange fit;
    const CGSize size =
        CTFramesetter::createWithAttributedString(text)->suggestFrameSizeWithConstraints(
            {0, 0}, {300, CGFLOAT_MAX}, &fit);
    // Three lines and two gaps between them: 3 × lineHeight + 2 × 4.
    EXPECT_NEAR(size.height, 3 * font->lineHeight() + 2 * adjustment, 1e-9);
    // The width is that of the widest line, "three".
    EXPECT_NEAR(size.width, measureTextLine("three", *font).width, kTolerance);
    EXPECT_EQ(fit, NSMakeRange(0, text.length()));
}

TEST(FramesetterTest, OnlyLinesThatFitTheHeightAreLaidOut) {
    auto font = UIFont::systemFontOfSize(14);
    NSAttributedString text("a\nb\nc\nd", fontAttributes(14));
    auto frame = CTFramesetter::createWithAttributedString(text)->createFrame(
        {0, 0}, rectPath(100, 2.5 * font->lineHeight()));
    EXPECT_EQ(frame->lines().size(), 2u);
    // Shown are "a\n" and "b\n", 4 units, while stringRange still covers the whole 7-unit text.
    EXPECT_EQ(frame->visibleStringRange(), NSMakeRange(0, 4));
    EXPECT_EQ(frame->stringRange(), NSMakeRange(0, 7));
    // A sub-range of the string.
    auto part =
        CTFramesetter::createWithAttributedString(text)->createFrame({2, 3}, rectPath(100, 100));
    // The range {2,3} is "b\nc", laid out as its own two lines.
    EXPECT_EQ(lineTexts(*part, text), (std::vector<std::string>{"b\n", "c"}));
}

TEST(FramesetterTest, AlignmentPlacesLineOrigins) {
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat w = measureTextLine("abc", *font).width;
    for (auto [alignment, factor] : {std::pair{CTTextAlignment::Left, 0.0},
                                     {CTTextAlignment::Center, 0.5},
                                     {CTTextAlignment::Right, 1.0}}) {
        Dictionary attributes = fontAttributes(14);
        attributes.set(NSParagraphStyleAttributeName,
                       CTParagraphStyle::create({{CTParagraphStyleSpecifier::Alignment,
                                                  static_cast<CGFloat>(alignment)}}));
        auto frame =
            CTFramesetter::createWithAttributedString(NSAttributedString("abc", attributes))
                ->createFrame({0, 0}, rectPath(100, 50));
        // The origin's x is the free space times the factor: 0 for left, half for centre, all of
        // it for right.
        EXPECT_NEAR(frame->lineOrigins()[0].x, (100 - w) * factor, kTolerance);
    }
}

// ---- Truncation ----------------------------------------------------------------------------

TEST(TruncationTest, LinesEndWithTheTokenWithinTheWidth) {
    Dictionary attributes = fontAttributes(14);
    attributes.set(NSForegroundColorAttributeName, UIColor::redColor());
    NSAttributedString text("这是一行很长很长的文字，放不下", attributes);
    auto line = CTLine::createWithAttributedString(text);
    auto token = CTLine::createWithAttributedString(NSAttributedString("……", attributes));
    const double full = line->width();
    for (double width : {full / 2, full / 3, full - 1}) {
        auto cut = line->createTruncatedLine(width, CTLineTruncationType::End, token.get());
        ASSERT_TRUE(cut) << width;
        EXPECT_LE(cut->width(), width + 1e-9);
        // The cut should fall short of the target by less than two 14-point characters.
        EXPECT_GT(cut->width(), width - 2 * 14);  // no more than about a character short
        const auto& runs = cut->glyphRuns();
        ASSERT_GE(runs.size(), 2u);
        EXPECT_EQ(runs.back()->text(), "……");
        // The token run keeps its own attributes, and the text kept is the start of the original
        // line.
        EXPECT_TRUE(runs.back()->attributes().contains(NSForegroundColorAttributeName));
        EXPECT_EQ(runs.front()->text().rfind("这是", 0), 0u);
    }
    // A line that fits comes back whole; a width below the token's gives null.
    auto whole = line->createTruncatedLine(full + 1, CTLineTruncationType::End, token.get());
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole->width(), full, 1e-9);
    // When the target width cannot even hold the token, no line is returned; a NaN width is
    // treated the same.
    EXPECT_FALSE(
        line->createTruncatedLine(token->width() / 2, CTLineTruncationType::End, token.get()));
    EXPECT_FALSE(line->createTruncatedLine(NAN, CTLineTruncationType::End, token.get()));
}

TEST(TruncationTest, StartAndMiddleTruncation) {
    NSAttributedString text("abcdefghijklmnopqrstuvwxyz", fontAttributes(14));
    auto line = CTLine::createWithAttributedString(text);
    auto token = CTLine::createWithAttributedString(NSAttributedString("……", fontAttributes(14)));
    const double width = line->width() / 2;

    auto start = line->createTruncatedLine(width, CTLineTruncationType::Start, token.get());
    ASSERT_TRUE(start);
    EXPECT_LE(start->width(), width + 1e-9);
    EXPECT_EQ(start->glyphRuns().front()->text(), "……");
    EXPECT_EQ(start->glyphRuns().back()->text().back(), 'z');
    // With start truncation, the token leads and the kept tail begins right after it, at x equal
    // to the token's width.
    EXPECT_NEAR(start->glyphRuns().back()->x(), token->width(), 1e-9);

    auto middle = line->createTruncatedLine(width, CTLineTruncationType::Middle, token.get());
    ASSERT_TRUE(middle);
    EXPECT_LE(middle->width(), width + 1e-9);
    // Middle truncation gives three runs: the head, the token and the tail.
    ASSERT_EQ(middle->glyphRuns().size(), 3u);
    EXPECT_EQ(middle->glyphRuns()[0]->text().front(), 'a');
    EXPECT_EQ(middle->glyphRuns()[1]->text(), "……");
    EXPECT_EQ(middle->glyphRuns()[2]->text().back(), 'z');

    // With a null token, truncation still returns a line within the width.
    auto bare = line->createTruncatedLine(width, CTLineTruncationType::End, nullptr);
    ASSERT_TRUE(bare);
    EXPECT_LE(bare->width(), width + 1e-9);
}

// ---- Measuring and drawing ------------------------------------------------------------------

// Rows of a bitmap that hold a pixel with the colour channel above half.
std::pair<int, int> inkedRows(const CGImage& image, int channel) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const RGBA8 p = image.pixelAt(x, y);
            const int value = channel == 0 ? p.red : channel == 1 ? p.green : p.blue;
            // Pixels that are nearly transparent are skipped, so edge pixels with low alpha do not
            // widen the range.
            if (p.alpha > 128 && value > 128) {
                if (first < 0) first = y;
                last = y;
            }
        }
    return {first, last};
}

TEST(TextDrawingTest, AttributedStringsMeasureLikeTheirLines) {
    auto font = UIFont::systemFontOfSize(14);
    NSAttributedString text("Hello world", fontAttributes(14));
    const CGSize one = text.size();
    EXPECT_NEAR(one.width, measureTextLine("Hello world", *font).width, kTolerance);
    EXPECT_DOUBLE_EQ(one.height, font->lineHeight());
    const CGFloat hello = measureTextLine("Hello", *font).width;
    const CGRect wrapped =
        text.boundingRectWithSize({hello + 10, CGFLOAT_MAX}, NSStringDrawingUsesLineFragmentOrigin);
    EXPECT_DOUBLE_EQ(wrapped.size.height, 2 * font->lineHeight());
    EXPECT_NEAR(wrapped.size.width, measureTextLine("world", *font).width, kTolerance);
    // An empty string measures as a zero size.
    EXPECT_EQ(NSAttributedString().size(), CGSizeZero);
}

TEST(TextDrawingTest, LinesDrawUprightInAFlippedContext) {
    // The label's way: flip the context, then draw the line at a y-up text position.
    // An underscore sits below the baseline, so its ink must show below it.
    const CGFloat h = 60;
    Dictionary attributes = fontAttributes(40);
    attributes.set(NSForegroundColorAttributeName, UIColor::redColor());
    auto line = CTLine::createWithAttributedString(NSAttributedString("_", attributes));
    auto context = CGContext::createBitmap({60, h}, false, 1);
    // The translate and negative y scale flip the bitmap so that y grows upward, as line drawing
    // expects.
    context->translateCTM(0, h);
    context->scaleCTM(1, -1);
    const CGFloat baselineUp = 30;  // y-up: 30 above the bottom, so row 30 from the top
    context->setTextPosition(5, baselineUp);
    line->draw(*context);
    const auto [first, last] = inkedRows(*context->makeImage(), 0);
    ASSERT_GE(first, 0);
    // Ink starts no higher than the baseline row, less one row for rounding, and ends within about
    // a third of the 40-point size below it.
    EXPECT_GE(first, 29);
    EXPECT_LE(last, 30 + 40 / 3);
}

TEST(TextDrawingTest, StringsDrawInTheRectangleInTheirColour) {
    auto font = UIFont::systemFontOfSize(20);
    UIGraphicsBeginImageContextWithOptions({200, 100}, false, 1);
    CGContext* c = UIGraphicsGetCurrentContext();
    // The returned size is the size of the laid-out text, not of the rectangle passed in.
    const CGSize size = drawText(*c, "国国", CGRectMake(10, 10, 180, 80), *font, {0, 0, 1, 1});
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_NEAR(size.width, measureTextLine("国国", *font).width, kTolerance);
    EXPECT_DOUBLE_EQ(size.height, font->lineHeight());
    const auto [first, last] = inkedRows(*image->cgImage(), 2);
    // Blue ink stays within the rectangle's top and one line height below it.
    ASSERT_GE(first, 10);
    EXPECT_LE(last, 10 + font->lineHeight());
    // Pixels outside the rectangle stay fully transparent, since the context is not opaque.
    EXPECT_EQ(image->pixelAt(5, 5), (RGBA8{0, 0, 0, 0}));
}

TEST(TextDrawingTest, DrawnLinesFollowTheLimitsAndTruncate) {
    auto font = UIFont::systemFontOfSize(14);
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    struct Case {
        CGRect rect;
        LineBreakMode mode;
        int numberOfLines;
        int lines;
    };
    const CGFloat lh = font->lineHeight();
    // A lines value of 0 means unlimited wrapping, so the expected height comes from measureText.
    const Case cases[] = {
        {CGRectMake(0, 0, 120, 1000), LineBreakMode::WordWrap, 0, 0},
        {CGRectMake(0, 0, 120, 2.5 * lh), LineBreakMode::WordWrap, 0, 2},
        {CGRectMake(0, 0, 120, 1000), LineBreakMode::TruncatingTail, 1, 1},
        {CGRectMake(0, 0, 120, 1), LineBreakMode::TruncatingTail, 0, 1},
        {CGRectMake(0, 0, 120, 3 * lh), LineBreakMode::TruncatingMiddle, 2, 2},
    };
    const CGSize wrapped = measureText(text, *font, {120, 1000});
    for (const auto& k : cases) {
        auto context = CGContext::createBitmap({200, 400}, false, 1);
        const CGSize drawn = drawText(*context, text, k.rect, *font, {0, 0, 0, 1}, k.mode,
                                      NSTextAlignment::Left, k.numberOfLines);
        // Otherwise the height is the line count times the line height.
        const CGFloat expectedHeight = k.lines == 0 ? wrapped.height : k.lines * lh;
        EXPECT_DOUBLE_EQ(drawn.height, expectedHeight) << k.lines;
        EXPECT_LE(drawn.width, 120 + 1e-6);
    }
}

// Two threads lay out, draw and measure at the same time; the test passes if both finish and every
// measurement stays positive.
TEST(TextDrawingTest, ThreadsDrawAndMeasureTogether) {
    auto worker = [] {
        for (int i = 0; i < 20; ++i) {
            NSAttributedString text("国 text " + std::to_string(i), fontAttributes(13));
            auto frame = CTFramesetter::createWithAttributedString(text)->createFrame(
                {0, 0}, rectPath(40, 200));
            auto context = CGContext::createBitmap({40, 200}, false, 2);
            frame->draw(*context);
            drawText(*context, "abc 国", CGRectMake(0, 0, 40, 40), *UIFont::systemFontOfSize(12),
                     {1, 0, 0, 1});
            EXPECT_GT(measureTextLine("abc", *UIFont::systemFontOfSize(12)).width, 0);
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
}

}  // namespace

// Columns of the image holding a pixel close to the colour (each component within 40).
std::pair<int, int> columnsOf(const CGImage& image, RGBA8 colour) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const RGBA8 p = image.pixelAt(x, y);
            // A pixel matches when it is close to opaque and each colour component differs by less
            // than 40.
            if (p.alpha > 200 && std::abs(p.red - colour.red) < 40 &&
                std::abs(p.green - colour.green) < 40 && std::abs(p.blue - colour.blue) < 40) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

TEST(AttributedLabelTest, DrawsItsAttributesCentredAndDropsThemForPlainText) {
    UILabel label(CGRectMake(0, 0, 200, 30));
    label.setFont(UIFont::systemFontOfSize(14));
    label.setTextAlignment(NSTextAlignment::Center);
    label.setHighlightedTextColor(UIColor::greenColor());
    auto text = NSAttributedString::initWithString(
        "link", Dictionary{{NSUnderlineStyleAttributeName, Value(NSUnderlineStyleSingle)},
                           {NSForegroundColorAttributeName, UIColor::redColor()}});
    label.setAttributedText(text);
    EXPECT_EQ(label.text(), "link");
    EXPECT_EQ(label.attributedText(), text);

    // The label's font stands in for the missing one: it measures as that font's text.
    const CGSize fits = label.sizeThatFits(CGSizeMake(200, 30));
    // The string has no font of its own, so it measures in the label's 14-point font, rounded up
    // to whole points.
    EXPECT_EQ(fits.width, std::ceil(measureTextLine("link", *UIFont::systemFontOfSize(14)).width));

    auto red = columnsOf(*Snapshot::renderView(label, 1), {255, 0, 0, 255});
    ASSERT_GE(red.first, 0);
    // In the 200-point-wide label, the middle of the red span lies within 3 of x = 100.
    EXPECT_NEAR((red.first + red.second) / 2.0, 100, 3);    // centred
    // The red span reaches at least the text width less 4, which is how the underline across the
    // whole word is checked.
    EXPECT_GE(red.second - red.first + 1, fits.width - 4);  // the underline spans the text

    label.setHighlighted(true);
    // While highlighted, the highlighted colour replaces the string's red: no red remains, but
    // green is drawn.
    EXPECT_LT(columnsOf(*Snapshot::renderView(label, 1), {255, 0, 0, 255}).first, 0);
    EXPECT_GE(columnsOf(*Snapshot::renderView(label, 1), {0, 255, 0, 255}).first, 0);

    label.setText("link");
    // Setting plain text drops the attributed string, and clearing the attributed text leaves the
    // text empty.
    EXPECT_EQ(label.attributedText(), nullptr);
    label.setAttributedText(nullptr);
    EXPECT_EQ(label.text(), "");
}
