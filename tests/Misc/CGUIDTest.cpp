/*
 * Tests conversion of a 16-byte GUID between raw bytes and 36-character text, along with
 * comparison, emptiness, equality and random generation. The helpers build a _GUID from a spaced
 * hex string through guidFromBytes and read it back through guidToBytes, so every expectation is
 * written in byte order. The text writes the bytes of each of the first three groups in reverse
 * and the last two groups in byte order.
 */
#include "CGUID.h"

#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"

namespace {

// Reports a hex literal that is not 16 bytes long as a test failure.
_GUID guidOf(std::string_view hex) {
    Data bytes = hexBytes(hex);
    EXPECT_EQ(bytes.size(), 16u);
    return guidFromBytes(bytes.data());
}

std::string hexOf(const _GUID& guid) {
    uint8_t bytes[16];
    guidToBytes(guid, bytes);
    return toHex(bytes, 16);
}

const char* kSequence = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF";

}  // namespace

// For kSequence, bytes 00 11 22 33 become 33221100, 44 55 become 5544, 66 77 become 7766, and the
// bytes from 88 onward are written in order as 8899-AABBCCDDEEFF.
TEST(CGUIDTest, TextAndBytesAreInverses) {
    struct Case {
        const char* bytes;
        const char* upper;
    } cases[] = {
        {kSequence, "33221100-5544-7766-8899-AABBCCDDEEFF"},
        {"00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "00000000-0000-0000-0000-000000000000"},
        {"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10", "04030201-0605-0807-090A-0B0C0D0E0F10"},
    };
    // Each case checks both directions and both letter cases, plus the CGUID object's own toString
    // and toLowString.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upper);
        _GUID guid = guidOf(c.bytes);
        EXPECT_EQ(CGUID::GUIDStringWithGUIDBytes(guid), c.upper);
        std::string lower = c.upper;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
        EXPECT_EQ(CGUID::GUIDLowStringWithGUIDBytes(guid), lower);
        // Parsing accepts upper- and lower-case hex alike and returns the same bytes.
        EXPECT_EQ(hexOf(CGUID::GUIDBytesWithGUIDString(c.upper)), c.bytes);
        EXPECT_EQ(hexOf(CGUID::GUIDBytesWithGUIDString(lower)), c.bytes);
        CGUID object(guid);
        EXPECT_EQ(object.toString(), c.upper);
        EXPECT_EQ(object.toLowString(), lower);
    }
}

// Any text not in the plain 8-4-4-4-12 hex form parses to the empty GUID and is not a GUID string.
// This covers braces, a short or long text, a non-hex digit and another separator. Mixed case is
// accepted, and the all-zero text still counts as a GUID string.
TEST(CGUIDTest, TextsThatAreNotGUIDsGiveTheEmptyValue) {
    for (const char* text : {"", "0", "{00000000-0000-0000-0000-000000000000}",
                             "33221100-5544-7766-8899-AABBCCDDEEF",   // one digit short
                             "33221100-5544-7766-8899-AABBCCDDEEFG",  // not hex
                             "33221100:5544-7766-8899-AABBCCDDEEFF",  // wrong separator
                             "332211005544-7766-8899-AABBCCDDEEFF00"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(CGUID::isEmptyGUID(CGUID::GUIDBytesWithGUIDString(text)));
        EXPECT_FALSE(CGUID::isGUIDString(text));
    }
    EXPECT_TRUE(CGUID::isGUIDString("33221100-5544-7766-8899-aabbccddeeFF"));
    EXPECT_TRUE(CGUID::isGUIDString("00000000-0000-0000-0000-000000000000"));
}

// Only the empty text and the plain all-zero text count as empty; the braced form does not, even
// though it parses to the empty GUID.
TEST(CGUIDTest, EmptyGUIDString) {
    EXPECT_TRUE(CGUID::isEmptyGUIDString(""));
    EXPECT_TRUE(CGUID::isEmptyGUIDString("00000000-0000-0000-0000-000000000000"));
    EXPECT_FALSE(CGUID::isEmptyGUIDString("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(CGUID::isEmptyGUIDString("0"));
    EXPECT_FALSE(CGUID::isEmptyGUIDString("33221100-5544-7766-8899-AABBCCDDEEFF"));
}

// Ordering looks at byte0 first and byte15 last: a smaller last byte makes b smaller, and a larger
// first byte makes b larger even with its last byte zeroed.
TEST(CGUIDTest, CompareIsBytewiseInByteOrder) {
    _GUID a = guidOf(kSequence);
    _GUID b = a;
    EXPECT_EQ(CGUID::compareGUID(a, a), 0);
    b.byte15 = 0xFE;  // last byte smaller
    EXPECT_GT(CGUID::compareGUID(a, b), 0);
    EXPECT_LT(CGUID::compareGUID(b, a), 0);
    b = a;
    b.byte0 = 0x01;  // first byte larger outweighs the rest
    b.byte15 = 0x00;
    EXPECT_LT(CGUID::compareGUID(a, b), 0);
}

// isEqualToCGUID treats nullptr as an empty GUID, while isEqual against a plain Object is false
// even for the empty CGUID.
TEST(CGUIDTest, EqualityTreatsAMissingObjectAsEmpty) {
    CGUID empty;
    CGUID full(guidOf(kSequence));
    EXPECT_TRUE(empty.isEqualToCGUID(nullptr));
    EXPECT_FALSE(full.isEqualToCGUID(nullptr));
    auto same = std::make_shared<CGUID>(guidOf(kSequence));
    EXPECT_TRUE(full.isEqualToCGUID(same));
    EXPECT_TRUE(full.isEqual(*same));
    EXPECT_FALSE(full.isEqual(empty));
    EXPECT_FALSE(empty.isEqual(Object()));
}

// resetGUID zeroes the value in place and ignores nullptr; a default-constructed CGUID holds the
// empty GUID.
TEST(CGUIDTest, ResetAndEmpty) {
    _GUID guid = guidOf(kSequence);
    EXPECT_FALSE(CGUID::isEmptyGUID(guid));
    CGUID::resetGUID(&guid);
    EXPECT_TRUE(CGUID::isEmptyGUID(guid));
    EXPECT_EQ(guid, CGUID::emptyGUID());
    CGUID::resetGUID(nullptr);
    CGUID object;
    EXPECT_TRUE(CGUID::isEmptyGUID(object.guid()));
    object.setGuid(guidOf(kSequence));
    EXPECT_EQ(object.toString(), "33221100-5544-7766-8899-AABBCCDDEEFF");
}

// Each random value has 4 in the high nibble of byte6 and the bits 10 at the top of byte8; all 64
// draws are expected to differ.
TEST(CGUIDTest, RandomValuesAreVersion4UUIDsAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        _GUID guid = CGUID::GUIDBytes();
        EXPECT_EQ(guid.byte6 >> 4, 4);
        EXPECT_EQ(guid.byte8 & 0xC0, 0x80);
        seen.insert(hexOf(guid));
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_FALSE(CGUID::isEmptyGUID(CGUID::newGuid()->guid()));
}

// Both random texts are 36 characters long with dashes at positions 8 and 13, parse to a non-empty
// GUID, and use only their own letter case.
TEST(CGUIDTest, RandomTextsAreUUIDTexts) {
    std::string upper = CGUID::GUIDString();
    std::string lower = CGUID::GUIDLowString();
    for (const std::string& text : {upper, lower}) {
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[8], '-');
        EXPECT_EQ(text[13], '-');
        EXPECT_EQ(text[14], '4');  // the version digit, in the platform's own order
        EXPECT_FALSE(CGUID::isEmptyGUID(CGUID::GUIDBytesWithGUIDString(text)));
    }
    EXPECT_EQ(upper.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(lower.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_NE(CGUID::GUIDString(), upper);
}

// The description names the class and ends with a comma followed by the upper-case text.
TEST(CGUIDTest, DescriptionEndsWithTheText) {
    CGUID object(guidOf(kSequence));
    std::string text = object.description();
    EXPECT_NE(text.find("CGUID"), std::string::npos);
    EXPECT_TRUE(text.ends_with(",33221100-5544-7766-8899-AABBCCDDEEFF")) << text;
}
