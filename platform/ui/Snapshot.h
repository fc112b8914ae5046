#pragma once
// Rendering view and layer trees to bitmaps and PNG files, so that people and tests can
// look at screens.
//
// The tree is laid out and redrawn where marked first (as a display pass would), then
// composited back to front: backgrounds (rounded by the corner radius), contents (what
// drawRect / drawInContext painted, or an image set as contents), shape layers' paths,
// sublayers, borders; with shadows, opacity, transforms, clipping to (rounded) bounds and
// mask layers. Running animations show as they are at the current time of the clock.

#include <memory>
#include <string>
#include <string_view>

#include "CGImage.h"
#include "Geometry.h"

class CALayer;
class UIView;
class UIImage;
class UIWindow;

class Snapshot {
public:
    // The view's bounds at the scale (0: the screen's), transparent where nothing is
    // painted (opaque: black there). The view itself is drawn even when hidden, without
    // its own position and transform. Null for empty bounds.
    static CGImageRef renderView(UIView& view, double scale = 0, bool opaque = false);
    static CGImageRef renderLayer(CALayer& layer, double scale = 0, bool opaque = false);
    // The same as an image of that scale.
    static std::shared_ptr<UIImage> imageOfView(UIView& view, double scale = 0);

    // What the person sees of a window: its frame of the screen with every visible window
    // of the application drawn at its frame, back to front (alerts, the keyboard and
    // other windows over it, those under it behind), the window itself among them even when
    // it is not shown. Null for an empty frame.
    static CGImageRef renderScreenOfWindow(UIWindow& window, double scale = 0, bool opaque = false);
    static bool writeScreenOfWindowPNG(UIWindow& window, const std::string& path, double scale = 0);

    // Writes a bitmap as PNG; false on failure.
    static bool writePNG(const CGImage& image, const std::string& path);
    // Renders the view and writes it as PNG; false on failure.
    static bool writeViewPNG(UIView& view, const std::string& path, double scale = 0);

    // The folder snapshots are kept in: $OBRIN_SNAPSHOT_DIR, else "snapshots" under the
    // system's temporary folder. Created when missing.
    static std::string directory();
    // Renders the view into "<directory>/<name>.png" and answers the path (empty on
    // failure).
    static std::string save(UIView& view, std::string_view name, double scale = 0);

    // For tests of the renderer: whether the groups that a layer's opacity or mask makes are
    // cut to what the layer paints (the default), or span the whole target, to compare with.
    static void setGroupsClipped(bool clipped);
};
