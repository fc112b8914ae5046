// The file, file-server and certificate requests on their own, without a network.

#include <gtest/gtest.h>

#include "CCertificateProtocols.h"
#include "CFileProtocols.h"
#include "CFileServerProtocols.h"
#include "MessageFileCommandRows.h"

using namespace cmdrows;

// Runs each file, file-server and certificate row through checkRowsOffline, which checks the
// written bytes, a good reply, two error replies and replies cut short.
TEST(FileCommandRequestTest, EveryRowOffline) {
    checkRowsOffline(fileCertificateRows());
}

// The data-file, file-server query and chunk requests copy protocolSessionID into their
// body when they are written; the path query writes its own session argument.
TEST(FileCommandRequestTest, BodySessionSources) {
    // HeaderSessionScope fixes the shared header session. The session is changed only after all
    // four requests exist, so any body that carries 0xE0 copied the session when it was written,
    // not when it was built.
    HeaderSessionScope session;
    CGetDataFiles dataFiles(kEnterprise, kUser, std::nullopt);
    CQueryFSFilesProtocol query(kEnterprise, nullptr, std::nullopt);
    CUploadFSChunksProtocol chunk(kEnterprise, nullptr, std::nullopt);
    CGetFilePathByType paths(kSession, kEnterprise, kUser, 4, std::nullopt);
    const _GUID later = guidFrom(0xE0);
    CProtocolBase::setProtocolSessionID(later);

    EXPECT_EQ(writtenHex(dataFiles),
              requestHeader(13976, later).hex() + " " +
                  HexBody().i32(kEnterprise).guid(0xE0).i32(kUser).missingList().hex());
    EXPECT_EQ(writtenHex(query),
              requestHeader(14080, later).hex() + " " +
                  HexBody().guid(0xE0).i32(kEnterprise).missingObject().missingList().hex());
    EXPECT_EQ(writtenHex(chunk),
              requestHeader(14079, later).hex() + " " +
                  HexBody().guid(0xE0).i32(kEnterprise).missingObject().missingList().hex());
    // The path query is given kSession as an argument, so its body keeps kSessionByte even though
    // its header carries the later session.
    EXPECT_EQ(
        writtenHex(paths),
        requestHeader(13973, later).hex() + " " +
            HexBody().i32(kEnterprise).guid(kSessionByte).i32(kUser).i32(4).missingList().hex());
}

TEST(FileCommandRequestTest, MissingPackageAndFileRecords) {
    HeaderSessionScope session;
    CUploadFilePackage package(nullptr);
    // A null package is written as five zero bytes. The next test reads the same five bytes as a
    // missing reply object.
    EXPECT_EQ(writtenHex(package), requestHeader(13960, kHeaderSession).hex() + " 00 00 00 00 00");
    // The empty GUID is written as sixteen zero bytes. The absent name is written as the empty
    // text, five bytes ending in 01, and the absent condition as the missing list.
    CGetUploadFileLength length(kEnterprise, CGUID::emptyGUID(), std::nullopt, 0, std::nullopt);
    EXPECT_EQ(writtenHex(length), requestHeader(13959, kHeaderSession).hex() + " " +
                                      HexBody()
                                          .i32(kEnterprise)
                                          .raw(std::string(32, '0'))
                                          .raw("00 00 00 00 01")
                                          .i32(0)
                                          .missingList()
                                          .hex());
}

TEST(FileCommandRequestTest, MissingReplyObjectsLeaveTheOutput) {
    const Value callerValue("set by the caller");
    CQueryFSFilesProtocol query(kEnterprise, nullptr, std::nullopt);
    // Five zero bytes stand for a missing object, and 00 00 00 00 01 for an empty list. Neither
    // reply replaces the value the caller passed in.
    EXPECT_EQ(readInto(query, replyBytes(14080, 0, "", hexBytes("00 00 00 00 00")), callerValue),
              callerValue);
    CGetCertificates certificates(kSession, kUser, kEnterprise);
    EXPECT_EQ(
        readInto(certificates, replyBytes(13977, 0, "", hexBytes("00 00 00 00 01")), callerValue),
        callerValue);
}
