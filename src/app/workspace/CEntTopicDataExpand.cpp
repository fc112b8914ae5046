/*
 * Unpacks a downloaded enterprise topic package into the user's per-enterprise topic folder.
 * ExpandingDataPackage finds the finished file in the download store and reads it. expandTopicData
 * parses it with readTopicPackage, using the bounds-checked cursor, and writeTopicFiles writes the
 * texts and images into a fresh folder that then replaces the old one. A process-wide expander
 * lives in g_entTopicExpand behind g_entTopicMutex, and CEntTopicWorkspaceServices routes
 * workspace calls to the static members. g_entTopicWriteMutex keeps expansion and DestoryTopic
 * from touching the folder at the same time.
 */
#include "CEntTopicDataExpand.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "Bundle.h"
#include "CAffairTopic.h"
#include "CContext.h"
#include "CDownloadManager.h"
#include "CEnterpriseDataServices.h"
#include "CEnterpriseTopicUpdate.h"
#include "CFileHelper.h"
#include "CNeighbourServices.h"
#include "ConsoleLog.h"
#include "Encoding.h"
#include "FileManager.h"
#include "NSDateExtend.h"

namespace {

// Guards only the g_entTopicExpand pointer; it is not held while a package is expanded.
std::mutex g_entTopicMutex;
// Null until InitEntTopicDataExpand runs, and null again after a release.
std::shared_ptr<CEntTopicDataExpand> g_entTopicExpand;
// One expansion at a time: two would write one folder together.
std::mutex g_entTopicWriteMutex;

// A bounds-checked reader over the package's bytes (little-endian). Every read answers
// false, and moves nothing, when the bytes are not there.
class CEntTopicCursor {
public:
    CEntTopicCursor(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    // This subtraction relies on m_pos never passing m_size, which holds because every move is
    // checked against remaining() first.
    size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    bool skip(size_t n) {
        if (n > remaining()) return false;
        m_pos += n;
        return true;
    }
    bool readInt8(int8_t& out) {
        if (remaining() < 1) return false;
        out = static_cast<int8_t>(m_bytes[m_pos++]);
        return true;
    }
    bool readInt32(int32_t& out) {
        if (remaining() < 4) return false;
        uint32_t v = 0;
        // The highest byte is taken first, so the bytes 10 27 00 00 give 0x2710, which is 10000.
        // Values from 0x80000000 up become negative through the cast.
        for (int i = 3; i >= 0; --i) v = (v << 8) | m_bytes[m_pos + static_cast<size_t>(i)];
        m_pos += 4;
        out = static_cast<int32_t>(v);
        return true;
    }
    // The next n bytes as a cursor of their own.
    bool sub(size_t n, CEntTopicCursor& out) {
        if (n > remaining()) return false;
        // The sub-cursor points into the same buffer, so it is only valid while the outer bytes
        // live.
        out = CEntTopicCursor(m_bytes + m_pos, n);
        m_pos += n;
        return true;
    }
    // A length-prefixed field; an empty one (a length of 0 or less, as the server writes a
    // missing value) is followed by its marker byte and gives an empty cursor.
    bool readField(CEntTopicCursor& out, bool& empty) {
        int32_t n = 0;
        if (!readInt32(n)) return false;
        // Example: FF FF FF FF 00 is a length of -1, which is empty, plus its marker, so five
        // bytes are used. If the marker byte is missing, the read fails.
        empty = n <= 0;
        if (empty) {
            out = CEntTopicCursor(nullptr, 0);
            return skip(1);
        }
        // Example: 03 00 00 00 then three bytes gives a three-byte field and uses seven bytes in
        // all.
        return sub(static_cast<size_t>(n), out);
    }
    Data bytes() const { return Data(m_bytes, m_bytes + m_size); }
    const uint8_t* data() const { return m_bytes; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_pos = 0;
};

std::string entTopicLower(std::string text) {
    // Each char goes through unsigned char so that tolower never gets a negative value for bytes
    // at or above 0x80.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A GB18030 string field; false for a malformed field. Bytes that do not decode give no
// text: the item that holds them is passed over, the rest of the package still counts.
bool entTopicReadString(CEntTopicCursor& cursor, std::optional<std::string>& out) {
    CEntTopicCursor field(nullptr, 0);
    bool empty = false;
    if (!cursor.readField(field, empty)) return false;
    if (empty) {
        out = std::string();
        return true;
    }
    out = decodeText(field.data(), field.size(), TextEncoding::GB18030);
    return true;
}

// One item of the list; false for a malformed item.
bool entTopicReadItem(CEntTopicCursor& cursor, CEntTopicPackage& package) {
    int8_t present = 0;
    int32_t version = 0;
    if (!cursor.readInt8(present) || !cursor.readInt32(version)) return false;
    // An absent item uses exactly five bytes. That is the minimum readTopicPackage assumes when it
    // checks a count.
    if (present == 0 && version == 0) return true;  // an absent item
    int32_t length = 0;
    CEntTopicCursor body(nullptr, 0);
    // The body is cut out as its own cursor, so any fields after those read here are skipped with
    // it and the next item starts right after it.
    if (!cursor.readInt32(length) || length < 0 || !cursor.sub(static_cast<size_t>(length), body))
        return false;
    // The body: int32, code, name, then fields this reader skips with the rest of the body.
    int32_t unused = 0;
    std::optional<std::string> code;
    if (!body.readInt32(unused) || !entTopicReadString(body, code)) return false;
    // A code that did not decode passes the item over without failing the package.
    if (!code) return true;
    // Codes match case-insensitively, so "QZBuildNo" fills buildNo.
    const std::string lower = entTopicLower(*code);
    std::optional<std::string>* slot = nullptr;
    if (lower == "qzlastupdatetime") slot = &package.lastUpdateTime;
    if (lower == "qzbuildno") slot = &package.buildNo;
    if (lower == "qzworkflowlogos") slot = &package.workflowLogos;
    if (!slot) return true;
    std::optional<std::string> name;
    if (!entTopicReadString(body, name)) return false;
    // A later item with the same code overwrites an earlier name. A name that fails to decode
    // keeps the value already stored.
    if (name) *slot = std::move(name);
    return true;
}

bool entTopicWrite(const std::string& path, const std::string& text) {
    return FileManager::writeFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), path,
                                  true);
}

bool entTopicCopyConfig(const std::string& folder) {
    auto source = Bundle::main().pathForResource(CEntTopicDataExpand::kConfigFile, "");
    // pathForResource gives nothing when the bundle has no such file.
    if (!source) return true;  // a bundle without one: nothing to copy
    return FileManager::copyItem(*source,
                                 folder + "/" + std::string(CEntTopicDataExpand::kConfigFile));
}

// The first decimal number of the file; 0 when there is none.
int32_t entTopicNumber(const std::string& path) {
    auto bytes = FileManager::readFile(path);
    if (!bytes || bytes->empty()) return 0;
    const std::string text(bytes->begin(), bytes->end());
    int64_t value = 0;
    bool digits = false;
    // Leading whitespace is skipped, and the first non-digit after the digits ends the number.
    // Example: "  1234\n" gives 1234 and "v12" gives 0.
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
            value = value * 10 + (c - '0');
            // The value is built in int64, so this check catches a number before it can overflow.
            // Example: "99999999999" gives 0.
            if (value > INT32_MAX) return 0;
        } else if (digits || !std::isspace(static_cast<unsigned char>(c))) {
            break;
        }
    }
    return digits ? static_cast<int32_t>(value) : 0;
}

}  // namespace

// --- The process-wide expander --------------------------------------------------------------

namespace {

class CEntTopicWorkspaceServices : public CWorkspaceServices {
public:
    void InitEntTopicDataExpand() override { CEntTopicDataExpand::InitEntTopicDataExpand(); }
    void releaseEntTopicDataExpand() override {
        std::lock_guard lock(g_entTopicMutex);
        g_entTopicExpand.reset();
    }
    int32_t checkAndDownloadEnterprisenumberTopic(int32_t enterprisenumber) override {
        auto expander = CEntTopicDataExpand::GetEntTopicDataExpand();
        // Without a shared expander, a temporary one serves this call and is not stored.
        if (!expander) expander = std::make_shared<CEntTopicDataExpand>();
        return expander->checkAndDownloadEnterprisenumberTopic(enterprisenumber);
    }
    void DestoryTopic(int32_t enterprisenumber) override {
        CEntTopicDataExpand::DestoryTopic(enterprisenumber);
    }
};

}  // namespace

void CEntTopicDataExpand::installWorkspaceServices() {
    CWorkspaceServices::setShared(std::make_shared<CEntTopicWorkspaceServices>());
}

void CEntTopicDataExpand::InitEntTopicDataExpand() {
    std::lock_guard lock(g_entTopicMutex);
    // Calling it again keeps the expander that already exists.
    if (!g_entTopicExpand) g_entTopicExpand = std::make_shared<CEntTopicDataExpand>();
}

CExpandDataPackageList CEntTopicDataExpand::packageExpanders() {
    CExpandDataPackageList list = CEnterpriseDataServices::expanders();
    // The topic expander joins the enterprise expanders only once InitEntTopicDataExpand has
    // created it.
    if (auto topic = GetEntTopicDataExpand()) list.push_back(topic);
    return list;
}

std::shared_ptr<CEntTopicDataExpand> CEntTopicDataExpand::GetEntTopicDataExpand() {
    std::lock_guard lock(g_entTopicMutex);
    return g_entTopicExpand;
}

void CEntTopicDataExpand::ReleaseEntTopicDataExpand() {
    // With the adapter installed, this goes through releaseEntTopicDataExpand, which does the same
    // reset under the mutex.
    if (auto workspace = CWorkspaceServices::shared()) {
        workspace->releaseEntTopicDataExpand();
        return;
    }
    std::lock_guard lock(g_entTopicMutex);
    g_entTopicExpand.reset();
}

// --- The package -----------------------------------------------------------------------------

std::optional<CEntTopicPackage> CEntTopicDataExpand::readTopicPackage(const Data& data) {
    CEntTopicCursor cursor(data.data(), data.size());
    CEntTopicPackage package;
    int32_t count = 0;
    if (!cursor.readInt32(count)) return std::nullopt;
    // Only a positive count sets hasItemList. That flag decides whether writeTopicFiles writes the
    // text files and whether expandTopicData swaps the whole folder.
    if (count <= 0) {
        // The marker of a missing (0x00) or empty (0x01) list.
        if (!cursor.skip(1)) return std::nullopt;
    } else {
        // Each item takes at least five bytes: a count beyond the data is hostile.
        if (static_cast<size_t>(count) > cursor.remaining() / 5) return std::nullopt;
        package.hasItemList = true;
        for (int32_t i = 0; i < count; ++i)
            if (!entTopicReadItem(cursor, package)) return std::nullopt;
    }
    // The first five blocks must be there, empty or not.
    std::optional<Data> blocks[4];
    // Four length-prefixed blocks must follow. Only blocks 0 and 2 are kept: block 0 is the login
    // background and block 2 is the about background.
    for (auto& block : blocks) {
        CEntTopicCursor field(nullptr, 0);
        bool empty = false;
        if (!cursor.readField(field, empty)) return std::nullopt;
        if (!empty) block = field.bytes();
    }
    package.loginBackground = std::move(blocks[0]);
    package.aboutBackground = std::move(blocks[2]);
    CEntTopicCursor field(nullptr, 0);
    bool empty = false;
    // At least one more field must be readable. Tiles then continue until an empty field, the end
    // of the data or kMaxTiles tiles, and any bytes after the cap are ignored.
    if (!cursor.readField(field, empty)) return std::nullopt;
    while (!empty && static_cast<int>(package.tiles.size()) < kMaxTiles) {
        package.tiles.push_back(field.bytes());
        if (cursor.atEnd() || static_cast<int>(package.tiles.size()) == kMaxTiles) break;
        if (!cursor.readField(field, empty)) return std::nullopt;
    }
    return package;
}

std::string CEntTopicDataExpand::topicFolder(int32_t enterprisenumber) {
    auto context = CContext::GetContext();
    // An empty path means there is no context; expandTopicData and DestoryTopic then stop without
    // touching any folder.
    if (!context) return {};
    return context->m_szUserpath() + "/ent/" + std::to_string(enterprisenumber) + "/topic";
}

int32_t CEntTopicDataExpand::localBuildNo(int32_t enterprisenumber) {
    // 0 when the build file is missing, empty or does not start with a number.
    return entTopicNumber(topicFolder(enterprisenumber) + "/" + kBuildFile);
}

std::string CEntTopicDataExpand::localUpdateTime(int32_t enterprisenumber) {
    auto bytes = FileManager::readFile(topicFolder(enterprisenumber) + "/" + kUpdateTimeFile);
    if (!bytes) return {};
    // The raw bytes, untrimmed; empty when the file is missing.
    return std::string(bytes->begin(), bytes->end());
}

int32_t CEntTopicDataExpand::IsCanExpandDataPackage(const CMessageInstanceObj& mi) {
    return mi.nTargettype() == kTopicTargetType ? 1 : 0;
}

int32_t CEntTopicDataExpand::ExpandingDataPackage(const CMessageInstanceObj& mi) {
    auto manager = CDownloadManager::getDownloadManager();
    const std::string address = mi.szContent().value_or("");
    // The name the download manager gave the finished package.
    const std::string name =
        CFileHelper::localFileName(address, CServerNameKind::kURL).value_or("");
    if (name.empty()) {
        // An empty address fails quietly; only a non-empty one that names no file is logged.
        if (!address.empty())
            ConsoleLog::write("topic package: \"" + address + "\" names no local file");
        return 0;
    }
    std::string store;
    // The manager's store comes first; without a manager, the per-enterprise download folder from
    // the context is used.
    if (manager) {
        store = manager->defaultStorePath();
    } else if (auto context = CContext::GetContext()) {
        store = context->m_szUserpath() + "/ent/" + std::to_string(mi.nEnterprisenumber()) +
                "/download";
    }
    auto data = FileManager::readFile(store + "/" + name);
    if (!data || data->empty()) return 0;
    if (expandTopicData(*data, mi) != 1) return 0;
    // Icons are analysed only after the folder was written successfully.
    CAffairTopic::analysisTopicIcon(topicFolder(mi.nEnterprisenumber()));
    return 1;
}

bool CEntTopicDataExpand::writeTopicFiles(const CEntTopicPackage& package,
                                          const std::string& folder) {
    const std::string at = folder + "/";
    if (package.hasItemList) {
        // The server's date is rewritten as "yyyy-MM-dd HH:mm:ss". A date that does not parse
        // still writes the file, with empty text.
        if (package.lastUpdateTime) {
            auto date =
                NSDateExtend::formatNSStringDate(*package.lastUpdateTime, "MM/dd/yyyy HH:mm:ss");
            const std::string text =
                date ? NSDateExtend::formatNSDate(*date, "yyyy-MM-dd HH:mm:ss") : std::string();
            if (!entTopicWrite(at + kUpdateTimeFile, text)) return false;
        }
        if (package.buildNo && !entTopicWrite(at + kBuildFile, *package.buildNo)) return false;
        if (package.workflowLogos && !entTopicWrite(at + kWorkflowFile, *package.workflowLogos))
            return false;
    }
    if (package.loginBackground &&
        !FileManager::writeFile(*package.loginBackground, at + kLoginBackground, true))
        return false;
    if (package.aboutBackground &&
        !FileManager::writeFile(*package.aboutBackground, at + kAboutBackground, true))
        return false;
    // Tiles are numbered from 0 in package order. Writing stops at the first failure, and tiles
    // written before it stay.
    for (size_t i = 0; i < package.tiles.size(); ++i) {
        const std::string path = at + kTilePrefix + std::to_string(i) + ".png";
        if (!FileManager::writeFile(package.tiles[i], path, true)) return false;
    }
    return true;
}

int32_t CEntTopicDataExpand::expandTopicData(const Data& data, const CMessageInstanceObj& mi) {
    auto package = readTopicPackage(data);
    if (!package) {
        ConsoleLog::write("topic package: malformed package left unexpanded");
        return 0;
    }
    const std::string folder = topicFolder(mi.nEnterprisenumber());
    if (folder.empty()) return 0;
    // Held through the whole write and swap, so DestoryTopic or another expansion cannot work on
    // the folder in between.
    std::lock_guard lock(g_entTopicWriteMutex);
    // A package without an item list writes straight into the existing folder, creating it if
    // needed. Files the package does not carry are kept.
    if (!package->hasItemList) {
        // Only the images it carries change.
        FileManager::createDirectory(folder, true);
        return writeTopicFiles(*package, folder) ? 1 : 0;
    }
    // The new topic is written beside the old one and takes its place at the end.
    const std::string fresh = folder + ".new";
    const std::string old = folder + ".old";
    // Leftovers from an earlier interrupted swap are removed before the fresh folder is built.
    FileManager::removeItem(fresh);
    FileManager::removeItem(old);
    if (!FileManager::createDirectory(fresh, true) || !entTopicCopyConfig(fresh) ||
        !writeTopicFiles(*package, fresh)) {
        // If building fails, only the fresh folder goes; the current topic is left untouched.
        FileManager::removeItem(fresh);
        return 0;
    }
    const bool hadOld = FileManager::fileExists(folder);
    if (hadOld && !FileManager::moveItem(folder, old)) {
        FileManager::removeItem(fresh);
        return 0;
    }
    if (!FileManager::moveItem(fresh, folder)) {
        // If the fresh folder cannot be moved in, the old topic is moved back to its place.
        if (hadOld) FileManager::moveItem(old, folder);
        FileManager::removeItem(fresh);
        return 0;
    }
    // The old topic is deleted only after the new one is in place.
    FileManager::removeItem(old);
    return 1;
}

int32_t CEntTopicDataExpand::checkAndDownloadEnterprisenumberTopic(int32_t enterprisenumber) {
    auto context = CContext::GetContext();
    // Offline, or without a context, nothing is checked.
    if (!context || context->m_bIsoffline()) return GatewayResultCode::kOffline;
    auto update = std::make_shared<CEnterpriseTopicUpdate>();
    std::string address;
    std::shared_ptr<NSError> error;
    const int32_t result = update->CheckTopicVersion(
        enterprisenumber, localBuildNo(context->m_nEnterprisenumber()), &address, &error);
    // A download is queued only when the check succeeds and names an address. Once online, the
    // answer is kSuccess either way.
    if (result == GatewayResultCode::kSuccess && !address.empty())
        update->AddEnterpriseTopicDownloadIndex(enterprisenumber, address);
    return GatewayResultCode::kSuccess;
}

void CEntTopicDataExpand::DestoryTopic(int32_t enterprisenumber) {
    const std::string folder = topicFolder(enterprisenumber);
    if (folder.empty()) return;
    std::lock_guard lock(g_entTopicWriteMutex);
    // Only the folder's entries are removed, not the folder itself. A missing folder is created,
    // and the bundle's config file is then copied back in.
    if (auto entries = FileManager::contentsOfDirectory(folder)) {
        for (const auto& entry : *entries) FileManager::removeItem(folder + "/" + entry);
    } else {
        FileManager::createDirectory(folder, true);
    }
    entTopicCopyConfig(folder);
}
