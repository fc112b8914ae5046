#include "CBGLocation.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CDataOperationManager.h"
#include "CMessageInstanceObj.h"
#include "CSQLiteHelper.h"
#include "CUserManager.h"
#include "ConsoleLog.h"
#include "PositionTestSupport.h"
#include "PropertyList.h"

namespace {

using namespace postest;

constexpr double kDay = 86400;

// Wall date of hh:mm on the manual clock's first day.
double dayOne(int hour, int minute) {
    return Clock::kDefaultManualStart + hour * 3600 + minute * 60;
}

// Moves the clock on to the next hh:mm (now, when it is hh:mm already).
void advanceTo(int hour, int minute) {
    const double sinceMidnight = std::fmod(Clock::now() - Clock::kDefaultManualStart, kDay);
    double delta = hour * 3600 + minute * 60 - sinceMidnight;
    if (delta < 0) delta += kDay;
    Clock::advance(delta);
}

struct Row {
    int32_t latitude = 0;
    int32_t longitude = 0;
    double timestamp = 0;
    int32_t enterprise = 0;
    bool operator==(const Row&) const = default;
};

class CBGLocationTest : public PositionTest {
protected:
    CBGLocationTest() {
        std::make_shared<CUserManager>()->InitUserDir();
        fixes->fixNow({31.2345678, -121.5});
        enterprise.clearScript();
        enterprise.script(kSendUserGISBatch, [this](const GatewayRequest& request) {
            std::lock_guard lock(m_peerMutex);
            if (m_reply) return *m_reply;
            for (const auto& sample : samplesOf(request)) m_accepted.push_back(sample);
            return GatewayReply::ok(flagReply(1));
        });
    }

    // The service, made from the stored configuration.
    static std::shared_ptr<CBGLocation> service() {
        CBGLocation::InitGBLocation();
        return CBGLocation::GetBGLocation();
    }
    static std::string database() { return userFolder() + "/location.db"; }

    std::vector<Row> rows() const {
        std::vector<Row> out;
        CSQLiteHelper db;
        EXPECT_EQ(db.openTable(database(), kSQLiteOpenReadOnly), 0);
        db.selectTable("select latitude,longitude,timestamp,enterprisenumber from location",
                       [&](bool&) {
                           out.push_back({db.getFieldInt(0), db.getFieldInt(1),
                                          db.getFieldDouble(2), db.getFieldInt(3)});
                       });
        return out;
    }
    void insert(const Row& row) const {
        CSQLiteHelper db;
        ASSERT_EQ(db.openTable(database(), kSQLiteOpenReadWrite), 0);
        ASSERT_EQ(db.immediateExecSQL(
                      "insert into location(latitude,longitude,timestamp,enterprisenumber) "
                      "values(" +
                      std::to_string(row.latitude) + "," + std::to_string(row.longitude) + "," +
                      std::to_string(row.timestamp) + "," + std::to_string(row.enterprise) + ")"),
                  101);
    }

    // Every reply to a batch from now on is this one (none: accept and record).
    void reply(std::optional<GatewayReply> reply) {
        std::lock_guard lock(m_peerMutex);
        m_reply = std::move(reply);
    }
    std::vector<Sample> accepted() const {
        std::lock_guard lock(m_peerMutex);
        return m_accepted;
    }

    // Outcomes of batches so far.
    size_t batchOutcomes() const {
        return console.count("-- send success") + console.count("-- send fail");
    }
    // Waits until `count` batches have ended and the service's queue is idle.
    bool batchesEnded(size_t count) {
        auto manager = service()->operationManager();
        return settleUntil(
            [&] { return batchOutcomes() >= count && manager->requestCount() == 0; });
    }

    ConsoleCapture console;
    mutable std::mutex m_peerMutex;
    std::optional<GatewayReply> m_reply;
    std::vector<Sample> m_accepted;
};

TEST_F(CBGLocationTest, AConfigurationSetsIntervalAndWindowOrStopsTheService) {
    struct Case {
        const char* config;
        double interval;  // 0: stopped
        int startHour, startMinute, endHour, endMinute;
        int planDays = 0;  // the plan's day against today
    };
    // Each applies after "900;09:15;16:45" at 07:00. A time field is split at ":" and takes the
    // integer values of its first two parts (leading blanks, sign and digits; the rest is
    // ignored); a field without ":" keeps the earlier time.
    const Case cases[] = {
        {"300;08:00;18:00", 600, 8, 0, 18, 0},
        {"1200;8:30;17:45", 1200, 8, 30, 17, 45},
        {"-5;07:00;19:00", 600, 7, 0, 19, 0},
        {"600; 8:30x;17:45:10", 600, 8, 30, 17, 45},
        // 25:00 lies past the end: read as a window that runs past midnight, begun yesterday.
        {"600;25:00;18:00", 600, 25, 0, 18, 0, -1},
        {"600;8;18:00", 600, 9, 15, 18, 0},
        {"600;08:61;1x:00", 600, 8, 61, 1, 0},
        {"600;22:00;06:00", 600, 22, 0, 6, 0},
        {"900;09:15;16:45;extra", 900, 9, 15, 16, 45},
        {"0;08:00;18:00", 0, 9, 15, 16, 45},
        {"600;08:00", 0, 9, 15, 16, 45},
        {"abc;08:00;18:00", 0, 9, 15, 16, 45},
        {"", 0, 9, 15, 16, 45},
    };
    advanceTo(7, 0);
    auto bg = service();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        bg->updateConfig("900;09:15;16:45");
        bg->StartBGLocation();
        ASSERT_TRUE(bg->isTimerRunning());
        bg->updateConfig(c.config);
        EXPECT_EQ(bg->timeInterval(), c.interval);
        EXPECT_EQ(bg->startHour(), c.startHour);
        EXPECT_EQ(bg->startMinute(), c.startMinute);
        EXPECT_EQ(bg->endHour(), c.endHour);
        EXPECT_EQ(bg->endMinute(), c.endMinute);
        EXPECT_EQ(bg->isTimerRunning(), c.interval != 0);
        EXPECT_EQ(bg->isDatabaseOpen(), c.interval != 0);
        if (c.interval != 0) {
            EXPECT_EQ(bg->nextTime(), dayOne(c.startHour, c.startMinute) + c.planDays * kDay)
                << "the plan starts at the window's start";
        }
        bg->StopBGLocation();
    }

    // Times beyond 32 bits saturate; the window's minutes are reckoned without overflow, and
    // a start on no representable day plans from now.
    bg->updateConfig("600;99999999999:00;-99999999999:00");
    EXPECT_EQ(bg->startHour(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(bg->endHour(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(bg->nextTime(), Clock::now());
    EXPECT_FALSE(bg->isNeedGetUserLocation());
    bg->StopBGLocation();
}

TEST_F(CBGLocationTest, ASampleIsDueStrictlyInsideTheWindowOnceThePlannedTimePassed) {
    struct Case {
        const char* config;
        int hour, minute;
        bool due;
    };
    const Case cases[] = {
        {"600;08:00;18:00", 8, 0, false},  {"600;08:00;18:00", 8, 1, true},
        {"600;08:00;18:00", 17, 59, true}, {"600;08:00;18:00", 18, 0, false},
        {"600;08:00;18:00", 3, 0, false},  {"600;22:00;06:00", 23, 0, true},
        {"600;22:00;06:00", 2, 0, true},   {"600;22:00;06:00", 22, 0, false},
        {"600;22:00;06:00", 6, 0, false},  {"600;22:00;06:00", 12, 0, false},
        {"600;09:00;09:00", 9, 30, false},
    };
    auto bg = service();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " at " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        advanceTo(c.hour, c.minute);
        bg->updateConfig(c.config);
        bg->setNextTime(Clock::now() - 1);
        EXPECT_EQ(bg->isNeedGetUserLocation(), c.due);
        bg->setNextTime(Clock::now());
        EXPECT_FALSE(bg->isNeedGetUserLocation()) << "not before the planned time has passed";
    }
    bg->updateConfig("0;08:00;18:00");
    bg->setNextTime(0);
    EXPECT_FALSE(bg->isNeedGetUserLocation());

    // Applied in the morning part of a window that runs past midnight, the plan began at the
    // window's start the evening before.
    advanceTo(1, 0);
    const double night = Clock::now();
    bg->updateConfig("600;22:00;06:00");
    EXPECT_EQ(bg->nextTime(), night - 3 * 3600);
}

TEST_F(CBGLocationTest, TicksSampleOnThePlanStoreAndSendEachSample) {
    advanceTo(8, 0);
    auto bg = service();
    bg->updateConfig("300;08:00;18:00");
    bg->StartBGLocation();
    // The first tick comes at once, at 08:00 exactly: outside the window.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"-----Start Bg Location-----"}));

    Clock::advance(600);
    ASSERT_TRUE(batchesEnded(1));
    EXPECT_EQ(bg->nextTime(), dayOne(8, 10));
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"-----Start Bg Location-----", "-- start get coord",
                                        "-- coord : 31.234568--121.500000",
                                        "-- insert coord result : 101", "-- prepare send 1 coord",
                                        "-- send success", "-- del coord result : 101"}));
    auto sent = accepted();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().latitude, 31234567);
    EXPECT_EQ(sent.back().longitude, -121500000);
    EXPECT_EQ(sent.back().source, 32);
    EXPECT_EQ(sent.back().enterprise, kEnt);
    EXPECT_EQ(sent.back().user, kUser);
    EXPECT_EQ(sent.back().milliseconds, static_cast<int64_t>(dayOne(8, 10)) * 1000);
    EXPECT_TRUE(rows().empty());

    Clock::advance(600);
    ASSERT_TRUE(batchesEnded(2));
    EXPECT_EQ(bg->nextTime(), dayOne(8, 20));
    EXPECT_EQ(console.count("-- start get coord"), 2u);
    // Each fix was also reported by the positioning helper: two reports, two batches.
    ASSERT_TRUE(batchesAnswered(4));
}

TEST_F(CBGLocationTest, AConfigurationAppliedLateSamplesAtOnceAndJoinsTheGrid) {
    advanceTo(10, 7);
    auto bg = service();
    bg->updateConfig("900;8:30;17:45");
    EXPECT_EQ(bg->nextTime(), dayOne(8, 30));
    bg->StartBGLocation();
    ASSERT_TRUE(batchesEnded(1));
    EXPECT_EQ(console.count("-- start get coord"), 1u);
    EXPECT_EQ(bg->nextTime(), dayOne(10, 15));
    ASSERT_TRUE(batchesAnswered(2));
}

TEST_F(CBGLocationTest, FailedBatchesKeepTheRowsForTheNextOne) {
    advanceTo(9, 0);
    auto bg = service();
    bg->updateConfig("600;08:00;18:00");
    struct Case {
        const char* name;
        GatewayReply reply;
        bool timesOut;
    };
    const Case cases[] = {
        {"flag 0", GatewayReply::ok(flagReply(0)), false},
        {"server error", GatewayReply::error(-4, "refused"), false},
        {"malformed reply", GatewayReply::ok({}), false},
        {"time-out", GatewayReply::never(), true},
    };
    size_t ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply(c.reply);
        bg->SuspendSendUserGISBatch();
        bg->setNextTime(0);
        bg->ResumeSendUserGISBatch();  // a tick at once
        if (c.timesOut) {
            ASSERT_TRUE(settleUntil([&] { return console.count("-- prepare send 4 coord") == 1; }));
            const double start = Clock::monotonic();
            while (console.count("-- send fail") < ended + 1 && Clock::monotonic() - start < 300)
                Clock::advance(1);
        }
        ASSERT_TRUE(batchesEnded(++ended));
        EXPECT_EQ(console.count("-- send fail"), ended);
        EXPECT_EQ(rows().size(), ended);
    }
    const auto kept = rows();
    EXPECT_EQ(kept[0], (Row{31234567, -121500000, dayOne(9, 0), kEnt}));

    // The next accepted batch carries all of them.
    reply(std::nullopt);
    bg->SuspendSendUserGISBatch();
    bg->setNextTime(0);
    bg->ResumeSendUserGISBatch();
    ASSERT_TRUE(batchesEnded(++ended));
    EXPECT_EQ(console.count("-- prepare send 5 coord"), 1u);
    EXPECT_EQ(console.count("-- send success"), 1u);
    EXPECT_TRUE(rows().empty());
}

TEST_F(CBGLocationTest, ABatchSendsTheEnterprisesRowsAndDeletesOnlyThose) {
    insert({1000000, 2000000, dayOne(0, 5), kEnt});
    insert({3000000, 4000000, dayOne(0, 6), kEnt + 1});
    insert({5000000, 6000000, dayOne(0, 7), kEnt});
    advanceTo(9, 0);
    auto bg = service();
    bg->updateConfig("600;08:00;18:00");
    bg->StartBGLocation();
    ASSERT_TRUE(batchesEnded(1));
    ASSERT_TRUE(batchesAnswered(2));
    std::vector<Sample> batch;
    for (const auto& request : batches())
        if (auto samples = samplesOf(request); samples.size() > 1) batch = samples;
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0].latitude, 1000000);
    EXPECT_EQ(batch[0].milliseconds, static_cast<int64_t>(dayOne(0, 5)) * 1000);
    EXPECT_EQ(batch[1].longitude, 6000000);
    EXPECT_EQ(batch[2].latitude, 31234567);
    for (const auto& s : batch) {
        EXPECT_EQ(s.source, 32);
        EXPECT_EQ(s.enterprise, kEnt);
        EXPECT_EQ(s.user, kUser);
    }
    EXPECT_EQ(rows(), (std::vector<Row>{{3000000, 4000000, dayOne(0, 6), kEnt + 1}}));
}

TEST_F(CBGLocationTest, WithLocationServicesOffStartDoesNothingAndResumeStops) {
    advanceTo(9, 0);
    auto bg = service();
    bg->updateConfig("600;08:00;18:00");
    CLLocationManager::setLocationServicesEnabled(false);
    bg->StartBGLocation();
    EXPECT_FALSE(bg->isTimerRunning());
    EXPECT_FALSE(bg->isDatabaseOpen());

    CLLocationManager::setLocationServicesEnabled(true);
    bg->StartBGLocation();
    EXPECT_TRUE(bg->isDatabaseOpen());
    ASSERT_TRUE(batchesEnded(1));
    CLLocationManager::setLocationServicesEnabled(false);
    bg->SuspendSendUserGISBatch();
    bg->ResumeSendUserGISBatch();
    EXPECT_FALSE(bg->isTimerRunning());
    EXPECT_FALSE(bg->isDatabaseOpen());
    ASSERT_TRUE(batchesAnswered(2));
}

TEST_F(CBGLocationTest, AfterAStopAResumeOpensTheDatabaseAgainAndSamplesAreSent) {
    advanceTo(9, 0);
    auto bg = service();
    bg->updateConfig("600;08:00;18:00");
    bg->StartBGLocation();
    ASSERT_TRUE(batchesEnded(1));
    bg->StopBGLocation();
    EXPECT_FALSE(bg->isDatabaseOpen());
    EXPECT_FALSE(bg->isTimerRunning());

    Clock::advance(3600);
    bg->ResumeSendUserGISBatch();
    EXPECT_TRUE(bg->isDatabaseOpen());
    ASSERT_TRUE(batchesEnded(2));
    EXPECT_EQ(console.count("-- send success"), 2u);
    EXPECT_TRUE(rows().empty());
    ASSERT_TRUE(batchesAnswered(4));
}

TEST_F(CBGLocationTest, APushedConfigurationIsStoredThenAppliedOnTheServicesQueue) {
    advanceTo(7, 0);
    auto bg = service();
    bg->updateConfig("0;08:00;18:00");
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(20);
    message->setSzContent("900;09:00;17:00");
    CBGLocation::reciveMessage(message);
    ASSERT_TRUE(settleUntil([&] { return bg->isTimerRunning(); }));
    EXPECT_EQ(bg->timeInterval(), 900);
    EXPECT_TRUE(bg->isDatabaseOpen());
    auto cfg = PropertyList::readDictionary(userFolder() + "/usercfg.plist");
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->get("bglocationconfig"), Value("900;09:00;17:00"));
    EXPECT_EQ(cfg->get("defaultenterprise"), Value("0")) << "the other keys stay";

    // A new service reads the stored configuration.
    CBGLocation::ReleaseBGLoction();
    EXPECT_EQ(service()->timeInterval(), 900);
    EXPECT_EQ(service()->startHour(), 9);

    // Without "usercfg.plist" nothing is created, and the configuration still applies.
    FileManager::removeItem(userFolder() + "/usercfg.plist");
    message->setSzContent("0;08:00;18:00");
    CBGLocation::reciveMessage(message);
    ASSERT_TRUE(settleUntil([&] { return service()->timeInterval() == 0; }));
    EXPECT_FALSE(service()->isTimerRunning());
    EXPECT_FALSE(FileManager::fileExists(userFolder() + "/usercfg.plist"));

    // Without a service the message is only stored.
    CBGLocation::ReleaseBGLoction();
    CBGLocation::reciveMessage(message);
    RunLoop::main().runPending();
    EXPECT_EQ(CBGLocation::GetBGLocation(), nullptr);
}

TEST_F(CBGLocationTest, AWholeWorkingDayReachesThePeerExactlyOnceWithAnOutageAtNoon) {
    advanceTo(8, 0);
    auto bg = service();
    bg->updateConfig("900;08:00;18:00");
    bg->StartBGLocation();
    std::vector<double> sampleTimes;
    std::vector<bool> refusedAt;
    for (int tick = 1; tick <= 40; ++tick) {
        const double at = dayOne(8, 0) + tick * 900;
        const bool noon = at >= dayOne(12, 0) && at < dayOne(13, 0);
        reply(noon ? std::optional(GatewayReply::ok(flagReply(0))) : std::nullopt);
        Clock::advance(900);
        if (at < dayOne(18, 0)) {
            sampleTimes.push_back(at);
            refusedAt.push_back(noon);
            ASSERT_TRUE(batchesEnded(sampleTimes.size())) << "tick " << tick;
            ASSERT_TRUE(batchesAnswered(2 * sampleTimes.size()));
        }
    }
    EXPECT_EQ(sampleTimes.size(), 39u);
    EXPECT_EQ(console.count("-- start get coord"), 39u);
    EXPECT_EQ(console.count("-- send fail"), 4u);
    EXPECT_TRUE(rows().empty());

    // Each sample reached the peer once in a batch, and once more as the positioning helper's
    // report of its fix unless the peer refused that one.
    std::map<int64_t, int> times;
    for (const auto& s : accepted()) ++times[s.milliseconds];
    ASSERT_EQ(times.size(), sampleTimes.size());
    for (size_t i = 0; i < sampleTimes.size(); ++i)
        EXPECT_EQ(times[static_cast<int64_t>(sampleTimes[i]) * 1000], refusedAt[i] ? 1 : 2)
            << "sample " << i;
}

}  // namespace
