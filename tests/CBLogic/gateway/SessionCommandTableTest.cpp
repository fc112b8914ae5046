// The session, account, version and server-choice commands against the loopback gateway
// peer over real TCP: one row per command, each run for a success, a server error with and
// without a body, and a malformed reply.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CSessionProtocols.h"
#include "CommandTableTestSupport.h"

using namespace commandtabletest;
using commandtable::asValue;
using commandtable::emptyList;
using commandtable::envelope;
using commandtable::missingList;
using commandtable::missingObject;

namespace {

// The login reply: mobile, user number 42, password, session 80 81 ... 8F.
Data registerReply() {
    // The body is enveloped in the order mobile, user number, password, session. All four
    // login-type rows reuse it, so they can share expectRegister.
    return envelope(
        FrameWriter().string("13800000000").i32(42).string("secret").guid(peerGuid(0x80)).take());
}

// The ReplyCase is ignored because a server error that carries a body hands over the same object
// as a success. Cases without a body are judged against the row's caller value instead.
void expectRegister(const Value& output, ReplyCase) {
    auto reply = output.objectAs<CRegisterObj>();
    ASSERT_TRUE(reply) << output.description();
    EXPECT_EQ(reply->mobile(), "13800000000");
    EXPECT_EQ(reply->userNumber(), 42);
    // The reply spelled the session as peerGuid(0x80). The test passes only if that names the same
    // sixteen bytes the client gets from guidFrom(0x80).
    EXPECT_EQ(reply->session(), guidFrom(0x80));
}

// This reads the static header session that every request header carries. The expectAfter checks
// call it after each reply case to see whether the case changed it.
_GUID headerSession() {
    return CProtocolBase::getProtocolSessionID();
}

// A flag command: what the caller holds, what it gets when a flag arrives and when none
// does.
Row flagRow(std::string name, int16_t commandId, Transport transport, Data requestBody,
            uint8_t replyByte, Call call, Value callerValue, Value readValue, Value valueWhenNone) {
    // A flag command's reply is the single byte replyByte with no envelope around it.
    Row r = row(std::move(name), exchange(commandId, std::move(requestBody), Data{replyByte}),
                transport, Endpoint::Gateway, std::move(call), std::move(callerValue));
    // This is the output expected when no byte arrives. It can differ from callerValue, which
    // shows whether the service overwrites the caller's value in that case.
    r.valueWhenNone = std::move(valueWhenNone);
    // readValue is captured by copy so the check stays valid after flagRow returns.
    r.expectRead = [readValue](const Value& output, ReplyCase) { EXPECT_EQ(output, readValue); };
    return r;
}

using SessionTableTest = CommandTableTest;

}  // namespace

TEST_F(SessionTableTest, LoginCommands) {
    // What the caller left in the out slot: its session must never become the header's.
    auto stale = std::make_shared<CRegisterObj>();
    // The C0 session marks the stale object. If a reply without an object ever took it for the
    // reply, the header session would show C0 instead of the values checked after each case.
    stale->setSession(guidFrom(0xC0));
    // This adapts a send that fills an out pointer into the Row's Call. It seeds the slot with
    // stale, so a reply without an object must leave the caller holding stale itself, which is the
    // Value(stale) given as caller value.
    auto registerCall = [stale](auto send) -> Call {
        return [stale, send](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::shared_ptr<CRegisterObj> reply = stale;
            // send's return code passes through unchanged as the call's result.
            int32_t result = send(service, &reply, error);
            output = asValue(reply);
            return result;
        };
    };

    Row mobile = row("login by mobile number",
                     exchange(13955, FrameWriter().string("13800000000").string("secret").take(),
                              registerReply()),
                     Transport::ByCommandId, Endpoint::Gateway,
                     registerCall([](CGWService& s, std::shared_ptr<CRegisterObj>* out,
                                     CGWService::ErrorPtr* error) {
                         return s.loginByMobile("13800000000", "secret", out, error);
                     }),
                     Value(stale));
    // The mobile login request must carry the empty session in its header: creating it empties the
    // header session before it is written, as the wire test shows.
    mobile.exchange.emptyHeaderSession = true;
    mobile.expectRead = expectRegister;
    // Because the login emptied the session first, a failed mobile login leaves the empty session,
    // not the one the fixture started with.
    mobile.expectAfter = [](ReplyCase replyCase) {
        // The login emptied the session; only an accepted reply sets a new one.
        EXPECT_EQ(headerSession(),
                  replyCase == ReplyCase::Success ? guidFrom(0x80) : CGUID::emptyGUID());
    };
    run(mobile);

    // The SSO body appends a missing object after the user number and password texts.
    Row sso = row(
        "login with the user number",
        exchange(14076, cat({FrameWriter().string("42").string("secret").take(), missingObject()}),
                 registerReply()),
        Transport::ByCommandId, Endpoint::Gateway,
        registerCall(
            [](CGWService& s, std::shared_ptr<CRegisterObj>* out, CGWService::ErrorPtr* error) {
                return s.loginSSO("42", "secret", out, error);
            }),
        Value(stale));
    sso.expectRead = expectRegister;
    // Unlike mobile login, SSO does not empty the session when created. A failed SSO therefore
    // leaves the kHeaderSessionFirst session in place.
    sso.expectAfter = [](ReplyCase replyCase) {
        EXPECT_EQ(headerSession(),
                  replyCase == ReplyCase::Success ? guidFrom(0x80) : guidFrom(kHeaderSessionFirst));
    };
    run(sso);

    // The body is the enterprise number 8, then role, mobile and quick code, then a missing list
    // for the std::nullopt parameters.
    Row quickRegister =
        row("quick registration",
            exchange(
                14094,
                cat({FrameWriter().i32(8).string("sales").string("13800000000").string("Q1").take(),
                     missingList()}),
                registerReply()),
            Transport::ByCommandId, Endpoint::Gateway,
            registerCall(
                [](CGWService& s, std::shared_ptr<CRegisterObj>* out, CGWService::ErrorPtr* error) {
                    return s.quickRegisterWithEnterpriseNumber(8, "sales", "13800000000", "Q1",
                                                               std::nullopt, out, error);
                }),
            Value(stale));
    Row quickLogin = row(
        "quick login",
        exchange(14093, cat({FrameWriter().string("Q1").take(), missingList()}), registerReply()),
        Transport::ByCommandId, Endpoint::Gateway,
        registerCall(
            [](CGWService& s, std::shared_ptr<CRegisterObj>* out, CGWService::ErrorPtr* error) {
                return s.quickLoginWithQuickCode("Q1", std::nullopt, out, error);
            }),
        Value(stale));
    // The loop runs over pointers so the check assignments change the two rows themselves before
    // each run.
    for (Row* quick : {&quickRegister, &quickLogin}) {
        quick->expectRead = expectRegister;
        // Even a success leaves the header session, although the reply carries the 80… session
        // inside its object.
        quick->expectAfter = [](ReplyCase) {
            EXPECT_EQ(headerSession(), guidFrom(kHeaderSessionFirst))
                << "quick replies leave the header session";
        };
        run(*quick);
    }

    // The request is expected to carry an empty body, and the reply body given here is empty too.
    Row logout = row(
        "logout: only the header travels", exchange(11836, Data(), Data()), Transport::ByCommandId,
        Endpoint::Gateway,
        [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            // done starts true. With valueWhenNone false, a reply without a body must show the
            // service clearing it.
            bool done = true;
            int32_t result = service.logout(&done, error);
            output = Value(done);
            return result;
        },
        Value(true));
    logout.valueWhenNone = Value(false);
    // Only Success reports true. A server error that carries a body reports false.
    logout.expectRead = [](const Value& output, ReplyCase replyCase) {
        EXPECT_EQ(output, Value(replyCase == ReplyCase::Success));
    };
    logout.expectAfter = [](ReplyCase replyCase) {
        EXPECT_EQ(headerSession(), replyCase == ReplyCase::Success ? CGUID::emptyGUID()
                                                                   : guidFrom(kHeaderSessionFirst))
            << "only an accepted logout ends the session";
    };
    run(logout);
}

TEST_F(SessionTableTest, FlagCommands) {
    // The enterprise record and the parameter item are serialised with the objects' own writers.
    // The expected request bodies therefore follow that encoding instead of restating it byte by
    // byte.
    auto enterpriseRecord = std::make_shared<CEnterpriseObj>();
    enterpriseRecord->setNEnterprisenumber(7);
    enterpriseRecord->setSzFullname("Obrin Foods");
    CProtocolStream enterpriseBytes;
    CEnterpriseObj::writeObj(enterpriseBytes, enterpriseRecord);
    auto parameter = CDataObj::initWithItemkey("channel", "sms");
    CProtocolStream parameterBytes;
    CDataObj::writeObjs(parameterBytes, ObjectArray<CDataObj>{parameter});

    // Each flagRow gives: name, command id, transport, expected request body, reply byte, call,
    // caller's value, output after the byte arrives, and output when none does.
    const std::vector<Row> rows = {
        flagRow(
            "password change: the byte's value, 0 when none arrived", 11726, Transport::Bound,
            FrameWriter().i32(42).string("new").string("old").take(), 0x02,
            [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
                // 77 is a value no reply byte here produces. Seeing 0 in the no-byte case shows
                // the service overwrote it.
                int32_t flag = 77;
                int32_t result = service.ChangePassword(42, "new", "old", &flag, error);
                output = Value(flag);
                return result;
            },
            Value(77), Value(2), Value(0)),
        flagRow(
            "password reset: the byte's value, 0 when none arrived", 11727, Transport::Bound,
            FrameWriter().string("li").string("138").string("6402").string("new").take(), 0x03,
            [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
                int32_t flag = 77;
                int32_t result =
                    service.resetPasswordWithUserName("li", "138", "6402", "new", &flag, error);
                output = Value(flag);
                return result;
            },
            Value(77), Value(3), Value(0)),
        flagRow(
            "web login key: a truth value, NO when none arrived", 14091, Transport::Bound,
            cat({FrameWriter().guid(peerGuid(kHeaderSessionFirst)).i32(42).string("K9").take(),
                 Data(parameterBytes.data())}),
            0x02,
            [parameter](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
                bool flag = true;
                int32_t result = service.setWebLoginKeyWithUserNumber(
                    42, "K9", ObjectArray<CDataObj>{parameter}, &flag, error);
                output = Value(flag);
                return result;
            },
            Value(true), Value(true), Value(false)),
        flagRow(
            "safe code", 14095, Transport::ByCommandId,
            cat({FrameWriter().string("138").take(), missingList()}), 0x01,
            [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
                bool flag = true;
                int32_t result =
                    service.getSafeCodeWithMobileNumber("138", std::nullopt, &flag, error);
                output = Value(flag);
                return result;
            },
            Value(true), Value(true), Value(false)),
        flagRow(
            "quick code", 14097, Transport::ByCommandId,
            cat({FrameWriter().string("138").take(), emptyList()}), 0x00,
            [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
                bool flag = true;
                int32_t result = service.getQuickCodeWithMobileNumber(
                    "138", ObjectArray<CDataObj>{}, &flag, error);
                output = Value(flag);
                return result;
            },
            Value(true), Value(false), Value(false)),
        flagRow(
            "trial enterprise account", 14096, Transport::Bound,
            cat({FrameWriter().string("138").string("6402").take(), Data(enterpriseBytes.data()),
                 missingList()}),
            0x05,
            [enterpriseRecord](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
                bool flag = true;
                int32_t result = service.applyEnterpriseAccountWithMobileNo(
                    "138", "6402", enterpriseRecord, std::nullopt, &flag, error);
                output = Value(flag);
                return result;
            },
            Value(true), Value(true), Value(false)),
        flagRow(
            "session keep-alive: a truth value set only when it arrived", 13940,
            Transport::ByCommandId,
            FrameWriter().guid(peerGuid(kHeaderSessionFirst)).i32(42).take(), 0x00,
            [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
                bool flag = true;
                int32_t result = service.UpdateSessionWithUsernumber(42, &flag, error);
                output = Value(flag);
                return result;
            },
            Value(true), Value(false), Value(true)),
    };
    // Each row runs through every reply case in turn.
    for (const Row& r : rows) run(r);
}

TEST_F(SessionTableTest, UserCommands) {
    auto staleUser = std::make_shared<CUserinfoObj>();
    // The reply body is an empty PeerGuid, the user number and name, then 160 zero bytes for the
    // remaining fields.
    Row user = row(
        "user information",
        exchange(
            11729, FrameWriter().guid(peerGuid(0xA0)).i32(42).take(),
            envelope(
                FrameWriter().guid(PeerGuid{}).i32(42).string("Li Lei").raw(Data(160, 0)).take())),
        Transport::Bound, Endpoint::Gateway,
        [staleUser](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::shared_ptr<CUserinfoObj> info = staleUser;
            // The request body must start with peerGuid(0xA0): the session argument given here is
            // sent, not the header session.
            int32_t result = service.GetUserInfo(guidFrom(0xA0), 42, &info, error);
            output = asValue(info);
            return result;
        },
        Value(staleUser));
    user.expectRead = [](const Value& output, ReplyCase) {
        auto info = output.objectAs<CUserinfoObj>();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->nUsernumber(), 42);
        EXPECT_EQ(info->szUsername(), "Li Lei");
    };
    run(user);

    // The request body is only a missing object, since the call passes nullptr as the record.
    Row registration = row(
        "user registration",
        exchange(14102, missingObject(),
                 envelope(cat({FrameWriter().i32(42).string("138").string("secret").i32(0).take(),
                               missingList(),
                               FrameWriter()
                                   .string("li42")
                                   .i64(0)
                                   .i64(0)
                                   .i32(7)
                                   .guid(peerGuid(0x40))
                                   .i32(1)
                                   .i32(0)
                                   .take()}))),
        Transport::Bound, Endpoint::Gateway,
        [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            // account starts null, so the expected caller value is the nil Value().
            std::shared_ptr<CAccountObj> account;
            int32_t result = service.userRegisterWithObj(nullptr, &account, error);
            output = asValue(account);
            return result;
        },
        Value());
    registration.expectRead = [](const Value& output, ReplyCase) {
        auto account = output.objectAs<CAccountObj>();
        ASSERT_TRUE(account);
        EXPECT_EQ(account->accountNo(), "li42");
        EXPECT_EQ(account->sessionid(), guidFrom(0x40));
    };
    run(registration);
}

TEST_F(SessionTableTest, VersionServerChoiceAndServerTime) {
    auto staleUpdate = std::make_shared<CUpdateSoftwareObj>();
    Row version = row(
        "version check",
        exchange(13966, hexBytes("01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 00 00 00 00 00"),
                 envelope(cat({FrameWriter()
                                   .guid(peerGuid(0x50))
                                   .i32(4)
                                   .string("iPhone")
                                   .i32(3)
                                   .string("1.3")
                                   .string("http://update")
                                   .u8(1)
                                   .i64(0)
                                   .i32(2)
                                   .i32(1)
                                   .take(),
                               missingList()}))),
        Transport::ByCommandId, Endpoint::Gateway,
        [staleUpdate](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::shared_ptr<CUpdateSoftwareObj> update = staleUpdate;
            // The std::nullopt parameters end the request body.
            int32_t result = service.CheckVersion(1, 2, 3, 4, std::nullopt, &update, error);
            output = asValue(update);
            return result;
        },
        Value(staleUpdate));
    version.expectRead = [](const Value& output, ReplyCase) {
        auto update = output.objectAs<CUpdateSoftwareObj>();
        ASSERT_TRUE(update);
        EXPECT_EQ(update->szUpdateurl(), "http://update");
        EXPECT_EQ(update->bEnforceupdate(), 1);
    };
    run(version);

    // This builds one enveloped server record: address, port, the int32 7, type, then a missing
    // list.
    auto serverBody = [](const char* address, int32_t port, int32_t type) {
        return envelope(
            cat({FrameWriter().string(address).i32(port).i32(7).i32(type).take(), missingList()}));
    };
    // The stale list holds one default object. A reply without a body must then leave this
    // one-element list rather than clearing it.
    const std::optional<ObjectArray<CEnterpriseServerObj>> staleServers =
        ObjectArray<CEnterpriseServerObj>{std::make_shared<CEnterpriseServerObj>()};
    // The command id is negative; the wire test checks how it is written.
    Row servers = row(
        "best servers: user number, int32 0, missing parameters",
        exchange(-13983, hexBytes("2A 00 00 00 00 00 00 00 00 00 00 00 00"),
                 cat({FrameWriter().i32(2).take(), serverBody("10.1.0.1", 9001, 1),
                      serverBody("10.1.0.2", 9002, 2)})),
        Transport::Bound, Endpoint::Gateway,
        [staleServers](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            // The list is copied per call, so every reply case starts from the same stale list.
            auto list = staleServers;
            int32_t result = service.GetBestEnterpriseServers(42, std::nullopt, &list, error);
            output = asValue(list);
            return result;
        },
        asValue(staleServers));
    servers.expectRead = [](const Value& output, ReplyCase) {
        const Array* list = output.array();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ((*list)[1].objectAs<CEnterpriseServerObj>()->szIpaddress(), "10.1.0.2");
    };
    run(servers);

    Row time = row(
        "server time: 0 when none arrived",
        exchange(
            13969,
            cat({FrameWriter().guid(peerGuid(kHeaderSessionFirst)).i32(42).take(), missingList()}),
            FrameWriter().i64(1704038400123).take()),
        Transport::ByCommandId, Endpoint::EnterpriseServer,
        [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            // 77 is a value no reply here sends. valueWhenNone 0 shows the service zeroing it when
            // no value arrives.
            int64_t millis = 77;
            int32_t result = service.GetServerTime(42, std::nullopt, &millis, error);
            output = Value(millis);
            return result;
        },
        Value(int64_t{77}));
    time.valueWhenNone = Value(int64_t{0});
    time.expectRead = [](const Value& output, ReplyCase) {
        EXPECT_EQ(output, Value(int64_t{1704038400123}));
    };
    run(time);
}

TEST_F(SessionTableTest, HeartbeatIsNeverSent) {
    // This is a fresh service, independent of any row's run.
    auto service = CGWService::init();
    std::shared_ptr<CMessageInstanceObj> message;
    CGWService::ErrorPtr error;
    // Both calls return 0 without sending or receiving anything.
    EXPECT_EQ(service->HeartBeatSend(guidFrom(0xA0), 42), 0);
    EXPECT_EQ(service->HeartBeatRecv(&message, &error), 0);
    EXPECT_FALSE(message);
    EXPECT_FALSE(error);
    // The counts of both fixture peers are summed, so a heartbeat reaching either one fails the
    // test.
    EXPECT_EQ(gateway.requestCount() + enterprise.requestCount(), 0u);
}
