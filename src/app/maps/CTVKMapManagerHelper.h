#pragma once
// Start and stop of the map service's manager, which the main frame starts after a login and
// stops when it goes away. Until the maps are built this only remembers whether it runs.

#include <string>

class CTVKMapManagerHelper {
public:
    // Starts the manager with the access key; answers whether it started.
    static bool start(const std::string& key);
    static void stop();
    static bool isStarted();
};
