#pragma once
// Helpers of the data-object tests: wire round trips through hex text, the key names of an
// archived instance, and an independent plist reader (python3's plistlib).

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

#include "CProtocolStream.h"
#include "KeyedArchive.h"
#include "PropertyList.h"
#include "SequenceGuid.h"
#include "TestSupport.h"
#include "Value.h"

namespace dataobjtest {

inline CProtocolStream streamOf(std::string_view hex) {
    return CProtocolStream(hexBytes(hex));
}

// The hex of one object written with T::writeObj.
template <typename T>
std::string writtenHex(const std::shared_ptr<T>& object) {
    CProtocolStream stream;
    T::writeObj(stream, object);
    return toHex(stream.data());
}

// One object read with T::readObj from hex that must be consumed whole.
template <typename T>
std::shared_ptr<T> readWhole(std::string_view hex) {
    CProtocolStream stream = streamOf(hex);
    std::shared_ptr<T> object;
    T::readObj(stream, object);
    EXPECT_TRUE(stream.isEndPosition())
        << "stopped at " << stream.position() << " of " << stream.length();
    return object;
}

// Every proper prefix of a valid encoding is refused with RangeError (or reads as far as
// it can without failing); nothing else may escape. Answers how many prefixes were refused.
template <typename Read>
int refusedPrefixes(const Data& bytes, Read read) {
    int refused = 0;
    for (size_t n = 0; n < bytes.size(); ++n) {
        CProtocolStream stream(Data(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        try {
            read(stream);
        } catch (const RangeError&) {
            ++refused;
        }
    }
    return refused;
}

// Random garbage and random single-byte corruptions of a valid encoding: every read either
// succeeds or throws RangeError.
template <typename Read>
void survivesGarbage(const Data& valid, Read read, unsigned seed = 7) {
    std::mt19937 random(seed);
    for (int round = 0; round < 3000; ++round) {
        Data bytes = valid;
        if (round % 2 == 0) {
            bytes.resize(random() % 64);
            for (auto& b : bytes) b = static_cast<uint8_t>(random());
        } else if (!bytes.empty()) {
            for (int k = 0; k < 3; ++k)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        }
        CProtocolStream stream(bytes);
        try {
            read(stream);
        } catch (const RangeError&) {
        }
    }
}

// The archive as a plain plist: {"$top", "$objects", ...}.
inline Dictionary archivePlist(const Data& archive) {
    Value plist = PropertyList::parse(archive);
    return plist.dictionary() ? *plist.dictionary() : Dictionary();
}

// The keys of the first archived instance of a class, "$class" left out, in stored order.
inline std::vector<std::string> archivedKeys(const Data& archive, std::string_view className) {
    Dictionary plist = archivePlist(archive);
    const Array* objects = plist.get("$objects").array();
    if (!objects) return {};
    for (const Value& object : *objects) {
        const Dictionary* fields = object.dictionary();
        if (!fields || !fields->contains("$class")) continue;
        auto classIndex = static_cast<size_t>(fields->get("$class").integerValue());
        if (classIndex >= objects->size()) continue;
        const Dictionary* cls = (*objects)[classIndex].dictionary();
        if (!cls || cls->get("$classname") != Value(std::string(className))) continue;
        std::vector<std::string> keys;
        for (const auto& [key, value] : *fields)
            if (key != "$class") keys.push_back(key);
        return keys;
    }
    return {};
}

// The value stored under a key of the first archived instance of a class, with object
// references followed once (a UID of 0 is nil).
inline Value archivedField(const Data& archive, std::string_view className, const std::string& key,
                           bool followReference) {
    Dictionary plist = archivePlist(archive);
    const Array* objects = plist.get("$objects").array();
    if (!objects) return Value();
    for (const Value& object : *objects) {
        const Dictionary* fields = object.dictionary();
        if (!fields || !fields->contains("$class")) continue;
        auto classIndex = static_cast<size_t>(fields->get("$class").integerValue());
        const Dictionary* cls =
            classIndex < objects->size() ? (*objects)[classIndex].dictionary() : nullptr;
        if (!cls || cls->get("$classname") != Value(std::string(className))) continue;
        Value value = fields->get(key);
        if (!followReference) return value;
        auto uid = static_cast<size_t>(value.integerValue());
        if (uid == 0 || uid >= objects->size()) return Value();
        return (*objects)[uid];
    }
    return Value();
}

// Archives `root` to the file, then lets python3's plistlib print, for every archived
// instance of a class whose name starts with "C", its class name and its keys in the form
// "CName: key1 key2 ...", one line per instance in "$objects" order. Nothing when python3
// with plistlib cannot be run.
inline std::optional<std::string> plistlibKeys(const Value& root, const std::string& dir) {
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) return std::nullopt;
    const std::string path = dir + "/archive";
    if (!KeyedArchiver::archiveRootObject(root, path)) return std::string("archive not written");
    const std::string script = dir + "/keys.py";
    {
        std::ofstream out(script);
        out << "import plistlib, sys\n"
               "with open(sys.argv[1], 'rb') as f: p = plistlib.load(f)\n"
               "objs = p['$objects']\n"
               "for o in objs:\n"
               "    if isinstance(o, dict) and '$class' in o:\n"
               "        name = objs[o['$class'].data]['$classname']\n"
               "        if name.startswith('C'):\n"
               "            print(name + ': ' + ' '.join(k for k in o if k != '$class'))\n";
    }
    std::string command = "python3 '" + script + "' '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return output;
}

// Archive and read back.
template <typename T>
std::shared_ptr<T> archiveRoundTrip(const std::shared_ptr<T>& object) {
    Data archive = KeyedArchiver::archivedData(Value(object));
    EXPECT_FALSE(archive.empty());
    return KeyedUnarchiver::unarchiveObjectWithData(archive).template objectAs<T>();
}

}  // namespace dataobjtest
