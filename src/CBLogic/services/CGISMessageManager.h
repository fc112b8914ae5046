#pragma once
// Sends a batch of position samples to the enterprise server.

#include <cstdint>
#include <memory>

#include "CGISDataObj.h"
#include "CManagerService.h"

class CGISMessageManager : public CManagerService {
public:
    // The source of the samples this client takes (its position reports and background
    // location).
    static constexpr int32_t kSourceLocation = 32;
    // A coordinate as the samples carry it: millionths of a degree, truncated toward zero.
    static int32_t microDegrees(double degrees);

    // Sends the samples with the context's session, user and enterprise numbers over a service
    // bound to the context's enterprise server. `output` gets the reply flag (1: the server
    // stored the batch). Answers the sender's result, 0 when nothing was sent (no context, or
    // an exchange of this manager runs).
    int32_t SendUserGISBetachWith(const ObjectArray<CGISDataObj>& gisdata, int32_t* output,
                                  CGWService::ErrorPtr* protocolerror);
};
