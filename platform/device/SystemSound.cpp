/*
 * Keeps the decoded WAVE audio of every created sound in one process-wide table, keyed by id and
 * guarded by a single mutex. Creation decodes the file before it takes the lock. Playing an id
 * still in the table only raises one total count, and disposing removes the entry.
 */
#include "SystemSound.h"

#include <map>
#include <mutex>

#include "WaveFile.h"

namespace {

struct Sounds {
    std::mutex mutex;
    std::map<SystemSoundID, WaveAudio> byID;
    SystemSoundID lastID = 0;
    uint64_t plays = 0;
};

Sounds& sounds() {
    static Sounds instance;
    return instance;
}

}  // namespace

int32_t SystemSound::createSystemSoundID(const std::string& path, SystemSoundID* outID) {
    WaveAudio audio;
    try {
        audio = readWaveFile(path);
    } catch (const WaveFormatError&) {
        return kFileError;
    }
    Sounds& s = sounds();
    std::lock_guard lock(s.mutex);
    // The counter starts at 0 and is raised before use, so the first id is 1 and a successful
    // create never yields 0.
    const SystemSoundID id = ++s.lastID;
    s.byID.emplace(id, std::move(audio));
    if (outID) *outID = id;
    return kNoError;
}

void SystemSound::playAlertSound(SystemSoundID id) {
    Sounds& s = sounds();
    std::lock_guard lock(s.mutex);
    if (s.byID.count(id) != 0) ++s.plays;
}

int32_t SystemSound::disposeSystemSoundID(SystemSoundID id) {
    Sounds& s = sounds();
    std::lock_guard lock(s.mutex);
    return s.byID.erase(id) != 0 ? kNoError : kUnknownSound;
}

uint64_t SystemSound::alertPlayCount() {
    Sounds& s = sounds();
    std::lock_guard lock(s.mutex);
    return s.plays;
}

size_t SystemSound::soundCount() {
    Sounds& s = sounds();
    std::lock_guard lock(s.mutex);
    return s.byID.size();
}
