/*
 * A shared count of running network exchanges decides whether the indicator shows: show adds one,
 * hide takes one off but never below zero, and NetworkActivityScope shows when made and hides when
 * it ends.
 */
#include <gtest/gtest.h>

#include "NetworkActivity.h"

TEST(NetworkActivity, OverlappingExchangesKeepTheIndicatorUntilTheLastEnds) {
    ASSERT_FALSE(NetworkActivity::isVisible());
    NetworkActivity::show();
    {
        NetworkActivityScope second;
        EXPECT_EQ(NetworkActivity::count(), 2);
        NetworkActivity::hide();  // the first exchange ends while the second runs
        EXPECT_TRUE(NetworkActivity::isVisible());
    }
    EXPECT_FALSE(NetworkActivity::isVisible());
}

TEST(NetworkActivity, AnUnmatchedHideDoesNotGoBelowZero) {
    // With the count at zero this hide leaves it at zero, so the single show below is enough to
    // make the indicator visible.
    NetworkActivity::hide();
    EXPECT_EQ(NetworkActivity::count(), 0);
    NetworkActivity::show();
    EXPECT_TRUE(NetworkActivity::isVisible());
    NetworkActivity::hide();
    EXPECT_FALSE(NetworkActivity::isVisible());
}
