#pragma once
// Names a server might send in place of a file name, meant to leave the folder they are
// joined to, and a listing of a folder tree to show that nothing outside the expected changed.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace hostile {

// Every text here names no file inside a folder when taken as a name; `absolute` is an
// absolute path of the caller's choice (one that exists, so that a deletion would show).
inline std::vector<std::string> names(const std::string& absolute) {
    return {"/.",        "/..",
            ".",         "..",
            "a/../../x", "..\\x",
            "%2e%2e",    "%2E%2e%2F..",
            "%252e",     std::string("x\0y", 3),
            absolute,    "",
            "/"};
}

// Every path below the root (files, folders and links), relative to it.
inline std::set<std::string> tree(const std::string& root) {
    std::set<std::string> out;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        out.insert(std::filesystem::relative(it->path(), root).string());
    return out;
}

}  // namespace hostile
