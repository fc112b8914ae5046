// The session, account, version and server-choice commands on the wire, without a network:
// the bytes each request writes, and what each reader takes from reply bytes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CSessionProtocols.h"
#include "CommandWireTesting.h"
#include "TestSupport.h"

namespace {

using namespace wiretest;

// The session every request header carries in these tests: 10 11 12 ... 1F.
const _GUID kSession = guidFrom(0x10);

// The fields are mobile, user number, password, then the session whose bytes start at
// sessionFirst, all in the order the login readers expect.
HexBody registerBody(std::string_view mobile, int32_t user, std::string_view password,
                     uint8_t sessionFirst) {
    HexBody body;
    body.str(mobile).i32(user).str(password).guid(sessionFirst);
    return body;
}

class SessionCommandWireTest : public ::testing::Test {
protected:
    // The header session is static state written into every request header. Setting it before each
    // test keeps the expected header bytes fixed.
    void SetUp() override { CProtocolBase::setProtocolSessionID(kSession); }
    // Resetting it after each test stops a session set by a reply or a mobile login from reaching
    // the next test.
    void TearDown() override { CProtocolBase::setProtocolSessionID(CGUID::emptyGUID()); }
};

}  // namespace

TEST_F(SessionCommandWireTest, RequestBytes) {
    auto item = CDataObj::initWithItemkey("a", "b");
    auto dictionary = CDictionaryObj::InitWithItemcode("c", "d");
    // Each row gives a factory for the request, its expected command id, and the body bytes
    // expected after the header.
    struct Row {
        const char* name;
        std::function<std::unique_ptr<CProtocolBase>()> make;
        int16_t commandId;
        HexBody body;
    };
    // This is the envelope of the item ("a", "b"): key, value, empty data, empty text and a
    // missing list.
    HexBody itemEnvelope;
    itemEnvelope.envelope(HexBody().str("a").str("b").data({}).str("").missingList());
    HexBody dictionaryEnvelope;
    dictionaryEnvelope.envelope(itemBody("c", "d"));
    // The rows cover, among others, missing versus empty lists, a missing optional text written as
    // the empty text, and sessions taken from the header versus from the call.
    const std::vector<Row> rows = {
        {"logout: nothing after the header", [] { return std::make_unique<CLogoutProtocol>(); },
         11836, HexBody()},
        {"SSO login: user number, password, a missing extra item",
         [] { return std::make_unique<CLoginSSOProtocol>("7", "x"); }, 14076,
         HexBody().str("7").str("x").missingObject()},
        {"user information: session argument, user number",
         [] { return std::make_unique<CGetUserInfoProtocol>(guidFrom(0xA0), 5); }, 11729,
         HexBody().guid(0xA0).i32(5)},
        {"keep-alive: header session repeated, user number",
         [] { return std::make_unique<CUpdateSessionProtocol>(7); }, 13940,
         HexBody().guid(0x10).i32(7)},
        {"heartbeat: user number before the session",
         [] { return std::make_unique<CHeartBeatProtocol>(guidFrom(0xA0), 9); }, 13835,
         HexBody().i32(9).guid(0xA0)},
        {"change password: user, new, old",
         [] { return std::make_unique<CChangePasswordProtocol>(3, "n", "o"); }, 11726,
         HexBody().i32(3).str("n").str("o")},
        {"reset password: four texts, a missing one as the empty text",
         [] { return std::make_unique<CResetPasswordProtocol>("u", "m", "s", std::nullopt); },
         11727, HexBody().str("u").str("m").str("s").str("")},
        {"web login key: header session, user, key, no parameters",
         [] { return std::make_unique<CSetWebLoginKeyProtocol>(4, "k", std::nullopt); }, 14091,
         HexBody().guid(0x10).i32(4).str("k").missingList()},
        {"web login key with one parameter item",
         [item] {
             // A single parameter item travels as the count 1 followed by its envelope.
             return std::make_unique<CSetWebLoginKeyProtocol>(4, "k", ObjectArray<CDataObj>{item});
         },
         14091, HexBody().guid(0x10).i32(4).str("k").i32(1).raw(itemEnvelope.hex())},
        {"safe code: mobile, empty parameter list",
         [] { return std::make_unique<CGetSafeCodeProtocol>("m", ObjectArray<CDataObj>{}); }, 14095,
         HexBody().str("m").emptyList()},
        {"quick code: mobile, no parameters",
         [] { return std::make_unique<CGetQuickCodeProtocol>("m", std::nullopt); }, 14097,
         HexBody().str("m").missingList()},
        {"quick registration: enterprise, role, mobile, quick code, parameters",
         [] {
             return std::make_unique<CQuickRegisterByMobileProtocol>(8, "r", "m", "q",
                                                                     std::nullopt);
         },
         14094, HexBody().i32(8).str("r").str("m").str("q").missingList()},
        {"quick login: quick code, parameters",
         [] { return std::make_unique<CQuickLoginByMobileProtocol>("q", std::nullopt); }, 14093,
         HexBody().str("q").missingList()},
        {"trial account without an enterprise record",
         [] {
             return std::make_unique<CApplyEnterpriseAccountProtocol>("m", "s", nullptr,
                                                                      std::nullopt);
         },
         14096, HexBody().str("m").str("s").missingObject().missingList()},
        {"user registration without a record",
         [] { return std::make_unique<CUserRegisterProtocol>(nullptr); }, 14102,
         HexBody().missingObject()},
        {"version check: user, build, version, client type, parameters",
         [] { return std::make_unique<CCheckVersionProtocol>(1, 2, 3, 4, std::nullopt); }, 13966,
         HexBody().raw("01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 00 00 00 00 00")},
        {"version check with one parameter item",
         [dictionary] {
             return std::make_unique<CCheckVersionProtocol>(
                 1, 2, 3, 4, ObjectArray<CDictionaryObj>{dictionary});
         },
         13966, HexBody().i32(1).i32(2).i32(3).i32(4).i32(1).raw(dictionaryEnvelope.hex())},
        {"best servers: user, int32 0, missing parameter list",
         [] { return std::make_unique<CGetBestEnterpriseServersProtocol>(6, std::nullopt); },
         -13983, HexBody().raw("06 00 00 00 00 00 00 00 00 00 00 00 00")},
        {"server time: header session repeated, user, parameters",
         [] { return std::make_unique<CGetServerTime>(2, std::nullopt); }, 13969,
         HexBody().guid(0x10).i32(2).missingList()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = row.make();
        EXPECT_EQ(request->commandID(), row.commandId);
        // The expected hex is the header for the row's id and kSession. A space and the body
        // follow only when the body is non-empty, so logout is compared to the bare header.
        EXPECT_EQ(writtenHex(*request), requestHeader(row.commandId, kSession).hex() +
                                            (row.body.bytes().empty() ? "" : " " + row.body.hex()));
    }
}

TEST_F(SessionCommandWireTest, LogoutIsExactlyTheRequestHeader) {
    CLogoutProtocol logout;
    CProtocolStream stream;
    logout.write(stream);
    // 21 bytes is the header alone; any body byte would make the stream longer.
    EXPECT_EQ(stream.length(), 21u);
}

TEST_F(SessionCommandWireTest, BestServerIdTravelsAsC961) {
    CGetBestEnterpriseServersProtocol request(6, std::nullopt);
    EXPECT_EQ(request.commandID(), -13983);
    CProtocolStream stream;
    request.write(stream);
    // -13983 as a 16-bit two's-complement value is 0xC961 (65536 - 13983 = 51553). It is written
    // little-endian, so the two bytes from offset 3 read 61 C9.
    EXPECT_EQ(toHex(stream.subdataWithRange({3, 2})), "61 C9");
}

TEST_F(SessionCommandWireTest, MobileLoginEmptiesTheHeaderSessionWhenCreated) {
    CLoginByMobileProtocol login("ab", "cd");
    // Constructing the login already empties the session, before anything is written.
    EXPECT_EQ(CProtocolBase::getProtocolSessionID(), CGUID::emptyGUID());
    EXPECT_EQ(writtenHex(login), requestHeader(13955, CGUID::emptyGUID()).hex() + " " +
                                     HexBody().str("ab").str("cd").hex());
    // Every request built after it carries the empty session too, until a reply sets one.
    CUpdateSessionProtocol keepAlive(1);
    // The keep-alive repeats the header session in its body, so the emptied session shows up there
    // as well as in its header.
    EXPECT_EQ(writtenHex(keepAlive), requestHeader(13940, CGUID::emptyGUID()).hex() + " " +
                                         HexBody()
                                             .raw("00 00 00 00 00 00 00 00 00 00 00 00 "
                                                  "00 00 00 00")
                                             .i32(1)
                                             .hex());
}

TEST_F(SessionCommandWireTest, FlagReplies) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<CProtocolBase>()> make;
    };
    const std::vector<Row> rows = {
        {"keep-alive", [] { return std::make_unique<CUpdateSessionProtocol>(1); }},
        {"change password", [] { return std::make_unique<CChangePasswordProtocol>(1, "n", "o"); }},
        {"reset password",
         [] { return std::make_unique<CResetPasswordProtocol>("u", "m", "s", "n"); }},
        {"web login key",
         [] { return std::make_unique<CSetWebLoginKeyProtocol>(1, "k", std::nullopt); }},
        {"safe code", [] { return std::make_unique<CGetSafeCodeProtocol>("m", std::nullopt); }},
        {"quick code", [] { return std::make_unique<CGetQuickCodeProtocol>("m", std::nullopt); }},
        {"trial account",
         [] {
             return std::make_unique<CApplyEnterpriseAccountProtocol>("m", "s", nullptr,
                                                                      std::nullopt);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = row.make();
        // The id builds a reply header that matches the request's command.
        const int16_t id = request->commandID();

        Value output;
        readReply(*request, replyBytes(id, 0, "", HexBody().i8(0x02)), output);
        EXPECT_EQ(output, Value(2)) << "the byte's value; the senders decide on truth values";
        // 0xFF reads as -1, so the byte is taken as signed.
        readReply(*request, replyBytes(id, 0, "", HexBody().i8(0xFF)), output);
        EXPECT_EQ(output, Value(-1));

        // An error reply with a body still fills the output.
        output = Value();
        // Error code 31 with a message and a one-byte body: the output is filled and the code and
        // message are kept on the request.
        readReply(*request, replyBytes(id, 31, "refused", HexBody().i8(0x01)), output);
        EXPECT_EQ(output, Value(1));
        EXPECT_EQ(request->nErrorcode(), 31);
        EXPECT_EQ(request->szErrormsg(), "refused");

        // A header alone leaves the output as the caller set it.
        output = Value("caller's");
        // The reader leaves the caller's value when no byte arrives. The 0 or false that service
        // calls report in that case is therefore not set here.
        readReply(*request, replyBytes(id, 0, ""), output);
        EXPECT_EQ(output, Value("caller's"));
    }
}

TEST_F(SessionCommandWireTest, LoginRepliesSetTheSessionOnlyFromTheirOwnAcceptedObject) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<CProtocolBase>()> make;
        bool setsSession;
    };
    const std::vector<Row> rows = {
        {"mobile login", [] { return std::make_unique<CLoginByMobileProtocol>("m", "p"); }, true},
        {"SSO login", [] { return std::make_unique<CLoginSSOProtocol>("7", "p"); }, true},
        {"quick registration",
         [] {
             return std::make_unique<CQuickRegisterByMobileProtocol>(1, "r", "m", "q",
                                                                     std::nullopt);
         },
         false},
        {"quick login",
         [] { return std::make_unique<CQuickLoginByMobileProtocol>("q", std::nullopt); }, false},
    };
    // One enveloped register body, with session 80…, serves all four rows.
    const HexBody body = HexBody().envelope(registerBody("138", 42, "pw", 0x80));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = row.make();
        const int16_t id = request->commandID();
        // The reset comes after make(), because creating the mobile login empties the header
        // session that the checks below compare with kSession.
        CProtocolBase::setProtocolSessionID(kSession);

        // Accepted: the object reaches the caller and, for the two logins, its session
        // becomes the header session of every later request.
        Value output;
        readReply(*request, replyBytes(id, 0, "", body), output);
        auto reply = output.objectAs<CRegisterObj>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->mobile(), "138");
        EXPECT_EQ(reply->userNumber(), 42);
        EXPECT_EQ(reply->password(), "pw");
        EXPECT_EQ(reply->session(), guidFrom(0x80));
        // Only the two logins copy the object's session into the header; the quick commands leave
        // kSession.
        EXPECT_EQ(CProtocolBase::getProtocolSessionID(),
                  row.setsSession ? guidFrom(0x80) : kSession);

        // Refused with a body: the caller sees the object, the session stays.
        CProtocolBase::setProtocolSessionID(kSession);
        output = Value();
        readReply(*request, replyBytes(id, 20, "wrong password", body), output);
        EXPECT_TRUE(output.objectAs<CRegisterObj>());
        EXPECT_EQ(CProtocolBase::getProtocolSessionID(), kSession);

        // A header alone: an object the caller left in the slot is not taken for the reply.
        auto stale = std::make_shared<CRegisterObj>();
        stale->setSession(guidFrom(0xC0));
        output = Value(stale);
        readReply(*request, replyBytes(id, 0, ""), output);
        // The slot still holds the very same stale pointer. Its C0 session did not reach the
        // header either.
        EXPECT_EQ(output.objectAs<CRegisterObj>(), stale);
        EXPECT_EQ(CProtocolBase::getProtocolSessionID(), kSession);

        // A missing object sets nothing either.
        output = Value();
        // A missing object in an accepted reply yields a nil output and leaves the session.
        readReply(*request, replyBytes(id, 0, "", HexBody().missingObject()), output);
        EXPECT_TRUE(output.isNil());
        EXPECT_EQ(CProtocolBase::getProtocolSessionID(), kSession);
    }
}

TEST_F(SessionCommandWireTest, LogoutReplyHeaderIsReadAndAnAcceptedLogoutEndsTheSession) {
    CLogoutProtocol refused;
    Value output;
    // A refused logout with only a header records code and message and keeps the session.
    readReply(refused, replyBytes(11836, 7, "not logged in"), output);
    EXPECT_EQ(refused.nErrorcode(), 7);
    EXPECT_EQ(refused.szErrormsg(), "not logged in");
    EXPECT_EQ(CProtocolBase::getProtocolSessionID(), kSession);

    CLogoutProtocol accepted;
    // An accepted logout with a one-byte body empties the header session.
    readReply(accepted, replyBytes(11836, 0, "", HexBody().i8(1)), output);
    EXPECT_EQ(accepted.nErrorcode(), 0);
    EXPECT_EQ(CProtocolBase::getProtocolSessionID(), CGUID::emptyGUID());
    // output has not been assigned since it was declared, and the accepted reply still leaves it
    // nil.
    EXPECT_TRUE(output.isNil()) << "a logout hands nothing to its caller";
}

TEST_F(SessionCommandWireTest, ObjectReplies) {
    // The user record: GUID, user number, name, then fields left at zero bytes, which
    // every kind of field reads as its empty value.
    HexBody userBody;
    userBody.guid(0x00).i32(42).str("Li").raw(toHex(Data(160, 0)));
    {
        CGetUserInfoProtocol request(kSession, 42);
        Value output;
        readReply(request, replyBytes(11729, 0, "", HexBody().envelope(userBody)), output);
        auto user = output.objectAs<CUserinfoObj>();
        ASSERT_TRUE(user);
        EXPECT_EQ(user->nUsernumber(), 42);
        EXPECT_EQ(user->szUsername(), "Li");
    }
    {
        HexBody account;
        // The account body is user number, mobile, password, an int32, a missing list, account
        // number, two dates and enterprise number. The next line adds session, status and a final
        // int32.
        account.i32(7).str("m").str("p").i32(3).missingList().str("acc").date(1500).date(0).i32(9);
        account.guid(0x40).i32(1).i32(0);
        CUserRegisterProtocol request(nullptr);
        Value output;
        readReply(request, replyBytes(14102, 0, "", HexBody().envelope(account)), output);
        auto reply = output.objectAs<CAccountObj>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->userNumber(), 7);
        EXPECT_EQ(reply->accountNo(), "acc");
        EXPECT_EQ(reply->enterprisenumber(), 9);
        EXPECT_EQ(reply->sessionid(), guidFrom(0x40));
        EXPECT_EQ(reply->userstatus(), 1);
    }
    {
        HexBody update;
        // The update body is session, an int32, platform text, version number, version text, URL,
        // the enforce byte and a date. The next line adds the build number, an int32 and a missing
        // list.
        update.guid(0x50).i32(2).str("iOS").i32(5).str("1.5").str("http://u").i8(1).date(0);
        update.i32(77).i32(1).missingList();
        CCheckVersionProtocol request(1, 2, 3, 4, std::nullopt);
        Value output;
        readReply(request, replyBytes(13966, 0, "", HexBody().envelope(update)), output);
        auto reply = output.objectAs<CUpdateSoftwareObj>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->nVersionno(), 5);
        EXPECT_EQ(reply->szUpdateurl(), "http://u");
        EXPECT_EQ(reply->bEnforceupdate(), 1);
        EXPECT_EQ(reply->nBuildno(), 77);
    }
    {
        // The list body is the count 2, then one enveloped server record per entry.
        HexBody list;
        list.i32(2)
            .envelope(HexBody().str("10.0.0.1").i32(8001).i32(5).i32(1).missingList())
            .envelope(HexBody().str("10.0.0.2").i32(8002).i32(5).i32(2).missingList());
        CGetBestEnterpriseServersProtocol request(6, std::nullopt);
        Value output;
        readReply(request, replyBytes(-13983, 0, "", list), output);
        auto servers = protocolreply::objects<CEnterpriseServerObj>(output);
        ASSERT_TRUE(servers);
        ASSERT_EQ(servers->size(), 2u);
        EXPECT_EQ((*servers)[0]->szIpaddress(), "10.0.0.1");
        EXPECT_EQ((*servers)[1]->nPort(), 8002);

        // An empty list leaves the caller's value.
        output = Value("caller's");
        // An empty list sets nothing, so the caller's text value survives.
        readReply(request, replyBytes(-13983, 0, "", HexBody().emptyList()), output);
        EXPECT_EQ(output, Value("caller's"));
    }
    {
        CGetServerTime request(2, std::nullopt);
        Value output;
        readReply(request, replyBytes(13969, 0, "", HexBody().i64(1700000000123)), output);
        EXPECT_EQ(output, Value(int64_t{1700000000123}));
    }
}

TEST_F(SessionCommandWireTest, HeartbeatReplyIsLaidOutLikeARequest) {
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setSzTitle("ping");
    HexBody reply;
    // The reply begins with a request header rather than a reply header, followed by the enveloped
    // message. The reader must accept that layout.
    reply.raw(requestHeader(13835, kSession).hex()).raw(wiretest::envelopeHex(message));
    CHeartBeatProtocol request(kSession, 9);
    Value output;
    readReply(request, reply.bytes(), output);
    auto read = output.objectAs<CMessageInstanceObj>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->szTitle(), "ping");
    // Reading a request-style header records no error code.
    EXPECT_EQ(request.nErrorcode(), 0);
}

// Every cut of a reply after its header is refused with RangeError (the gateway service
// answers 30002) and leaves the output as the caller set it.
TEST_F(SessionCommandWireTest, TruncatedRepliesAreRefusedWithoutOutput) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<CProtocolBase>()> make;
        // body is the complete, well-formed reply body that the helper cuts.
        HexBody body;
    };
    const std::vector<Row> rows = {
        {"mobile login", [] { return std::make_unique<CLoginByMobileProtocol>("m", "p"); },
         HexBody().envelope(registerBody("138", 42, "pw", 0x80))},
        {"SSO login", [] { return std::make_unique<CLoginSSOProtocol>("7", "p"); },
         HexBody().envelope(registerBody("138", 42, "pw", 0x80))},
        {"user registration", [] { return std::make_unique<CUserRegisterProtocol>(nullptr); },
         HexBody().envelope(HexBody()
                                .i32(7)
                                .str("m")
                                .str("p")
                                .i32(3)
                                .missingList()
                                .str("acc")
                                .date(0)
                                .date(0)
                                .i32(9)
                                .guid(0x40)
                                .i32(1)
                                .i32(0))},
        {"best servers",
         [] { return std::make_unique<CGetBestEnterpriseServersProtocol>(6, std::nullopt); },
         HexBody().i32(1).envelope(HexBody().str("h").i32(1).i32(2).i32(3).missingList())},
        {"server time", [] { return std::make_unique<CGetServerTime>(2, std::nullopt); },
         HexBody().i64(1700000000123)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each cut must leave the caller's text as the output, with the fixture's kSession as the
        // header session.
        expectReplyCutsRefused(row.make, row.body.bytes(), Value("caller's"), kSession);
    }
}
