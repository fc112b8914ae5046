#pragma once
// Background location reporting: samples the position inside the enterprise's daily window
// and sends the stored samples in batches.

#include <memory>

class CMessageInstanceObj;

class CBGLocation {
public:
    // A pushed location configuration (message type 20) for the current enterprise.
    static void reciveMessage(const std::shared_ptr<CMessageInstanceObj>& message);
};
