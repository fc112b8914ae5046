/*
 * Reads and writes plist files whose top level is a dictionary, and converts Values to and from
 * XML or binary plist bytes through the plistinternal bridge. Each file operation first takes the
 * recursive mutex that lockFor hands out for the file's normalized path. It then calls an unlocked
 * helper that does the FileManager read or write, so those helpers must only run while that lock
 * is held.
 */
#include "PropertyList.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "FileManager.h"
#include "PlistInternal.h"

namespace {

// One lock per file. Entries are kept for the life of the process: the program writes a
// handful of plist files.
std::recursive_mutex& lockFor(const std::string& path) {
    static std::mutex mapLock;
    static std::map<std::string, std::unique_ptr<std::recursive_mutex>> locks;
    std::error_code ec;
    // Spellings of one file such as "./a.plist", "dir/../a.plist" or a path through a symlinked
    // directory must map to one key, or two threads would lock different mutexes for the same
    // file. When absolute or weakly_canonical fails, the less resolved path is used instead.
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    std::string key = (ec ? absolute : canonical).lexically_normal().string();
    std::lock_guard<std::mutex> guard(mapLock);
    // operator[] inserts an empty slot on first use; the mutex is created once and its address
    // stays valid after mapLock is released.
    auto& slot = locks[key];
    if (!slot) slot = std::make_unique<std::recursive_mutex>();
    return *slot;
}

std::optional<Dictionary> readUnlocked(const std::string& path) {
    auto bytes = FileManager::readFile(path);
    if (!bytes) return std::nullopt;
    Value value = PropertyList::parse(*bytes);
    if (const Dictionary* d = value.dictionary()) return *d;
    return std::nullopt;
}

bool writeUnlocked(const Dictionary& dictionary, const std::string& path, bool atomically) {
    Data xml = PropertyList::toXML(Value(dictionary));
    if (xml.empty()) return false;
    return FileManager::writeFile(xml, path, atomically);
}

}  // namespace

Value PropertyList::parse(const Data& data) {
    plistinternal::PlistPtr root = plistinternal::parseBytes(data.data(), data.size());
    if (!root) return {};
    auto value = plistinternal::toValue(static_cast<plist_t>(root.get()));
    return value ? std::move(*value) : Value();
}

Data PropertyList::toXML(const Value& value) {
    plistinternal::PlistPtr node(plistinternal::toNode(value));
    if (!node) return {};
    return plistinternal::toXML(static_cast<plist_t>(node.get()));
}

std::optional<Dictionary> PropertyList::readDictionary(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::lock_guard<std::recursive_mutex> guard(lockFor(path));
    return readUnlocked(path);
}

bool PropertyList::writeDictionary(const Dictionary& dictionary, const std::string& path,
                                   bool atomically) {
    if (path.empty()) return false;
    std::lock_guard<std::recursive_mutex> guard(lockFor(path));
    return writeUnlocked(dictionary, path, atomically);
}

bool PropertyList::updateDictionary(const std::string& path,
                                    const std::function<void(Dictionary&)>& change) {
    if (path.empty()) return false;
    std::lock_guard<std::recursive_mutex> guard(lockFor(path));
    // A missing, unreadable or non-dictionary file starts the change from an empty dictionary, so
    // the file is overwritten rather than refused.
    Dictionary dictionary = readUnlocked(path).value_or(Dictionary());
    if (change) change(dictionary);
    return writeUnlocked(dictionary, path, true);
}
