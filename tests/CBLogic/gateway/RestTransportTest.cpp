// The HTTPS REST variant of the gateway service against the loopback HTTP(S) peer: the
// transform-type registry, the standard head fields, the REST forms of the commands, the
// mapping of replies and statuses, and the failures of the exchange.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>
#include <string>

#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CGUID.h"
#include "CGWServiceTestSupport.h"
#include "CHttpChannel.h"
#include "CProtocolTransformType.h"
#include "CSessionProtocols.h"
#include "HttpPeer.h"
#include "Json.h"
#include "TestSupport.h"
#include "URLConnection.h"

namespace {

using gwtest::callOnWorker;
using gwtest::CallResult;
using gwtest::FixedEndpoints;
using gwtest::WorkerCall;

// These are the command ids the tests switch to REST; the fixture's destructor puts all four back
// on the socket transport.
constexpr int16_t kServerTime = 13969;
constexpr int16_t kLoginByMobile = 13955;
constexpr int16_t kLogout = 11836;
constexpr int16_t kUploadChunk = 14079;

// This builds the reply envelope the service reads: error_code 0, an empty error_msg, and the
// command's data under response_params.
std::string accepted(const std::string& params) {
    return "{\"error_code\":0,\"error_msg\":\"\",\"response_params\":" + params + "}";
}

// The handler counts how often the service asks it about an expired session and answers with a
// fixed choice. An answer of true means the handler takes the expiry, which turns the call's
// result into the session-out result in the cases below. calls is atomic because the handler runs
// on the worker while the test thread reads it.
class SessionOutHandler : public CSessionOutHandler {
public:
    explicit SessionOutHandler(bool takes) : m_takes(takes) {}
    bool responseSessionOut() override {
        ++calls;
        return m_takes;
    }
    std::atomic<int> calls{0};

private:
    bool m_takes;
};

class RestTransportTest : public ::testing::Test {
protected:
    // The request pool and its run loop start before the service is pointed at the peer. The
    // session-out handler is cleared so that a handler from an earlier test cannot answer in this
    // one.
    RestTransportTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        pointAt(peer.baseURL());
        CGWService::setEndpointProvider(endpoints);
        CGWService::setSessionOutHandler(nullptr);
    }
    // The destructor undoes process-wide state. The run loop stops before the pool is released,
    // and the session ID goes back to the empty GUID so the next test's sig field is empty again.
    ~RestTransportTest() override {
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CGWService::setEndpointProvider(nullptr);
        CGWService::setSessionOutHandler(nullptr);
        CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
        // Registrations last for the process: every id a test switched goes back to the socket.
        CProtocolTransformType::addTransformType(
            CProtocolTransformType::kSocketStream,
            {kServerTime, kLoginByMobile, kLogout, kUploadChunk});
        // Clearing the three providers makes the appid, e and userno fields fall back to empty.
        CProtocolTransformType::setHTTPSRESTAppID({});
        CProtocolTransformType::setHTTPSRESTEntNumber({});
        CProtocolTransformType::setHTTPSRESTUserNumber({});
    }

    // Only the REST address is replaced. The service reads it through the shared endpoints object,
    // so the next call goes to the new site.
    void pointAt(const std::string& website) {
        endpoints->rest = CRequestAddress::initWithWebsite(website);
    }

    // The registration is process-wide and applies only to requests built after it, as the first
    // test shows.
    static void useREST(int16_t commandId) {
        CProtocolTransformType::addTransformType(CProtocolTransformType::kHTTPSREST, {commandId});
    }

    // A free REST call of the service on a worker.
    CallResult restCall(const std::string& uri, std::optional<Dictionary> body = std::nullopt,
                        int32_t method = 3, std::optional<Dictionary> extra = std::nullopt) {
        // The lambda captures by copy because it runs on a worker thread. As the body test shows,
        // method 3 sends a POST and method 2 a GET.
        return callOnWorker([=, service = service](Value* output, CGWService::ErrorPtr* error) {
            return service->HTTPRESTRequestURI(uri, extra, body, method, output, error);
        });
    }

    // The timeout test advances this clock itself instead of waiting in real time.
    ManualClockScope clock;
    HttpPeer peer;
    std::shared_ptr<FixedEndpoints> endpoints = std::make_shared<FixedEndpoints>();
    std::shared_ptr<CGWService> service = CGWService::init();
};

TEST_F(RestTransportTest, RegistrationSwitchesRequestsCreatedAfterIt) {
    for (int16_t id : {kServerTime, kLogout, int16_t{1}, int16_t{-13983}})
        EXPECT_EQ(CProtocolTransformType::getTransformType(id), 0u) << id;
    CGetServerTime before(1, std::nullopt);
    useREST(kServerTime);
    // A request takes its transform type when it is constructed, so before stays on the socket
    // stream after registration. Registering kServerTime leaves kLogout unchanged.
    CGetServerTime after(1, std::nullopt);
    EXPECT_EQ(before.transformType(), CProtocolTransformType::kSocketStream);
    EXPECT_EQ(after.transformType(), CProtocolTransformType::kHTTPSREST);
    EXPECT_EQ(CProtocolTransformType::getTransformType(kLogout), 0u);
}

TEST_F(RestTransportTest, ServerTimeIsAGetWithTheNineHeadFieldsAndNoBody) {
    useREST(kServerTime);
    peer.script("GET", "/api/ServiceTime",
                HttpReply::ok(accepted("{\"servicetime\":1700000000123}")));
    int64_t time = 0;
    CallResult call = callOnWorker([&, service = service](Value*, CGWService::ErrorPtr* error) {
        return service->GetServerTime(7, std::nullopt, &time, error);
    });
    EXPECT_EQ(call.result, GatewayResultCode::kSuccess);
    // The servicetime value under response_params is handed out unchanged.
    EXPECT_EQ(time, 1700000000123);
    ASSERT_EQ(peer.requestCount(), 1u);
    HttpRequest request = peer.request(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/api/ServiceTime");
    EXPECT_TRUE(request.body.empty());
    // With no providers and no session, the fields appid, sig, e and userno are sent but empty,
    // while v and s are fixed. Together with reqid below, these make nine fields.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"Accept-Encoding", "gzip"},
        {"content-type", "application/json;charset=utf-8"},
        {"appid", ""},
        {"sig", ""},
        {"v", "v2"},
        {"s", "m"},
        {"e", ""},
        {"userno", ""}};
    for (const auto& [name, value] : fields) EXPECT_EQ(request.header(name), value) << name;
    // reqid is a fresh GUID written as lower-case text.
    EXPECT_TRUE(std::regex_match(
        request.header("reqid").value_or(""),
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
}

TEST_F(RestTransportTest, HeadFieldsCarryTheSessionTheProvidersAndANewRequestId) {
    peer.script("POST", "/api/any", HttpReply::ok(accepted("{}")));
    CProtocolTransformType::setHTTPSRESTAppID([] { return std::string("app-1"); });
    CProtocolTransformType::setHTTPSRESTEntNumber([] { return std::string("1001"); });
    CProtocolTransformType::setHTTPSRESTUserNumber([] { return std::string("42"); });
    const _GUID session = CGUID::GUIDBytesWithGUIDString("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    CProtocolBase::setProtocolSessionID(session);
    EXPECT_EQ(restCall("api/any").result, GatewayResultCode::kSuccess);
    EXPECT_EQ(restCall("api/any").result, GatewayResultCode::kSuccess);
    ASSERT_EQ(peer.requestCount(), 2u);
    HttpRequest first = peer.request(0);
    // sig is the session GUID in lower-case text; appid, e and userno come from the providers at
    // request time.
    EXPECT_EQ(first.header("sig"), CGUID::GUIDLowStringWithGUIDBytes(session));
    EXPECT_EQ(first.header("sig"), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(first.header("appid"), "app-1");
    EXPECT_EQ(first.header("e"), "1001");
    EXPECT_EQ(first.header("userno"), "42");
    // Each request gets a new reqid, even when it is a repeat of the same call.
    EXPECT_NE(first.header("reqid"), peer.request(1).header("reqid"));
}

// The status alone does not decide the result. A 500 status with a valid envelope still succeeds
// and hands its data on. An error_code of 5 gives 20001, with code 5 and the error_msg as the
// error's domain. Code 0 with a non-empty message succeeds but writes no output. An invalid body
// and a missing error_code both give 30002, and a 401 is returned as is unless the handler takes
// it.
TEST_F(RestTransportTest, RepliesAndStatusesMapToResults) {
    struct Case {
        const char* name;
        HttpReply reply;
        bool sessionOutTakes;
        int32_t result;
        // This field is compared as output, so "untouched" means the out argument was never
        // written.
        Value output;  // "untouched" when the out argument stays as it was
        int64_t errorCode;
        std::string errorDomain;
    };
    std::vector<Case> cases = {
        {"accepted", HttpReply::ok(accepted("{\"a\":1}")), false, 1, Value(Dictionary{{"a", 1}}), 0,
         ""},
        {"accepted, gzip in pieces",
         HttpReply::ok(accepted("{\"a\":1}")).gzipped().inPieces({5, 9}), false, 1,
         Value(Dictionary{{"a", 1}}), 0, ""},
        {"other status hands the body on", HttpReply::status(500, accepted("{\"a\":2}")), false, 1,
         Value(Dictionary{{"a", 2}}), 0, ""},
        {"server error", HttpReply::ok("{\"error_code\":5,\"error_msg\":\"bad input\"}"), false,
         20001, Value("untouched"), 5, "bad input"},
        {"message without code: no reply object",
         HttpReply::ok("{\"error_code\":0,\"error_msg\":\"note\",\"response_params\":{\"a\":1}}"),
         false, 1, Value("untouched"), 0, ""},
        {"expired session taken",
         HttpReply::ok("{\"error_code\":-25013,\"error_msg\":\"expired\"}"), true, 30005,
         Value("untouched"), 0, ""},
        {"not JSON", HttpReply::ok("<html>oops</html>"), false, 30002, Value("untouched"), 0, ""},
        {"no error code", HttpReply::ok("{\"response_params\":{}}"), false, 30002,
         Value("untouched"), 0, ""},
        {"401", HttpReply::status(401, "{}"), false, 401, Value("untouched"), 0, ""},
        {"401 taken by the session-expiry receiver", HttpReply::status(401, "{}"), true, 30005,
         Value("untouched"), 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.script("POST", "/api/call", c.reply);
        // A new handler is made for each case, so each case's choice is the one in force.
        auto handler = std::make_shared<SessionOutHandler>(c.sessionOutTakes);
        CGWService::setSessionOutHandler(handler);
        CallResult call = restCall("api/call");
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(call.output, c.output);
        EXPECT_EQ(call.error ? call.error->code() : 0, c.errorCode);
        EXPECT_EQ(call.error ? call.error->domain() : "", c.errorDomain);
    }
}

TEST_F(RestTransportTest, BodyFollowsTheMethodAndExtraFieldsJoinTheStandardOnes) {
    peer.script("GET", "/api/list", HttpReply::ok(accepted("{}")));
    peer.script("POST", "/api/list", HttpReply::ok(accepted("{}")));
    const Dictionary body{{"name", "张三"}, {"count", 3}};
    // With method 2 the given body is not sent.
    EXPECT_EQ(restCall("api/list", body, 2).result, 1);
    // Extra fields are added to the standard ones and can override them: v becomes v3, while s
    // keeps its standard value.
    EXPECT_EQ(restCall("api/list", body, 3, Dictionary{{"v", "v3"}, {"X-Extra", "1"}}).result, 1);
    EXPECT_EQ(restCall("api/list", std::nullopt, 3).result, 1);
    ASSERT_EQ(peer.requestCount(), 3u);
    EXPECT_EQ(peer.request(0).method, "GET");
    EXPECT_TRUE(peer.request(0).body.empty());
    HttpRequest post = peer.request(1);
    EXPECT_EQ(post.method, "POST");
    // The JSON body keeps non-ASCII text intact through the round trip.
    EXPECT_EQ(parseJSON(post.bodyText()), Value(body));
    EXPECT_EQ(post.header("v"), "v3");
    EXPECT_EQ(post.header("X-Extra"), "1");
    EXPECT_EQ(post.header("s"), "m");
    // A POST with no body sends "{}" rather than an empty body.
    EXPECT_EQ(peer.request(2).bodyText(), "{}");
}

TEST_F(RestTransportTest, LoginSetsTheSessionAndLogoutResetsIt) {
    useREST(kLoginByMobile);
    useREST(kLogout);
    peer.script("POST", "/api/loginbymobile",
                HttpReply::ok(accepted("{\"accountno\":\"13800000000\",\"usernumber\":42,"
                                       "\"sessionid\":\"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\"}")));
    peer.script("POST", "/api/loginout", HttpReply::ok(accepted("{\"value\":true}")));
    std::shared_ptr<CRegisterObj> registered;
    CallResult login = callOnWorker([&, service = service](Value*, CGWService::ErrorPtr* error) {
        return service->loginByMobile("13800000000", "secret", &registered, error);
    });
    ASSERT_EQ(login.result, GatewayResultCode::kSuccess);
    ASSERT_TRUE(registered);
    const _GUID session = CGUID::GUIDBytesWithGUIDString("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    // The sessionid in the reply becomes the protocol session ID, stored as GUID bytes.
    EXPECT_EQ(CProtocolBase::getProtocolSessionID(), session);
    HttpRequest request = peer.request(0);
    // The login's userno field carries the account number passed to the call, not the provider's
    // value.
    EXPECT_EQ(request.header("userno"), "13800000000");
    EXPECT_EQ(request.header("sig"), "");  // the login itself carries no session
    EXPECT_EQ(parseJSON(request.bodyText()),
              Value(Dictionary{{"accountobj", Dictionary{{"usernumber", "13800000000"},
                                                         {"password", "secret"}}}}));

    bool loggedOut = false;
    CallResult logout = callOnWorker([&, service = service](Value*, CGWService::ErrorPtr* error) {
        return service->logout(&loggedOut, error);
    });
    EXPECT_EQ(logout.result, GatewayResultCode::kSuccess);
    EXPECT_TRUE(loggedOut);
    // Logout sends the current session in its body and then resets the session ID to the empty
    // GUID.
    EXPECT_EQ(CProtocolBase::getProtocolSessionID(), CGUID::emptyGUID());
    EXPECT_EQ(parseJSON(peer.request(1).bodyText()),
              Value(Dictionary{{"sessionid", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"}}));
}

TEST_F(RestTransportTest, ChunkUploadIsAMultipartFormWithoutAcceptEncoding) {
    useREST(kUploadChunk);
    peer.script("POST", "/api/file/upload",
                HttpReply::ok(accepted("{\"url\":\"http://files/1\"}")));
    auto chunk = std::make_shared<CFschunksObj>();
    chunk->setSzFileid("F-1");
    chunk->setSzFilename("a.jpg");
    chunk->setSzChunkrange("0-3");
    chunk->setNChunknum(2);
    chunk->setData(Data{0x00, 0xFF, 0x0D, 0x0A});
    std::shared_ptr<CFsfilesObj> file;
    CallResult call = callOnWorker([&, service = service](Value*, CGWService::ErrorPtr* error) {
        return service->uploadFSChunks(1001, chunk, std::nullopt, &file, error);
    });
    ASSERT_EQ(call.result, GatewayResultCode::kSuccess);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->szUrl(), "http://files/1");
    HttpRequest request = peer.request(0);
    // The boundary is a fixed text; the content-type field and every delimiter in the body use
    // this same value.
    const std::string boundary = "---------------------------123aAabBbcCcdDd321";
    EXPECT_EQ(request.header("content-type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_FALSE(request.header("Accept-Encoding"));
    // The form part's name is the file id, with the file name, range and chunk number as
    // attributes, and a CR LF comes before the first boundary.
    std::string expected = "\r\n--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"F-1\"; filename=\"a.jpg\"; "
                           "range=\"0-3\"; chunknum=\"2\"\r\nContent-Type: "
                           "application/octet-stream\r\n\r\n";
    // The length 4 is needed because the data begins with a zero byte, which would end a plain C
    // string at once.
    expected += std::string("\x00\xFF\r\n", 4);
    expected += "\r\n--" + boundary + "--\r\n";
    // The bodies are compared as hex so that the zero byte and the CR LF inside the data show up
    // exactly on a mismatch.
    EXPECT_EQ(toHex(request.body), toHex(Data(expected.begin(), expected.end())));
}

TEST_F(RestTransportTest, FailedExchangesAnswerTheirCode) {
    // A refused connection: the connection's own code.
    int closedPort;
    {
        // The peer is destroyed at the end of this block, so its port is known to be free and
        // connections to it are refused.
        HttpPeer closed;
        closedPort = closed.port();
    }
    pointAt("http://127.0.0.1:" + std::to_string(closedPort));
    EXPECT_EQ(restCall("api/x").result, kNSURLErrorCannotConnectToHost);
    // A refused connection returns the connection's own error code and leaves the service
    // reporting an HTTP error.
    EXPECT_TRUE(service->httpError());

    // No REST site: nothing is sent.
    endpoints->rest = nullptr;
    EXPECT_EQ(restCall("api/x").result, GatewayResultCode::kNotCompleted);

    // A stopped pool: nothing is sent.
    pointAt(peer.baseURL());
    CRequestChannelPoolShell::stopRequestRunLoop();
    EXPECT_EQ(restCall("api/x").result, GatewayResultCode::kNotCompleted);
    // Neither the missing site nor the stopped run loop sent anything to the peer.
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(RestTransportTest, TerminatedChannelAnswers30005) {
    // The peer never answers, so the exchange stays open until something ends it. waitForRequests
    // makes sure the request is in flight before the termination.
    peer.script("POST", "/api/slow", HttpReply::never());
    WorkerCall call([service = service](Value* output, CGWService::ErrorPtr* error) {
        return service->HTTPRESTRequestURI("api/slow", std::nullopt, std::nullopt, 3, output,
                                           error);
    });
    ASSERT_TRUE(peer.waitForRequests(1));
    service->terminateService();
    EXPECT_EQ(call.wait().result, GatewayResultCode::kNotCompleted);

    // Stopping the pool ends the exchange in flight the same way.
    WorkerCall stopped([service = service](Value* output, CGWService::ErrorPtr* error) {
        return service->HTTPRESTRequestURI("api/slow", std::nullopt, std::nullopt, 3, output,
                                           error);
    });
    ASSERT_TRUE(peer.waitForRequests(2));
    CRequestChannelPoolShell::stopRequestRunLoop();
    EXPECT_EQ(stopped.wait().result, GatewayResultCode::kNotCompleted);
}

// A service may hold a long connection to the file server while it runs a REST exchange (a
// file-server command switched to REST): terminating the service ends the exchange in flight,
// not only the idle connection.
TEST_F(RestTransportTest, TerminatingAServiceWithALongConnectionEndsItsRESTExchange) {
    ASSERT_TRUE(service->createLongConnectSocketChannel("127.0.0.1", peer.port()));
    peer.script("POST", "/api/slow", HttpReply::never());
    WorkerCall call([service = service](Value* output, CGWService::ErrorPtr* error) {
        return service->HTTPRESTRequestURI("api/slow", std::nullopt, std::nullopt, 3, output,
                                           error);
    });
    ASSERT_TRUE(peer.waitForRequests(1));
    // With the long connection open, terminateService reports true and also ends the REST exchange
    // in flight.
    EXPECT_TRUE(service->terminateService());
    EXPECT_EQ(call.wait().result, GatewayResultCode::kNotCompleted);
    service->closeLongConnectSocketChannel();
}

TEST_F(RestTransportTest, SilentServerTimesOutAfterThirtySecondsOnTheManualClock) {
    peer.script("POST", "/api/slow", HttpReply::never());
    WorkerCall call([service = service](Value* output, CGWService::ErrorPtr* error) {
        return service->HTTPRESTRequestURI("api/slow", std::nullopt, std::nullopt, 3, output,
                                           error);
    });
    ASSERT_TRUE(peer.waitForRequests(1));
    // advanceUntilDone moves the clock by up to 120 seconds and returns how far it went; the
    // timeout must land within one second of 30.
    const double took = call.advanceUntilDone(120);
    EXPECT_EQ(call.outcome().result, kNSURLErrorTimedOut);
    EXPECT_NEAR(took, 30, 1.0);
}

TEST_F(RestTransportTest, HttpsVerifiesTheServerCertificate) {
    TempDir dir;
    TestCertificateAuthority ca;
    TestCertificateAuthority otherCA("Other Test CA");
    ca.writeCertificate((dir / "ca.pem").string());
    // The temporary CA file adds the test authority to the trusted set; it is cleared at the end
    // so later tests use the default trust.
    URLConnection::setAdditionalTrustedCAFile((dir / "ca.pem").string());
    struct Case {
        const char* name;
        TlsIdentity identity;
        int32_t result;
    };
    std::vector<Case> cases = {
        {"trusted", ca.issueLoopback(), GatewayResultCode::kSuccess},
        {"another authority", otherCA.issueLoopback(),
         static_cast<int32_t>(kNSURLErrorServerCertificateUntrusted)},
        {"wrong host name", ca.issue({"elsewhere.invalid"}, {"10.0.0.1"}),
         static_cast<int32_t>(kNSURLErrorServerCertificateUntrusted)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer secure(c.identity);
        secure.script("POST", "/api/hello", HttpReply::ok(accepted("{}")));
        pointAt(secure.baseURL());
        EXPECT_EQ(restCall("api/hello").result, c.result);
        // A failed certificate check ends the exchange before any HTTP request reaches the peer.
        EXPECT_EQ(secure.requestCount(), c.result == 1 ? 1u : 0u);
    }
    URLConnection::setAdditionalTrustedCAFile("");
}

}  // namespace

TEST(HttpChannelHeadFieldsTest, ContentLengthAndTypeShortcutsReplaceTheirFields) {
    Dictionary fields;
    fields.set("Content-Type", "text/plain");
    // The shortcuts replace an existing field instead of adding a second one, so only Content-Type
    // and Content-Length remain.
    NSMutableDictionaryCHttpChannel::setContentLengthValue(fields, "42");
    NSMutableDictionaryCHttpChannel::setContentTypeValue(fields, "application/json;charset=utf-8");
    EXPECT_EQ(fields.size(), 2u);

    // The channel is never opened; only its request is built, so port 1 is never contacted.
    auto channel = CHttpChannel::initWithURLString("http://127.0.0.1:1/x");
    channel->setHTTPHeaderFields(fields);
    const URLRequest request = channel->request();
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Length"), "42");
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "application/json;charset=utf-8");
}
