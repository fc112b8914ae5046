/*
 * Checks decodeText, encodeText and decodeCString for GB18030 and UTF-8 against hex byte tables
 * built by hexBytes. Each table row must decode and encode in both directions. Malformed input
 * must give no value at all rather than a partial or empty string, and C-string decoding stops at
 * the first NUL.
 */
#include <gtest/gtest.h>

#include <string>

#include "Encoding.h"
#include "TestSupport.h"

namespace {

// Wraps decodeText for GB18030 so the tests can pass a whole Data.
std::optional<std::string> decodeGB(const Data& bytes) {
    return decodeText(bytes.data(), bytes.size(), TextEncoding::GB18030);
}

}  // namespace

TEST(Encoding, GB18030Table) {
    struct Case {
        const char* utf8;
        const char* gb18030;
    } cases[] = {
        {"", ""},
        {"abc", "61 62 63"},
        {"中文", "D6 D0 CE C4"},
        {"é", "A8 A6"},
        {"€", "A2 E3"},
        {"ÿ", "81 30 8B 37"},  // four-byte form
        {"😀", "94 39 FC 36"},  // outside the BMP
    };
    for (const auto& c : cases) {
        const Data gb = hexBytes(c.gb18030);
        EXPECT_EQ(decodeGB(gb), c.utf8) << c.gb18030;
        const auto encoded = encodeText(c.utf8, TextEncoding::GB18030);
        ASSERT_TRUE(encoded) << c.utf8;
        // Compared through toHex so that a mismatch prints as readable bytes.
        EXPECT_EQ(toHex(Data(encoded->begin(), encoded->end())), toHex(gb)) << c.utf8;
    }
}

TEST(Encoding, BadBytesGiveNoText) {
    // Not an empty text: nothing at all.
    for (const char* bad : {"81", "FF", "80", "81 20", "81 30 81", "D6 D0 CE"})
        EXPECT_FALSE(decodeGB(hexBytes(bad)).has_value()) << bad;
    // Each of these is malformed UTF-8. Decoding it fails, and passed in as a std::string it is
    // refused both when encoding to GB18030 and when re-encoding as UTF-8.
    for (const char* bad : {"FF", "C3", "C0 AF", "E4 B8", "ED B0 80", "F4 90 80 80", "61 80"}) {
        const Data bytes = hexBytes(bad);
        EXPECT_FALSE(decodeText(bytes.data(), bytes.size(), TextEncoding::UTF8)) << bad;
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_FALSE(encodeText(text, TextEncoding::GB18030)) << bad;
        EXPECT_FALSE(encodeText(text, TextEncoding::UTF8)) << bad;
    }
    const Data empty;
    // Empty input is a valid empty text, unlike bad input, which gives nothing.
    EXPECT_EQ(decodeText(empty.data(), 0, TextEncoding::UTF8), "");
    EXPECT_EQ(decodeCString(empty.data(), 0, TextEncoding::GB18030), "");
}

TEST(Encoding, CStringStopsAtFirstNul) {
    struct Case {
        const char* bytes;
        TextEncoding encoding;
        std::optional<std::string> expected;
    } cases[] = {
        {"61 62 00 63", TextEncoding::UTF8, "ab"},
        {"00 FF", TextEncoding::UTF8, ""},  // bad bytes after the NUL do not count
        {"D6 D0 00 FF", TextEncoding::GB18030, "中"},
        {"FF 00", TextEncoding::UTF8, std::nullopt},  // before the NUL they do
        {"E4 B8 AD", TextEncoding::UTF8, "中"},       // no NUL at all
    };
    for (const auto& c : cases) {
        const Data bytes = hexBytes(c.bytes);
        EXPECT_EQ(decodeCString(bytes.data(), bytes.size(), c.encoding), c.expected) << c.bytes;
    }
}
