#include "CProtocolTransformType.h"

#include <mutex>
#include <unordered_map>

namespace {

// Request objects are created on every thread; the registry is read under the same lock
// that a registration takes.
struct Registry {
    std::mutex mutex;
    std::unordered_map<int16_t, uint32_t> types;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void CProtocolTransformType::addTransformType(uint32_t type,
                                              const std::vector<int16_t>& commandIDs) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (int16_t id : commandIDs) {
        if (id == 0) break;
        r.types[id] = type;
    }
}

uint32_t CProtocolTransformType::getTransformType(int16_t commandId) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.types.find(commandId);
    return it == r.types.end() ? kSocketStream : it->second;
}
