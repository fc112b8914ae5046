#include "CMemoryStream.h"

#include <cstring>
#include <limits>

namespace {
constexpr uint64_t kMaxLength = std::numeric_limits<uint32_t>::max();
}

CMemoryStream::CMemoryStream(Data data) : m_data(std::move(data)) {
    if (m_data.size() > kMaxLength) throwTooLong();
}

void CMemoryStream::checkRange(Range range) const {
    if (uint64_t{range.location} + range.length > m_data.size())
        throw RangeError("CMemoryStream: range outside the buffer");
}

void CMemoryStream::throwTooLong() {
    throw RangeError("CMemoryStream: buffer would pass 4 GiB");
}

void CMemoryStream::appendOwnBytes(const uint8_t* bytes, uint32_t length) {
    Data copy(bytes, bytes + length);
    m_data.insert(m_data.end(), copy.begin(), copy.end());
}

void CMemoryStream::appendData(const Data& data) {
    checkGrowth(data.size());
    if (&data == &m_data)
        return appendOwnBytes(m_data.data(), static_cast<uint32_t>(m_data.size()));
    m_data.insert(m_data.end(), data.begin(), data.end());
}

void CMemoryStream::increaseLengthBy(uint32_t extraLength) {
    checkGrowth(extraLength);
    m_data.resize(m_data.size() + extraLength, 0);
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
    auto first = m_data.begin() + range.location;
    m_data.erase(first, first + range.length);
    m_data.insert(m_data.begin() + range.location, replacement.begin(), replacement.end());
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

std::string CMemoryStream::description() const {
    static const char digits[] = "0123456789abcdef";
    std::string out = "<";
    out.reserve(m_data.size() * 2 + m_data.size() / 4 + 2);
    for (size_t i = 0; i < m_data.size(); ++i) {
        if (i && i % 4 == 0) out.push_back(' ');
        out.push_back(digits[m_data[i] >> 4]);
        out.push_back(digits[m_data[i] & 0x0F]);
    }
    out.push_back('>');
    return out;
}

void CMemoryStream::setPosition(uint32_t position) {
    if (position > m_data.size()) throw RangeError("CMemoryStream: position past the end");
    m_position = position;
}
