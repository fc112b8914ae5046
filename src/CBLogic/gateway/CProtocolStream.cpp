/*
 * Implements the parts of CProtocolStream that write raw id arrays, read GUID lists and list
 * counts, and move past an object body while charging moves back against a read budget. readGUIDs
 * and readListCount read at a copy of the position and commit it only after everything is read, so
 * a RangeError leaves the position as it was. Sizes beyond the wire's int32 and uint32 limits
 * throw RangeError.
 */
#include "CProtocolStream.h"

#include <limits>
#include <stdexcept>

namespace {

// The number of elements of a writer's number object; 0 or less writes nothing, and a
// missing array with a positive length is a caller's mistake that must not write garbage.
int32_t elementCount(const void* values, const Value& length, const char* who) {
    // A null array is accepted only with a count of 0 or less, which writes nothing; length 3 with
    // null values throws invalid_argument.
    int32_t n = length.intValue();
    if (n > 0 && !values) throw std::invalid_argument(std::string(who) + ": no values");
    return n;
}

}  // namespace

void CProtocolStream::writeidToInt(const int32_t* values, const Value& length) {
    int32_t n = elementCount(values, length, "writeidToInt");
    // The byte count is formed in 64 bits so that an n near 2^31 cannot wrap before checkGrowth
    // sees it, and growth is asked for once, before the loop.
    if (n > 0) checkGrowth(uint64_t{4} * static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) writeInt(values[i]);
}

void CProtocolStream::writeIDToChar(const int8_t* values, const Value& length) {
    int32_t n = elementCount(values, length, "writeIDToChar");
    if (n > 0) CBitConvert::put(*this, m_position, values, static_cast<uint32_t>(n));
}

void CProtocolStream::writeIDToGUID(const _GUID* values, const Value& length) {
    int32_t n = elementCount(values, length, "writeIDToGUID");
    if (n > 0) checkGrowth(uint64_t{16} * static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) writeGUID(values[i]);
}

void CProtocolStream::readGUIDs(std::optional<std::vector<std::shared_ptr<CGUID>>>& output) {
    uint32_t at = m_position;
    int32_t count = CBitConvert::fromIntArray(*this, at);
    // A count of 0 or less is followed by one marker byte, which is consumed here; the output is
    // left as it was.
    if (count < 1) {
        CBitConvert::take(*this, at, 1);
        m_position = at;
        return;
    }
    uint64_t bytes = uint64_t{16} * static_cast<uint32_t>(count);
    // This is checked before reserving: a count of 1000 with 50 bytes left needs 16000 bytes and
    // throws, so no large reservation is made.
    if (bytes > length() - at)
        throw RangeError("readGUIDs: " + std::to_string(count) + " GUIDs but " +
                         std::to_string(length() - at) + " bytes left");
    std::vector<std::shared_ptr<CGUID>> guids;
    guids.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        guids.push_back(std::make_shared<CGUID>(CBitConvert::fromGUIDArray(*this, at)));
    m_position = at;
    output = std::move(guids);
}

int32_t CProtocolStream::readListCount() {
    uint32_t at = m_position;
    int32_t count = CBitConvert::fromIntArray(*this, at);
    // Whatever its value, the marker after an empty count is skipped.
    if (count < 1) CBitConvert::take(*this, at, 1);
    m_position = at;
    return count;
}

void CProtocolStream::writeListMarker(int32_t count, uint8_t marker) {
    checkGrowth(5);
    writeInt(count);
    writeChar(static_cast<int8_t>(marker));
}

void CProtocolStream::moveToBodyEnd(uint32_t bodyEnd) {
    if (bodyEnd > readEnd())
        throw RangeError("object body ends at " + std::to_string(bodyEnd) + ", past the read end " +
                         std::to_string(readEnd()) + " of a " + std::to_string(length()) +
                         "-byte stream");
    // Only moves back are charged; skipping forward over fields appended by a newer peer costs
    // nothing.
    if (bodyEnd < m_position) {
        m_movedBack += m_position - bodyEnd;
        // From here reads may go only as far as keeps the position plus the distance moved
        // back within the budget.
        const uint64_t budget = uint64_t{kReadBudget} * length();
        // Example: a 1000-byte stream with budget kReadBudget·1000 that has moved back 300 bytes
        // in total gets a limit of that budget minus 300. Once the total reaches the budget, the
        // limit is 0.
        m_readLimit =
            m_movedBack >= budget
                ? 0
                : static_cast<uint32_t>(std::min<uint64_t>(budget - m_movedBack, UINT32_MAX));
    }
    m_position = bodyEnd;
}

uint32_t CProtocolStream::checkedLength(size_t length) {
    if (length > std::numeric_limits<uint32_t>::max())
        throw RangeError("CProtocolStream: data longer than 4 GiB");
    return static_cast<uint32_t>(length);
}

int32_t CProtocolStream::checkedCount(size_t count) {
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw RangeError("CProtocolStream: list longer than 2^31 - 1 elements");
    return static_cast<int32_t>(count);
}
