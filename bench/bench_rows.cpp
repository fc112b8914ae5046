// Encoding and decoding of 100,000 data-source rows of 10 string fields, three ways:
//
// - Wire: the reply of a data-source query, a CDataSourceMessageOutputObj of CRowObj rows of
//   CDictionaryObj cells, written as the server writes it (envelopes, item cells) and read
//   with the output object's reader.
// - Exchange: the same rows as an Avro row payload through CAVROExchange, from a multi-row
//   CDataSourceMessageInputObj (parseOptDSInput) and back to an output (parseOptDSOutput).
// - AvroC: Avro C's own generic values over the same record schema: set the ten strings of
//   one record value and write it, per row; read each record and get its ten strings.
// - AvroCCells: Avro C as above, but from and to the same objects as the exchange: the
//   strings are taken from the input's CDictionaryObj cells, and every record read becomes a
//   CRowObj of ten CDictionaryObj cells in an output. Beside the bare AvroC figures, it tells
//   what the exchange's own layer costs apart from making and reading the objects.
//
// Each iteration handles all 100,000 rows; items per second are rows per second. After the
// runs the program prints the exchange's time over each Avro C baseline's (CPU time, the
// median when repetitions are asked for).

#include <avro.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "CAVROExchange.h"
#include "CAvroBridge.h"
#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "CRowObj.h"

namespace {

constexpr int kRows = 100000;
constexpr int kFields = 10;

struct Sample {
    std::vector<std::string> codes;
    std::vector<std::vector<std::string>> values;  // kRows x kFields
    ObjectArray<CRowObj> rows;                     // the same as row objects
    std::shared_ptr<CDataSourceMessageInputObj> input;
    Data wire;                          // the reply body as the server sends it
    std::shared_ptr<CDataObj> payload;  // the Avro row payload
};

// The reply of a data-source query: the output's envelope around a skipped string and the
// ObjectArray of rows, each row's envelope around an int32, a string and its cells.
void writeReply(CProtocolStream& stream, const ObjectArray<CRowObj>& rows) {
    uint32_t outputAt = CModelBaseObj::writeEnvelopeHead(stream);
    stream.writeString(std::string_view());
    stream.writeInt(static_cast<int32_t>(rows.size()));
    for (const auto& row : rows) {
        uint32_t rowAt = CModelBaseObj::writeEnvelopeHead(stream);
        stream.writeInt(0);
        stream.writeString(std::string_view());
        CDictionaryObj::writeObjs(stream, row->arRow());
        CModelBaseObj::patchEnvelope(stream, rowAt);
    }
    CModelBaseObj::patchEnvelope(stream, outputAt);
}

const Sample& sample() {
    static const Sample s = [] {
        // Keep freed memory in the heap, as a long-running process does: otherwise glibc
        // hands the pages of each iteration's million objects back to the kernel, and the
        // page faults of taking them again outweigh the work being measured.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        Sample s;
        for (int f = 0; f < kFields; ++f) s.codes.push_back("F" + std::to_string(f));
        ObjectArray<CDictionaryObj> inputRows;
        for (int r = 0; r < kRows; ++r) {
            std::vector<std::string> values;
            ObjectArray<CDictionaryObj> cells;
            for (int f = 0; f < kFields; ++f) {
                // 8 to 17 bytes; one field in ten carries Chinese characters.
                std::string value = f == 3 ? "门店" + std::to_string(r)
                                           : "v" + std::to_string(r * 31 + f * 7) + "-" +
                                                 std::string(static_cast<size_t>(f % 4), 'x');
                values.push_back(value);
                cells.push_back(CDictionaryObj::InitWithItemcode(s.codes[f], value));
            }
            s.values.push_back(std::move(values));
            s.rows.push_back(std::make_shared<CRowObj>(cells));
            auto rowItem = CDictionaryObj::InitWithItemcode("row", std::nullopt);
            rowItem->setArBackupfield(std::move(cells));
            inputRows.push_back(rowItem);
        }
        s.input = CDataSourceMessageInputObj::initWithArray();
        s.input->setSzDatasurceid("8B1A5C1E-0000-4000-8000-000000000001");
        s.input->setArBackupfield(std::move(inputRows));

        CProtocolStream stream;
        writeReply(stream, s.rows);
        s.wire = stream.data();
        s.payload = CAVROExchange().parseOptDSInput(s.input);
        return s;
    }();
    return s;
}

void setRows(benchmark::State& state, size_t bytes) {
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_WireEncode(benchmark::State& state) {
    const Sample& s = sample();
    size_t bytes = 0;
    for (auto _ : state) {
        CProtocolStream stream;
        writeReply(stream, s.rows);
        bytes = stream.length();
        benchmark::DoNotOptimize(stream.data().data());
    }
    setRows(state, bytes);
}

void BM_WireDecode(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        CProtocolStream stream(s.wire);
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        CDataSourceMessageOutputObj::readObj(stream, output);
        if (!output || output->arOutput()->size() != kRows) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(output.get());
    }
    setRows(state, s.wire.size());
}

void BM_ExchangeEncode(benchmark::State& state) {
    const Sample& s = sample();
    size_t bytes = 0;
    for (auto _ : state) {
        auto payload = CAVROExchange().parseOptDSInput(s.input);
        if (!payload) state.SkipWithError("no payload");
        bytes = payload->itemstream()->size();
        benchmark::DoNotOptimize(payload.get());
    }
    setRows(state, bytes);
}

void BM_ExchangeDecode(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        auto output = CAVROExchange().parseOptDSOutput(s.payload);
        if (!output || output->arOutput()->size() != kRows) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(output.get());
    }
    setRows(state, s.payload->itemstream()->size());
}

// Avro C alone: one schema, one generic record value, a memory writer or reader.
struct AvroC {
    avro_schema_t schema = nullptr;
    avro_value_iface_t* iface = nullptr;
    avro_value_t record{};
    AvroC() {
        const std::string text = *CAvroBridge::CreateJson(
            kFields, [](int32_t i) { return sample().codes[static_cast<size_t>(i)]; });
        avro_schema_from_json_length(text.data(), text.size(), &schema);
        iface = avro_generic_class_from_schema(schema);
        avro_generic_value_new(iface, &record);
    }
    ~AvroC() {
        avro_value_decref(&record);
        avro_value_iface_decref(iface);
        avro_schema_decref(schema);
    }
};

// The text of field f of a record read with the C library (whose size counts the NUL).
std::string_view fieldText(avro_value_t& record, int f) {
    avro_value_t field;
    avro_value_get_by_index(&record, static_cast<size_t>(f), &field, nullptr);
    const char* text = nullptr;
    size_t size = 0;
    avro_value_get_string(&field, &text, &size);
    return std::string_view(text ? text : "", size ? size - 1 : 0);
}

// Writes every row as a record with the C library alone, the text of field f of a row being
// textOf(row, f); the bytes written of the last round.
template <typename Rows, typename TextOf>
void writeRecordsWithAvroC(benchmark::State& state, const Rows& rows, TextOf textOf) {
    const Sample& s = sample();
    AvroC avro;
    // Room for all records, as a growable buffer would end up with.
    std::vector<char> buffer(s.payload->itemstream()->size() + 4096);
    size_t bytes = 0;
    for (auto _ : state) {
        avro_writer_t writer =
            avro_writer_memory(buffer.data(), static_cast<int64_t>(buffer.size()));
        for (const auto& row : rows) {
            for (int f = 0; f < kFields; ++f) {
                avro_value_t field;
                avro_value_get_by_index(&avro.record, static_cast<size_t>(f), &field, nullptr);
                const std::string& v = textOf(row, static_cast<size_t>(f));
                avro_value_set_string_len(&field, v.c_str(), v.size() + 1);
            }
            if (avro_value_write(writer, &avro.record) != 0) state.SkipWithError("write failed");
        }
        bytes = static_cast<size_t>(avro_writer_tell(writer));
        avro_writer_free(writer);
        benchmark::DoNotOptimize(buffer.data());
    }
    setRows(state, bytes);
}

void BM_AvroCEncode(benchmark::State& state) {
    writeRecordsWithAvroC(state, sample().values,
                          [](const auto& row, size_t f) -> const std::string& { return row[f]; });
}

void BM_AvroCDecode(benchmark::State& state) {
    const Sample& s = sample();
    AvroC avro;
    const Data& stream = *s.payload->itemstream();
    for (auto _ : state) {
        avro_reader_t reader = avro_reader_memory(reinterpret_cast<const char*>(stream.data()),
                                                  static_cast<int64_t>(stream.size()));
        int rows = 0;
        size_t total = 0;
        while (!avro_reader_is_eof(reader) && avro_value_read(reader, &avro.record) == 0) {
            for (int f = 0; f < kFields; ++f) total += fieldText(avro.record, f).size();
            ++rows;
        }
        avro_reader_free(reader);
        if (rows != kRows) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(total);
    }
    setRows(state, stream.size());
}

// The strings of the input's cells, as the exchange takes them.
void BM_AvroCCellsEncode(benchmark::State& state) {
    writeRecordsWithAvroC(state, *sample().input->arBackupfield(),
                          [](const auto& row, size_t f) -> const std::string& {
                              return *(*row->arBackupfield())[f]->szItemname();
                          });
}

// Every record as a row of cells named by the fields, in an output, as the exchange makes.
void BM_AvroCCellsDecode(benchmark::State& state) {
    const Sample& s = sample();
    AvroC avro;
    const Data& stream = *s.payload->itemstream();
    std::vector<std::string> names;
    for (int f = 0; f < kFields; ++f)
        names.emplace_back(avro_schema_record_field_name(avro.schema, f));
    for (auto _ : state) {
        avro_reader_t reader = avro_reader_memory(reinterpret_cast<const char*>(stream.data()),
                                                  static_cast<int64_t>(stream.size()));
        ObjectArray<CRowObj> rows;
        while (!avro_reader_is_eof(reader) && avro_value_read(reader, &avro.record) == 0) {
            ObjectArray<CDictionaryObj> cells;
            cells.reserve(kFields);
            for (int f = 0; f < kFields; ++f) {
                cells.push_back(std::make_shared<CDictionaryObj>(
                    names[static_cast<size_t>(f)], std::string(fieldText(avro.record, f))));
            }
            rows.push_back(std::make_shared<CRowObj>(std::move(cells)));
        }
        avro_reader_free(reader);
        auto output = std::make_shared<CDataSourceMessageOutputObj>();
        output->setArOutput(std::move(rows));
        if (output->arOutput()->size() != kRows) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(output.get());
    }
    setRows(state, stream.size());
}

// Keeps the CPU time of each run (the median's, when there are repetitions) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            m_cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
    void printRatio(const std::string& of, const std::string& to) const {
        auto a = m_cpu.find(of), b = m_cpu.find(to);
        if (a == m_cpu.end() || b == m_cpu.end() || b->second <= 0) return;
        std::printf("%s / %s = %.2f\n", of.c_str(), to.c_str(), a->second / b->second);
    }

private:
    std::map<std::string, double> m_cpu;
};

}  // namespace

BENCHMARK(BM_WireEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WireDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvroCEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvroCDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvroCCellsEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvroCCellsDecode)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio("BM_ExchangeEncode", "BM_AvroCEncode");
    reporter.printRatio("BM_ExchangeEncode", "BM_AvroCCellsEncode");
    reporter.printRatio("BM_ExchangeDecode", "BM_AvroCDecode");
    reporter.printRatio("BM_ExchangeDecode", "BM_AvroCCellsDecode");
    return 0;
}
