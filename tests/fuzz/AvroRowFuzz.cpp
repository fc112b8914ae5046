// Data-source rows that arrive as Avro records (the optional data-source operation, circle
// and notify messages): both the schema text and the records come from the server. The
// input is the schema, a NUL byte and the records.

#include <string_view>

#include "CAVROExchange.h"
#include "FuzzTarget.h"

namespace {

std::shared_ptr<CDictionaryObj> cell(const char* code, std::optional<std::string> value) {
    return CDictionaryObj::InitWithItemcode(code, std::move(value));
}

// The payload our own conversion writes for rows of cells, as schema NUL records.
Data payloadOf(const std::vector<ObjectArray<CDictionaryObj>>& rows) {
    auto input = CDataSourceMessageInputObj::initWithArray();
    input->setSzDatasurceid("8B1A5C1E-0000-4000-8000-000000000001");
    if (rows.size() == 1) {
        input->setArInput(rows[0]);
    } else {
        ObjectArray<CDictionaryObj> items;
        for (const auto& row : rows) {
            auto item = CDictionaryObj::InitWithItemcode("row", std::nullopt);
            item->setArBackupfield(row);
            items.push_back(item);
        }
        input->setArBackupfield(items);
    }
    auto payload = CAVROExchange().parseOptDSInput(input);
    if (!payload) return {};
    const std::string& schema = payload->itemvalue().value_or("");
    Data bytes(schema.begin(), schema.end());
    bytes.push_back(0);
    const Data records = payload->itemstream().value_or(Data());
    bytes.insert(bytes.end(), records.begin(), records.end());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return 0;
    auto payload = CDataObj::initWithItemkey("schema", std::string(input.substr(0, nul)));
    payload->setItemstream(Data(data + nul + 1, data + size));
    std::shared_ptr<NSError> error;
    CAVROExchange().parseOptDSOutput(payload, &error);
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    return {{"single-row", payloadOf({{cell("A", "1"), cell("B", "销售")}})},
            {"multi-row", payloadOf({{cell("code", "x1"), cell("qty", "3")},
                                     {cell("code", "x2"), cell("qty", std::nullopt)},
                                     {cell("code", "")}})}};
}
