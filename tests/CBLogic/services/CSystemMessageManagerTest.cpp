// The version check, its answer in "syscfg.plist" and its notification, and the certificate
// queries.

#include "CSystemMessageManager.h"

#include <gtest/gtest.h>

#include "CCheckNewVersion.h"
#include "Dispatch.h"
#include "ManagerTestSupport.h"
#include "NotificationCenter.h"
#include "PropertyList.h"

using namespace mgrtest;

namespace {

using VersionAnswer =
    Answer<int32_t, std::shared_ptr<CUpdateSoftwareObj>, std::shared_ptr<NSError>>;

// The parameter items of a version request: (code, name) pairs.
std::vector<std::pair<std::string, std::string>> versionItems(const GatewayRequest& request,
                                                              std::vector<int32_t>* head) {
    // The body starts with four i32 values copied into head (user, build, version, client type),
    // then an item count.
    FrameReader body = request.bodyReader();
    for (int i = 0; i < 4; ++i) head->push_back(body.i32());
    std::vector<std::pair<std::string, std::string>> items;
    const int32_t count = body.i32();
    for (int32_t i = 0; i < count; ++i) {
        // Every item must start with the byte 1 and the i32 1; a mismatch is reported but reading
        // goes on.
        EXPECT_EQ(body.u8(), 1);
        EXPECT_EQ(body.i32(), 1);
        // The item's length is taken from just after this length field, so end marks where the
        // next item starts.
        const auto length = static_cast<size_t>(body.i32());
        const size_t end = body.position() + length;
        // This value is read and not checked.
        body.i32();
        std::string code = body.string();
        std::string name = body.string();
        items.emplace_back(std::move(code), std::move(name));
        // Skips whatever follows the two strings in the item, so the next item is read from its
        // own start.
        body.raw(end - body.position());
    }
    return items;
}

class CSystemMessageManagerTest : public ManagerTest {
protected:
    // Blocks until the answer comes. EXPECT rather than ASSERT, so a missed answer still returns
    // for the caller's checks.
    VersionAnswer checkVersion(const std::shared_ptr<CSystemMessageManager>& manager) {
        VersionAnswer answer;
        manager->CheckVersionAsyncComplete(answer.block());
        EXPECT_TRUE(answer.wait());
        return answer;
    }
    // Reads "updateinfo" from the documents config. nullopt when the file, the key or a dictionary
    // under it is missing.
    static std::optional<Dictionary> updateInfo() {
        auto cfg = CContext::getDocumentSysCfgDictionary();
        const Dictionary* info = cfg ? cfg->get("updateinfo").dictionary() : nullptr;
        if (!info) return std::nullopt;
        return *info;
    }
    static void storeUpdateInfo(const Dictionary& info) {
        ASSERT_TRUE(CContext::saveSysCfgValue(Value(info), "updateinfo"));
    }
};

TEST_F(CSystemMessageManagerTest, TheReplyMapsToUpToDateOptionalOrForced) {
    // One reply per case, each with the first value the answer must carry. 1 stands for up to date
    // and 0 for a failed check.
    struct Case {
        const char* name;
        GatewayReply reply;
        int32_t code;
    };
    // The client's build is 230.
    const Case cases[] = {
        {"forced, older build", GatewayReply::ok(updateReply({.enforce = 1, .build = 100})),
         CSystemMessageManager::kForcedNewVersion},
        {"forced, same build", GatewayReply::ok(updateReply({.enforce = 1, .build = 230})),
         CSystemMessageManager::kForcedNewVersion},
        {"byte 2, same build", GatewayReply::ok(updateReply({.enforce = 2, .build = 230})), 1},
        {"byte 2, newer build", GatewayReply::ok(updateReply({.enforce = 2, .build = 231})),
         CSystemMessageManager::kNewVersion},
        {"newer build", GatewayReply::ok(updateReply({.enforce = 0, .build = 231})),
         CSystemMessageManager::kNewVersion},
        {"same build", GatewayReply::ok(updateReply({.enforce = 0, .build = 230})), 1},
        {"older build", GatewayReply::ok(updateReply({.enforce = 0, .build = 229})), 1},
        {"no reply object", GatewayReply::ok(), 1},
        {"server refusal", GatewayReply::error(-12, "version unknown"),
         GatewayResultCode::kServerError},
        {"malformed", GatewayReply::ok(hexBytes("01 01 00 00 00 40 00 00 00 01")), 0},
        {"connection closed", GatewayReply::closeConnection(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script and a new manager for each case keep one case's reply out of the next.
        gateway.script(kCheckVersion, c.reply);
        VersionAnswer answer = checkVersion(std::make_shared<CSystemMessageManager>());
        EXPECT_EQ(answer.get<0>(), c.code);
        // The answer comes on another thread, never on the test's own.
        EXPECT_NE(answer.thread(), std::this_thread::get_id());
        // Only the server refusal carries an error, with the peer's message as its domain.
        if (c.code == GatewayResultCode::kServerError) {
            ASSERT_NE(answer.get<2>(), nullptr);
            EXPECT_EQ(answer.get<2>()->domain(), "version unknown");
        }
    }
}

TEST_F(CSystemMessageManagerTest, TheRequestCarriesTheClientAndTheLeadingItems) {
    gateway.script(kCheckVersion, GatewayReply::ok(updateReply({.build = 230})));
    auto manager = std::make_shared<CSystemMessageManager>();
    checkVersion(manager);
    VersionAnswer login;
    // The second request is the check made with authentication. Its build also matches, so it
    // answers 1.
    manager->CheckVersionAndAuthenticationAsyncComplete(login.block());
    ASSERT_TRUE(login.wait());
    EXPECT_EQ(login.get<0>(), 1);

    auto requests = gateway.requestsFor(kCheckVersion);
    ASSERT_EQ(requests.size(), 2u);
    std::vector<int32_t> head;
    // The plain check sends three items. The authenticated one adds empty devicetoken and imei
    // items after them.
    EXPECT_EQ(versionItems(requests[0], &head),
              (std::vector<std::pair<std::string, std::string>>{
                  {"clienttype", "2"}, {"osversion", "8.4"}, {"versionname", "2.3.0"}}));
    // User, build, version and client type of the context.
    EXPECT_EQ(head, (std::vector<int32_t>{kUser, 230, 23, 2}));
    head.clear();
    EXPECT_EQ(versionItems(requests[1], &head),
              (std::vector<std::pair<std::string, std::string>>{{"clienttype", "2"},
                                                                {"osversion", "8.4"},
                                                                {"versionname", "2.3.0"},
                                                                {"devicetoken", ""},
                                                                {"imei", ""}}));
}

TEST_F(CSystemMessageManagerTest, OfflineNothingIsSent) {
    // Offline, every call here returns kOffline before anything is sent to either peer.
    context()->setM_bIsoffline(true);
    VersionAnswer answer = checkVersion(std::make_shared<CSystemMessageManager>());
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kOffline);
    auto manager = std::make_shared<CSystemMessageManager>();
    std::optional<ObjectArray<CCertificateObj>> list;
    std::shared_ptr<NSError> error;
    // The certificate queries are synchronous: the result code is the return value.
    EXPECT_EQ(manager->GetCertificates(7, &list, &error), GatewayResultCode::kOffline);
    EXPECT_EQ(manager->GetCertificateTime(7, std::nullopt, &list, &error),
              GatewayResultCode::kOffline);
    EXPECT_EQ(gateway.requestCount() + enterprise.requestCount(), 0u);
}

TEST_F(CSystemMessageManagerTest, AConnectTimeOutIsAFailedCheck) {
    // The gateway address now points at a port that never answers a connect.
    UnansweredPort nobody;
    context()->update([&](CContextFields& f) {
        f.m_szVip = nobody.host();
        f.m_nVport = nobody.port();
    });
    VersionAnswer answer;
    std::make_shared<CSystemMessageManager>()->CheckVersionAsyncComplete(answer.block());
    // The connect timeout runs on the manual clock, so the clock is advanced until the answer
    // comes. A timeout answers 0, like a malformed reply or a closed connection.
    ASSERT_TRUE(answer.advanceUntilCame());
    EXPECT_EQ(answer.get<0>(), 0);
}

TEST_F(CSystemMessageManagerTest, TheCertificateQueriesGoToTheEnterpriseServer) {
    auto manager = std::make_shared<CSystemMessageManager>();
    std::optional<ObjectArray<CCertificateObj>> list;
    std::shared_ptr<NSError> error;
    // Both answer 1 for success.
    EXPECT_EQ(manager->GetCertificates(7, &list, &error), 1);
    EXPECT_EQ(manager->GetCertificateTime(8, std::nullopt, &list, &error), 1);
    ASSERT_EQ(enterprise.requestCount(), 2u);
    // Requests are checked in call order, so enterprise ids 7 and 8 come from the two calls.
    for (int32_t i = 0; i < 2; ++i) {
        const GatewayRequest request = enterprise.request(static_cast<size_t>(i));
        FrameReader body = request.bodyReader();
        EXPECT_EQ(body.guid(), sessionBytes());
        EXPECT_EQ(body.i32(), 7 + i);  // the enterprise before the user
        EXPECT_EQ(body.i32(), kUser);
    }
    EXPECT_EQ(gateway.requestCount(), 0u);
}

// --- The stand-alone checker ----------------------------------------------------------------

TEST_F(CSystemMessageManagerTest, SavingNoNewVersionKeepsTheReminder) {
    // A stored reminder along with stale flags and tips, to show what a no-new-version save
    // resets.
    storeUpdateInfo(Dictionary{
        {"remind", Value(true)}, {"newtag", Value(true)}, {"tip", Value(Array{Value("old")})}});
    context()->setHadNewVsersion(true);
    context()->setForceUpdate(true);
    // A null reply is a no-new-version save: it clears the flags, tips, name and link and the
    // context's two flags, but keeps the stored "remind".
    CCheckNewVersion::saveUpdateInfo(nullptr);
    auto info = updateInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(*info, (Dictionary{{"newtag", Value(false)},
                                 {"forceupdate", Value(false)},
                                 {"tip", Value(Array{})},
                                 {"newversionname", Value("")},
                                 {"remind", Value(true)},
                                 {"versionhttp", Value("")}}));
    EXPECT_FALSE(context()->hadNewVsersion());
    EXPECT_FALSE(context()->forceUpdate());

    // Without a stored dictionary the reminder is off.
    ASSERT_TRUE(FileManager::removeItem(CContext::documentSysCfgPath()));
    CCheckNewVersion::saveUpdateInfo(nullptr);
    EXPECT_FALSE(updateInfo()->get("remind").boolValue());
}

TEST_F(CSystemMessageManagerTest, SavingAReplyTakesItsTips) {
    auto reply = std::make_shared<CUpdateSoftwareObj>();
    reply->setSzVersionmane("2.4.0");
    reply->setSzUpdateurl("http://dl/2.4");
    reply->setBEnforceupdate(1);
    auto tip = [](const char* code, const char* name) {
        return CDictionaryObj::InitWithItemcode(code, name);
    };
    // Tips come only from the backup fields of the first "remark" item. The "other" item and the
    // later "remark" are passed over, giving "faster" and "更稳定".
    auto remark = tip("remark", "");
    remark->setArBackupfield(
        ObjectArray<CDictionaryObj>{tip("tipmsg", "faster"), tip("tipmsg", "更稳定")});
    auto later = tip("remark", "");
    later->setArBackupfield(ObjectArray<CDictionaryObj>{tip("tipmsg", "ignored")});
    reply->setArBackupfield(ObjectArray<CDictionaryObj>{tip("other", "x"), remark, later});

    CCheckNewVersion::saveUpdateInfo(reply);
    auto info = updateInfo();
    ASSERT_TRUE(info.has_value());
    // The same six keys as the no-new-version save.
    EXPECT_EQ(info->size(), 6u);
    EXPECT_TRUE(info->get("newtag").boolValue());
    EXPECT_TRUE(info->get("forceupdate").boolValue());
    EXPECT_EQ(info->get("tip"), Value(Array{Value("faster"), Value("更稳定")}));
    EXPECT_EQ(info->get("newversionname"), Value("2.4.0"));
    EXPECT_EQ(info->get("versionhttp"), Value("http://dl/2.4"));
    EXPECT_FALSE(info->get("remind").boolValue());
    EXPECT_TRUE(context()->hadNewVsersion());
    EXPECT_TRUE(context()->forceUpdate());

    // Only the byte 1 forces, as in the check's answer.
    reply->setBEnforceupdate(2);
    CCheckNewVersion::saveUpdateInfo(reply);
    EXPECT_FALSE(updateInfo()->get("forceupdate").boolValue());
    EXPECT_FALSE(context()->forceUpdate());
}

class CheckNewVersionTest : public CSystemMessageManagerTest {
protected:
    CheckNewVersionTest() {
        // Records the new-version flag of each result notification, and whether every one of them
        // came on the main thread.
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification& n) {
                std::lock_guard lock(m_mutex);
                m_flags.push_back(n.userInfo.get(CCheckNewVersion::kResultNewKey).boolValue());
                // Stays true only while each notification has arrived on the main thread.
                m_onMain = m_onMain && isMainThread();
            },
            CCheckNewVersion::kResultNotification);
    }
    ~CheckNewVersionTest() override { NotificationCenter::defaultCenter().removeObserver(this); }

    std::vector<bool> flags() {
        std::lock_guard lock(m_mutex);
        return m_flags;
    }
    bool onMain() {
        std::lock_guard lock(m_mutex);
        return m_onMain;
    }

private:
    std::mutex m_mutex;
    std::vector<bool> m_flags;
    bool m_onMain = true;
};

TEST_F(CheckNewVersionTest, TheCheckIsSavedAndAnnounced) {
    // The checker is a single shared instance that owns a manager.
    ASSERT_NE(CCheckNewVersion::getCheckNewVersion()->smm(), nullptr);
    EXPECT_EQ(CCheckNewVersion::getCheckNewVersion(), CCheckNewVersion::getCheckNewVersion());
    ExternalWork peerAnswers;

    // Build 240 is newer than the client's 230, so the announced flag is true.
    gateway.script(kCheckVersion, GatewayReply::ok(updateReply({.build = 240})));
    CCheckNewVersion::checkNewVersion();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return flags().size() == 1; }, 600));
    EXPECT_EQ(flags(), std::vector<bool>{true});
    EXPECT_EQ(updateInfo()->get("newversionname"), Value("2.4.0"));

    // The same build announces false and clears "newtag".
    gateway.script(kCheckVersion, GatewayReply::ok(updateReply({.build = 230})));
    CCheckNewVersion::checkNewVersion();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return flags().size() == 2; }, 600));
    EXPECT_EQ(flags(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(updateInfo()->get("newtag").boolValue());
    EXPECT_TRUE(onMain());

    // A failed check saves nothing and announces nothing.
    ASSERT_TRUE(FileManager::removeItem(CContext::documentSysCfgPath()));
    gateway.script(kCheckVersion, GatewayReply::error(-1, "down"));
    Answer<int32_t, std::shared_ptr<CUpdateSoftwareObj>> failed;
    CCheckNewVersion::_checkNewVersionComplete(failed.block());
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.get<0>(), GatewayResultCode::kServerError);
    EXPECT_EQ(failed.get<1>(), nullptr);
    EXPECT_FALSE(FileManager::fileExists(CContext::documentSysCfgPath()));
    CCheckNewVersion::checkNewVersion();
    // Four replies so far: the two announced checks, the failed direct one and this failed check.
    ASSERT_TRUE(gateway.waitForRepliesSent(4));
    // The next check stops the shared manager's running one first, so whatever the failed
    // check had posted would arrive before the next one's notification.
    gateway.script(kCheckVersion, GatewayReply::ok(updateReply({.build = 230})));
    CCheckNewVersion::checkNewVersion();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return flags().size() >= 3; }, 600));
    // Drains the main queue so that a late notification from the failed check would show up in
    // flags().
    RunLoop::main().runPending();
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false}));
}

class Progress : public CBusinessDataRequestManagerDelegate {
public:
    // Answers only for the begin and end progress calls.
    bool respondsTo(Op op) const override {
        return op == Op::beginProgressViewFuncationName || op == Op::endProgressViewFuncationName;
    }
    void beginProgressView(const Manager& m, const std::string& name) override {
        record("begin " + name, m);
    }
    void endProgressView(const Manager& m, const std::string& name) override {
        record("end " + name, m);
    }
    void record(const std::string& event, const Manager& m) {
        std::lock_guard lock(mutex);
        // A non-empty manager and a call off the main thread each add a suffix to the event.
        events.push_back(event + (m ? " with a manager" : "") +
                         (isMainThread() ? "" : " off main"));
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<std::string> events;
};

TEST_F(CheckNewVersionTest, AProgressObjectSeesTheCheckBeginAndEnd) {
    gateway.script(kCheckVersion, GatewayReply::ok(updateReply({.enforce = 1, .build = 240})));
    auto progress = std::make_shared<Progress>();
    // The completion gets the check's code. With enforce 1 that is the forced answer, as in the
    // table test.
    CCheckNewVersion::checkNewVersion(progress, [progress](int32_t code) {
        progress->record("complete " + std::to_string(code), nullptr);
    });
    ExternalWork peerAnswers;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return progress->seen().size() == 3; }, 600));
    // Begin, completion and end come in that order, all on the main thread and without a manager.
    EXPECT_EQ(progress->seen(), (std::vector<std::string>{"begin checkNewVersion", "complete 90002",
                                                          "end checkNewVersion"}));
    EXPECT_TRUE(updateInfo()->get("forceupdate").boolValue());
    // This form of the check saves its answer but posts no result notification.
    EXPECT_TRUE(flags().empty());
}

}  // namespace
