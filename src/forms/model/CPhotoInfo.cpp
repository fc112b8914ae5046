/*
 * Converts a photo record to and from its comma-separated text form, and finds the stored image a
 * bare file name refers to. The remark and address setters swap separator characters for
 * full-width ones before storing. getText rebuilds the location part from coordinate, date and
 * address. setText splits the text back into path, remark and location fields, then looks the file
 * up and measures it.
 */
#include "CPhotoInfo.h"

#include <cstdio>

#include "CContext.h"
#include "CFileHelper.h"
#include "Calendar.h"
#include "FileManager.h"
#include "Text.h"

namespace {

// Remarks keep ASCII semicolons because only the third comma part is split on ";", and the address
// lies inside that part.
std::string photoInfoFullWidth(std::string text, bool semicolons) {
    text::replaceOccurrencesOfString(text, ",", "，");
    text::replaceOccurrencesOfString(text, "|", "｜");
    if (semicolons) text::replaceOccurrencesOfString(text, ";", "；");
    return text;
}

std::string photoInfoFileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool photoInfoIsFileName(const std::string& name) {
    return CFileHelper::localFileName(name).has_value();
}

}  // namespace

void CPhotoInfo::setM_szRemark(const std::string& remark) {
    m_remark = photoInfoFullWidth(remark, false);
}

void CPhotoInfo::setM_szAddr(const std::string& addr) {
    m_addr = photoInfoFullWidth(addr, true);
}

std::string CPhotoInfo::getText(int type, bool positionEnable) const {
    // Without a path there is no photo, so nothing is written even when a remark or location is
    // held.
    if (!m_path || m_path->empty()) return "";
    std::string location;
    // A photo read without a location writes none, as with positioning off.
    if (positionEnable && m_when) {
        const DateComponents when = Calendar::components(*m_when);
        char head[160];
        // %g prints at most six significant digits, so 121.473701 becomes 121.474; date fields are
        // not zero-padded, so month 3 and minute 4 print as 3 and 4.
        std::snprintf(head, sizeof head, "%g;%g;3;%d-%d-%d %d:%d:%d;64;", m_coord.latitude,
                      m_coord.longitude, when.year, when.month, when.day, when.hour, when.minute,
                      when.second);
        location = head + m_addr;
    }
    return (type == 2 ? *m_path : photoInfoFileName(*m_path)) + "," + m_remark + "," + location;
}

std::optional<std::string> CPhotoInfo::findStoredImage(const std::string& name) {
    if (!photoInfoIsFileName(name)) return std::nullopt;
    const auto context = CContext::GetContext();
    if (context) {
        const std::string stored = context->m_szUserpath() + "/ent/" +
                                   std::to_string(context->m_nEnterprisenumber()) +
                                   "/dsmultimedia/Image/" + name;
        if (FileManager::isFile(stored)) return stored;
    }
    std::string temporary = CFileHelper::getTempPath();
    // Adds the separator only when it is missing, so "/tmp/" and "/tmp" both give "/tmp/<name>".
    if (!temporary.empty() && temporary.back() != '/') temporary += '/';
    temporary += name;
    if (FileManager::isFile(temporary)) return temporary;
    return std::nullopt;
}

void CPhotoInfo::setText(const std::string& text, int type) {
    if (text.empty()) return;
    const auto parts = text::componentsSeparatedByString(text, ",");
    if (parts.size() < 3) return;
    // When no stored image is found the path stays unset, and the size below becomes 0.
    m_path = type == 2 ? std::optional<std::string>(parts[0]) : findStoredImage(parts[0]);
    m_size = m_path && FileManager::isFile(*m_path) ? CFileHelper::getFileSize(*m_path) : 0;
    m_remark = parts[1];
    const auto fields = text::componentsSeparatedByString(parts[2], ";");
    // With fewer than six location fields, the coordinate, date and address keep their earlier
    // values.
    if (fields.size() < 6) return;
    // Fields 2 and 4 are skipped. The address is stored as read, without the full-width
    // replacement that setM_szAddr applies.
    m_coord = {Value(fields[0]).doubleValue(), Value(fields[1]).doubleValue()};
    m_when = stringToData(fields[3]);
    m_addr = fields[5];
}

std::optional<Date> CPhotoInfo::stringToData(const std::string& text) {
    const auto halves = text::componentsSeparatedByString(text, " ");
    // A text without a space-separated time part gives no date at all.
    if (halves.size() < 2) return std::nullopt;
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    const auto date = text::componentsSeparatedByString(halves[0], "-");
    if (date.size() >= 3) {
        year = Value(date[0]).intValue();
        month = Value(date[1]).intValue();
        day = Value(date[2]).intValue();
    }
    const auto time = text::componentsSeparatedByString(halves[1], ":");
    if (time.size() >= 3) {
        hour = Value(time[0]).intValue();
        minute = Value(time[1]).intValue();
        second = Value(time[2]).intValue();
    }
    return Calendar::dateFromComponents(year, month, day, hour, minute, second);
}
