#pragma once
// A small binary plist writer of the tests' own, independent of libplist: it lays out
// objects exactly as told, so tests can build well-formed files by hand and also files
// that no correct writer produces (cycles, shared subtrees, deep nesting, bad references).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Value.h"

class PlistBuilder {
public:
    size_t string(const std::string& s) { return add({Kind::String, s, 0, {}}); }
    size_t integer(int64_t i) { return add({Kind::Int, {}, i, {}}); }
    size_t uid(uint32_t u) { return add({Kind::Uid, {}, u, {}}); }
    size_t boolean(bool b) { return add({Kind::Bool, {}, b ? 1 : 0, {}}); }
    size_t real(double d) {
        Node n{Kind::Real, {}, 0, {}};
        n.real = d;
        return add(n);
    }
    size_t data(const Data& d) { return add({Kind::Data, std::string(d.begin(), d.end()), 0, {}}); }
    // Containers refer to objects by index; indexes may be given before they are added.
    size_t array(std::vector<size_t> refs) { return add({Kind::Array, {}, 0, std::move(refs)}); }
    // Keys first, then values, as the format stores them.
    size_t dict(const std::vector<size_t>& keys, const std::vector<size_t>& values) {
        std::vector<size_t> refs = keys;
        refs.insert(refs.end(), values.begin(), values.end());
        return add({Kind::Dict, {}, 0, std::move(refs)});
    }
    // Changes the references of a container already added.
    void setRefs(size_t index, std::vector<size_t> refs) { m_nodes[index].refs = std::move(refs); }

    size_t count() const { return m_nodes.size(); }

    Data build(size_t top) const {
        const unsigned refSize = m_nodes.size() < 256 ? 1 : 2;
        Data out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<uint64_t> offsets;
        for (const Node& n : m_nodes) {
            offsets.push_back(out.size());
            switch (n.kind) {
                case Kind::String:
                    marker(out, 0x50, n.text.size());
                    out.insert(out.end(), n.text.begin(), n.text.end());
                    break;
                case Kind::Data:
                    marker(out, 0x40, n.text.size());
                    out.insert(out.end(), n.text.begin(), n.text.end());
                    break;
                case Kind::Int:
                    out.push_back(0x13);
                    be(out, static_cast<uint64_t>(n.number), 8);
                    break;
                case Kind::Uid:
                    out.push_back(0x83);
                    be(out, static_cast<uint64_t>(n.number), 4);
                    break;
                case Kind::Bool:
                    out.push_back(n.number ? 0x09 : 0x08);
                    break;
                case Kind::Real: {
                    out.push_back(0x23);
                    uint64_t bits;
                    static_assert(sizeof bits == sizeof n.real);
                    __builtin_memcpy(&bits, &n.real, sizeof bits);
                    be(out, bits, 8);
                    break;
                }
                case Kind::Array:
                    marker(out, 0xA0, n.refs.size());
                    for (size_t r : n.refs) be(out, r, refSize);
                    break;
                case Kind::Dict:
                    marker(out, 0xD0, n.refs.size() / 2);
                    for (size_t r : n.refs) be(out, r, refSize);
                    break;
            }
        }
        uint64_t tableOffset = out.size();
        for (uint64_t o : offsets) be(out, o, 4);
        Data trailer(6, 0);
        trailer.push_back(4);  // offset size
        trailer.push_back(static_cast<uint8_t>(refSize));
        out.insert(out.end(), trailer.begin(), trailer.end());
        be(out, m_nodes.size(), 8);
        be(out, top, 8);
        be(out, tableOffset, 8);
        return out;
    }

private:
    enum class Kind { String, Int, Uid, Bool, Real, Data, Array, Dict };
    struct Node {
        Kind kind;
        std::string text;
        int64_t number;
        std::vector<size_t> refs;
        double real = 0;
    };

    size_t add(Node n) {
        m_nodes.push_back(std::move(n));
        return m_nodes.size() - 1;
    }

    static void be(Data& out, uint64_t v, unsigned size) {
        for (unsigned i = size; i-- > 0;) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    static void marker(Data& out, uint8_t type, size_t length) {
        if (length < 15) {
            out.push_back(static_cast<uint8_t>(type | length));
            return;
        }
        out.push_back(static_cast<uint8_t>(type | 0x0F));
        out.push_back(0x13);
        be(out, length, 8);
    }

    std::vector<Node> m_nodes;
};

// Whether python3 with plistlib can be run, the independent reader of the standard tests.
inline bool havePlistlib() {
    static const bool available = std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0;
    return available;
}

// Runs a python3 script (written to scriptPath) with one argument; its standard output, or
// nothing when it could not be run or failed.
inline std::optional<std::string> runPython(const std::string& script,
                                            const std::string& scriptPath,
                                            const std::string& argument) {
    {
        std::ofstream out(scriptPath);
        out << script;
    }
    std::string command = "python3 '" + scriptPath + "' '" + argument + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = ::pclose(pipe);
    if (status != 0) return std::nullopt;
    return output;
}
