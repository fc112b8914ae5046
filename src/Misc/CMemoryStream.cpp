#include "CMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kMaxLength = std::numeric_limits<uint32_t>::max();
// The spare room that a growing buffer is zeroed ahead by: as much as it holds already, at
// least a little and at most a few pages, so that a small message does not zero pages it
// never uses, the zeroed bytes are still in the cache when the values are stored over them,
// and data() giving the room back costs little.
constexpr uint64_t kMinSpareRoom = 64;
constexpr uint64_t kMaxSpareRoom = 4096;
// Appends at least this long are copied in without being zeroed first.
constexpr uint32_t kLargeAppend = 4096;

}  // namespace

CMemoryStream::CMemoryStream(Data data) : m_data(std::move(data)) {
    if (m_data.size() > kMaxLength) throwTooLong();
    m_length = static_cast<uint32_t>(m_data.size());
}

void CMemoryStream::checkRange(Range range) const {
    if (uint64_t{range.location} + range.length > m_length)
        throw RangeError("CMemoryStream: range outside the buffer");
}

void CMemoryStream::throwTooLong() {
    throw RangeError("CMemoryStream: buffer would pass 4 GiB");
}

void CMemoryStream::makeRoom(uint32_t extraLength) {
    const uint64_t end = uint64_t{m_length} + extraLength;
    if (end > kMaxLength) throwTooLong();
    // The vector grows geometrically when this passes its capacity.
    m_data.resize(std::min(end + std::clamp(end, kMinSpareRoom, kMaxSpareRoom), kMaxLength));
}

void CMemoryStream::appendBytesGrowing(const void* bytes, uint32_t length) {
    checkGrowth(length);
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Bytes of this very buffer move when it grows: copy them first.
    if (std::less_equal<const uint8_t*>()(m_data.data(), p) &&
        std::less<const uint8_t*>()(p, m_data.data() + m_data.size())) {
        Data copy(p, p + length);
        return appendBytesGrowing(copy.data(), length);
    }
    if (length >= kLargeAppend) {
        // A received block: copied once, without zeroing room for it first.
        m_data.resize(m_length);
        m_data.insert(m_data.end(), p, p + length);
        m_length += length;
        return;
    }
    std::memcpy(appendSpace(length), p, length);
}

void CMemoryStream::appendData(const Data& data) {
    checkGrowth(data.size());
    appendBytes(data.data(), static_cast<uint32_t>(data.size()));
}

void CMemoryStream::increaseLengthBy(uint32_t extraLength) {
    if (extraLength) std::memset(appendSpace(extraLength), 0, extraLength);
}

void CMemoryStream::replaceBytesInRange(Range range, const void* bytes) {
    checkRange(range);
    if (range.length) std::memmove(m_data.data() + range.location, bytes, range.length);
}

void CMemoryStream::resetBytesInRange(Range range) {
    checkRange(range);
    if (range.length) std::memset(m_data.data() + range.location, 0, range.length);
}

void CMemoryStream::replaceBytesInRange(Range range, const void* replacementBytes,
                                        uint32_t replacementLength) {
    checkRange(range);
    if (replacementLength > range.length) checkGrowth(replacementLength - range.length);
    // Copy first: the replacement may point into this very buffer.
    const auto* p = static_cast<const uint8_t*>(replacementBytes);
    Data replacement(p, p + replacementLength);
    m_data.resize(m_length);
    auto first = m_data.begin() + range.location;
    m_data.erase(first, first + range.length);
    m_data.insert(m_data.begin() + range.location, replacement.begin(), replacement.end());
    m_length = static_cast<uint32_t>(m_data.size());
}

Data CMemoryStream::subdataWithRange(Range range) const {
    checkRange(range);
    auto first = m_data.begin() + range.location;
    return Data(first, first + range.length);
}

void CMemoryStream::getBytes(void* buffer, uint32_t length) const {
    getBytes(buffer, Range{0, length});
}

void CMemoryStream::getBytes(void* buffer, Range range) const {
    checkRange(range);
    if (range.length) std::memcpy(buffer, m_data.data() + range.location, range.length);
}

bool CMemoryStream::isEqualToData(const CMemoryStream& other) const {
    return m_length == other.m_length &&
           (m_length == 0 || std::memcmp(m_data.data(), other.m_data.data(), m_length) == 0);
}

std::string CMemoryStream::description() const {
    static const char digits[] = "0123456789abcdef";
    std::string out = "<";
    out.reserve(size_t{m_length} * 2 + m_length / 4 + 2);
    for (size_t i = 0; i < m_length; ++i) {
        if (i && i % 4 == 0) out.push_back(' ');
        out.push_back(digits[m_data[i] >> 4]);
        out.push_back(digits[m_data[i] & 0x0F]);
    }
    out.push_back('>');
    return out;
}

void CMemoryStream::setPosition(uint32_t position) {
    if (position > m_length) throw RangeError("CMemoryStream: position past the end");
    m_position = position;
}
