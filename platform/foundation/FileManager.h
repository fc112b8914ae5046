#pragma once
// The file manager: the application's home and documents directories, existence tests,
// directory and file operations, sizes and dates, whole-file reads and writes.
//
// Paths are UTF-8 texts. No operation throws: a failure is a false or an empty result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Value.h"

class FileManager {
public:
    // The application's home: $OBRIN_HOME when set and not empty, else ~/.obrin.
    static std::string homeDirectory();
    // <home>/Documents, created (with its parents) on first use.
    static std::string documentsDirectory();
    // The application's temporary directory: $TMPDIR when it names a directory (the program
    // points it at the home's own at start; tests point it at a folder of their own), else
    // homeTemporaryDirectory().
    static std::string temporaryDirectory();
    // <home>/tmp, made on first use, and kept readable, writable and searchable by its owner
    // only (0700): photos and recordings wait there before they are sent, and clearing the
    // local data empties it.
    static std::string homeTemporaryDirectory();

    // Anything at the path (a dangling symbolic link counts as nothing).
    static bool fileExists(const std::string& path);
    // Something that exists there and is not a directory.
    static bool isFile(const std::string& path);
    // A directory (or a link to one).
    static bool isDirectory(const std::string& path);

    // Creates a directory. Without intermediates: exactly one level, failing when the parent
    // is missing or the path already exists. With intermediates: every missing level, and a
    // directory already present counts as success.
    static bool createDirectory(const std::string& path, bool withIntermediates);
    // Removes a file, or a directory with everything below it. False when nothing was there
    // or something could not be removed.
    static bool removeItem(const std::string& path);
    // Copies a file or a directory tree to a path where nothing exists yet.
    static bool copyItem(const std::string& source, const std::string& target);
    // Moves a file or a directory tree to a path where nothing exists yet (also across file
    // systems).
    static bool moveItem(const std::string& source, const std::string& target);

    // The names of the entries of a directory in the file system's own order (without "."
    // and ".."); nothing when the path is not a readable directory.
    static std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path);

    // Size in bytes of the item (symbolic links followed); nothing when it does not exist.
    static std::optional<int64_t> fileSize(const std::string& path);
    // Last modification time; nothing when the item does not exist.
    static std::optional<Date> modificationDate(const std::string& path);

    // Free bytes available to the process, and total bytes, of the file system holding path.
    static std::optional<int64_t> freeBytes(const std::string& path);
    static std::optional<int64_t> totalBytes(const std::string& path);

    // The whole content of a regular file; nothing when it is missing or unreadable.
    static std::optional<Data> readFile(const std::string& path);
    // Writes the whole file. Atomically: into a temporary file beside it, then renamed over
    // the target, so that readers see either the old or the new content. In place: the file
    // is truncated and rewritten. Either way a file that was there keeps its permissions.
    static bool writeFile(const Data& data, const std::string& path, bool atomically);
    static bool writeFile(const uint8_t* bytes, size_t length, const std::string& path,
                          bool atomically);
};
