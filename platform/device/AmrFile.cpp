/*
 * Reads and writes AMR-NB recordings with the opencore-amrnb codec. encodeAmr cuts 8 kHz mono
 * samples into 160-sample frames and encodes each one at 12.2 kbit/s after the magic. decodeAmr
 * walks the frames by their table-of-contents bytes and decodes each one into 160 samples.
 * writeAmrFile and readAmrFile wrap these two around whole files, and looksLikeAmr is the check
 * decodeAmr starts with. Codec states live in unique_ptrs whose deleters call the matching exit
 * function, so a throw partway through still releases them.
 */
#include "AmrFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace {

// Speech bytes after the table-of-contents byte, by frame type (RFC 4867, table 1); 8 is
// comfort noise, 15 no data; the others are reserved.
constexpr int kAmrPayloadBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};

// Lets a unique_ptr end a codec state with the matching exit call when it leaves scope, including
// when a throw unwinds it.
struct AmrEncoderCloser {
    void operator()(void* state) const { Encoder_Interface_exit(state); }
};
struct AmrDecoderCloser {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};

}  // namespace

// The length test comes first, so memcmp never reads past a buffer shorter than the magic.
bool looksLikeAmr(const Data& bytes) {
    return bytes.size() >= kAmrMagicLength &&
           std::memcmp(bytes.data(), kAmrMagic, kAmrMagicLength) == 0;
}

Data encodeAmr(const WaveAudio& audio) {
    if (audio.sampleRate != kAmrSampleRate || audio.channels != 1)
        throw WaveFormatError("AMR: only 8 kHz mono audio can be encoded");
    std::unique_ptr<void, AmrEncoderCloser> encoder(Encoder_Interface_init(0));
    if (!encoder) throw WaveFormatError("AMR: the encoder could not start");
    // Rounds up: 161 samples make (161 + 159) / 160 = 2 frames, and the second frame holds one
    // real sample.
    const size_t frames = (audio.samples.size() + kAmrFrameSamples - 1) / kAmrFrameSamples;
    Data out(kAmrMagic, kAmrMagic + kAmrMagicLength);
    out.reserve(kAmrMagicLength + frames * kAmrFrameBytes122);
    short speech[kAmrFrameSamples];
    unsigned char frame[64];
    for (size_t f = 0; f < frames; ++f) {
        const size_t from = f * kAmrFrameSamples;
        const size_t count = std::min(kAmrFrameSamples, audio.samples.size() - from);
        // Zeroing first pads a short last frame with silence; a full frame overwrites all 160
        // samples.
        std::memset(speech, 0, sizeof speech);
        std::memcpy(speech, audio.samples.data() + from, count * sizeof(short));
        // written is the frame length the encoder reports, with the table-of-contents byte
        // included; only that many bytes of the 64-byte buffer are appended.
        const int written = Encoder_Interface_Encode(encoder.get(), MR122, speech, frame, 0);
        if (written <= 0) throw WaveFormatError("AMR: a frame could not be encoded");
        out.insert(out.end(), frame, frame + written);
    }
    return out;
}

WaveAudio decodeAmr(const Data& bytes) {
    if (!looksLikeAmr(bytes)) throw WaveFormatError("AMR: not an AMR-NB file");
    std::unique_ptr<void, AmrDecoderCloser> decoder(Decoder_Interface_init());
    if (!decoder) throw WaveFormatError("AMR: the decoder could not start");
    WaveAudio audio;
    audio.sampleRate = kAmrSampleRate;
    audio.channels = 1;
    size_t at = kAmrMagicLength;
    short speech[kAmrFrameSamples];
    while (at < bytes.size()) {
        // The frame type sits in bits 3 to 6 of the table-of-contents byte: 0x3C gives (60 >> 3) &
        // 15 = 7, which has a 31-byte payload, so the frame spans 32 bytes.
        const int type = (bytes[at] >> 3) & 0x0F;
        const int payload = kAmrPayloadBytes[type];
        if (payload < 0) throw WaveFormatError("AMR: a frame of a reserved type");
        // This check comes before decoding, so the decoder never reads past the end of the buffer.
        if (at + 1 + size_t(payload) > bytes.size())
            throw WaveFormatError("AMR: the last frame is cut short");
        // A no-data frame has no payload but still adds 160 samples, so the sample count is always
        // 160 times the number of frames.
        Decoder_Interface_Decode(decoder.get(), bytes.data() + at, speech, 0);
        audio.samples.insert(audio.samples.end(), speech, speech + kAmrFrameSamples);
        at += 1 + size_t(payload);
    }
    // The magic alone is no recording (a write that stopped short); it is refused rather
    // than played as nothing.
    if (audio.samples.empty()) throw WaveFormatError("AMR: no frames after the magic");
    return audio;
}

void writeAmrFile(const std::string& path, const WaveAudio& audio) {
    // Encoding comes first, so a format error throws before any file is touched.
    const Data bytes = encodeAmr(audio);
    const std::string partial = path + ".part";
    {
        // The stream lives in its own scope, so it is closed before the rename below.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            // A failed open or write removes the partial file and throws before the rename, so an
            // earlier file at path is not replaced.
            std::remove(partial.c_str());
            throw WaveFormatError("AMR: cannot write " + path);
        }
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        throw WaveFormatError("AMR: cannot write " + path);
    }
}

WaveAudio readAmrFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WaveFormatError("AMR: cannot read " + path);
    // The extra parentheses keep this a variable definition rather than a function declaration;
    // the whole file is read into memory before decoding.
    const Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeAmr(bytes);
}
