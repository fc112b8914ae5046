#pragma once
// 16-byte identifiers of sessions, messages, workflows, data sources and database rows,
// and their 8-4-4-4-12 text forms.

#include <compare>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Value.h"

// A GUID value in the layout of a Windows GUID: bytes 0-3 hold the first text group as a
// little-endian 32-bit number, bytes 4-5 and 6-7 the second and third groups as
// little-endian 16-bit numbers, bytes 8-15 the last two groups in text order. Values are
// passed and returned by value; the all-zero value is the empty GUID. Comparison is
// bytewise in the order byte0 to byte15.
struct _GUID {
    uint8_t byte0 = 0, byte1 = 0, byte2 = 0, byte3 = 0, byte4 = 0, byte5 = 0, byte6 = 0, byte7 = 0,
            byte8 = 0, byte9 = 0, byte10 = 0, byte11 = 0, byte12 = 0, byte13 = 0, byte14 = 0,
            byte15 = 0;

    friend auto operator<=>(const _GUID&, const _GUID&) = default;
    friend bool operator==(const _GUID&, const _GUID&) = default;
};
static_assert(sizeof(_GUID) == 16, "a GUID is exactly its 16 bytes");

// The 16 bytes of a value, in the order byte0 to byte15, and back.
inline void guidToBytes(const _GUID& guid, uint8_t bytes[16]) {
    std::memcpy(bytes, &guid, 16);
}
inline _GUID guidFromBytes(const uint8_t bytes[16]) {
    _GUID guid;
    std::memcpy(&guid, bytes, 16);
    return guid;
}

class CGUID : public Object {
public:
    // Holds the empty GUID.
    CGUID() = default;
    // initWithGUID:
    explicit CGUID(const _GUID& guid) : m_guid(guid) {}

    // A new object holding a new random GUID (GUIDBytes).
    static std::shared_ptr<CGUID> newGuid();

    // Lower- and upper-case text of the held value (GUIDStringWithGUIDBytes).
    std::string toLowString() const;
    std::string toString() const;

    // True when the other object holds the same 16 bytes; a missing object counts as the
    // empty GUID.
    bool isEqualToCGUID(const CGUID* other) const;
    bool isEqualToCGUID(const std::shared_ptr<CGUID>& other) const {
        return isEqualToCGUID(other.get());
    }

    // Sets the designated value to the empty GUID; a null pointer is ignored.
    static void resetGUID(_GUID* guid);
    static _GUID emptyGUID() { return _GUID{}; }

    // Upper-case text of a fresh random UUID in the platform's own byte order, 36 characters.
    static std::string GUIDString();
    static std::string GUIDLowString();
    // A fresh random value: the 16 bytes of a version-4 UUID, not rearranged.
    static _GUID GUIDBytes();

    // Upper-case 8-4-4-4-12 text of a value: bytes 0-3 reversed, 4-5 and 6-7 swapped,
    // 8-15 kept. 00 11 22 .. FF gives "33221100-5544-7766-8899-AABBCCDDEEFF".
    static std::string GUIDStringWithGUIDBytes(const _GUID& guid);
    static std::string GUIDLowStringWithGUIDBytes(const _GUID& guid);
    // The exact inverse of GUIDStringWithGUIDBytes; hex digits in either case. A missing
    // or empty text (both passed as an empty view) and any text that is not exactly the
    // 8-4-4-4-12 form give the empty GUID.
    static _GUID GUIDBytesWithGUIDString(std::string_view text);

    // Bytewise comparison in byte order 0 to 15: 0 when equal, negative when the first
    // differing byte of `guid` is smaller, positive otherwise.
    static int compareGUID(const _GUID& guid, const _GUID& other);
    static bool isEmptyGUID(const _GUID& guid) { return guid == _GUID{}; }
    // True for a missing or empty text (an empty view) and for exactly
    // "00000000-0000-0000-0000-000000000000"; nothing else, not even the same zeros in braces.
    static bool isEmptyGUIDString(std::string_view text);
    // True for exactly the 8-4-4-4-12 form of hex digits in either case (no braces).
    static bool isGUIDString(std::string_view text);

    const _GUID& guid() const { return m_guid; }
    void setGuid(const _GUID& guid) { m_guid = guid; }

    std::string className() const override { return "CGUID"; }
    // Same answer as isEqualToCGUID for another CGUID; false for any other kind of object.
    bool isEqual(const Object& other) const override;
    // The default description, a comma, and the upper-case text.
    std::string description() const override;

private:
    _GUID m_guid;
};
