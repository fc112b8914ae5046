/*
 * Bridges Value trees and libplist nodes, and checks raw bytes before libplist parses them.
 * parseBytes sends input beginning "bplist" through BinaryCheck and all other input through
 * xmlDepthOK, and calls the parser only when the check passes. toValue and toNode convert
 * recursively under the kMaxDepth cap, and any part that cannot convert refuses the whole tree.
 * toXML and toBinary copy libplist's output buffers into Data and release them. newDate and dateOf
 * move dates between a Value date's seconds and the plist form, shifted by kReferenceDateOffset.
 */
#include "PlistInternal.h"

#include "Encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace plistinternal {

namespace {

// --- Checking binary plists -------------------------------------------------------------
//
// Layout: "bplist00", the objects, a table of object offsets, and a 32-byte trailer naming
// the sizes of offsets and object references, the object count, the top object and where
// the offset table starts. The check walks every object reachable from the top, confirms
// that each lies inside the object area with all its bytes, that every reference names an
// object, that dictionary keys are strings, and that nesting, cycles and total expansion
// stay within bounds.

class BinaryCheck {
public:
    // Keeps the pointer without copying; the bytes must stay valid while run reads them.
    BinaryCheck(const uint8_t* bytes, size_t length) : m_b(bytes), m_n(length) {}

    bool run() {
        // The smallest acceptable input is 41 bytes: the 8-byte header, at least one object byte
        // and the 32-byte trailer.
        if (m_n < 8 + 1 + 32 || std::memcmp(m_b, "bplist00", 8) != 0) return false;
        // Trailer fields: byte 6 is the offset width, byte 7 the reference width; bytes 8-15,
        // 16-23 and 24-31 hold the object count, the top object and the table start, each
        // big-endian.
        const uint8_t* trailer = m_b + m_n - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = readBE(trailer + 8, 8);
        uint64_t top = readBE(trailer + 16, 8);
        m_table = readBE(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8) return false;
        uint64_t trailerStart = m_n - 32;
        // The table must begin after the header and at least one object byte, and before the
        // trailer.
        if (m_count == 0 || top >= m_count || m_table < 9 || m_table >= trailerStart) return false;
        // The table must hold m_count entries before the trailer. The test divides instead of
        // multiplying so a huge count cannot overflow: a 10-byte gap with 2-byte offsets allows at
        // most 5 objects.
        if (m_count > (trailerStart - m_table) / m_offsetSize) return false;
        return walk(top);
    }

private:
    struct Object {
        uint8_t type = 0;
        std::vector<uint64_t> refs;  // children; for a dictionary, keys then values
        uint64_t keyCount = 0;
        uint64_t payload = 0;  // texts: where the characters start, and how many
        uint64_t length = 0;
    };

    static uint64_t readBE(const uint8_t* p, unsigned size) {
        uint64_t v = 0;
        for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
        return v;
    }

    // Reads object `index`; false when it does not fit or is of an unknown kind.
    bool readObject(uint64_t index, Object& out) {
        // In bounds for every index below m_count by the table-size test in run; objects must then
        // lie between the header and the table.
        uint64_t offset = readBE(m_b + m_table + index * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= m_table) return false;
        const uint64_t limit = m_table;
        uint64_t pos = offset + 1;
        uint8_t marker = m_b[offset];
        // The high nibble of the marker is the kind, the low nibble a size or a short length.
        uint8_t type = marker >> 4, info = marker & 0x0F;
        out.type = type;
        out.refs.clear();
        out.keyCount = 0;

        // A low nibble of 0xF means the length follows as an integer object, marker 0x1n, of 1, 2,
        // 4 or 8 bytes. For example, 0x5F 0x11 0x01 0x2C gives an ASCII string of length 300.
        auto lengthField = [&](uint64_t& length) {
            if (info != 0x0F) {
                length = info;
                return true;
            }
            if (pos >= limit) return false;
            uint8_t m = m_b[pos];
            if ((m >> 4) != 0x1 || (m & 0x0F) > 3) return false;
            unsigned size = 1u << (m & 0x0F);
            // Written as a subtraction so it cannot overflow; the test above keeps pos below
            // limit.
            if (limit - pos - 1 < size) return false;
            length = readBE(m_b + pos + 1, size);
            pos += 1 + size;
            return true;
        };
        // True when count items of `unit` bytes fit between pos and the table. Dividing keeps huge
        // counts from overflowing, and pos never passes limit because offset is below m_table.
        auto fits = [&](uint64_t count, uint64_t unit) { return count <= (limit - pos) / unit; };

        switch (type) {
            case 0x0:
                return info == 0x8 || info == 0x9;  // false, true
            case 0x1:
                // Integers of 1, 2, 4, 8 or 16 bytes.
                return info <= 4 && fits(1u << info, 1);
            case 0x2:
                // Reals of 4 or 8 bytes.
                return (info == 2 || info == 3) && fits(1u << info, 1);
            case 0x3:
                // A date is always marker 0x33 followed by an 8-byte double.
                return info == 3 && fits(8, 1);
            case 0x4:
            case 0x5:
            case 0x6: {
                uint64_t length;
                // Data (0x4) and ASCII strings (0x5) take one byte per unit, UTF-16 strings (0x6)
                // two.
                if (!lengthField(length) || !fits(length, type == 0x6 ? 2 : 1)) return false;
                out.payload = pos;
                out.length = length;
                return true;
            }
            case 0x8:
                // UIDs of 1 to 8 bytes.
                return info <= 7 && fits(info + 1u, 1);
            case 0xA:
            // An array lists `length` references; a dictionary lists `length` key references
            // followed by `length` value references.
            case 0xD: {
                uint64_t length;
                if (!lengthField(length)) return false;
                uint64_t refs = length;
                if (type == 0xD) {
                    if (length > std::numeric_limits<uint64_t>::max() / 2) return false;
                    refs = length * 2;
                    out.keyCount = length;
                }
                if (!fits(refs, m_refSize)) return false;
                out.refs.reserve(refs);
                for (uint64_t i = 0; i < refs; ++i) {
                    uint64_t ref = readBE(m_b + pos + i * m_refSize, m_refSize);
                    // Every reference must name a table entry, so walk can index its per-object
                    // vectors by it.
                    if (ref >= m_count) return false;
                    out.refs.push_back(ref);
                }
                return true;
            }
            default:
                return false;  // null, fill, sets and unknown markers are refused
        }
    }

    // Dictionary keys: texts without NUL characters (libplist asserts on those).
    bool isKeyObject(uint64_t index) {
        Object o;
        if (!readObject(index, o) || (o.type != 0x5 && o.type != 0x6)) return false;
        const uint8_t* p = m_b + o.payload;
        if (o.type == 0x5) return std::memchr(p, 0, o.length) == nullptr;
        // A UTF-16 NUL is a code unit whose two bytes are both zero.
        for (uint64_t i = 0; i < o.length; ++i)
            if (p[2 * i] == 0 && p[2 * i + 1] == 0) return false;
        return true;
    }

    // Depth-first walk from the top object without recursion.
    bool walk(uint64_t top) {
        enum : uint8_t { Unseen, Open, Done };
        std::vector<uint8_t> state(m_count, Unseen);
        std::vector<uint64_t> expanded(m_count, 0);
        struct Frame {
            uint64_t index;
            Object object;
            size_t next = 0;
            uint64_t total = 1;
        };
        std::vector<Frame> stack;

        auto enter = [&](uint64_t index) -> int {  // -1 bad, 0 leaf done, 1 pushed
            // A container starts its total at 1 for itself.
            Frame frame{index, {}, 0, 1};
            if (!readObject(index, frame.object)) return -1;
            // Leaves are finished at once and count as one node.
            if (frame.object.type != 0xA && frame.object.type != 0xD) {
                state[index] = Done;
                expanded[index] = 1;
                return 0;
            }
            // Keys are checked when their dictionary is entered; a key object reused elsewhere is
            // still walked as an ordinary child.
            for (uint64_t k = 0; k < frame.object.keyCount; ++k)
                if (!isKeyObject(frame.object.refs[k])) return -1;
            // The stack holds the open containers above this one, so the top container enters at
            // size 0 and the depth is refused at kMaxDepth.
            if (stack.size() >= static_cast<size_t>(kMaxDepth)) return -1;
            state[index] = Open;
            stack.push_back(std::move(frame));
            return 1;
        };

        if (enter(top) < 0) return false;
        // A top object that is a leaf needs no walk.
        if (stack.empty()) return true;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.object.refs.size()) {
                uint64_t child = frame.object.refs[frame.next++];
                if (state[child] == Open) return false;  // a cycle
                if (state[child] == Unseen) {
                    int r = enter(child);
                    if (r < 0) return false;
                    if (r > 0) continue;
                }
                // Reached for a leaf or for a child already Done: its stored total is added to the
                // open parent, not walked again.
                Frame& parent = stack.back();
                parent.total += expanded[child];
                if (parent.total > kMaxExpandedNodes) return false;
                continue;
            }
            // Copied out before pop_back, since frame refers into the vector being shrunk.
            uint64_t index = frame.index, total = frame.total;
            state[index] = Done;
            expanded[index] = total;
            stack.pop_back();
            if (!stack.empty()) {
                stack.back().total += total;
                if (stack.back().total > kMaxExpandedNodes) return false;
            }
        }
        return true;
    }

    const uint8_t* m_b;
    size_t m_n;
    unsigned m_offsetSize = 0, m_refSize = 0;
    uint64_t m_count = 0, m_table = 0;
};

// --- Checking XML plists ----------------------------------------------------------------
//
// Counts element nesting over the tags, skipping comments, CDATA sections, processing
// instructions and declarations. Unterminated markup is refused.

bool xmlDepthOK(const uint8_t* bytes, size_t length) {
    const char* p = reinterpret_cast<const char*>(bytes);
    const char* end = p + length;
    // Returns the position just past the first occurrence of token at or after from, or null when
    // it never appears.
    auto skipPast = [&](const char* from, const char* token) -> const char* {
        size_t tl = std::strlen(token);
        for (const char* q = from; q + tl <= end; ++q)
            if (std::memcmp(q, token, tl) == 0) return q + tl;
        return nullptr;
    };
    auto startsWith = [&](const char* q, const char* token) {
        size_t tl = std::strlen(token);
        return static_cast<size_t>(end - q) >= tl && std::memcmp(q, token, tl) == 0;
    };
    int depth = 0;
    const char* q = p;
    while (q < end) {
        const char* lt =
            static_cast<const char*>(std::memchr(q, '<', static_cast<size_t>(end - q)));
        // With no further '<', the rest is character data.
        if (!lt) break;
        const char* next;
        // Comments, CDATA, processing instructions and declarations are skipped whole and never
        // change the depth.
        if (startsWith(lt, "<!--")) {
            next = skipPast(lt + 4, "-->");
        } else if (startsWith(lt, "<![CDATA[")) {
            next = skipPast(lt + 9, "]]>");
        } else if (startsWith(lt, "<?")) {
            next = skipPast(lt + 2, "?>");
        } else if (startsWith(lt, "<!")) {
            next = skipPast(lt + 2, ">");
        } else {
            next = skipPast(lt + 1, ">");
            if (next) {
                if (lt + 1 < end && lt[1] == '/') {
                    --depth;
                } else if (next - 2 > lt && next[-2] != '/') {
                    if (++depth > kMaxDepth + 2) return false;  // + <plist> and its child
                }
            }
        }
        // Any markup without its terminator refuses the input.
        if (!next) return false;
        q = next;
    }
    return true;
}

// Copies libplist's output buffer; a null buffer gives empty Data. The caller still frees the
// source.
Data copyOut(char* bytes, uint32_t length) {
    Data out;
    if (bytes)
        out.assign(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
    return out;
}

// Returns nullopt past kMaxDepth or for node kinds that have no Value form, and a nullopt child
// refuses its whole container.
std::optional<Value> toValueAt(plist_t node, int depth) {
    if (!node || depth > kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // The 64 bits are kept as an int64, so 0xFFFFFFFFFFFFFFFF reads back as -1, the same
            // pattern toNodeAt writes for -1.
            return Value(static_cast<int64_t>(u));
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            // A null string pointer gives an empty text.
            std::string text(s ? s : "", s ? length : 0);
            // A text that is not UTF-8 (bytes past ASCII in an ASCII text, a lone surrogate,
            // a broken XML document) makes the whole plist unreadable: every string of the
            // system is UTF-8.
            if (!isValidUTF8(text)) return std::nullopt;
            return Value(std::move(text));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* d = plist_get_data_ptr(node, &length);
            const uint8_t* b = reinterpret_cast<const uint8_t*>(d);
            return Value(d ? Data(b, b + length) : Data());
        }
        case PLIST_DATE:
            return Value(dateOf(node));
        case PLIST_ARRAY: {
            Array out;
            uint32_t n = plist_array_get_size(node);
            out.reserve(n);
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            for (uint32_t i = 0; i < n; ++i) {
                plist_t item = nullptr;
                plist_array_next_item(node, it, &item);
                auto v = toValueAt(item, depth + 1);
                if (!v) {
                    // The iterator is freed on both the failure and the normal exit.
                    std::free(it);
                    return std::nullopt;
                }
                out.push_back(std::move(*v));
            }
            std::free(it);
            return Value(std::move(out));
        }
        case PLIST_DICT: {
            Dictionary out;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                // A null item marks the end; any key handed back with it is freed too.
                if (!item) {
                    std::free(key);
                    break;
                }
                auto v = toValueAt(item, depth + 1);
                // A failing child, a missing key or a non-UTF-8 key refuses the whole dictionary.
                if (!v || !key || !isValidUTF8(key)) {
                    std::free(key);
                    std::free(it);
                    return std::nullopt;
                }
                out.set(key, std::move(*v));
                std::free(key);
            }
            std::free(it);
            return Value(std::move(out));
        }
        default:
            return std::nullopt;
    }
}

// Returns null past kMaxDepth or for types without a plist form. A container that fails is freed
// with the items it already holds, so the caller owns either a whole tree or nothing.
plist_t toNodeAt(const Value& value, int depth) {
    if (depth > kMaxDepth) return nullptr;
    switch (value.type()) {
        case Value::Type::Bool:
            return plist_new_bool(value.boolValue() ? 1 : 0);
        case Value::Type::Int:
            return plist_new_uint(static_cast<uint64_t>(value.longLongValue()));
        case Value::Type::Double:
            return plist_new_real(value.doubleValue());
        case Value::Type::String:
            return plist_new_string(value.string()->c_str());
        case Value::Type::Data: {
            const Data& d = *value.data();
            return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
        }
        case Value::Type::Date:
            return newDate(*value.date());
        case Value::Type::Array: {
            plist_t out = plist_new_array();
            for (const Value& v : *value.array()) {
                plist_t item = toNodeAt(v, depth + 1);
                if (!item) {
                    plist_free(out);
                    return nullptr;
                }
                plist_array_append_item(out, item);
            }
            return out;
        }
        case Value::Type::Dictionary: {
            plist_t out = plist_new_dict();
            for (const auto& [k, v] : *value.dictionary()) {
                plist_t item = toNodeAt(v, depth + 1);
                if (!item) {
                    plist_free(out);
                    return nullptr;
                }
                plist_dict_set_item(out, k.c_str(), item);
            }
            return out;
        }
        default:
            return nullptr;  // nil and objects have no plist form
    }
}

}  // namespace

PlistPtr parseBytes(const uint8_t* bytes, size_t length) {
    // Inputs longer than the uint32 range are refused because libplist's parsers take a 32-bit
    // length.
    if (!bytes || length == 0 || length > std::numeric_limits<uint32_t>::max()) return nullptr;
    plist_t root = nullptr;
    // Only six bytes choose the binary path; BinaryCheck then demands the full "bplist00", so
    // other versions are refused instead of being read as XML.
    if (length >= 8 && std::memcmp(bytes, "bplist", 6) == 0) {
        if (!BinaryCheck(bytes, length).run()) return nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length), &root);
    } else {
        if (!xmlDepthOK(bytes, length)) return nullptr;
        plist_from_xml(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length), &root);
    }
    // The root is null when libplist fails, so the caller receives an empty pointer; otherwise
    // PlistPtr owns the tree.
    return PlistPtr(root);
}

Data toXML(plist_t node) {
    if (!node) return {};
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &out, &length);
    Data data = copyOut(out, length);
    // The buffer is released with libplist's matching free, after the copy.
    if (out) plist_to_xml_free(out);
    return data;
}

Data toBinary(plist_t node) {
    if (!node) return {};
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &out, &length);
    Data data = copyOut(out, length);
    if (out) plist_to_bin_free(out);
    return data;
}

// Example: relative -1.25 gives whole -2 and usec 750000, so the seconds are -2 and the fraction
// is added. A non-finite date becomes the reference date itself.
plist_t newDate(const Date& date) {
    double relative = date.seconds - kReferenceDateOffset;
    if (!std::isfinite(relative)) relative = 0;
    // Plist dates carry whole seconds in 32 bits plus microseconds.
    relative = std::clamp(relative, -2147483648.0, 2147483647.0);
    double whole = std::floor(relative);
    auto usec = static_cast<int32_t>(std::lround((relative - whole) * 1e6));
    auto sec = static_cast<int64_t>(whole);
    // Rounding can give a full second: 10.9999996 gives usec 1000000, which carries to 11 s and 0
    // µs.
    if (usec >= 1000000) {
        usec -= 1000000;
        ++sec;
    }
    // The carry can push the clamped maximum past the int32 range, so the date pins at the largest
    // second with no fraction.
    if (sec > std::numeric_limits<int32_t>::max()) {
        sec = std::numeric_limits<int32_t>::max();
        usec = 0;
    }
    return plist_new_date(static_cast<int32_t>(sec), usec);
}

Date dateOf(plist_t node) {
    // libplist keeps a date as a double but hands it out truncated toward zero into whole
    // seconds plus an unsigned fraction, which loses the sign of times within a second of
    // the origin. The exact double is read from the node's binary form instead: a lone date
    // object is written right after the header as the marker 0x33 and a big-endian double.
    PlistPtr copy(plist_copy(node));
    Data bytes = toBinary(static_cast<plist_t>(copy.get()));
    // Byte 8 is the first byte after the 8-byte header, where the lone date's marker sits; its 8
    // data bytes follow.
    if (bytes.size() >= 17 && bytes[8] == 0x33) {
        uint64_t bits = 0;
        for (size_t i = 0; i < 8; ++i) bits = (bits << 8) | bytes[9 + i];
        double exact;
        static_assert(sizeof exact == sizeof bits);
        std::memcpy(&exact, &bits, sizeof exact);
        // A non-finite stored double is read as the reference date.
        if (std::isfinite(exact)) return Date{exact + kReferenceDateOffset};
        return Date{kReferenceDateOffset};
    }
    int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    double fraction = std::fabs(static_cast<double>(usec)) / 1e6;
    // The fraction follows the sign of the seconds: sec -3 and usec 500000 give -3.5.
    double relative = sec < 0 ? sec - fraction : sec + fraction;
    return Date{relative + kReferenceDateOffset};
}

// Conversions start at depth 0, so nesting below the top counts toward kMaxDepth.
plist_t toNode(const Value& value) {
    return toNodeAt(value, 0);
}

std::optional<Value> toValue(plist_t node) {
    return toValueAt(node, 0);
}

}  // namespace plistinternal
