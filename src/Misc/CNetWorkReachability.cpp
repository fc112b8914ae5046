#include "CNetWorkReachability.h"

const char* const NetWorkReachabilityStatusChangedNotification =
    "NetWorkReachabilityStatusChangedNotification";

// The shared behaviour of both twins is instantiated in Reachability.cpp.
