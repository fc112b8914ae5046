#pragma once
// The application's audio session: a category (record or playback) and whether it is
// active. Recording needs the record category on an active session.

#include <string>

inline constexpr const char* AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord =
    "AVAudioSessionCategoryPlayAndRecord";
inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";

// Options of a category, as a bit set.
enum AVAudioSessionCategoryOptions : unsigned {
    AVAudioSessionCategoryOptionNone = 0,
    // This application's sound plays along with other applications' sound instead of
    // silencing it.
    AVAudioSessionCategoryOptionMixWithOthers = 1u << 0,
};

class AVAudioSession {
public:
    static AVAudioSession& sharedInstance();

    // False (and category and options unchanged) for a name that is not a category. The
    // one-argument form sets no options.
    bool setCategory(const std::string& category,
                     unsigned options = AVAudioSessionCategoryOptionNone);
    std::string category() const;
    unsigned categoryOptions() const;
    bool setActive(bool active);
    bool isActive() const;
    // Active, in a recording category, and with a microphone to record from.
    bool canRecord() const;
    // Whether the device has a microphone (a switch for tests and hosts; on at the start).
    bool isInputAvailable() const;
    void setInputAvailable(bool available);

    // Back to the start state (ambient without options, inactive, microphone on), for tests.
    void reset();

private:
    AVAudioSession() = default;
};
