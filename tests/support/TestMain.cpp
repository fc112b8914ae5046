// The main of every test binary: pins the environment the tests assume, then runs them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"

int main(int argc, char** argv) {
    // The literals of the tests are written for a device in UTC+8.
    ::setenv("TZ", "Asia/Shanghai", 0);
    // Tests never touch the user's own documents: OBRIN_HOME defaults to a temporary folder.
    TempDir home;
    ::setenv("OBRIN_HOME", home.str().c_str(), 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
