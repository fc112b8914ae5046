/*
 * Image helpers: loading bundle pictures with a preference for retina files, loading
 * resolution-independent files, redrawing images into new bitmaps at other sizes, size arithmetic
 * for fitting and bounding, stretchable caps, tinting, and JPEG saving off the main thread. Every
 * redraw goes through drawImage, which pairs the begin and end of an image context and hands the
 * caller's block the current context. caleFitImageSize and imageNewSizeFromImageSize are pure size
 * calculations that the imageFromImage overloads build on.
 */
#include "UIImageExtend.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "FileManager.h"
#include "Snapshot.h"
#include "UIDevice.h"
#include "UIGraphics.h"
#include "UIScreen.h"

namespace {

// The path of a file of the bundle: in its images folder, else at its top.
std::optional<std::string> bundleFile(const std::string& file) {
    // The images folder is searched before its parent, so a copy in the folder wins.
    const std::filesystem::path images = UIImage::namedImageDirectory();
    for (const auto& dir : {images, images.parent_path()}) {
        const std::string path = (dir / file).string();
        if (CFileHelper::isFileExist(path)) return path;
    }
    return std::nullopt;
}

// Draws into a new bitmap context of the size and answers its image (none when the size
// cannot be drawn into).
UIImageExtend::ImagePtr drawImage(CGSize size, CGFloat scale,
                                  const std::function<void(CGContext&)>& draw) {
    // The context is ended even when none was created, so begin and end stay paired.
    UIGraphicsBeginImageContextWithOptions(size, false, scale);
    UIImageExtend::ImagePtr out;
    if (CGContext* context = UIGraphicsGetCurrentContext()) {
        draw(*context);
        out = UIGraphicsGetImageFromCurrentImageContext();
    }
    UIGraphicsEndImageContext();
    return out;
}

}  // namespace

UIImageExtend::ImagePtr UIImageExtend::imageWithMainBundle(const std::string& name) {
    const std::filesystem::path file(name);
    // Only pictures of the bundle: a name that leads out of it finds nothing.
    if (file.is_absolute() || file.has_root_name()) return nullptr;
    // Any ".." part rejects the name, as in "a/../../x.png".
    for (const auto& part : file)
        if (part == "..") return nullptr;
    const std::string stem = file.stem().string();
    if (stem.empty()) return nullptr;
    const std::string base = (file.parent_path() / stem).string();
    std::string ext = file.extension().string();
    if (ext.empty()) ext = ".png";
    const std::string plain = base + ext;
    const std::string doubled = base + "@2x" + ext;
    const bool retina = UIScreen::mainScreen()->scale() >= 2.0;
    auto path = bundleFile(retina ? doubled : plain);
    if (!path) path = bundleFile(retina ? plain : doubled);
    if (!path) return nullptr;
    return UIImage::imageWithContentsOfFile(*path);
}

UIImageExtend::ImagePtr UIImageExtend::imageWithContentsOfResolutionIndependentFile(
    const std::string& path) {
    const auto bytes = FileManager::readFile(path);
    if (!bytes) return nullptr;
    // The file is decoded at scale 1. On a 2x screen with system major version 4 or later it is
    // rewrapped at scale 2, which halves its point size: a 100-pixel-wide file becomes 50 points
    // wide.
    const bool doubled = UIDevice::currentDevice()->systemMajorVersion() >= 4 &&
                         UIScreen::mainScreen()->scale() == 2.0;
    auto image = UIImage::imageWithData(*bytes, 1);
    if (!image || !doubled) return image;
    return UIImage::imageWithCGImage(image->cgImage(), 2.0, UIImageOrientation::Up);
}

UIImageExtend::ImagePtr UIImageExtend::imageFromImageScaledToSize(const ImagePtr& image,
                                                                  CGSize size) {
    if (!image) return nullptr;
    // Scale 1 makes the result's pixel size equal to the requested point size; the image is
    // stretched to fill it, ignoring its aspect.
    return drawImage(size, 1.0, [&](CGContext&) {
        image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    });
}

UIImageExtend::ImagePtr UIImageExtend::imageFromImageScaledToFitSize(const ImagePtr& image,
                                                                     CGSize size) {
    if (!image) return nullptr;
    // Passes fill style 1, which stretches to the fitted size; since caleFitImageSize keeps the
    // aspect, the result is not distorted.
    return imageFromImage(image, caleFitImageSize(image->size(), size), 1);
}

UIImageExtend::ImagePtr UIImageExtend::imageFromImage(const ImagePtr& image, CGSize size,
                                                      int32_t fillStyle) {
    if (!image) return nullptr;
    const CGSize own = image->size();
    // Equal sizes return the same image object, not a copy.
    if (CGSizeEqualToSize(own, size)) return image;
    const CGFloat W = size.width, H = size.height;
    CGRect rect = CGRectMake(0, 0, own.width, own.height);
    // Style 1 stretches to the target, 2 fits centred without enlarging, and 3 to 5 scale to
    // cover. Any other value draws the image unscaled at the origin, so it is cropped or padded.
    if (fillStyle == 1) {
        rect = CGRectMake(0, 0, W, H);
    } else if (fillStyle == 2) {
        CGFloat w = 0, h = 0;
        caleFitImageSize(own, size, &w, &h);
        rect = CGRectMake((W - w) / 2, (H - h) / 2, w, h);
    } else if (fillStyle >= 3 && fillStyle <= 5 && own.width > 0 && own.height > 0) {
        // Cover scale is 1 / min(own/target) over the two sides. Example: 200x100 into 100x100
        // gives s 1 and draws at 200x100; style 3 anchors it at x 0, styles 4 and 5 centre it at x
        // -50, and only style 5 also centres vertically.
        const CGFloat s = 1 / std::min(own.width / W, own.height / H);
        const CGFloat sw = own.width * s, sh = own.height * s;
        const CGFloat x = fillStyle != 3 && sw > W ? (W - sw) / 2 : 0;
        const CGFloat y = fillStyle == 5 && sh > H ? (H - sh) / 2 : 0;
        rect = CGRectMake(x, y, sw, sh);
    }
    // Scale 0 gives the context the main screen's scale, as UIKit does for this argument.
    return drawImage(size, 0, [&](CGContext&) { image->drawInRect(rect); });
}

UIImageExtend::ImagePtr UIImageExtend::imageFromImage(const ImagePtr& image, CGSize maxSize,
                                                      CGSize minSize) {
    if (!image) return nullptr;
    const CGSize own = image->size();
    const CGSize size = imageNewSizeFromImageSize(own, maxSize, minSize);
    if (CGSizeEqualToSize(size, own)) return image;
    return imageFromImageScaledToSize(image, size);
}

CGSize UIImageExtend::imageNewSizeFromImageSize(CGSize imageSize, CGSize maxSize, CGSize minSize) {
    // Only the longer side is bounded, and the height counts as longer on a tie. Example: 400x300
    // with max 200x200 has width 400 > 200 and ratio 0.5, giving 200x150. A longer side already
    // within [min, max] leaves the size as it is.
    const bool byHeight = imageSize.height >= imageSize.width;
    const CGFloat side = byHeight ? imageSize.height : imageSize.width;
    const CGFloat low = byHeight ? minSize.height : minSize.width;
    const CGFloat high = byHeight ? maxSize.height : maxSize.width;
    CGFloat target = side;
    if (side < low) {
        target = low;
    } else if (side > high) {
        target = high;
    }
    // A zero or negative longer side returns the input, which avoids dividing by zero.
    if (target == side || side <= 0) return imageSize;
    const CGFloat ratio = target / side;
    return byHeight ? CGSizeMake(imageSize.width * ratio, target)
                    : CGSizeMake(target, imageSize.height * ratio);
}

UIImageExtend::ImagePtr UIImageExtend::imageFromView(UIView& view) {
    return Snapshot::imageOfView(view, UIScreen::mainScreen()->scale());
}

CGFloat UIImageExtend::caleFitImageSize(CGSize imageSize, CGSize targetSize, CGFloat* width,
                                        CGFloat* height) {
    // The fit only shrinks, never enlarges. Example: 400x300 into 200x200 is both wider and
    // taller, so the factor is min(0.5, 0.667) = 0.5, giving 200x150. An image that already fits
    // keeps its size with factor 1.
    const bool wider = imageSize.width > targetSize.width;
    const bool taller = imageSize.height > targetSize.height;
    const CGFloat gw = wider ? targetSize.width / imageSize.width : 1;
    const CGFloat gh = taller ? targetSize.height / imageSize.height : 1;
    CGFloat factor = 1, w = imageSize.width, h = imageSize.height;
    if (wider && taller) {
        factor = std::min(gw, gh);
        w = imageSize.width * factor;
        h = imageSize.height * factor;
    } else if (wider) {
        // When only one side is over, that side takes the target exactly and the other scales by
        // the same factor.
        factor = gw;
        w = targetSize.width;
        h = imageSize.height * gw;
    } else if (taller) {
        factor = gh;
        w = imageSize.width * gh;
        h = targetSize.height;
    }
    // Either out pointer may be null; the factor is returned either way.
    if (width) *width = w;
    if (height) *height = h;
    return factor;
}

CGSize UIImageExtend::caleFitImageSize(CGSize imageSize, CGSize targetSize) {
    CGFloat w = 0, h = 0;
    caleFitImageSize(imageSize, targetSize, &w, &h);
    return CGSizeMake(w, h);
}

UIImageExtend::ImagePtr UIImageExtend::resizeableCenterImage(const ImagePtr& image) {
    if (!image) return nullptr;
    const CGSize s = image->size();
    // Caps of half the width and height leave only the centre row and column to stretch.
    return image->resizableImageWithCapInsets(
        UIEdgeInsets{s.height / 2, s.width / 2, s.height / 2, s.width / 2});
}

UIImageExtend::ImagePtr UIImageExtend::drawResizeableImageWithSize(const ImagePtr& image,
                                                                   CGSize size,
                                                                   const UIEdgeInsets& capInsets) {
    if (!image) return nullptr;
    const auto resizable = image->resizableImageWithCapInsets(capInsets);
    return drawImage(size, 0, [&](CGContext&) {
        resizable->drawInRect(CGRectMake(0, 0, size.width, size.height));
    });
}

void UIImageExtend::saveImageToPath(const ImagePtr& image, const std::string& path, CGSize newSize,
                                    CGFloat quality, const SaveComplete& asyncComplete) {
    // The resize, the JPEG encoding and the write all run off the main thread, and asyncComplete
    // is called on that same thread rather than on the main one.
    dispatchOffMainThread([image, path, newSize, quality, asyncComplete] {
        ImagePtr encoded = image;
        // A zero size in both dimensions keeps the original. Any non-zero dimension resizes to
        // exactly newSize at scale 1.
        if (encoded && (newSize.width != 0 || newSize.height != 0)) {
            encoded = imageFromImageScaledToSize(encoded, newSize);
        }
        Data jpeg = encoded ? UIImageJPEGRepresentation(*encoded, quality) : Data{};
        // An empty encoding counts as a failure and the file is not written; the callback still
        // receives the image and the data, which may be empty.
        const bool written = !jpeg.empty() && FileManager::writeFile(jpeg, path, false);
        if (asyncComplete) asyncComplete(written, encoded, jpeg);
    });
}

void UIImageExtend::imageFileSize(uint64_t fileSize, CGSize /*imageSize*/,
                                  const std::function<void(float, float)>& compressParam) {
    if (!compressParam) return;
    // Byte thresholds pick the pair passed to compressParam: 600000 bytes gives (2.0, 0.7) and
    // 2000000 gives (4.0, 0.5). imageSize plays no part.
    if (fileSize > 1024000) {
        compressParam(4.0f, 0.5f);
    } else if (fileSize > 512000) {
        compressParam(2.0f, 0.7f);
    } else {
        compressParam(1.5f, 1.0f);
    }
}

UIImageExtend::ImagePtr UIImageExtend::imageFromImage(const ImagePtr& image,
                                                      const UIColor& renderWithColor) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    // Drawing turns the image upright, so the tinted bitmap is marked up: marking it with
    // the source's orientation would turn it a second time.
    return drawImage(size, image->scale(), [&](CGContext& context) {
        // SourceIn after drawing keeps the image's alpha and replaces its colour with the fill, so
        // transparent areas stay transparent.
        const CGRect rect = CGRectMake(0, 0, size.width, size.height);
        image->drawInRect(rect);
        context.setBlendMode(CGBlendMode::SourceIn);
        context.setFillColor(renderWithColor.cgColor());
        context.fillRect(rect);
    });
}
