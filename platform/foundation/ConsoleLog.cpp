/*
 * Sends each console line either to a settable process-wide sink or to standard error, under one
 * mutex that guards both the sink and every write. format measures its text first, then prints it.
 * ConsoleCapture installs itself as the sink while it lives and restores standard error on
 * destruction.
 */
#include "ConsoleLog.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
ConsoleLog::Sink& sink() {
    static ConsoleLog::Sink current;
    return current;
}

}  // namespace

void ConsoleLog::write(const std::string& line) {
    std::lock_guard lock(sinkMutex());
    if (sink()) {
        // The sink runs with the mutex held, so a sink that writes to the console or calls setSink
        // would block forever.
        sink()(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void ConsoleLog::format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass consumes its list, so the real pass needs an untouched copy.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        // One extra byte for vsnprintf's terminator: "id %d" with 42 measures 5, prints into 6,
        // and is cut back to 5.
        line.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(length));
    }
    va_end(args);
    write(line);
}

void ConsoleLog::setSink(Sink newSink) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(newSink);
}

ConsoleCapture::ConsoleCapture() {
    ConsoleLog::setSink([this](const std::string& line) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
    });
}

ConsoleCapture::~ConsoleCapture() {
    ConsoleLog::setSink(nullptr);
}

std::vector<std::string> ConsoleCapture::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

size_t ConsoleCapture::count(const std::string& line) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count(m_lines.begin(), m_lines.end(), line));
}

void ConsoleCapture::clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}
