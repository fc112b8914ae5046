#pragma once
// The enterprise's topic icons and tile colours, one holder per process. The topic package
// brings a few large images holding a grid of icons (four wide) and workflow.txt, a map from
// affair id to icon number; the images are cut into topicIcon/{n}.png in the topic folder.
// Affairs without a mapped icon get built-in icons by name, or handed out in turn. An affair
// keeps the built-in icon it was handed from then on, so a tile shows the same icon at every
// refresh and after every switch of group.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UIColor.h"
#include "UIImage.h"
#include "Value.h"

class CAffairTopic {
public:
    static constexpr int kTopicImageCount = 6;
    static constexpr int kIconColumns = 4;
    static constexpr int kIconRows = 5;
    // The largest icon cut (an image up to 4 × this wide) and the tallest topic image; a
    // larger image ends the cut as a missing one does.
    static constexpr CGFloat kMaxIconSide = 512;
    static constexpr CGFloat kMaxTopicImageHeight = 8192;

    // Makes the holder after a login, or brings the existing one up to date.
    static void initAffairTopic();
    static void releaseAffairTopic();
    static std::shared_ptr<CAffairTopic> affairTopic();
    // "<user path>/ent/<enterprise>/topic" of the current context.
    static std::string topicFolder();
    // Cuts the topic images of the folder into topicIcon/{n}.png: image i gives icons
    // 1 + 20 i to 20 + 20 i, row by row; a place below an image's bottom is transparent. Stops
    // at the first missing image or one beyond kMaxIconSide and kMaxTopicImageHeight.
    static void analysisTopicIcon();
    static void analysisTopicIcon(const std::string& folder);

    CAffairTopic();
    // Cuts the icons when the topicIcon folder is missing, then reads the map again.
    void update();
    void updateTopicIconMap();
    bool hasEnterpriseTopic() const;
    // Affair id -> icon file name.
    Dictionary dicTopicIconMap() const;

    // The mapped icon of an affair when its file exists, else the built-in icon handed to
    // that affair (the next in turn the first time; none named: the next in turn each time).
    std::shared_ptr<UIImage> topiceIconForAffair(const std::string& affairId);
    // The built-in icon of the affair's name, else the one handed to that name.
    std::shared_ptr<UIImage> topiceIconForAffairName(const std::string& affairName);
    std::shared_ptr<UIImage> defTopiceIcon();
    // The names behind the images above.
    std::string topiceIconNameForAffairName(const std::string& affairName);
    // The built-in icon an affair gets when it has no mapped icon.
    std::string defTopiceIconNameForAffair(const std::string& affairId);
    std::string defTopiceIconName();
    static std::shared_ptr<UIColor> topiceIconBackgroundColorForAffairIndex(unsigned index);
    static const std::vector<uint32_t>& arColorOfTileBackground();
    static const std::vector<std::string>& arDefTopicIconName();

private:
    // The built-in icon handed to an affair (by id or by name); an empty key gets the next
    // one in turn every time.
    std::string handedOutIconName(std::map<std::string, std::string>& handedOut,
                                  const std::string& key);

    mutable std::mutex m_mutex;
    std::string m_folder;
    Dictionary m_map;
    // Guarded by m_mutex.
    std::map<std::string, std::string> m_iconOfAffair;
    std::map<std::string, std::string> m_iconOfAffairName;
};
