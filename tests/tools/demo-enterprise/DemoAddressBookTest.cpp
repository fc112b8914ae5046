// The demo enterprise's address book through the client's address-book manager: the
// organisation tree, the contacts of a node's subtree in pages, and the codes "1.1.1" and
// "1.1.10" kept apart.

#include <gtest/gtest.h>

#include <set>

#include "CContactObj.h"
#include "CEntContactMessageManager2.h"
#include "DemoEnterpriseTestSupport.h"

using namespace demotest;

namespace {

class DemoAddressBookTest : public DemoEnterpriseTest {
protected:
    // The server's contacts of a node, fetched in pages of `size`, as user numbers.
    std::vector<int32_t> pagesOf(const std::string& node, int32_t size, int32_t* count) {
        // A service serves one exchange: each request has its own.
        auto service = [&] {
            return CGWService::initWithSocketChannel("127.0.0.1", server->enterprisePort());
        };
        const ObjectArray<CDictionaryObj> condition{
            CDictionaryObj::InitWithItemcode("nodecode", node),
            CDictionaryObj::InitWithItemcode("nodetype", "1"),
            CDictionaryObj::InitWithItemcode("detailtype", "1")};
        const _GUID session = context()->m_sessionid();
        CGWService::ErrorPtr error;
        EXPECT_EQ(service()->GetEntContactsCountByCondition2(session, kSalesNumber, kDemoEnterprise,
                                                             condition, count, &error),
                  1);
        std::vector<int32_t> numbers;
        for (int32_t page = 1; page <= (*count + size - 1) / size; ++page) {
            std::optional<ObjectArray<CContactObj>> contacts;
            EXPECT_EQ(
                service()->GetEntContactsByCondition2(session, kSalesNumber, kDemoEnterprise,
                                                      condition, page, size, &contacts, &error),
                1);
            for (const auto& c : contacts.value_or(ObjectArray<CContactObj>{}))
                numbers.push_back(c->nContactnumber());
        }
        return numbers;
    }
};

TEST_F(DemoAddressBookTest, TheTreeAndTheContactsOfASubtreeReachTheBook) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    auto book = std::make_shared<CEntContactMessageManager2>();
    CEntContactMessageManager2::ErrorPtr error;
    std::optional<ObjectArray<CEntOrg>> tree;
    ASSERT_EQ(book->GetEntOrg(kDemoEnterprise, &tree, &error), 1);
    ASSERT_TRUE(tree);
    std::set<std::string> codes;
    for (const auto& node : *tree) codes.insert(node->szNodecode());
    for (const char* code : {"1.1", "1.1.1", "1.1.1.1", "1.1.10"}) EXPECT_TRUE(codes.count(code));

    // Each node's subtree as the book stores it matches the server's count for it.
    for (const char* node : {"1.1", "1.1.1", "1.1.10"}) {
        SCOPED_TRACE(node);
        ASSERT_EQ(book->RefreshEntContactsInfo(kDemoEnterprise, node, &error), 1);
        int32_t stored = -1;
        ASSERT_EQ(book->GetContactCountByNode(kDemoEnterprise, node, &stored), 1);
        int32_t served = 0;
        pagesOf(node, 100, &served);
        EXPECT_EQ(stored, served);
    }
    int32_t all = 0, first = 0, tenth = 0;
    pagesOf("1.1", 100, &all);
    pagesOf("1.1.1", 100, &first);
    pagesOf("1.1.10", 100, &tenth);
    EXPECT_EQ(all, 82);
    EXPECT_GT(tenth, 0);
    // "1.1.10" is a sibling of "1.1.1", not below it.
    int32_t firstOnly = 0;
    const auto below = pagesOf("1.1.1", 100, &firstOnly);
    const auto tenthNumbers = pagesOf("1.1.10", 100, &tenth);
    for (int32_t number : tenthNumbers)
        EXPECT_EQ(std::count(below.begin(), below.end(), number), 0) << number;
}

TEST_F(DemoAddressBookTest, PagesAddUpToTheCountWithoutRepeats) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    for (int32_t size : {100, 30, 7}) {
        SCOPED_TRACE(size);
        int32_t count = 0;
        const auto numbers = pagesOf("1.1", size, &count);
        EXPECT_EQ(numbers.size(), static_cast<size_t>(count));
        EXPECT_EQ(std::set<int32_t>(numbers.begin(), numbers.end()).size(), numbers.size());
    }
}

}  // namespace
