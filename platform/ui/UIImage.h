#pragma once
// Images: a bitmap (CGImage) with a scale (pixels per point), an orientation and, for
// resizable images, cap insets that keep the corners and edges unstretched.
//
// Images named by the screens come from the bundle's "images" folder. A missing or
// unreadable named image is an empty image (zero size; drawing it draws nothing), so a
// screen never fails for want of artwork. Images read from a path are null instead when
// the file is missing or undecodable.

#include <memory>
#include <string>
#include <string_view>

#include "CGContext.h"
#include "CGImage.h"
#include "Geometry.h"
#include "Value.h"

enum class UIImageOrientation {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

enum class UIImageResizingMode { Tile = 0, Stretch = 1 };

class UIImage : public Object {
    struct PassKey {};

public:
    UIImage(PassKey, CGImageRef image, CGFloat scale, UIImageOrientation orientation);

    // The bundle image of a name, cached (the same object for the same name while it is
    // cached). The name may omit ".png"; "<base>@2x.<ext>" is preferred (scale 2) over
    // "<base>.<ext>" (scale 1), first in the bundle's "images" folder, then at the bundle's
    // top. Missing or undecodable: an empty image (not cached).
    static std::shared_ptr<UIImage> imageNamed(std::string_view name);
    // Drops the cache of named images.
    static void clearNamedImageCache();
    // The folder named images are read from: $OBRIN_BUNDLE/images, or resources/images
    // under the working directory when OBRIN_BUNDLE is not set.
    static std::string namedImageDirectory();

    // A PNG or JPEG file; a name ending "@2x" before its extension gives scale 2, and a
    // JPEG's Exif orientation (a camera's photo) gives the image's orientation. Null when
    // missing or undecodable. Not cached; safe on any thread.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // PNG or JPEG bytes at scale 1 (or the scale given), oriented as a JPEG's Exif data
    // says; null when undecodable.
    static std::shared_ptr<UIImage> imageWithData(const Data& data, CGFloat scale = 1);
    // The bitmap at a scale and orientation. Null for a null bitmap.
    static std::shared_ptr<UIImage> imageWithCGImage(
        CGImageRef image, CGFloat scale = 1,
        UIImageOrientation orientation = UIImageOrientation::Up);
    // The empty image.
    static std::shared_ptr<UIImage> emptyImage();

    // Size in points: pixel size / scale (width and height swapped for the left and right
    // orientations). Zero for the empty image.
    CGSize size() const;
    CGFloat scale() const { return m_scale; }
    UIImageOrientation imageOrientation() const { return m_orientation; }
    // Null for the empty image.
    const CGImageRef& cgImage() const { return m_image; }
    bool isEmpty() const { return !m_image; }

    // A resizable copy: drawn into a larger or smaller rectangle, the corners keep their
    // size, the edges stretch along their length and the centre both ways. Cap insets are
    // in points.
    std::shared_ptr<UIImage> resizableImageWithCapInsets(const UIEdgeInsets& capInsets) const;
    std::shared_ptr<UIImage> resizableImageWithCapInsets(const UIEdgeInsets& capInsets,
                                                         UIImageResizingMode mode) const;
    // The older form: caps of the left width and top height; the right and bottom caps are
    // what remains beside a middle of one point (none when a cap is 0 in that direction:
    // the image stretches whole).
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(int leftCapWidth,
                                                              int topCapHeight) const;
    const UIEdgeInsets& capInsets() const { return m_capInsets; }
    UIImageResizingMode resizingMode() const { return m_resizingMode; }
    int leftCapWidth() const { return static_cast<int>(m_capInsets.left); }
    int topCapHeight() const { return static_cast<int>(m_capInsets.top); }

    // Drawing into the current context (nothing without one): stretched into the
    // rectangle (nine-slice for resizable images) or at its own size at the point, turned
    // and mirrored upright by the orientation (resizable images are drawn as stored).
    void drawInRect(const CGRect& rect) const;
    void drawInRect(const CGRect& rect, CGBlendMode blendMode, CGFloat alpha) const;
    void drawAtPoint(CGPoint point) const;
    void drawAtPoint(CGPoint point, CGBlendMode blendMode, CGFloat alpha) const;
    // The same into a given context.
    void drawInContext(CGContext& context, const CGRect& rect) const;

    // The pixel at (x, y) of the bitmap (pixels from the top-left, orientation not
    // applied); transparent outside it or for the empty image.
    RGBA8 pixelAt(int x, int y) const;
    // Writes the bitmap as PNG; NO on failure or for the empty image.
    bool writePNG(const std::string& path) const;

    std::string className() const override { return "UIImage"; }
    std::string description() const override;

private:
    CGImageRef m_image;
    CGFloat m_scale = 1;
    UIImageOrientation m_orientation = UIImageOrientation::Up;
    UIEdgeInsets m_capInsets;
    UIImageResizingMode m_resizingMode = UIImageResizingMode::Stretch;
    bool m_resizable = false;
};

// Encoded bytes of an image: PNG, or JPEG at a quality of 0…1. Empty for the empty image
// or on failure.
Data UIImagePNGRepresentation(const UIImage& image);
Data UIImageJPEGRepresentation(const UIImage& image, CGFloat compressionQuality);
