#pragma once
// One row per message, contact, information, file, file-server and certificate command:
// the request as its sender builds it, the golden request body after the header, a reply
// body the server could send and what the request reads from it.
//
// The request header always carries protocolSessionID (kHeaderSession in these rows); a
// body that carries the caller's session has kSession, one that copies protocolSessionID
// has kHeaderSession.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CDataObj.h"
#include "CDictionaryObj.h"
#include "CFilePackageObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "CProtocolBase.h"
#include "CProtocolStream.h"
#include "CommandWireTesting.h"
#include "SequenceGuid.h"
#include "TestSupport.h"
#include "Value.h"

namespace cmdrows {

using wiretest::HexBody;
using wiretest::readInto;
using wiretest::replyBytes;
using wiretest::requestHeader;
using wiretest::writtenHex;

inline constexpr uint8_t kHeaderSessionByte = 0xA0;
inline constexpr uint8_t kSessionByte = 0x10;
inline const _GUID kHeaderSession = guidFrom(kHeaderSessionByte);
inline const _GUID kSession = guidFrom(kSessionByte);
inline constexpr int32_t kUser = 7;
inline constexpr int32_t kEnterprise = 9;

// The arguments the rows' senders pass.
inline std::shared_ptr<CMessageInstanceObj> message(uint8_t id, const char* title) {
    auto object = std::make_shared<CMessageInstanceObj>();
    object->setMessageid(guidFrom(id));
    object->setSzTitle(title);
    object->setNMessagetype(15);
    return object;
}

inline ObjectArray<CDataObj> bizTypeParas() {
    return {CDataObj::initWithItemkey("biztype", "0")};
}

inline ObjectArray<CDictionaryObj> nameCondition() {
    return {CDictionaryObj::InitWithItemcode("name", "Ann")};
}

inline std::shared_ptr<CFsfilesObj> fsFile(const char* url) {
    auto file = std::make_shared<CFsfilesObj>();
    file->setSzFileid("F1");
    file->setSzFilename("a.jpg");
    file->setNLength(2048);
    file->setSzMD5("0123ABCD");
    file->setNChunktotal(2);
    file->setNChunksize(1024);
    if (url) file->setSzUrl(url);
    return file;
}

inline std::shared_ptr<CFschunksObj> fsChunk() {
    auto chunk = std::make_shared<CFschunksObj>();
    chunk->setChunkid(guidFrom(0x33));
    chunk->setSzFileid("F1");
    chunk->setSzFilename("a.jpg");
    chunk->setNChunknum(1);
    chunk->setSzChunkrange("1024-2047");
    chunk->setData(Data{0xDE, 0xAD});
    return chunk;
}

// A package of three bytes (0A 0B 0C) of a ten-byte file.
inline std::shared_ptr<CFilePackageObj> filePackage() {
    static const uint8_t kContent[3] = {0x0A, 0x0B, 0x0C};
    auto package = std::make_shared<CFilePackageObj>();
    package->setNFilelength(10);
    package->setNPackagenum(4);
    package->setNPackageid(2);
    package->setNPackagelength(3);
    package->setBtPackagecontent(kContent);
    package->setNPackagecontentLength(3);
    return package;
}

struct CommandRow {
    std::string name;
    int16_t commandId = 0;
    // The request with the arguments the row's sender passes.
    std::function<std::shared_ptr<CProtocolBase>()> makeRequest;
    // The request fields after the 21-byte header.
    std::string requestBodyHex;
    // A reply body (after the reply header) and the check of what it reads as.
    Data replyBody;
    std::function<void(const Value& output)> checkOutput;
};

std::vector<CommandRow> messageContactInformationRows();
std::vector<CommandRow> fileCertificateRows();

// The objects of class T in a list output, in order; fails when the output is no list of T.
template <typename T>
std::vector<std::shared_ptr<T>> objectsOf(const Value& output) {
    std::vector<std::shared_ptr<T>> objects;
    const Array* values = output.array();
    EXPECT_NE(values, nullptr) << "not a list: " << output.description();
    if (!values) return objects;
    for (const Value& value : *values) {
        auto object = value.objectAs<T>();
        EXPECT_NE(object, nullptr) << "not a " << typeid(T).name();
        if (object) objects.push_back(object);
    }
    return objects;
}

}  // namespace cmdrows

namespace cmdrows {

// Sets protocolSessionID to kHeaderSession for a test and to all zero afterwards.
class HeaderSessionScope {
public:
    HeaderSessionScope() { CProtocolBase::setProtocolSessionID(kHeaderSession); }
    ~HeaderSessionScope() { CProtocolBase::setProtocolSessionID(CGUID::emptyGUID()); }
    HeaderSessionScope(const HeaderSessionScope&) = delete;
    HeaderSessionScope& operator=(const HeaderSessionScope&) = delete;
};

// The request checks every row must pass without a network: the golden request, the
// reply read into the output, a header-only reply leaving the output as the caller set it,
// an error reply with a body still filling it, and every cut of the body refused with
// RangeError, the output untouched.
void checkRowsOffline(const std::vector<CommandRow>& rows);

}  // namespace cmdrows
