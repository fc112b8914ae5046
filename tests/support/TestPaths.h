#pragma once

#include <string>

// Files the tests read from the source tree or the build, found at run time from the
// environment CTest gives every test (OBRIN_SOURCE_DIR, OBRIN_BUNDLE, and the variables naming
// built programs), so that no absolute path of one clone is compiled into a test. A missing
// variable stops the test run with a message that names it.
//
// A test binary run by hand, outside CTest, takes the same environment from the
// CTestTestfile.cmake beside it (testTakeCTestEnvironment), so that it finds the source tree,
// the built programs and the bundle the build makes as it does under CTest.

// OBRIN_SOURCE_DIR/relative.
std::string testSourcePath(const std::string& relative);

// The value of the environment variable `name` (a built program or folder).
std::string testEnvironmentPath(const char* name);

// The environment CTest gives this binary's test, read from the CTestTestfile.cmake in the
// binary's folder: each variable of the test's ENVIRONMENT that is not set is set, and each
// "NAME=set:VALUE" of its ENVIRONMENT_MODIFICATION is applied where NAME is unset or still has
// the ENVIRONMENT's value (CTest applies the modification over the ENVIRONMENT, so the bundle
// is the build's, with the store templates, where the test's entry says so). Variables set
// otherwise are left as they are; under CTest nothing changes. Nothing happens when the file
// or the test's entry is not there. The test main calls it before anything reads the
// environment.
void testTakeCTestEnvironment();
