/*
 * Records mono 16-bit PCM without real-time capture. record and resume note a monotonic start
 * time, and takeElapsed turns the time passed since then into that many samples. It pulls them
 * from the recorder's PCMSource and appends them to m_samples. pause and stop take that elapsed
 * chunk. stop and the recordForDuration timer then write all the samples as one WAVE file through
 * writeFile and tell the delegate. Each recorder copies a process-wide default source, which
 * setDefaultSource replaces under a mutex.
 */
#include "AVAudioRecorder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>

#include "AVAudioSession.h"
#include "Clock.h"
#include "RunLoop.h"
#include "WaveFile.h"

namespace {

std::mutex g_sourceMutex;
PCMSource& defaultSource() {
    // Built on first use; setDefaultSource assigns into it.
    static PCMSource source = makeToneSource(440, 0.5);
    return source;
}

}  // namespace

PCMSource makeToneSource(double frequency, double amplitude, double sampleRate) {
    // The phase counter sits behind a shared_ptr, so every copy of the returned function,
    // including the copy each recorder takes of the default, advances one shared wave that
    // continues across calls. Example: an amplitude of 0.5 gives a peak of 16383.5, and at 440 Hz
    // with a rate of 8000 one cycle spans about 18.2 samples.
    auto phase = std::make_shared<uint64_t>(0);
    const double level = std::clamp(amplitude, 0.0, 1.0) * 32767.0;
    return [phase, frequency, level, sampleRate](size_t count) {
        std::vector<int16_t> out(count);
        for (size_t i = 0; i < count; ++i, ++*phase)
            out[i] = int16_t(std::lround(
                level * std::sin(2 * std::numbers::pi * frequency * double(*phase) / sampleRate)));
        return out;
    };
}

PCMSource makeSilenceSource() {
    return [](size_t count) { return std::vector<int16_t>(count, 0); };
}

PCMSource makeFileSource(const std::string& wavePath) {
    auto audio = std::make_shared<WaveAudio>(readWaveFile(wavePath));
    // The cursor wraps modulo the frame count, so the file loops, and a file without frames yields
    // zeros. In a stereo file, frame 3 reads samples[6].
    auto at = std::make_shared<size_t>(0);
    return [audio, at](size_t count) {
        std::vector<int16_t> out(count, 0);
        const size_t frames = audio->frameCount();
        if (frames == 0) return out;
        // The first channel of each frame: the recorder is mono.
        for (size_t i = 0; i < count; ++i, *at = (*at + 1) % frames)
            out[i] = audio->samples[*at * size_t(audio->channels)];
        return out;
    };
}

std::shared_ptr<AVAudioRecorder> AVAudioRecorder::initWithURL(
    const std::string& path, const AVAudioRecorderSettings& settings, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return std::shared_ptr<AVAudioRecorder>();
    };
    if (path.empty()) return fail("no file to record into");
    if (settings.formatID != kAudioFormatLinearPCM) return fail("only linear PCM is recorded");
    if (settings.linearPCMBitDepth != 16) return fail("only 16-bit samples are recorded");
    if (settings.numberOfChannels != 1) return fail("only mono is recorded");
    // The range test is written negated, so a NaN rate is rejected as well.
    if (!(settings.sampleRate >= 1000 && settings.sampleRate <= 48000))
        return fail("sample rate out of range");
    return std::shared_ptr<AVAudioRecorder>(new AVAudioRecorder(path, settings));
}

AVAudioRecorder::AVAudioRecorder(std::string path, AVAudioRecorderSettings settings)
    : m_path(std::move(path)), m_settings(settings) {
    std::lock_guard lock(g_sourceMutex);
    // Each recorder copies the default source when it is built, so later calls to setDefaultSource
    // do not reach it.
    m_source = defaultSource();
}

AVAudioRecorder::~AVAudioRecorder() {
    if (m_limit) m_limit->invalidate();
    // Dropped while recording or paused: what was recorded still becomes a whole file
    // (nobody is left to tell).
    if (m_hasRecorded) {
        // Errors are swallowed because a destructor must not throw.
        try {
            takeElapsed();
            writeFile();
        } catch (...) {
        }
    }
}

void AVAudioRecorder::setDefaultSource(PCMSource source) {
    std::lock_guard lock(g_sourceMutex);
    // A null source puts the 440 Hz tone back.
    defaultSource() = source ? std::move(source) : makeToneSource(440, 0.5);
}

bool AVAudioRecorder::prepareToRecord() {
    // A file that is already prepared is not truncated again, so calling record after pause keeps
    // what was recorded.
    if (m_prepared) return true;
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    m_samples.clear();
    m_prepared = true;
    return true;
}

bool AVAudioRecorder::record() {
    if (m_recording) return true;
    if (!AVAudioSession::sharedInstance().canRecord()) return false;
    if (!prepareToRecord()) return false;
    m_recording = true;
    // m_hasRecorded stays set through pauses, so stop and the destructor still write the samples.
    m_hasRecorded = true;
    m_startedAt = Clock::monotonic();
    return true;
}

bool AVAudioRecorder::recordForDuration(double seconds) {
    // The test for positive seconds also rejects NaN.
    if (!(seconds > 0) || !record()) return false;
    if (m_limit) m_limit->invalidate();
    // The limit counts time already recorded: with 1.5 s recorded, recordForDuration(5) arms a 3.5
    // s timer, which replaces any earlier one.
    const double remaining = std::max(0.0, seconds - currentTime());
    std::weak_ptr<AVAudioRecorder> weak = weak_from_this();
    m_limit = Timer::scheduled(remaining, false, [weak, seconds](Timer&) {
        if (auto self = weak.lock()) {
            // Exactly the asked length, whatever the timer's granularity.
            self->takeElapsed();
            // Example: 5 s at 8000 Hz keeps at most 40000 samples; a shorter recording is not
            // padded.
            const size_t want = size_t(std::llround(seconds * self->m_settings.sampleRate));
            if (self->m_samples.size() > want) self->m_samples.resize(want);
            self->finish();
        }
    });
    return true;
}

void AVAudioRecorder::takeElapsed() {
    if (!m_recording) return;
    const double now = Clock::monotonic();
    // Example: 0.25 s at 8000 Hz gives 2000 samples. resize pads a short result from the source
    // with zeros or cuts a long one. Resetting m_startedAt to now makes the next call count only
    // the time after this one.
    const auto total = size_t(std::llround((now - m_startedAt) * m_settings.sampleRate));
    if (total > 0) {
        std::vector<int16_t> chunk = m_source ? m_source(total) : std::vector<int16_t>(total, 0);
        chunk.resize(total, 0);
        m_samples.insert(m_samples.end(), chunk.begin(), chunk.end());
    }
    m_startedAt = now;
}

void AVAudioRecorder::pause() {
    // Samples must be taken before m_recording is cleared, because takeElapsed does nothing when
    // not recording. Any pending limit timer is cancelled.
    takeElapsed();
    m_recording = false;
    if (m_limit) {
        m_limit->invalidate();
        m_limit.reset();
    }
}

void AVAudioRecorder::stop() {
    // With no samples since the last write, nothing is written and the delegate is not told.
    if (!m_hasRecorded) return;
    takeElapsed();
    finish();
}

void AVAudioRecorder::finish() {
    if (m_limit) {
        m_limit->invalidate();
        m_limit.reset();
    }
    const bool ok = writeFile();
    auto delegate = m_delegate.lock();
    auto keep = shared_from_this();  // the delegate may drop its last reference
    if (delegate) delegate->audioRecorderDidFinishRecording(*this, ok);
}

bool AVAudioRecorder::writeFile() {
    // Clearing the flags first ends the recording even if writing fails. currentTime then reports
    // 0, the destructor writes nothing more, and the next record truncates the file again.
    m_recording = false;
    m_hasRecorded = false;
    m_prepared = false;
    bool ok = true;
    // Only WaveFormatError counts as a failure; other exceptions propagate to the caller.
    try {
        WaveAudio audio;
        audio.sampleRate = int(m_settings.sampleRate);
        audio.channels = 1;
        audio.samples = std::move(m_samples);
        writeWaveFile(m_path, audio);
    } catch (const WaveFormatError&) {
        ok = false;
    }
    // m_samples was moved from, so it is cleared to leave it empty.
    m_samples.clear();
    return ok;
}

double AVAudioRecorder::currentTime() const {
    if (!m_hasRecorded) return 0;
    // Example: 4000 stored samples at 8000 Hz plus 0.2 s of running time gives 0.7 s.
    double t = double(m_samples.size()) / m_settings.sampleRate;
    if (m_recording) t += Clock::monotonic() - m_startedAt;
    return t;
}

bool AVAudioRecorder::deleteRecording() {
    // A paused recording may be deleted. The result is also false when no file was there or
    // removal failed, and the error-code overload keeps the call from throwing.
    if (m_recording) return false;
    std::error_code ec;
    return std::filesystem::remove(m_path, ec);
}
