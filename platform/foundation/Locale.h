#pragma once
// The device's locale, whose symbols date patterns use: month and weekday names ("EEE" gives
// "周五"), the day-period markers of "a" ("上午", "下午").
//
// It is "zh_CN" unless set: the system's users and its own texts are Chinese, and the host's
// LANG would make formatting depend on the machine. Tests may switch it.

#include <string>
#include <string_view>

class Locale {
public:
    // The locale identifier, such as "zh_CN".
    static std::string deviceLocale();
    // Switches the device locale; an empty identifier restores "zh_CN".
    static void setDeviceLocale(std::string_view id);
    static void resetDeviceLocale();
};
