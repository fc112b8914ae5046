#pragma once
// Sample wire values for the gateway fuzz targets' seeds, written by the stream's and the
// data objects' own writers. A class that the client only reads has no writer: its sample is
// an envelope around a body of zero bytes, which its reader takes as every field empty (a
// zero count followed by its marker byte, zero numbers), so the reader runs through all its
// fields.

#include <memory>
#include <optional>

#include "CModelBaseObj.h"
#include "CProtocolStream.h"

namespace wiresample {

inline constexpr uint32_t kZeroBodySize = 160;

// One envelope of class T.
template <typename T>
void object(CProtocolStream& stream) {
    if constexpr (requires(const std::shared_ptr<T>& item) { T::writeObj(stream, item); }) {
        T::writeObj(stream, std::make_shared<T>());
    } else {
        static const int zeroBody = 0;
        CModelBaseObj::writeObj(stream, &zeroBody, [](CProtocolStream& s, int) {
            for (uint32_t i = 0; i < kZeroBodySize; ++i) s.writeChar(0);
        });
    }
}

// A list of two envelopes of class T.
template <typename T>
void list(CProtocolStream& stream) {
    stream.writeInt(2);
    object<T>(stream);
    object<T>(stream);
}

}  // namespace wiresample
