/*
 * Finds the program's resource folder once and reads its Info.plist into a dictionary. The
 * accessors answer from that dictionary as strings, and resource paths are built under the folder.
 */
#include "Bundle.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "FileManager.h"
#include "PropertyList.h"

namespace fs = std::filesystem;

namespace {

// The directory is read from the /proc/self/exe link. When that fails, the current working
// directory is used instead, or an empty string if that fails too.
std::string executableDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return fs::current_path(ec).string();
    return exe.parent_path().string();
}

std::string mainBundlePath() {
    // A variable that is set but empty is ignored.
    if (const char* env = std::getenv("OBRIN_BUNDLE"); env && *env) return env;
    fs::path dir = executableDirectory();
    fs::path beside = dir / "resources";
    if (FileManager::isDirectory(beside.string())) return beside.string();
    fs::path installed = (dir / ".." / "share" / "obrin").lexically_normal();
    if (FileManager::isDirectory(installed.string())) return installed.string();
    // Falls back to a folder that does not exist, so lookups in it find nothing.
    return beside.string();
}

}  // namespace

const Bundle& Bundle::main() {
    // A function-local static, so the path is decided on the first call only; the language makes
    // that initialisation thread-safe.
    static const Bundle bundle(mainBundlePath());
    return bundle;
}

Bundle::Bundle(std::string path) : m_path(std::move(path)) {
    // A missing or unreadable Info.plist leaves m_info empty.
    if (auto info = PropertyList::readDictionary((fs::path(m_path) / "Info.plist").string()))
        m_info = std::move(*info);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type) const {
    if (name.empty()) return std::nullopt;
    std::string file = name;
    // "png" and ".png" both give "name.png".
    if (!type.empty()) file += (type[0] == '.' ? type : "." + type);
    std::string path = (fs::path(m_path) / file).string();
    if (!FileManager::fileExists(path)) return std::nullopt;
    return path;
}

std::string Bundle::infoString(const char* key) const {
    // A missing key and a non-string value both give the empty string.
    const Value& v = m_info.get(key);
    return v.isString() ? *v.string() : std::string();
}

std::string Bundle::displayName() const {
    std::string name = infoString("CFBundleDisplayName");
    // A display name that is set but empty also falls back to CFBundleName.
    return name.empty() ? infoString("CFBundleName") : name;
}

std::string Bundle::shortVersion() const {
    return infoString("CFBundleShortVersionString");
}

std::string Bundle::buildNumber() const {
    return infoString("CFBundleVersion");
}
