// WAVE files from outside (voice notes received in messages): anything but well-formed PCM
// is refused with WaveFormatError.

#include <cmath>

#include "FuzzTarget.h"
#include "WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        // Only WaveFormatError is caught. Any other exception escapes the target and ends the run
        // as a failure.
        const WaveAudio audio = decodeWave(fuzzData(data, size));
        // Audio that decodes successfully but has no channels or no sample rate is a fault.
        if (audio.channels <= 0 || audio.sampleRate <= 0) fuzzFault("read a format without audio");
        audio.duration();
    } catch (const WaveFormatError&) {
    }
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const auto tone = [](int sampleRate, int channels, size_t frames) {
        WaveAudio audio;
        audio.sampleRate = sampleRate;
        audio.channels = channels;
        // Samples are interleaved, frames × channels values in all. For example, 32 stereo frames
        // give 64 samples.
        for (size_t i = 0; i < frames * size_t(channels); ++i)
            audio.samples.push_back(int16_t(8000 * std::sin(double(i) * 0.3)));
        return encodeWave(audio);
    };
    // The zero-frame seed covers a file with a header and no samples.
    return {{"mono-8k", tone(8000, 1, 64)},
            {"stereo-44k", tone(44100, 2, 32)},
            {"empty", tone(8000, 1, 0)}};
}
