/*
 * Finds map packages (files ending in .obmap), loads them into MapLibrary, and watches network
 * reachability for the map manager. MapOfflineMap::scan counts the packages in the documents
 * folder and, when importing, loads each, moves it into the maps folder under the home directory
 * and adds it to the library, reporting progress to its delegate on the main queue. MapManager
 * keeps its state in one static: start loads shipped and installed packages and reports
 * reachability changes to its delegate until stop. Each loaded package is remembered by path with
 * a weak pointer, so loading again skips maps still in the library.
 */
#include "MapOffline.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Bundle.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "MapData.h"
#include "NetworkReachability.h"
#include "RunLoop.h"

namespace {

constexpr const char* kOfflineSuffix = ".obmap";

bool offlineIsPackage(const std::string& name) {
    const std::string suffix = kOfflineSuffix;
    // The name must be longer than the suffix, so "city.obmap" counts while a bare ".obmap" does
    // not.
    return name.size() > suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> offlinePackagesIn(const std::string& folder, bool* readable = nullptr) {
    std::vector<std::string> out;
    const auto names = FileManager::contentsOfDirectory(folder);
    // The flag separates a folder that cannot be listed from one that holds no packages.
    if (readable) *readable = names.has_value();
    if (!names) return out;
    for (const auto& name : *names)
        if (offlineIsPackage(name) && FileManager::isFile(folder + "/" + name)) out.push_back(name);
    // Sorting fixes the order, so the indexes in scan reports follow name order.
    std::sort(out.begin(), out.end());
    return out;
}

// Maps loaded from files, so that a second start loads nothing twice (while the map is
// still in the library).
std::map<std::string, std::weak_ptr<const MapData>>& offlineLoaded() {
    static std::map<std::string, std::weak_ptr<const MapData>> loaded;
    return loaded;
}
bool offlineIsLoaded(const std::string& path) {
    auto found = offlineLoaded().find(path);
    if (found == offlineLoaded().end()) return false;
    // A path counts as loaded only while its map is alive and still in MapLibrary::maps(); an
    // expired pointer or a map taken out of the library lets it load again.
    auto map = found->second.lock();
    const auto maps = MapLibrary::maps();
    return map && std::find(maps.begin(), maps.end(), map) != maps.end();
}

struct ManagerState {
    bool started = false;
    std::weak_ptr<MapGeneralDelegate> delegate;
    std::shared_ptr<NetworkReachability> reachability;
};
ManagerState& managerState() {
    static ManagerState state;
    return state;
}

void managerReport(int state) {
    auto& s = managerState();
    // Reports are dropped before start and after stop, and the weak delegate is not kept alive by
    // the manager.
    if (!s.started) return;
    if (auto d = s.delegate.lock()) d->onGetNetworkState(state);
}

}  // namespace

std::shared_ptr<MapOfflineMap> MapOfflineMap::create() {
    return std::shared_ptr<MapOfflineMap>(new MapOfflineMap());
}

std::string MapOfflineMap::mapFolder() {
    return FileManager::homeDirectory() + "/maps";
}

void MapOfflineMap::report(int type, int value) {
    // The weak capture lets the object go away before the queued block runs, in which case the
    // report is dropped.
    std::weak_ptr<MapOfflineMap> weak = weak_from_this();
    DispatchQueue::main()->async([weak, type, value] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->m_delegate.lock()) d->onGetOfflineMapState(type, value);
    });
}

bool MapOfflineMap::scan(bool import) {
    const std::string documents = FileManager::documentsDirectory();
    bool readable = false;
    const auto packages = offlinePackagesIn(documents, &readable);
    // False only when the documents folder cannot be listed; failed imports still return true.
    if (!readable) return false;
    const int count = static_cast<int>(packages.size());
    report(kMapOfflineScanResult, count);
    // The scan count is reported every time; the begin and end reports come only when importing
    // and there is at least one package.
    if (!import || count == 0) return true;
    report(kMapOfflineImportBegins, count);
    FileManager::createDirectory(mapFolder(), true);
    int imported = 0;
    for (int i = 0; i < count; ++i) {
        const std::string from = documents + "/" + packages[i];
        // Checked whole before anything moves: a refused package stays where it was.
        auto map = MapData::load(from);
        const std::string to = mapFolder() + "/" + packages[i];
        if (!map) {
            // The value reported is the package's index in the sorted list.
            report(kMapOfflineInvalidPackage, i);
            continue;
        }
        // Removing the destination first lets an imported package replace an installed one of the
        // same name.
        FileManager::removeItem(to);
        if (!FileManager::moveItem(from, to)) {
            report(kMapOfflineInvalidPackage, i);
            continue;
        }
        // Recording the new path lets loadInstalledMaps skip this map while it stays in the
        // library.
        offlineLoaded()[to] = map;
        MapLibrary::add(map);
        ++imported;
    }
    // The count covers only packages that both loaded and moved.
    report(kMapOfflineImportEnds, imported);
    return true;
}

// --- The manager -------------------------------------------------------------------------------

int MapManager::loadInstalledMaps() {
    int added = 0;
    std::vector<std::string> paths;
    const std::string shipped = Bundle::main().bundlePath() + "/map";
    // Shipped packages are loaded before installed ones; packages that fail to load are skipped
    // silently and are not counted.
    for (const auto& name : offlinePackagesIn(shipped)) paths.push_back(shipped + "/" + name);
    for (const auto& name : offlinePackagesIn(MapOfflineMap::mapFolder()))
        paths.push_back(MapOfflineMap::mapFolder() + "/" + name);
    for (const auto& path : paths) {
        if (offlineIsLoaded(path)) continue;
        if (auto map = MapData::load(path)) {
            offlineLoaded()[path] = map;
            MapLibrary::add(map);
            ++added;
        }
    }
    return added;
}

bool MapManager::start(const std::string& accessKey, std::weak_ptr<MapGeneralDelegate> delegate) {
    // The key is checked here only for being empty.
    if (accessKey.empty()) return false;
    auto& s = managerState();
    // The delegate is replaced before the started check, so a repeated start swaps delegates
    // without reloading maps.
    s.delegate = std::move(delegate);
    if (s.started) return true;
    s.started = true;
    loadInstalledMaps();
    // Any connection at all: 0.0.0.0.
    s.reachability = NetworkReachability::createWithAddress(IPv4SocketAddress{});
    if (s.reachability) {
        s.reachability->setCallback([](NetworkReachability&, uint32_t flags) {
            // Reachable is reported as 0, anything else as 1.
            managerReport((flags & kNetworkReachabilityFlagsReachable) ? 0 : 1);
        });
        s.reachability->scheduleWithRunLoop(RunLoop::main());
    }
    return true;
}

void MapManager::stop() {
    auto& s = managerState();
    if (s.reachability) {
        // The callback is cleared and unscheduled before release so that no report arrives after
        // stop.
        s.reachability->setCallback(nullptr);
        s.reachability->unscheduleFromRunLoop(RunLoop::main());
    }
    s.reachability.reset();
    s.started = false;
    s.delegate.reset();
}

bool MapManager::isStarted() {
    return managerState().started;
}

void MapManager::raiseNetworkStateForTesting(int state) {
    // This goes through the same path as real changes, so nothing is reported unless the manager
    // is started.
    managerReport(state);
}
