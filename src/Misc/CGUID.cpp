/*
 * Makes random GUIDs and converts them between the stored 16-byte layout and 8-4-4-4-12 text.
 * Random bytes come from getrandom, or from /dev/urandom when that fails, and are marked as a
 * version-4 UUID. Conversions of a held value pass through swapTextOrder, so the first three text
 * groups show their bytes reversed. GUIDString and GUIDLowString instead format the fresh random
 * bytes in their own order.
 */
#include "CGUID.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// Fills the buffer from the kernel's random source.
void randomBytes(uint8_t* out, size_t length) {
    // Counts the bytes already filled. The device fallback resumes from this count, so bytes that
    // getrandom already delivered are kept.
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::getrandom(out + done, length - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // An interrupted call is retried. Any other failure, and a zero return, leaves getrandom
        // for the device.
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (done == length) return;
    // Kernels without getrandom: read the device instead.
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "no random source");
    while (done < length) {
        ssize_t n = ::read(fd, out + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A zero-length read (end of file) has no errno, so it is reported as EIO.
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), "no random source");
        }
    }
    ::close(fd);
}

// 16 random bytes marked as a version-4, variant-1 UUID, as the platform makes them.
void randomUUID(uint8_t bytes[16]) {
    randomBytes(bytes, 16);
    // Keeps the low nibble of byte 6 and sets the high nibble to 4, the version.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    // Sets the top two bits of byte 8 to binary 10, the variant.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
}

// 8-4-4-4-12 hex text of bytes in the given order.
std::string groupedHex(const uint8_t bytes[16], bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

// Swaps between the stored layout and text order; its own inverse.
void swapTextOrder(uint8_t b[16]) {
    // Reverses bytes 0-3 and swaps 4-5 and 6-7. Bytes 00 11 22 33 44 55 66 77 become 33 22 11 00
    // 55 44 77 66.
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
    std::swap(b[4], b[5]);
    std::swap(b[6], b[7]);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string textOf(const _GUID& guid, bool upper) {
    uint8_t b[16];
    guidToBytes(guid, b);
    swapTextOrder(b);
    return groupedHex(b, upper);
}

constexpr std::string_view kEmptyGUIDText = "00000000-0000-0000-0000-000000000000";

}  // namespace

std::shared_ptr<CGUID> CGUID::newGuid() {
    return std::make_shared<CGUID>(GUIDBytes());
}

std::string CGUID::toLowString() const {
    return textOf(m_guid, false);
}

std::string CGUID::toString() const {
    return textOf(m_guid, true);
}

bool CGUID::isEqualToCGUID(const CGUID* other) const {
    // A null other is compared with the all-zero value, so a CGUID holding the empty GUID equals
    // nullptr.
    return m_guid == (other ? other->m_guid : _GUID{});
}

void CGUID::resetGUID(_GUID* guid) {
    if (guid) *guid = _GUID{};
}

std::string CGUID::GUIDString() {
    uint8_t b[16];
    randomUUID(b);
    return groupedHex(b, true);
}

std::string CGUID::GUIDLowString() {
    uint8_t b[16];
    randomUUID(b);
    return groupedHex(b, false);
}

// The bytes are stored unswapped, so their text through textOf differs from GUIDString's text of
// the same bytes in the first three groups.
_GUID CGUID::GUIDBytes() {
    uint8_t b[16];
    randomUUID(b);
    return guidFromBytes(b);
}

std::string CGUID::GUIDStringWithGUIDBytes(const _GUID& guid) {
    return textOf(guid, true);
}

std::string CGUID::GUIDLowStringWithGUIDBytes(const _GUID& guid) {
    return textOf(guid, false);
}

_GUID CGUID::GUIDBytesWithGUIDString(std::string_view text) {
    // With exactly 36 characters, 32 hex digits plus 4 dashes fill the text, so text[pos + 1]
    // never reads past the end.
    if (text.size() != 36) return _GUID{};
    uint8_t b[16];
    size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[pos] != '-') return _GUID{};
            ++pos;
        }
        int hi = hexDigit(text[pos]), lo = hexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) return _GUID{};
        b[i] = static_cast<uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    // The text is in display order, so swapping turns it back into the stored layout, undoing
    // textOf.
    swapTextOrder(b);
    return guidFromBytes(b);
}

int CGUID::compareGUID(const _GUID& guid, const _GUID& other) {
    // Valid as a bytewise comparison because _GUID is exactly 16 one-byte fields in declaration
    // order, as the static_assert checks.
    return std::memcmp(&guid, &other, sizeof(_GUID));
}

bool CGUID::isGUIDString(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Text positions 8, 13, 18 and 23 are where groupedHex puts its dashes.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : hexDigit(text[i]) < 0) return false;
    }
    return true;
}

bool CGUID::isEmptyGUIDString(std::string_view text) {
    return text.empty() || text == kEmptyGUIDText;
}

bool CGUID::isEqual(const Object& other) const {
    const auto* guid = dynamic_cast<const CGUID*>(&other);
    return guid && isEqualToCGUID(guid);
}

std::string CGUID::description() const {
    return Object::description() + "," + toString();
}
