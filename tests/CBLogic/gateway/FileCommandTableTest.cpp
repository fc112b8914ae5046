// The file, file-server and certificate commands against the loopback gateway peers over
// real TCP: one row per sender, each run for a success, a server error with and without a
// body, and a malformed reply; the upload commands over a long connection to the file
// server.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "CCertificateObj.h"
#include "CDataFileObj.h"
#include "CFileServerProtocols.h"
#include "CProtocolTransformType.h"
#include "MessageFileTableTesting.h"

using namespace cmdtable;

namespace {

// The rows are built once, on first use. Because the vector is a function-local static, the
// reference stays valid for every test in this file.
const std::vector<cmdrows::CommandRow>& wires() {
    static const std::vector<cmdrows::CommandRow> rows = cmdrows::fileCertificateRows();
    return rows;
}

// Registers a transform type for the two file-server commands for the scope of a test and
// restores the socket stream afterwards (registrations otherwise last for the process).
class FileServerTransformScope {
public:
    // The scope object lives inside one loop iteration, so each transform type is undone before
    // the next one is registered.
    explicit FileServerTransformScope(uint32_t type) {
        CProtocolTransformType::addTransformType(type, {14080, 14079});
    }
    ~FileServerTransformScope() {
        CProtocolTransformType::addTransformType(CProtocolTransformType::kSocketStream,
                                                 {14080, 14079});
    }
};

using FileTableTest = MessageFileTableTest;

}  // namespace

TEST_F(FileTableTest, PackageUploadCommands) {
    // The sender is given the same arguments as the row's own request. The output starts at
    // kCallerNumber, and with no second value the row expects that number to survive a reply that
    // carries none.
    run(tableRow(wireRow(wires(), 13959), Transport::Bound, Endpoint::Gateway,
                 integerCall(kCallerNumber,
                             [](CGWService& s, int32_t* out, ErrorPtr* error) {
                                 return s.getUploadFileLengthSend(
                                     kEnterprise, guidFrom(0x20), "a.jpg", 3,
                                     cmdrows::nameCondition(), out, error);
                             }),
                 Value(kCallerNumber)));

    // The package reply is 0 unless a value arrived.
    run(tableRow(wireRow(wires(), 13960), Transport::Bound, Endpoint::Gateway,
                 integerCall(kCallerNumber,
                             [](CGWService& s, int32_t* out, ErrorPtr* error) {
                                 // The second value, 0, is the package output the row expects when
                                 // a reply carries no value, whatever the caller held before.
                                 return s.uploadFilePackage(cmdrows::filePackage(), out, error);
                             }),
                 Value(kCallerNumber), Value(0)));
}

TEST_F(FileTableTest, FileServerCommands) {
    // One stale object is the starting output of both file-server rows, so a reply that yields no
    // object must leave this exact pointer in place.
    auto staleFile = std::make_shared<CFsfilesObj>();
    run(tableRow(wireRow(wires(), 14080), Transport::Bound, Endpoint::Gateway,
                 objectCall(staleFile,
                            [](CGWService& s, auto* out, ErrorPtr* error) {
                                // These arguments match the row's request, whose body starts with
                                // the header session rather than a session argument.
                                return s.queryFSFiles(kEnterprise, cmdrows::fsFile(nullptr),
                                                      cmdrows::bizTypeParas(), out, error);
                            }),
                 Value(staleFile)));
    run(tableRow(wireRow(wires(), 14079), Transport::Bound, Endpoint::Gateway,
                 objectCall(staleFile,
                            [](CGWService& s, auto* out, ErrorPtr* error) {
                                return s.uploadFSChunks(kEnterprise, cmdrows::fsChunk(),
                                                        cmdrows::bizTypeParas(), out, error);
                            }),
                 Value(staleFile)));
}

TEST_F(FileTableTest, PathDataFileAndCertificateCommands) {
    // Each stale list is passed both as the starting output and as the expected value, so a reply
    // without a list must leave it where it was.
    auto staleItems = staleList<CDictionaryObj>();
    run(tableRow(wireRow(wires(), 13973), Transport::Bound, Endpoint::EnterpriseServer,
                 listCall(staleItems,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              // std::nullopt matches the row's request, whose golden body ends
                              // with the missing list.
                              return s.GetFilePathByType(kSession, kEnterprise, kUser, 4,
                                                         std::nullopt, out, error);
                          }),
                 asValue(staleItems)));

    // The body's session is the header session: the row's golden body carries it.
    auto staleFiles = staleList<CDataFileObj>();
    run(tableRow(wireRow(wires(), 13976), Transport::Bound, Endpoint::EnterpriseServer,
                 listCall(staleFiles,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              // nameCondition() matches the row, whose body carries a condition
                              // list with one item.
                              return s.getDataFiles(kEnterprise, kUser, cmdrows::nameCondition(),
                                                    out, error);
                          }),
                 asValue(staleFiles)));

    auto staleCertificates = staleList<CCertificateObj>();
    // Both certificate senders start from the same stale list. The validity sender adds a
    // condition, which takes the place of the missing list in the body.
    run(tableRow(wireRow(wires(), 13977), Transport::Bound, Endpoint::EnterpriseServer,
                 listCall(staleCertificates,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              return s.GetCertificates(kSession, kUser, kEnterprise, out, error);
                          }),
                 asValue(staleCertificates)));
    run(tableRow(wireRow(wires(), 13978), Transport::Bound, Endpoint::EnterpriseServer,
                 listCall(staleCertificates,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              return s.GetCertificateTime(kSession, kUser, kEnterprise,
                                                          cmdrows::nameCondition(), out, error);
                          }),
                 asValue(staleCertificates)));
}

// A transform type that is neither the socket stream nor REST sends nothing and answers 0;
// REST does not use the long connection.
TEST_F(FileTableTest, FileServerTransformTypes) {
    // Replies are scripted for both commands, so a request that did reach the file server would be
    // answered. The request count then shows whether any arrived.
    fileServer.script(14080, GatewayReply::ok(wireRow(wires(), 14080).replyBody));
    fileServer.script(14079, GatewayReply::ok(wireRow(wires(), 14079).replyBody));
    for (uint32_t type : {2u, CProtocolTransformType::kHTTPSREST}) {
        SCOPED_TRACE(type);
        FileServerTransformScope transform(type);
        // Each type gets a fresh service and fresh outputs, so one iteration's results cannot
        // carry into the next.
        auto service = CGWService::init();
        auto stale = std::make_shared<CFsfilesObj>();
        std::shared_ptr<CFsfilesObj> queried = stale;
        std::shared_ptr<CFsfilesObj> uploaded = stale;
        // The value -1 remains if the query never runs, as happens when the long connection cannot
        // be made.
        int32_t queryResult = -1;
        const std::string host = fileServer.host();
        const int port = fileServer.port();
        // The sends run on a worker. call.result is the upload's answer, or -1 if the long
        // connection was not created.
        auto call = onWorker([&](Value*, ErrorPtr*) {
            if (!service->createLongConnectSocketChannel(host, port)) return -1;
            queryResult = service->queryFSFiles(kEnterprise, cmdrows::fsFile(nullptr),
                                                cmdrows::bizTypeParas(), &queried, nullptr);
            int32_t uploadResult = service->uploadFSChunks(kEnterprise, cmdrows::fsChunk(),
                                                           std::nullopt, &uploaded, nullptr);
            service->closeLongConnectSocketChannel();
            return uploadResult;
        });
        // With type 2 both senders answer kNotSent. With REST, only a result other than success is
        // required.
        if (type == 2) {
            EXPECT_EQ(queryResult, GatewayResultCode::kNotSent);
            EXPECT_EQ(call.result, GatewayResultCode::kNotSent);
        } else {
            EXPECT_NE(queryResult, GatewayResultCode::kSuccess);
            EXPECT_NE(call.result, GatewayResultCode::kSuccess);
        }
        // Neither output pointer is replaced, whichever type is in force.
        EXPECT_EQ(queried, stale);
        EXPECT_EQ(uploaded, stale);
        // No request reached the file server under either type.
        EXPECT_EQ(fileServer.requestCount(), 0u);
    }
}

// The file uploader asks for the length and sends its packages on one long connection.
TEST_F(FileTableTest, PackagesShareOneLongConnection) {
    // The length reply carries 0, and the two package replies carry 1 and 2 in that order, so each
    // output shows which reply it received.
    fileServer.script(13959, GatewayReply::ok(FrameWriter().i32(0).take()));
    fileServer.script(13960,
                      std::vector<GatewayReply>{GatewayReply::ok(FrameWriter().i32(1).take()),
                                                GatewayReply::ok(FrameWriter().i32(2).take())});
    auto service = CGWService::init();
    int32_t length = -1;
    int32_t first = -1;
    int32_t second = -1;
    const std::string host = fileServer.host();
    const int port = fileServer.port();
    // All three sends run on one worker, between opening and closing the long connection.
    auto call = onWorker([&](Value*, ErrorPtr*) {
        if (!service->createLongConnectSocketChannel(host, port)) return -1;
        // One after the other, as the uploader sends them.
        int32_t results = service->getUploadFileLengthSend(kEnterprise, guidFrom(0x20), "a.jpg", 3,
                                                           std::nullopt, &length, nullptr);
        results += service->uploadFilePackage(cmdrows::filePackage(), &first, nullptr);
        results += service->uploadFilePackage(cmdrows::filePackage(), &second, nullptr);
        service->closeLongConnectSocketChannel();
        return results;
    });
    // A sum of 3 fits three sends that each answer 1.
    EXPECT_EQ(call.result, 3);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(fileServer.requestCount(), 3u);
    // Three requests arrive over one connection: the package sends reuse the long connection
    // instead of opening their own.
    EXPECT_EQ(fileServer.connectionCount(), 1u);
}

// Without a long connection the upload senders answer 0; the package reply is still reset.
TEST_F(FileTableTest, UploadsWithoutALongConnection) {
    // No long connection is created here, so the upload senders have no channel.
    auto service = CGWService::init();
    // Both outputs start at kCallerNumber, so the test can see which sender writes to its output.
    int32_t length = kCallerNumber;
    int32_t package = kCallerNumber;
    auto call = onWorker([&](Value*, ErrorPtr*) {
        return service->getUploadFileLengthSend(kEnterprise, guidFrom(0x20), "a.jpg", 3,
                                                std::nullopt, &length, nullptr) +
               service->uploadFilePackage(cmdrows::filePackage(), &package, nullptr);
    });
    // The sum of the two answers equals kNotSent.
    EXPECT_EQ(call.result, GatewayResultCode::kNotSent);
    EXPECT_EQ(length, kCallerNumber);
    // The length output is left alone, but the package output is reset to 0 even though nothing
    // was sent.
    EXPECT_EQ(package, 0);
    EXPECT_EQ(fileServer.requestCount(), 0u);
}

TEST_F(FileTableTest, SingleSignOnDownloadsAreNeverSent) {
    auto service = CGWService::init();
    // Each single sign-on sender answers 0, including the receive calls given a null output.
    EXPECT_EQ(service->GetFsFilesLengthSSOSend(kEnterprise, cmdrows::fsFile(nullptr)), 0);
    EXPECT_EQ(service->GetFsFilesLengthSSORecv(nullptr), 0);
    EXPECT_EQ(
        service->DownloadFsFilesSSOSend(kEnterprise, cmdrows::fsFile(nullptr), cmdrows::fsChunk()),
        0);
    EXPECT_EQ(service->DownloadFsFilesSSORecv(nullptr), 0);
    // None of the three peers saw a request, so the senders transmit nothing.
    EXPECT_EQ(gateway.requestCount() + enterprise.requestCount() + fileServer.requestCount(), 0u);
}
