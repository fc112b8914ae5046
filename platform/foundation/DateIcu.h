#pragma once
// Internal to the date layer (DateFormat, Calendar, LunarCalendar, TimeZone, Locale .cpp
// files): the device's date settings and the ICU objects built from them. It includes ICU,
// so no public header may include it.
//
// ICU formatters and calendars are not thread-safe, and building them is slow. Each thread
// therefore keeps its own instances, rebuilt when the settings generation changes (a test or
// the user switched the device time zone, locale or first weekday).

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Value.h"

namespace date_internal {

// Dates further than this from 1970 (about 31,700 years) are not representable: ICU's
// calendars lose their meaning long before their own limits, and NaN or infinities
// must never reach them.
inline constexpr double kMaxAbsSeconds = 1e12;

// Milliseconds of ICU for a date, or false when the date is not representable.
bool toUDate(Date date, UDate& out);
Date fromUDate(UDate millis);

// A counter bumped by every change of the device settings below.
uint64_t settingsGeneration();

// The device time zone: TZ (read when first needed), else the host's zone; settable.
std::string deviceTimeZoneId();
std::unique_ptr<icu::TimeZone> createDeviceTimeZone();
bool setDeviceTimeZone(std::string_view id);
void resetDeviceTimeZone();
bool isKnownTimeZone(std::string_view id);

// The device locale, "zh_CN" unless set.
std::string deviceLocaleId();
void setDeviceLocale(std::string_view id);
void resetDeviceLocale();
// The device locale with the Gregorian calendar forced, whatever the locale would choose.
icu::Locale gregorianLocale();

// The first weekday of the device calendar, 1 = Sunday .. 7 = Saturday.
int firstWeekday();
void setFirstWeekday(int weekday);
void resetFirstWeekday();

// This thread's Gregorian calendar on the current device settings (lenient, so that
// components beyond their ranges carry over). Callers set its time before reading it.
icu::Calendar& threadGregorianCalendar();

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

}  // namespace date_internal
