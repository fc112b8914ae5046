#pragma once
// Small fixtures every test binary shares: byte strings written as hex, temporary
// directories, a loopback port where nothing listens.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "TempDir.h"
#include "Value.h"

// Bytes from hex text such as "02 00 00 74 36"; blanks between pairs are optional.
// An odd digit count or a non-hex character fails the calling test.
Data hexBytes(std::string_view hex);
// Upper-case hex text of bytes, pairs separated by one blank: "02 00 00 74 36".
std::string toHex(const Data& bytes);
std::string toHex(const uint8_t* bytes, size_t length);

// A port of 127.0.0.1 where nothing listens: bound as port 0, read and closed again. A test
// that needs "nothing answers here" points its configuration at one of its own, never at a
// well-known port, which a program of this machine (the demo enterprise) may be serving.
uint16_t unusedLoopbackPort();

// An environment variable set to a value, or unset when given none, for as long as the scope
// lives; then it is as it was. Only where no other thread of the test reads it meanwhile.
class EnvironmentScope {
public:
    EnvironmentScope(std::string name, const std::optional<std::string>& value);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};
