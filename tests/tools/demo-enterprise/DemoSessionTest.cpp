// The demo enterprise's session services: the system messages (types 50, 51, 52 and 55) in the
// gateway's message list until the client acknowledges them, the server time and the keep-alive.

#include <gtest/gtest.h>

#include <ctime>

#include "CMessageInstanceObj.h"
#include "DemoEnterpriseTestSupport.h"

using namespace demotest;

namespace {

// The login comes first because both calls below pass the session id it leaves in the context, for
// the salesperson's user number.
TEST_F(DemoEnterpriseTest, TheSystemMessagesWaitInTheListUntilAcknowledged) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // A lambda rather than one object, so each gateway call below opens its own socket channel to
    // the gateway port.
    auto gateway = [&] {
        return CGWService::initWithSocketChannel("127.0.0.1", server->gatewayPort());
    };
    CGWService::ErrorPtr error;
    std::optional<ObjectArray<CMessageInstanceObj>> messages;
    ASSERT_EQ(gateway()->GetMessageList(context()->m_sessionid(), kSalesNumber, &messages, &error),
              1);
    ASSERT_TRUE(messages);
    std::vector<int32_t> types;
    std::vector<std::shared_ptr<CGUID>> ids;
    for (const auto& m : *messages) {
        types.push_back(m->nMessagetype());
        // The ids are kept in list order, so with the order checked below, ids[0] and ids[2] are
        // the messages of types 50 and 52.
        ids.push_back(std::make_shared<CGUID>(m->messageid()));
        EXPECT_EQ(m->nEnterprisenumber(), kDemoEnterprise);
        if (m->nMessagetype() == 52) {
            // The store and product tables' data sources, upper-case GUID texts.
            ASSERT_TRUE(m->arBackupfields() && !m->arBackupfields()->empty());
            // The first backup field's item name holds both GUIDs in one comma-separated text, in
            // this order.
            EXPECT_EQ((*m->arBackupfields())[0]->szItemname(),
                      "D0000001-0000-4000-8000-000000000001,D0000001-0000-4000-8000-000000000003");
        }
    }
    // The whole vector is compared, so the gateway must list the four messages in exactly this
    // order.
    EXPECT_EQ(types, (std::vector<int32_t>{50, 51, 52, 55}));

    // Acknowledging two leaves the other two.
    int32_t flag = 0;
    // The two vectors run in parallel, one reply code per id (2 for both); flag gets the server's
    // answer but is not checked.
    ASSERT_EQ(gateway()->ReplyMessageInstance(context()->m_sessionid(), kSalesNumber,
                                              std::vector<std::shared_ptr<CGUID>>{ids[0], ids[2]},
                                              std::vector<int32_t>{2, 2}, &flag, &error),
              1);
    // Cleared first, so the check after the second call tests that call's result rather than the
    // earlier list.
    messages.reset();
    ASSERT_EQ(gateway()->GetMessageList(context()->m_sessionid(), kSalesNumber, &messages, &error),
              1);
    ASSERT_TRUE(messages);
    types.clear();
    for (const auto& m : *messages) types.push_back(m->nMessagetype());
    // Only the unacknowledged types 51 and 55 remain, still in list order.
    EXPECT_EQ(types, (std::vector<int32_t>{51, 55}));
}

}  // namespace

namespace {

TEST_F(DemoEnterpriseTest, TheServerTimeIsNowAndTheSessionIsKeptAlive) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // The server time is asked of the enterprise server's port, while the keep-alive below goes to
    // the gateway port.
    auto service = CGWService::initWithSocketChannel("127.0.0.1", server->enterprisePort());
    int64_t milliseconds = 0;
    CGWService::ErrorPtr error;
    // Truncated to whole seconds before scaling, e.g. 12.7 s becomes 12000 ms. The window then
    // accepts an answer from one second before that up to a minute after it.
    const int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000;
    ASSERT_EQ(service->GetServerTime(kSalesNumber, std::nullopt, &milliseconds, &error), 1);
    EXPECT_GE(milliseconds, before - 1000);
    EXPECT_LE(milliseconds, before + 60000);

    // Starts false, so the check below passes only if the call set it.
    bool alive = false;
    ASSERT_EQ(CGWService::initWithSocketChannel("127.0.0.1", server->gatewayPort())
                  ->UpdateSessionWithUsernumber(kSalesNumber, &alive, &error),
              1);
    EXPECT_TRUE(alive);
}

}  // namespace
