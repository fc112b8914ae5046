#pragma once
// The expander of an enterprise's topic packages (the enterprise's look: login and about
// backgrounds, the tile images cut into form icons, the form icon map, build number and
// publication time), and the automatic check for a newer package after every online login.
//
// A package is read whole and checked in memory before anything on disk changes: the item
// list, at least five data blocks, every length inside the data and every used item name
// decodable. Only a well-formed package touches the topic folder. A package with an item
// list replaces the folder: its files are written into a fresh folder beside it, which takes
// the old folder's place at the end, so a write that fails leaves the old topic as it was. A
// package without an item list only replaces the image files it carries.
//
// Topic folder: <user path>/ent/<enterprise>/topic with "hpcfg.plist" (the bundle's copy),
// "BuildNO.txt", "lastUpdateTime.txt" ("yyyy-MM-dd HH:mm:ss"), "workflow.txt" (UTF-8),
// "loginBackground.png", "aboutBackground.png" and "workflowBackgroud0.png" ...
// "workflowBackgroud5.png".
//
// Threads: expansions run on the download manager's expander queue or the shared operation
// queue, one at a time per process (a lock keeps two from writing one folder together).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDownloadManagerExpandDataPackage.h"
#include "CMessageInstanceObj.h"
#include "Value.h"

// A package as read from its bytes.
struct CEntTopicPackage {
    // Whether the package carries an item list (count above 0).
    bool hasItemList = false;
    // The values of the used items, by lower-case code; unset when the item is absent.
    std::optional<std::string> lastUpdateTime;  // "MM/dd/yyyy HH:mm:ss"
    std::optional<std::string> buildNo;
    std::optional<std::string> workflowLogos;
    std::optional<Data> loginBackground;
    std::optional<Data> aboutBackground;
    // At most six, in order.
    std::vector<Data> tiles;
};

class CEntTopicDataExpand : public CExpandDataPackageDelegate {
public:
    static constexpr int32_t kTopicTargetType = 4;
    static constexpr int kMaxTiles = 6;
    static constexpr const char* kBuildFile = "BuildNO.txt";
    static constexpr const char* kUpdateTimeFile = "lastUpdateTime.txt";
    static constexpr const char* kWorkflowFile = "workflow.txt";
    static constexpr const char* kLoginBackground = "loginBackground.png";
    static constexpr const char* kAboutBackground = "aboutBackground.png";
    static constexpr const char* kTilePrefix = "workflowBackgroud";
    static constexpr const char* kConfigFile = "hpcfg.plist";

    // --- The process-wide expander -------------------------------------------------------
    // Creates it when missing. The login's start registers it with the download manager's
    // expanders afterwards, behind the data-source expander (packageExpanders).
    static void InitEntTopicDataExpand();
    // The expanders the download manager hands finished packages to, in the order they are
    // asked: the data-source expander, then the topic expander (each while it exists).
    static CExpandDataPackageList packageExpanders();
    static std::shared_ptr<CEntTopicDataExpand> GetEntTopicDataExpand();
    static void ReleaseEntTopicDataExpand();
    // Makes the expander reachable from the session services (login, teardown, push
    // dispatch). Once at start-up.
    static void installWorkspaceServices();

    // --- The package ----------------------------------------------------------------------
    // The package's contents; nothing when it is truncated or malformed.
    static std::optional<CEntTopicPackage> readTopicPackage(const Data& data);
    // "<user path>/ent/<n>/topic" of the current context.
    static std::string topicFolder(int32_t enterprisenumber);
    // The decimal number in the enterprise's "BuildNO.txt"; 0 when missing, empty or no number.
    static int32_t localBuildNo(int32_t enterprisenumber);
    // The publication time in "lastUpdateTime.txt"; empty when missing.
    static std::string localUpdateTime(int32_t enterprisenumber);

    // 1 for a download of target type 4.
    int32_t IsCanExpandDataPackage(const CMessageInstanceObj& mi) override;
    // Expands the finished download's file into the index's enterprise topic folder and cuts
    // the tiles into icons: 1; 0 when the file is missing, empty or not a well-formed package
    // (the folder is left as it was).
    int32_t ExpandingDataPackage(const CMessageInstanceObj& mi) override;
    // Writes a package into the topic folder of the index's enterprise: 1, or 0 for a
    // malformed package or a failed write (the folder left as it was).
    int32_t expandTopicData(const Data& data, const CMessageInstanceObj& mi);
    // The automatic check: 10001 offline; otherwise asks for a newer build than the local one
    // and queues its download when there is one; 1.
    int32_t checkAndDownloadEnterprisenumberTopic(int32_t enterprisenumber);
    // Empties the enterprise's topic folder and puts the bundle's "hpcfg.plist" into it.
    static void DestoryTopic(int32_t enterprisenumber);

private:
    // Writes the package's files into the folder (which exists); false on a failed write.
    static bool writeTopicFiles(const CEntTopicPackage& package, const std::string& folder);
};
