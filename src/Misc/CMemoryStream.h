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
    uint32_t length() const { return m_length; }

    // Appending at the end. A buffer that would grow past the reach of the position throws
    // RangeError and changes nothing.
    void appendBytes(const void* bytes, uint32_t length) {
        if (length == 0) return;
        if (m_data.size() - m_length < length) return appendBytesGrowing(bytes, length);
        std::memcpy(m_data.data() + m_length, bytes, length);
        m_length += length;
    }
    void appendData(const Data& data);
    // Appends that many zero bytes.
    void increaseLengthBy(uint32_t extraLength);
    // Appends `extraLength` bytes and answers where they start, for a writer that stores
    // exactly that many bytes there before the buffer is used again. One check of the room
    // left covers the whole value, and the bytes are stored once, never zeroed first. Throws
    // RangeError like appendBytes and then changes nothing.
    uint8_t* appendSpace(uint32_t extraLength) {
        if (m_data.size() - m_length < extraLength) makeRoom(extraLength);
        uint8_t* p = m_data.data() + m_length;
        m_length += extraLength;
        return p;
    }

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
    bool isEqualToData(const CMemoryStream& other) const;
    // True when the position equals the buffer's length.
    bool isEndPosition() const { return m_position == m_length; }

    std::string className() const override { return "CMemoryStream"; }
    // The buffer as hex in groups of four bytes between angle brackets: "<01020304 05>".
    std::string description() const override;

    // The buffer. Writers keep spare room after the end of the buffer; this gives it back
    // first, so that the Data holds exactly the stream's bytes. Like a write, it is for the
    // thread that uses the stream.
    const Data& data() const {
        if (m_data.size() != m_length) m_data.resize(m_length);
        return m_data;
    }
    // The first of the stream's bytes, for readers (valid until the buffer changes).
    const uint8_t* bytes() const { return m_data.data(); }
    uint32_t position() const { return m_position; }
    // A position past the end of the buffer throws RangeError and changes nothing.
    void setPosition(uint32_t position);

    // Where typed reads stop: the length, or an earlier position while a reader of the
    // bytes holds its reads back to bound their work (see CProtocolStream). Positions up to
    // the length can still be set.
    uint32_t readEnd() const { return m_length < m_readLimit ? m_length : m_readLimit; }

    // Throws RangeError unless the buffer can grow by that many bytes; writers of a value
    // in several appends ask first, so that a value is written whole or not at all.
    void checkGrowth(uint64_t extraLength) const {
        if (m_length + extraLength > UINT32_MAX) throwTooLong();
    }

protected:
    // Throws RangeError unless the range lies inside the buffer.
    void checkRange(Range range) const;
    [[noreturn]] static void throwTooLong();
    // Gives the buffer room for `extraLength` more bytes, or throws RangeError.
    void makeRoom(uint32_t extraLength);
    void appendBytesGrowing(const void* bytes, uint32_t length);

    // The bytes are the first m_length of m_data. Past them lies spare room that writers
    // fill without growing the vector (and zeroing what it adds) for every value.
    mutable Data m_data;
    uint32_t m_length = 0;
    uint32_t m_position = 0;
    uint32_t m_readLimit = UINT32_MAX;
};
