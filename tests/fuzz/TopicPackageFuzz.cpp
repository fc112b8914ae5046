// Topic packages from the server (an enterprise's look): the package read and checked, a
// well-formed one written into a real topic folder, its tile images cut into icons and its
// icon map read, as the expander does after a download. A tile of any size must be cut
// within the icon bounds or not at all.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "CAffairTopic.h"
#include "CContext.h"
#include "CEntTopicDataExpand.h"
#include "ConsoleLog.h"
#include "FuzzTarget.h"
#include "TopicPackage.h"
#include "UIImage.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kFuzzTopicEnt = 7;

const fs::path& fuzzHome() {
    static const fs::path home = [] {
        const fs::path path =
            fs::temp_directory_path() / ("obrin_fuzz_topic_" + std::to_string(::getpid()));
        fs::create_directories(path);
        CContext::initContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = path.string();
            f.m_nEnterprisenumber = kFuzzTopicEnt;
        });
        ConsoleLog::setSink([](const std::string&) {});
        return path;
    }();
    return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& home = fuzzHome();
    const Data bytes = fuzzData(data, size);
    CMessageInstanceObj mi;
    mi.setNEnterprisenumber(kFuzzTopicEnt);
    mi.setNTargettype(CEntTopicDataExpand::kTopicTargetType);
    CEntTopicDataExpand expander;
    if (expander.expandTopicData(bytes, mi) == 1) {
        const std::string folder = CEntTopicDataExpand::topicFolder(kFuzzTopicEnt);
        CAffairTopic::analysisTopicIcon(folder);
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(fs::path(folder) / "topicIcon", error)) {
            const auto icon = UIImage::imageWithContentsOfFile(entry.path().string());
            if (icon && icon->size().width > CAffairTopic::kMaxIconSide)
                fuzzFault("an icon beyond the bound");
        }
        CAffairTopic topic;
        (void)topic.dicTopicIconMap();
    }
    std::error_code error;
    fs::remove_all(home / "ent", error);
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const auto contents = [](int tiles, int tileWidth) {
        demo::TopicPackageContents c;
        c.build = 42;
        c.published = "03/05/2026 14:07:09";
        c.logos = {{"f1", "1"}, {"f2", "21"}, {"f3", "图标"}};
        c.loginBackground = demo::demoPicture(8, 12, 0x336699, 0x99CCFF, 0xFFFFFF);
        c.aboutBackground = demo::demoPicture(8, 12, 0x663399, 0xCC99FF, 0xFFFFFF);
        for (int i = 0; i < tiles; ++i)
            c.tiles.push_back(
                demo::demoPicture(tileWidth, tileWidth * 5 / 4, 0x55C6AE + i, 0xF28779, 0x5FA5D4));
        return c;
    };
    demo::TopicPackageContents noItems = contents(1, 8);
    noItems.build = 0;
    noItems.published.clear();
    noItems.logos.clear();
    return {
        {"one-tile", demo::TopicPackage::write(contents(1, 8))},
        {"six-tiles", demo::TopicPackage::write(contents(6, 4))},
        {"no-tiles", demo::TopicPackage::write(contents(0, 4))},
        // A sliver far wider than any icon: the cut must refuse it.
        {"crash-extreme-tile",
         [] {
             demo::TopicPackageContents c;
             c.build = 1;
             c.tiles.push_back(demo::demoPicture(32767, 1, 0, 0, 0));
             return demo::TopicPackage::write(c);
         }()},
    };
}
