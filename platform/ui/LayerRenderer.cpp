// Compositing layer trees into a drawing context (see Snapshot.h).

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "CALayer.h"
#include "CGContextCairo.h"
#include "DisplayCycle.h"
#include "Snapshot.h"
#include "UIImage.h"
#include "UIScreen.h"
#include "UIView.h"

class LayerRenderer {
public:
    // Draws the layer into the context, whose user space is the layer's superlayer space
    // (or, for the root, its own bounds space).
    static void render(CALayer& model, CGContext& context, bool root);

private:
    static void addBoundsPath(CGContext& context, const CALayer& layer, double inset = 0);
};

void LayerRenderer::addBoundsPath(CGContext& context, const CALayer& layer, double inset) {
    CGRect b = CGRectInset(layer.bounds(), inset, inset);
    if (CGRectIsNull(b)) return;
    const double radius = std::max(0.0, layer.cornerRadius() - inset);
    context.beginPath();
    if (radius > 0) {
        CGPath path;
        path.addRoundedRect(b, radius, radius);
        context.addPath(path);
    } else {
        context.addRect(b);
    }
}

void LayerRenderer::render(CALayer& model, CGContext& context, bool root) {
    std::shared_ptr<CALayer> shown = model.presentationLayer();
    CALayer& layer = *shown;
    if (!root && (layer.isHidden() || layer.opacity() <= 0)) return;
    // A presentation copy whose animated keys redraw paints now, with the values shown.
    if (shown.get() != &model && layer.needsDisplay()) layer.display();

    cairo_t* cr = cairoOf(context);
    context.saveGState();
    if (!root) context.concatCTM(layer.transformToSuperlayer());
    const bool masked = layer.mask() != nullptr;
    const bool grouped = layer.opacity() < 1 || masked;
    if (grouped) cairo_push_group(cr);

    if (layer.backgroundColor() && layer.backgroundColor()->alpha > 0) {
        context.saveGState();
        addBoundsPath(context, layer, 0);
        context.setFillColor(*layer.backgroundColor());
        context.fillPath();
        context.restoreGState();
    }
    if (const auto& pattern = layer.backgroundPattern();
        pattern && !CGRectIsEmpty(layer.bounds())) {
        // Tiles from the bounds' origin, clipped to the (rounded) bounds.
        const CGRect b = layer.bounds();
        const double scale = layer.backgroundPatternScale();
        const CGFloat tw = pattern->width() / scale, th = pattern->height() / scale;
        if (tw > 0 && th > 0) {
            context.saveGState();
            addBoundsPath(context, layer, 0);
            context.clip();
            for (CGFloat y = b.origin.y; y < b.origin.y + b.size.height; y += th) {
                for (CGFloat x = b.origin.x; x < b.origin.x + b.size.width; x += tw) {
                    context.drawImageUpright(CGRectMake(x, y, tw, th), *pattern);
                }
            }
            context.restoreGState();
        }
    }
    context.saveGState();
    if (layer.masksToBounds()) {
        addBoundsPath(context, layer, 0);
        context.clip();
    }
    if (layer.contents() && !CGRectIsEmpty(layer.bounds())) {
        context.drawImageUpright(layer.bounds(), *layer.contents());
    }
    layer.paintContent(context);
    const auto sublayers = model.sublayers();
    for (const auto& sub : sublayers) render(*sub, context, false);
    context.restoreGState();

    if (layer.borderWidth() > 0 && layer.borderColor() && layer.borderColor()->alpha > 0) {
        context.saveGState();
        addBoundsPath(context, layer, layer.borderWidth() / 2);
        context.setStrokeColor(*layer.borderColor());
        context.setLineWidth(layer.borderWidth());
        context.setLineDash(0, {});
        context.strokePath();
        context.restoreGState();
    }

    if (grouped) {
        cairo_pattern_t* content = cairo_pop_group(cr);
        if (masked) {
            // The mask layer sits in this layer's bounds space.
            cairo_push_group(cr);
            render(*layer.mask(), context, false);
            cairo_pattern_t* alpha = cairo_pop_group(cr);
            cairo_push_group(cr);
            cairo_set_source(cr, content);
            cairo_mask(cr, alpha);
            cairo_pattern_destroy(alpha);
            cairo_pattern_destroy(content);
            content = cairo_pop_group(cr);
        }
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source(cr, content);
        cairo_paint_with_alpha(cr, layer.opacity());
        cairo_restore(cr);
        cairo_pattern_destroy(content);
    }
    context.restoreGState();
}

void CALayer::renderInContext(CGContext& context) {
    DisplayCycle::displayTree(*this);
    LayerRenderer::render(*this, context, true);
}

// --- Snapshot ---------------------------------------------------------------------------

namespace {

double effectiveScale(double scale) {
    return std::isfinite(scale) && scale > 0 ? scale : UIScreen::mainScreen()->scale();
}

CGImageRef renderRoot(CALayer& layer, double scale, bool opaque) {
    const CGRect b = layer.bounds();
    if (CGRectIsEmpty(b)) return nullptr;
    auto context = CGContext::createBitmap(b.size, opaque, effectiveScale(scale));
    if (!context) return nullptr;
    context->translateCTM(-b.origin.x, -b.origin.y);
    layer.renderInContext(*context);
    return context->makeImage();
}

}  // namespace

CGImageRef Snapshot::renderLayer(CALayer& layer, double scale, bool opaque) {
    return renderRoot(layer, scale, opaque);
}

CGImageRef Snapshot::renderView(UIView& view, double scale, bool opaque) {
    view.layoutIfNeeded();
    return renderRoot(*view.layer(), scale, opaque);
}

std::shared_ptr<UIImage> Snapshot::imageOfView(UIView& view, double scale) {
    auto image = renderView(view, scale);
    if (!image) return nullptr;
    return UIImage::imageWithCGImage(image, effectiveScale(scale));
}

bool Snapshot::writePNG(const CGImage& image, const std::string& path) {
    cairo_surface_t* surface = surfaceOf(image);
    if (!surface) return false;
    return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool Snapshot::writeViewPNG(UIView& view, const std::string& path, double scale) {
    auto image = renderView(view, scale);
    return image && writePNG(*image, path);
}

std::string Snapshot::directory() {
    namespace fs = std::filesystem;
    fs::path dir;
    if (const char* env = std::getenv("OBRIN_SNAPSHOT_DIR"); env && *env) {
        dir = env;
    } else {
        std::error_code ec;
        dir = fs::temp_directory_path(ec) / "snapshots";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir.string();
}

std::string Snapshot::save(UIView& view, std::string_view name, double scale) {
    namespace fs = std::filesystem;
    std::string file(name);
    // A name is one file name: separators and parent references become underscores.
    for (char& c : file) {
        if (c == '/' || c == '\\') c = '_';
    }
    if (file.empty() || file == "." || file == "..") file = "snapshot";
    const std::string path = (fs::path(directory()) / (file + ".png")).string();
    return writeViewPNG(view, path, scale) ? path : std::string();
}
