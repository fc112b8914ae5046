#pragma once
// A fuzz target: one decoder of input from outside fed arbitrary bytes, the way a hostile
// server or a damaged file would feed it.
//
// Each target source defines the libFuzzer entry point and fuzzSeeds(), the inputs its
// family's own encoders make. The same source builds two programs (tests/fuzz/CMakeLists.txt):
// the fuzzer itself (OBRIN_FUZZ=ON with clang) and, in every build, a replay program that
// feeds the checked-in corpus through the entry point under the build's sanitizers and
// writes the seeds with --write-seeds.
//
// A target answers 0 for every input. What the decoder's boundary promises (a clear
// refusal, never a crash) is checked by the decoder returning at all; properties beyond
// that call fuzzFault, which aborts so that the fuzzer records the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Encoding.h"
#include "Value.h"

struct FuzzSeed {
    std::string name;
    Data bytes;
};

// The seeds of this target's corpus, made by the project's encoders.
std::vector<FuzzSeed> fuzzSeeds();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

[[noreturn]] inline void fuzzFault(const char* what) {
    std::fprintf(stderr, "fuzz fault: %s\n", what);
    std::abort();
}

inline Data fuzzData(const uint8_t* data, size_t size) {
    return size ? Data(data, data + size) : Data();
}

// Every text in a value, keys included, is UTF-8, as the whole system takes texts to be.
inline bool textsAreUTF8(const Value& value) {
    if (const std::string* text = value.string()) return isValidUTF8(*text);
    if (const Array* array = value.array()) {
        for (const Value& item : *array)
            if (!textsAreUTF8(item)) return false;
    }
    if (const Dictionary* dictionary = value.dictionary()) {
        for (const auto& [key, item] : *dictionary)
            if (!isValidUTF8(key) || !textsAreUTF8(item)) return false;
    }
    return true;
}
