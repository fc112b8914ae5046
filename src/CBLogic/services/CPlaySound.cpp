/*
 * Holds at most one system sound made from a bundle resource, disposing of the old one before
 * loading a new one and on destruction.
 */
#include "CPlaySound.h"

#include "Bundle.h"

CPlaySound::~CPlaySound() {
    dispose();
}

void CPlaySound::soundURLForResource(const std::string& name, const std::string& extension) {
    dispose();
    auto path = Bundle::main().pathForResource(name, extension);
    if (!path) return;
    SystemSoundID id = 0;
    // When creation fails, nothing is kept, so a later playSystemSound stays silent.
    if (SystemSound::createSystemSoundID(*path, &id) != SystemSound::kNoError) return;
    m_soundFileURL = std::move(path);
    m_soundFileObject = id;
}

void CPlaySound::playSystemSound() const {
    if (m_soundFileURL) SystemSound::playAlertSound(m_soundFileObject);
}

void CPlaySound::dispose() {
    // Zero marks that no sound is held; resetting to it makes a second dispose do nothing.
    if (m_soundFileObject != 0) SystemSound::disposeSystemSoundID(m_soundFileObject);
    m_soundFileObject = 0;
    m_soundFileURL.reset();
}
