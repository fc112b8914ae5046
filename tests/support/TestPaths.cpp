#include "TestPaths.h"

#include <cstdio>
#include <cstdlib>

std::string testEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) {
        std::fprintf(stderr,
                     "%s is not set: run the tests through ctest, or set it as CTest does\n", name);
        std::abort();
    }
    return value;
}

std::string testSourcePath(const std::string& relative) {
    return testEnvironmentPath("OBRIN_SOURCE_DIR") + "/" + relative;
}
