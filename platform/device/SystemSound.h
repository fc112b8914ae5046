#pragma once
// The system sound service: short alert sounds made from PCM WAVE files and played by id.
// Headless, a play is counted (per sound and in all) instead of heard; tests read the counts.
// Any thread.

#include <cstdint>
#include <string>

using SystemSoundID = uint32_t;

class SystemSound {
public:
    SystemSound() = delete;

    static constexpr int32_t kNoError = 0;
    static constexpr int32_t kFileError = -1;     // the file is missing or not a PCM WAVE
    static constexpr int32_t kUnknownSound = -2;  // no sound has the id

    // A sound from the file: kNoError with the new id (never 0), or an error and no id.
    static int32_t createSystemSoundID(const std::string& path, SystemSoundID* outID);
    // Plays the sound as an alert (which vibrates where alerts do); nothing for an unknown id.
    static void playAlertSound(SystemSoundID id);
    static int32_t disposeSystemSoundID(SystemSoundID id);

    // Alert plays so far, of all sounds; and the sounds that exist now.
    static uint64_t alertPlayCount();
    static size_t soundCount();
};
