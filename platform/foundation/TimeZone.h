#pragma once
// The device's time zone, in which dates are formatted, parsed and broken into calendar
// components.
//
// It is read from TZ when first needed ("Asia/Shanghai", ":Asia/Shanghai", a path into the
// zone database, or a POSIX rule such as "CST-8"); without TZ the host's zone is used.
// Tests run with TZ=Asia/Shanghai (UTC+8) and may switch zones with setDeviceTimeZone.

#include <string>
#include <string_view>

#include "Value.h"

class TimeZone {
public:
    // The zone's identifier, such as "Asia/Shanghai".
    static std::string deviceTimeZone();
    // Switches the device to a named zone; answers false, changing nothing, for a name that
    // is not a known zone.
    static bool setDeviceTimeZone(std::string_view id);
    // Forgets any zone set and reads TZ again when next needed.
    static void resetDeviceTimeZone();
    static bool isKnownTimeZone(std::string_view id);
    // The device zone's offset from UTC at a date, in seconds (28800 for UTC+8); 0 for a
    // date that is not representable.
    static int secondsFromGMT(Date date);
};
