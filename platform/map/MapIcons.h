#pragma once
// The map's own icons, drawn here: "icon_center_point", "icon_start", "icon_end",
// "icon_bus", "icon_rail", "icon_direction", "icon_waypoint" and the default pin
// "icon_pin". Drawn once at the screen's scale and kept.

#include <memory>
#include <string>

#include "UIImage.h"

class MapIcons {
public:
    // Null for an unknown name.
    static std::shared_ptr<UIImage> image(const std::string& name);
};
