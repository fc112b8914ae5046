// 100 MiB from the loopback HTTP peer to a file on disk: through the download operation (URL
// connection on the request run-loop thread, file steps on the operation's serial queue,
// writes in pieces above 204800 bytes) beside a blocking libcurl easy handle writing the same
// body with fwrite. Both read from the same peer, which makes the body as it sends it.
//
//   Operation     the download operation, run on an operation queue as the manager runs it
//   BareCurl      libcurl to a FILE*
//   Paired        the two taken in turn, each timed on its own: counters operation_MBps,
//                 bare_MBps and their ratio (operation / bare; the aim is 0.8 or more)

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "CContext.h"
#include "CDownloadManager.h"
#include "CGUID.h"
#include "CRequestChannelPoolShell.h"
#include "HttpPeer.h"
#include "OperationQueue.h"
#include "TestSupport.h"

namespace {

constexpr uint64_t kLength = 100ull << 20;

struct Setup {
    TempDir documents;
    HttpPeer peer;
    std::shared_ptr<CDownloadManager> manager;

    Setup() {
        CContext::initContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = documents.str() + "/1";
            f.m_szUserdefaulteppath = documents.str() + "/1/ent/1";
            f.m_nEnterprisenumber = 1;
        });
        std::filesystem::create_directories(documents.str() + "/1/ent/1/download");
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        peer.setRequestLogLimit(0);
        peer.script("GET", "/big.bin", HttpReply::ok().generatedBody(kLength).honourRange());
        manager = CDownloadManager::create();
    }
    std::string url() const { return peer.baseURL() + "/big.bin"; }
};

Setup& setup() {
    static Setup* s = new Setup();
    return *s;
}

// One download through the operation; the seconds it took.
double runOperation() {
    Setup& s = setup();
    auto mi = std::make_shared<CMessageInstanceObj>();
    const _GUID guid = CGUID::GUIDBytes();
    mi->setExtendid(guid);
    mi->setSzExtendid(CGUID::GUIDStringWithGUIDBytes(guid));
    mi->setSzContent(s.url());
    auto op = s.manager->initDownloadOperationChannel(mi, 0, 0);
    const std::string path =
        CDownloadOperation::temporaryPath(s.manager->defaultStorePath(), s.url());
    std::filesystem::remove(path);
    OperationQueue queue;
    const auto start = std::chrono::steady_clock::now();
    queue.addOperation(op);
    queue.waitUntilAllOperationsAreFinished();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (op->error() || std::filesystem::file_size(path) != kLength) return -1;
    return seconds;
}

size_t writeToFile(char* bytes, size_t size, size_t count, void* file) {
    return std::fwrite(bytes, size, count, static_cast<FILE*>(file)) * size;
}

double runBareCurl() {
    Setup& s = setup();
    const std::string path = s.manager->defaultStorePath() + "/bare.bin";
    const auto start = std::chrono::steady_clock::now();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return -1;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, s.url().c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    std::fclose(file);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != CURLE_OK || std::filesystem::file_size(path) != kLength) return -1;
    return seconds;
}

void run(benchmark::State& state, double (*once)()) {
    for (auto _ : state) {
        const double seconds = once();
        if (seconds < 0) {
            state.SkipWithError("the download failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLength));
}

void Operation(benchmark::State& state) {
    run(state, &runOperation);
}

void BareCurl(benchmark::State& state) {
    run(state, &runBareCurl);
}

void Paired(benchmark::State& state) {
    double operationSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        const double a = runOperation();
        const double b = runBareCurl();
        if (a < 0 || b < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        operationSeconds += a;
        bareSeconds += b;
        state.SetIterationTime(a + b);
    }
    const double mb = static_cast<double>(kLength) / 1e6 * static_cast<double>(state.iterations());
    state.counters["operation_MBps"] = mb / operationSeconds;
    state.counters["bare_MBps"] = mb / bareSeconds;
    state.counters["ratio"] = bareSeconds / operationSeconds;
}

BENCHMARK(Operation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BareCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Paired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
