#pragma once
// Helpers of the wire data object tests: the bytes one object writes, reading an object
// back from hex, the keys of an archived instance, and the independent reading of an
// archive with python3's plistlib.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "KeyedArchive.h"
#include "PropertyList.h"
#include "SequenceGuid.h"
#include "TestSupport.h"
#include "Value.h"

namespace wiretest {

// Golden wire bytes spelled out value by value, independently of the stream code: hex text
// of little-endian integers, strings and data with their int32 counts, GUIDs, envelopes.
class HexBody {
public:
    HexBody& raw(std::string_view hex) {
        Data bytes = hexBytes(hex);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    HexBody& i8(int value) {
        m_bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    HexBody& i32(int32_t value) { return le(static_cast<uint32_t>(value), 4); }
    HexBody& i64(int64_t value) { return le(static_cast<uint64_t>(value), 8); }
    // A date-time: milliseconds since 1970.
    HexBody& date(int64_t milliseconds) { return i64(milliseconds); }
    // Sixteen bytes first, first + 1, ...
    HexBody& guid(uint8_t first) {
        const auto bytes = sequenceBytes(first);
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A text: int32 byte count and the bytes; the empty text is int32 0 and 0x01.
    HexBody& str(std::string_view text) {
        if (text.empty()) return i32(0).i8(0x01);
        i32(static_cast<int32_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Data: int32 count and the bytes; empty data is int32 0 and 0x30.
    HexBody& data(const Data& bytes) {
        if (bytes.empty()) return i32(0).i8(0x30);
        i32(static_cast<int32_t>(bytes.size()));
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    HexBody& missingList() { return i32(0).i8(0x00); }
    HexBody& emptyList() { return i32(0).i8(0x01); }
    HexBody& missingObject() { return i8(0).i32(0); }
    // A present envelope around a body.
    HexBody& envelope(const HexBody& body) {
        i8(1).i32(1).i32(static_cast<int32_t>(body.m_bytes.size()));
        m_bytes.insert(m_bytes.end(), body.m_bytes.begin(), body.m_bytes.end());
        return *this;
    }

    const Data& bytes() const { return m_bytes; }
    std::string hex() const { return toHex(m_bytes); }
    // The hex of this body inside a present envelope.
    std::string enveloped() const { return HexBody().envelope(*this).hex(); }

private:
    HexBody& le(uint64_t value, int width) {
        for (int i = 0; i < width; ++i) m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    Data m_bytes;
};

// The body of a CDictionaryObj item as the protocol writes it (no back-up fields).
inline HexBody itemBody(std::string_view code, std::string_view name) {
    HexBody body;
    body.i32(0).str(code).str(name).i32(0).str("").str("").missingList();
    return body;
}

// The hex of what `write` appends to an empty stream.
template <typename Write>
std::string hexOf(Write&& write) {
    CProtocolStream stream;
    write(stream);
    return toHex(stream.data());
}

// The envelope of one object as hex.
template <typename T>
std::string envelopeHex(const std::shared_ptr<T>& object) {
    return hexOf([&](CProtocolStream& s) { T::writeObj(s, object); });
}

// Reads one envelope of T from hex; the whole input must be consumed.
template <typename T>
std::shared_ptr<T> readEnvelope(std::string_view hex) {
    CProtocolStream stream(hexBytes(hex));
    std::shared_ptr<T> object;
    T::readObj(stream, object);
    EXPECT_TRUE(stream.isEndPosition()) << "the reader stops at the end of the envelope";
    return object;
}

// Wraps body bytes (hex) in a present envelope with the right length.
inline std::string envelopeAround(std::string_view bodyHex) {
    Data body = hexBytes(bodyHex);
    CProtocolStream stream;
    uint32_t at = CModelBaseObj::writeEnvelopeHead(stream);
    stream.appendData(body);
    CModelBaseObj::patchEnvelope(stream, at);
    return toHex(stream.data());
}

// The keys of the root instance of an archive, in stored order, without "$class".
inline std::vector<std::string> rootKeys(const Data& archive) {
    std::vector<std::string> keys;
    Value plist = PropertyList::parse(archive);
    const Dictionary* top = plist.dictionary();
    if (!top) return keys;
    const Array* objects = top->get("$objects").array();
    const Dictionary* topRefs = top->get("$top").dictionary();
    if (!objects || !topRefs) return keys;
    int64_t uid = topRefs->get("root").integerValue();
    if (uid < 0 || static_cast<size_t>(uid) >= objects->size()) return keys;
    const Dictionary* root = (*objects)[static_cast<size_t>(uid)].dictionary();
    if (!root) return keys;
    for (const auto& [key, value] : *root)
        if (key != "$class") keys.push_back(key);
    return keys;
}

// Archives the object and reads it back as T (nil when it does not read as a T).
template <typename T>
std::shared_ptr<T> archiveRoundTrip(const std::shared_ptr<T>& object, Data* archive = nullptr) {
    Data bytes = KeyedArchiver::archivedData(Value(object));
    EXPECT_FALSE(bytes.empty());
    if (archive) *archive = bytes;
    return KeyedUnarchiver::unarchiveObjectWithData(bytes).objectAs<T>();
}

inline bool havePlistlib() {
    static const bool available = std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0;
    return available;
}

// For every archived class instance in the archive file: one line with the class name and
// its keys in stored order ("CDataObj itemkey,itemvalue,..."), as python3's plistlib reads
// them. Nothing when python3 fails.
inline std::optional<std::string> plistlibInstanceKeys(const std::string& archivePath,
                                                       const std::string& scriptPath) {
    {
        std::ofstream out(scriptPath);
        out << "import plistlib, sys\n"
               "with open(sys.argv[1], 'rb') as f: p = plistlib.load(f)\n"
               "assert p['$archiver'] == 'NSKeyedArchiver'\n"
               "objs = p['$objects']\n"
               "for o in objs:\n"
               "    if isinstance(o, dict) and '$class' in o:\n"
               "        name = objs[o['$class'].data]['$classname']\n"
               "        if name.startswith('NS'): continue\n"
               "        print(name, ','.join(k for k in o if k != '$class'))\n";
    }
    std::string command = "python3 '" + scriptPath + "' '" + archivePath + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return output;
}

// Every prefix of a well-formed envelope shorter than the whole is refused with RangeError
// (never a crash), and so is the whole envelope with its body length made larger than the
// bytes present.
template <typename T>
void expectTruncationsRefused(const Data& envelope) {
    for (size_t cut = 1; cut < envelope.size(); ++cut) {
        CProtocolStream stream(Data(envelope.begin(), envelope.begin() + cut));
        std::shared_ptr<T> object;
        EXPECT_THROW(T::readObj(stream, object), RangeError) << "cut at " << cut;
    }
    if (envelope.size() >= 9) {
        Data longer = envelope;
        longer[5] = 0xFF;
        longer[6] = 0xFF;
        CProtocolStream stream(longer);
        std::shared_ptr<T> object;
        EXPECT_THROW(T::readObj(stream, object), RangeError);
    }
}

// Every shortening of the body, inside an envelope whose length fits it, is refused with
// RangeError: each field's bytes are needed.
template <typename T>
void expectBodyCutsRefused(std::string_view bodyHex) {
    Data body = hexBytes(bodyHex);
    for (size_t cut = 0; cut < body.size(); ++cut) {
        CProtocolStream stream(hexBytes(envelopeAround(toHex(body.data(), cut))));
        std::shared_ptr<T> object;
        EXPECT_THROW(T::readObj(stream, object), RangeError) << "body cut at " << cut;
    }
}

// Random damage to a well-formed envelope: each reading either succeeds or throws
// RangeError, and never reads outside the bytes (the sanitizer builds check that).
template <typename T>
void expectGarbageSurvived(const Data& envelope, uint32_t seed = 1) {
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        Data bytes = envelope;
        int changes = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < changes && !bytes.empty(); ++i)
            bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        if (next() % 3 == 0 && !bytes.empty()) bytes.resize(next() % bytes.size());
        CProtocolStream stream(bytes);
        std::shared_ptr<T> object;
        try {
            T::readObj(stream, object);
        } catch (const RangeError&) {
        }
    }
}

}  // namespace wiretest
