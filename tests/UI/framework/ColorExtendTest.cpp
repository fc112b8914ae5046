// Colours from numbers and texts, the flat blues, and brighter and lighter variants.

#include <gtest/gtest.h>

#include <string>

#include "UIColorExtend.h"

namespace {

// ASSERT_TRUE stops only this helper on a null colour. All four channels are then compared within
// 1e-9, and what names the case in every failure.
void expectColour(const std::shared_ptr<UIColor>& colour, CGColor expected,
                  const std::string& what) {
    ASSERT_TRUE(colour) << what;
    const CGColor c = colour->cgColor();
    EXPECT_NEAR(c.red, expected.red, 1e-9) << what;
    EXPECT_NEAR(c.green, expected.green, 1e-9) << what;
    EXPECT_NEAR(c.blue, expected.blue, 1e-9) << what;
    EXPECT_NEAR(c.alpha, expected.alpha, 1e-9) << what;
}

// Flat blue built from its three bytes divided by 255, the same scale the number and text forms
// are checked against.
constexpr CGColor kFlatBlue{0x34 / 255.0, 0x98 / 255.0, 0xDB / 255.0, 1};

TEST(ColorExtendTest, NumbersGiveColours) {
    expectColour(UIColorExtend::colorWithHex(0x3498DB), UIColorExtend::flatBlueColor()->cgColor(),
                 "flat blue");
    expectColour(UIColorExtend::flatBlueColor(), kFlatBlue, "flat blue");
    // 0xFF000000 has zero in its low three bytes, so it gives black, and alpha stays 1 rather than
    // coming from the top byte.
    expectColour(UIColorExtend::colorWithHex(0xFF000000), {0, 0, 0, 1}, "top byte ignored");
    expectColour(UIColorExtend::colorWithHex(0xC6E2FF, 0.5), {0xC6 / 255.0, 0xE2 / 255.0, 1, 0.5},
                 "with alpha");
    expectColour(UIColorExtend::flatLightBlueColor(), {0xC6 / 255.0, 0xE2 / 255.0, 1, 1}, "light");
    expectColour(UIColorExtend::flatDarkBlueColor(), {0x29 / 255.0, 0x80 / 255.0, 0xB9 / 255.0, 1},
                 "dark");
    // Red, green and blue are divided by 255 and alpha is kept as given, with no clamping: 510
    // becomes 2, 255 becomes 1 and alpha 2 stays 2.
    expectColour(UIColorExtend::colorWithR(510, 0, 255, 2), {2, 0, 1, 2}, "not clamped");
}

TEST(ColorExtendTest, HexTexts) {
    struct Case {
        const char* text;
        bool valid;
        CGColor colour;
    };
    // The text takes an optional lower-case 0x, then six or eight characters, the last two being
    // alpha. The expected colours show that the colour part is read as one number up to the first
    // character that is not a hex digit: 12ZZ34 gives 0x12, which lands in blue only, and ZZZZZZ
    // gives black. An unreadable alpha such as ZZ leaves alpha at 1.
    const Case cases[] = {
        {"0x3498DB", true, kFlatBlue},
        {"3498DB", true, kFlatBlue},
        {"3498DBFF", true, kFlatBlue},
        {"0x3498db", true, kFlatBlue},
        {"3498DB80", true, {kFlatBlue.red, kFlatBlue.green, kFlatBlue.blue, 128 / 255.0}},
        {"ZZZZZZ", true, {0, 0, 0, 1}},
        {"3498DBZZ", true, kFlatBlue},
        {"12ZZ34", true, {0, 0, 0x12 / 255.0, 1}},
        {"#3498DB", false, {}},
        {"3498D", false, {}},
        // Only a lower-case x is a prefix: this is eight characters, "0X3498" and "DB".
        {"0X3498DB", true, {0, 0, 0, 0xDB / 255.0}},
        {"", false, {}},
        {"0x", false, {}},
        {"3498DBFF00", false, {}},
    };
    for (const Case& c : cases) {
        auto colour = UIColorExtend::colorWithHexString(c.text);
        // Rejected texts must give a null colour; every other text must give exactly the colour in
        // its row.
        if (!c.valid) {
            EXPECT_FALSE(colour) << c.text;
            continue;
        }
        expectColour(colour, c.colour, c.text);
    }
}

TEST(ColorExtendTest, CommaTexts) {
    struct Case {
        const char* text;
        bool rgba;
        CGColor colour;
    };
    // Parts are split on commas and read as decimals, with spaces around them allowed, and parts
    // beyond the fourth are ignored. A part that cannot be read, such as x, counts 0. 25.5e1 is
    // 255 and gives blue 1, while 1e999, which overflows, reads 0.
    const Case cases[] = {
        {"255,0,0", false, {1, 0, 0, 1}},
        {"215,226,9", false, {215 / 255.0, 226 / 255.0, 9 / 255.0, 1}},
        {"0,0,255,0.5", true, {0, 0, 1, 0.5}},
        {" 51, 102 ,153,1,99", true, {0.2, 0.4, 0.6, 1}},
        {"x,0,255,0.5", true, {0, 0, 1, 0.5}},
        // Missing parts: a colour part counts 0, the alpha 1.
        {"255,0", true, {1, 0, 0, 1}},
        {"", true, {0, 0, 0, 1}},
        {"255", false, {1, 1 / 255.0, 0, 1}},
        // Only decimals are numbers: hexadecimal, infinities and not-a-number read 0.
        {"0x40,nan,inf,1", true, {0, 0, 0, 1}},
        {"-inf,1e999,25.5e1,.5", true, {0, 0, 1, 0.5}},
    };
    for (const Case& c : cases) {
        // rgba picks the four-part reader; in every row read by the three-part reader, alpha comes
        // out as 1.
        auto colour = c.rgba ? UIColorExtend::colorWithRGBAString(c.text)
                             : UIColorExtend::colorWithRGBString(c.text);
        expectColour(colour, c.colour, c.text);
    }
}

// Lighter moves each colour channel 85% of the way to 1: 0.2 becomes 0.2 + 0.8 × 0.85 = 0.88.
// Brighter keeps the ratio between channels and moves the largest half way to 1: 0.8 becomes 0.9,
// so each channel is scaled by 1.125, giving 0.225 and 0.45. Black becomes 0.5 grey, and alpha is
// kept by both.
TEST(ColorExtendTest, BrighterAndLighter) {
    expectColour(UIColorExtend::lighterColorWithColor(*UIColor::blackColor()),
                 {0.85, 0.85, 0.85, 1}, "lighter black");
    expectColour(UIColorExtend::lighterColorWithColor(*UIColor::whiteColor()), {1, 1, 1, 1},
                 "lighter white");
    expectColour(UIColorExtend::lighterColorWithColor(*UIColor::colorWithRed(0.2, 0, 1, 0.3)),
                 {0.88, 0.85, 1, 0.3}, "lighter keeps alpha");
    expectColour(UIColorExtend::brighterColorWithColor(*UIColor::colorWithRed(0.2, 0.4, 0.8, 1)),
                 {0.225, 0.45, 0.9, 1}, "brighter");
    expectColour(UIColorExtend::brighterColorWithColor(*UIColor::colorWithRed(0, 0, 0, 0.4)),
                 {0.5, 0.5, 0.5, 0.4}, "brighter black");
    expectColour(UIColorExtend::brighterColorWithColor(*UIColor::whiteColor()), {1, 1, 1, 1},
                 "brighter white");
}

}  // namespace
