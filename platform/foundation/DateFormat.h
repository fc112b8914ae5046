#pragma once
// Dates as text with date patterns ("yyyy-MM-dd HH:mm:ss", "yyyyMMdd", "hh:mm:ss", and the
// patterns that form definitions carry), in the device's time zone (TimeZone.h) and locale
// (Locale.h), on the Gregorian calendar.
//
// Pattern letters are those of the platform's date formatter: y year, M month, d day, H hour
// 0-23, h hour 1-12, m minute, s second, S fraction of a second, E weekday, a day period, and
// so on; other characters, and text between single quotes, stand for themselves.
//
// Parsing is strict: the whole text must match the pattern, and every field must lie in its
// range ("yyyy-MM-dd" refuses "2013-07-05 10:00", "2013-13-45" and "2013-02-29"). A
// two-letter numeric field that does not touch another numeric field also takes one digit
// ("2005-1-1" reads with "yyyy-MM-dd"); abutting fields ("yyyyMMdd") keep their widths.
// Blanks just before a numeric field are skipped (" 2013-07-05" reads), as the platform's
// formatter always did. Fields the pattern lacks default to 1970-01-01 00:00:00 local time.
// A number is no longer than its field's values need (five digits of year, nine of a second's
// fraction, two of a month or an hour), or than the field's width when the pattern pads it
// wider; a pattern with a numeric field wider than nine digits parses nothing.
//
// Both directions are safe on any input: a date that is not representable (NaN, infinite,
// further than about 31,700 years from 1970), an invalid pattern or a text that does not
// match give "" or no date. Calls on any thread; formatters are cached per thread.

#include <optional>
#include <string>
#include <string_view>

#include "Value.h"

// Text of a date in a pattern; "" for an invalid pattern or an unrepresentable date.
std::string formatDate(Date date, std::string_view pattern);

// The date a text denotes in a pattern; no date when the text does not match the whole
// pattern, the pattern is invalid or has no fields, or the text is empty.
std::optional<Date> parseDate(std::string_view text, std::string_view pattern);

// A pattern is valid when its quotes are closed and every letter outside quotes is a
// pattern letter.
bool isValidDatePattern(std::string_view pattern);
