#pragma once
// The enterprise's topic icons and tile colours as the drill-down controls see them. The
// holder of the topic package lives with the form screen, above this layer, so the form
// screen hands its implementation to this slot at start-up (CAffairTopicIconServices::install).
// With the slot empty the tiles show no icon and keep the wall's own colour.

#include <memory>
#include <string>

#include "UIColor.h"
#include "UIImage.h"

class CTopicIconServices {
public:
    virtual ~CTopicIconServices() = default;

    // True when the topic package maps affair ids to icons.
    virtual bool hasEnterpriseTopic() = 0;
    // The mapped icon of an affair; one without an icon file gets a built-in icon in turn the
    // first time and keeps it; an empty id gives the next built-in icon in turn.
    virtual std::shared_ptr<UIImage> topiceIconForAffair(const std::string& affairId) = 0;
    // The built-in icon named for an affair's title, else one handed to the title as above.
    virtual std::shared_ptr<UIImage> topiceIconForAffairName(const std::string& affairName) = 0;
    // The tile colour for a position on the wall.
    virtual std::shared_ptr<UIColor> topiceIconBackgroundColorForAffairIndex(unsigned index) = 0;

    static void setShared(std::shared_ptr<CTopicIconServices> services);
    static std::shared_ptr<CTopicIconServices> shared();
};
