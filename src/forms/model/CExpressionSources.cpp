/*
 * Default expression sources and the set installed for the process. A mutex guards a static
 * pointer to the installed set; shared() answers it, or a default instance built on first call
 * when none is installed.
 */
#include "CExpressionSources.h"

#include <mutex>
#include <random>

#include "CCurrentUser.h"
#include "UUID.h"

namespace {

std::mutex& sourcesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<CExpressionSources>& installedSources() {
    static std::shared_ptr<CExpressionSources> sources;
    return sources;
}

}  // namespace

uint32_t CExpressionSources::randomUInt32() {
    // Each thread has its own engine, seeded once from random_device, so threads never share
    // engine state.
    thread_local std::mt19937 engine{std::random_device{}()};
    return static_cast<uint32_t>(engine());
}

std::string CExpressionSources::uuidString() {
    return UUIDString(randomUUIDBytes());
}

std::string CExpressionSources::currentUserName() {
    const auto user = CCurrentUser::currentUser();
    return user ? user->userName() : "";
}

void CExpressionSources::setShared(std::shared_ptr<CExpressionSources> sources) {
    std::lock_guard lock(sourcesMutex());
    installedSources() = std::move(sources);
}

std::shared_ptr<CExpressionSources> CExpressionSources::shared() {
    static const auto fallback = std::make_shared<CExpressionSources>();
    std::lock_guard lock(sourcesMutex());
    // The pointer is copied under the lock, so a caller keeps its sources even if setShared
    // replaces them meanwhile.
    return installedSources() ? installedSources() : fallback;
}
