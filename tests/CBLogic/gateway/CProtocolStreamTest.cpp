/*
 * Tests CProtocolStream, a byte buffer of little-endian fields that appends on write and reads
 * from a position. Writes land at the end, whatever the position, and move the position by their
 * size. A read that lacks bytes throws RangeError and leaves the position where it was. Counted
 * forms begin with a 4-byte count; when it is zero, a marker byte follows in place of elements,
 * and for arrays that byte tells a missing array (00) from an empty one (01). Text reads decode
 * with the stream's string encoding and give nullopt for text that fails to decode, while still
 * consuming its bytes.
 */
#include "CProtocolStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

#include "Encoding.h"
#include "TestSupport.h"

namespace {

// A stream holding the given bytes, positioned at 0, as a reply is read.
CProtocolStream replyOf(std::string_view hex, int32_t encoding = CBitConvert::kEncodingUTF8) {
    // The encoding is set before any read because readString decodes with it.
    CProtocolStream stream(hexBytes(hex));
    stream.setStringEncoding(encoding);
    return stream;
}

// What one write appends.
std::string written(const std::function<void(CProtocolStream&)>& write) {
    // Each case starts from an empty stream, so the hex returned holds exactly the bytes of one
    // write.
    CProtocolStream stream;
    write(stream);
    EXPECT_EQ(stream.position(), stream.length()) << "writes advance the position";
    return toHex(stream.data());
}

}  // namespace

TEST(CProtocolStreamTest, WritersAppendLittleEndianValues) {
    // Text is a count followed by its bytes, cut at the first NUL. Empty, missing and null text
    // all become count 0 plus marker 01, and data uses marker 30 instead. Dates are milliseconds
    // in 8 bytes: 1.999 s gives 1999 (0x07CF) and -1.5 s gives -1500. Values beyond int64 clamp to
    // its maximum or minimum, and NaN or a missing date writes 0.
    struct Case {
        const char* name;
        std::function<void(CProtocolStream&)> write;
        const char* bytes;
    } cases[] = {
        {"int 1", [](CProtocolStream& s) { s.writeInt(1); }, "01 00 00 00"},
        {"int -2", [](CProtocolStream& s) { s.writeInt(-2); }, "FE FF FF FF"},
        {"number int", [](CProtocolStream& s) { s.writeNumberInt(Value(258)); }, "02 01 00 00"},
        {"short -1", [](CProtocolStream& s) { s.writeShort(-1); }, "FF FF"},
        {"short 0x1234", [](CProtocolStream& s) { s.writeShort(0x1234); }, "34 12"},
        {"char -1", [](CProtocolStream& s) { s.writeChar(-1); }, "FF"},
        {"long long", [](CProtocolStream& s) { s.writeLongLong(0x0102030405060708LL); },
         "08 07 06 05 04 03 02 01"},
        {"text abc", [](CProtocolStream& s) { s.writeString("abc"); }, "03 00 00 00 61 62 63"},
        {"text as std::string",
         [](CProtocolStream& s) { s.writeString(std::string("\xE4\xBD\xA0")); },
         "03 00 00 00 E4 BD A0"},
        {"empty text", [](CProtocolStream& s) { s.writeString(""); }, "00 00 00 00 01"},
        {"missing text", [](CProtocolStream& s) { s.writeString(std::nullopt); }, "00 00 00 00 01"},
        {"null text", [](CProtocolStream& s) { s.writeString(static_cast<const char*>(nullptr)); },
         "00 00 00 00 01"},
        {"optional text",
         [](CProtocolStream& s) { s.writeString(std::optional<std::string>("ab")); },
         "02 00 00 00 61 62"},
        {"text ends at NUL",
         [](CProtocolStream& s) { s.writeString(std::string_view("ab\0cd", 5)); },
         "02 00 00 00 61 62"},
        // Written as the empty form: a zero count without its marker byte would shift
        // every later field by one.
        {"text beginning with NUL",
         [](CProtocolStream& s) { s.writeString(std::string_view("\0ab", 3)); }, "00 00 00 00 01"},
        {"data",
         [](CProtocolStream& s) {
             s.writeData(Data{0xDE, 0xAD});
         },
         "02 00 00 00 DE AD"},
        {"empty data", [](CProtocolStream& s) { s.writeData(Data{}); }, "00 00 00 00 30"},
        {"missing data", [](CProtocolStream& s) { s.writeData(std::nullopt); }, "00 00 00 00 30"},
        {"date 1.999 s", [](CProtocolStream& s) { s.writeDateTime(Date{1.999}); },
         "CF 07 00 00 00 00 00 00"},
        {"date -1.5 s", [](CProtocolStream& s) { s.writeDateTime(Date{-1.5}); },
         "24 FA FF FF FF FF FF FF"},
        {"missing date", [](CProtocolStream& s) { s.writeDateTime(std::nullopt); },
         "00 00 00 00 00 00 00 00"},
        {"date too far", [](CProtocolStream& s) { s.writeDateTime(Date{1e300}); },
         "FF FF FF FF FF FF FF 7F"},
        {"date too far back", [](CProtocolStream& s) { s.writeDateTime(Date{-1e300}); },
         "00 00 00 00 00 00 00 80"},
        {"date that is no number",
         [](CProtocolStream& s) {
             s.writeDateTime(Date{std::numeric_limits<double>::quiet_NaN()});
         },
         "00 00 00 00 00 00 00 00"},
        {"guid",
         [](CProtocolStream& s) {
             // The first three GUID groups are written byte-reversed, so the string's 33221100
             // becomes 00 11 22 33.
             s.writeGUID(CGUID::GUIDBytesWithGUIDString("33221100-5544-7766-8899-AABBCCDDEEFF"));
         },
         "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"},
        {"missing CGUID", [](CProtocolStream& s) { s.writeGUIDByCGUID(nullptr); },
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"ints without count",
         [](CProtocolStream& s) {
             int32_t v[] = {1, 2};
             // These writers put out the values alone, with no count. A count of 0 writes nothing,
             // so only 8 bytes appear.
             s.writeidToInt(v, Value(2));
             s.writeidToInt(v, Value(0));
         },
         "01 00 00 00 02 00 00 00"},
        {"chars without count",
         [](CProtocolStream& s) {
             int8_t v[] = {5, -1, 7};
             // One byte per value, so -1 is FF.
             s.writeIDToChar(v, Value(3));
         },
         "05 FF 07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.write), c.bytes);
    }
}

// A count of values with nothing to take them from is the caller's mistake: refused before a
// byte is written, never garbage read through a null pointer.
TEST(CProtocolStreamTest, WritersWithoutValuesForAPositiveCountWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(CProtocolStream&)> write;
    } cases[] = {
        {"ints", [](CProtocolStream& s) { s.writeidToInt(nullptr, Value(2)); }},
        {"chars", [](CProtocolStream& s) { s.writeIDToChar(nullptr, Value(1)); }},
        {"GUIDs", [](CProtocolStream& s) { s.writeIDToGUID(nullptr, Value(3)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProtocolStream stream;
        // The int written first shows that the throw comes before any append: the data and the
        // position are still those 4 bytes.
        stream.writeInt(5);
        EXPECT_THROW(c.write(stream), std::invalid_argument);
        EXPECT_EQ(toHex(stream.data()), "05 00 00 00");
        EXPECT_EQ(stream.position(), 4u);
    }
    // Without a count there is nothing to take, and nothing is written.
    CProtocolStream stream;
    // Counts of 0 and -1 with a null pointer return without throwing and without writing.
    stream.writeidToInt(nullptr, Value(0));
    stream.writeIDToChar(nullptr, Value(-1));
    stream.writeIDToGUID(nullptr, Value(0));
    EXPECT_EQ(stream.length(), 0u);
}

TEST(CProtocolStreamTest, WritesAppendAtTheEndWhereverThePositionIs) {
    CProtocolStream stream;
    stream.writeInt(7);
    stream.setPosition(0);
    // After this read the position is 2, two bytes short of the end.
    EXPECT_EQ(stream.readShort(), 7);
    stream.writeShort(9);  // appended at the end; the position moves by two
    EXPECT_EQ(toHex(stream.data()), "07 00 00 00 09 00");
    EXPECT_EQ(stream.position(), 4u);
    // The write moved the position from 2 to 4, which is where its bytes were appended, so this
    // read returns them.
    EXPECT_EQ(stream.readShort(), 9);
    EXPECT_TRUE(stream.isEndPosition());
}

TEST(CProtocolStreamTest, ValuesOfEveryLengthAreWrittenWholeWhileTheBufferGrows) {
    // Texts of every length from 1 to 70 bytes, each after an int and before a GUID, ten
    // times over: the writes cross many growths of the buffer, and the bytes are looked at
    // (which gives back the buffer's spare room) in the middle of the writing.
    CProtocolStream stream;
    Data expected;
    // expected is built apart from the stream's code, from raw bytes, as the reference the
    // stream's data must equal.
    auto expect = [&expected](const void* bytes, size_t n) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        expected.insert(expected.end(), p, p + n);
    };
    auto expectInt = [&expect](uint32_t value) {
        // The int's little-endian bytes are taken out by shifts, so the stream's own byte order is
        // not relied on.
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 24)};
        expect(bytes, 4);
    };
    std::vector<std::string> texts;
    for (uint32_t round = 0; round < 10; ++round) {
        for (uint32_t length = 1; length <= 70; ++length) {
            // The fill letter and the last letter change with length and round, so a chunk that is
            // misplaced or left over compares unequal.
            std::string text(length, static_cast<char>('a' + (length + round) % 26));
            text.back() = static_cast<char>('A' + round);
            _GUID guid;
            // The GUID's first and last bytes tag each record with its length and round.
            guid.byte0 = static_cast<uint8_t>(length);
            guid.byte15 = static_cast<uint8_t>(round);
            stream.writeInt(static_cast<int32_t>(length * 1000 + round));
            stream.writeString(text);
            stream.writeGUID(guid);
            expectInt(length * 1000 + round);
            // Non-empty text goes out as its byte count and then its bytes, with no marker byte.
            expectInt(length);
            expect(text.data(), text.size());
            uint8_t guidBytes[16];
            guidToBytes(guid, guidBytes);
            expect(guidBytes, 16);
            texts.push_back(std::move(text));
        }
        if (round == 4) {
            // Writing goes on after this look at the data, so the later records must still land
            // after the bytes already there.
            ASSERT_EQ(stream.data(), expected);
        }
    }
    ASSERT_EQ(stream.data(), expected);
    EXPECT_EQ(stream.position(), stream.length());

    stream.setPosition(0);
    std::string reused;
    for (size_t i = 0; i < texts.size(); ++i) {
        stream.readInt();
        // Odd records use the value-returning readString and even ones the form that fills a
        // reused string, so both are checked against the same layout.
        if (i % 2) {
            ASSERT_EQ(stream.readString(), texts[i]);
        } else {
            ASSERT_TRUE(stream.readString(reused));
            ASSERT_EQ(reused, texts[i]);
        }
        stream.readGUID();
    }
    EXPECT_TRUE(stream.isEndPosition());
}

TEST(CProtocolStreamTest, FixedWidthReadsAreSigned) {
    // FF reads as -1, FF FF as -1, 61 C9 as -13983 and FE FF FF FF as -2; the last 8 bytes end in
    // 81, whose top bit is set, so the long long is negative.
    CProtocolStream s = replyOf("FF FF FF 61 C9 FE FF FF FF 08 07 06 05 04 03 02 81");
    EXPECT_EQ(s.readChar(), -1);
    EXPECT_EQ(s.readShort(), -1);
    EXPECT_EQ(s.readShort(), -13983);
    EXPECT_EQ(s.readNumberInt(), Value(-2));
    EXPECT_EQ(s.readLongLong(), static_cast<int64_t>(0x8102030405060708ULL));
    EXPECT_TRUE(s.isEndPosition());
}

TEST(CProtocolStreamTest, DatesAreReadBackInWholeSeconds) {
    struct Case {
        double written;
        const char* bytes;
        double read;
    } cases[] = {
        {1.999, "CF 07 00 00 00 00 00 00", 1},
        {-1.5, "24 FA FF FF FF FF FF FF", -1},
        {1370000000.25, "FA 04 5D FA 3E 01 00 00", 1370000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        CProtocolStream s;
        // 1370000000.25 s is written as 1370000000250 ms.
        s.writeDateTime(Date{c.written});
        EXPECT_EQ(toHex(s.data()), c.bytes);
        s.setPosition(0);
        // Reading drops the millisecond fraction toward zero: 1999 ms reads back as 1 s, and -1500
        // ms as -1 s, not -2.
        EXPECT_EQ(s.readDateTime(), Date{c.read});
    }
}

TEST(CProtocolStreamTest, TextReads) {
    struct Case {
        const char* name;
        const char* bytes;
        int32_t encoding;
        std::optional<std::string> text;
        uint32_t consumed;
    } cases[] = {
        {"abc", "03 00 00 00 61 62 63", 2, "abc", 7},
        {"zero count", "00 00 00 00 7A", 2, "", 5},
        {"negative count", "FF FF FF FF 01", 2, "", 5},
        {"very negative count", "00 00 00 80 00", 1, "", 5},
        {"GB18030", "02 00 00 00 C4 E3", 1, "\xE4\xBD\xA0", 6},
        {"GB18030 bytes as UTF-8", "02 00 00 00 C4 E3", 2, std::nullopt, 6},
        {"UTF-8 ends at NUL", "05 00 00 00 61 62 00 63 64", 2, "ab", 9},
        {"UTF-8 multibyte", "03 00 00 00 E4 BD A0", 2, "\xE4\xBD\xA0", 7},
        {"overlong UTF-8", "02 00 00 00 C0 80", 2, std::nullopt, 6},
        {"unknown encoding", "03 00 00 00 61 62 63", 3, std::nullopt, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An extra EE byte shows each read stops at its own end. A zero count consumes its marker
        // whatever its value (7A), and negative counts read as "" over 5 bytes. Undecodable text
        // and an unknown encoding give nullopt but still consume the counted bytes, and UTF-8 text
        // stops at the first NUL while the position passes the whole count.
        CProtocolStream s = replyOf(std::string(c.bytes) + " EE", c.encoding);
        EXPECT_EQ(s.readString(), c.text);
        EXPECT_EQ(s.position(), c.consumed);

        CProtocolStream again = replyOf(c.bytes, c.encoding);
        std::string reused = "previous contents";
        // The reusing form returns whether a text was decoded and overwrites the target in each
        // case, with "" when there is none.
        EXPECT_EQ(again.readString(reused), c.text.has_value());
        EXPECT_EQ(reused, c.text.value_or(""));
        EXPECT_EQ(again.position(), c.consumed);
    }
}

TEST(CProtocolStreamTest, DataReads) {
    CProtocolStream s = replyOf("02 00 00 00 DE AD 00 00 00 00 30 FF FF FF FF 00");
    EXPECT_EQ(s.readData(), Data({0xDE, 0xAD}));
    // This is count 0 with marker 30, 5 bytes, after the 6 of the first data, which puts the
    // position at 11.
    EXPECT_EQ(s.readData(), std::nullopt);  // no data, not empty data
    EXPECT_EQ(s.position(), 11u);
    // A negative count also reads as no data and consumes the count plus one byte.
    EXPECT_EQ(s.readData(), std::nullopt);
    EXPECT_TRUE(s.isEndPosition());
}

TEST(CProtocolStreamTest, ShortReadsThrowAndLeaveThePosition) {
    struct Case {
        const char* name;
        const char* bytes;
        std::function<void(CProtocolStream&)> read;
    } cases[] = {
        {"int from three bytes", "01 02 03", [](CProtocolStream& s) { s.readInt(); }},
        {"short from one byte", "01", [](CProtocolStream& s) { s.readShort(); }},
        {"char from nothing", "", [](CProtocolStream& s) { s.readChar(); }},
        {"long long from seven", "01 02 03 04 05 06 07",
         [](CProtocolStream& s) { s.readLongLong(); }},
        {"date from four", "01 02 03 04", [](CProtocolStream& s) { s.readDateTime(); }},
        {"guid from fifteen", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E",
         [](CProtocolStream& s) { s.readGUID(); }},
        {"text missing bytes", "05 00 00 00 61 62", [](CProtocolStream& s) { s.readString(); }},
        {"text missing marker", "00 00 00 00", [](CProtocolStream& s) { s.readString(); }},
        // A huge count is refused against the bytes present, before any allocation.
        {"text of 2 GiB", "FF FF FF 7F 61", [](CProtocolStream& s) { s.readString(); }},
        {"data of 2 GiB", "FF FF FF 7F 61", [](CProtocolStream& s) { s.readData(); }},
        {"data missing marker", "00 00 00 00", [](CProtocolStream& s) { s.readData(); }},
        {"GUID list missing bytes", "02 00 00 00 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF",
         [](CProtocolStream& s) {
             std::optional<std::vector<std::shared_ptr<CGUID>>> out;
             s.readGUIDs(out);
         }},
        {"GUID list of 2^31 - 1", "FF FF FF 7F 00",
         [](CProtocolStream& s) {
             std::optional<std::vector<std::shared_ptr<CGUID>>> out;
             s.readGUIDs(out);
         }},
    };
    // Every case throws with the position still at 0. That includes counts the remaining bytes
    // cannot hold, a zero count missing its marker, and a GUID list announcing 2 with only one
    // present.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProtocolStream s = replyOf(c.bytes);
        EXPECT_THROW(c.read(s), RangeError);
        EXPECT_EQ(s.position(), 0u);
    }
}

TEST(CProtocolStreamTest, GUIDListReads) {
    CProtocolStream empty = replyOf("00 00 00 00 00 AB");
    std::optional<std::vector<std::shared_ptr<CGUID>>> out;
    // A zero count leaves the output unset and consumes the count and one marker byte.
    empty.readGUIDs(out);
    EXPECT_FALSE(out.has_value());
    EXPECT_EQ(empty.position(), 5u);

    CProtocolStream two = replyOf(
        "02 00 00 00 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
    // GUIDs are read in wire order, so the first prints back as the string used in the writers'
    // test.
    two.readGUIDs(out);
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->size(), 2u);
    EXPECT_EQ((*out)[0]->toString(), "33221100-5544-7766-8899-AABBCCDDEEFF");
    EXPECT_EQ((*out)[1]->guid().byte15, 1);
    EXPECT_TRUE(two.isEndPosition());

    // A negative count is an empty list as well: untouched output, one byte skipped.
    CProtocolStream negative = replyOf("FE FF FF FF 01");
    negative.readGUIDs(out);
    // The output keeps the two GUIDs read before.
    EXPECT_EQ(out->size(), 2u);
    EXPECT_TRUE(negative.isEndPosition());
}

TEST(CProtocolStreamTest, ArrayOfValuesForms) {
    EXPECT_EQ(written([](CProtocolStream& s) {
                  // A null value pointer writes count 0 and marker 00, whatever count is given.
                  s.toArrays<int32_t>(nullptr, 3, s, &CProtocolStream::writeidToInt);
              }),
              "00 00 00 00 00");
    const int32_t values[] = {1, 2};
    EXPECT_EQ(written([&](CProtocolStream& s) {
                  // Count 0 with values present writes marker 01, the empty form.
                  s.toArrays(values, 0, s, &CProtocolStream::writeidToInt);
              }),
              "00 00 00 00 01");
    EXPECT_EQ(written([&](CProtocolStream& s) {
                  // A negative count is written as it is (FD FF FF FF is -3), followed by marker
                  // 01 and no elements.
                  s.toArrays(values, -3, s, &CProtocolStream::writeidToInt);
              }),
              "FD FF FF FF 01");
    EXPECT_EQ(written([&](CProtocolStream& s) {
                  // A positive count is followed by each element through the given writer, with no
                  // marker.
                  s.toArrays(values, 2, s, &CProtocolStream::writeidToInt);
              }),
              "02 00 00 00 01 00 00 00 02 00 00 00");
    const _GUID guids[] = {_GUID{.byte0 = 0xAA}};
    EXPECT_EQ(written([&](CProtocolStream& s) {
                  // The single GUID's byte0 is written first, after the count.
                  s.toArrays(guids, 1, s, &CProtocolStream::writeIDToGUID);
              }),
              "01 00 00 00 AA 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(CProtocolStreamTest, ArrayOfObjectsForms) {
    auto writeText = [](CProtocolStream& s, const std::string& text) { s.writeString(text); };
    const std::vector<std::string> none;
    const std::vector<std::string> two{"a", "bc"};
    EXPECT_EQ(written([&](CProtocolStream& s) {
                  // Both a null vector pointer and an empty optional write marker 00; an empty
                  // vector writes marker 01. Each element goes through the lambda, and its
                  // writeString adds the element's own count.
                  s.toNSArrayObjArrays(static_cast<const std::vector<std::string>*>(nullptr), s,
                                       writeText);
              }),
              "00 00 00 00 00");
    EXPECT_EQ(written([&](CProtocolStream& s) { s.toNSArrayObjArrays(&none, s, writeText); }),
              "00 00 00 00 01");
    EXPECT_EQ(written([&](CProtocolStream& s) { s.toNSArrayObjArrays(&two, s, writeText); }),
              "02 00 00 00 01 00 00 00 61 02 00 00 00 62 63");
    std::optional<std::vector<std::string>> missing;
    EXPECT_EQ(written([&](CProtocolStream& s) { s.toNSArrayObjArrays(missing, s, writeText); }),
              "00 00 00 00 00");

    // By key: each element's value for the key is passed on.
    struct Item {
        int32_t code;
    };
    const std::vector<Item> items{{7}, {8}};
    EXPECT_EQ(written([&](CProtocolStream& s) {
                  // The member pointer picks each element's field, and that field is what the
                  // writer receives.
                  s.toNSArrayObjArrays(&items, &Item::code, s, &CProtocolStream::writeInt);
              }),
              "02 00 00 00 07 00 00 00 08 00 00 00");
}

TEST(CProtocolStreamTest, ReadsAnArrayOfObjectsByAnAction) {
    auto readText = [](CProtocolStream& s) { return s.readString().value_or("?"); };
    std::optional<std::vector<std::string>> out;
    CProtocolStream missing = replyOf("00 00 00 00 00");
    // A zero count with marker 00 leaves out unset and consumes 5 bytes.
    missing.fromArraysNSArrayObj<std::string>(readText, out);
    EXPECT_FALSE(out.has_value());
    EXPECT_TRUE(missing.isEndPosition());

    CProtocolStream two = replyOf("02 00 00 00 01 00 00 00 61 02 00 00 00 62 63");
    // The action runs once per counted element, and its results fill the vector in order.
    two.fromArraysNSArrayObj<std::string>(readText, out);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "bc"}));

    // A count the bytes cannot hold fails on the first element past the end.
    CProtocolStream hostile = replyOf("FF FF FF 7F 01 00 00 00 61");
    std::optional<std::vector<std::string>> untouched;
    // The first element reads, and the second starts past the end and throws; the output is
    // assigned only after every element is read, so untouched stays unset.
    EXPECT_THROW(hostile.fromArraysNSArrayObj<std::string>(readText, untouched), RangeError);
    EXPECT_FALSE(untouched.has_value());
}

// Texts of every length up to 40 with one NUL, one non-ASCII byte or a valid multibyte
// character at every place read as a C string decoded as UTF-8 would.
TEST(CProtocolStreamTest, TextReadsAgreeWithTheDecoderAtEveryLengthAndPlace) {
    // A NUL, a lone C4, a valid three-byte character, 7F and a lone 80.
    const std::string specials[] = {std::string(1, '\0'), "\xC4", "\xE4\xBD\xA0", "\x7F", "\x80"};
    for (size_t length = 1; length <= 40; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (const std::string& special : specials) {
                std::string text(length, 'a');
                // The replacement is cut at the end of the text and resize keeps the length, so a
                // multibyte character placed near the end becomes a truncated sequence.
                text.replace(at, std::min(special.size(), length - at), special);
                text.resize(length);
                CProtocolStream stream;
                stream.writeInt(static_cast<int32_t>(text.size()));
                stream.appendBytes(text.data(), static_cast<uint32_t>(text.size()));
                stream.increaseLengthBy(static_cast<uint32_t>(at % 3));  // bytes after, or none
                stream.setPosition(0);
                // The reference decodes exactly the counted bytes; the reader must agree with it,
                // nullopt included, and must not read the extra bytes after them.
                auto expected = decodeCString(reinterpret_cast<const uint8_t*>(text.data()),
                                              text.size(), TextEncoding::UTF8);
                ASSERT_EQ(stream.readString(), expected) << length << " " << at;
                // Whatever the decoding gives, the position ends just past the 4-byte count and
                // the counted bytes.
                ASSERT_EQ(stream.position(), 4 + length);
            }
        }
    }
}
