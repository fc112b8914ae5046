// The send queue's durability and throughput beside what they stand on:
//
//   AddSendItem        CSendQueueManager::addSendItem of a folder holding a record and two
//                      picture archives: every file, the folder and its parent synced, then
//                      the row inserted and committed (synchronous=FULL)
//   BareSyncCommit     the same three files, folder and parent synced by hand, then one row
//                      inserted by a bare sqlite3 statement with synchronous=FULL
//   Deliver1000        1,000 small submissions (one record each) queued and delivered to the
//                      loopback enterprise server. The queue starts the next item on its
//                      one-second tick; the tick runs on the manual clock here, so the figure
//                      is the work per item, not the waiting
//   RoundTrip1000      the floor: the same 1,000 record frames from a bare socket, one
//                      connection per exchange as the business manager makes them
//
// Ratios: AddSendItem / BareSyncCommit, Deliver1000 / RoundTrip1000.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BareSocket.h"
#include "SendQueueTestSupport.h"
#include "TestSupport.h"

namespace {

using namespace sqtest;

constexpr int kItems = 1000;

Data pictureBytes(size_t length) {
    Data bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 17);
    return bytes;
}

// The logged-in user and the three servers, once for the whole run.
struct World {
    World() {
        // The user's documents live in a temporary home.
        ::setenv("OBRIN_HOME", home.str().c_str(), 1);
        enterprise.setRequestLogLimit(0);
        enterprise.script(kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})));
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        loginContext({gateway.port(), enterprise.port(), files.port()});
    }
    // A fresh user folder and queue table.
    void reset() {
        CSendQueueManager::releaseSendQueueManager();
        FileManager::removeItem(userFolder());
        FileManager::createDirectory(historyFolder(), true);
    }

    TempDir home;
    GatewayPeer gateway;
    GatewayPeer enterprise;
    GatewayPeer files;
};

World& world() {
    static World* w = new World();
    return *w;
}

// The folder of submission n: a record and two picture archives.
Submission writeFolder(int n) {
    Submission s(static_cast<uint8_t>(n % 250), 0);
    s.attach("a" + std::to_string(n) + ".jpg", pictureBytes(20000))
        .attach("b" + std::to_string(n) + ".jpg", pictureBytes(30000))
        .record({{"photo", "a.jpg"}, {"note", std::to_string(n)}});
    return s;
}

void AddSendItem(benchmark::State& state) {
    World& w = world();
    w.reset();
    CContext::GetContext()->setM_bIsoffline(true);
    CSendQueueManager::initSendQueueManager();
    auto manager = CSendQueueManager::getSendQueueManager();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FileManager::removeItem(historyFolder());
        FileManager::createDirectory(historyFolder(), true);
        Submission s = writeFolder(++n);
        auto mi = s.message();
        state.ResumeTiming();
        if (!manager->addSendItem(mi)) state.SkipWithError("not queued");
    }
    CSendQueueManager::releaseSendQueueManager();
    CContext::GetContext()->setM_bIsoffline(false);
}

bool syncPath(const std::string& path, bool directory) {
    const int fd = ::open(path.c_str(), O_RDONLY | (directory ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void BareSyncCommit(benchmark::State& state) {
    World& w = world();
    w.reset();
    const std::string path = mgrtest::entFolder(kEnt) + "/bare.db";
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "pragma synchronous=FULL;create table raw(id text,status integer)", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into raw(id,status) values(?,?)", -1, &insert, nullptr);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FileManager::removeItem(historyFolder());
        FileManager::createDirectory(historyFolder(), true);
        Submission s = writeFolder(++n);
        state.ResumeTiming();
        bool synced = true;
        for (const auto& name : s.files()) synced = synced && syncPath(s.path(name), false);
        synced = synced && syncPath(s.folder(), true) && syncPath(historyFolder(), true);
        sqlite3_bind_text(insert, 1, s.id().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, 9999);
        if (!synced || sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("not written");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

void Deliver1000(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.reset();
        ManualClockScope clock;
        CSendQueueManager::initSendQueueManager();
        auto manager = CSendQueueManager::getSendQueueManager();
        std::vector<std::shared_ptr<CMessageInstanceObj>> messages;
        for (int i = 0; i < kItems; ++i) {
            // Ids 1..250 per run of the folder helper; the rest differ by their last bytes.
            _GUID guid = submissionGuid(static_cast<uint8_t>(i % 250));
            guid.byte14 = static_cast<uint8_t>(i / 250);
            const std::string id = CGUID::GUIDLowStringWithGUIDBytes(guid);
            auto input = std::make_shared<CDataSourceMessageInputObj>();
            input->setSzDatasurceid(kDataSource);
            auto entry = CDictionaryObj::InitWithItemcode("row", std::nullopt);
            entry->setArBackupfield(
                ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("n", id)});
            input->setArBackupfield(ObjectArray<CDictionaryObj>{entry});
            FileManager::createDirectory(historyFolder() + "/" + id, true);
            KeyedArchiver::archiveRootObject(Value(input),
                                             historyFolder() + "/" + id + "/" + id + ".wsdskv");
            auto mi = std::make_shared<CMessageInstanceObj>();
            mi->setExtendid(guid);
            mi->setSzExtendid(id);
            mi->setNMessagetype(2);
            mi->setNEnterprisenumber(kEnt);
            messages.push_back(mi);
        }
        // Queued while suspended, then resumed: the timing covers the deliveries.
        manager->suspendSendQueueManager();
        for (const auto& mi : messages) manager->addSendItem(mi);
        RunLoop::main().runUntil([&] { return listOf(*manager).size() == kItems; });
        state.ResumeTiming();
        manager->resumeSendQueueManager();
        if (!runQueue(
                *manager, [&] { return listOf(*manager).empty(); }, 3 * kItems))
            state.SkipWithError("not delivered");
        state.PauseTiming();
        CSendQueueManager::releaseSendQueueManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

void RoundTrip1000(benchmark::State& state) {
    World& w = world();
    Data frame;
    {
        // A record request as the queue sends it: the header, then a body of the same size.
        FrameWriter writer;
        writer.i16(2).u8(0).i16(kRecordCommand).guid(PeerGuid{});
        writer.raw(Data(160, 0x20));
        frame = writer.take();
    }
    Data reply;
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i) {
            const int fd = connectTo(w.enterprise.port());
            const bool ok = fd >= 0 && bareExchange(fd, frame, reply);
            if (fd >= 0) ::close(fd);
            if (!ok) state.SkipWithError("exchange failed");
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kItems));
}

BENCHMARK(AddSendItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareSyncCommit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Deliver1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RoundTrip1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
