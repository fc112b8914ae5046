#pragma once
// RIFF/WAVE files of linear PCM: what the recorder writes and the player reads. Only
// uncompressed 8- and 16-bit PCM is understood; anything else is refused with a clear
// error rather than played as noise.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Value.h"

class WaveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Interleaved 16-bit samples (8-bit files are widened on reading).
struct WaveAudio {
    int sampleRate = 8000;
    int channels = 1;
    std::vector<int16_t> samples;

    // Frames: one sample per channel.
    size_t frameCount() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double duration() const {
        return sampleRate > 0 ? double(frameCount()) / double(sampleRate) : 0.0;
    }
};

// A 44-byte canonical header followed by 16-bit little-endian samples.
Data encodeWave(const WaveAudio& audio);
// Throws WaveFormatError for anything that is not a well-formed PCM WAVE.
WaveAudio decodeWave(const Data& bytes);

// File forms; I/O failures also throw WaveFormatError (with the path).
void writeWaveFile(const std::string& path, const WaveAudio& audio);
WaveAudio readWaveFile(const std::string& path);
