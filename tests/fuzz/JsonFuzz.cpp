// JSON texts from servers and files: whatever reads is written back in both styles and reads
// back as the same value.

#include "FuzzTarget.h"
#include "Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<NSError> error;
    auto value = parseJSON(fuzzData(data, size), &error);
    if (!value) {
        if (!error) fuzzFault("refused JSON without an error");
        return 0;
    }
    if (!textsAreUTF8(*value)) fuzzFault("read a text that is not UTF-8");
    // Everything that reads can be written, and reads back as the same value.
    for (JSONStyle style : {JSONStyle::Compact, JSONStyle::Pretty}) {
        auto text = writeJSON(*value, style);
        if (!text) fuzzFault("read JSON does not write");
        if (parseJSON(*text) != value) fuzzFault("written JSON reads back as another value");
    }
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    Dictionary form{{"formid", "8B1A5C1E-0000-4000-8000-000000000001"},
                    {"fields", Array{Dictionary{{"code", "A"}, {"value", 42}},
                                     Dictionary{{"code", "B"}, {"value", 2.5}}}},
                    {"active", true},
                    {"note", Value()},
                    {"title", "销售 \"quoted\"\n\\ tab\t"}};
    const Value values[] = {Value(form), Value(Array{1, -2, 9007199254740993LL, 1e300, "x"}),
                            Value("top-level text")};
    std::vector<FuzzSeed> seeds;
    int index = 0;
    for (const Value& value : values) {
        ++index;
        for (JSONStyle style : {JSONStyle::Compact, JSONStyle::Pretty}) {
            auto text = writeJSON(value, style);
            if (!text) continue;
            seeds.push_back(
                {(style == JSONStyle::Compact ? "compact-" : "pretty-") + std::to_string(index),
                 Data(text->begin(), text->end())});
        }
    }
    return seeds;
}
