/*
 * Finds the files a test needs from its environment, and for a binary run by hand rebuilds that
 * environment from the CTestTestfile.cmake beside it. testTakeCTestEnvironment finds this binary's
 * set_tests_properties line, quotedProperty pulls out a property's quoted text, and assignments
 * splits that text into NAME=VALUE pairs, which are then applied to the process environment.
 */
#include "TestPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// An unset variable and an empty one are treated alike: the run stops, naming it.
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

namespace {

// The quoted value that follows `key "` on the line (CMake's escapes undone), if any.
std::optional<std::string> quotedProperty(const std::string& line, const std::string& key) {
    // The blank and the quote around the key stop " ENVIRONMENT" from matching inside "
    // ENVIRONMENT_MODIFICATION".
    const std::string opening = " " + key + " \"";
    const auto at = line.find(opening);
    if (at == std::string::npos) return std::nullopt;
    std::string value;
    for (size_t i = at + opening.size(); i < line.size(); ++i) {
        if (line[i] == '"') return value;
        // A backslash takes the next character as it is, so \" adds a quote without ending the
        // value.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }
    return std::nullopt;  // no closing quote: not a line this reader understands
}

// "A=1;B=2" as name -> value, in order.
std::vector<std::pair<std::string, std::string>> assignments(const std::string& list) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    // For "A=1;B=2" (size 7) the items are "A=1" and "B=2", then start is 8 and the loop ends; an
    // empty list yields one empty item, which is dropped.
    while (start <= list.size()) {
        const auto end = std::min(list.find(';', start), list.size());
        const std::string item = list.substr(start, end - start);
        // An item with no '=' or with an empty name is skipped.
        if (const auto equals = item.find('='); equals != std::string::npos && equals > 0)
            out.emplace_back(item.substr(0, equals), item.substr(equals + 1));
        start = end + 1;
    }
    return out;
}

}  // namespace

void testTakeCTestEnvironment() {
    std::error_code error;
    // Without a readable path to this binary the environment is left as it is.
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    std::ifstream file(binary.parent_path() / "CTestTestfile.cmake");
    const std::string entry = "set_tests_properties([=[" + binary.filename().string() + "]=] ";
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(entry, 0) != 0) continue;
        std::map<std::string, std::string> given;
        for (const auto& [name, value] :
             assignments(quotedProperty(line, "ENVIRONMENT").value_or(""))) {
            // The third argument of setenv is 0, so a variable that is already set keeps its
            // value.
            given[name] = value;
            ::setenv(name.c_str(), value.c_str(), 0);
        }
        for (const auto& [name, change] :
             assignments(quotedProperty(line, "ENVIRONMENT_MODIFICATION").value_or(""))) {
            if (change.rfind("set:", 0) != 0) continue;
            const char* now = std::getenv(name.c_str());
            const auto before = given.find(name);
            // A value equal to the ENVIRONMENT's counts as CTest's, so the modification applies
            // over it.
            if (!now || (before != given.end() && before->second == now))
                ::setenv(name.c_str(), change.substr(4).c_str(), 1);
        }
        // Only the first entry for this binary is used.
        return;
    }
}
