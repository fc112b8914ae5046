#pragma once
// Helpers of the wire data object tests: golden bytes spelled value by value, the bytes one
// object writes, reading an object back from hex, the clean refusal of cut and damaged
// encodings, the keys of an archived instance, and the independent reading of an archive
// with python3's plistlib.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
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
    // The sixteen bytes of a GUID.
    HexBody& guid(const _GUID& guid) {
        uint8_t bytes[16];
        guidToBytes(guid, bytes);
        m_bytes.insert(m_bytes.end(), bytes, bytes + 16);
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

// Objects whose envelopes understate their bodies so that the elements of their lists
// overlap. Level k is an envelope whose length covers only `fields` (the fields before a
// class's list of objects of its own kind) and the count 2 of that list, and level k - 1
// follows it. The list's first element is level k - 1; moved back to that element's short
// end, the second element starts at level k - 2. Reading level k thus reads levels k - 1
// and k - 2 whole: the work grows like the Fibonacci numbers while the bytes grow by a
// fixed step. Level 0 is a plain object with an empty list, followed by a missing object
// (the second element of level 1).
struct OverlappingEnvelopes {
    Data bytes;
    // The bytes that a reader without a bound passes over to read the outermost object.
    uint64_t readCost = 0;
};

inline OverlappingEnvelopes overlappingEnvelopes(const HexBody& fields, int levels) {
    const Data& fieldBytes = fields.bytes();
    HexBody plain = fields;
    plain.emptyList();
    OverlappingEnvelopes chain{HexBody().envelope(plain).missingObject().bytes(), 0};
    // What reading level k - 2 and level k - 1 cost; "level -1" is the missing object.
    uint64_t beforeLast = HexBody().missingObject().bytes().size();
    uint64_t last = chain.bytes.size() - beforeLast;
    for (int level = 1; level <= levels; ++level) {
        HexBody head;
        head.i8(1).i32(1).i32(static_cast<int32_t>(fieldBytes.size() + 4));
        Data bytes = head.bytes();
        bytes.insert(bytes.end(), fieldBytes.begin(), fieldBytes.end());
        const Data count = HexBody().i32(2).bytes();
        bytes.insert(bytes.end(), count.begin(), count.end());
        bytes.insert(bytes.end(), chain.bytes.begin(), chain.bytes.end());
        const uint64_t cost = head.bytes().size() + fieldBytes.size() + 4 + last + beforeLast;
        beforeLast = last;
        last = cost;
        chain.bytes = std::move(bytes);
    }
    chain.readCost = last;
    return chain;
}

inline CProtocolStream streamOf(std::string_view hex) {
    return CProtocolStream(hexBytes(hex));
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
    CProtocolStream stream = streamOf(hex);
    std::shared_ptr<T> object;
    T::readObj(stream, object);
    EXPECT_TRUE(stream.isEndPosition()) << "the reader stops at " << stream.position() << " of "
                                        << stream.length() << ", not at the end of the envelope";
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

// One object of T read from the stream with T::readObj, for the refusal checks below.
template <typename T>
void readOneObj(CProtocolStream& stream) {
    std::shared_ptr<T> object;
    T::readObj(stream, object);
}

// Every proper prefix of a valid encoding, the empty one included, is refused with
// RangeError.
template <typename Read>
void expectPrefixesRefused(const Data& bytes, Read read) {
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CProtocolStream stream(Data(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        EXPECT_THROW(read(stream), RangeError) << "cut at " << cut;
    }
}

// Random damage to a valid encoding (random bytes, a few bytes changed, bytes changed and
// the rest cut off): each reading either succeeds or throws RangeError, and never reads
// outside the bytes (the sanitizer builds check that).
template <typename Read>
void expectGarbageSurvived(const Data& valid, Read read, uint32_t seed = 7) {
    std::mt19937 random(seed);
    for (int round = 0; round < 3000; ++round) {
        Data bytes = valid;
        if (round % 3 == 0 || bytes.empty()) {
            bytes.resize(random() % 64);
            for (auto& b : bytes) b = static_cast<uint8_t>(random());
        } else {
            const auto changes = 1 + random() % 4;
            for (uint32_t i = 0; i < changes; ++i)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            if (round % 3 == 2) bytes.resize(random() % bytes.size());
        }
        CProtocolStream stream(bytes);
        try {
            read(stream);
        } catch (const RangeError&) {
        }
    }
}

// A valid encoding fails cleanly when cut short or damaged.
template <typename Read>
void expectCleanFailures(const Data& valid, Read read) {
    expectPrefixesRefused(valid, read);
    expectGarbageSurvived(valid, read);
}
template <typename T>
void expectCleanFailures(std::string_view validHex) {
    expectCleanFailures(hexBytes(validHex), readOneObj<T>);
}

// Every prefix of a well-formed envelope shorter than the whole is refused with RangeError
// (never a crash), and so is the whole envelope with its body length made larger than the
// bytes present.
template <typename T>
void expectTruncationsRefused(const Data& envelope) {
    expectPrefixesRefused(envelope, readOneObj<T>);
    if (envelope.size() >= 9) {
        Data longer = envelope;
        longer[5] = 0xFF;
        longer[6] = 0xFF;
        CProtocolStream stream(longer);
        EXPECT_THROW(readOneObj<T>(stream), RangeError);
    }
}

// Every shortening of the body, inside an envelope whose length fits it, is refused with
// RangeError: each field's bytes are needed.
template <typename T>
void expectBodyCutsRefused(std::string_view bodyHex) {
    Data body = hexBytes(bodyHex);
    for (size_t cut = 0; cut < body.size(); ++cut) {
        CProtocolStream stream = streamOf(envelopeAround(toHex(body.data(), cut)));
        EXPECT_THROW(readOneObj<T>(stream), RangeError) << "body cut at " << cut;
    }
}

// Random damage to a well-formed envelope of T.
template <typename T>
void expectGarbageSurvived(const Data& envelope, uint32_t seed = 1) {
    expectGarbageSurvived(envelope, readOneObj<T>, seed);
}

// Archives the object and reads it back as T (nil when it does not read as a T).
template <typename T>
std::shared_ptr<T> archiveRoundTrip(const std::shared_ptr<T>& object, Data* archive = nullptr) {
    Data bytes = KeyedArchiver::archivedData(Value(object));
    EXPECT_FALSE(bytes.empty());
    if (archive) *archive = bytes;
    return KeyedUnarchiver::unarchiveObjectWithData(bytes).template objectAs<T>();
}

// The archive as a plain plist: {"$top", "$objects", ...}.
inline Dictionary archivePlist(const Data& archive) {
    Value plist = PropertyList::parse(archive);
    return plist.dictionary() ? *plist.dictionary() : Dictionary();
}

// The fields of the first archived instance of a class in "$objects" (nil when none).
inline const Dictionary* archivedInstance(const Array& objects, std::string_view className) {
    for (const Value& object : objects) {
        const Dictionary* fields = object.dictionary();
        if (!fields || !fields->contains("$class")) continue;
        auto classIndex = static_cast<size_t>(fields->get("$class").integerValue());
        const Dictionary* cls =
            classIndex < objects.size() ? objects[classIndex].dictionary() : nullptr;
        if (cls && cls->get("$classname") == Value(std::string(className))) return fields;
    }
    return nullptr;
}

// The keys of an archived instance, "$class" left out, in stored order.
inline std::vector<std::string> keysOf(const Dictionary& fields) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : fields)
        if (key != "$class") keys.push_back(key);
    return keys;
}

// The keys of the first archived instance of a class, in stored order.
inline std::vector<std::string> archivedKeys(const Data& archive, std::string_view className) {
    Dictionary plist = archivePlist(archive);
    const Array* objects = plist.get("$objects").array();
    const Dictionary* fields = objects ? archivedInstance(*objects, className) : nullptr;
    return fields ? keysOf(*fields) : std::vector<std::string>{};
}

// The keys of the root instance of an archive, in stored order.
inline std::vector<std::string> rootKeys(const Data& archive) {
    Dictionary plist = archivePlist(archive);
    const Array* objects = plist.get("$objects").array();
    const Dictionary* topRefs = plist.get("$top").dictionary();
    if (!objects || !topRefs) return {};
    int64_t uid = topRefs->get("root").integerValue();
    if (uid < 0 || static_cast<size_t>(uid) >= objects->size()) return {};
    const Dictionary* root = (*objects)[static_cast<size_t>(uid)].dictionary();
    return root ? keysOf(*root) : std::vector<std::string>{};
}

// The value stored under a key of the first archived instance of a class, with object
// references followed once (a UID of 0 is nil).
inline Value archivedField(const Data& archive, std::string_view className, const std::string& key,
                           bool followReference) {
    Dictionary plist = archivePlist(archive);
    const Array* objects = plist.get("$objects").array();
    const Dictionary* fields = objects ? archivedInstance(*objects, className) : nullptr;
    if (!fields) return Value();
    Value value = fields->get(key);
    if (!followReference) return value;
    auto uid = static_cast<size_t>(value.integerValue());
    if (uid == 0 || uid >= objects->size()) return Value();
    return (*objects)[uid];
}

inline bool havePlistlib() {
    static const bool available = std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0;
    return available;
}

// For every archived instance of one of our classes (not the archiver's own "NS" classes)
// in the archive file: a line "CName: key1 key2 ...", its keys in stored order, in
// "$objects" order, as python3's plistlib reads them. Nothing when python3 with plistlib
// cannot be run; a text saying so when python3 could not read the archive.
inline std::optional<std::string> plistlibKeysOfFile(const std::string& archivePath,
                                                     const std::string& scratchDir) {
    if (!havePlistlib()) return std::nullopt;
    const std::string script = scratchDir + "/keys.py";
    {
        std::ofstream out(script);
        out << "import plistlib, sys\n"
               "with open(sys.argv[1], 'rb') as f: p = plistlib.load(f)\n"
               "assert p['$archiver'] == 'NSKeyedArchiver'\n"
               "objs = p['$objects']\n"
               "for o in objs:\n"
               "    if isinstance(o, dict) and '$class' in o:\n"
               "        name = objs[o['$class'].data]['$classname']\n"
               "        if name.startswith('NS'): continue\n"
               "        print(name + ': ' + ' '.join(k for k in o if k != '$class'))\n";
    }
    std::string command = "python3 '" + script + "' '" + archivePath + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::string("python3 could not be started");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    if (::pclose(pipe) != 0) return "python3 could not read the archive: " + output;
    return output;
}

// The same for `root` archived to a file in the directory.
inline std::optional<std::string> plistlibKeys(const Value& root, const std::string& dir) {
    if (!havePlistlib()) return std::nullopt;
    const std::string path = dir + "/archive";
    if (!KeyedArchiver::archiveRootObject(root, path)) {
        ADD_FAILURE() << "the archive was not written";
        return std::string("archive not written");
    }
    return plistlibKeysOfFile(path, dir);
}

}  // namespace wiretest
