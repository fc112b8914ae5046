// The REST forms of the commands, one row each: the path, method and JSON body a request
// writes, and the reply object it reads from an accepted reply. (RestTransportTest sends some
// of them over the wire; the multipart chunk upload is checked byte for byte there.)

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CBusinessProtocols.h"
#include "CDataSourceMessageOutputObj.h"
#include "CFileServerProtocols.h"
#include "CFsfilesObj.h"
#include "CGUID.h"
#include "CMessageProtocols.h"
#include "CProtocolHTTPSREST.h"
#include "CRegisterObj.h"
#include "CSessionProtocols.h"
#include "CUpdateSoftwareObj.h"
#include "Json.h"

namespace {

// The method values the rows expect back from HTTPRESTMethod come from the class's own constants,
// so the test never relies on their numeric values.
constexpr uint32_t kPOST = CProtocolHTTPSREST::kMethodPOST;
constexpr uint32_t kGET = CProtocolHTTPSREST::kMethodGET;

// One REST form of a command. make builds a fresh request for each pass. uri, method and body
// describe what writeHTTPSREEST must produce. params is spliced into an accepted reply envelope,
// and check judges the output read from it.
struct Row {
    const char* name;
    std::function<std::shared_ptr<CProtocolBase>()> make;
    const char* uri;
    uint32_t method;
    std::optional<Value> body;  // nothing: no body at all
    // Set when the JSON body should be written with line breaks. The loop only expects a newline
    // when the body is also non-empty and not "{}".
    bool pretty;
    const char* params;  // the reply's "response_params"
    std::function<void(const Value&)> check;
};

// Both a boolean reply ("value":true) and an integer one ("value":1) must read as Value(1), as the
// keep-alive, quick code and safe code rows show.
void isFlag(const Value& output) {
    EXPECT_EQ(output, Value(1));
}

// Builds a check that passes when the output holds an object of T, and prints the output's
// description when it does not.
template <class T>
std::function<void(const Value&)> isObject() {
    return [](const Value& output) { EXPECT_TRUE(output.objectAs<T>()) << output.description(); };
}

// The ASSERTs stop this check before it indexes element 0 when the output is not a list or holds
// other than one entry.
void isOutputList(const Value& output) {
    ASSERT_TRUE(output.array());
    ASSERT_EQ(output.array()->size(), 1u);
    EXPECT_TRUE((*output.array())[0].objectAs<CDataSourceMessageOutputObj>());
}

// This is the session every login reply carries. isLogin compares it with the lower-case string
// form of the header session, so it must stay in lower case.
const char* kSession = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";

// A login reply: the object, and the header session set to its session.
void isLogin(const Value& output) {
    EXPECT_TRUE(output.objectAs<CRegisterObj>());
    // The output alone proves nothing about the session. This line checks that reading the reply
    // also set the static protocolSessionID.
    EXPECT_EQ(CGUID::GUIDLowStringWithGUIDBytes(CProtocolBase::getProtocolSessionID()), kSession);
}

class RestFormsTest : public ::testing::Test {
protected:
    // protocolSessionID is static. Resetting it here keeps a session set by one test's login reply
    // from leaking into the next test.
    ~RestFormsTest() override { CProtocolBase::setProtocolSessionID(CGUID::emptyGUID()); }
};

TEST_F(RestFormsTest, EveryFormWritesItsRequestAndReadsItsReply) {
    auto file = std::make_shared<CFsfilesObj>();
    file->setSzFileid("F-1");
    auto message = std::make_shared<CMessageInstanceObj>();
    // The reply params for both login rows. Its sessionid is kSession, which lets isLogin confirm
    // that the reply set the header session.
    const std::string registered = std::string("{\"accountno\":\"138\",\"usernumber\":42,") +
                                   "\"sessionid\":\"" + kSession + "\"}";
    const Row rows[] = {
        {"data-source operation", [] { return std::make_shared<COptDataSource>(1001, nullptr); },
         "api/optDatasSource", kPOST, Value(Dictionary{{"inputobj", Value()}}), true,
         "{\"Values\":[]}", isObject<CDataSourceMessageOutputObj>()},
        {"file query",
         [&] { return std::make_shared<CQueryFSFilesProtocol>(1001, file, std::nullopt); },
         "api/file/query", kPOST,
         Value(Dictionary{{"fileobj", CFsfilesObj::protocolObjToDictionary(file)}}), true,
         "{\"fileid\":\"F-1\",\"url\":\"u\"}", isObject<CFsfilesObj>()},
        {"session keep-alive", [] { return std::make_shared<CUpdateSessionProtocol>(42); },
         "api/updatesession", kPOST, Value(Dictionary{}), true, "{\"value\":true}", isFlag},
        {"circle message",
         [&] { return std::make_shared<CSubmitCircleMessageProtocol>(message, std::nullopt); },
         "api/sumbitcirclemessage", kPOST,
         Value(Dictionary{{"message", CMessageInstanceObj::protocolObjToDictionary(message)},
                          {"inputobjs", Array{}}}),
         true, "{\"Values\":[{\"Values\":[]}]}", isOutputList},
        {"notify message",
         [&] {
             // The receivers must appear as a "receivers" array in the order they were passed,
             // ahead of the message and inputobjs in the expected body.
             return std::make_shared<CNotifyMessageProtocol>(std::vector<int32_t>{7, 8}, message,
                                                             std::nullopt);
         },
         "api/notifymessage", kPOST,
         Value(Dictionary{{"receivers", Array{7, 8}},
                          {"message", CMessageInstanceObj::protocolObjToDictionary(message)},
                          {"inputobjs", Array{}}}),
         true, "{\"Values\":[{\"Values\":[]}]}", isOutputList},
        {"version check",
         [] { return std::make_shared<CCheckVersionProtocol>(42, 230, 23, 2, std::nullopt); },
         "api/checkversion", kPOST,
         Value(Dictionary{{"updatesoftwareobj", Dictionary{{"usernumber", "42"},
                                                           {"buildno", "230"},
                                                           {"versionno", "23"},
                                                           {"clienttypeno", "2"}}}}),
         true, "{}", isObject<CUpdateSoftwareObj>()},
        {"safe code", [] { return std::make_shared<CGetSafeCodeProtocol>("138", std::nullopt); },
         "api/quickexperience/Getsafecode", kPOST, Value(Dictionary{{"mobileno", "138"}}), false,
         "{\"value\":1}", isFlag},
        {"quick code", [] { return std::make_shared<CGetQuickCodeProtocol>("138", std::nullopt); },
         "api/quickexperience/Getquickcode", kPOST, Value(Dictionary{{"mobileno", "138"}}), false,
         "{\"value\":true}", isFlag},
        {"quick registration",
         [] {
             // Only the mobile number and quick code appear in the expected body. The 1001 and "r"
             // arguments must not be written.
             return std::make_shared<CQuickRegisterByMobileProtocol>(1001, "r", "138", "q1",
                                                                     std::nullopt);
         },
         "api/quickexperience/QuickLoginByMobile", kPOST,
         Value(Dictionary{{"mobileno", "138"}, {"quickcode", "q1"}}), false, registered.c_str(),
         isLogin},
        {"quick login",
         [] { return std::make_shared<CQuickLoginByMobileProtocol>("q1", std::nullopt); },
         "api/quickexperience/QuickLoginByMobile", kPOST, Value(Dictionary{{"quickcode", "q1"}}),
         false, registered.c_str(), isLogin},
        {"server time", [] { return std::make_shared<CGetServerTime>(42, std::nullopt); },
         "api/ServiceTime", kGET, std::nullopt, false, "{\"servicetime\":1700000000123}",
         [](const Value& output) { EXPECT_EQ(output, Value(int64_t{1700000000123})); }},
    };
    // Each row starts from an empty session. A login row then passes its session check only if its
    // own reply set the session.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
        auto request = row.make();
        // A fresh REST object is used for each row, so no URI, method or body carries over from
        // the previous request.
        auto rest = CProtocolHTTPSREST::protocolHTTSRESTWithRequestHead();
        request->writeHTTPSREEST(*rest);
        EXPECT_EQ(rest->URI(), row.uri);
        EXPECT_EQ(rest->HTTPRESTMethod(), row.method);
        const std::string body(rest->body().begin(), rest->body().end());
        if (row.body) {
            EXPECT_EQ(parseJSON(body), *row.body) << body;
            // A newline is expected only for pretty rows whose body is neither empty nor "{}". The
            // keep-alive row is pretty, but its "{}" body must have no line break.
            EXPECT_EQ(body.find('\n') != std::string::npos,
                      row.pretty && !body.empty() && body != "{}")
                << body;
        } else {
            // With no expected body, the request must write none at all. Only the server-time GET
            // row takes this branch.
            EXPECT_TRUE(body.empty());
        }
        // Every form, GET included, must ask for gzip in its request head.
        EXPECT_EQ(rest->requestHead().get("Accept-Encoding"), Value("gzip"));

        CProtocolHTTPSREST response;
        // The accepted envelope wraps the row's params. For the keep-alive row it reads
        // {"error_code":0,"error_msg":"","response_params":{"value":true}}.
        const std::string reply =
            std::string("{\"error_code\":0,\"error_msg\":\"\",\"response_params\":") + row.params +
            "}";
        response.setBody(Data(reply.begin(), reply.end()));
        Value output;
        request->readHTTPSREESTOutput(response, output);
        row.check(output);
    }
}

TEST_F(RestFormsTest, RefusedRepliesLeaveOutputAndSessionAlone) {
    const std::string refused =
        "{\"error_code\":7,\"error_msg\":\"no\",\"response_params\":"
        "{\"sessionid\":\"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\"}}";
    CQuickLoginByMobileProtocol login("q1", std::nullopt);
    CProtocolHTTPSREST response;
    response.setBody(Data(refused.begin(), refused.end()));
    Value output("untouched");
    // Error code 7 is a refusal. The output keeps "untouched", the code and message are recorded,
    // and the sessionid in the params is not taken.
    login.readHTTPSREESTOutput(response, output);
    EXPECT_EQ(output, Value("untouched"));
    EXPECT_EQ(login.nErrorcode(), 7);
    EXPECT_EQ(login.szErrormsg(), "no");
    EXPECT_EQ(CProtocolBase::getProtocolSessionID(), CGUID::emptyGUID());

    // A logout refused keeps the session.
    const _GUID session = CGUID::GUIDBytesWithGUIDString(kSession);
    // A logout is given the same refused reply while a session is set. The refusal must not clear
    // that session.
    CProtocolBase::setProtocolSessionID(session);
    CLogoutProtocol logout;
    logout.readHTTPSREESTOutput(response, output);
    EXPECT_EQ(CProtocolBase::getProtocolSessionID(), session);

    // Not a reply at all: the error is thrown, nothing recorded.
    CProtocolHTTPSREST broken;
    // A JSON array is no reply envelope. Reading it throws RestReplyError before any error code is
    // recorded, so nErrorcode stays 0.
    broken.setBody(Data{'[', '1', ']'});
    CGetServerTime time(1, std::nullopt);
    EXPECT_THROW(time.readHTTPSREESTOutput(broken, output), RestReplyError);
    EXPECT_EQ(time.nErrorcode(), 0);
}

// A reply whose error code is not a number has no error code: it is refused as malformed,
// even when the text reads as success, and neither the request nor the session takes
// anything from it.
TEST_F(RestFormsTest, AnErrorCodeGivenAsTextIsNoErrorCode) {
    // Every case shares these params, so only the error_code field differs between them.
    const std::string params = std::string("\"response_params\":{\"sessionid\":\"") + kSession +
                               "\",\"accountno\":\"138\"}";
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"success as text", "{\"error_code\":\"0\",\"error_msg\":\"\"," + params + "}"},
        {"failure as text", "{\"error_code\":\"7\",\"error_msg\":\"no\"," + params + "}"},
        {"empty text", "{\"error_code\":\"\",\"error_msg\":\"\"," + params + "}"},
        {"null", "{\"error_code\":null,\"error_msg\":\"\"," + params + "}"},
        {"missing", "{\"error_msg\":\"no\"," + params + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The session is cleared before each case, so the final check catches any case that sets
        // it from the params.
        CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
        CQuickLoginByMobileProtocol login("q1", std::nullopt);
        CProtocolHTTPSREST response;
        response.setBody(Data(c.body.begin(), c.body.end()));
        Value output("untouched");
        // A malformed reply throws. Its error code, message, output and session all stay as they
        // were before the call.
        EXPECT_THROW(login.readHTTPSREESTOutput(response, output), RestReplyError);
        EXPECT_EQ(output, Value("untouched"));
        EXPECT_EQ(login.nErrorcode(), 0);
        EXPECT_EQ(login.szErrormsg(), std::nullopt);
        EXPECT_EQ(CProtocolBase::getProtocolSessionID(), CGUID::emptyGUID());
        // Reading without an output refuses the same reply in the same way.
        EXPECT_THROW(login.readHTTPSREEST(response), RestReplyError);
    }

    // The same reply with a number logs in.
    const std::string accepted = "{\"error_code\":0,\"error_msg\":\"\"," + params + "}";
    CQuickLoginByMobileProtocol login("q1", std::nullopt);
    CProtocolHTTPSREST response;
    response.setBody(Data(accepted.begin(), accepted.end()));
    Value output;
    login.readHTTPSREESTOutput(response, output);
    // isLogin checks both the CRegisterObj output and that the header session is now kSession.
    isLogin(output);
}

}  // namespace
