/*
 * Tests offline map packages and the map manager. MapOfflineMap scans the documents folder for
 * .obmap files, moves valid ones into its map folder, loads them and reports progress as (type,
 * value) events. MapManager starts with a key, loads shipped and installed maps and forwards
 * network reachability changes. The fixture empties both folders and the map library before each
 * test, and afterwards stops the manager, clears the reachability override and empties the
 * library. Events are checked as exact sequences after the main loop runs, since none arrive
 * inside the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "Bundle.h"
#include "Clock.h"
#include "FileManager.h"
#include "MapData.h"
#include "MapGeography.h"
#include "MapOffline.h"
#include "NetworkReachability.h"
#include "RunLoop.h"

namespace {

namespace fs = std::filesystem;

class OfflineRecorder : public MapOfflineMapDelegate, public MapGeneralDelegate {
public:
    void onGetOfflineMapState(int type, int value) override { events.push_back({type, value}); }
    void onGetNetworkState(int state) override { network.push_back(state); }
    std::vector<std::pair<int, int>> events;
    std::vector<int> network;
};

// A small map of its own: one street with numbers, in a town far from the demo city.
const char* kOfflineTown = R"({"name":"小镇","city":"河口镇","province":"南粤省",
 "bounds":{"west":110.0,"south":20.0,"east":110.02,"north":20.02},
 "districts":[{"name":"河东区","points":[[110.0,20.0],[110.02,20.0],[110.02,20.02],[110.0,20.02]]}],
 "roads":[{"name":"渡口路","class":"primary","points":[[110.001,20.01],[110.019,20.01]],
   "numbers":[{"n":1,"at":[110.001,20.0101]},{"n":99,"at":[110.019,20.0101]}]}]})";

class MapOfflineTest : public ::testing::Test {
protected:
    MapOfflineTest() {
        MapLibrary::clear();
        // Removing both folders gives each test an empty start; errors are ignored because a
        // folder may not exist yet.
        for (const auto& folder : {FileManager::documentsDirectory(), MapOfflineMap::mapFolder()}) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
        // Called only for its side effect, with the result discarded, before tests write files
        // into the folder.
        FileManager::documentsDirectory();
    }
    ~MapOfflineTest() override {
        MapManager::stop();
        NetworkReachability::overrideAllFlags(std::nullopt);
        MapLibrary::clear();
    }
    void put(const std::string& name, const std::string& text) {
        std::ofstream(FileManager::documentsDirectory() + "/" + name) << text;
    }
    // A fresh MapOfflineMap for each scan, while events keep piling up in the shared recorder
    // until a test clears them.
    std::vector<std::pair<int, int>> scan(bool import) {
        auto offline = MapOfflineMap::create();
        offline->setDelegate(recorder);
        EXPECT_TRUE(offline->scan(import));
        EXPECT_TRUE(recorder->events.empty());  // never inside the call
        RunLoop::main().runPending();
        return recorder->events;
    }
    ManualClockScope clock;
    std::shared_ptr<OfflineRecorder> recorder = std::make_shared<OfflineRecorder>();
};

TEST_F(MapOfflineTest, NoPackageReportsAScanOfNone) {
    put("notes.txt", "not a map");
    // A file that is not a package produces a single event with value 0.
    EXPECT_EQ(scan(true), (std::vector<std::pair<int, int>>{{6, 0}}));
}

TEST_F(MapOfflineTest, AValidAndAnInvalidPackage) {
    put("a-town.obmap", kOfflineTown);
    put("b-broken.obmap", R"({"name":"no bounds"})");
    // Before the scan, the town's map is not loaded, so its address cannot be found.
    EXPECT_FALSE(MapGeography::locate("渡口路50号", "河口镇"));
    // One good and one broken package produce these four events, and the exact order is part of
    // what is checked.
    EXPECT_EQ(scan(true), (std::vector<std::pair<int, int>>{{6, 2}, {2, 2}, {3, 1}, {5, 1}}));
    // The good one moved under the home and is used; the bad one stays.
    EXPECT_TRUE(FileManager::isFile(MapOfflineMap::mapFolder() + "/a-town.obmap"));
    EXPECT_FALSE(FileManager::fileExists(FileManager::documentsDirectory() + "/a-town.obmap"));
    EXPECT_TRUE(FileManager::isFile(FileManager::documentsDirectory() + "/b-broken.obmap"));
    auto found = MapGeography::locate("渡口路50号", "河口镇");
    ASSERT_TRUE(found);
    // Number 50 lies about midway between 1 at 110.001 and 99 at 110.019, which is near 110.01.
    EXPECT_NEAR(found->geoPt().longitude, 110.01, 1e-3);
    // A scan alone only counts.
    recorder->events.clear();
    // The good package has already moved out of documents, so a plain scan counts only the broken
    // one and imports nothing.
    EXPECT_EQ(scan(false), (std::vector<std::pair<int, int>>{{6, 1}}));
}

TEST_F(MapOfflineTest, TheManagerLoadsShippedAndImportedMapsAndReportsTheNetwork) {
    // An empty key is refused and leaves the manager stopped.
    EXPECT_FALSE(MapManager::start("", recorder));
    EXPECT_FALSE(MapManager::isStarted());
    ASSERT_TRUE(MapManager::start("key", recorder));
    EXPECT_TRUE(MapManager::isStarted());
    // Starting loads the shipped demo map, so its address resolves.
    EXPECT_TRUE(MapGeography::locate("望江路10号", "青禾市"));
    // The count of newly loaded maps; the maps start() loaded are not loaded again.
    EXPECT_EQ(MapManager::loadInstalledMaps(), 0);  // nothing twice
    // Flags 0 and then reachable produce states 1 and then 0, each delivered on a pass of the main
    // loop.
    NetworkReachability::overrideAllFlags(0);
    RunLoop::main().runPending();
    NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
    RunLoop::main().runPending();
    EXPECT_EQ(recorder->network, (std::vector<int>{1, 0}));
    // Delivered at once: the count rises to 3 without running the loop.
    MapManager::raiseNetworkStateForTesting(1);
    EXPECT_EQ(recorder->network.size(), 3u);
    // After stop, neither a raised state nor a reachability change reaches the delegate.
    MapManager::stop();
    MapManager::raiseNetworkStateForTesting(1);
    NetworkReachability::overrideAllFlags(0);
    RunLoop::main().runPending();
    EXPECT_EQ(recorder->network.size(), 3u);
}

}  // namespace
