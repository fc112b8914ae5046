/*
 * Keeps one process-wide audio session state in file-level globals guarded by a single mutex.
 * sharedInstance is a stateless handle to that state, so every accessor locks the mutex and then
 * reads or writes the globals. The recorder calls canRecord before it starts.
 */
#include "AVAudioSession.h"

#include <mutex>

namespace {
std::mutex g_sessionMutex;
std::string g_category = AVAudioSessionCategoryAmbient;
unsigned g_options = AVAudioSessionCategoryOptionNone;
bool g_active = false;
bool g_inputAvailable = true;
}  // namespace

AVAudioSession& AVAudioSession::sharedInstance() {
    static AVAudioSession session;
    return session;
}

// Unknown names are rejected before the lock is taken, which leaves both values as they were;
// names are compared by string content.
bool AVAudioSession::setCategory(const std::string& category, unsigned options) {
    if (category != AVAudioSessionCategoryRecord && category != AVAudioSessionCategoryPlayback &&
        category != AVAudioSessionCategoryPlayAndRecord &&
        category != AVAudioSessionCategoryAmbient)
        return false;
    std::lock_guard lock(g_sessionMutex);
    g_category = category;
    g_options = options;
    return true;
}

std::string AVAudioSession::category() const {
    std::lock_guard lock(g_sessionMutex);
    return g_category;
}

unsigned AVAudioSession::categoryOptions() const {
    std::lock_guard lock(g_sessionMutex);
    return g_options;
}

bool AVAudioSession::setActive(bool active) {
    std::lock_guard lock(g_sessionMutex);
    g_active = active;
    return true;
}

bool AVAudioSession::isActive() const {
    std::lock_guard lock(g_sessionMutex);
    return g_active;
}

bool AVAudioSession::canRecord() const {
    std::lock_guard lock(g_sessionMutex);
    // Playback and Ambient never allow recording, even when the session is active and has a
    // microphone.
    return g_active && g_inputAvailable &&
           (g_category == AVAudioSessionCategoryRecord ||
            g_category == AVAudioSessionCategoryPlayAndRecord);
}

bool AVAudioSession::isInputAvailable() const {
    std::lock_guard lock(g_sessionMutex);
    return g_inputAvailable;
}

void AVAudioSession::setInputAvailable(bool available) {
    std::lock_guard lock(g_sessionMutex);
    g_inputAvailable = available;
}

void AVAudioSession::reset() {
    std::lock_guard lock(g_sessionMutex);
    // Matches the initial values of the globals above.
    g_category = AVAudioSessionCategoryAmbient;
    g_options = AVAudioSessionCategoryOptionNone;
    g_active = false;
    g_inputAvailable = true;
}
