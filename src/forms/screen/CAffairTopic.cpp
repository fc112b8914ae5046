/*
 * Keeps one process-wide CAffairTopic behind g_affairTopicMutex and fills it from the current
 * context's topic folder. update cuts the topic images into numbered icon files when topicIcon is
 * missing, then updateTopicIconMap reads workflow.txt into m_map. Icon lookups try the mapped file
 * first and fall back to built-in names, handed out from a shared counter and remembered per key
 * in m_iconOfAffair or m_iconOfAffairName. m_mutex guards the folder, the map and the handed-out
 * names, while file reading, cutting and image loading run outside it.
 */
#include "CAffairTopic.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CContext.h"
#include "CFileHelper.h"
#include "Text.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"

namespace {

std::mutex g_affairTopicMutex;
std::shared_ptr<CAffairTopic> g_affairTopic;
// The next built-in icon handed out; process-wide, wraps at the end of the list.
std::atomic<size_t> g_affairTopicNextIcon{0};

// Affair names with a fixed built-in icon; names are compared whole and the first entry that
// matches wins.
const std::vector<std::pair<std::string, std::string>>& affairTopicNamedIcons() {
    static const std::vector<std::pair<std::string, std::string>> icons{
        {"我的门店", "topic_icon_store"},       {"今日拜访", "topic_icon_list"},
        {"添加门店", "topic_icon_add"},         {"订单查询", "topic_icon_panle"},
        {"考勤管理", "topic_icon_clock"},       {"考勤", "topic_icon_clock"},
        {"费用投放", "topic_icon_money"},       {"历史拜访", "topic_icon_calender"},
        {"拜访历史", "topic_icon_calender"},    {"人员销量图", "topic_icon_account"},
        {"人员拜访图", "topic_icon_interview"}, {"门店检查", "topic_icon_check"},
        {"我的经销商", "topic_icon_car"},       {"我的配送商", "topic_icon_car"},
        {"上班签到", "topic_icon_signin"},      {"下班签退", "topic_icon_signout"},
        {"请假", "topic_icon_askforleave"},     {"活动前", "topic_icon_flag"},
        {"活动中", "topic_icon_sandglass"},     {"活动后", "topic_icon_medal"},
    };
    return icons;
}

// Digits only and at least one: "12" and "007" pass, while "", "-1" and "1.png" fail, so the file
// name built from it holds no separator or dot.
bool affairTopicIsNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

void CAffairTopic::initAffairTopic() {
    // The first call makes the holder, whose constructor runs update while the global lock is
    // held; later calls take a shared reference and update outside the lock, so a release
    // meanwhile cannot free the holder in use.
    std::shared_ptr<CAffairTopic> existing;
    {
        std::lock_guard lock(g_affairTopicMutex);
        if (!g_affairTopic) {
            g_affairTopic = std::make_shared<CAffairTopic>();
            return;
        }
        existing = g_affairTopic;
    }
    existing->update();
}

void CAffairTopic::releaseAffairTopic() {
    // Holders already handed out stay alive with their callers; affairTopic returns null until
    // initAffairTopic runs again.
    std::lock_guard lock(g_affairTopicMutex);
    g_affairTopic.reset();
}

std::shared_ptr<CAffairTopic> CAffairTopic::affairTopic() {
    std::lock_guard lock(g_affairTopicMutex);
    return g_affairTopic;
}

std::string CAffairTopic::topicFolder() {
    const auto context = CContext::GetContext();
    // No context gives an empty folder, which the cutting and update paths treat as nothing to
    // cut.
    if (!context) return {};
    return context->m_szUserpath() + "/ent/" + std::to_string(context->m_nEnterprisenumber()) +
           "/topic";
}

void CAffairTopic::analysisTopicIcon() {
    analysisTopicIcon(topicFolder());
}

void CAffairTopic::analysisTopicIcon(const std::string& folder) {
    if (folder.empty()) return;
    const std::string iconFolder = folder + "/topicIcon";
    // The icon folder is made before any image is read, so update skips the cut on later runs
    // whenever the folder exists, whatever it holds.
    CFileHelper::createDir(iconFolder);
    for (int i = 0; i < kTopicImageCount; ++i) {
        const auto image = UIImage::imageWithContentsOfFile(folder + "/workflowBackgroud" +
                                                            std::to_string(i) + ".png");
        // Images are taken in order from 0 and the first missing one ends the cut, so any image
        // after a gap is never read.
        if (!image) break;
        // Each tile is a quarter of the image's width on a side: a 1024-wide image gives 256 × 256
        // icons, and five rows of them cover 1280 points of its height.
        const CGFloat side = image->size().width / kIconColumns;
        // A tile outside the bounds (a sliver of 32767 × 1 would make twenty icons of
        // 8191 × 8191) ends the cut before anything is drawn.
        if (!(side >= 1) || side > kMaxIconSide || !(image->size().height >= 1) ||
            image->size().height > kMaxTopicImageHeight)
            break;
        for (int r = 0; r < kIconRows; ++r) {
            for (int c = 0; c < kIconColumns; ++c) {
                UIGraphicsBeginImageContextWithOptions(CGSizeMake(side, side), false, 1);
                // The image is drawn shifted so that tile (c, r) lands at the origin of a side ×
                // side context at scale 1; what falls outside is clipped.
                image->drawAtPoint(CGPointMake(-c * side, -r * side));
                const auto icon = UIGraphicsGetImageFromCurrentImageContext();
                UIGraphicsEndImageContext();
                // Twenty numbers per image, row by row: image 1, row 2, column 3 gives 1 + 20 + 8
                // + 3 = 32.
                const int number = 1 + 20 * i + kIconColumns * r + c;
                if (icon) icon->writePNG(iconFolder + "/" + std::to_string(number) + ".png");
            }
        }
    }
}

CAffairTopic::CAffairTopic() {
    update();
}

void CAffairTopic::update() {
    const std::string folder = topicFolder();
    {
        std::lock_guard lock(m_mutex);
        // The folder is copied under the lock so readers see either the old path or the new one
        // whole.
        m_folder = folder;
    }
    if (!folder.empty() && !CFileHelper::isFileDirExist(folder + "/topicIcon"))
        analysisTopicIcon(folder);
    updateTopicIconMap();
}

void CAffairTopic::updateTopicIconMap() {
    Dictionary map;
    std::string folder;
    {
        std::lock_guard lock(m_mutex);
        folder = m_folder;
    }
    // A missing or unreadable file leaves the new map empty, which still replaces the old one.
    std::ifstream in(folder + "/workflow.txt", std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        // Entries are split on ";" and fields on ","; "A1,7;B2,x;C3" maps only A1, to "7.png", as
        // B2's icon is not a number and C3 has one field. Fields past the second are ignored.
        for (const auto& entry : text::componentsSeparatedByString(text.str(), ";")) {
            const auto fields = text::componentsSeparatedByString(entry, ",");
            if (fields.size() < 2) continue;
            // Only a plain number names an icon, so the map never reaches outside topicIcon.
            if (!affairTopicIsNumber(fields[1])) continue;
            map.set(fields[0], Value(fields[1] + ".png"));
        }
    }
    // The map is built unlocked and swapped in at the end, so lookups never see a half-read map.
    std::lock_guard lock(m_mutex);
    m_map = std::move(map);
}

bool CAffairTopic::hasEnterpriseTopic() const {
    std::lock_guard lock(m_mutex);
    return !m_map.empty();
}

Dictionary CAffairTopic::dicTopicIconMap() const {
    std::lock_guard lock(m_mutex);
    return m_map;
}

std::shared_ptr<UIImage> CAffairTopic::topiceIconForAffair(const std::string& affairId) {
    if (!affairId.empty()) {
        std::string path;
        {
            std::lock_guard lock(m_mutex);
            // Only the path is built under the lock; the file check and the image load run outside
            // it.
            if (const Value* file = m_map.find(affairId))
                path = m_folder + "/topicIcon/" + file->stringValue();
        }
        if (!path.empty() && std::filesystem::is_regular_file(path)) {
            if (auto image = UIImage::imageWithContentsOfFile(path)) return image;
        }
    }
    // An empty id, an unmapped id or a missing file falls back to the built-in icon handed to that
    // id.
    return UIImage::imageNamed(defTopiceIconNameForAffair(affairId));
}

std::string CAffairTopic::defTopiceIconNameForAffair(const std::string& affairId) {
    return handedOutIconName(m_iconOfAffair, affairId);
}

std::string CAffairTopic::topiceIconNameForAffairName(const std::string& affairName) {
    for (const auto& [name, icon] : affairTopicNamedIcons())
        if (name == affairName) return icon;
    return handedOutIconName(m_iconOfAffairName, affairName);
}

std::string CAffairTopic::handedOutIconName(std::map<std::string, std::string>& handedOut,
                                            const std::string& key) {
    // An empty key is not remembered, so each such call advances the shared counter.
    if (key.empty()) return defTopiceIconName();
    std::lock_guard lock(m_mutex);
    // try_emplace adds an entry only for a new key, so a known key keeps its icon;
    // defTopiceIconName does not take m_mutex, so calling it here while holding the lock does not
    // block.
    auto [at, fresh] = handedOut.try_emplace(key);
    // The first time an affair asks it takes the next icon in turn, and keeps it.
    if (fresh) at->second = defTopiceIconName();
    return at->second;
}

std::shared_ptr<UIImage> CAffairTopic::topiceIconForAffairName(const std::string& affairName) {
    return UIImage::imageNamed(topiceIconNameForAffairName(affairName));
}

std::string CAffairTopic::defTopiceIconName() {
    const auto& names = arDefTopicIconName();
    // The index wraps to 0 once the counter reaches the list size, and the next value is stored
    // only if no other thread moved the counter meanwhile; with ten names, 9 gives index 9 and
    // stores 10, then 10 gives index 0 and stores 1.
    size_t current = g_affairTopicNextIcon.load();
    size_t index;
    do {
        index = current >= names.size() ? 0 : current;
    } while (!g_affairTopicNextIcon.compare_exchange_weak(current, index + 1));
    return names[index];
}

std::shared_ptr<UIImage> CAffairTopic::defTopiceIcon() {
    return UIImage::imageNamed(defTopiceIconName());
}

const std::vector<uint32_t>& CAffairTopic::arColorOfTileBackground() {
    static const std::vector<uint32_t> colors{0x55C6AE, 0xF28779, 0x5FA5D4, 0xEEC451,
                                              0x88CC6E, 0x5CC2CD, 0xE08FC3, 0x95B3EB};
    return colors;
}

const std::vector<std::string>& CAffairTopic::arDefTopicIconName() {
    static const std::vector<std::string> names{
        "topic_icon_store", "topic_icon_list",    "topic_icon_add",   "topic_icon_calender",
        "topic_icon_money", "topic_icon_account", "topic_icon_check", "topic_icon_market",
        "topic_icon_board", "topic_icon_clock"};
    return names;
}

std::shared_ptr<UIColor> CAffairTopic::topiceIconBackgroundColorForAffairIndex(unsigned index) {
    const auto& colors = arColorOfTileBackground();
    // Any index is accepted: 10 gives the third colour, as 10 % 8 = 2.
    return UIColorExtend::colorWithHex(colors[index % colors.size()]);
}
