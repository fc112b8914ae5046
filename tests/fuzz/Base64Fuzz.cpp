// Base64 text from outside (attachments, keys in replies): the input as text to decode, and
// as bytes that must come back unchanged from their own encoding.

#include <string_view>

#include "Base64.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto decoded = base64Decode(text)) base64Encode(*decoded);
    const Data bytes = fuzzData(data, size);
    if (base64Decode(base64Encode(bytes)) != bytes) fuzzFault("bytes changed by Base64");
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const auto seed = [](std::string name, std::string_view bytes) {
        const std::string text = base64Encode(bytes);
        return FuzzSeed{std::move(name), Data(text.begin(), text.end())};
    };
    return {seed("empty", ""),
            seed("one-pad", "ab"),
            seed("two-pad", "a"),
            seed("no-pad", "abc"),
            seed("binary", std::string_view("\x00\xff\x10\x80", 4)),
            seed("text", "Field sales report 2013-07-05\n")};
}
