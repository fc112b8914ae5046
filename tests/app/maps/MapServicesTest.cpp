// The map services around the map stand-in: the manager started with the bundle's access
// key and its network reports, the per-delegate search objects, and the map settings and
// offline import screens with real map packages in the documents folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CTVKMapManagerHelper.h"
#include "CTVKSearchHelper.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "ImportOfflineMapViewController.h"
#include "MapSettingViewController.h"
#include "MapsTestSupport.h"
#include "NotificationCenter.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UITableView.h"
#include "UIWindow.h"

namespace fs = std::filesystem;

namespace {

using namespace mapstest;

// Runs outside the MapsTest fixture, so it brings its own manual clock and clears the map library
// itself at the end; the observer counts notifications posted under the name the manager uses for
// network reports.
TEST(MapManagerHelper, StartsWithTheConfiguredKeyAndReportsTheNetwork) {
    ManualClockScope clock;
    EXPECT_EQ(CTVKMapManagerHelper::configuredAccessKey(), "obrin-demo-map-key");
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(
        &posted, [&](const Notification&) { ++posted; }, "TVKMMSE");
    // This first start passes no key of its own; the later start with an explicit key checks that
    // path separately, and both must report success.
    ASSERT_TRUE(CTVKMapManagerHelper::start(""));
    EXPECT_TRUE(CTVKMapManagerHelper::isStarted());
    EXPECT_TRUE(CTVKMapManagerHelper::isStartSuccess());
    // The shipped demo city is loaded: its streets are found.
    EXPECT_TRUE(MapGeography::locate("望江路10号", "青禾市"));

    // A network report of state 1 is raised; the observer only hears it once the main loop runs
    // its pending work, so the count is read after runPending. The report clears the success flag
    // while the manager stays started.
    MapManager::raiseNetworkStateForTesting(1);
    RunLoop::main().runPending();
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(CTVKMapManagerHelper::isStartSuccess());
    EXPECT_TRUE(CTVKMapManagerHelper::isStarted());  // not restarted, not stopped

    CTVKMapManagerHelper::stop();
    EXPECT_FALSE(CTVKMapManagerHelper::isStarted());
    EXPECT_FALSE(CTVKMapManagerHelper::isStartSuccess());
    EXPECT_FALSE(CTVKMapManagerHelper::notication());
    // An explicit key is used as it is.
    ASSERT_TRUE(CTVKMapManagerHelper::start("another-key"));
    EXPECT_TRUE(CTVKMapManagerHelper::isStartSuccess());
    CTVKMapManagerHelper::stop();
    NotificationCenter::defaultCenter().removeObserver(&posted);
    // Without a fixture nothing else removes the demo city found after start, so the library is
    // cleared here to keep later tests independent.
    MapLibrary::clear();
}

// Records each address and geocode answer: the address string when a result came with code 0,
// otherwise an empty string, so an empty entry marks a failed search. Route answers are ignored.
class SearchHelperRecorder : public MapSearchDelegate {
public:
    void onGetAddrResult(MapSearch&, const std::shared_ptr<MapAddrResult>& result,
                         int code) override {
        addresses.push_back(result && code == 0 ? result->strAddr() : "");
    }
    void onGetTransitRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>&, int) override {
    }
    void onGetDrivingRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>&, int) override {
    }
    void onGetWalkingRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>&, int) override {
    }
    void onGetGeoCodeResult(MapSearch&, const std::shared_ptr<MapAddrResult>& result,
                            int code) override {
        geocodes.push_back(result && code == 0 ? result->strAddr() : "");
    }
    std::vector<std::string> addresses;
    std::vector<std::string> geocodes;
};

class SearchHelperTest : public MapsTest {};

// Entries are keyed by delegate and selector name: a with two names plus b with one makes three,
// and the ten repeats of an existing pair add nothing, so the count ends at before + 3.
TEST_F(SearchHelperTest, OneObjectPerDelegateAndNameAndTheRegistryDoesNotGrow) {
    auto a = std::make_shared<SearchHelperRecorder>();
    auto b = std::make_shared<SearchHelperRecorder>();
    const size_t before = CTVKSearchHelper::registeredCount();
    auto first = CTVKSearchHelper::setTVKSearchDelegate(a, "reverseGeocode:");
    EXPECT_EQ(CTVKSearchHelper::setTVKSearchDelegate(a, "reverseGeocode:"), first);
    auto other = CTVKSearchHelper::setTVKSearchDelegate(a, "geocode:withCity:");
    EXPECT_NE(other, first);
    EXPECT_NE(CTVKSearchHelper::setTVKSearchDelegate(b, "reverseGeocode:"), first);
    for (int i = 0; i < 10; ++i) CTVKSearchHelper::setTVKSearchDelegate(a, "reverseGeocode:");
    EXPECT_EQ(CTVKSearchHelper::registeredCount(), before + 3);
    EXPECT_FALSE(CTVKSearchHelper::setTVKSearchDelegate(nullptr, "reverseGeocode:"));

    // Each delegate hears only its own searches.
    provider->addrDelay = 0.5;
    // With the provider's address delay at 0.5 s, settle pumps the main loop on virtual time until
    // a's answer arrives; a non-empty address means code 0, and b, registered for the same name,
    // must have heard nothing.
    ASSERT_TRUE(CTVKSearchHelper::TVKSearchDelegateReverseGeocode(a, kDriveFrom));
    ASSERT_TRUE(settle([&] { return a->addresses.size() == 1; }));
    EXPECT_FALSE(a->addresses[0].empty());
    EXPECT_TRUE(b->addresses.empty());

    // Removing by delegate drops every name registered for it, here all three entries.
    CTVKSearchHelper::removeTVKSearchDelegate(a.get());
    CTVKSearchHelper::removeTVKSearchDelegate(b.get());
    EXPECT_EQ(CTVKSearchHelper::registeredCount(), before);
    // A delegate gone leaves no entry behind.
    auto gone = std::make_shared<SearchHelperRecorder>();
    // gone is released while still registered; registering c afterwards leaves only one entry
    // above before, so the dead delegate's entry is no longer counted.
    CTVKSearchHelper::setTVKSearchDelegate(gone, "reverseGeocode:");
    gone.reset();
    auto c = std::make_shared<SearchHelperRecorder>();
    CTVKSearchHelper::setTVKSearchDelegate(c, "reverseGeocode:");
    EXPECT_EQ(CTVKSearchHelper::registeredCount(), before + 1);
    CTVKSearchHelper::removeTVKSearchDelegate(c.get());
}

// Several listeners share one search object: each answer reaches every member of the internal set.
TEST_F(SearchHelperTest, SharedObjectAndListenerSet) {
    auto a = std::make_shared<SearchHelperRecorder>();
    auto b = std::make_shared<SearchHelperRecorder>();
    auto internal = std::make_shared<CTVKSearchHelperInternal>();
    EXPECT_TRUE(internal->Add(a));
    EXPECT_TRUE(internal->Add(b));
    // Adding a again still returns true, but the set keeps each delegate once, so the count is 2.
    EXPECT_TRUE(internal->Add(a));
    EXPECT_EQ(internal->Count(), 2u);
    auto shared = CTVKSearchHelper::AddTVKSearchDelegate(internal);
    EXPECT_EQ(shared, CTVKSearchHelper::GetTVKSearch());
    ASSERT_TRUE(shared->reverseGeocode(kDriveTo));
    ASSERT_TRUE(settle([&] { return a->addresses.size() == 1 && b->addresses.size() == 1; }));
    EXPECT_EQ(a->addresses, b->addresses);
    EXPECT_TRUE(internal->Remove(b.get()));
    EXPECT_FALSE(internal->Remove(b.get()));
    EXPECT_EQ(internal->Count(), 1u);
    CTVKSearchHelper::RemoveTVKSearchDelegate(internal);
    ASSERT_TRUE(shared->reverseGeocode(kDriveTo));
    // The provider's default address delay is 1 s, so three seconds are enough for an answer to
    // arrive; a's list staying at one shows the removed set no longer hears it.
    pass(3);
    EXPECT_EQ(a->addresses.size(), 1u);  // nobody listens any more
}

// The screen group the settings and the import live in: records the switches it is asked.
class MapSettingsContainer : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    // Records the target id with the parameter's previous id, or -1 when there is no parameter,
    // for each forward switch, and only the target id for each backward switch.
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        next.emplace_back(vclId, param ? param->prevVclID() : -1);
    }
    void switchViewPrev(int32_t vclId, const ParamPtr&) override { prev.push_back(vclId); }
    std::vector<std::pair<int32_t, int32_t>> next;
    std::vector<int32_t> prev;
};

// Valid map packages of small towns of their own, far from the demo city.
std::string mapServicesTown(int i) {
    // Town i spans 0.02 degrees east from longitude 100 + i, with one road along latitude 20.01
    // numbered 1 and 99 at its ends; for i = 2 that is west 102.00, east 102.02 and a road from
    // 102.001 to 102.019.
    const double west = 100.0 + i;
    char text[1024];
    std::snprintf(text, sizeof text,
                  R"({"name":"镇%d","city":"镇%d","province":"南粤省",
 "bounds":{"west":%.2f,"south":20.0,"east":%.2f,"north":20.02},
 "districts":[],
 "roads":[{"name":"渡口路","class":"primary","points":[[%.3f,20.01],[%.3f,20.01]],
   "numbers":[{"n":1,"at":[%.3f,20.0101]},{"n":99,"at":[%.3f,20.0101]}]}]})",
                  i, i, west, west + 0.02, west + 0.001, west + 0.019, west + 0.001, west + 0.019);
    return text;
}

class MapSettingsScreensTest : public MapsTest {
protected:
    // Each test gets a fresh headless UI, an empty alert record and a 320x480 key window whose
    // root is the recording container; stale packages are removed first so files from an earlier
    // run are not imported.
    MapSettingsScreensTest() {
        resetHeadlessUi();
        UIAlertView::resetRecord();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        container = std::make_shared<MapSettingsContainer>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        cleanPackages();
    }
    ~MapSettingsScreensTest() override {
        // Open alerts are dismissed, animations finished and the main loop drained before the
        // window is hidden and released, so no pending work outlives the screens.
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        AnimationEngine::completeAll();
        RunLoop::main().runPending();
        window->setHidden(true);
        window.reset();
        container.reset();
        settleAndResetHeadlessUi();
        UIAlertView::resetRecord();
        cleanPackages();
    }
    // Only what these tests put there.
    static void cleanPackages() {
        // Only the four names these tests use are removed, from both the documents and the map
        // folder; the error_code overload keeps a missing file from throwing.
        std::error_code ignored;
        for (const auto& folder : {FileManager::documentsDirectory(), MapOfflineMap::mapFolder()})
            for (const char* name :
                 {"town-1.obmap", "town-2.obmap", "town-3.obmap", "broken.obmap"})
                fs::remove(fs::path(folder) / name, ignored);
    }
    static void put(const std::string& name, const std::string& text) {
        std::ofstream(FileManager::documentsDirectory() + "/" + name) << text;
    }
    template <class T>
    std::shared_ptr<T> show(int32_t vclId) {
        // Adds the screen to the container, tags its view with the given id, names the settings
        // screen as where it came from, then lets half a second pass so its appearance work runs.
        auto screen = std::make_shared<T>(CGRectMake(0, 0, 320, 480), nullptr);
        container->addViewController(screen);
        screen->view()->setTag(vclId);
        screen->setPrevVclID(MapSettingViewController::kViewId);
        pass(0.5);
        return screen;
    }
    std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& alert : UIAlertView::visibleAlerts()) out.push_back(alert->message());
        return out;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<MapSettingsContainer> container;
};

TEST_F(MapSettingsScreensTest, SettingsLeadToTheImport) {
    auto screen = show<MapSettingViewController>(MapSettingViewController::kViewId);
    EXPECT_NE(HeadlessHost::findByText(*window, "地图设置"), nullptr);
    auto* row = HeadlessHost::findByText(*window, "导入离线地图");
    ASSERT_NE(row, nullptr);
    // The import row carries tag 100; tapping it must record one forward switch to 580000 with
    // 570000 as the previous id.
    EXPECT_EQ(row->tag(), 100);
    EXPECT_FALSE(Snapshot::save(*window, "map_settings", 2).empty());
    ASSERT_TRUE(HeadlessHost::tapView(*row));
    pass(0.5);
    EXPECT_EQ(container->next, (std::vector<std::pair<int32_t, int32_t>>{{580000, 570000}}));
}

TEST_F(MapSettingsScreensTest, ImportOfThreePackagesEndsWithOneAlert) {
    for (int i = 1; i <= 3; ++i) put("town-" + std::to_string(i) + ".obmap", mapServicesTown(i));
    auto screen = show<ImportOfflineMapViewController>(ImportOfflineMapViewController::kViewId);
    EXPECT_NE(screen->textView()->text().find("2、通过iTunes把离线地图压缩包导入程序的目录下。"),
              std::string::npos);
    EXPECT_FALSE(Snapshot::save(*window, "map_offline_import", 2).empty());
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*window, "导入")));
    pass(1);
    // The import's panel lost its three holds and is gone.
    ASSERT_TRUE(screen->progressViewHelper());
    EXPECT_FALSE(screen->progressViewHelper()->pvpanel());
    EXPECT_TRUE(HeadlessHost::findByClass<CProgressViewPanel>(*window).empty());
    // Each of the three packages hides the progress once and the pending count returns to 0,
    // leaving the panel released and only the completion alert; number 50 on town 2's road,
    // between its 1 and 99, is found.
    EXPECT_EQ(screen->progressHides(), 3);
    EXPECT_EQ(screen->m_nPackcount(), 0);
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"离线地图包导入完毕！"}));
    EXPECT_TRUE(MapGeography::locate("渡口路50号", "镇2"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(FileManager::isFile(MapOfflineMap::mapFolder() + "/town-" + std::to_string(i) +
                                        ".obmap"));
}

TEST_F(MapSettingsScreensTest, NoPackageAndABrokenPackage) {
    auto screen = show<ImportOfflineMapViewController>(ImportOfflineMapViewController::kViewId);
    // With no package present the tap ends in the missing-package alert and no progress hide; the
    // alert is dismissed so later checks see only new alerts.
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*window, "导入")));
    pass(1);
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"请先把离线地图包导入程序目录！"}));
    EXPECT_EQ(screen->progressHides(), 0);
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    pass(0.5);

    // A package without bounds is announced as one, reported as wrong, and the end alert still
    // follows; the file stays in the documents folder and is not copied into the map folder.
    put("broken.obmap", R"({"name":"no bounds"})");
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*window, "导入")));
    pass(1);
    // Announced 1, none imported: the broken package is reported, then the end.
    EXPECT_EQ(alertMessages(),
              (std::vector<std::string>{"错误的离线包！", "离线地图包导入完毕！"}));
    EXPECT_TRUE(FileManager::isFile(FileManager::documentsDirectory() + "/broken.obmap"));
    EXPECT_FALSE(FileManager::fileExists(MapOfflineMap::mapFolder() + "/broken.obmap"));

    // An end announcing nothing shows nothing.
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    pass(0.5);
    // An end state with a count of 0, called directly, shows no alert.
    screen->onGetOfflineMapState(kMapOfflineImportEnds, 0);
    EXPECT_TRUE(alertMessages().empty());

    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*window, "返回")));
    // The back button records one backward switch to 570000.
    EXPECT_EQ(container->prev, (std::vector<int32_t>{570000}));
}

}  // namespace
