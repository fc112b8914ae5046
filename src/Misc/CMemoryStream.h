#pragma once
// A growable byte buffer with a 32-bit read position. The gateway's protocol stream
// builds on it: its typed reads take bytes at the position and advance it, its writes
// append at the end and advance the position by what they appended. The buffer
// operations here never move the position; only setPosition and those typed operations do.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "Value.h"

class CMemoryStream : public Object {
public:
    // A run of bytes given by its start and its length.
    struct Range {
        uint32_t location = 0;
        uint32_t length = 0;
    };

    CMemoryStream() = default;
    // A stream over the given bytes, positioned at 0.
    explicit CMemoryStream(Data data);

    // The buffer's length. The buffer never grows past 4 GiB - 1, the reach of the position.
    uint32_t length() const { return static_cast<uint32_t>(m_data.size()); }

    // Appending at the end. A buffer that would grow past the reach of the position throws
    // RangeError and changes nothing.
    void appendBytes(const void* bytes, uint32_t length) {
        if (length == 0) return;
        checkGrowth(length);
        // Resizing and copying inlines to a few stores for the small fixed-width values
        // that make up most of a message; vector::insert would call out for each of them.
        const size_t end = m_data.size();
        const auto* p = static_cast<const uint8_t*>(bytes);
        if (std::less_equal<const uint8_t*>()(m_data.data(), p) &&
            std::less<const uint8_t*>()(p, m_data.data() + end))
            return appendOwnBytes(p, length);
        m_data.resize(end + length);
        std::memcpy(m_data.data() + end, p, length);
    }
    void appendData(const Data& data);
    // Appends that many zero bytes.
    void increaseLengthBy(uint32_t extraLength);

    // Every range must lie inside the buffer: a range outside it throws RangeError and
    // changes nothing.
    // Overwrites the bytes of the range with as many bytes from `bytes`.
    void replaceBytesInRange(Range range, const void* bytes);
    // Zeroes the bytes of the range.
    void resetBytesInRange(Range range);
    // Replaces the range by a run of another length; the buffer grows or shrinks.
    void replaceBytesInRange(Range range, const void* replacementBytes, uint32_t replacementLength);
    // A copy of the bytes of the range.
    Data subdataWithRange(Range range) const;
    // Copies the first `length` bytes, or the bytes of a range, into the caller's buffer.
    void getBytes(void* buffer, uint32_t length) const;
    void getBytes(void* buffer, Range range) const;

    // True when both buffers hold the same bytes; positions play no part.
    bool isEqualToData(const CMemoryStream& other) const { return m_data == other.m_data; }
    // True when the position equals the buffer's length.
    bool isEndPosition() const { return m_position == m_data.size(); }

    std::string className() const override { return "CMemoryStream"; }
    // The buffer as hex in groups of four bytes between angle brackets: "<01020304 05>".
    std::string description() const override;

    const Data& data() const { return m_data; }
    uint32_t position() const { return m_position; }
    // A position past the end of the buffer throws RangeError and changes nothing.
    void setPosition(uint32_t position);

    // Throws RangeError unless the buffer can grow by that many bytes; writers of a value
    // in several appends ask first, so that a value is written whole or not at all.
    void checkGrowth(uint64_t extraLength) const {
        if (m_data.size() + extraLength > UINT32_MAX) throwTooLong();
    }

protected:
    // Throws RangeError unless the range lies inside the buffer.
    void checkRange(Range range) const;
    [[noreturn]] static void throwTooLong();
    // Appends bytes that lie in this very buffer, which growing may move.
    void appendOwnBytes(const uint8_t* bytes, uint32_t length);

    Data m_data;
    uint32_t m_position = 0;
};
