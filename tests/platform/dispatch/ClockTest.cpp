#include <gtest/gtest.h>

#include "Clock.h"

TEST(Clock, SystemClockMovesForward) {
    double a = Clock::monotonic();
    double b = Clock::monotonic();
    EXPECT_LE(a, b);
    EXPECT_GT(Clock::now(), 1.7e9);
}
