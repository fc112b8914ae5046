/*
 * Checks that lines written through ConsoleLog reach a ConsoleCapture whole, first for
 * printf-style formatting and then with eight tasks writing at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleLog.h"
#include "Dispatch.h"

TEST(ConsoleLog, CapturedLinesComeWholeFromEveryThread) {
    ConsoleCapture capture;
    ConsoleLog::format("-- coord : %f-%f", 31.2345678, -121.5);
    ConsoleLog::format("-- prepare send %d coord", 3);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"-- coord : 31.234568--121.500000",
                                                         "-- prepare send 3 coord"}));

    capture.clear();
    DispatchGroup group;
    for (int i = 0; i < 8; ++i)
        group.async(DispatchQueue::global(), [] {
            for (int n = 0; n < 50; ++n) ConsoleLog::write("-- send success");
        });
    group.wait();
    // Eight tasks times 50 writes gives 400; both counts matching shows that no line was lost,
    // split or merged with another.
    EXPECT_EQ(capture.count("-- send success"), 400u);
    EXPECT_EQ(capture.lines().size(), 400u);
}
