#pragma once
// The console log: short diagnostic lines for whoever watches the process (standard error).
// Tests capture the lines instead (ConsoleCapture) to check what a service reported.
//
// Threads: lines may come from any thread; each line is written whole.

#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ConsoleLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Writes one line (without its newline).
    static void write(const std::string& line);
    // The same with a printf-style format.
    [[gnu::format(printf, 1, 2)]] static void format(const char* format, ...);

    // Sends the lines to the sink instead of standard error; an empty sink restores it.
    static void setSink(Sink sink);
};

// Collects every console line written while it lives (from any thread), in order.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<std::string> lines() const;
    // How many lines equal the text.
    size_t count(const std::string& line) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
