/*
 * Tests the WAVE codec and the audio session, recorder and player, with time moved only by
 * Clock::advance. The codec tests check exact header bytes, tolerance of odd chunks and short
 * data, and refusal of non-PCM input or formats the header cannot hold. The recorder tests check
 * that it writes samples from a source for exactly the clock time spent recording, and only while
 * the shared session allows it. The player tests check that its position follows the clock through
 * pause, seek, loops and the end, and that it tells its delegate. MP3 decoding, refusals of
 * damaged data and interruptions are covered against the bundled silent MP3.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "AVAudioPlayer.h"
#include "AVAudioRecorder.h"
#include "AVAudioSession.h"
#include "Clock.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "WaveFile.h"

namespace {

// Reads a whole file as bytes so tests can check its exact size: a 44-byte header plus two bytes
// per 16-bit mono sample.
Data fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts finish callbacks and keeps the last success flag, so a test can tell "not yet", "once"
// and "failed".
struct RecorderWatch : AVAudioRecorderDelegate {
    int finished = 0;
    bool ok = false;
    void audioRecorderDidFinishRecording(AVAudioRecorder&, bool successfully) override {
        ++finished;
        ok = successfully;
    }
};

// Counts finish callbacks only; the success flag is ignored here.
struct PlayerWatch : AVAudioPlayerDelegate {
    int finished = 0;
    void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool) override { ++finished; }
};

// The session is a shared singleton, so SetUp resets it first to keep one test's category, options
// or input flag from leaking into the next, then selects Record and activates it because the
// recorder refuses to start otherwise.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        AVAudioSession::sharedInstance().reset();
        AVAudioSession::sharedInstance().setCategory(AVAudioSessionCategoryRecord);
        AVAudioSession::sharedInstance().setActive(true);
    }
    void TearDown() override { AVAudioSession::sharedInstance().reset(); }
    // Keeps time manual for the test's lifetime, so recorder and player positions move only with
    // Clock::advance.
    ManualClockScope m_clock;
    TempDir m_dir;
};

}  // namespace

// Default WaveAudio is 8000 Hz mono 16-bit: RIFF size 0x28 = 36 + 4 data bytes, rate 0x1f40 =
// 8000, byte rate 0x3e80 = 16000, block align 2, then samples 1 and -2 as 01 00 and fe ff.
TEST(WaveFileTest, WritesTheCanonicalHeader) {
    WaveAudio audio;
    audio.samples = {1, -2};
    EXPECT_EQ(toHex(encodeWave(audio)),
              toHex(hexBytes("52 49 46 46 28 00 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 "
                             "01 00 40 1f 00 00 80 3e 00 00 02 00 10 00 64 61 74 61 04 00 00 00 "
                             "01 00 fe ff")));
    WaveAudio back = decodeWave(encodeWave(audio));
    EXPECT_EQ(back.sampleRate, 8000);
    EXPECT_EQ(back.samples, audio.samples);
}

// The LIST chunk declares 3 bytes and is followed by a pad byte, so the reader must skip 4. The
// fmt chunk gives 2 channels, 0x2b11 = 11025 Hz and 8 bits. The data chunk claims 16 bytes but
// only 3 follow. The RIFF size of zero is accepted too.
TEST(WaveFileTest, ReadsExtraChunksEightBitAndTruncatedData) {
    // LIST chunk of odd size (padded) before fmt; 8-bit stereo; data cut short.
    Data d = hexBytes(
        "52 49 46 46 00 00 00 00 57 41 56 45 4c 49 53 54 03 00 00 00 61 62 63 00 "
        "66 6d 74 20 10 00 00 00 01 00 02 00 11 2b 00 00 22 56 00 00 02 00 08 00 "
        "64 61 74 61 10 00 00 00 80 ff 00");
    WaveAudio a = decodeWave(d);
    EXPECT_EQ(a.sampleRate, 11025);
    EXPECT_EQ(a.channels, 2);
    // Three bytes arrived: one whole stereo frame is kept.
    ASSERT_EQ(a.samples.size(), 2u);
    EXPECT_EQ(a.samples[0], 0);
    EXPECT_EQ(a.samples[1], 127 << 8);
}

TEST(WaveFileTest, RefusesWhatIsNotPcmWave) {
    const char* cases[] = {
        "",                                                             // empty
        "52 49 46 46 00 00 00 00 41 56 49 20",                          // RIFF but AVI
        "52 49 46 46 00 00 00 00 57 41 56 45",                          // no chunks
        "52 49 46 46 00 00 00 00 57 41 56 45 64 61 74 61 00 00 00 00",  // data first
        "52 49 46 46 00 00 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 11 00 01 00 40 1f 00 00 "
        "00 00 00 00 00 00 04 00",  // ADPCM
        "52 49 46 46 00 00 00 00 57 41 56 45 66 6d 74 20 10 00 00 00 01 00 01 00 40 1f 00 00 "
        "00 00 00 00 00 00 18 00",                                            // 24-bit
        "52 49 46 46 00 00 00 00 57 41 56 45 66 6d 74 20 ff 00 00 00 01 00",  // truncated fmt
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_THROW(decodeWave(hexBytes(c)), WaveFormatError);
    }
    // A file that cannot be opened is reported with the same WaveFormatError as bad content.
    EXPECT_THROW(readWaveFile("/nonexistent/x.wav"), WaveFormatError);
}

// canRecord needs all three: a recording category, an active session and available input. An
// unknown category is refused and leaves the current one in place. reset brings input back.
TEST_F(AudioTest, SessionCategoriesAndActivation) {
    auto& s = AVAudioSession::sharedInstance();
    EXPECT_TRUE(s.canRecord());
    EXPECT_TRUE(s.setCategory(AVAudioSessionCategoryPlayback));
    EXPECT_FALSE(s.canRecord());
    EXPECT_FALSE(s.setCategory("Nonsense"));
    EXPECT_EQ(s.category(), AVAudioSessionCategoryPlayback);
    s.setCategory(AVAudioSessionCategoryRecord);
    s.setActive(false);
    EXPECT_FALSE(s.isActive());
    EXPECT_FALSE(s.canRecord());
    s.setActive(true);
    s.setInputAvailable(false);
    EXPECT_FALSE(s.canRecord()) << "no microphone";
    s.reset();
    EXPECT_TRUE(s.isInputAvailable());
}

TEST_F(AudioTest, RecorderRefusesOtherFormats) {
    // Each entry differs from the default settings in one field only, so each refusal is tied to
    // that field; initWithURL returns null and fills the error text.
    AVAudioRecorderSettings bad[4];
    bad[0].formatID = 0x616d7262;
    bad[1].linearPCMBitDepth = 8;
    bad[2].numberOfChannels = 2;
    bad[3].sampleRate = 0;
    for (const auto& s : bad) {
        std::string error;
        EXPECT_FALSE(AVAudioRecorder::initWithURL((m_dir / "a.wav").string(), s, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(AudioTest, RecordForDurationWritesToneAndTellsTheDelegate) {
    const auto path = m_dir / "voice.wav";
    auto recorder = AVAudioRecorder::initWithURL(path.string(), {});
    ASSERT_TRUE(recorder);
    recorder->setSource(makeToneSource(1000, 0.5));
    auto watch = std::make_shared<RecorderWatch>();
    recorder->setDelegate(watch);
    ASSERT_TRUE(recorder->recordForDuration(2.0));
    Clock::advance(1.25);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 1.25);
    EXPECT_EQ(watch->finished, 0);
    Clock::advance(1.0);
    EXPECT_EQ(watch->finished, 1);
    EXPECT_TRUE(watch->ok);
    EXPECT_FALSE(recorder->isRecording());

    WaveAudio audio = readWaveFile(path.string());
    EXPECT_EQ(audio.sampleRate, 8000);
    EXPECT_EQ(audio.channels, 1);
    ASSERT_EQ(audio.samples.size(), 16000u);
    EXPECT_EQ(fileBytes(path).size(), 44u + 32000u);
    // 1 kHz at 8 kHz: sample 2 is the crest.
    EXPECT_EQ(audio.samples[0], 0);
    EXPECT_NEAR(audio.samples[2], 16384, 1);
}

TEST_F(AudioTest, RecordPauseStopAndSessionGate) {
    const auto path = m_dir / "silence.wav";
    auto recorder = AVAudioRecorder::initWithURL(path.string(), {});
    recorder->setSource(makeSilenceSource());
    auto watch = std::make_shared<RecorderWatch>();
    recorder->setDelegate(watch);

    // With the session inactive, record returns false and nothing starts.
    AVAudioSession::sharedInstance().setActive(false);
    EXPECT_FALSE(recorder->record());
    AVAudioSession::sharedInstance().setActive(true);

    ASSERT_TRUE(recorder->record());
    Clock::advance(0.5);
    recorder->pause();
    Clock::advance(10);  // paused time is not recorded
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 0.5);
    recorder->record();
    Clock::advance(0.25);
    recorder->stop();
    EXPECT_EQ(watch->finished, 1);
    EXPECT_EQ(recorder->currentTime(), 0);
    WaveAudio audio = readWaveFile(path.string());
    // Only the 0.5 s before pause and the 0.25 s after resuming count: 0.75 × 8000 = 6000 silent
    // samples. stop notifies the delegate and resets currentTime to 0.
    EXPECT_EQ(audio.samples, std::vector<int16_t>(6000, 0));
    EXPECT_TRUE(recorder->deleteRecording());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AudioTest, FileSourceFeedsTheRecorder) {
    WaveAudio src;
    src.samples = {100, 200, 300};
    writeWaveFile((m_dir / "src.wav").string(), src);
    auto recorder = AVAudioRecorder::initWithURL((m_dir / "out.wav").string(), {});
    recorder->setSource(makeFileSource((m_dir / "src.wav").string()));
    recorder->record();
    // Five sample periods from a three-sample file: the source wraps to its start, giving 100,
    // 200, 300, 100, 200.
    Clock::advance(1.0 / 8000 * 5);
    recorder->stop();
    EXPECT_EQ(readWaveFile((m_dir / "out.wav").string()).samples,
              (std::vector<int16_t>{100, 200, 300, 100, 200}));
}

TEST_F(AudioTest, PlayerFollowsTheClock) {
    WaveAudio audio;
    // 24000 samples at the default 8000 Hz make a duration of 3.0 s.
    audio.samples.assign(8000 * 3, 0);  // three seconds
    const auto path = m_dir / "three.wav";
    writeWaveFile(path.string(), audio);

    auto player = AVAudioPlayer::initWithContentsOfURL(path.string());
    ASSERT_TRUE(player);
    auto watch = std::make_shared<PlayerWatch>();
    player->setDelegate(watch);
    EXPECT_DOUBLE_EQ(player->duration(), 3.0);
    EXPECT_EQ(player->numberOfLoops(), 0);

    player->play();
    Clock::advance(1);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
    player->pause();
    Clock::advance(5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
    EXPECT_EQ(watch->finished, 0);
    // Seeking to 2.5 and playing 0.25 s gives 2.75. The next 0.5 s crosses the 3.0 s end, so the
    // delegate is told once and playback stops.
    player->setCurrentTime(2.5);
    player->play();
    Clock::advance(0.25);
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.75);
    Clock::advance(0.5);
    EXPECT_EQ(watch->finished, 1);
    EXPECT_FALSE(player->isPlaying());

    // A seek past the end is clamped to the duration.
    player->setCurrentTime(99);
    EXPECT_DOUBLE_EQ(player->currentTime(), 3.0);
    player->play();  // from the start again
    Clock::advance(1);
    player->stop();
    Clock::advance(5);
    EXPECT_EQ(watch->finished, 1);  // stop does not tell the delegate
}

TEST_F(AudioTest, PlayerLoopsAndRefusesBadFiles) {
    WaveAudio audio;
    audio.samples.assign(8000, 0);
    Data bytes = encodeWave(audio);
    auto player = AVAudioPlayer::initWithData(bytes);
    auto watch = std::make_shared<PlayerWatch>();
    player->setDelegate(watch);
    // numberOfLoops 2 plays the 1 s file three times, so the end falls at 3.0 s: not yet at 2.5,
    // once by 3.5.
    player->setNumberOfLoops(2);
    player->play();
    Clock::advance(2.5);
    EXPECT_EQ(watch->finished, 0);
    Clock::advance(1);
    EXPECT_EQ(watch->finished, 1);

    std::string error;
    // An AMR-NB magic without a single frame is no recording.
    EXPECT_FALSE(AVAudioPlayer::initWithData(hexBytes("23 21 41 4d 52 0a"), &error));
    // The error text names the format that was recognised but not decodable, AMR here and WAVE for
    // the cut RIFF header below.
    EXPECT_NE(error.find("AMR"), std::string::npos);
    EXPECT_FALSE(AVAudioPlayer::initWithData(hexBytes("52 49 46 46 00"), &error));
    EXPECT_NE(error.find("WAVE"), std::string::npos);
    EXPECT_FALSE(AVAudioPlayer::initWithContentsOfURL((m_dir / "none.wav").string()));
}

// Each refused case overflows a header field. 2^30 Hz × 4 channels × 2 bytes makes a byte rate of
// 2^33, beyond 32 bits. 50000 and 40000 channels make a block align of 100000 and 80000, beyond 16
// bits. 70000 channels also exceeds the 16-bit channel count.
TEST(WaveFileTest, HeaderFieldsHoldTheFormatOrItIsRefused) {
    // Rates and channel counts whose byte rate or frame size do not fit the header.
    struct Case {
        int sampleRate;
        int channels;
    } refused[] = {{1 << 30, 4}, {48000, 50000}, {8000, 40000}, {8000, 70000}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::to_string(c.sampleRate) + " Hz, " + std::to_string(c.channels));
        WaveAudio audio;
        audio.sampleRate = c.sampleRate;
        audio.channels = c.channels;
        EXPECT_THROW(encodeWave(audio), WaveFormatError);
    }
    // Large but representable: the byte rate of the first is 2^31.
    const Case kept[] = {{1 << 30, 1}, {96000, 8}};
    for (const auto& c : kept) {
        SCOPED_TRACE(std::to_string(c.sampleRate) + " Hz, " + std::to_string(c.channels));
        WaveAudio audio;
        audio.sampleRate = c.sampleRate;
        audio.channels = c.channels;
        audio.samples.assign(size_t(c.channels) * 2, 7);
        const Data bytes = encodeWave(audio);
        // Byte rate sits at offsets 28 to 31 and block align at 32 to 33, little-endian, in the
        // canonical header.
        const uint32_t byteRate = uint32_t(bytes[28]) | uint32_t(bytes[29]) << 8 |
                                  uint32_t(bytes[30]) << 16 | uint32_t(bytes[31]) << 24;
        EXPECT_EQ(byteRate, uint64_t(c.sampleRate) * uint64_t(c.channels) * 2);
        EXPECT_EQ(bytes[32] | bytes[33] << 8, c.channels * 2);
        const WaveAudio back = decodeWave(bytes);
        EXPECT_EQ(back.sampleRate, c.sampleRate);
        EXPECT_EQ(back.channels, c.channels);
        EXPECT_EQ(back.samples, audio.samples);
    }
}

// Recording case: 0.5 + 0.25 s = 6000 samples. Paused case: only the first 0.5 s = 4000 samples.
// Closing the block drops the recorder, which finalises the file without calling the delegate.
TEST_F(AudioTest, RecorderGoneMidRecordingLeavesAFinishedFile) {
    // Dropped while recording or while paused: what was recorded is written as a whole
    // WAVE file, as a stop would.
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "recording");
        const auto path = m_dir / (paused ? "paused.wav" : "recording.wav");
        auto watch = std::make_shared<RecorderWatch>();
        {
            auto recorder = AVAudioRecorder::initWithURL(path.string(), {});
            recorder->setSource(makeSilenceSource());
            recorder->setDelegate(watch);
            ASSERT_TRUE(recorder->recordForDuration(5));
            Clock::advance(0.5);
            if (paused) recorder->pause();
            Clock::advance(0.25);
        }
        Clock::advance(10);  // the duration's timer is gone with the recorder
        EXPECT_EQ(watch->finished, 0);
        const Data bytes = fileBytes(path);
        const size_t samples = paused ? 4000 : 6000;
        ASSERT_EQ(bytes.size(), 44 + 2 * samples);
        EXPECT_EQ(readWaveFile(path.string()).samples, std::vector<int16_t>(samples, 0));
    }
}

// Loops 0, 3 and -1 (for ever) must all end, since a zero-length file would otherwise loop without
// time passing. runPending delivers anything the player posted to the main run loop.
TEST_F(AudioTest, EmptyFilePlaysToItsEndEvenWhenLooping) {
    // A WAVE file without samples: play ends at once and the delegate hears it, also
    // when asked to loop for ever.
    for (int loops : {0, 3, -1}) {
        SCOPED_TRACE(loops);
        auto player = AVAudioPlayer::initWithData(encodeWave(WaveAudio{}));
        ASSERT_TRUE(player);
        EXPECT_EQ(player->duration(), 0);
        auto watch = std::make_shared<PlayerWatch>();
        player->setDelegate(watch);
        player->setNumberOfLoops(loops);
        EXPECT_TRUE(player->play());
        RunLoop::main().runPending();
        Clock::advance(1);
        EXPECT_EQ(watch->finished, 1);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->currentTime(), 0);
    }
}

// Options are stored with the category: a refused category keeps them, and setting a category
// without options resets them to None.
TEST_F(AudioTest, SessionKeepsTheMixWithOthersOption) {
    auto& s = AVAudioSession::sharedInstance();
    EXPECT_EQ(s.categoryOptions(), AVAudioSessionCategoryOptionNone);
    EXPECT_TRUE(
        s.setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptionMixWithOthers));
    EXPECT_EQ(s.categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
    EXPECT_FALSE(s.setCategory("Nonsense"));
    EXPECT_EQ(s.categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
    EXPECT_TRUE(s.setCategory(AVAudioSessionCategoryPlayback));
    EXPECT_EQ(s.categoryOptions(), AVAudioSessionCategoryOptionNone);
}

namespace {

// setResponds declares the optional callbacks this delegate answers; the player calls only those.
// playingAtBegin starts true, so reading false proves the player was already paused when the
// callback ran.
struct InterruptionWatch : AVAudioPlayerDelegate {
    InterruptionWatch() {
        setResponds(
            {AVAudioPlayerDelegateOp::BeginInterruption, AVAudioPlayerDelegateOp::EndInterruption});
    }
    void audioPlayerBeginInterruption(AVAudioPlayer& player) override {
        ++began;
        playingAtBegin = player.isPlaying();
    }
    void audioPlayerEndInterruption(AVAudioPlayer&) override { ++ended; }
    int began = 0, ended = 0;
    bool playingAtBegin = true;
};

// Bundle files come from the directory in OBRIN_BUNDLE, else from "resources" relative to the
// working directory.
std::string bundleFile(const char* name) {
    const char* bundle = std::getenv("OBRIN_BUNDLE");
    return std::string(bundle ? bundle : "resources") + "/" + name;
}

}  // namespace

TEST_F(AudioTest, PlaysTheBundledSilentMp3InALoop) {
    std::string error;
    auto player = AVAudioPlayer::initWithContentsOfURL(bundleFile("mute.mp3"), &error);
    ASSERT_TRUE(player) << error;
    // 39 frames of 1152 samples at 44.1 kHz, mono, all silent.
    EXPECT_EQ(player->sampleRate(), 44100);
    EXPECT_EQ(player->numberOfChannels(), 1);
    // 39 × 1152 / 44100 ≈ 1.019 s.
    EXPECT_NEAR(player->duration(), 39 * 1152 / 44100.0, 1e-9);

    auto watch = std::make_shared<PlayerWatch>();
    player->setDelegate(watch);
    player->setNumberOfLoops(-1);
    // Volume is clamped to the range 0 to 1.
    EXPECT_EQ(player->volume(), 1.0f);
    player->setVolume(0);
    EXPECT_EQ(player->volume(), 0.0f);
    player->setVolume(1.5f);
    EXPECT_EQ(player->volume(), 1.0f);
    player->setVolume(-1);
    EXPECT_EQ(player->volume(), 0.0f);
    ASSERT_TRUE(player->play());
    // With numberOfLoops -1, 30 s is many passes of the 1 s file; the player is still playing and
    // has not told the delegate.
    Clock::advance(30);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(watch->finished, 0);
    player->stop();
}

TEST_F(AudioTest, Mp3DataDecodesAndDamagedMp3IsRefused) {
    const Data good = fileBytes(bundleFile("mute.mp3"));
    ASSERT_FALSE(good.empty());
    EXPECT_TRUE(AVAudioPlayer::initWithData(good));

    struct Case {
        const char* name;
        Data bytes;
    } cases[] = {
        {"a frame sync and nothing else", Data{0xFF, 0xFB}},
        {"a header with a forbidden bitrate", Data{0xFF, 0xFB, 0xF0, 0xC0, 0, 0, 0, 0}},
        {"an ID3 tag without audio", Data{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}},
        {"text", Data{'h', 'e', 'l', 'l', 'o'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(AVAudioPlayer::initWithData(c.bytes, &error));
        EXPECT_FALSE(error.empty());
    }
    // Random bytes behind a valid first frame are skipped or refused, never a crash.
    Data noisy(good.begin(), good.begin() + 104);
    for (int i = 0; i < 4096; ++i) noisy.push_back(static_cast<uint8_t>(i * 131 + 7));
    std::string error;
    if (const auto player = AVAudioPlayer::initWithData(noisy, &error))
        EXPECT_GT(player->duration(), 0);
    else
        EXPECT_FALSE(error.empty());
}

TEST_F(AudioTest, InterruptionsPauseAndTellTheDelegate) {
    auto player = AVAudioPlayer::initWithContentsOfURL(bundleFile("mute.mp3"));
    ASSERT_TRUE(player);
    auto watch = std::make_shared<InterruptionWatch>();
    player->setDelegate(watch);
    player->setNumberOfLoops(-1);
    player->play();
    // beginInterruption pauses before the delegate hears of it, and endInterruption does not
    // resume playback.
    player->beginInterruption();
    EXPECT_EQ(watch->began, 1);
    EXPECT_FALSE(watch->playingAtBegin);
    EXPECT_FALSE(player->isPlaying());
    player->endInterruption();
    EXPECT_EQ(watch->ended, 1);
    EXPECT_FALSE(player->isPlaying());

    // A delegate that does not answer them hears nothing.
    auto plain = std::make_shared<PlayerWatch>();
    player->setDelegate(plain);
    player->play();
    player->beginInterruption();
    player->endInterruption();
    EXPECT_FALSE(player->isPlaying());
}
