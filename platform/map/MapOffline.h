#pragma once
// Offline map packages and the map manager.
//
// An offline package is a map file (".obmap", see MapData.h) that the user copied into the
// application's documents. A scan counts them; an import checks each, moves the good ones
// into the home's map folder (<home>/maps) and loads them, so that they are drawn and
// searched from then on. The manager, once started, loads the maps the application ships
// (the bundle's "map" folder) and those imported before, and reports every change of the
// network's reachability to its general delegate.

#include <memory>
#include <string>

class NetworkReachability;

// Events of an offline scan or import, with their value.
enum : int {
    kMapOfflineImportBegins = 2,    // value: the packages to import
    kMapOfflineInvalidPackage = 3,  // value: the package's position (from 0)
    kMapOfflineImportEnds = 5,      // value: the packages imported
    kMapOfflineScanResult = 6,      // value: the packages found
};

class MapOfflineMapDelegate {
public:
    virtual ~MapOfflineMapDelegate() = default;
    virtual void onGetOfflineMapState(int type, int value) = 0;
};

// Threads: main thread; events reach the delegate on the main thread, after the call.
class MapOfflineMap : public std::enable_shared_from_this<MapOfflineMap> {
public:
    static std::shared_ptr<MapOfflineMap> create();
    void setDelegate(std::weak_ptr<MapOfflineMapDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // Counts the packages in the documents folder (event 6); with import, imports them
    // (events 2, 3 for each invalid one, 5). False when the documents folder cannot be read.
    bool scan(bool import);

    // The folder imported maps live in.
    static std::string mapFolder();

private:
    MapOfflineMap() = default;
    void report(int type, int value);
    std::weak_ptr<MapOfflineMapDelegate> m_delegate;
};

class MapGeneralDelegate {
public:
    virtual ~MapGeneralDelegate() = default;
    // A change of the network: 0 reachable, 1 not.
    virtual void onGetNetworkState(int state) = 0;
};

// Threads: main thread.
class MapManager {
public:
    // False (and not started) for an empty access key.
    static bool start(const std::string& accessKey, std::weak_ptr<MapGeneralDelegate> delegate);
    static void stop();
    static bool isStarted();
    // Loads the shipped and imported maps not loaded yet; answers how many were added.
    static int loadInstalledMaps();
    // For tests: reports a network state to the delegate as a change would.
    static void raiseNetworkStateForTesting(int state);
};
