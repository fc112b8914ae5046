#pragma once
// Small fixtures every test binary shares: byte strings written as hex, temporary
// directories.

#include <filesystem>
#include <string>
#include <string_view>

#include "Value.h"

// Bytes from hex text such as "02 00 00 74 36"; blanks between pairs are optional.
// An odd digit count or a non-hex character fails the calling test.
Data hexBytes(std::string_view hex);
// Upper-case hex text of bytes, pairs separated by one blank: "02 00 00 74 36".
std::string toHex(const Data& bytes);
std::string toHex(const uint8_t* bytes, size_t length);

// A fresh directory under the system temporary directory, removed with its contents
// when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};
