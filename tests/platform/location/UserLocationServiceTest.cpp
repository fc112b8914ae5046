/*
 * Tests UserLocationService against a scripted fix source and a manual clock, with a delegate that
 * records each fix and whether it arrived on the main thread. The fixture installs the source
 * before any service exists and removes it afterwards. It also switches location services back on,
 * so a test that turns them off cannot affect the next one. Each test moves the main run loop or
 * the virtual clock forward in steps and checks the recorded fixes between them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "CLLocationManager.h"
#include "Clock.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

// Records every fix with the thread it came on.
class Recorder : public UserLocationServiceDelegate {
public:
    void viewDidGetLocatingUser(UserLocationService&, const CLLocationCoordinate2D& c) override {
        fixes.push_back(c);
        onMain.push_back(isMainThread());
    }
    std::vector<CLLocationCoordinate2D> fixes;
    std::vector<bool> onMain;
};

class UserLocationServiceTest : public ::testing::Test {
protected:
    // setFixSource is called on the class, so the source must be in place before create() and
    // cleared in the destructor.
    UserLocationServiceTest() { UserLocationService::setFixSource(source); }
    ~UserLocationServiceTest() override {
        UserLocationService::setFixSource(nullptr);
        // Restores the switch that LocationServicesSwitch turns off; without it, later tests would
        // start with services disabled.
        CLLocationManager::setLocationServicesEnabled(true);
    }
    // Sets the delegate before starting, so the recorder is attached when the first scheduled fix
    // is delivered.
    std::shared_ptr<UserLocationService> started() {
        auto service = UserLocationService::create();
        service->setDelegate(recorder);
        service->startUserLocationService();
        return service;
    }

    // Virtual time for the test: Clock::advance moves it, and the assertions below show that due
    // fixes are delivered as it moves.
    ManualClockScope clock;
    std::shared_ptr<ScriptedFixSource> source = std::make_shared<ScriptedFixSource>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(UserLocationServiceTest, ScriptedFixesArriveOnTheMainThreadAtTheirTime) {
    // Each locating takes the next scripted step: the first start gets the immediate fix, the
    // second gets the 30-second one, and never() answers every one after that.
    source->fixNow({31.5, 121.25});
    source->fixAfter(30, {-33.75, 151.0});
    source->never();

    // A fix "now" comes at the next pass of the main loop, never inside the start.
    auto service = started();
    EXPECT_TRUE(recorder->fixes.empty());
    RunLoop::main().runPending();
    ASSERT_EQ(recorder->fixes.size(), 1u);
    EXPECT_EQ(recorder->fixes[0], (CLLocationCoordinate2D{31.5, 121.25}));

    // The second locating waits 30 virtual seconds; the started thread does not matter.
    std::thread([&] { service->startUserLocationService(); }).join();
    // At 29 seconds the fix is still pending; the 30th second delivers it.
    Clock::advance(29);
    EXPECT_EQ(recorder->fixes.size(), 1u);
    Clock::advance(1);
    ASSERT_EQ(recorder->fixes.size(), 2u);
    EXPECT_EQ(recorder->fixes[1], (CLLocationCoordinate2D{-33.75, 151.0}));
    EXPECT_EQ(recorder->onMain, (std::vector<bool>{true, true}));

    // The last step answers every further locating: never a fix.
    service->startUserLocationService();
    service->startUserLocationService();
    Clock::advance(3600);
    EXPECT_EQ(recorder->fixes.size(), 2u);
    EXPECT_TRUE(service->isLocating());
    // Four locatings: the first start, the one on the other thread, and the two just above.
    EXPECT_EQ(source->locatings(), 4u);
}

TEST_F(UserLocationServiceTest, AStoppedOrRestartedLocatingDeliversNothing) {
    // With a single step, that step answers every locating, so each start below schedules a fix
    // ten seconds after it.
    source->fixAfter(10, {1, 2});
    auto service = started();
    service->stopUserLocationService();
    EXPECT_FALSE(service->isLocating());
    // Twenty seconds passes the scheduled time, so an empty record shows that the stop cancelled
    // the fix.
    Clock::advance(20);
    EXPECT_TRUE(recorder->fixes.empty());

    // A start while one runs replaces it: one fix, ten seconds after the second start.
    service->startUserLocationService();
    Clock::advance(5);
    service->startUserLocationService();
    // This is 14 seconds after the first start, past its 10-second fix, yet nothing has arrived,
    // so the first locating was replaced. The next second completes 10 seconds after the second
    // start.
    Clock::advance(9);
    EXPECT_TRUE(recorder->fixes.empty());
    Clock::advance(1);
    EXPECT_EQ(recorder->fixes.size(), 1u);
    Clock::advance(60);
    EXPECT_EQ(recorder->fixes.size(), 1u);

    // A service dropped before its fix answers nobody.
    service->startUserLocationService();
    // Dropping the last shared_ptr destroys the service, so its pending fix must not reach the
    // recorder.
    service.reset();
    Clock::advance(20);
    EXPECT_EQ(recorder->fixes.size(), 1u);
}

TEST_F(UserLocationServiceTest, TheConfiguredSourceGivesItsPositionOrNothing) {
    // A source built with nullopt gives no fix; one built with a position gives it on each call,
    // as the two nextFix calls below show.
    ConfiguredFixSource none(std::nullopt);
    EXPECT_FALSE(none.nextFix());
    ConfiguredFixSource fixed(CLLocationCoordinate2D{23.1, 113.2});
    ASSERT_TRUE(fixed.nextFix());
    EXPECT_EQ(fixed.nextFix()->coordinate, (CLLocationCoordinate2D{23.1, 113.2}));

    // Each text must be rejected: empty, a single number, the wrong separator, non-numbers, a
    // latitude above 90 and a longitude above 180. fromEnvironment still returns an object here,
    // since nextFix is called on it directly.
    for (const char* text : {"", "23.1", "23.1;113.2", "north,east", "91,0", "0,181"}) {
        setenv("OBRIN_POSITION", text, 1);
        EXPECT_FALSE(ConfiguredFixSource::fromEnvironment()->nextFix()) << text;
    }
    setenv("OBRIN_POSITION", "23.125,113.25", 1);
    auto configured = ConfiguredFixSource::fromEnvironment()->nextFix();
    // Unset before the assertions, so a failing ASSERT cannot leave the variable set for later
    // tests.
    unsetenv("OBRIN_POSITION");
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->coordinate, (CLLocationCoordinate2D{23.125, 113.25}));
}

TEST_F(UserLocationServiceTest, LocationServicesSwitch) {
    // Relies on the destructor's restore, so the switch starts enabled.
    EXPECT_TRUE(CLLocationManager::locationServicesEnabled());
    CLLocationManager::setLocationServicesEnabled(false);
    EXPECT_FALSE(CLLocationManager::locationServicesEnabled());
}

}  // namespace
