// Date texts from replies and forms, and the patterns that form definitions carry. The input
// is a pattern, a NUL byte and the text; without a NUL it is a text in the pattern of the
// wire's date cells. A date that reads formats again in its pattern.

#include <string_view>

#include "DateFormat.h"
#include "FuzzTarget.h"

namespace {

constexpr std::string_view kCellPattern = "yyyy-MM-dd HH:mm:ss";

Data seedOf(std::string_view pattern, std::string_view text) {
    Data bytes(pattern.begin(), pattern.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view pattern = kCellPattern, text = input;
    if (const size_t nul = input.find('\0'); nul != std::string_view::npos) {
        pattern = input.substr(0, nul);
        text = input.substr(nul + 1);
    }
    if (auto date = parseDate(text, pattern)) formatDate(*date, pattern);
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const Date when{1373000000.25};
    std::vector<FuzzSeed> seeds;
    const std::string_view patterns[] = {kCellPattern,         "yyyyMMdd",
                                         "hh:mm:ss a",         "yyyy-MM-dd'T'HH:mm:ss.SSS",
                                         "EEEE, MMMM d, yyyy", "yyyy年M月d日 HH:mm"};
    int index = 0;
    for (std::string_view pattern : patterns)
        seeds.push_back(
            {"pattern-" + std::to_string(++index), seedOf(pattern, formatDate(when, pattern))});
    const std::string cell = formatDate(when, kCellPattern);
    seeds.push_back({"cell", Data(cell.begin(), cell.end())});
    return seeds;
}
