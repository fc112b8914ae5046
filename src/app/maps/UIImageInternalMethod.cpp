#include "UIImageInternalMethod.h"

#include <numbers>

#include "CGContext.h"

std::shared_ptr<UIImage> UIImageInternalMethod::imageRotatedByDegrees(
    const std::shared_ptr<UIImage>& image, float degrees) {
    if (!image || !image->cgImage()) return nullptr;
    const CGImage& bitmap = *image->cgImage();
    const CGFloat width = bitmap.width();
    const CGFloat height = bitmap.height();
    if (width <= 0 || height <= 0) return nullptr;
    auto context = CGContext::createBitmap(CGSizeMake(width, height), false, 1);
    if (!context) return nullptr;
    context->translateCTM(width / 2, height / 2);
    context->rotateCTM(degrees * std::numbers::pi / 180);
    // Drawing a bitmap lays its first row at the bottom: turning half round and mirroring
    // sideways brings the picture upright again.
    context->rotateCTM(std::numbers::pi);
    context->scaleCTM(-1, 1);
    context->drawImage(CGRectMake(-width / 2, -height / 2, width, height), bitmap);
    return UIImage::imageWithCGImage(context->makeImage(), image->scale());
}
