#pragma once
// One item of a shown layer of a multi-level control: its title, icon and the id of its node.

#include <memory>
#include <string>

#include "UIImage.h"

struct CMultipleLayerItem {
    std::string title;
    std::shared_ptr<UIImage> icon;
    std::string attachParam;
};
