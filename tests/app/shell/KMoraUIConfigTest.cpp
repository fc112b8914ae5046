// The build's UI options and the colours that follow from the configured login button colour.

#include <gtest/gtest.h>

#include <fstream>

#include "KMoraUIConfig.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UIColorExtend.h"

namespace {

// Two null pointers count as equal and one null against a colour counts as unequal; two colours
// are compared by value through isEqual, not by pointer.
bool sameColor(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) {
    if (!a || !b) return a == b;
    return a->isEqual(*b);
}

// The inputs cover a colour name, six hex digits with and without "0x", eight digits whose last
// byte is the alpha (0x80 gives 128/255), seven digits, which give no colour, and the empty
// string, which gives the default blue 0x3498DB.
TEST(KMoraUIConfig, ColoursFromText) {
    struct Case {
        const char* text;
        std::shared_ptr<UIColor> expected;
    };
    const Case cases[] = {
        {"yellow", UIColorExtend::colorWithHex(0xFFEA00)},
        {"FF0000", UIColorExtend::colorWithHex(0xFF0000)},
        {"0x00FF00", UIColorExtend::colorWithHex(0x00FF00)},
        {"0000FF80", UIColorExtend::colorWithHex(0x0000FF, 128.0 / 255)},
        {"0x0000FF80", UIColorExtend::colorWithHex(0x0000FF, 128.0 / 255)},
        {"1234567", nullptr},
        {"", UIColorExtend::colorWithHex(0x3498DB)},
    };
    // The streamed text names the failing input in the test output.
    for (const auto& c : cases)
        EXPECT_TRUE(sameColor(KMoraUIConfig::colorFromString(c.text), c.expected)) << c.text;
}

// A path that cannot exist gives no settings, so every flag is off, the hotline is empty and each
// colour is its default. With the default blue, the button text is white and the page text takes
// the button's blue.
TEST(KMoraUIConfig, WithoutAFileNothingIsAllowedAndTheButtonIsTheDefaultBlue) {
    KMoraUIConfig config(KMoraUIConfig::readConfigFile("/nonexistent/uicfg.plist"));
    EXPECT_FALSE(config.hasLoginLogo());
    EXPECT_FALSE(config.allowTaste());
    EXPECT_FALSE(config.allowRegist());
    EXPECT_EQ(config.hotlineNumber(), "");
    EXPECT_TRUE(sameColor(config.loginBtnColor(), UIColorExtend::colorWithHex(0x3498DB)));
    EXPECT_TRUE(sameColor(config.loginBtnTextColor(), UIColor::whiteColor()));
    EXPECT_TRUE(sameColor(config.loginPageTextColor(), UIColorExtend::colorWithHex(0x3498DB)));
    EXPECT_TRUE(sameColor(config.loginOfflineTextColor(), UIColor::grayColor()));
    EXPECT_TRUE(sameColor(config.aboutUsCompanyColor(), UIColorExtend::colorWithHex(0x4A99D3)));
    EXPECT_TRUE(sameColor(config.aboutUsVersionColor(), UIColorExtend::colorWithHex(0x72767D)));
}

// The file stops after a key, so the plist cannot be parsed; the result is an empty dictionary,
// not one that holds only hasloginlogo.
TEST(KMoraUIConfig, AMalformedFileReadsAsEmpty) {
    TempDir dir;
    const std::string path = dir.str() + "/uicfg.plist";
    std::ofstream(path) << "<plist><dict><key>hasloginlogo</key>";
    EXPECT_TRUE(KMoraUIConfig::readConfigFile(path).empty());
}

// Against the default case the colours swap: the yellow button gets blue text, the page and
// offline texts turn white, and the offline render colour takes the blue.
TEST(KMoraUIConfig, YellowGivesBlueTextOnAWhitePage) {
    KMoraUIConfig config(Dictionary{{"loginbtncolor", Value("yellow")},
                                    {"hasloginlogo", Value(true)},
                                    {"allowtaste", Value(true)},
                                    {"allowregist", Value(false)},
                                    {"hotlinenumber", Value("4008001234")}});
    EXPECT_TRUE(config.hasLoginLogo());
    EXPECT_TRUE(config.allowTaste());
    EXPECT_FALSE(config.allowRegist());
    EXPECT_EQ(config.hotlineNumber(), "4008001234");
    EXPECT_TRUE(sameColor(config.loginBtnColor(), UIColorExtend::colorWithHex(0xFFEA00)));
    EXPECT_TRUE(sameColor(config.loginBtnTextColor(), UIColorExtend::colorWithHex(0x3498DB)));
    EXPECT_TRUE(sameColor(config.loginPageTextColor(), UIColor::whiteColor()));
    EXPECT_TRUE(sameColor(config.loginOfflineTextColor(), UIColor::whiteColor()));
    EXPECT_TRUE(sameColor(config.loginOfflineRanderColor(), UIColorExtend::colorWithHex(0x3498DB)));
}

// A second call returns the same shared pointer, so the bundle's file is read once. The bundle's
// file turns all three flags on and gives a hotline number.
TEST(KMoraUIConfig, TheBundleFileIsReadOnce) {
    auto config = KMoraUIConfig::config();
    ASSERT_TRUE(config);
    EXPECT_EQ(config, KMoraUIConfig::config());
    EXPECT_TRUE(config->hasLoginLogo());
    EXPECT_TRUE(config->allowTaste());
    EXPECT_TRUE(config->allowRegist());
    EXPECT_FALSE(config->hotlineNumber().empty());
}

}  // namespace
