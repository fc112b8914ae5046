// The affair catalogue loaded from the demo enterprise over real TCP: the groups, the
// statistics on the tiles, the download of changed forms with its stop, and the failures.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

#include "CAffairDataManager.h"
#include "CAffairStatisticData.h"
#include "Clock.h"
#include "DemoEnterpriseTestSupport.h"
#include "FileManager.h"
#include "RunLoop.h"

using namespace demotest;

namespace {

bool affairManagerWait(const std::function<bool()>& done) {
    ExternalWork peerAnswers;
    return RunLoop::main().runUntil(done, 600);
}

class AffairDataManagerTest : public DemoEnterpriseTest {
protected:
    void SetUp() override { ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1); }

    std::shared_ptr<CAffairDataManager> newManager() {
        return std::make_shared<CAffairDataManager>();
    }

    // Runs one load and answers its error (waiting on the main loop for the block).
    std::shared_ptr<NSError> run(const std::function<void(CAffairDataManager::Complete)>& start) {
        bool came = false;
        std::shared_ptr<NSError> error;
        start([&](const std::shared_ptr<NSError>& failure) {
            EXPECT_FALSE(came) << "a final block runs once";
            came = true;
            error = failure;
        });
        EXPECT_TRUE(affairManagerWait([&] { return came; }));
        return error;
    }
};

TEST_F(AffairDataManagerTest, FirstLoadGivesTheGroupsAndKeepsTheStatisticsForm) {
    auto manager = newManager();
    EXPECT_EQ(manager->enterpriseNumber(), kDemoEnterprise);
    EXPECT_FALSE(run([&](auto done) { manager->loadAffairMenuComplete(done); }));
    EXPECT_EQ(manager->data()->affairGroupNames(),
              (std::vector<std::string>{"拜访管理", "订单管理", "市场信息", "无分类"}));
    EXPECT_EQ(manager->data()->affairNamesAtGroup(0), (std::vector<std::string>{"门店拜访"}));
    EXPECT_EQ(manager->data()->affairNamesAtGroup(1), (std::vector<std::string>{"订单录入"}));
    EXPECT_EQ(manager->data()->affairNamesAtGroup(3, 0), (std::vector<std::string>{"工作日报"}));
    ASSERT_TRUE(manager->data()->statisticData()->workflowObj());
    EXPECT_EQ(manager->data()->statisticData()->workflowObj()->szKey(), "qzaffairdatacount");
    EXPECT_TRUE(manager->daAllData());

    // Offline, the next load answers from the stored catalogue.
    context()->setM_bIsoffline(true);
    const size_t before = server->served().size();
    auto again = newManager();
    EXPECT_FALSE(run([&](auto done) { again->loadAffairMenuComplete(done); }));
    EXPECT_EQ(again->data()->affairGroupNames(), manager->data()->affairGroupNames());
    EXPECT_EQ(server->served().size(), before);
}

TEST_F(AffairDataManagerTest, StatisticsFillTheAffairsOfAGroupOnce) {
    auto manager = newManager();
    ASSERT_FALSE(run([&](auto done) { manager->downloadAffairListComplete(done); }));

    // Group 1 ("订单管理") holds its affair directly: the figures come for index 0.
    std::map<int32_t, Dictionary> reported;
    int completions = 0;
    manager->updateStatisticDataForGroup(
        1, [&](int32_t index, const Dictionary& items) { reported[index] = items; },
        [&] { ++completions; });
    ASSERT_TRUE(affairManagerWait([&] { return completions > 0; }));
    RunLoop::main().runPending();
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(reported.count(0), 1u);
    EXPECT_FALSE(reported[0]["title1"].stringValue().empty());
    EXPECT_TRUE(reported[0]["value1"].isString());
    EXPECT_FALSE(reported[0]["title2"].stringValue().empty());
    auto cell = manager->data()->affairAtGroup(1, 0);
    ASSERT_TRUE(cell->dicSubItems());
    EXPECT_EQ((*cell->dicSubItems())["title1"], reported[0]["title1"]);

    // Group 2 ("市场信息") holds a child group, not affairs: nothing is reported, the end still
    // comes; the prepared page is reused without asking the server for the form again.
    ASSERT_TRUE(manager->data()->statisticData()->frameAtt());
    reported.clear();
    completions = 0;
    manager->updateStatisticDataForGroup(
        2, [&](int32_t index, const Dictionary& items) { reported[index] = items; },
        [&] { ++completions; });
    ASSERT_TRUE(affairManagerWait([&] { return completions > 0; }));
    EXPECT_TRUE(reported.empty());

    // An index outside the tree ends at once, too.
    completions = 0;
    manager->updateStatisticDataForGroup(9, nullptr, [&] { ++completions; });
    ASSERT_TRUE(affairManagerWait([&] { return completions > 0; }));
}

TEST_F(AffairDataManagerTest, StatisticDataAnswersByKey) {
    auto manager = newManager();
    ASSERT_FALSE(run([&](auto done) { manager->downloadAffairListComplete(done); }));
    auto statistics = manager->data()->statisticData();
    struct Row {
        const char* key;
        bool success;
        bool figures;
    };
    const Row rows[] = {
        {"storevisit", true, true},
        {"orderentry", true, true},
        {"dailyreport", false, false},  // no data source of that name
        {"", false, false},
    };
    std::atomic<bool> done{false};
    std::vector<std::pair<bool, bool>> answers;
    // The statistics run on a worker thread, as the manager runs them.
    DispatchQueue::global()->async([&] {
        bool ready = false;
        int calls = 0;
        statistics->prepareStatisticComplete([&](bool answer) {
            ready = answer;
            ++calls;
        });
        EXPECT_TRUE(ready);
        EXPECT_EQ(calls, 1);
        for (const auto& row : rows) {
            statistics->statisticForAffairWithKey(
                row.key, [&](bool success, const std::optional<Dictionary>& items) {
                    answers.emplace_back(success, items.has_value());
                });
        }
        done = true;
    });
    ASSERT_TRUE(affairManagerWait([&] { return done.load(); }));
    ASSERT_EQ(answers.size(), std::size(rows));
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(answers[i].first, rows[i].success);
        EXPECT_EQ(answers[i].second, rows[i].figures);
    }
}

// Fills a stretch of this thread's stack with a pattern, runs the work deeper down and tells
// whether the pattern is still whole: a write into a frame that has returned lands here.
[[gnu::noinline]] bool stackStaysAsWritten(const std::function<void()>& work) {
    volatile unsigned char fill[32768];
    for (auto& byte : fill) byte = 0xA5;
    work();
    for (const auto& byte : fill)
        if (byte != 0xA5) return false;
    return true;
}

// Called on the main thread, the preparation answers NO at once (the form comes on a worker
// later); that later answer touches nothing of the call that has returned.
TEST_F(AffairDataManagerTest, APreparationOnTheMainThreadAnswersNoAndItsLateAnswerIsHarmless) {
    auto manager = newManager();
    ASSERT_FALSE(run([&](auto done) { manager->downloadAffairListComplete(done); }));
    auto statistics = manager->data()->statisticData();
    std::atomic<bool> ready{false};
    DispatchQueue::global()->async(
        [&] { statistics->prepareStatisticComplete([&](bool answer) { ready = answer; }); });
    ASSERT_TRUE(affairManagerWait([&] { return ready.load(); }));
    const auto workflow = statistics->workflowObj();
    ASSERT_TRUE(workflow);
    ASSERT_TRUE(FileManager::fileExists(CAffairStatisticData::localWorkflowPath(
        context()->m_szUserpath(), kDemoEnterprise, workflow->workflowid())));

    CAffairStatisticData fresh;
    fresh.setWorkflowObj(workflow);
    std::vector<bool> answers;
    fresh.prepareStatisticComplete([&](bool answer) { answers.push_back(answer); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(stackStaysAsWritten([] { RunLoop::main().runFor(1); }));
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(AffairDataManagerTest, WithoutStatisticsFormThePreparationAnswersNoAtOnce) {
    CAffairStatisticData statistics;
    const size_t before = server->served().size();
    std::vector<bool> answers;
    statistics.prepareStatisticComplete([&](bool ready) { answers.push_back(ready); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(server->served().size(), before);
    std::vector<bool> figures;
    statistics.statisticForAffairWithKey(
        "storevisit", [&](bool success, const auto&) { figures.push_back(success); });
    EXPECT_EQ(figures, std::vector<bool>{false});
}

TEST_F(AffairDataManagerTest, DownloadOfChangedFormsReportsEachAndStopsWhenAsked) {
    auto manager = newManager();
    std::vector<std::pair<int32_t, int32_t>> reports;
    auto error = run([&](auto done) {
        manager->downloadAllAffairProcess(
            [&](int32_t total, int32_t index, const auto& failure, std::atomic<bool>*) {
                EXPECT_FALSE(failure);
                reports.emplace_back(total, index);
            },
            done);
    });
    EXPECT_FALSE(error);
    ASSERT_FALSE(reports.empty());
    const int32_t total = reports.front().first;
    EXPECT_EQ(static_cast<int32_t>(reports.size()), total);
    for (int32_t i = 0; i < total; ++i) {
        EXPECT_EQ(reports[static_cast<size_t>(i)], std::make_pair(total, i));
    }

    // With nothing changed on the server there is nothing to download.
    reports.clear();
    EXPECT_FALSE(run([&](auto done) {
        manager->downloadAllAffairProcess([&](int32_t t, int32_t i, const auto&,
                                              std::atomic<bool>*) { reports.emplace_back(t, i); },
                                          done);
    }));
    EXPECT_TRUE(reports.empty());

    // A fresh user folder has every form to fetch again; clearing the flag stops after one.
    removeUserData();
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    auto stopped = newManager();
    reports.clear();
    error = run([&](auto done) {
        stopped->downloadAllAffairProcess(
            [&](int32_t t, int32_t i, const auto&, std::atomic<bool>* goOn) {
                reports.emplace_back(t, i);
                *goOn = false;
            },
            done);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), CAffairDataManager::kDownloadStoppedText);
    EXPECT_EQ(error->code(), 0);
    EXPECT_EQ(reports, (std::vector<std::pair<int32_t, int32_t>>{{total, 0}}));
}

TEST_F(AffairDataManagerTest, AFailedFetchShowsTheListTextAndKeepsTheTree) {
    auto manager = newManager();
    ASSERT_FALSE(run([&](auto done) { manager->downloadAffairListComplete(done); }));
    const auto groups = manager->data()->affairGroupNames();
    server.reset();
    auto error = run([&](auto done) { manager->downloadAffairListComplete(done); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), CAffairDataManager::kListFailedText);
    EXPECT_EQ(error->code(), 20001);
    EXPECT_EQ(manager->data()->affairGroupNames(), groups);
}

TEST_F(AffairDataManagerTest, FirstLoadFetchesWhenTheLocalFolderIsGone) {
    auto manager = newManager();
    ASSERT_FALSE(run([&](auto done) { manager->loadAffairMenuComplete(done); }));
    const std::string folder =
        context()->m_szUserpath() + "/ent/" + std::to_string(kDemoEnterprise) + "/affairlist";
    ASSERT_TRUE(FileManager::isFile(folder));
    FileManager::removeItem(folder);
    // Offline the daily check says "local"; without the stored list the load still asks
    // (and, offline, fails with the list text rather than showing nothing).
    context()->setM_bIsoffline(true);
    auto offline = newManager();
    auto error = run([&](auto done) { offline->loadAffairMenuComplete(done); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), CAffairDataManager::kListFailedText);
    context()->setM_bIsoffline(false);
    const size_t before = server->served().size();
    auto again = newManager();
    EXPECT_FALSE(run([&](auto done) { again->loadAffairMenuComplete(done); }));
    EXPECT_GT(server->served().size(), before);
    EXPECT_EQ(again->data()->affairGroupNames().size(), 4u);
}

}  // namespace
