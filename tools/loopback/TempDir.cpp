/*
 * Makes a uniquely named directory under the system temporary directory and removes it with
 * everything in it on destruction.
 */
#include "TempDir.h"

#include <unistd.h>

#include <atomic>

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    // Names carry the process id and a counter shared by all instances (…-4242-0, …-4242-1). An
    // existing name returns false without an error and the next number is tried; any other error
    // throws.
    for (;;) {
        auto candidate =
            base / ("obrin-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
        if (ec) throw std::filesystem::filesystem_error("TempDir", candidate, ec);
    }
}

// The error_code form keeps the destructor from throwing.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}
