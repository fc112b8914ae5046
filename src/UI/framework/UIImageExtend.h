#pragma once
// Image helpers every screen uses: bundle images by file name, resolution-independent files,
// redrawing at a size (stretched, fitted, filled), the shrink-only fit and the bounded new
// size, snapshots of views, tinting, resizable centre images, JPEG saving off the main
// thread and the compression parameters of a file size.
//
// Operations on an image take it as their first argument. Missing or corrupt images give
// none; none in gives none out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Geometry.h"
#include "UIColor.h"
#include "UIImage.h"

class UIView;

class UIImageExtend {
public:
    using ImagePtr = std::shared_ptr<UIImage>;

    // The bundle image of a file name ("png" when it has no extension), read without any
    // cache. On a screen of scale 2 or more "<base>@2x.<ext>" is tried first, on others the
    // plain name. None for an empty name or when no file is found or it does not decode.
    static ImagePtr imageWithMainBundle(const std::string& name);
    // The image of a file; marked as scale 2 (orientation up) on a screen of scale exactly 2,
    // so that its point size is half its pixel size. None when missing or undecodable.
    static ImagePtr imageWithContentsOfResolutionIndependentFile(const std::string& path);

    // The image drawn stretched into a new bitmap of the size at scale 1.
    static ImagePtr imageFromImageScaledToSize(const ImagePtr& image, CGSize size);
    // The image fitted (caleFitImageSize) into the size and redrawn stretched at that size.
    static ImagePtr imageFromImageScaledToFitSize(const ImagePtr& image, CGSize size);
    // The image redrawn into a bitmap of the size (screen scale) by the fill style: 0 (and any
    // unknown style) unscaled at the origin, 1 stretched, 2 fitted and centred, 3 aspect-fill
    // at the origin, 4 aspect-fill centred across, 5 aspect-fill centred both ways. The image
    // itself when the size is its own.
    static ImagePtr imageFromImage(const ImagePtr& image, CGSize size, int32_t fillStyle);
    // The image itself when imageNewSizeFromImageSize keeps its size, else the image
    // scaled to the new size.
    static ImagePtr imageFromImage(const ImagePtr& image, CGSize maxSize, CGSize minSize);
    // The size scaled by its deciding side (the height when it is at least the width): a
    // side below the minimum is raised to it, else a side above the maximum lowered to it,
    // the other side following by the same ratio.
    static CGSize imageNewSizeFromImageSize(CGSize imageSize, CGSize maxSize, CGSize minSize);
    // A snapshot of the view at the screen's scale: a bitmap of its frame size, not opaque.
    static ImagePtr imageFromView(UIView& view);
    // Shrink-only aspect fit of an image size into a target size: the factor, with the
    // fitted width and height in the out-values (either may be null). A smaller image keeps
    // its size (factor 1).
    static CGFloat caleFitImageSize(CGSize imageSize, CGSize targetSize, CGFloat* width,
                                    CGFloat* height);
    static CGSize caleFitImageSize(CGSize imageSize, CGSize targetSize);

    // The image made resizable about its centre: cap insets of half its height and width.
    static ImagePtr resizeableCenterImage(const ImagePtr& image);
    // A new image of the size (screen scale, not opaque) filled by the image's resizable
    // form with those cap insets.
    static ImagePtr drawResizeableImageWithSize(const ImagePtr& image, CGSize size,
                                                const UIEdgeInsets& capInsets);

    // Called with the write result, the image encoded and the JPEG bytes.
    using SaveComplete = std::function<void(bool written, const ImagePtr& image, const Data& jpeg)>;
    // Encodes the image as JPEG at the quality (0-1), first scaled to the new size when that
    // has a non-zero width or height, and writes it to the path (not atomically). Called on
    // the main thread the work runs on the global queue and the call returns at once; on any
    // other thread it runs at once. The block runs on the thread that did the work.
    static void saveImageToPath(const ImagePtr& image, const std::string& path, CGSize newSize,
                                CGFloat quality, const SaveComplete& asyncComplete);
    // The two compression parameters of a file size, given to the block once: above
    // 1,024,000 bytes 4.0 and 0.5; above 512,000 bytes 2.0 and 0.7; else 1.5 and 1.0.
    static void imageFileSize(uint64_t fileSize, CGSize imageSize,
                              const std::function<void(float, float)>& compressParam);
    // The image tinted: drawn into a bitmap of its size and scale, then filled with the
    // colour in source-in mode (the colour takes the image's shape and alpha).
    static ImagePtr imageFromImage(const ImagePtr& image, const UIColor& renderWithColor);
};
