// The demo enterprise's accounts: the client's whole login sequence against it, each refusal
// of the login table with its server code, the account requests and the version offers.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

#include "CCertificateObj.h"
#include "CEnterpriseServerObj.h"
#include "DemoEnterpriseTestSupport.h"

using namespace demotest;

namespace {

// Command ids as the server records them. The login-sequence test expects each of these among the
// commands served during one login.
constexpr int16_t kLoginByMobile = 13955;
constexpr int16_t kCheckVersion = 13966;
constexpr int16_t kGetUserInfo = 11729;
constexpr int16_t kSynchronizeDownload = 11902;
constexpr int16_t kBizDirectory = 13387;
constexpr int16_t kBusinessList = 13882;
constexpr int16_t kDataSourceDefine = 13982;

TEST_F(DemoEnterpriseTest, TheLoginSequenceOfTheSalespersonAnswersOneAtEveryStep) {
    // Only commands served after this index are checked, so traffic from fixture setup is left
    // out.
    const size_t before = server->served().size();
    std::shared_ptr<NSError> error;
    ASSERT_EQ(login(kSalesMobile, kSalesPassword, &error), 1) << (error ? error->domain() : "");

    // A snapshot is taken so all the fields are read from one state of the context.
    const CContextFields f = context()->snapshot();
    EXPECT_EQ(f.m_nUsernumber, kSalesNumber);
    EXPECT_EQ(f.m_szAccountno, kSalesMobile);
    EXPECT_EQ(f.m_nEnterprisenumber, kDemoEnterprise);
    EXPECT_TRUE(f.m_bLogined);
    EXPECT_FALSE(f.m_bIsoffline);

    // The login, the version, the user, the enterprises and the catalogue refresh (directory,
    // every workflow, the data-source definitions), each answered without an error.
    std::set<int16_t> seen;
    // Every command served during the login must have error code 0. The set then checks that each
    // required command appeared at least once.
    for (const auto& served : servedFrom(before)) {
        SCOPED_TRACE(served.endpoint + " " + std::to_string(served.commandId));
        EXPECT_EQ(served.errorCode, 0) << served.message;
        seen.insert(served.commandId);
    }
    for (int16_t command : {kLoginByMobile, kCheckVersion, kGetUserInfo, kSynchronizeDownload,
                            kBizDirectory, kBusinessList, kDataSourceDefine})
        EXPECT_TRUE(seen.count(command)) << "command " << command;
    // The server log must record the login under the salesperson's mobile number.
    EXPECT_TRUE(serverLog->containsText("login: 13800138001"));
}

TEST_F(DemoEnterpriseTest, EachRefusalOfTheLoginTableGivesItsServerCode) {
    // sso selects loginBySSO, with the account taken as a user number; code is the NSError code
    // the server's refusal must carry.
    struct Case {
        const char* name;
        bool sso;
        const char* account;
        const char* password;
        int32_t code;
    };
    const Case cases[] = {
        {"a mobile number nobody registered", false, "13900000000", "demo1234", -25050},
        {"the expired temporary account", false, "13800138009", "demo1234", -25051},
        {"a wrong password", false, kSalesMobile, "wrong", -25058},
        {"a user number that does not exist", true, "999", "demo1234", -25057},
        {"a wrong password with the user number", true, "5201001", "wrong", -25009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh context, so a refusal is checked independently of the
        // cases before it.
        freshContext();
        std::shared_ptr<NSError> error;
        const int32_t result = c.sso ? loginBySSO(c.account, c.password, &error)
                                     : login(c.account, c.password, &error);
        // Every refusal returns 20001; only the error code tells the cases apart.
        EXPECT_EQ(result, 20001);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_FALSE(context()->m_bLogined());
    }
}

TEST_F(DemoEnterpriseTest, TheManagerLogsInWithItsUserNumber) {
    freshContext();
    std::shared_ptr<NSError> error;
    // The manager logs in by user number, with the same password as the salesperson.
    ASSERT_EQ(loginBySSO("5201002", kSalesPassword, &error), 1);
    EXPECT_EQ(context()->m_nUsernumber(), 5201002);
    EXPECT_EQ(context()->m_nEnterprisenumber(), kDemoEnterprise);
}

TEST_F(DemoEnterpriseTest, ACommandTheDemoDoesNotServeGetsItsClearErrorAndTheServerGoesOn) {
    // A command the demo does not serve.
    auto service = CGWService::initWithSocketChannel("127.0.0.1", server->enterprisePort());
    ASSERT_TRUE(service);
    std::shared_ptr<NSError> error;
    std::optional<ObjectArray<CCertificateObj>> certificates;
    EXPECT_EQ(
        service->GetCertificates(_GUID{}, kSalesNumber, kDemoEnterprise, &certificates, &error),
        20001);
    ASSERT_TRUE(error);
    // The error domain carries the demo's unsupported text, and the log names the refused command
    // id.
    EXPECT_EQ(error->domain(), demo::kUnsupportedText);
    EXPECT_TRUE(serverLog->containsText("command 13977 is not served"));

    // The server still serves the next login.
    EXPECT_EQ(login(kSalesMobile, kSalesPassword), 1);
}

}  // namespace

namespace {

// One raw exchange with a server: the frame as given, then the reply frame's payload (empty
// when the server closed the connection).
Data demoRawExchange(int port, const Data& frame, bool closeAfterSending = false) {
    // Connects to the loopback port, sends the frame in one call, and, unless told to close at
    // once, reads until the whole reply frame has arrived.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    Data reply;
    if (!closeAfterSending) {
        // A 10-second receive timeout makes recv fail if the server stays silent, which ends the
        // loop.
        timeval cap{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &cap, sizeof cap);
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.insert(reply.end(), buffer, buffer + n);
            if (reply.size() >= 4) {
                // The first four bytes hold the total frame length, including themselves; reading
                // stops once that many bytes are in.
                const uint32_t length = FrameReader(reply).i32();
                if (reply.size() >= length) break;
            }
        }
    }
    ::close(fd);
    // Strips the length prefix. A reply of four bytes or fewer gives an empty payload.
    return reply.size() > 4 ? Data(reply.begin() + 4, reply.end()) : Data{};
}

Data demoRequestFrame(int16_t command, const Data& body) {
    FrameWriter payload;
    // Payload: i16 2, u8 0, the command, a default PeerGuid, then the body. The prefix adds 4 for
    // itself, so a 30-byte payload gets a prefix of 34.
    payload.i16(2).u8(0).i16(command).guid(PeerGuid{}).raw(body);
    return FrameWriter()
        .i32(static_cast<int32_t>(payload.bytes().size() + 4))
        .raw(payload.bytes())
        .take();
}

}  // namespace

TEST_F(DemoEnterpriseTest, ARequestThatCannotBeDecodedGetsAnErrorNamingItsCommand) {
    // A login whose password is cut short.
    const Data body = FrameWriter().string(kSalesMobile).i32(8).raw(Data{'d', 'e'}).take();
    const Data reply = demoRawExchange(server->gatewayPort(), demoRequestFrame(13955, body));
    ASSERT_FALSE(reply.empty());
    FrameReader header(reply);
    // The first two fields are skipped; then come the echoed command, a non-zero error code and a
    // message containing the command id.
    header.i16();
    header.u8();
    EXPECT_EQ(header.i16(), 13955);
    EXPECT_NE(header.i32(), 0);
    EXPECT_NE(header.string().find("13955"), std::string::npos);
    EXPECT_TRUE(serverLog->containsText("command 13955 could not be decoded"));

    // A frame cut short closes that connection only; the server goes on.
    Data cut = demoRequestFrame(13955, FrameWriter().string(kSalesMobile).take());
    // Dropping 3 bytes leaves the frame shorter than its declared length. It is sent with
    // closeAfterSending, so no reply is awaited.
    cut.resize(cut.size() - 3);
    demoRawExchange(server->gatewayPort(), cut, true);
    EXPECT_EQ(login(kSalesMobile, kSalesPassword), 1);
}

TEST_F(DemoEnterpriseTest, TheVersionAnswerFollowsTheOfferTheServerWasStartedWith) {
    struct Case {
        demo::VersionOffer offer;
        const char* seen;
    };
    const Case cases[] = {
        {demo::VersionOffer::Current, nullptr},
        {demo::VersionOffer::Optional, "version 90001"},
        {demo::VersionOffer::Forced, "version 90002"},
    };
    for (const auto& c : cases) {
        // The session engines are released and the old server destroyed before a new server starts
        // with the case's version offer.
        logintest::releaseSessionEngines();
        server.reset();
        auto options = demoOptions(serverLog);
        options.version = c.offer;
        server = std::make_unique<demo::Server>(options);
        freshContext();
        // Clearing the calls leaves only this login's delegate calls to scan.
        calls->clear();
        // The screen declines the update: the login goes on.
        delegate->versionAnswer = 0;
        EXPECT_EQ(login(kSalesMobile, kSalesPassword), 1);
        bool asked = false;
        for (const auto& call : calls->calls())
            if (call.rfind("version ", 0) == 0) {
                asked = true;
                if (c.seen) {
                    // "version 90001" is 13 characters long, so only that prefix of the call is
                    // compared.
                    EXPECT_EQ(call.substr(0, 13), c.seen);
                }
            }
        // With the current offer no version call may appear; with either other offer one must.
        EXPECT_EQ(asked, c.seen != nullptr);
    }
}

TEST_F(DemoEnterpriseTest, APortAlreadyTakenStopsTheStartWithItsNumber) {
    auto options = demoOptions(serverLog);
    // The gateway would land on the port the running server's gateway holds.
    options.portBase = server->gatewayPort() - 1;
    // Constructing the second server must throw runtime_error; if it starts, the test fails. The
    // error message must contain the taken gateway port number.
    try {
        demo::Server second(options);
        ADD_FAILURE() << "a second server started on a taken port";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(server->gatewayPort())),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(DemoEnterpriseTest, BothBalancersNameTheEnterpriseServer) {
    for (int which : {1, 2}) {
        SCOPED_TRACE(which);
        // Each of the two balancer ports is asked in turn and must name the enterprise port.
        auto balancer = CGWService::initWithSocketChannel("127.0.0.1", server->balancerPort(which));
        std::optional<ObjectArray<CEnterpriseServerObj>> servers;
        std::shared_ptr<NSError> error;
        ASSERT_EQ(balancer->GetBestEnterpriseServers(kSalesNumber, std::nullopt, &servers, &error),
                  1);
        ASSERT_TRUE(servers);
        ASSERT_EQ(servers->size(), 1u);  // no push server without prosody
        EXPECT_EQ((*servers)[0]->nPort(), server->enterprisePort());
        EXPECT_EQ((*servers)[0]->nServertype(), 7);
    }
}

// The account requests: a code is sent (and logged), the demo registration with it makes a new
// user of the demo enterprise who can then log in with the code as password, and a password
// reset with the code takes effect.
TEST_F(DemoEnterpriseTest, TheDemoRegistrationMakesAUserWhoCanLogIn) {
    const std::string mobile = "13911112222";
    // The code comes from the server's seeded data, so the test knows it without reading the SMS.
    const std::string code = server->data().safeCode;
    mgrtest::Answer<int32_t, bool, std::shared_ptr<NSError>> sent;
    // kRequestAccepted means the request was taken; the result then arrives through the block that
    // wait() blocks on.
    ASSERT_EQ(manager->getSafeCodeWithMobileNumber(mobile, std::nullopt, sent.block()),
              CDataOperationManager::kRequestAccepted);
    ASSERT_TRUE(sent.wait());
    EXPECT_EQ(sent.get<0>(), 1);
    EXPECT_TRUE(sent.get<1>());
    EXPECT_TRUE(serverLog->containsText("SMS code for " + mobile + ": " + code));

    mgrtest::Answer<int32_t, std::shared_ptr<CRegisterObj>, std::shared_ptr<NSError>> wrongRole;
    // A role that the seeded data does not have is refused with 20001.
    ASSERT_EQ(manager->quickRegisterWithEnterpriseNumber(kDemoEnterprise, "another role", mobile,
                                                         code, std::nullopt, wrongRole.block()),
              CDataOperationManager::kRequestAccepted);
    ASSERT_TRUE(wrongRole.wait());
    EXPECT_EQ(wrongRole.get<0>(), 20001);

    mgrtest::Answer<int32_t, std::shared_ptr<CRegisterObj>, std::shared_ptr<NSError>> registered;
    // With the seeded role id the registration succeeds and returns the new user's number.
    ASSERT_EQ(manager->quickRegisterWithEnterpriseNumber(
                  kDemoEnterprise, "a530e853-91f2-980f-b76e-601f0a441053", mobile, code,
                  std::nullopt, registered.block()),
              CDataOperationManager::kRequestAccepted);
    ASSERT_TRUE(registered.wait());
    ASSERT_EQ(registered.get<0>(), 1);
    ASSERT_TRUE(registered.get<1>());
    const int32_t number = registered.get<1>()->userNumber();
    EXPECT_GT(number, 0);

    freshContext();
    // The new user logs in with the mobile number and the SMS code as password; the context must
    // then hold the returned user number and the demo enterprise.
    ASSERT_EQ(login(mobile, code), 1);
    EXPECT_EQ(context()->m_nUsernumber(), number);
    EXPECT_EQ(context()->m_nEnterprisenumber(), kDemoEnterprise);
}
