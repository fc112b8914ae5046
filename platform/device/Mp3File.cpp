/*
 * Decodes whole MP3 files in memory to 16-bit samples with libmpg123. decodeMp3 feeds all the
 * bytes into a feed-mode handle at once, then reads decoded chunks until the decoder asks for more
 * or reports the end. A stream whose format changes midway, or that yields no samples, is refused
 * with WaveFormatError. looksLikeMp3 checks only the first bytes.
 */
#include "Mp3File.h"

#include <mpg123.h>

#include <memory>
#include <string>

namespace {

// Lets Handle release the decoder on every exit path, including the throws from refuse.
struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

[[noreturn]] void refuse(const std::string& why) {
    throw WaveFormatError("not a playable MP3 file: " + why);
}

}  // namespace

bool looksLikeMp3(const Data& bytes) {
    if (bytes.size() >= 3 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') return true;
    // Without an ID3 tag, the bytes must begin with a frame sync: 0xFF, then a byte with its top
    // three bits set, such as FF FB.
    return bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

WaveAudio decodeMp3(const Data& bytes) {
    int error = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &error));
    if (!handle) refuse(mpg123_plain_strerror(error));
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Every rate and channel count, always as signed 16-bit samples.
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_open_feed(handle.get()) != MPG123_OK) refuse(mpg123_strerror(handle.get()));
    if (mpg123_feed(handle.get(), bytes.data(), bytes.size()) != MPG123_OK)
        refuse(mpg123_strerror(handle.get()));

    WaveAudio audio;
    // Zero marks that no format has been seen yet.
    audio.sampleRate = 0;
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(handle.get(), buffer, sizeof buffer, &done);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            // A second format that differs from the first refuses the stream, because WaveAudio
            // holds one rate and one channel count.
            if (audio.sampleRate != 0 &&
                (audio.sampleRate != static_cast<int>(rate) || audio.channels != channels))
                refuse("the format changes inside the stream");
            audio.sampleRate = static_cast<int>(rate);
            audio.channels = channels;
        } else if (result != MPG123_OK && result != MPG123_NEED_MORE && result != MPG123_DONE) {
            refuse(mpg123_strerror(handle.get()));
        }
        const auto* samples = reinterpret_cast<const int16_t*>(buffer);
        // done counts bytes, so 4096 bytes give 2048 samples. Samples are kept even on the
        // NEW_FORMAT pass.
        audio.samples.insert(audio.samples.end(), samples, samples + done / sizeof(int16_t));
        // All bytes are fed at once: needing more means the stream is over.
        if (result == MPG123_NEED_MORE || result == MPG123_DONE) break;
    }
    if (audio.sampleRate <= 0 || audio.samples.empty()) refuse("no audio frame decodes");
    return audio;
}
