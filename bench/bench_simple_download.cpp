// Simple downloads: 200 images of 20 KiB from the loopback HTTP peer into files, two at a
// time, through the simple download manager (a downloader per task on the manager's queue
// pool, the transfer on the request run-loop thread, the file steps and the delegate calls on
// the downloader's queues) beside libcurl's multi interface driving two easy handles that write
// the same files the same way ("<target>.tmp" renamed over the target). Neither reuses
// connections: the client's connections never do.
//
//   Manager      the 200 downloads through CSimpleDownloadManager
//   CurlMulti    the same with curl_multi and two handles
//   Paired       the two taken in turn, each timed on its own: counters manager_us and
//                curl_us (per download), overhead_us (their difference) and ratio
//                (curl / manager; 1 would be no overhead at all)
//   CacheHit     a head-image queue answering an image it holds in memory

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "CGContext.h"
#include "CHeadImageDownloadQueueInternal.h"
#include "CRequestChannelPoolShell.h"
#include "CSimpleDownloadManager.h"
#include "FileManager.h"
#include "HttpPeer.h"
#include "TestSupport.h"
#include "UIImage.h"

namespace {

constexpr int kImages = 200;
constexpr uint64_t kImageBytes = 20 * 1024;

struct Setup {
    TempDir documents;
    HttpPeer peer;

    Setup() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        peer.setRequestLogLimit(0);
        peer.fallback(
            [](const HttpRequest&) { return HttpReply::ok().generatedBody(kImageBytes); });
        std::filesystem::create_directories(documents / "manager");
        std::filesystem::create_directories(documents / "curl");
    }
    std::string url(int i) const { return peer.baseURL() + "/img/" + std::to_string(i) + ".png"; }
    std::string target(const char* folder, int i) const {
        return (documents / folder / (std::to_string(i) + ".png")).string();
    }
};

Setup& setup() {
    static Setup* s = new Setup();
    return *s;
}

// Counts the ends of the tasks; the benchmark waits for all of them.
class EndCounter : public CSimpleDownloadManagerDelegate {
public:
    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager&,
                                               const CSimpleDownloadTaskTagPtr&) override {
        end(false);
    }
    void simpleDownloadManagerTagError(CSimpleDownloadManager&, const CSimpleDownloadTaskTagPtr&,
                                       const std::shared_ptr<NSError>&) override {
        end(true);
    }
    // False when a task failed.
    bool waitFor(int count) {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [&] { return m_count >= count; });
        return !m_failed;
    }

private:
    void end(bool failed) {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_failed = m_failed || failed;
        m_ended.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_count = 0;
    bool m_failed = false;
};

bool allFilesThere(const char* folder) {
    for (int i = 0; i < kImages; ++i)
        if (std::filesystem::file_size(setup().target(folder, i)) != kImageBytes) return false;
    return true;
}

// The 200 downloads through a new manager; the seconds they took, or -1.
double runManager() {
    Setup& s = setup();
    auto counter = std::make_shared<EndCounter>();
    auto manager = std::make_shared<CSimpleDownloadManager>();
    manager->initDownloadQueue(counter);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kImages; ++i)
        manager->addDownloadTask(s.url(i), s.target("manager", i), Value());
    const bool ok = counter->waitFor(kImages);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    manager->releaseDownloadQueue();
    return ok && allFilesThere("manager") ? seconds : -1;
}

size_t writeToFile(char* bytes, size_t size, size_t count, void* file) {
    return std::fwrite(bytes, size, count, static_cast<FILE*>(file)) * size;
}

struct CurlSlot {
    CURL* easy = nullptr;
    FILE* file = nullptr;
    int image = -1;
};

bool startCurlSlot(CURLM* multi, CurlSlot& slot, int image) {
    Setup& s = setup();
    slot.image = image;
    slot.file = std::fopen((s.target("curl", image) + ".tmp").c_str(), "wb");
    if (!slot.file) return false;
    curl_easy_reset(slot.easy);
    curl_easy_setopt(slot.easy, CURLOPT_URL, s.url(image).c_str());
    curl_easy_setopt(slot.easy, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(slot.easy, CURLOPT_WRITEDATA, slot.file);
    curl_easy_setopt(slot.easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
    return curl_multi_add_handle(multi, slot.easy) == CURLM_OK;
}

// The 200 downloads through curl_multi with two handles; the seconds they took, or -1.
double runCurlMulti() {
    Setup& s = setup();
    const auto start = std::chrono::steady_clock::now();
    CURLM* multi = curl_multi_init();
    CurlSlot slots[2];
    int next = 0, done = 0;
    bool ok = true;
    for (auto& slot : slots) {
        slot.easy = curl_easy_init();
        ok = ok && startCurlSlot(multi, slot, next++);
    }
    while (ok && done < kImages) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CurlSlot* slot = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &slot);
            long status = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            ok = ok && message->data.result == CURLE_OK && status == 200;
            curl_multi_remove_handle(multi, slot->easy);
            std::fclose(slot->file);
            const std::string target = s.target("curl", slot->image);
            std::filesystem::rename(target + ".tmp", target);
            ++done;
            if (ok && next < kImages) ok = startCurlSlot(multi, *slot, next++);
        }
        if (done < kImages) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (auto& slot : slots) curl_easy_cleanup(slot.easy);
    curl_multi_cleanup(multi);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok && allFilesThere("curl") ? seconds : -1;
}

void run(benchmark::State& state, double (*once)()) {
    for (auto _ : state) {
        const double seconds = once();
        if (seconds < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["per_download"] =
        benchmark::Counter(static_cast<double>(kImages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Manager(benchmark::State& state) {
    run(state, &runManager);
}

void CurlMulti(benchmark::State& state) {
    run(state, &runCurlMulti);
}

void Paired(benchmark::State& state) {
    double managerSeconds = 0, curlSeconds = 0;
    for (auto _ : state) {
        const double a = runManager();
        const double b = runCurlMulti();
        if (a < 0 || b < 0) {
            state.SkipWithError("a download failed");
            return;
        }
        managerSeconds += a;
        curlSeconds += b;
        state.SetIterationTime(a + b);
    }
    const double downloads = static_cast<double>(kImages) * static_cast<double>(state.iterations());
    state.counters["manager_us"] = managerSeconds / downloads * 1e6;
    state.counters["curl_us"] = curlSeconds / downloads * 1e6;
    state.counters["overhead_us"] = (managerSeconds - curlSeconds) / downloads * 1e6;
    state.counters["ratio"] = curlSeconds / managerSeconds;
}

void CacheHit(benchmark::State& state) {
    Setup& s = setup();
    const std::filesystem::path folder = s.documents / "heads";
    std::filesystem::create_directories(folder);
    auto context = CGContext::createBitmap(CGSizeMake(96, 96), true, 1);
    context->setRGBFillColor(0.3, 0.6, 0.9, 1);
    context->fillRect(CGRectMake(0, 0, 96, 96));
    FileManager::writeFile(
        UIImagePNGRepresentation(*UIImage::imageWithCGImage(context->makeImage())),
        (folder / "face.png").string(), false);
    auto queue = CHeadImageDownloadQueueInternal::init();
    queue->setLocalPath(folder.string());
    const std::string url = s.url(0).substr(0, s.url(0).rfind('/')) + "/face.png";
    if (!queue->checkOrStartDownloadHeadImageWhenAddHeadImageURL(url)) {
        state.SkipWithError("the image was not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(queue->checkOrStartDownloadHeadImageWhenAddHeadImageURL(url));
}

BENCHMARK(Manager)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CurlMulti)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Paired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CacheHit);

}  // namespace

BENCHMARK_MAIN();
