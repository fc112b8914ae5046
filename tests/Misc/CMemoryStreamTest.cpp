/*
 * Tests a growable byte buffer that has a read position. It covers appending, growing with zero
 * bytes, replacing or zeroing a range, and copying bytes out. A range is a location plus a length
 * and must lie within the current length; any other range throws RangeError and leaves both the
 * buffer and the output untouched. Only setPosition moves the position.
 */
#include "CMemoryStream.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

CMemoryStream streamOf(std::string_view hex) {
    CMemoryStream stream;
    stream.appendData(hexBytes(hex));
    return stream;
}

}  // namespace

// A new stream is at its end because its position and length are both 0; appending grows the
// length past the position, and the end is reached again only through setPosition.
TEST(CMemoryStreamTest, EndPositionFollowsOnlySetPosition) {
    CMemoryStream stream;
    EXPECT_TRUE(stream.isEndPosition());
    EXPECT_EQ(stream.length(), 0u);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    stream.appendBytes(bytes, 4);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_FALSE(stream.isEndPosition());
    stream.setPosition(4);
    EXPECT_TRUE(stream.isEndPosition());
}

TEST(CMemoryStreamTest, BufferOperations) {
    CMemoryStream stream = streamOf("01 02 03 04");
    stream.increaseLengthBy(2);
    EXPECT_EQ(toHex(stream.data()), "01 02 03 04 00 00");

    const uint8_t ab[2] = {0xAA, 0xBB};
    stream.replaceBytesInRange({4, 2}, ab);
    EXPECT_EQ(toHex(stream.data()), "01 02 03 04 AA BB");

    stream.resetBytesInRange({0, 2});
    EXPECT_EQ(toHex(stream.data()), "00 00 03 04 AA BB");

    const uint8_t run[3] = {7, 8, 9};
    stream.replaceBytesInRange({1, 2}, run, 3);  // grows
    EXPECT_EQ(toHex(stream.data()), "00 07 08 09 04 AA BB");
    stream.replaceBytesInRange({1, 3}, nullptr, 0);  // shrinks
    EXPECT_EQ(toHex(stream.data()), "00 04 AA BB");
    // A replacement taken from the buffer itself.
    stream.replaceBytesInRange({0, 1}, stream.data().data() + 2, 2);
    // The source bytes AA BB are taken before the buffer changes, so replacing the first byte with
    // them gives AA BB 04 AA BB.
    EXPECT_EQ(toHex(stream.data()), "AA BB 04 AA BB");

    EXPECT_EQ(toHex(stream.subdataWithRange({1, 3})), "BB 04 AA");
    uint8_t out[3] = {};
    // The count form copies from offset 0 rather than from the position, and the range form copies
    // from its location; neither one moves the position.
    stream.getBytes(out, 2);
    EXPECT_EQ(toHex(out, 2), "AA BB");
    stream.getBytes(out, {2, 3});
    EXPECT_EQ(toHex(out, 3), "04 AA BB");
    EXPECT_EQ(stream.position(), 0u);
}

TEST(CMemoryStreamTest, RangesOutsideTheBufferChangeNothing) {
    // Each range ends past length 4, including the empty range at 5. The last two use a location
    // or length near the 32-bit maximum and are refused as well.
    const CMemoryStream::Range outside[] = {{0, 5}, {4, 1},          {5, 0},
                                            {2, 3}, {0xFFFFFFFF, 2}, {1, 0xFFFFFFFF}};
    for (auto range : outside) {
        SCOPED_TRACE(std::to_string(range.location) + "+" + std::to_string(range.length));
        CMemoryStream stream = streamOf("01 02 03 04");
        uint8_t buffer[8] = {};
        const uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_THROW(stream.replaceBytesInRange(range, bytes), RangeError);
        EXPECT_THROW(stream.resetBytesInRange(range), RangeError);
        EXPECT_THROW(stream.replaceBytesInRange(range, bytes, 1), RangeError);
        EXPECT_THROW(stream.subdataWithRange(range), RangeError);
        EXPECT_THROW(stream.getBytes(buffer, range), RangeError);
        EXPECT_EQ(toHex(stream.data()), "01 02 03 04");
        EXPECT_EQ(toHex(buffer, 8), "00 00 00 00 00 00 00 00");
    }
    // A count longer than the buffer is refused, and setPosition accepts 0 through the length, so
    // 3 is refused on a 2-byte stream.
    CMemoryStream stream = streamOf("01 02");
    uint8_t buffer[4] = {};
    EXPECT_THROW(stream.getBytes(buffer, 3), RangeError);
    EXPECT_THROW(stream.setPosition(3), RangeError);
    EXPECT_EQ(stream.position(), 0u);
    stream.setPosition(2);  // the end itself is a position
    EXPECT_TRUE(stream.isEndPosition());
}

// isEqualToData compares bytes only and ignores the position; description prints hex in groups of
// four bytes between angle brackets.
TEST(CMemoryStreamTest, EqualityAndDescription) {
    CMemoryStream a = streamOf("01 02 03 04 05");
    CMemoryStream b = streamOf("01 02 03 04 05");
    b.setPosition(3);
    EXPECT_TRUE(a.isEqualToData(b));
    b.increaseLengthBy(1);
    EXPECT_FALSE(a.isEqualToData(b));
    EXPECT_EQ(a.description(), "<01020304 05>");
    EXPECT_EQ(CMemoryStream().description(), "<>");
}

TEST(CMemoryStreamTest, ConstructedOverBytes) {
    CMemoryStream stream(hexBytes("0A 0B"));
    EXPECT_EQ(stream.length(), 2u);
    EXPECT_EQ(stream.position(), 0u);
}

// Appending the stream's own data doubles it. Each later pass copies bytes 1 and 2 (02 03), so six
// passes add twelve bytes.
TEST(CMemoryStreamTest, AppendsItsOwnBytes) {
    CMemoryStream stream = streamOf("01 02 03");
    stream.appendData(stream.data());
    EXPECT_EQ(toHex(stream.data()), "01 02 03 01 02 03");
    for (int i = 0; i < 6; ++i)  // enough to move the buffer while appending from it
        stream.appendBytes(stream.data().data() + 1, 2);
    EXPECT_EQ(toHex(stream.data()), "01 02 03 01 02 03 02 03 02 03 02 03 02 03 02 03 02 03");
}
