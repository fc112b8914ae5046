/*
 * Holds one process-wide services object behind a mutex, so setShared and shared may be called
 * from different threads; shared gives null until something is set.
 */
#include "CTopicIconServices.h"

#include <mutex>

namespace {

std::mutex g_topicIconServicesMutex;
std::shared_ptr<CTopicIconServices> g_topicIconServices;

}  // namespace

void CTopicIconServices::setShared(std::shared_ptr<CTopicIconServices> services) {
    std::lock_guard lock(g_topicIconServicesMutex);
    g_topicIconServices = std::move(services);
}

std::shared_ptr<CTopicIconServices> CTopicIconServices::shared() {
    std::lock_guard lock(g_topicIconServicesMutex);
    return g_topicIconServices;
}
