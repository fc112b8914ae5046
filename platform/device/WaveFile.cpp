/*
 * Converts between WaveAudio and RIFF/WAVE bytes and files. Encoding always writes a canonical
 * 44-byte header with one 16-byte fmt chunk, followed by 16-bit little-endian samples. Decoding
 * walks the chunk list from byte 12, needs a fmt chunk before the data chunk, accepts 8- or 16-bit
 * linear PCM and widens 8-bit samples to 16. The small put/get helpers do all the little-endian
 * packing; the get helpers index the vector directly, so each caller checks first that the bytes
 * are there. The file functions only add stream I/O around encodeWave and decodeWave.
 */
#include "WaveFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Least significant byte first: 0x00012345 is written as 45 23 01 00.
void put32(Data& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put16(Data& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void putTag(Data& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

uint32_t get32(const Data& in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
}
uint16_t get16(const Data& in, size_t at) {
    return uint16_t(in[at] | in[at + 1] << 8);
}
// Compares exactly four bytes, so the caller must ensure at + 4 <= size.
bool tagAt(const Data& in, size_t at, const char* tag) {
    return std::memcmp(in.data() + at, tag, 4) == 0;
}

}  // namespace

Data encodeWave(const WaveAudio& audio) {
    if (audio.sampleRate <= 0 || audio.channels <= 0)
        throw WaveFormatError("WAVE: sample rate and channel count must be positive");
    // The header keeps the frame size in 16 bits and the byte rate in 32.
    const uint64_t blockAlign = uint64_t(audio.channels) * 2;
    // Example: 2 channels at 44100 Hz give a block align of 4 bytes and a byte rate of 176400.
    const uint64_t byteRate = uint64_t(audio.sampleRate) * blockAlign;
    if (blockAlign > 0xFFFF || byteRate > 0xFFFFFFFFull)
        throw WaveFormatError("WAVE: too many channels or too high a sample rate");
    const uint64_t dataBytes = uint64_t(audio.samples.size()) * 2;
    // The RIFF size field counts the 36 header bytes after it plus the data, so the data can be at
    // most 2^32-1-36 bytes. 1000 samples give 2000 data bytes and a RIFF size of 2036.
    if (dataBytes > 0xFFFFFFFFull - 36) throw WaveFormatError("WAVE: audio too long for RIFF");
    Data out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, uint32_t(36 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // linear PCM
    put16(out, uint16_t(audio.channels));
    put32(out, uint32_t(audio.sampleRate));
    put32(out, uint32_t(byteRate));
    put16(out, uint16_t(blockAlign));
    put16(out, 16);
    putTag(out, "data");
    put32(out, uint32_t(dataBytes));
    // Negative samples go out in two's complement through the unsigned cast.
    for (int16_t s : audio.samples) put16(out, uint16_t(s));
    return out;
}

WaveAudio decodeWave(const Data& in) {
    if (in.size() < 12 || !tagAt(in, 0, "RIFF") || !tagAt(in, 8, "WAVE"))
        throw WaveFormatError("WAVE: not a RIFF/WAVE file");
    bool haveFormat = false;
    int bits = 0;
    WaveAudio audio;
    size_t at = 12;
    // Each chunk is an 8-byte tag and size followed by its body; the loop ends when fewer than 8
    // bytes remain.
    while (at + 8 <= in.size()) {
        const uint32_t size = get32(in, at + 4);
        const size_t body = at + 8;
        const bool isData = tagAt(in, at, "data");
        // A truncated data chunk (a recording cut short) keeps what is there; any other
        // chunk must be whole.
        if (size > in.size() - body && !isData) throw WaveFormatError("WAVE: truncated chunk");
        // Example: a data chunk that declares 1000 bytes with only 601 left gets available = 601.
        const size_t available = std::min<size_t>(size, in.size() - body);
        if (tagAt(in, at, "fmt ")) {
            if (size < 16) throw WaveFormatError("WAVE: short format chunk");
            const uint16_t format = get16(in, body);
            audio.channels = get16(in, body + 2);
            audio.sampleRate = int(get32(in, body + 4));
            // Bits per sample sits 14 bytes into the fmt body, after format, channels, rate, byte
            // rate and block align; byte rate and block align are not checked.
            bits = get16(in, body + 14);
            if (format != 1) throw WaveFormatError("WAVE: only linear PCM is supported");
            if (bits != 8 && bits != 16)
                throw WaveFormatError("WAVE: only 8- and 16-bit samples are supported");
            if (audio.channels < 1 || audio.sampleRate < 1)
                throw WaveFormatError("WAVE: bad channel count or sample rate");
            haveFormat = true;
        } else if (isData) {
            if (!haveFormat) throw WaveFormatError("WAVE: data before format");
            if (bits == 16) {
                // An odd trailing byte of a 16-bit chunk is dropped, so 601 bytes give 300
                // samples.
                audio.samples.resize(available / 2);
                for (size_t i = 0; i < audio.samples.size(); ++i)
                    audio.samples[i] = int16_t(get16(in, body + 2 * i));
            } else {
                audio.samples.resize(available);
                for (size_t i = 0; i < available; ++i)
                    audio.samples[i] = int16_t((int(in[body + i]) - 128) << 8);
            }
            // Drops a trailing partial frame so the samples stay a whole number of frames: 301
            // stereo samples become 300.
            audio.samples.resize(audio.frameCount() * size_t(audio.channels));
            return audio;
        }
        // A chunk body of odd length is followed by one pad byte, which is skipped.
        at = body + available + (available & 1);
    }
    throw WaveFormatError(haveFormat ? "WAVE: no data chunk" : "WAVE: no format chunk");
}

void writeWaveFile(const std::string& path, const WaveAudio& audio) {
    const Data bytes = encodeWave(audio);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream state is checked only once, after the write, so a failed open also ends here.
    if (!out) throw WaveFormatError("WAVE: cannot write " + path);
}

WaveAudio readWaveFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WaveFormatError("WAVE: cannot open " + path);
    // The extra parentheses keep this a variable definition and not a function declaration.
    const Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeWave(bytes);
}
