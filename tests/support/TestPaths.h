#pragma once

#include <string>

// Files the tests read from the source tree or the build, found at run time from the
// environment CTest gives every test (OBRIN_SOURCE_DIR, and the variables naming built
// programs), so that no absolute path of one clone is compiled into a test. A missing
// variable stops the test run with a message that names it.

// OBRIN_SOURCE_DIR/relative.
std::string testSourcePath(const std::string& relative);

// The value of the environment variable `name` (a built program or folder).
std::string testEnvironmentPath(const char* name);
