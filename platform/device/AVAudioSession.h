#pragma once
// The application's audio session: a category (record or playback) and whether it is
// active. Recording needs the record category on an active session.

#include <string>

inline constexpr const char* AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr const char* AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord =
    "AVAudioSessionCategoryPlayAndRecord";
inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";

class AVAudioSession {
public:
    static AVAudioSession& sharedInstance();

    // False (and the category unchanged) for a name that is not a category.
    bool setCategory(const std::string& category);
    std::string category() const;
    bool setActive(bool active);
    bool isActive() const;
    bool canRecord() const;

    // Back to the start state (ambient, inactive), for tests.
    void reset();

private:
    AVAudioSession() = default;
};
