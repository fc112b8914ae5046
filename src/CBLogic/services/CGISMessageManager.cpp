/*
 * Converts coordinates for position samples and sends a batch of them to the context's enterprise
 * server. It reads one snapshot of the context, so the session, user and enterprise numbers all
 * come from the same moment.
 */
#include "CGISMessageManager.h"

#include <cmath>

int32_t CGISMessageManager::microDegrees(double degrees) {
    // Truncation goes toward zero on both signs: 12.3456789 gives 12345678, and -0.0000009 gives
    // 0, not -1.
    return static_cast<int32_t>(std::trunc(degrees * 1000000.0));
}

int32_t CGISMessageManager::SendUserGISBetachWith(const ObjectArray<CGISDataObj>& gisdata,
                                                  int32_t* output,
                                                  CGWService::ErrorPtr* protocolerror) {
    auto context = CContext::GetContext();
    if (!context) return 0;
    const CContextFields fields = context->snapshot();
    int32_t result = 0;
    serviceWith(fields.m_szEip, fields.m_nEport, [&](CGWService& service) {
        result =
            service.SendUserGISBetach(fields.m_sessionid, fields.m_nUsernumber,
                                      fields.m_nEnterprisenumber, gisdata, output, protocolerror);
    });
    return result;
}
