// The main of every test binary: pins the environment the tests assume, then runs them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LoopbackReport.h"
#include "TestPaths.h"
#include "TestSupport.h"

int main(int argc, char** argv) {
    // Run by hand, outside CTest: the environment CTest would give this binary (the source
    // tree, the built programs, the bundle the build makes).
    testTakeCTestEnvironment();
    // The literals of the tests are written for a device in UTC+8.
    ::setenv("TZ", "Asia/Shanghai", 0);
    // Tests never touch the user's own documents: OBRIN_HOME defaults to a temporary folder.
    TempDir home;
    ::setenv("OBRIN_HOME", home.str().c_str(), 0);
    // What goes wrong inside a loopback peer fails the running test; a server's log is kept
    // when a test of the binary failed.
    loopback::setFailureReporter([](const std::string& message) { ADD_FAILURE() << message; });
    loopback::setLogKeeper([] {
        const auto* unit = ::testing::UnitTest::GetInstance();
        return unit && unit->failed_test_count() > 0;
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
