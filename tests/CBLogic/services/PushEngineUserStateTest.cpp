// What the push engine keeps of the user's state: the refresh marks that pushed messages leave
// in the user's "usercfg.plist", and the answer of the background fetch of the offline
// message list once the engine was released (logout, clearing local data).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "CHeartBeatEngine.h"
#include "CMessageInstanceObj.h"
#include "CUserCfg.h"
#include "FileManager.h"
#include "ManagerTestSupport.h"
#include "PropertyList.h"

using namespace mgrtest;

namespace {

class PushEngineUserStateTest : public ManagerTest {
protected:
    PushEngineUserStateTest() { FileManager::createDirectory(userFolder(), true); }

    static std::shared_ptr<CMessageInstanceObj> message(int32_t type) {
        auto m = std::make_shared<CMessageInstanceObj>();
        m->setNMessagetype(type);
        return m;
    }

    std::shared_ptr<CHeartBeatEngine> engine = std::make_shared<CHeartBeatEngine>();
};

TEST_F(PushEngineUserStateTest, RefreshMarksGoIntoTheUsersListWithoutReplacingOne) {
    const std::string path = CUserCfg::path();
    Dictionary stored;
    stored.set("defaultenterprise", Value("100"));
    stored.set("savepassword", Value(true));
    const Data storedBytes = PropertyList::toXML(Value(stored));
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>savepass";

    struct Case {
        const char* name;
        std::optional<Data> before;  // nothing: no list
        int32_t type;
        // The list after the message: nothing when it must be left byte for byte.
        std::optional<std::vector<std::string>> keys;
    };
    const Case cases[] = {
        {"a readable list gains the mark", storedBytes, 50,
         std::vector<std::string>{"defaultenterprise", "refreshaffair", "savepassword"}},
        {"the address-book mark", storedBytes, 51,
         std::vector<std::string>{"defaultenterprise", "refreshaddressbook", "savepassword"}},
        {"a missing list is made with the mark", std::nullopt, 55,
         std::vector<std::string>{"refreshentcolumn"}},
        {"a damaged list is left as it is", Data(damaged.begin(), damaged.end()), 50, std::nullopt},
        {"an empty file is left as it is", Data{}, 51, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileManager::removeItem(path);
        if (c.before) {
            ASSERT_TRUE(FileManager::writeFile(*c.before, path, true));
        }

        bool sound = true;
        EXPECT_TRUE(engine->NewMessageDeliverCategoryOpeateion(message(c.type), &sound));
        EXPECT_FALSE(sound);

        if (!c.keys) {
            auto bytes = FileManager::readFile(path);
            ASSERT_TRUE(bytes);
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
                      std::string(c.before->begin(), c.before->end()));
            continue;
        }
        auto after = PropertyList::readDictionary(path);
        ASSERT_TRUE(after);
        auto keys = after->keys();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, *c.keys);
        for (const auto& key : keys) {
            if (key.rfind("refresh", 0) == 0) {
                EXPECT_EQ(after->get(key), Value("1")) << key;
            }
        }
        if (c.before) {
            EXPECT_EQ(after->get("defaultenterprise"), Value("100"));
        }
    }
}

TEST_F(PushEngineUserStateTest, TheBackgroundFetchOfAReleasedEngineAnswersOnceAndSendsNothing) {
    engine->ReleaseHeartBeat();
    ASSERT_FALSE(engine->m_ms()->isCanRequest());

    Answer<int32_t> answer;
    engine->GetOffLineMessageListAsyncComplete(answer.block());
    // The service refuses the work at once, so the answer comes at once too.
    ASSERT_TRUE(answer.came());
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kSuccess);
    // Nothing more arrives later, and nothing went to the gateway.
    RunLoop::main().runPending();
    EXPECT_EQ(answer.calls(), 1);
    EXPECT_EQ(gateway.requestCount(), 0u);
}

}  // namespace
