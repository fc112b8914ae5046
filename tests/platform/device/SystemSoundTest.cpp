// The system sound service: sounds from PCM WAVE files, alert plays counted, ids disposed.

#include "SystemSound.h"

#include <gtest/gtest.h>

#include "FileManager.h"
#include "TestSupport.h"
#include "WaveFile.h"

namespace {

// Play counts are read as differences from a snapshot taken here, because alertPlayCount is
// process-wide; two plays on id must raise it by exactly 2.
TEST(SystemSoundTest, AWaveFileBecomesASoundThatCountsItsPlaysUntilDisposed) {
    TempDir dir;
    const std::string path = (dir / "beep.wav").string();
    writeWaveFile(path, WaveAudio{8000, 1, std::vector<int16_t>(800, 1000)});
    SystemSoundID id = 0;
    ASSERT_EQ(SystemSound::createSystemSoundID(path, &id), SystemSound::kNoError);
    EXPECT_NE(id, 0u);

    const uint64_t before = SystemSound::alertPlayCount();
    SystemSound::playAlertSound(id);
    SystemSound::playAlertSound(id);
    EXPECT_EQ(SystemSound::alertPlayCount() - before, 2u);

    EXPECT_EQ(SystemSound::disposeSystemSoundID(id), SystemSound::kNoError);
    // Once disposed, the id is unknown: a play adds nothing to the count, and a second dispose
    // reports kUnknownSound instead of kNoError.
    SystemSound::playAlertSound(id);
    EXPECT_EQ(SystemSound::alertPlayCount() - before, 2u);
    EXPECT_EQ(SystemSound::disposeSystemSoundID(id), SystemSound::kUnknownSound);
}

TEST(SystemSoundTest, AFileThatIsNotAPCMWaveMakesNoSound) {
    TempDir dir;
    const std::string text = (dir / "notes.wav").string();
    ASSERT_TRUE(FileManager::writeFile(hexBytes("52 49 46 46 00"), text, true));
    // Both the written file and a path that was never created must fail alike with kFileError.
    for (const std::string& path : {text, (dir / "missing.wav").string()}) {
        SCOPED_TRACE(path);
        SystemSoundID id = 0;
        // soundCount is taken before each attempt so that a failed create is shown to add no sound
        // and to leave id at 0.
        const size_t sounds = SystemSound::soundCount();
        EXPECT_EQ(SystemSound::createSystemSoundID(path, &id), SystemSound::kFileError);
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(SystemSound::soundCount(), sounds);
    }
}

}  // namespace
