/*
 * Checks the foundation codecs against fixed vectors: random version-4 UUIDs and their text form,
 * Base64 encoding and how strict its decoder is, and MD5 digests with the hex helpers that print
 * them. Each test only calls library functions and compares results, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Base64.h"
#include "Digest.h"
#include "Regex.h"
#include "TestSupport.h"
#include "UUID.h"

TEST(UUID, RandomVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const UUIDBytes b = randomUUIDBytes();
        // The version sits in the high four bits of byte 6, so shifting right by 4 must leave
        // exactly 4.
        EXPECT_EQ(b[6] >> 4, 4);       // version 4
        // Masking with 0xC0 keeps the top two bits of byte 8, which must read 10, so the byte lies
        // in 0x80 to 0xBF.
        EXPECT_EQ(b[8] & 0xC0, 0x80);  // RFC 4122 variant
        const std::string s = UUIDString(b);
        EXPECT_TRUE(
            Regex::matches("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-"
                           "[0-9A-F]{12}",
                           s))
            << s;
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 64u);
    UUIDBytes fixed{};
    // Byte i is i*17, so every byte has two equal hex digits (0x00, 0x11 up to 15*17 = 0xFF). The
    // expected text then shows uppercase digits and dashes after bytes 4, 6, 8 and 10.
    for (size_t i = 0; i < fixed.size(); ++i) fixed[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(UUIDString(fixed), "00112233-4455-6677-8899-AABBCCDDEEFF");
}

TEST(Base64, EncodeAndDecodeVectors) {
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(std::string_view(c.bytes)), c.text);
        const auto decoded = base64Decode(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
    }
    Data all(256);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
    // 0xFB 0xFF splits into the 6-bit values 62, 63 and 60, so the output shows the standard
    // alphabet's '+' and '/' followed by one pad.
    EXPECT_EQ(base64Encode(hexBytes("FB FF")), "+/8=");
}

TEST(Base64, DecodeToleratesLineBreaksAndRejectsBadInput) {
    EXPECT_EQ(base64Decode("Zm9v\r\nYmFy\n"), (Data{'f', 'o', 'o', 'b', 'a', 'r'}));
    EXPECT_EQ(base64Decode(" Zm 9v\t"), (Data{'f', 'o', 'o'}));
    // Refused: lengths that are not a multiple of four, padding that is too long, misplaced or
    // alone, a character after a pad, and characters outside the standard alphabet, including the
    // URL-safe '-' and '_'.
    for (const char* bad : {"Zm9", "Zm9v!", "Z===", "Zg=a",
                            "Zg==Zg==", "====", "Zm9vYmFy=", "Zm9v中文", "Zm-_", "Zg"}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
}

TEST(Digest, MD5Vectors) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(md5Hex(std::string_view(c.text)), c.hex);
        const std::string text = c.text;
        EXPECT_EQ(md5Hex(Data(text.begin(), text.end())), c.hex);
    }
    EXPECT_EQ(md5Hex(std::string_view("abc"), HexCase::Upper), "900150983CD24FB0D6963F7D28E17F72");
    const MD5Digest d = md5(std::string_view("abc"));
    // toHex prints uppercase bytes separated by spaces; hexString writes only the given byte
    // count, here 2, with no separators.
    EXPECT_EQ(toHex(d.data(), d.size()), "90 01 50 98 3C D2 4F B0 D6 96 3F 7D 28 E1 7F 72");
    EXPECT_EQ(hexString(d.data(), 2), "9001");
}
