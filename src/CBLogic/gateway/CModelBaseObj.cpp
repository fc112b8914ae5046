/*
 * Reads and writes the head of an object envelope and bounds list counts to int32. The header's
 * templates build whole envelopes and lists from these parts.
 */
#include "CModelBaseObj.h"

#include <limits>
#include <string>

bool CModelBaseObj::readEnvelopeHead(CProtocolStream& stream, uint32_t& bodyEnd) {
    // Read at a copy of the position: a head that fails leaves the stream as it was.
    uint32_t at = stream.position();
    // Example: a missing object's five zero bytes give present 0 and version 0, so the position
    // moves past those five bytes and false is answered with bodyEnd unset.
    int8_t present = CBitConvert::fromCharArray(stream, at);
    int32_t version = CBitConvert::fromIntArray(stream, at);
    if (present == 0 && version == 0) {
        stream.setPosition(at);
        return false;
    }
    int32_t length = CBitConvert::fromIntArray(stream, at);
    // Checking against the read end rather than the stream length also applies the read budget.
    // For example, at offset 40 with a read end of 60, a length of 30 throws.
    if (length < 0 || static_cast<uint32_t>(length) > stream.readEnd() - at)
        throw RangeError("object envelope: body of " + std::to_string(length) +
                         " bytes at offset " + std::to_string(at) + " of a " +
                         std::to_string(stream.length()) + "-byte stream");
    stream.setPosition(at);
    bodyEnd = at + static_cast<uint32_t>(length);
    return true;
}

void CModelBaseObj::writeMissingEnvelope(CProtocolStream& stream) {
    stream.checkGrowth(kMissingEnvelopeSize);
    stream.writeChar(0);
    stream.writeInt(0);
}

uint32_t CModelBaseObj::writeEnvelopeHead(CProtocolStream& stream) {
    stream.checkGrowth(9);
    stream.writeChar(1);
    stream.writeInt(1);
    // The length is patched at its place in the buffer, whatever the position.
    uint32_t lengthAt = stream.length();
    stream.writeInt(0);
    return lengthAt;
}

void CModelBaseObj::patchEnvelope(CProtocolStream& stream, uint32_t lengthAt) {
    // Example: with lengthAt 10 and a 30-byte stream, the body is 30 - 14 = 16 bytes.
    uint32_t bodyLength = stream.length() - (lengthAt + 4);
    if (bodyLength > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        throw RangeError("object envelope: body longer than 2 GiB");
    uint8_t bytes[4];
    CBitConvert::toIntBuffer(static_cast<int32_t>(bodyLength), bytes);
    stream.replaceBytesInRange(CMemoryStream::Range{lengthAt, 4}, bytes);
}

int32_t CModelBaseObj::checkedCount(size_t count) {
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw RangeError("ObjectArray: more than 2^31 - 1 elements");
    return static_cast<int32_t>(count);
}
