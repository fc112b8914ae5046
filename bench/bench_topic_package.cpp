// Expanding a 20 MB topic package (five large blocks and six tiles) into a temp folder, beside
// the floor it cannot beat: reading the same file into memory and writing the same bytes as
// plain files. The ratio of the two is the cost of checking the package whole and swapping the
// new folder in.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "CContext.h"
#include "CEntTopicDataExpand.h"
#include "FileManager.h"

namespace fs = std::filesystem;

namespace {

// The same enterprise number goes into the context and into the message instance.
constexpr int32_t kBenchTopicEnt = 7;

// Writes v as 4 bytes, lowest first: 0x01020304 becomes 04 03 02 01.
void benchTopicInt(Data& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((uint32_t(v) >> (8 * i)) & 0xFF));
}

// A 4-byte length and then the bytes; an empty text writes length 0 followed by the single byte
// 0x01.
void benchTopicString(Data& out, const std::string& text) {
    benchTopicInt(out, int32_t(text.size()));
    if (text.empty()) out.push_back(0x01);
    out.insert(out.end(), text.begin(), text.end());
}

// The body is built first because its size is written before it, after the byte 1 and the 4-byte
// 1.
void benchTopicItem(Data& out, const std::string& code, const std::string& name) {
    Data body;
    benchTopicInt(body, 0);
    benchTopicString(body, code);
    benchTopicString(body, name);
    benchTopicInt(body, 0);
    benchTopicString(body, "");
    benchTopicString(body, "");
    benchTopicInt(body, 0);
    body.push_back(0x00);
    out.push_back(1);
    benchTopicInt(out, 1);
    benchTopicInt(out, int32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// The block sizes: login, unused, about, unused, then six tiles; about 20 MB in all.
const std::vector<size_t>& benchTopicBlocks() {
    // Four blocks of 4, 2, 4 and 2 MiB (12,582,912 bytes) and six of 1,398,101 bytes (8,388,606)
    // come to 20,971,518 bytes.
    static const std::vector<size_t> sizes = {4u << 20, 2u << 20, 4u << 20, 2u << 20, 1398101,
                                              1398101,  1398101,  1398101,  1398101,  1398101};
    return sizes;
}

struct BenchTopicFixture {
    BenchTopicFixture() {
        // The process id in the folder name keeps concurrent runs apart.
        root = fs::temp_directory_path() / ("bench_topic_" + std::to_string(::getpid()));
        fs::create_directories(root);
        CContext::initContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = (root / "user").string();
            f.m_nEnterprisenumber = kBenchTopicEnt;
        });
        Data package;
        benchTopicInt(package, 3);
        benchTopicItem(package, "qzbuildno", "12");
        benchTopicItem(package, "qzlastupdatetime", "03/05/2026 14:07:09");
        benchTopicItem(package, "qzworkflowlogos", "f1,icon1;f2,icon2");
        // Each block is filled with its own byte, 1 to 10, after its 4-byte size.
        uint8_t fill = 1;
        for (size_t size : benchTopicBlocks()) {
            benchTopicInt(package, int32_t(size));
            package.insert(package.end(), size, fill++);
        }
        file = (root / "pkg.dat").string();
        FileManager::writeFile(package, file, true);
    }
    ~BenchTopicFixture() {
        CContext::releaseContext();
        fs::remove_all(root);
    }
    fs::path root;
    std::string file;
};

BenchTopicFixture& benchTopicFixture() {
    // Built on first use by either benchmark and shared by both. Its destructor releases the
    // context and removes the folder at exit.
    static BenchTopicFixture fixture;
    return fixture;
}

void BM_ExpandTopicPackage(benchmark::State& state) {
    auto& fixture = benchTopicFixture();
    CMessageInstanceObj mi;
    mi.setNEnterprisenumber(kBenchTopicEnt);
    mi.setNTargettype(4);
    CEntTopicDataExpand expander;
    for (auto _ : state) {
        // The read is inside the loop, as in the plain-file benchmark, so both pay for it.
        auto data = FileManager::readFile(fixture.file);
        // A failed read, or any result other than 1 from expandTopicData, marks the run as failed.
        if (!data || expander.expandTopicData(*data, mi) != 1) state.SkipWithError("expand failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(fixture.file)));
}
BENCHMARK(BM_ExpandTopicPackage)->Unit(benchmark::kMillisecond);

void BM_ReadAndWritePlainFiles(benchmark::State& state) {
    auto& fixture = benchTopicFixture();
    const fs::path out = fixture.root / "plain";
    fs::create_directories(out);
    for (auto _ : state) {
        auto data = FileManager::readFile(fixture.file);
        if (!data) state.SkipWithError("read failed");
        size_t at = 0;
        int n = 0;
        // Cuts start at offset 0 and skip no header or size fields, so the pieces have the block
        // sizes but not the blocks' contents. They total 20,971,518 bytes, short of the file by
        // its header, items and size fields.
        for (size_t size : benchTopicBlocks()) {
            // Clamping keeps at and take within the data, so a shorter file gives short or empty
            // pieces.
            at = std::min(at, data->size());
            const size_t take = std::min(size, data->size() - at);
            FileManager::writeFile(data->data() + at, take, (out / std::to_string(n++)).string(),
                                   true);
            at += take;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(fixture.file)));
}
BENCHMARK(BM_ReadAndWritePlainFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
