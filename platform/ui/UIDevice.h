#pragma once
// The device: a phone whose system version text is settable (screens branch on the major
// version: 6 and below against 7 and above).

#include <memory>
#include <mutex>
#include <string>

#include "Value.h"

enum class UIUserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

enum class UIDeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

class UIDevice : public Object {
public:
    static constexpr const char* kDefaultSystemVersion = "7.0";

    static std::shared_ptr<UIDevice> currentDevice();

    // "7.0" unless set.
    std::string systemVersion() const;
    void setSystemVersion(std::string version);
    // The integer value of the version text's start ("6.1" → 6; 0 when it has none).
    int systemMajorVersion() const;
    std::string systemName() const { return "iPhone OS"; }
    std::string model() const { return "iPhone"; }
    std::string localizedModel() const { return "iPhone"; }
    std::string name() const { return "iPhone"; }

    UIUserInterfaceIdiom userInterfaceIdiom() const;
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom);
    // Whether the device answers the idiom question at all (devices of old systems did
    // not); true unless set.
    bool respondsToUserInterfaceIdiom() const;
    void setRespondsToUserInterfaceIdiom(bool responds);

    UIDeviceOrientation orientation() const;
    void setOrientation(UIDeviceOrientation orientation);

    // Back to the defaults.
    void reset();

    std::string className() const override { return "UIDevice"; }

    struct PassKey {};
    explicit UIDevice(PassKey) {}

private:
    mutable std::mutex m_mutex;
    std::string m_systemVersion = kDefaultSystemVersion;
    UIUserInterfaceIdiom m_idiom = UIUserInterfaceIdiom::Phone;
    bool m_respondsToIdiom = true;
    UIDeviceOrientation m_orientation = UIDeviceOrientation::Portrait;
};
