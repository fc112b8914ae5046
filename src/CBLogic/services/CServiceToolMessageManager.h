#pragma once
// Asks the enterprise server for its time (milliseconds since 1970).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CDictionaryObj.h"
#include "CManagerService.h"

class CServiceToolMessageManager : public CManagerService {
public:
    using TimeBlock =
        std::function<void(int32_t result, int64_t milliseconds, CGWService::ErrorPtr error)>;

    // Offline: the block gets 10001 and time 0, and nothing is sent. Otherwise the request
    // goes out with the context's user number and the parameter list, and the block gets the
    // result, the server's time (0 without one) and the server's error, on the calling
    // thread.
    void getServerTime(const std::optional<ObjectArray<CDictionaryObj>>& param,
                       const TimeBlock& complete);
};
