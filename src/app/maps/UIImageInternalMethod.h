#pragma once
// Image operations the map uses for its markers.

#include <memory>

#include "UIImage.h"

class UIImageInternalMethod {
public:
    UIImageInternalMethod() = delete;
    // A new image of the same pixel size, the upright picture turned clockwise by the
    // degrees about its centre (corners that leave a non-square bitmap are cut). Null for a
    // null or empty image.
    static std::shared_ptr<UIImage> imageRotatedByDegrees(const std::shared_ptr<UIImage>& image,
                                                          float degrees);
};
