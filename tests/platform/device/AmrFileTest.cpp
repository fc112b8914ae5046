// The AMR-NB codec over opencore-amrnb: a recording's frames, the file's magic, the decoded
// audio (rate, length and a tone that survives the round trip), refusals of foreign input and
// the player opening an AMR file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "AVAudioPlayer.h"
#include "AVAudioRecorder.h"
#include "AmrFile.h"
#include "TestSupport.h"

namespace {

WaveAudio amrTestTone(size_t samples, double frequency = 440) {
    WaveAudio audio;
    audio.sampleRate = 8000;
    audio.channels = 1;
    const auto source = makeToneSource(frequency, 0.5);
    audio.samples = source(samples);
    return audio;
}

// The strength of one frequency in the samples (a single DFT bin, normalised).
double amrToneStrength(const std::vector<int16_t>& s, size_t from, size_t count, double freq) {
    double re = 0, im = 0;
    for (size_t i = 0; i < count; ++i) {
        const double phase = 2 * M_PI * freq * double(i) / 8000.0;
        re += s[from + i] * std::cos(phase);
        im += s[from + i] * std::sin(phase);
    }
    return std::sqrt(re * re + im * im) / double(count);
}

TEST(AmrFile, EncodesOneFrameOf32BytesPer160SamplesBehindTheMagic) {
    struct Case {
        size_t samples;
        size_t frames;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{160, 1}, Case{161, 2}, Case{8000, 50}}) {
        const Data bytes = encodeAmr(amrTestTone(c.samples));
        ASSERT_EQ(bytes.size(), kAmrMagicLength + c.frames * kAmrFrameBytes122) << c.samples;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "#!AMR\n");
        for (size_t f = 0; f < c.frames; ++f) {
            // Table of contents: frame type 7 (12.2 kbit/s), quality bit set.
            EXPECT_EQ(bytes[kAmrMagicLength + f * kAmrFrameBytes122], 0x3C) << f;
        }
    }
}

TEST(AmrFile, DecodesBackTo8kHzMonoKeepingTheTone) {
    const WaveAudio tone = amrTestTone(8000, 500);
    const WaveAudio back = decodeAmr(encodeAmr(tone));
    EXPECT_EQ(back.sampleRate, 8000);
    EXPECT_EQ(back.channels, 1);
    ASSERT_EQ(back.samples.size(), 8000u);
    // The codec's delay and its tone fidelity: the 500 Hz tone dominates the later frames.
    const double wanted = amrToneStrength(back.samples, 4000, 1600, 500);
    const double other = amrToneStrength(back.samples, 4000, 1600, 1700);
    EXPECT_GT(wanted, 1000);
    EXPECT_GT(wanted, 20 * other);
}

TEST(AmrFile, RefusesForeignAudioAndDamagedFiles) {
    WaveAudio stereo = amrTestTone(320);
    stereo.channels = 2;
    EXPECT_THROW(encodeAmr(stereo), WaveFormatError);
    WaveAudio wide = amrTestTone(320);
    wide.sampleRate = 16000;
    EXPECT_THROW(encodeAmr(wide), WaveFormatError);
    EXPECT_THROW(decodeAmr(Data{'R', 'I', 'F', 'F'}), WaveFormatError);
    Data cut = encodeAmr(amrTestTone(320));
    cut.pop_back();
    EXPECT_THROW(decodeAmr(cut), WaveFormatError);
    Data reserved(kAmrMagic, kAmrMagic + kAmrMagicLength);
    reserved.push_back(uint8_t(10 << 3));
    EXPECT_THROW(decodeAmr(reserved), WaveFormatError);
    EXPECT_THROW(decodeAmr(encodeAmr(amrTestTone(0))), WaveFormatError) << "the magic alone";
    // A no-data frame decodes as one frame of audio.
    Data empty(kAmrMagic, kAmrMagic + kAmrMagicLength);
    empty.push_back(uint8_t(15 << 3));
    EXPECT_EQ(decodeAmr(empty).samples.size(), 160u);
}

TEST(AmrFile, FilesRoundTripAndThePlayerOpensThem) {
    TempDir dir;
    const std::string path = dir.str() + "/note.amr";
    writeAmrFile(path, amrTestTone(16000));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_EQ(readAmrFile(path).samples.size(), 16000u);
    const auto player = AVAudioPlayer::initWithContentsOfURL(path);
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 2.0);
    EXPECT_THROW(writeAmrFile(dir.str() + "/missing/x.amr", amrTestTone(160)), WaveFormatError);
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "/missing/x.amr.part"));
    EXPECT_THROW(readAmrFile(dir.str() + "/none.amr"), WaveFormatError);
}

}  // namespace
