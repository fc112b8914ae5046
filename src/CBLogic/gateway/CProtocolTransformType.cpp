/*
 * Keeps one process-wide Registry: the command-to-transport map and three REST identification
 * providers, all behind a single mutex. Registration and lookup hold the lock for the whole map
 * access. Each setter swaps a provider slot under the lock; each getter copies the provider under
 * the lock and calls it after releasing it. A slot is chosen by a pointer to a Registry member, so
 * one setter helper and one getter helper serve all three providers.
 */
#include "CProtocolTransformType.h"

#include <mutex>
#include <unordered_map>

namespace {

// Request objects are created on every thread; the registry is read under the same lock
// that a registration takes.
struct Registry {
    std::mutex mutex;
    std::unordered_map<int16_t, uint32_t> types;
    CProtocolTransformType::TextProvider appID;
    CProtocolTransformType::TextProvider entNumber;
    CProtocolTransformType::TextProvider userNumber;
};

// A function-local static is built on its first call, and C++11 makes that construction
// thread-safe, so no caller can see a half-built registry.
Registry& registry() {
    static Registry r;
    return r;
}

void setProvider(CProtocolTransformType::TextProvider Registry::*slot,
                 CProtocolTransformType::TextProvider provider) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.*slot = std::move(provider);
}

// Asked outside the lock: a provider may read state of its own that takes other locks.
std::string askProvider(CProtocolTransformType::TextProvider Registry::*slot) {
    CProtocolTransformType::TextProvider provider;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // The std::function is copied, so the call below stays valid even if a setter replaces the
        // slot between unlocking and calling.
        provider = r.*slot;
    }
    return provider ? provider() : std::string();
}

}  // namespace

void CProtocolTransformType::addTransformType(uint32_t type,
                                              const std::vector<int16_t>& commandIDs) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (int16_t id : commandIDs) {
        // A 0 ends the list: for {5, 0, 7}, only 5 is registered and 7 is ignored.
        if (id == 0) break;
        // operator[] inserts or overwrites, so a later registration of the same id replaces the
        // earlier type.
        r.types[id] = type;
    }
}

uint32_t CProtocolTransformType::getTransformType(int16_t commandId) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.types.find(commandId);
    return it == r.types.end() ? kSocketStream : it->second;
}

void CProtocolTransformType::setHTTPSRESTAppID(TextProvider provider) {
    setProvider(&Registry::appID, std::move(provider));
}

void CProtocolTransformType::setHTTPSRESTEntNumber(TextProvider provider) {
    setProvider(&Registry::entNumber, std::move(provider));
}

void CProtocolTransformType::setHTTPSRESTUserNumber(TextProvider provider) {
    setProvider(&Registry::userNumber, std::move(provider));
}

std::string CProtocolTransformType::getHTTPSRESTAppID() {
    return askProvider(&Registry::appID);
}

std::string CProtocolTransformType::getHTTPSRESTEntNumber() {
    return askProvider(&Registry::entNumber);
}

std::string CProtocolTransformType::getHTTPSRESTUserNumber() {
    return askProvider(&Registry::userNumber);
}
