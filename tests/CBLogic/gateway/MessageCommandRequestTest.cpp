// The message, contact and information requests on their own, without a network.

#include <gtest/gtest.h>

#include "CContactProtocols.h"
#include "CInformationProtocols.h"
#include "CMessageProtocols.h"
#include "MessageFileCommandRows.h"

using namespace cmdrows;

// Runs each message, contact and information row through the same offline checks as the file rows:
// the written bytes, a good reply, error replies and replies cut short.
TEST(MessageCommandRequestTest, EveryRowOffline) {
    checkRowsOffline(messageContactInformationRows());
}

TEST(MessageCommandRequestTest, MessageStatusLists) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::shared_ptr<CGUID>>> ids;
        std::optional<std::vector<int32_t>> statuses;
        // listsHex is the part of the body after the session and the user: the ID list, then the
        // status list.
        std::string listsHex;
    } cases[] = {
        {"no lists", std::nullopt, std::nullopt, "00 00 00 00 00 00 00 00 00 00"},
        {"empty lists", std::vector<std::shared_ptr<CGUID>>{}, std::vector<int32_t>{},
         "00 00 00 00 01 00 00 00 00 01"},
        {"a missing id is sixteen zero bytes",
         std::vector<std::shared_ptr<CGUID>>{nullptr, std::make_shared<CGUID>(guidFrom(0x30))},
         std::vector<int32_t>{2, 2},
         HexBody().i32(2).raw(std::string(32, '0')).guid(0x30).i32(2).i32(2).i32(2).hex()},
    };
    // A missing list is a zero count followed by a 00 byte, and an empty list a zero count
    // followed by 01. A list with items has its count and its items, with no extra byte.
    HeaderSessionScope session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The IDs and the statuses are written as two separate lists, each with its own count.
        CReplyMessageInstance request(kSession, kUser, c.ids, c.statuses);
        EXPECT_EQ(writtenHex(request), requestHeader(13943, kHeaderSession).hex() + " " +
                                           HexBody().guid(kSessionByte).i32(kUser).hex() + " " +
                                           c.listsHex);
    }
}

TEST(MessageCommandRequestTest, FlagRepliesKeepTheirByte) {
    // The values 0x05 and 0xFF show that the reply byte is kept as it is, not folded to 0 or 1.
    // For example, 0xFF compares equal to the int8_t value -1.
    for (int byte : {0x00, 0x01, 0x05, 0xFF}) {
        CReplyMessageInstance request(kSession, kUser, std::nullopt, std::nullopt);
        Value output = readInto(request, replyBytes(13943, 0, "", HexBody().i8(byte).bytes()), {});
        EXPECT_EQ(output, Value(static_cast<int8_t>(byte))) << byte;
    }
}

// protocolSessionID is copied when the request is written, not when it is made.
TEST(MessageCommandRequestTest, MessageListTakesTheSessionAtWriteTime) {
    HeaderSessionScope session;
    CMessageManagerProtocol request(kUser);
    const _GUID later = guidFrom(0xE0);
    // The session changes after the request is built, yet both the header and the body carry the
    // later GUID.
    CProtocolBase::setProtocolSessionID(later);
    EXPECT_EQ(writtenHex(request),
              requestHeader(13731, later).hex() + " " + HexBody().guid(0xE0).i32(kUser).hex());
}

TEST(MessageCommandRequestTest, ListsWithoutElementsLeaveTheOutput) {
    const Value callerValue("set by the caller");
    // Three encodings are tried: a missing list, an empty list, and a negative count followed by
    // 01. Each is read as having no elements.
    for (const char* listHex : {"00 00 00 00 00", "00 00 00 00 01", "FF FF FF FF 01"}) {
        SCOPED_TRACE(listHex);
        CGetInfoFileListProtocol files(kSession, kEnterprise, kUser);
        EXPECT_EQ(readInto(files, replyBytes(14083, 0, "", hexBytes(listHex)), callerValue),
                  callerValue);
        // The contact query gets an absent condition and the numbers 0 and 20. Only how its reply
        // is read matters here.
        CGetEntContactsByCondition contacts(kSession, kUser, kEnterprise, std::nullopt, 0, 20);
        EXPECT_EQ(readInto(contacts, replyBytes(13957, 0, "", hexBytes(listHex)), callerValue),
                  callerValue);
    }
    // A missing detail object leaves it too.
    CGetInfoNoticationDetailProtocol detail(kSession, kEnterprise, kUser, guidFrom(0x70));
    EXPECT_EQ(readInto(detail, replyBytes(14085, 0, "", hexBytes("00 00 00 00 00")), callerValue),
              callerValue);
}

// No date travels as 0; no node code as the empty text.
TEST(MessageCommandRequestTest, NoDateAndNoText) {
    HeaderSessionScope session;
    // The body is the session, the user, the enterprise and the notice GUID, followed by the date
    // as eight bytes.
    CGetInfoNotiCommentProtocol comments(kSession, kEnterprise, kUser, guidFrom(0x70),
                                         std::nullopt);
    EXPECT_EQ(writtenHex(comments),
              requestHeader(14087, kHeaderSession).hex() + " " +
                  HexBody().guid(kSessionByte).i32(kUser).i32(kEnterprise).guid(0x70).i64(0).hex());
    // The absent node code is written as the five bytes 00 00 00 00 01 after the enterprise.
    CGetDirectoryArrayByNode directory(kSession, kEnterprise, std::nullopt);
    EXPECT_EQ(writtenHex(directory), requestHeader(13927, kHeaderSession).hex() + " " +
                                         HexBody().guid(kSessionByte).i32(kEnterprise).hex() +
                                         " 00 00 00 00 01");
}
