// Encoding and decoding of a gateway stream of 100,000 mixed values (int32, texts of 1-40
// bytes, GUIDs, dates), beside a plain memcpy of the same bytes.
//
// The values come as 25,000 records of an int, a text, a GUID and a date, in the way the
// body of a wire data object holds its fields in a fixed order. The *Shuffled variants
// take the same kinds of values in random order, where the benchmark's own choice of the
// next reader (an unpredictable branch per value) costs as much as the reading.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CProtocolStream.h"

namespace {

constexpr int kRecords = 25000;  // four values each

struct Record {
    int32_t number;
    std::string text;
    _GUID guid;
    Date date;
};

enum class Kind : uint8_t { Int, Text, Guid, Date };

std::string randomText(std::mt19937& random) {
    size_t length = 1 + random() % 40;
    std::string text;
    // One text in eight carries Chinese characters (3 UTF-8 bytes each).
    bool chinese = random() % 8 == 0;
    while (text.size() < length) {
        if (chinese && length - text.size() >= 3)
            text += "\xE5\xAE\xA2";
        else
            text.push_back(static_cast<char>('a' + random() % 26));
    }
    return text;
}

struct Sample {
    std::vector<Record> records;
    Data encoded;
    std::vector<Kind> shuffledKinds;
    Data shuffled;
};

void writeRecord(CProtocolStream& stream, const Record& r) {
    stream.writeInt(r.number);
    stream.writeString(r.text);
    stream.writeGUID(r.guid);
    stream.writeDateTime(r.date);
}

void writeShuffled(CProtocolStream& stream, const Sample& s) {
    size_t i = 0, t = 0, g = 0, d = 0;
    for (Kind kind : s.shuffledKinds) {
        switch (kind) {
            case Kind::Int:
                stream.writeInt(s.records[i++].number);
                break;
            case Kind::Text:
                stream.writeString(s.records[t++].text);
                break;
            case Kind::Guid:
                stream.writeGUID(s.records[g++].guid);
                break;
            case Kind::Date:
                stream.writeDateTime(s.records[d++].date);
                break;
        }
    }
}

const Sample& sample() {
    static const Sample s = [] {
        // Keep freed buffers in the heap: otherwise glibc hands the pages of every
        // iteration's 1.3 MB buffer back to the kernel, and the page faults of taking them
        // again outweigh the encoding being measured.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        Sample s;
        std::mt19937 random(20130705);
        for (int i = 0; i < kRecords; ++i) {
            Record r;
            r.number = static_cast<int32_t>(random());
            r.text = randomText(random);
            r.guid = CGUID::GUIDBytes();
            r.date = Date{1.3e9 + (random() % 100000000) / 1000.0};
            s.records.push_back(std::move(r));
        }
        CProtocolStream stream;
        for (const Record& r : s.records) writeRecord(stream, r);
        s.encoded = stream.data();

        for (int i = 0; i < kRecords; ++i)
            for (Kind k : {Kind::Int, Kind::Text, Kind::Guid, Kind::Date})
                s.shuffledKinds.push_back(k);
        std::shuffle(s.shuffledKinds.begin(), s.shuffledKinds.end(), random);
        CProtocolStream shuffled;
        writeShuffled(shuffled, s);
        s.shuffled = shuffled.data();
        return s;
    }();
    return s;
}

void setBytes(benchmark::State& state, const Data& bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["values"] = kRecords * 4;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// A fresh stream per iteration, as every request gets one.
void BM_Encode(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        CProtocolStream stream;
        for (const Record& r : s.records) writeRecord(stream, r);
        benchmark::DoNotOptimize(stream.data().data());
    }
    setBytes(state, s.encoded);
}

// Decoding into owned values: a std::string of its own for every text.
void BM_Decode(benchmark::State& state) {
    const Sample& s = sample();
    CProtocolStream stream(s.encoded);
    for (auto _ : state) {
        stream.setPosition(0);
        int64_t sum = 0;
        for (int i = 0; i < kRecords; ++i) {
            sum += stream.readInt();
            std::optional<std::string> text = stream.readString();
            benchmark::DoNotOptimize(text);
            sum += stream.readGUID().byte3;
            sum += static_cast<int64_t>(stream.readDateTime().seconds);
        }
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, s.encoded);
}

// Decoding texts into one reused string, as a reader that hands each text on does.
void BM_DecodeReusingText(benchmark::State& state) {
    const Sample& s = sample();
    CProtocolStream stream(s.encoded);
    std::string text;
    for (auto _ : state) {
        stream.setPosition(0);
        int64_t sum = 0;
        for (int i = 0; i < kRecords; ++i) {
            sum += stream.readInt();
            stream.readString(text);
            sum += static_cast<int64_t>(text.size());
            sum += stream.readGUID().byte3;
            sum += static_cast<int64_t>(stream.readDateTime().seconds);
        }
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, s.encoded);
}

void BM_EncodeShuffled(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        CProtocolStream stream;
        writeShuffled(stream, s);
        benchmark::DoNotOptimize(stream.data().data());
    }
    setBytes(state, s.shuffled);
}

void BM_DecodeShuffled(benchmark::State& state) {
    const Sample& s = sample();
    CProtocolStream stream(s.shuffled);
    for (auto _ : state) {
        stream.setPosition(0);
        int64_t sum = 0;
        for (Kind kind : s.shuffledKinds) {
            switch (kind) {
                case Kind::Int:
                    sum += stream.readInt();
                    break;
                case Kind::Text: {
                    std::optional<std::string> text = stream.readString();
                    benchmark::DoNotOptimize(text);
                    break;
                }
                case Kind::Guid:
                    sum += stream.readGUID().byte3;
                    break;
                case Kind::Date:
                    sum += static_cast<int64_t>(stream.readDateTime().seconds);
                    break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, s.shuffled);
}

void BM_Memcpy(benchmark::State& state) {
    const Sample& s = sample();
    Data copy(s.encoded.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), s.encoded.data(), s.encoded.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, s.encoded);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeReusingText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeShuffled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeShuffled)->Unit(benchmark::kMicrosecond);
