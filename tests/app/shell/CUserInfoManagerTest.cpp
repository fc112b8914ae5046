// The current user as the login leaves it: number, name and position come from the user
// information when there is one, else from what was set; the holder answers the latest user.

#include "CUserInfoManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CContext.h"
#include "CCurrentUser.h"
#include "CUserinfoObj.h"

namespace {

// Each case first sets number "42" and name "李四" on the manager. When information is attached, its
// number 5201001 answers as "5201001", and its name and position answer even when absent or empty,
// so an absent name shows "" rather than "李四".
TEST(CUserInfoManager, NumberNameAndPositionFollowTheUserInformation) {
    struct Case {
        const char* what;
        bool withInfo;
        std::optional<std::string> name;
        std::optional<std::string> position;
        std::string number;
        std::string shownName;
        std::string shownPosition;
    };
    const Case cases[] = {
        {"full information", true, "林晓峰", "业务员", "5201001", "林晓峰", "业务员"},
        {"information without name or position", true, std::nullopt, std::nullopt, "5201001", "",
         ""},
        {"information with empty texts", true, "", "", "5201001", "", ""},
        // Without information the values set on the manager answer; there is no position.
        {"no information", false, std::nullopt, std::nullopt, "42", "李四", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh manager per case keeps one case's information from answering in the next.
        CUserInfoManager user;
        user.setUserNumber("42");
        user.setUserName("李四");
        if (c.withInfo) {
            auto info = std::make_shared<CUserinfoObj>();
            info->setNUsernumber(5201001);
            info->setSzUsername(c.name);
            info->setSzPosition(c.position);
            user.setUserInfo(info);
            // Comparing shared pointers checks identity, so the manager must answer the same
            // object it was given.
            EXPECT_EQ(user.userInfo(), info);
        }
        EXPECT_EQ(user.userNumber(), c.number);
        EXPECT_EQ(user.userName(), c.shownName);
        EXPECT_EQ(user.position(), c.shownPosition);
    }
}

TEST(CUserInfoManager, TheHeadImageIsStoredAndThereIsNoDefaultPicture) {
    CUserInfoManager user;
    // Both texts start empty; nothing fills them until they are set.
    EXPECT_EQ(user.headImagePath(), "");
    EXPECT_EQ(user.headImageURL(), "");
    user.setHeadImagePath("/home/u/head/a.png");
    user.setHeadImageURL("http://127.0.0.1/a.png");
    EXPECT_EQ(user.headImagePath(), "/home/u/head/a.png");
    EXPECT_EQ(user.headImageURL(), "http://127.0.0.1/a.png");
    EXPECT_EQ(user.defaultHeadImage(), nullptr);
    // The global context is created only when none exists and released again afterwards, so the
    // test leaves it as it found it.
    const bool hadContext = CContext::GetContext() != nullptr;
    if (!hadContext) CContext::initContext();
    EXPECT_EQ(user.context(), CContext::GetContext());
    if (!hadContext) CContext::releaseContext();
}

TEST(CUserInfoManager, TheDefaultManagerIsTheHoldersLatestUser) {
    // Releasing first clears any user an earlier test left in the holder, so the null answer
    // holds.
    CCurrentUser::releaseCurrentUser();
    EXPECT_EQ(CUserInfoManager::defaultManager(), nullptr);
    auto first = std::make_shared<CUserInfoManager>();
    auto second = std::make_shared<CUserInfoManager>();
    CCurrentUser::initCurrentUser(first);
    EXPECT_EQ(CUserInfoManager::defaultManager(), first);
    // A second init replaces the first rather than being refused.
    CCurrentUser::initCurrentUser(second);
    EXPECT_EQ(CUserInfoManager::defaultManager(), second);
    // Released again, the holder is empty for the tests that follow.
    CCurrentUser::releaseCurrentUser();
    EXPECT_EQ(CUserInfoManager::defaultManager(), nullptr);
}

}  // namespace
