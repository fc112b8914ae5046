// The demo enterprise's address book through the client's address-book manager: the
// organisation tree, the contacts of a node's subtree in pages, the codes "1.1.1" and
// "1.1.10" kept apart, and each enterprise's own book.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "CContactMessageManager.h"
#include "CContactObj.h"
#include "CEntContactMessageManager2.h"
#include "DemoEnterpriseTestSupport.h"

using namespace demotest;

namespace {

constexpr int32_t kDemoSecondEnterprise = 1007608;

class DemoAddressBookTest : public DemoEnterpriseTest {
protected:
    // The server's contacts of a node of the enterprise, fetched in pages of `size`, as user
    // numbers.
    std::vector<int32_t> pagesOf(const std::string& node, int32_t size, int32_t* count,
                                 int32_t enterprise = kDemoEnterprise) {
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
        EXPECT_EQ(service()->GetEntContactsCountByCondition2(session, kSalesNumber, enterprise,
                                                             condition, count, &error),
                  1);
        std::vector<int32_t> numbers;
        for (int32_t page = 1; page <= (*count + size - 1) / size; ++page) {
            std::optional<ObjectArray<CContactObj>> contacts;
            EXPECT_EQ(
                service()->GetEntContactsByCondition2(session, kSalesNumber, enterprise, condition,
                                                      page, size, &contacts, &error),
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

// Each enterprise of the salesperson has its own organisation tree, its top node named as the
// enterprise (the tree screen's title), and its own people: the book the client stores for an
// enterprise counts what the server lists for that enterprise.
TEST_F(DemoAddressBookTest, EachEnterpriseHasItsOwnTreeTitledWithItsOwnName) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    auto enterprises = std::make_shared<CContactMessageManager>();
    auto book = std::make_shared<CEntContactMessageManager2>();
    std::map<int32_t, std::set<int32_t>> people;
    for (const int32_t enterprise : {kDemoEnterprise, kDemoSecondEnterprise}) {
        SCOPED_TRACE(enterprise);
        std::optional<ObjectArray<CEnterpriseObj>> info;
        ASSERT_EQ(enterprises->GetEnterpriseInfo(enterprise, &info), 1);
        ASSERT_TRUE(info && !info->empty());
        const std::string name = (*info)[0]->szFullname().value_or("");
        ASSERT_FALSE(name.empty());

        CEntContactMessageManager2::ErrorPtr error;
        std::optional<ObjectArray<CEntOrg>> tree;
        ASSERT_EQ(book->GetEntOrg(enterprise, &tree, &error), 1);
        ASSERT_TRUE(tree && !tree->empty());
        // The top node is the first in code order, as the tree screen takes it.
        const auto top = *std::min_element(tree->begin(), tree->end(), [](auto& a, auto& b) {
            return a->szNodecode() < b->szNodecode();
        });
        EXPECT_EQ(top->szNodecode(), "1.1");
        EXPECT_EQ(top->szNodename(), name);

        ASSERT_EQ(book->RefreshEntContactsInfo(enterprise, "1.1", &error), 1);
        int32_t stored = -1;
        ASSERT_EQ(book->GetContactCountByNode(enterprise, "1.1", &stored), 1);
        int32_t served = 0;
        const auto numbers = pagesOf("1.1", 100, &served, enterprise);
        EXPECT_EQ(stored, served);
        people[enterprise] = std::set<int32_t>(numbers.begin(), numbers.end());
    }
    // The salesperson is in both; the manager, who belongs to the first only, is not in the
    // second's book.
    for (const auto& [enterprise, numbers] : people) EXPECT_TRUE(numbers.count(kSalesNumber));
    EXPECT_TRUE(people[kDemoEnterprise].count(5201002));
    EXPECT_FALSE(people[kDemoSecondEnterprise].count(5201002));
    EXPECT_NE(people[kDemoEnterprise], people[kDemoSecondEnterprise]);
}

}  // namespace
