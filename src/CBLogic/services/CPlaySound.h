#pragma once
// A sound file of the application bundle played through the system sound service as an
// alert. A file that is missing or not a PCM WAVE makes the player silent.

#include <optional>
#include <string>

#include "SystemSound.h"

class CPlaySound {
public:
    CPlaySound() = default;
    ~CPlaySound();
    CPlaySound(const CPlaySound&) = delete;
    CPlaySound& operator=(const CPlaySound&) = delete;

    // Looks "name.extension" up in the bundle; when found, holds its path and makes a system
    // sound of it. Replaces what was held.
    void soundURLForResource(const std::string& name, const std::string& extension);
    // Plays the held sound as an alert; nothing when none is held.
    void playSystemSound() const;

    const std::optional<std::string>& m_soundFileURLRef() const { return m_soundFileURL; }

private:
    void dispose();

    std::optional<std::string> m_soundFileURL;
    SystemSoundID m_soundFileObject = 0;
};
