// The uploader against a file server on 127.0.0.1: the loopback gateway peer, scripted as a
// server that keeps each file's chunks across connections. Both ways are checked on the
// bytes the peer received, chunk by chunk and package by package.

#include "CPackFileUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CContext.h"
#include "CFilePackageObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CPackFileDown.h"
#include "CProtocolStream.h"
#include "CProtocolTransformType.h"
#include "CRequestChannelPoolShell.h"
#include "CServiceTime.h"
#include "Clock.h"
#include "Digest.h"
#include "FileManager.h"
#include "FileServerPeer.h"
#include "GatewayPeer.h"
#include "RunLoop.h"
#include "TestSupport.h"

namespace {

using fstest::kChunk;
using fstest::kQuery;
// Command codes under which the peer is scripted for the held-length request and for package
// uploads. kEnt is the enterprise number put in the context and expected in every file-server
// request.
constexpr int16_t kHeldLength = 13959;
constexpr int16_t kPackage = 13960;
constexpr int32_t kEnt = 10;

using fstest::envelopeOf;
using fstest::FileServer;

// The item of a file-server request, sent for enterprise kEnt.
template <class Item>
std::shared_ptr<Item> itemOf(const GatewayRequest& request,
                             std::optional<ObjectArray<CDataObj>>* paras = nullptr) {
    // Parses the request as sent for the fixture's enterprise number and fills paras when asked.
    return fstest::fileServerItem<Item>(request, paras, kEnt);
}

Data patterned(size_t length, uint8_t seed = 7) {
    Data bytes(length);
    // Byte i is i*31 + seed + i/251, cut to 8 bits, so the first two bytes are 7 and 38. The i/251
    // term keeps the pattern from repeating every 256 bytes. Since 51200 is 200 × 256, chunks 1
    // and 2 would be byte-for-byte equal without it, and a chunk sent from the wrong offset would
    // go unnoticed.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + i / 251);
    return bytes;
}

Data slice(const Data& bytes, size_t offset, size_t length) {
    // Copies length bytes starting at offset.
    return Data(bytes.begin() + offset, bytes.begin() + offset + length);
}

// One package request as decoded from the wire, with backup items written as "code=name".
struct ReceivedPackage {
    int32_t filelength = 0, packagenum = 0, packageid = 0, packagelength = 0;
    Data content;
    std::vector<std::string> backup;  // "code=name"
};

// Reads the body in wire order: the envelope head, the four counters, a counted run of raw content
// bytes, then the dictionary items. The stream is moved past the content by hand so that the items
// are read from the right place.
ReceivedPackage packageOf(const GatewayRequest& request) {
    CProtocolStream stream(request.body);
    uint32_t end = 0;
    EXPECT_TRUE(CModelBaseObj::readEnvelopeHead(stream, end));
    ReceivedPackage package;
    package.filelength = stream.readInt();
    package.packagenum = stream.readInt();
    package.packageid = stream.readInt();
    package.packagelength = stream.readInt();
    const int32_t count = stream.readListCount();
    // A count of 0 or less copies no content.
    if (count > 0) {
        package.content.assign(stream.bytes() + stream.position(),
                               stream.bytes() + stream.position() + count);
        stream.setPosition(stream.position() + count);
    }
    std::optional<ObjectArray<CDictionaryObj>> items;
    CDictionaryObj::readObjs(stream, items);
    // A missing item list counts as empty.
    for (const auto& item : items.value_or(ObjectArray<CDictionaryObj>{}))
        package.backup.push_back(item->szItemcode().value_or("") + "=" +
                                 item->szItemname().value_or(""));
    return package;
}

Data intReply(int32_t value) {
    // A body of one 32-bit integer, the form of both the acknowledgement and the held-length
    // answer.
    FrameWriter body;
    body.i32(value);
    return body.take();
}

// The answer of the one-call upload.
struct Outcome {
    // How many times the completion block ran. Each test expects exactly one.
    int calls = 0;
    bool success = false;
    std::optional<std::string> address;
    std::shared_ptr<NSError> error;
};

class CPackFileUpTest : public ::testing::Test {
protected:
    CPackFileUpTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        CContext::clearContext();
        // Points the file-server address at the gateway peer and the user path at the temp folder,
        // with the enterprise number every request must carry.
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szPip = peer.host();
            f.m_nPport = peer.port();
            f.m_nEnterprisenumber = kEnt;
            f.m_szUserpath = folder.str();
        });
    }
    ~CPackFileUpTest() override {
        CRequestChannelPoolShell::stopRequestRunLoop();
        // The server clock is one per process: a test that started it and stopped short must
        // not leave it counting (and asking for the time) in later tests. Its exchange in
        // flight, if any, was cancelled with the pool.
        CServiceTime::endService();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
    }

    std::string writeFile(const std::string& name, const Data& bytes) {
        const std::string path = (folder / name).string();
        // Writes the file into the temp folder and returns its full path.
        EXPECT_TRUE(FileManager::writeFile(bytes, path, true));
        return path;
    }

    Outcome upload(const std::string& path, int32_t type = 0) {
        // The outcome is returned as soon as uploadFileType returns, so these tests rely on the
        // block having run by then. The calls field shows whether it ran exactly once.
        Outcome outcome;
        uploader->uploadFileType(type, path,
                                 [&](bool success, const std::optional<std::string>& address,
                                     const std::shared_ptr<NSError>& error) {
                                     ++outcome.calls;
                                     outcome.success = success;
                                     outcome.address = address;
                                     outcome.error = error;
                                 });
        return outcome;
    }

    // A reply description as the server might send it.
    static CFsfilesObj reply(int32_t length, int32_t size, int32_t total, std::string held) {
        // A server-style file description: id "f", the given length, chunk size and chunk total,
        // and a held-chunk list such as "1,3-5".
        CFsfilesObj file;
        file.setSzFileid("f");
        file.setSzFilename("f.bin");
        file.setNLength(length);
        file.setNChunksize(size);
        file.setNChunktotal(total);
        file.setSzUploadchunks(std::move(held));
        return file;
    }

    // The peer must be built before the server, which scripts it. Each test starts with its own
    // uploader.
    ManualClockScope clock;
    TempDir folder;
    GatewayPeer peer;
    FileServer server{peer, kEnt};
    std::shared_ptr<CPackFileUp> uploader = std::make_shared<CPackFileUp>();
};

TEST_F(CPackFileUpTest, AFileTheServerHoldsIsNotSentAgain) {
    const Data bytes = patterned(3000);
    const std::string path = writeFile("photo.wsimage.jpg", bytes);
    // The server already holds the whole file, so its query answers with the address.
    server.holdWhole("photo.wsimage.jpg", "http://fs.example/held");

    for (int32_t type : {0, 1}) {
        SCOPED_TRACE(type);
        Outcome outcome = upload(path, type);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.success);
        EXPECT_EQ(outcome.address, "http://fs.example/held");
        EXPECT_EQ(outcome.error, nullptr);
    }
    // Neither business type sent a single chunk.
    EXPECT_TRUE(peer.requestsFor(kChunk).empty());

    // The description: name, id, enterprise, MD5 in upper-case hex, length, chunk size, and
    // for business type 1 the backup item.
    const auto queries = peer.requestsFor(kQuery);
    ASSERT_EQ(queries.size(), 2u);
    for (size_t i = 0; i < queries.size(); ++i) {
        std::optional<ObjectArray<CDataObj>> paras;
        auto file = itemOf<CFsfilesObj>(queries[i], &paras);
        ASSERT_NE(file, nullptr);
        // The id is the file name without its last extension.
        EXPECT_EQ(file->szFileid(), "photo.wsimage");
        EXPECT_EQ(file->szFilename(), "photo.wsimage.jpg");
        EXPECT_EQ(file->nEnterprisenumber(), kEnt);
        EXPECT_EQ(file->szMD5(), md5Hex(bytes, HexCase::Upper));
        EXPECT_EQ(file->szMD5()->find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(file->szMD5()->size(), 32u);
        EXPECT_EQ(file->nLength(), 3000);
        EXPECT_EQ(file->nChunksize(), CPackFileUp::kChunkSize);
        EXPECT_FALSE(paras.has_value());
        // Type 0 sends no backup, while type 1 sends the single item biztype=0.
        if (i == 0) {
            EXPECT_FALSE(file->backup().has_value());
        } else {
            ASSERT_TRUE(file->backup().has_value());
            ASSERT_EQ(file->backup()->size(), 1u);
            EXPECT_EQ((*file->backup())[0]->itemkey(), "biztype");
            EXPECT_EQ((*file->backup())[0]->itemvalue(), "0");
        }
    }
    // Each upload closed its connection.
    EXPECT_TRUE(peer.waitForClientClosed(2));
}

TEST_F(CPackFileUpTest, ChunksOfAFileGoOutOneConnectionEach) {
    // 120000 bytes in chunks of 51200 make two full chunks and a last one of 120000 − 102400 =
    // 17600 bytes.
    const Data bytes = patterned(120000);
    const std::string path = writeFile("voice.wav", bytes);
    Outcome outcome = upload(path);
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.address, "http://fs.example/files/voice.wav");

    const auto chunks = peer.requestsFor(kChunk);
    ASSERT_EQ(chunks.size(), 3u);
    const auto stored = server.chunks("voice.wav");
    struct Expected {
        int32_t number;
        const char* range;
        size_t offset, length;
    };
    // Ranges are start-end with the end excluded, and chunk numbers count from 1.
    const Expected expected[] = {{1, "0-51200", 0, 51200},
                                 {2, "51200-102400", 51200, 51200},
                                 {3, "102400-120000", 102400, 17600}};
    // Each chunk must arrive on a connection numbered higher than the one before, starting after
    // the query's connection.
    size_t previousConnection = peer.requestsFor(kQuery)[0].connection;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto chunk = itemOf<CFschunksObj>(chunks[i]);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->nChunknum(), expected[i].number);
        EXPECT_EQ(chunk->szChunkrange(), expected[i].range);
        EXPECT_EQ(chunk->szFileid(), "voice");
        EXPECT_EQ(chunk->szFilename(), "voice.wav");
        EXPECT_EQ(chunk->data(), slice(bytes, expected[i].offset, expected[i].length));
        EXPECT_GT(chunks[i].connection, previousConnection);
        previousConnection = chunks[i].connection;
    }
    Data joined;
    // The server's chunks, joined in number order, must give back the original file.
    for (const auto& [number, chunk] : stored)
        joined.insert(joined.end(), chunk.data.begin(), chunk.data.end());
    EXPECT_EQ(joined, bytes);
}

TEST_F(CPackFileUpTest, OnlyTheMissingChunksAreSent) {
    const Data bytes = patterned(5500);
    // The server chose chunks of 1000 bytes and holds four of them; chunk 6 completes it.
    peer.clearScript();
    // "1,3-5" means chunks 1, 3, 4 and 5 of 1000 bytes each, 4000 bytes in all. Only chunks 2 and
    // 6 are missing, and chunk 6 holds the last 500 bytes, range 5000-5500.
    peer.script(
        kQuery,
        GatewayReply::ok(envelopeOf(std::make_shared<CFsfilesObj>(reply(5500, 1000, 6, "1,3-5")))));
    peer.script(kChunk, [](const GatewayRequest& request) {
        auto answer = std::make_shared<CFsfilesObj>();
        // Only the reply to chunk 6 carries an address, and that address becomes the upload's
        // address.
        if (itemOf<CFschunksObj>(request)->nChunknum() == 6)
            answer->setSzUrl("http://fs.example/six");
        return GatewayReply::ok(envelopeOf(answer));
    });
    ASSERT_EQ(uploader->connect(), 1);
    std::shared_ptr<CFsfilesObj> described;
    CPackFileUp::ErrorPtr error;
    ASSERT_EQ(uploader->queryFSFiles("f.bin", bytes, std::nullopt, &described, &error), 1);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(CPackFileUp::caleFileUploadLength(*described), 4000);

    std::optional<std::string> address;
    EXPECT_EQ(uploader->uploadFSChunksPackage(*described, bytes, std::nullopt, &address, &error),
              1);
    EXPECT_EQ(address, "http://fs.example/six");
    const auto chunks = peer.requestsFor(kChunk);
    ASSERT_EQ(chunks.size(), 2u);
    auto two = itemOf<CFschunksObj>(chunks[0]);
    auto six = itemOf<CFschunksObj>(chunks[1]);
    EXPECT_EQ(two->nChunknum(), 2);
    EXPECT_EQ(two->szChunkrange(), "1000-2000");
    EXPECT_EQ(two->data(), slice(bytes, 1000, 1000));
    EXPECT_EQ(six->nChunknum(), 6);
    EXPECT_EQ(six->szChunkrange(), "5000-5500");
    EXPECT_EQ(six->data(), slice(bytes, 5000, 500));
    // Each chunk again goes out on its own connection.
    EXPECT_NE(chunks[0].connection, chunks[1].connection);
    EXPECT_NE(chunks[0].connection, peer.requestsFor(kQuery)[0].connection);
    uploader->close();
}

TEST_F(CPackFileUpTest, WhenTheLastChunkWasHeldTheAddressComesFromANewQuery) {
    const Data bytes = patterned(2500);
    // Only chunk 3, the last, is held. So chunks 1 and 2 are sent, neither reply carries an
    // address, and the uploader has to query again to get one.
    auto first = std::make_shared<CFsfilesObj>(reply(2500, 1000, 3, "3"));
    auto complete = std::make_shared<CFsfilesObj>(reply(2500, 1000, 3, "1-3"));
    complete->setSzUrl("http://fs.example/requeried");
    auto incomplete = std::make_shared<CFsfilesObj>(reply(2500, 1000, 3, "1-3"));
    struct Case {
        const char* name;
        std::shared_ptr<CFsfilesObj> second;
        int32_t result;
        std::optional<std::string> address;
    };
    // When the new query also lacks an address, the result is 0 and no address is given.
    const Case cases[] = {
        {"address on the new query", complete, 1, "http://fs.example/requeried"},
        {"still no address", incomplete, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearScript();
        peer.script(kChunk, GatewayReply::ok(envelopeOf(std::make_shared<CFsfilesObj>())));
        peer.script(kQuery, GatewayReply::ok(envelopeOf(c.second)));
        const size_t chunksBefore = peer.requestsFor(kChunk).size();
        ASSERT_EQ(uploader->connect(), 1);
        std::optional<std::string> address;
        CPackFileUp::ErrorPtr error;
        EXPECT_EQ(uploader->uploadFSChunksPackage(*first, bytes, std::nullopt, &address, &error),
                  c.result);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(peer.requestsFor(kChunk).size() - chunksBefore, 2u);
        uploader->close();
    }
    // With nothing to send there is no address to ask for.
    auto allHeld = reply(2500, 1000, 3, "1-3");
    std::optional<std::string> address;
    const size_t requests = peer.requestCount();
    EXPECT_EQ(uploader->uploadFSChunksPackage(allHeld, bytes, std::nullopt, &address, nullptr), 0);
    // With every chunk held, the call gives 0 without sending any request.
    EXPECT_EQ(peer.requestCount(), requests);
}

// When the last chunk was on the server already, the query that asks for the address
// describes the file as the first query did, backup items included.
TEST_F(CPackFileUpTest, TheQueryAfterAHeldLastChunkCarriesTheFirstQuerysBackup) {
    const Data bytes = patterned(2500);
    const struct {
        const char* name;
        CPackFileUp::Backup backup;
    } cases[] = {
        {"business type 1", ObjectArray<CDataObj>{CDataObj::initWithItemkey("biztype", "0")}},
        {"no backup", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearScript();
        auto first = std::make_shared<CFsfilesObj>(reply(2500, 1000, 3, "3"));
        auto complete = std::make_shared<CFsfilesObj>(reply(2500, 1000, 3, "1-3"));
        complete->setSzUrl("http://fs.example/requeried");
        // The shared counter makes the first query return the layout with chunk 3 held and the
        // second the complete one with its address. It is captured by value, so every copy of the
        // handler sees the same count.
        auto answered = std::make_shared<int>(0);
        peer.script(kQuery, [=](const GatewayRequest&) {
            return GatewayReply::ok(envelopeOf(++*answered == 1 ? first : complete));
        });
        peer.script(kChunk, GatewayReply::ok(envelopeOf(std::make_shared<CFsfilesObj>())));
        const size_t queriesBefore = peer.requestsFor(kQuery).size();
        ASSERT_EQ(uploader->connect(), 1);
        std::shared_ptr<CFsfilesObj> described;
        ASSERT_EQ(
            uploader->queryFSFiles("f.bin", bytes, c.backup, std::nullopt, &described, nullptr), 1);
        ASSERT_NE(described, nullptr);
        std::optional<std::string> address;
        EXPECT_EQ(
            uploader->uploadFSChunksPackage(*described, bytes, std::nullopt, &address, nullptr), 1);
        EXPECT_EQ(address, "http://fs.example/requeried");
        uploader->close();

        const auto queries = peer.requestsFor(kQuery);
        ASSERT_EQ(queries.size() - queriesBefore, 2u);
        for (size_t i = queriesBefore; i < queries.size(); ++i) {
            auto file = itemOf<CFsfilesObj>(queries[i]);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->szFilename(), "f.bin");
            // Both queries carry a backup exactly when the first call was given one.
            EXPECT_EQ(file->backup().has_value(), c.backup.has_value()) << i;
            if (!c.backup || !file->backup()) continue;
            ASSERT_EQ(file->backup()->size(), 1u);
            EXPECT_EQ((*file->backup())[0]->itemkey(), "biztype");
            EXPECT_EQ((*file->backup())[0]->itemvalue(), "0");
        }
    }
}

// A chunk call that fails stops the upload: with the server's refusal when it sent an error
// code, as a local failure (0) when the exchange itself failed.
TEST_F(CPackFileUpTest, AFailedChunkCallGivesTheRefusalOrALocalFailure) {
    const Data bytes = patterned(2500);
    // A server error reply gives 20001 and an error object. A closed connection, or a reply cut at
    // 9 bytes, gives kFailed and no error with a code.
    const struct {
        const char* name;
        GatewayReply reply;
        int32_t result;
        bool errorObject;
    } cases[] = {
        {"refused", GatewayReply::error(-31, "disk full"), 20001, true},
        {"connection closed", GatewayReply::closeConnection(), CPackFileUp::kFailed, false},
        {"cut reply", GatewayReply::ok(envelopeOf(std::make_shared<CFsfilesObj>())).truncatedAt(9),
         CPackFileUp::kFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearScript();
        peer.script(kChunk, c.reply);
        const size_t before = peer.requestsFor(kChunk).size();
        ASSERT_EQ(uploader->connect(), 1);
        std::optional<std::string> address;
        CPackFileUp::ErrorPtr error;
        EXPECT_EQ(uploader->uploadFSChunksPackage(reply(2500, 1000, 3, ""), bytes, std::nullopt,
                                                  &address, &error),
                  c.result);
        uploader->close();
        EXPECT_EQ(address, std::nullopt);
        EXPECT_EQ(error != nullptr && error->code() != 0, c.errorObject);
        EXPECT_EQ(peer.requestsFor(kChunk).size() - before, 1u) << "the first failure stops";
    }
}

// A chunk is stamped with the device's current time, not with the server clock's reading.
TEST_F(CPackFileUpTest, ChunksAreStampedWithTheDevicesTime) {
    // Command code of the server-time request, as the peer is scripted below.
    constexpr int16_t kGetServerTime = 13969;
    // Points the address the server clock uses at the peer.
    CContext::GetContext()->update([&](CContextFields& f) {
        f.m_szEip = peer.host();
        f.m_nEport = peer.port();
    });
    // The server's clock runs a day ahead of the device's.
    const double device = std::floor(Clock::now());
    // Replies with the server time in milliseconds, 86400 seconds ahead of the device.
    peer.script(
        kGetServerTime,
        GatewayReply::ok(FrameWriter().i64(static_cast<int64_t>(device + 86400) * 1000).take()));
    CServiceTime::startService();
    // Waits until the clock has finished checking and reports server time.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [] {
            auto clock = CServiceTime::sharedServiceTime();
            return clock && !clock->isVerifing() &&
                   CServiceTime::currentTimeType() == CServiceTime::kServerTime;
        },
        10));
    ASSERT_GE(CServiceTime::date().seconds, device + 86400);

    // Moves the device clock on, so the stamps below are compared with the time after the move.
    Clock::advance(3);
    const Data bytes = patterned(60000);
    // 60000 bytes are sent as chunks of 51200 and 8800.
    Outcome outcome = upload(writeFile("stamp.bin", bytes));
    CServiceTime::endService();
    EXPECT_TRUE(outcome.success);
    const auto chunks = peer.requestsFor(kChunk);
    ASSERT_EQ(chunks.size(), 2u);
    for (const auto& request : chunks) {
        auto chunk = itemOf<CFschunksObj>(request);
        ASSERT_NE(chunk, nullptr);
        ASSERT_TRUE(chunk->uploadtime().has_value());
        // The stamp follows the device's Clock::now, not the server date a day ahead.
        EXPECT_NEAR(chunk->uploadtime()->seconds, Clock::now(), 1.0);
    }
}

TEST_F(CPackFileUpTest, AServerErrorOnAChunkStopsWithItsErrorObject) {
    const Data bytes = patterned(120000);
    const std::string path = writeFile("doc.bin", bytes);
    // Chunk 2 is refused, while chunk 1 goes through and stays on the server.
    server.onChunk([](const CFschunksObj& chunk) -> std::optional<GatewayReply> {
        if (chunk.nChunknum() == 2) return GatewayReply::error(-31, "disk full");
        return std::nullopt;
    });
    Outcome outcome = upload(path);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.address, std::nullopt);
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.error->code(), -31);
    // The server's message arrives as the error's domain.
    EXPECT_EQ(outcome.error->domain(), "disk full");
    EXPECT_EQ(peer.requestsFor(kChunk).size(), 2u);

    // The same through the chunk operation: 20001.
    ASSERT_EQ(uploader->connect(), 1);
    std::shared_ptr<CFsfilesObj> described;
    CPackFileUp::ErrorPtr error;
    ASSERT_EQ(uploader->queryFSFiles("doc.bin", bytes, std::nullopt, &described, &error), 1);
    // The server kept chunk 1 from the failed upload. So a new query lists it as held, and only
    // chunk 2 is sent, which is refused again.
    EXPECT_EQ(described->szUploadchunks(), "1");
    std::optional<std::string> address;
    EXPECT_EQ(uploader->uploadFSChunksPackage(*described, bytes, std::nullopt, &address, &error),
              20001);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), -31);
    uploader->close();
}

TEST_F(CPackFileUpTest, ATerminatedUploadResumesWithTheChunksNotDelivered) {
    const Data bytes = patterned(150000);
    const std::string path = writeFile("big.bin", bytes);
    auto first = uploader;
    // Captures its own copy of the pointer because uploader is replaced later in the test.
    server.onChunk([first](const CFschunksObj& chunk) -> std::optional<GatewayReply> {
        if (chunk.nChunknum() != 2) return std::nullopt;
        // The send queue cuts the upload while chunk 2 is in flight.
        first->terminateService();
        // The reply never comes, so only the termination ends the wait for chunk 2.
        return GatewayReply::never();
    });
    Outcome outcome = upload(path);
    EXPECT_FALSE(outcome.success);
    // Only chunk 1 reached the server.
    EXPECT_EQ(server.chunks("big.bin").size(), 1u);
    // A terminated uploader sends nothing more.
    ASSERT_EQ(first->connect(), 1);
    std::optional<std::string> address;
    // Even over a fresh connection, the terminated uploader answers 30005 and sends no chunk, as
    // the total of 2 chunk requests shows.
    EXPECT_EQ(first->uploadFSChunksPackage(reply(150000, 51200, 3, "1"), bytes, std::nullopt,
                                           &address, nullptr),
              30005);
    first->close();
    EXPECT_EQ(peer.requestsFor(kChunk).size(), 2u);

    server.onChunk(nullptr);
    // A new uploader queries again, finds chunk 1 held and sends only chunks 2 and 3.
    uploader = std::make_shared<CPackFileUp>();
    outcome = upload(path);
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.address, "http://fs.example/files/big.bin");
    const auto queries = peer.requestsFor(kQuery);
    ASSERT_EQ(queries.size(), 2u);
    const auto chunks = peer.requestsFor(kChunk);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(itemOf<CFschunksObj>(chunks[2])->nChunknum(), 2);
    EXPECT_EQ(itemOf<CFschunksObj>(chunks[3])->nChunknum(), 3);
    Data joined;
    for (const auto& [number, chunk] : server.chunks("big.bin"))
        joined.insert(joined.end(), chunk.data.begin(), chunk.data.end());
    EXPECT_EQ(joined, bytes);
}

TEST_F(CPackFileUpTest, ARepliedLayoutThatMakesNoSenseIsRefusedBeforeSending) {
    const Data bytes = patterned(120000);
    struct Case {
        const char* name;
        CFsfilesObj reply;
    };
    // 120000 bytes in chunks of 51200 need exactly 3 chunks, and each case breaks that layout or
    // the held list. "a longer file" is consistent in itself, since 2000000000 / 51200 rounds up
    // to 39063, but its length is not that of the bytes given.
    const Case cases[] = {
        {"chunk size 0", reply(120000, 0, 3, "")},
        {"negative chunk size", reply(120000, -51200, 3, "")},
        {"no chunks", reply(120000, 51200, 0, "")},
        {"too few chunks", reply(120000, 51200, 2, "")},
        {"too many chunks", reply(120000, 51200, 4000000, "")},
        {"another length", reply(119999, 51200, 3, "")},
        {"a longer file", reply(2000000000, 51200, 39063, "")},
        {"not a number", reply(120000, 51200, 3, "x")},
        {"open range", reply(120000, 51200, 3, "5-")},
        {"backward range", reply(120000, 51200, 3, "3-1")},
        {"range past the total", reply(120000, 51200, 3, "1-2000000000")},
        {"chunk 0", reply(120000, 51200, 3, "0")},
        {"signed number", reply(120000, 51200, 3, "+1")},
        {"blank", reply(120000, 51200, 3, " 1")},
        {"too big a number", reply(120000, 51200, 3, "99999999999999999999")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> address;
        EXPECT_EQ(uploader->uploadFSChunksPackage(c.reply, bytes, std::nullopt, &address, nullptr),
                  0);
        EXPECT_EQ(address, std::nullopt);
    }
    // An empty file with length 0 is refused as well.
    EXPECT_EQ(uploader->uploadFSChunksPackage(reply(0, 51200, 1, ""), Data{}, std::nullopt, nullptr,
                                              nullptr),
              0);
    // No case opened a connection.
    EXPECT_EQ(peer.connectionCount(), 0u);
}

TEST_F(CPackFileUpTest, HeldChunksAndHeldBytesOfAReply) {
    struct Case {
        CFsfilesObj reply;
        std::optional<std::vector<std::string>> chunks;
        int64_t bytes;
    };
    using Texts = std::vector<std::string>;
    // Held lists expand in order, with repeats kept and empty pieces skipped, but held bytes count
    // each chunk once: "2,2,1-2" lists 2, 2, 1, 2 yet holds only 100 bytes. With length 280 the
    // sixth chunk is 30 bytes, so "1-6" holds 280. A range past the total, or a chunk size of 0,
    // gives no list and 0 bytes.
    const Case cases[] = {
        {reply(300, 50, 6, "1,3-5"), Texts{"1", "3", "4", "5"}, 200},
        {reply(300, 50, 6, ""), std::nullopt, 0},
        {reply(300, 50, 6, ",,2,"), Texts{"2"}, 50},
        {reply(300, 50, 6, "5-6,1"), Texts{"5", "6", "1"}, 150},
        {reply(280, 50, 6, "1-6"), Texts{"1", "2", "3", "4", "5", "6"}, 280},
        {reply(300, 50, 6, "2,2,1-2"), Texts{"2", "2", "1", "2"}, 100},
        {reply(300, 50, 6, "1-7"), std::nullopt, 0},
        {reply(300, 0, 6, "1"), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.szUploadchunks().value_or(""));
        EXPECT_EQ(CPackFileUp::caleUploadChunks(c.reply), c.chunks);
        EXPECT_EQ(CPackFileUp::caleFileUploadLength(c.reply), c.bytes);
    }
}

TEST_F(CPackFileUpTest, PackagesAreAcknowledgedByTheirIds) {
    const Data bytes = patterned(120000, 3);
    // Each package is acknowledged with its own id.
    peer.script(kPackage, [](const GatewayRequest& request) {
        return GatewayReply::ok(intReply(packageOf(request).packageid));
    });
    // The server claims to hold 102400 bytes.
    peer.script(kHeldLength, GatewayReply::ok(intReply(102400)));
    const CPackFileUp::Paras paras =
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("filename", "a.jpg")};
    ASSERT_EQ(uploader->connect(), 1);

    int32_t held = -1;
    CPackFileUp::ErrorPtr error;
    // The remaining bytes of the array are zero.
    uint8_t formBytes[16] = {1, 2, 3};
    EXPECT_EQ(uploader->getUpLoadFileLength(guidFromBytes(formBytes), "a.jpg", 1, &held, &error),
              1);
    EXPECT_EQ(held, 102400);
    {
        auto requests = peer.requestsFor(kHeldLength);
        ASSERT_EQ(requests.size(), 1u);
        // The request body holds, in order, the enterprise number, the GUID, the file name and the
        // 1 that was passed in.
        FrameReader body = requests[0].bodyReader();
        EXPECT_EQ(body.i32(), kEnt);
        EXPECT_EQ(body.guid()[2], 3);
        EXPECT_EQ(body.string(), "a.jpg");
        EXPECT_EQ(body.i32(), 1);
    }

    struct Case {
        int32_t offset;
        std::vector<int32_t> lengths;
    };
    // From offset 0 the rest splits into 51200, 51200 and 17600 bytes. From 102400 only 17600
    // bytes remain, and from 120000 nothing is sent, yet the call still gives 1.
    const Case cases[] = {{0, {51200, 51200, 17600}}, {102400, {17600}}, {120000, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const size_t before = peer.requestsFor(kPackage).size();
        EXPECT_EQ(uploader->upLoadFilePackage(c.offset, bytes, paras, &error), 1);
        const auto requests = peer.requestsFor(kPackage);
        ASSERT_EQ(requests.size() - before, c.lengths.size());
        size_t offset = c.offset;
        for (size_t k = 0; k < c.lengths.size(); ++k) {
            const ReceivedPackage package = packageOf(requests[before + k]);
            EXPECT_EQ(package.filelength, 120000);
            // packagenum counts the packages of this call and ids run from 1, so both restart for
            // each offset.
            EXPECT_EQ(package.packagenum, static_cast<int32_t>(c.lengths.size()));
            EXPECT_EQ(package.packageid, static_cast<int32_t>(k + 1));
            EXPECT_EQ(package.packagelength, c.lengths[k]);
            EXPECT_EQ(package.content, slice(bytes, offset, c.lengths[k]));
            EXPECT_EQ(package.backup, std::vector<std::string>{"filename=a.jpg"});
            offset += c.lengths[k];
        }
    }
    uploader->close();
}

TEST_F(CPackFileUpTest, APackageNotAcknowledgedEndsTheUpload) {
    const Data bytes = patterned(120000);
    struct Case {
        const char* name;
        GatewayReply second;
        int32_t result;
    };
    const Case cases[] = {
        {"acknowledged as -1", GatewayReply::ok(intReply(-1)), 0},
        {"acknowledged as another id", GatewayReply::ok(intReply(1)), 0},
        {"refused", GatewayReply::error(-4, "quota"), 20001},
        {"no acknowledgement", GatewayReply::ok(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearScript();
        // The first acknowledgement is right, the second depends on the case, and the third is
        // never reached.
        peer.script(kPackage, std::vector<GatewayReply>{GatewayReply::ok(intReply(1)), c.second,
                                                        GatewayReply::ok(intReply(3))});
        const size_t before = peer.requestsFor(kPackage).size();
        ASSERT_EQ(uploader->connect(), 1);
        CPackFileUp::ErrorPtr error;
        EXPECT_EQ(uploader->upLoadFilePackage(0, bytes, std::nullopt, &error), c.result);
        // The upload ends with the second package.
        EXPECT_EQ(peer.requestsFor(kPackage).size() - before, 2u);
        uploader->close();
    }
    // A server that holds more than the file has: nothing to send, and no resend can help.
    EXPECT_EQ(uploader->upLoadFilePackage(120001, bytes, std::nullopt, nullptr),
              CPackFileUp::kServerCopyLonger);
    // A negative offset gives 0 rather than kServerCopyLonger.
    EXPECT_EQ(uploader->upLoadFilePackage(-5, bytes, std::nullopt, nullptr), 0);
}

TEST_F(CPackFileUpTest, NothingToReadCallsTheBlockAtOnceWithNo) {
    const std::string folderPath = folder.str();
    // A URL, a missing path and a folder are not readable files. In each case the block runs once
    // with no and no error, and nothing connects.
    for (const std::string& path :
         {std::string("http://fs.example/a.jpg"), folderPath + "/missing.jpg", folderPath}) {
        SCOPED_TRACE(path);
        Outcome outcome = upload(path);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.address, std::nullopt);
        EXPECT_EQ(outcome.error, nullptr);
    }
    EXPECT_EQ(peer.connectionCount(), 0u);

    // A file server that cannot be reached.
    CContext::GetContext()->update([](CContextFields& f) { f.m_nPport = 1; });
    // Only the failure is checked here, not the error object.
    Outcome outcome = upload(writeFile("a.bin", patterned(10)));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
}

TEST_F(CPackFileUpTest, FileServerCommandsOverHTTPNeedNoSocket) {
    struct Case {
        std::vector<int16_t> overHTTP;
        int32_t connected;
    };
    // With one of the two commands over HTTP, connect gives 0, and with both it gives 1. No socket
    // connection is made in any case.
    const Case cases[] = {{{kQuery}, 0}, {{kChunk}, 0}, {{kQuery, kChunk}, 1}};
    for (const Case& c : cases) {
        CProtocolTransformType::addTransformType(CProtocolTransformType::kHTTPSREST, c.overHTTP);
        EXPECT_EQ(uploader->connect(), c.connected);
        uploader->close();
        // Puts both commands back on the socket stream so the next case starts from the same
        // table.
        CProtocolTransformType::addTransformType(CProtocolTransformType::kSocketStream,
                                                 {kQuery, kChunk});
    }
    EXPECT_EQ(peer.connectionCount(), 0u);
}

// Counts every callback, so a count of 0 shows that none was made.
class RecordingDownloadDelegate : public CPackFileDownDelegate {
public:
    void FileDownloadError(int32_t, const std::shared_ptr<NSError>&) override { ++calls; }
    void FileDownloadFinish() override { ++calls; }
    // Returns the new count because the interface expects a length back.
    int64_t FileLength(int64_t) override { return ++calls; }
    void FileDownloadPack(const Data&) override { ++calls; }
    int calls = 0;
};

TEST(CPackFileDownTest, DoesNothingAndKeepsItsDelegateWeakly) {
    auto down = std::make_shared<CPackFileDown>();
    auto delegate = std::make_shared<RecordingDownloadDelegate>();
    down->setM_delegate(delegate);
    EXPECT_EQ(down->m_delegate(), delegate);
    // Connect reports 0, and Start, Cancel and Close call no delegate method.
    EXPECT_EQ(down->Connect(), 0);
    down->Start(std::make_shared<CFsfilesObj>());
    down->Cancel();
    down->Close();
    EXPECT_EQ(delegate->calls, 0);
    std::weak_ptr<RecordingDownloadDelegate> weak = delegate;
    delegate.reset();
    // The downloader kept no strong reference, so dropping the test's reference frees the delegate
    // and m_delegate then reads null.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(down->m_delegate(), nullptr);
}

}  // namespace
