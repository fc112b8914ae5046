// A voice note's road to an upload: 60 s of 8 kHz speech-like PCM in a WAVE file converted to
// AMR-NB (12.2 kbit/s) by the voice record attribute, beside the bare opencore encoder loop
// over the same 3000 frames in memory.
//
// Counters: "audio_x" is seconds of audio converted per second of work, the real-time factor
// (a recording of 60 s arrives in 60 s, so 1× is the physical limit a live encoder must keep
// up with). Amr_ConverWavToAMR / Amr_BareEncoder gives the overhead of reading the WAVE,
// writing the file and the attribute's checks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" {
#include <opencore-amrnb/interf_enc.h>
}

#include "CRecordRTAtt.h"
#include "WaveFile.h"

namespace {

constexpr int kAmrBenchRate = 8000;
constexpr double kAmrBenchSeconds = 60;

// Voiced syllables: a 120-180 Hz glottal pitch with formant-like harmonics, switched on and
// off at a syllable rate, over a little noise, so the encoder meets speech-like frames.
WaveAudio amrBenchSpeech() {
    WaveAudio audio;
    audio.sampleRate = kAmrBenchRate;
    audio.channels = 1;
    const size_t count = size_t(kAmrBenchSeconds * kAmrBenchRate);
    audio.samples.resize(count);
    uint32_t noise = 12345;
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kAmrBenchRate;
        const double pitch = 150 + 30 * std::sin(2 * M_PI * 0.7 * t);
        phase += 2 * M_PI * pitch / kAmrBenchRate;
        const double envelope = std::max(0.0, std::sin(2 * M_PI * 3.1 * t));
        double voice = 0;
        for (int h = 1; h <= 12; ++h) {
            const double formant = std::exp(-std::pow((h * pitch - 700) / 500, 2)) +
                                   0.5 * std::exp(-std::pow((h * pitch - 1200) / 400, 2));
            voice += formant * std::sin(h * phase) / h;
        }
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (double(noise >> 16) / 65536.0 - 0.5) * 0.02;
        audio.samples[i] =
            int16_t(std::clamp((voice * envelope * 0.6 + hiss) * 32767, -32768.0, 32767.0));
    }
    return audio;
}

void Amr_ConverWavToAMR(benchmark::State& state) {
    CRecordRTAtt att;
    att.setFilePathWithFileName(std::nullopt);
    writeWaveFile(*att.m_szPlayFileFullPath(), amrBenchSpeech());
    for (auto _ : state) {
        att.setM_isRecording(true);
        if (!att.converWavToAMR()) state.SkipWithError("conversion failed");
    }
    state.counters["audio_x"] =
        benchmark::Counter(kAmrBenchSeconds, benchmark::Counter::kIsIterationInvariantRate);
    std::remove(att.m_szPlayFileFullPath()->c_str());
    std::remove(att.m_szUploadFileFullPath()->c_str());
}
BENCHMARK(Amr_ConverWavToAMR)->Unit(benchmark::kMillisecond);

void Amr_BareEncoder(benchmark::State& state) {
    const WaveAudio speech = amrBenchSpeech();
    std::vector<unsigned char> out(speech.samples.size() / 160 * 32 + 64);
    for (auto _ : state) {
        void* encoder = Encoder_Interface_init(0);
        size_t written = 0;
        for (size_t at = 0; at + 160 <= speech.samples.size(); at += 160)
            written += size_t(Encoder_Interface_Encode(encoder, MR122, speech.samples.data() + at,
                                                       out.data() + written, 0));
        Encoder_Interface_exit(encoder);
        benchmark::DoNotOptimize(written);
    }
    state.counters["audio_x"] =
        benchmark::Counter(kAmrBenchSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(Amr_BareEncoder)->Unit(benchmark::kMillisecond);

}  // namespace
