/*
 * Tests the command header that CProtocolBase writes ahead of each request and reads from the
 * front of each reply, and the process-wide session GUID that request headers carry. The fixture
 * resets that shared GUID before and after each test, so a test that sets it cannot change what
 * another test writes. EchoProtocol shows how a command is layered: the base header first, then
 * its own fields, with its reply body read only when the base read reports that one follows.
 */
#include "CProtocolBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CProtocolTransformType.h"
#include "TestSupport.h"

namespace {

// Every test starts and ends with the session GUID of a process before its first login.
class CProtocolBaseTest : public ::testing::Test {
protected:
    void SetUp() override { CProtocolBase::setProtocolSessionID(CGUID::emptyGUID()); }
    void TearDown() override { CProtocolBase::setProtocolSessionID(CGUID::emptyGUID()); }
};

// A command with one request field and one reply field, as every command class is built.
class EchoProtocol : public CProtocolBase {
public:
    EchoProtocol() : CProtocolBase(13940) {}
    // The base header has to come first; the 42 then follows the GUID as the bytes "2A 00 00 00",
    // as RequestHeaderCarriesTheSessionGUID expects.
    void write(CProtocolStream& stream) override {
        CProtocolBase::write(stream);
        stream.writeInt(42);
    }
    void readOutput(CProtocolStream& stream, Value& output) override {
        // read() returns true only when bytes remain after the header, so a header-only reply
        // leaves output unchanged; a text the encoding cannot decode becomes "".
        if (read(stream)) output = Value(stream.readString().value_or(""));
    }
};

}  // namespace

TEST_F(CProtocolBaseTest, RequestHeaderBeforeLogin) {
    CProtocolBase request(13940);
    CProtocolStream stream;
    request.write(stream);
    // Five leading bytes carry the command ID 13940 (0x3674) little-endian as "74 36" at offsets 3
    // and 4. The 16 session GUID bytes follow, making 21 in all.
    EXPECT_EQ(toHex(stream.data()),
              "02 00 00 74 36 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(stream.position(), 21u);
}

TEST_F(CProtocolBaseTest, RequestHeaderCarriesTheSessionGUID) {
    CProtocolBase::setProtocolSessionID(
        CGUID::GUIDBytesWithGUIDString("33221100-5544-7766-8899-AABBCCDDEEFF"));
    EchoProtocol request;
    CProtocolStream stream;
    request.write(stream);
    // The first three groups of the GUID string travel byte-reversed (33221100 becomes 00 11 22
    // 33, 5544 becomes 44 55, 7766 becomes 66 77), and the last two groups go in order.
    EXPECT_EQ(toHex(stream.data()),
              "02 00 00 74 36 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 2A 00 00 00");
}

TEST_F(CProtocolBaseTest, CommandIdsAboveInt16TravelAsTheirLowBytes) {
    // 0xC961 is 51553, which wraps in int16_t to 51553 - 65536 = -13983; the header stores its low
    // byte first, and reading the two bytes back as a short gives the same value.
    CProtocolBase request(static_cast<int16_t>(0xC961));
    EXPECT_EQ(request.commandID(), -13983);
    CProtocolStream stream;
    request.write(stream);
    EXPECT_EQ(toHex(stream.subdataWithRange({3, 2})), "61 C9");
    stream.setPosition(3);
    EXPECT_EQ(stream.readShort(), -13983);
}

TEST_F(CProtocolBaseTest, FreshRequestFields) {
    CProtocolBase request(100);
    EXPECT_EQ(request.nStrencoding(), 2);
    EXPECT_EQ(request.btVersion(), 0);
    EXPECT_EQ(request.nErrorcode(), 0);
    EXPECT_FALSE(request.szErrormsg().has_value());
    EXPECT_EQ(request.transformType(), CProtocolTransformType::kSocketStream);
    // Each of these IDs, including the 13940 used above and -1, maps to transform type 0.
    for (int16_t id : {int16_t{0}, int16_t{13940}, int16_t{14076}, int16_t{-1}})
        EXPECT_EQ(CProtocolTransformType::getTransformType(id), 0u);
}

TEST_F(CProtocolBaseTest, ReplyHeaders) {
    struct Case {
        const char* name;
        const char* bytes;
        bool bodyFollows;
        int16_t commandId;
        int32_t error;
        std::optional<std::string> message;
        uint8_t version;
    } cases[] = {
        {"header only", "02 00 00 74 36 00 00 00 00 00 00 00 00 01", false, 13940, 0, "", 0},
        {"with a body", "02 00 00 74 36 00 00 00 00 00 00 00 00 01 07", true, 13940, 0, "", 0},
        {"server error", "02 00 03 61 C9 21 4E 00 00 03 00 00 00 62 61 64", false, -13983, 20001,
         "bad", 3},
        {"message not text", "02 00 00 74 36 01 00 00 00 02 00 00 00 C4 E3", false, 13940, 1,
         std::nullopt, 0},
    };
    // Offset 2 carries the version (03 in "server error"), then the command ID, a 4-byte error
    // code (21 4E 00 00 is 20001) and a counted message. Any byte left after the message means a
    // body follows. In "message not text", C4 E3 is not valid under encoding 2, so the message is
    // nullopt while the error code is still kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProtocolBase reply(1);
        CProtocolStream stream(hexBytes(c.bytes));
        EXPECT_EQ(reply.read(stream), c.bodyFollows);
        EXPECT_EQ(reply.commandID(), c.commandId);
        EXPECT_EQ(reply.nErrorcode(), c.error);
        EXPECT_EQ(reply.szErrormsg(), c.message);
        EXPECT_EQ(reply.btVersion(), c.version);
        // Reading a reply leaves the object's string encoding at 2.
        EXPECT_EQ(reply.nStrencoding(), 2);
    }
}

TEST_F(CProtocolBaseTest, ACommandReadsItsBodyOnlyWhenOneFollows) {
    EchoProtocol command;
    Value output("untouched");
    CProtocolStream headerOnly(hexBytes("02 00 00 74 36 00 00 00 00 00 00 00 00 01"));
    command.readOutput(headerOnly, output);
    EXPECT_EQ(output, Value("untouched"));

    CProtocolStream withBody(
        hexBytes("02 00 00 74 36 00 00 00 00 00 00 00 00 01 02 00 00 00 6F 6B"));
    command.readOutput(withBody, output);
    EXPECT_EQ(output, Value("ok"));
}

TEST_F(CProtocolBaseTest, AShortReplyThrowsAndRecordsNothing) {
    CProtocolBase reply(1);
    // This complete reply records error 5, message "hi" and version 1, which each failing read
    // below must leave in place.
    CProtocolStream first(hexBytes("02 00 01 74 36 05 00 00 00 02 00 00 00 68 69"));
    reply.read(first);
    for (const char* bytes : {"", "02 00 00 74", "02 00 00 74 36 00 00 00",
                              "02 00 00 74 36 00 00 00 00 05 00 00 00 61"}) {
        SCOPED_TRACE(bytes);
        CProtocolStream stream(hexBytes(bytes));
        // Every input ends before the header is complete, so read throws RangeError with the
        // position still at 0 and the earlier fields untouched; a partial header is never
        // recorded.
        EXPECT_THROW(reply.read(stream), RangeError);
        EXPECT_EQ(stream.position(), 0u);
        EXPECT_EQ(reply.nErrorcode(), 5);
        EXPECT_EQ(reply.szErrormsg(), "hi");
        EXPECT_EQ(reply.btVersion(), 1);
    }
}

TEST_F(CProtocolBaseTest, SessionGUIDIsCopiedWhole) {
    const uint8_t allSet[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const _GUID ones = guidFromBytes(allSet);
    const _GUID zeros{};
    std::atomic<bool> stop{false};
    // The writer switches between all-ones and all-zero GUIDs as fast as it can while the main
    // thread reads 20000 times. A value that is neither would mean a read saw part of one write
    // and part of another.
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i)
            CProtocolBase::setProtocolSessionID(i % 2 ? ones : zeros);
    });
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        _GUID seen = CProtocolBase::getProtocolSessionID();
        if (seen != ones && seen != zeros) ++torn;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
}
