// The wait for a table at rest is never the main thread's: only the main thread's scroll
// callbacks end it, so a Debug build that reaches it there names the wait and stops.

#include <gtest/gtest.h>

#include <memory>

#include "TableRestGate.h"

namespace {

#ifndef NDEBUG
TEST(TableRestGateDeathTest, TheMainThreadRefusesToWaitForRest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto gate = std::make_shared<TableRestGate>();
            gate->publish(false);
            gate->waitForRest();
        },
        "TableRestGate::waitForRest on the main thread");
    // At rest or not: the call itself is the fault.
    EXPECT_DEATH(std::make_shared<TableRestGate>()->waitForRest(),
                 "TableRestGate::waitForRest on the main thread");
}
#endif

}  // namespace
