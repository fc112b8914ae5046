// Texts in UTF-8 or GB18030 from replies and files: every decoded text is well-formed UTF-8
// and encodes back without failing.

#include "Encoding.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Validity is measured on the raw bytes before any decoding, so it can be compared with the
    // UTF-8 decoder at the end.
    const bool valid = isValidUTF8(bytes);
    for (TextEncoding encoding : {TextEncoding::UTF8, TextEncoding::GB18030}) {
        // Both decoders are tried for each encoding. A failed decode (nullopt) is allowed, but any
        // text that comes back must be UTF-8 and must encode back.
        for (auto text : {decodeText(data, size, encoding), decodeCString(data, size, encoding)}) {
            if (!text) continue;
            if (!isValidUTF8(*text)) fuzzFault("decoded text is not UTF-8");
            if (!encodeText(*text, encoding)) fuzzFault("decoded text does not encode back");
        }
    }
    // The UTF-8 decoder must succeed exactly when isValidUTF8 accepts the same bytes, in both
    // directions.
    if (valid != decodeText(data, size, TextEncoding::UTF8).has_value())
        fuzzFault("UTF-8 check and decoder disagree");
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    const std::string samples[] = {"plain ascii", "销售日报 2013年7月5日", "混合 text ¥ €",
                                   std::string("nul\0inside", 10)};
    int index = 0;
    for (const std::string& sample : samples) {
        ++index;
        for (TextEncoding encoding : {TextEncoding::UTF8, TextEncoding::GB18030}) {
            auto bytes = encodeText(sample, encoding);
            // A sample that an encoding cannot represent is skipped rather than seeded.
            if (!bytes) continue;
            seeds.push_back(
                {(encoding == TextEncoding::UTF8 ? "utf8-" : "gb18030-") + std::to_string(index),
                 Data(bytes->begin(), bytes->end())});
        }
    }
    return seeds;
}
