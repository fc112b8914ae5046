#pragma once
// The twin of Reachability that the login flows use: its shared monitor watches any
// connection (the zero address) and each login reads its status once.

#include "Reachability.h"

extern const char* const NetWorkReachabilityStatusChangedNotification;

class CNetWorkReachability : public ReachabilityMonitor<CNetWorkReachability> {
public:
    static const char* notificationName() { return NetWorkReachabilityStatusChangedNotification; }
    std::string className() const override { return "CNetWorkReachability"; }
};
