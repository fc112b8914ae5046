/*
 * Keeps one shared device whose settable state (version text, idiom, whether the idiom is
 * answered, orientation) sits behind a single mutex, each getter and setter locking it for one
 * read or write. The major version is parsed from the copy returned by systemVersion, so parsing
 * runs without the lock held.
 */
#include "UIDevice.h"

#include <cstdlib>

std::shared_ptr<UIDevice> UIDevice::currentDevice() {
    // A function-local static is created once, on the first call, with thread-safe initialisation
    // by the language; every caller shares this one instance.
    static const auto device = std::make_shared<UIDevice>(PassKey{});
    return device;
}

std::string UIDevice::systemVersion() const {
    std::lock_guard lock(m_mutex);
    return m_systemVersion;
}

void UIDevice::setSystemVersion(std::string version) {
    std::lock_guard lock(m_mutex);
    m_systemVersion = std::move(version);
}

// Reads like a lenient integer parse: leading spaces and tabs are skipped, one optional sign is
// taken, then digits up to the first non-digit ("6.1" gives 6, " -3x" gives -3, "abc" or "" gives
// 0).
int UIDevice::systemMajorVersion() const {
    const std::string text = systemVersion();
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    long value = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Saturates instead of overflowing int: "99999999999" gives 2147483647, and "-2147483648"
        // reaches 2147483648 here and returns the smallest int.
        if (value > 0x7fffffff) return negative ? -0x7fffffff - 1 : 0x7fffffff;
    }
    return static_cast<int>(negative ? -value : value);
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
    std::lock_guard lock(m_mutex);
    return m_idiom;
}

void UIDevice::setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) {
    std::lock_guard lock(m_mutex);
    m_idiom = idiom;
}

bool UIDevice::respondsToUserInterfaceIdiom() const {
    std::lock_guard lock(m_mutex);
    return m_respondsToIdiom;
}

void UIDevice::setRespondsToUserInterfaceIdiom(bool responds) {
    std::lock_guard lock(m_mutex);
    m_respondsToIdiom = responds;
}

UIDeviceOrientation UIDevice::orientation() const {
    std::lock_guard lock(m_mutex);
    return m_orientation;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    std::lock_guard lock(m_mutex);
    m_orientation = orientation;
}

void UIDevice::reset() {
    // All four fields go back to their defaults under one lock, so no reader sees a half-reset
    // device.
    std::lock_guard lock(m_mutex);
    m_systemVersion = kDefaultSystemVersion;
    m_idiom = UIUserInterfaceIdiom::Phone;
    m_respondsToIdiom = true;
    m_orientation = UIDeviceOrientation::Portrait;
}
