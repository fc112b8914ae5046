#pragma once
// Start and stop of the map service's manager, which the main frame starts after a login and
// stops when it goes away. The manager loads the shipped and imported maps and reports the
// network's state to its general delegate, which turns every report into "TVKMMSE".
//
// Threads: main thread.

#include <memory>
#include <string>

#include "MapOffline.h"

// The manager's general delegate.
class CTVKMapManagerHelperNotication : public MapGeneralDelegate {
public:
    static constexpr const char* kNetworkStateNotification = "TVKMMSE";

    bool m_bStartsuccess() const { return _bStartsuccess; }
    void setM_bStartsuccess(bool success) { _bStartsuccess = success; }
    // Any report marks the start as failed and posts "TVKMMSE" (no object).
    void onGetNetworkState(int state) override;

private:
    bool _bStartsuccess = false;
};

class CTVKMapManagerHelper {
public:
    // The key under which the bundle's "syscfg.plist" holds the map access key.
    static constexpr const char* kAccessKeyConfigKey = "mapaccesskey";

    // Starts the manager with the access key (an empty key: the one the bundle configures);
    // a start that fails stops again. Answers whether it started.
    static bool start(const std::string& key);
    static void stop();
    // Whether the last start succeeded and no network report came since.
    static bool isStartSuccess();
    // Whether the manager runs.
    static bool isStarted();
    // The access key of the bundle's "syscfg.plist"; empty when none is configured.
    static std::string configuredAccessKey();
    // The general delegate while the manager runs.
    static std::shared_ptr<CTVKMapManagerHelperNotication> notication();
};
