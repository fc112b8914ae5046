/*
 * Forwards device-locale queries and changes to the date layer's shared locale setting.
 */
#include "Locale.h"

#include "DateIcu.h"

std::string Locale::deviceLocale() {
    return date_internal::deviceLocaleId();
}

void Locale::setDeviceLocale(std::string_view id) {
    date_internal::setDeviceLocale(id);
}

void Locale::resetDeviceLocale() {
    date_internal::resetDeviceLocale();
}
