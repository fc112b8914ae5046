#include "CTVKMapManagerHelper.h"

#include <atomic>

namespace {
std::atomic<bool> mapManagerHelperStarted{false};
}

bool CTVKMapManagerHelper::start(const std::string& /*key*/) {
    mapManagerHelperStarted = true;
    return true;
}

void CTVKMapManagerHelper::stop() {
    mapManagerHelperStarted = false;
}

bool CTVKMapManagerHelper::isStarted() {
    return mapManagerHelperStarted;
}
