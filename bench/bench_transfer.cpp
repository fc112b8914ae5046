// The bottom of the transfer queues beside what they stand on:
//
//   UploadChunks        a 10 MiB file by CPackFileUp::uploadFile to the loopback peer: the
//                       query, then 205 chunks of 51200 bytes, one connection each
//   BareChunks          the same bytes in frames of 51200 from a bare blocking socket, one
//                       connection per frame
//   UploadPackages      the same file by the package way: 205 acknowledged packages on one
//                       connection
//   BarePackages        the same frames from a bare socket kept open
//   QueryMD5            the MD5 text the query carries (upper-case hex of the whole file)
//   OpenSSLMD5          OpenSSL's MD5 of the buffer alone
//   IndexRows           10,000 message rows inserted (one transaction) and read back through
//                       CCommonIndex
//   RawRows             the same rows through prepared sqlite3 statements on the same library
//
// Ratios: UploadChunks / BareChunks, UploadPackages / BarePackages, QueryMD5 / OpenSSLMD5,
// IndexRows / RawRows.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BareSocket.h"
#include "CCommonIndex.h"
#include "CContext.h"
#include "CPackFileUp.h"
#include "CProtocolStream.h"
#include "CRequestChannelPoolShell.h"
#include "Digest.h"
#include "FileManager.h"
#include "GatewayPeer.h"
#include "TestSupport.h"

namespace {

constexpr size_t kFileSize = 10 * 1024 * 1024;
// Chunk size is taken from the uploader itself, so the bare frames below are cut at the same size
// as the chunks CPackFileUp sends.
constexpr int32_t kSize = CPackFileUp::kChunkSize;
constexpr int kRows = 10000;

const Data& fileBytes() {
    // Built once on the first call and shared by every benchmark, so filling 10485760 bytes is
    // never timed.
    static const Data bytes = [] {
        Data d(kFileSize);
        // The byte pattern repeats every 256 bytes, and the i / 4093 term shifts it every 4093
        // bytes. For example, i = 1 gives 131, i = 2 gives 262, which truncates to 6, and i = 4093
        // gives 536184, which truncates to 120.
        for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 131 + i / 4093);
        return d;
    }();
    return bytes;
}

// Serialises the object through CFsfilesObj::writeObj into a fresh CProtocolStream and returns the
// stream's bytes, which become the body of a scripted reply.
Data envelopeOf(const std::shared_ptr<CFsfilesObj>& file) {
    CProtocolStream stream;
    CFsfilesObj::writeObj(stream, file);
    return stream.data();
}

// The file server: a query finds nothing held; every chunk's reply carries the address (the
// uploader reads it from the last one only); a package is acknowledged by its id.
struct Setup {
    // The query reply describes the whole file with an empty upload-chunk list. The chunk reply
    // carries only a URL. Packages are answered by the handler below.
    Setup() {
        peer.setRequestLogLimit(0);
        auto described = std::make_shared<CFsfilesObj>();
        described->setSzFileid("bench");
        described->setSzFilename("bench.bin");
        described->setNLength(static_cast<int32_t>(kFileSize));
        described->setNChunksize(kSize);
        // Ceiling division: (10485760 + 51199) / 51200 = 205. The last chunk holds 10485760 - 204
        // * 51200 = 40960 bytes.
        described->setNChunktotal(static_cast<int32_t>((kFileSize + kSize - 1) / kSize));
        described->setSzUploadchunks("");
        peer.script(14080, GatewayReply::ok(envelopeOf(described)));
        auto stored = std::make_shared<CFsfilesObj>();
        stored->setSzUrl("http://fs.example/bench.bin");
        peer.script(14079, GatewayReply::ok(envelopeOf(stored)));
        peer.script(13960, [](const GatewayRequest& request) {
            CProtocolStream stream(request.body);
            uint32_t end = 0;
            // Skips the envelope head and then two ints. The third int is echoed back as the only
            // field of the acknowledgement.
            CModelBaseObj::readEnvelopeHead(stream, end);
            stream.readInt();
            stream.readInt();
            FrameWriter ack;
            ack.i32(stream.readInt());
            return GatewayReply::ok(ack.take());
        });

        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        // Clears any earlier context before the peer's host and port and the temporary user folder
        // are set. Every later CPackFileUp and CCommonIndex call reads these values.
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szPip = peer.host();
            f.m_nPport = peer.port();
            // Enterprise number 10 matches the "/ent/10" directory and the table number 10 used by
            // IndexRows.
            f.m_nEnterprisenumber = 10;
            f.m_szUserpath = folder.str();
        });
        path = (folder / "bench.bin").string();
        // Writes the generated bytes to disk so uploadFile has a real path to read. UploadPackages
        // passes the buffer directly instead.
        FileManager::writeFile(fileBytes(), path, false);
    }

    TempDir folder;
    GatewayPeer peer;
    std::string path;
};

Setup& setup() {
    // Allocated with new and never deleted, so the peer and the temporary folder stay alive across
    // every benchmark and are never torn down by static destruction.
    static Setup* s = new Setup();
    return *s;
}

// One frame per 51200 bytes of the file: a request header, then the bytes.
const std::vector<Data>& bareFrames() {
    static const std::vector<Data> frames = [] {
        std::vector<Data> all;
        const Data& bytes = fileBytes();
        for (size_t offset = 0; offset < bytes.size(); offset += kSize) {
            FrameWriter frame;
            // Every frame gets the same fixed header; only the payload differs.
            frame.i16(2).u8(0).i16(1).guid(PeerGuid{});
            // Clamps the last frame's payload to what remains: 40960 bytes, where the other 204
            // frames carry 51200.
            const size_t n = std::min<size_t>(kSize, bytes.size() - offset);
            frame.raw(bytes.data() + offset, n);
            all.push_back(frame.take());
        }
        return all;
    }();
    return frames;
}

void UploadChunks(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        auto uploader = std::make_shared<CPackFileUp>();
        bool uploaded = false;
        // uploaded is read as soon as uploadFile returns. If the callback has not run by then, the
        // pass counts as failed.
        uploader->uploadFile(s.path, [&](bool success, const std::optional<std::string>&,
                                         const std::shared_ptr<NSError>&) { uploaded = success; });
        if (!uploaded) state.SkipWithError("upload failed");
    }
    // Counts only the file's bytes per pass. Query, headers and replies are not included, so the
    // two chunk benchmarks report comparable rates.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BareChunks(benchmark::State& state) {
    Setup& s = setup();
    Data reply;
    for (auto _ : state) {
        for (const Data& frame : bareFrames()) {
            // Opens a new connection for every frame, 205 per pass, to match the uploader's one
            // connection per chunk.
            int fd = connectTo(s.peer.port());
            const bool ok = fd >= 0 && bareExchange(fd, frame, reply);
            // The socket is closed before any failure is reported, so a failed exchange does not
            // leak a descriptor.
            if (fd >= 0) ::close(fd);
            if (!ok) state.SkipWithError("exchange failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void UploadPackages(benchmark::State& state) {
    // setup() is called only so the peer is running and the context points at it; s itself is not
    // used.
    Setup& s = setup();
    for (auto _ : state) {
        auto uploader = std::make_shared<CPackFileUp>();
        // A return of 1 is treated as success, both here and for the package upload below.
        if (uploader->connect() != 1) state.SkipWithError("no connection");
        if (uploader->upLoadFilePackage(0, fileBytes(), std::nullopt, nullptr) != 1)
            state.SkipWithError("upload failed");
        uploader->close();
    }
    (void)s;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BarePackages(benchmark::State& state) {
    Setup& s = setup();
    Data reply;
    for (auto _ : state) {
        // One connection carries all 205 frames in turn, each waiting for its reply, as the
        // package upload does.
        int fd = connectTo(s.peer.port());
        for (const Data& frame : bareFrames())
            if (fd < 0 || !bareExchange(fd, frame, reply)) state.SkipWithError("exchange failed");
        if (fd >= 0) ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void QueryMD5(benchmark::State& state) {
    // md5Hex also formats the digest as upper-case hex. That formatting is part of what the ratio
    // against OpenSSLMD5 measures.
    for (auto _ : state) benchmark::DoNotOptimize(md5Hex(fileBytes(), HexCase::Upper));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void OpenSSLMD5(benchmark::State& state) {
    // EVP_MAX_MD_SIZE is large enough for any OpenSSL digest. MD5 writes 16 bytes and sets length
    // to 16.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // Produces the raw digest only, with no hex text.
        EVP_Digest(fileBytes().data(), fileBytes().size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

CMessageInstanceObj rowMessage(int i) {
    CMessageInstanceObj mi;
    // The suffix 100000000000 + i stays 12 digits for every i below kRows. For example, i = 42
    // gives "0A0B0C0D-0000-0000-0000-100000000042".
    mi.setSzExtendid("0A0B0C0D-0000-0000-0000-" + std::to_string(100000000000 + i));
    // Only the first two bytes come from i, the rest are zero. For example, i = 300 gives {44, 1,
    // 0, …}, so the guids are distinct for i below 65536.
    uint8_t bytes[16] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    mi.setExtendid(guidFromBytes(bytes));
    // Message types cycle through 0–3 and statuses through 0–6, so rows are not all alike.
    mi.setNMessagetype(i % 4);
    mi.setNSender(1001);
    mi.setNReceiver(i);
    // Each row is one second after the previous one, and its reply time is half a second after its
    // send time.
    mi.setSendtime(Date{1700000000.0 + i});
    mi.setReplytime(Date{1700000000.5 + i});
    mi.setNStatus(i % 7);
    mi.setNEnterprisenumber(10);
    mi.setSzTitle("title " + std::to_string(i));
    mi.setSzContent("/affair/" + std::to_string(i));
    mi.setNTargettype(1);
    return mi;
}

const std::vector<CMessageInstanceObj>& rows() {
    // Built once and shared by IndexRows and RawRows, so both insert identical rows and building
    // them is never timed.
    static const std::vector<CMessageInstanceObj> all = [] {
        std::vector<CMessageInstanceObj> r;
        for (int i = 0; i < kRows; ++i) r.push_back(rowMessage(i));
        return r;
    }();
    return all;
}

void IndexRows(benchmark::State& state) {
    Setup& s = setup();
    const std::string ent = s.folder.str() + "/ent/10";
    FileManager::createDirectory(ent, true);
    for (auto _ : state) {
        // The database is deleted at the start of every pass. Without this, rows from earlier
        // passes would accumulate and the read-back count could no longer equal kRows.
        FileManager::removeItem(ent + "/waitingsend.db");
        CCommonIndex::CreateCommonIndexTable(10, CCommonIndex::kWaitingSend);
        CCommonIndex store;
        store.OpenCommonIndexTable(10, CCommonIndex::kWaitingSend, kSQLiteOpenShared);
        // The callback runs all inserts inside the single transaction that exec provides.
        store.m_sql().exec([&] {
            for (const auto& mi : rows()) store.AddIndexOnTable(CCommonIndex::kWaitingSend, mi);
            return 1;
        });
        std::optional<ObjectArray<CMessageInstanceObj>> read;
        store.GetIndexsOnTable(CCommonIndex::kWaitingSend, &read, "");
        // Only the number of rows read back is checked, not their contents.
        if (!read || read->size() != rows().size()) state.SkipWithError("rows lost");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

void RawRows(benchmark::State& state) {
    Setup& s = setup();
    const std::string ent = s.folder.str() + "/ent/10";
    FileManager::createDirectory(ent, true);
    const std::string path = ent + "/raw.db";
    // Local mirror of the table's thirteen columns, filled from each selected row so the raw path
    // also builds objects.
    struct Row {
        std::string id;
        uint8_t extendid[16];
        int messagetype, sender, receiver;
        double sendtime, replytime;
        int readstatus, status, enterprisenumber;
        std::string title, content;
        int targettype;
    };
    for (auto _ : state) {
        // Deleted every pass, for the same reason as in IndexRows.
        FileManager::removeItem(path);
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db,
                     "create table raw(id text,extendid blob,messagetype integer,sender integer,"
                     "receiver integer,sendtime real,replytime real,readstatus integer,status "
                     "integer,enterprisenumber integer,title text,contents text,targettype "
                     "integer);create index rawindex on raw(id)",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Reopened without CREATE and in SQLite's serialized mode, which takes the connection
        // mutex on every API call.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        // A single explicit transaction covers all 10000 inserts, matching IndexRows.
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into raw(id,extendid,messagetype,sender,receiver,sendtime,"
                           "replytime,readstatus,status,enterprisenumber,title,contents,"
                           "targettype) values(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        for (const auto& mi : rows()) {
            // SQLITE_TRANSIENT makes SQLite copy each value, and -1 reads text up to its
            // terminating NUL.
            sqlite3_bind_text(insert, 1, mi.szExtendid()->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, &mi.extendid(), 16, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, mi.nMessagetype());
            sqlite3_bind_int(insert, 4, mi.nSender());
            sqlite3_bind_int(insert, 5, mi.nReceiver());
            sqlite3_bind_double(insert, 6, mi.sendtime()->seconds);
            sqlite3_bind_double(insert, 7, mi.replytime()->seconds);
            sqlite3_bind_int(insert, 8, mi.nReadstatus());
            sqlite3_bind_int(insert, 9, mi.nStatus());
            sqlite3_bind_int(insert, 10, mi.nEnterprisenumber());
            sqlite3_bind_text(insert, 11, mi.szTitle()->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 12, mi.szContent()->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 13, mi.nTargettype());
            sqlite3_step(insert);
            // Resetting lets the same prepared statement run again. Each binding is overwritten on
            // the next row.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);

        std::vector<Row> read;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "select * from raw", -1, &select, nullptr);
        auto text = [&](int c) {
            const unsigned char* t = sqlite3_column_text(select, c);
            // A NULL column yields a null pointer here, which becomes an empty string.
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        // The loop stops at the first result other than SQLITE_ROW, whether that is SQLITE_DONE or
        // an error.
        while (sqlite3_step(select) == SQLITE_ROW) {
            Row row{};
            row.id = text(0);
            // Zeroes the id first so a blob shorter than 16 bytes leaves zeros after it; at most
            // 16 bytes are copied.
            std::memset(row.extendid, 0, sizeof row.extendid);
            std::memcpy(row.extendid, sqlite3_column_blob(select, 1),
                        std::min(16, sqlite3_column_bytes(select, 1)));
            row.messagetype = sqlite3_column_int(select, 2);
            row.sender = sqlite3_column_int(select, 3);
            row.receiver = sqlite3_column_int(select, 4);
            row.sendtime = sqlite3_column_double(select, 5);
            row.replytime = sqlite3_column_double(select, 6);
            row.readstatus = sqlite3_column_int(select, 7);
            row.status = sqlite3_column_int(select, 8);
            row.enterprisenumber = sqlite3_column_int(select, 9);
            row.title = text(10);
            row.content = text(11);
            row.targettype = sqlite3_column_int(select, 12);
            read.push_back(std::move(row));
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        if (read.size() != rows().size()) state.SkipWithError("rows lost");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
}

// Benchmarks that wait on the socket or the disk are timed by the wall clock, because the
// process's CPU time would miss the waiting.
BENCHMARK(UploadChunks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareChunks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UploadPackages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BarePackages)->Unit(benchmark::kMillisecond)->UseRealTime();
// The two MD5 benchmarks use the default CPU-time measure, since they only compute.
BENCHMARK(QueryMD5)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSSLMD5)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
