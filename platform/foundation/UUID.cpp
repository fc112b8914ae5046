/*
 * Fills UUID bytes from uuid_generate_random and renders bytes as upper-case hex, inserting dashes
 * before bytes 4, 6, 8 and 10 for the 8-4-4-4-12 form.
 */
#include "UUID.h"

#include <uuid/uuid.h>

UUIDBytes randomUUIDBytes() {
    uuid_t raw;
    uuid_generate_random(raw);
    UUIDBytes bytes;
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = raw[i];
    return bytes;
}

std::string UUIDString(const UUIDBytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
