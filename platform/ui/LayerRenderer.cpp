// Compositing layer trees into a drawing context (see Snapshot.h).

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <typeinfo>
#include <vector>

#include "CALayer.h"
#include "CAShapeLayer.h"
#include "CGContextCairo.h"
#include "DisplayCycle.h"
#include "ScreenDamage.h"
#include "Snapshot.h"
#include "UIApplication.h"
#include "UIImage.h"
#include "UIScreen.h"
#include "UIView.h"
#include "UIWindow.h"

class LayerRenderer {
public:
    // Draws the layer into the context, whose user space is the layer's superlayer space
    // (or, for the root, its own bounds space).
    static void render(CALayer& model, CGContext& context, bool root);

private:
    static void addBoundsPath(CGContext& context, const CALayer& layer, double inset = 0);
    // Background, contents, own painting, sublayers and border, in the layer's bounds space.
    static void paintBody(CALayer& layer, CALayer& model, CGContext& context);
    // The shadow under the layer: its shadow path, or else the shape of what it paints,
    // filled with the shadow colour at the shadow opacity, moved by the offset and blurred
    // by the radius.
    static void paintShadow(CALayer& layer, CALayer& model, CGContext& context);
};

namespace {
bool g_groupsClipped = true;
}  // namespace

void Snapshot::setGroupsClipped(bool clipped) {
    g_groupsClipped = clipped;
}

namespace {

// The box of everything a layer may paint (its bounds and its sublayers'), in its space.
CGRect paintedBox(const CALayer& layer) {
    CGRect box = layer.bounds();
    for (const auto& sub : layer.sublayers()) {
        if (sub->isHidden()) continue;
        box = CGRectUnion(
            box, CGRectApplyAffineTransform(paintedBox(*sub), sub->transformToSuperlayer()));
    }
    return box;
}

// One box blur of the radius (in pixels) of an 8-bit alpha image, along the rows or down
// the columns, from one buffer into another. Both directions walk the rows in memory order
// (the columns keep one running sum each), and the average is taken with a fixed-point
// reciprocal rather than a division per pixel.
void boxBlur(const uint8_t* src, uint8_t* dst, int width, int height, size_t stride, int radius,
             bool alongRows) {
    const int window = 2 * radius + 1;
    const uint32_t reciprocal =
        ((1u << 16) + static_cast<uint32_t>(window) / 2) / static_cast<uint32_t>(window);
    const auto average = [reciprocal](uint32_t sum) {
        return static_cast<uint8_t>(std::min<uint32_t>(255, (sum * reciprocal + 32768) >> 16));
    };
    const auto offset = [stride](int y) { return static_cast<size_t>(y) * stride; };
    if (alongRows) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = src + offset(y);
            uint8_t* out = dst + offset(y);
            uint32_t sum = 0;
            for (int x = 0; x <= radius && x < width; ++x) sum += in[x];
            for (int x = 0; x < width; ++x) {
                out[x] = average(sum);
                if (x - radius >= 0) sum -= in[x - radius];
                if (x + radius + 1 < width) sum += in[x + radius + 1];
            }
        }
        return;
    }
    std::vector<uint32_t> sums(static_cast<size_t>(width), 0);
    for (int y = 0; y <= radius && y < height; ++y) {
        const uint8_t* in = src + offset(y);
        for (int x = 0; x < width; ++x) sums[static_cast<size_t>(x)] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* out = dst + offset(y);
        for (int x = 0; x < width; ++x) out[x] = average(sums[static_cast<size_t>(x)]);
        if (y - radius >= 0) {
            const uint8_t* leaving = src + offset(y - radius);
            for (int x = 0; x < width; ++x) sums[static_cast<size_t>(x)] -= leaving[x];
        }
        if (y + radius + 1 < height) {
            const uint8_t* entering = src + offset(y + radius + 1);
            for (int x = 0; x < width; ++x) sums[static_cast<size_t>(x)] += entering[x];
        }
    }
}

// Pixels per point of a user-to-device transform (the larger of its two axes).
double scaleOf(const CGAffineTransform& t) {
    return std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
}

// The device box of a rectangle of user space.
CGRect deviceBox(const CGRect& rect, const CGAffineTransform& toDevice) {
    return CGRectApplyAffineTransform(rect, toDevice);
}

bool finiteRect(const CGRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

bool paintsShadow(const CALayer& shown) {
    return shown.shadowOpacity() > 0 && shown.shadowColor() && shown.shadowColor()->alpha > 0;
}

// The device box of the layer's shadow (null when it paints none), laid out as paintShadow
// lays it: the shape grown by the blur's margin, rounded up to whole pixels, moved by the
// offset.
CGRect shadowBox(CALayer& model, const CALayer& shown, const CGAffineTransform& toDevice) {
    if (!paintsShadow(shown)) return CGRectNull;
    const double scale = scaleOf(toDevice);
    const auto& path = shown.shadowPath();
    CGRect shape = path ? path->boundingBox() : paintedBox(model);
    if (CGRectIsNull(shape) || !(scale > 0) || !std::isfinite(scale)) return CGRectNull;
    const double radius = std::isfinite(shown.shadowRadius()) ? shown.shadowRadius() : 0;
    const double blur = std::lround(std::max(0.0, radius) * scale / 2);
    const double margin = std::ceil(3.0 * blur / scale) + 1;
    shape = CGRectInset(shape, -margin, -margin);
    shape.origin.x += shown.shadowOffset().width;
    shape.origin.y += shown.shadowOffset().height;
    shape.size.width = std::ceil(shape.size.width * scale) / scale;
    shape.size.height = std::ceil(shape.size.height * scale) / scale;
    return deviceBox(shape, toDevice);
}

// The device box of everything a layer may paint as it is shown now (its shadow, background,
// contents, shape, sublayers and border), given the transform from its bounds space to the
// device; none when that is not known: a layer class other than the plain and shape layers
// may paint where this cannot tell. Follows what render() paints: hidden or transparent
// sublayers are left out, those of a layer that masks to its bounds are cut to them.
std::optional<CGRect> paintExtent(CALayer& model, const CGAffineTransform& toDevice) {
    std::shared_ptr<CALayer> shown = model.presentationLayer();
    const CALayer& layer = *shown;
    const std::type_info& kind = typeid(layer);
    if (kind != typeid(CALayer) && kind != typeid(CAShapeLayer)) return std::nullopt;
    const double scale = scaleOf(toDevice);
    if (!std::isfinite(scale)) return std::nullopt;
    CGRect box = deviceBox(layer.bounds(), toDevice);
    if (kind == typeid(CAShapeLayer)) {
        const auto& shape = static_cast<const CAShapeLayer&>(layer);
        if (shape.path() && !shape.path()->isEmpty()) {
            // A stroke reaches half its width beyond the path, a miter join up to the miter
            // limit times that, a square cap the diagonal of it.
            const double half = std::max(0.0, shape.lineWidth()) / 2;
            const double reach =
                half *
                (shape.lineJoin() == CGLineJoin::Miter ? std::max(1.5, shape.miterLimit()) : 1.5);
            if (!std::isfinite(reach)) return std::nullopt;
            box = CGRectUnion(
                box, deviceBox(CGRectInset(shape.path()->boundingBox(), -reach, -reach), toDevice));
        }
    }
    CGRect subs = CGRectNull;
    for (const auto& sub : model.sublayers()) {
        std::shared_ptr<CALayer> subShown = sub->presentationLayer();
        if (subShown->isHidden() || subShown->opacity() <= 0) continue;
        const auto extent =
            paintExtent(*sub, CGAffineTransformConcat(subShown->transformToSuperlayer(), toDevice));
        if (!extent) return std::nullopt;
        subs = CGRectUnion(subs, *extent);
    }
    if (layer.masksToBounds()) subs = CGRectIntersection(subs, box);
    box = CGRectUnion(box, subs);
    box = CGRectUnion(box, shadowBox(model, layer, toDevice));
    if (!finiteRect(box)) return std::nullopt;
    return box;
}

// Limits drawing to whole device pixels that hold all the layer paints, so that a group
// pushed next is the size of the layer, not of the whole target. Pixels inside keep what
// they would get without the clip (it falls on pixel edges: no partial coverage).
void clipToPaintExtent(cairo_t* cr, CALayer& model) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const auto extent = paintExtent(model, CGAffineTransform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0});
    if (!extent || CGRectIsNull(*extent)) return;
    // A pixel of margin for rounding in the transforms.
    const double x0 = std::floor(extent->origin.x) - 1;
    const double y0 = std::floor(extent->origin.y) - 1;
    const double x1 = std::ceil(extent->origin.x + extent->size.width) + 1;
    const double y1 = std::ceil(extent->origin.y + extent->size.height) + 1;
    // Beyond what any surface holds the clip adds nothing (and keeps cairo's numbers small).
    constexpr double kFar = 1 << 22;
    if (x0 < -kFar || y0 < -kFar || x1 > kFar || y1 > kFar) return;
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

}  // namespace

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
    if (grouped) {
        // The clip stays until restoreGState below; the paint of the group after it is
        // bounded by it too, which leaves the pixels outside as they are, as the group is
        // transparent there.
        if (g_groupsClipped) clipToPaintExtent(cr, model);
        cairo_push_group(cr);
    }

    // The shadow is part of the layer: its opacity and mask apply to it too.
    if (layer.shadowOpacity() > 0 && layer.shadowColor() && layer.shadowColor()->alpha > 0) {
        paintShadow(layer, model, context);
    }
    paintBody(layer, model, context);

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

void LayerRenderer::paintBody(CALayer& layer, CALayer& model, CGContext& context) {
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
}

void LayerRenderer::paintShadow(CALayer& layer, CALayer& model, CGContext& context) {
    cairo_t* cr = cairoOf(context);
    // Pixels per point of the destination here.
    double ux = 1, uy = 0, vx = 0, vy = 1;
    cairo_user_to_device_distance(cr, &ux, &uy);
    cairo_user_to_device_distance(cr, &vx, &vy);
    const double scale = std::max(std::hypot(ux, uy), std::hypot(vx, vy));
    if (!std::isfinite(scale) || scale <= 0) return;

    const auto& path = layer.shadowPath();
    CGRect shape = path ? path->boundingBox() : paintedBox(model);
    if (CGRectIsNull(shape) || CGRectIsEmpty(shape)) return;
    // Three box passes of half the radius each come close to a Gaussian that fades out
    // over about the shadow radius on either side of the edge.
    const double radius = std::isfinite(layer.shadowRadius()) ? layer.shadowRadius() : 0;
    const int blur = static_cast<int>(std::lround(std::max(0.0, radius) * scale / 2));
    const double margin = std::ceil(3.0 * blur / scale) + 1;
    shape = CGRectInset(shape, -margin, -margin);
    const double pixelWidth = std::ceil(shape.size.width * scale);
    const double pixelHeight = std::ceil(shape.size.height * scale);
    constexpr double kMaxSide = 8192;
    if (!(pixelWidth > 0 && pixelWidth <= kMaxSide && pixelHeight > 0 && pixelHeight <= kMaxSide)) {
        return;
    }
    const int width = static_cast<int>(pixelWidth);
    const int height = static_cast<int>(pixelHeight);

    // The shape's coverage in an alpha bitmap.
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(alpha) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(alpha);
        return;
    }
    cairo_t* ac = cairo_create(alpha);
    cairo_scale(ac, scale, scale);
    cairo_translate(ac, -shape.origin.x, -shape.origin.y);
    {
        auto shapeContext = contextForCairo(ac, shape.size, scale);
        if (path) {
            shapeContext->beginPath();
            shapeContext->addPath(*path);
            shapeContext->setFillColor(CGColor{0, 0, 0, 1});
            shapeContext->fillPath();
        } else {
            paintBody(layer, model, *shapeContext);
        }
    }
    cairo_destroy(ac);
    cairo_surface_flush(alpha);
    const int stride = cairo_image_surface_get_stride(alpha);
    unsigned char* data = cairo_image_surface_get_data(alpha);
    if (blur > 0) {
        const auto rowBytes = static_cast<size_t>(stride);
        std::vector<uint8_t> pixels(data, data + rowBytes * static_cast<size_t>(height));
        std::vector<uint8_t> scratch(pixels.size());
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(pixels.data(), scratch.data(), width, height, rowBytes, blur, true);
            boxBlur(scratch.data(), pixels.data(), width, height, rowBytes, blur, false);
        }
        std::copy(pixels.begin(), pixels.end(), data);
        cairo_surface_mark_dirty(alpha);
    }

    const CGColor& color = *layer.shadowColor();
    const double opacity = std::clamp(layer.shadowOpacity(), 0.0, 1.0) * color.alpha;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, opacity);
    cairo_translate(cr, shape.origin.x + layer.shadowOffset().width,
                    shape.origin.y + layer.shadowOffset().height);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_mask_surface(cr, alpha, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(alpha);
}

bool ScreenDamage::boxInWindow(CALayer& layer, double scale, UIWindow** window, CGRect* box) {
    std::vector<CALayer*> chain;  // the layer up to the root of its tree
    for (CALayer* l = &layer; l; l = l->superlayer()) chain.push_back(l);
    CALayer* root = chain.back();
    UIWindow* holder = nullptr;
    for (UIWindow* shown : UIApplication::sharedApplication()->windows())
        if (!shown->isHidden() && shown->layer().get() == root) holder = shown;
    if (!holder || !std::isfinite(scale) || scale <= 0) return false;
    // The root's bounds space to the bitmap, as Snapshot::renderView places it; then down the
    // chain, each layer's space as it is shown.
    const CGRect rootBounds = root->bounds();
    CGAffineTransform toDevice = CGAffineTransformConcat(
        CGAffineTransformMakeTranslation(-rootBounds.origin.x, -rootBounds.origin.y),
        CGAffineTransformMakeScale(scale, scale));
    CGRect result = CGRectNull;
    for (size_t i = chain.size(); i-- > 0;) {
        std::shared_ptr<CALayer> shown = chain[i]->presentationLayer();
        if (i + 1 < chain.size())
            toDevice = CGAffineTransformConcat(shown->transformToSuperlayer(), toDevice);
        // A shadow drawn from the body of a layer holds the drawing of every layer in it.
        result = CGRectUnion(result, shadowBox(*chain[i], *shown, toDevice));
        if (i == 0) result = CGRectUnion(result, deviceBox(shown->bounds(), toDevice));
    }
    if (CGRectIsNull(result) || !finiteRect(result)) return false;
    *window = holder;
    *box = result;
    return true;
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
    // A frame only holds its pixels while someone looks at them: its bitmap comes from the
    // pixel pool (a block the previous frame gave back) and becomes the image uncopied.
    return takeBitmapImage(std::move(context));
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

CGImageRef Snapshot::renderScreenOfWindow(UIWindow& window, double scale, bool opaque) {
    const CGRect frame = window.frame();
    if (CGRectIsEmpty(frame)) return nullptr;
    std::vector<UIWindow*> windows;
    for (UIWindow* shown : UIApplication::sharedApplication()->windows())
        if (!shown->isHidden()) windows.push_back(shown);
    // A window that is not shown is drawn under the shown ones.
    if (std::find(windows.begin(), windows.end(), &window) == windows.end())
        windows.insert(windows.begin(), &window);
    auto context = CGContext::createBitmap(frame.size, opaque, effectiveScale(scale));
    if (!context) return nullptr;
    for (UIWindow* w : windows) {
        const CGRect f = w->frame();
        if (!CGRectIntersectsRect(f, frame)) continue;
        w->layoutIfNeeded();
        const CGRect b = w->layer()->bounds();
        context->saveGState();
        context->translateCTM(f.origin.x - frame.origin.x - b.origin.x,
                              f.origin.y - frame.origin.y - b.origin.y);
        w->layer()->renderInContext(*context);
        context->restoreGState();
    }
    return takeBitmapImage(std::move(context));
}

bool Snapshot::writeScreenOfWindowPNG(UIWindow& window, const std::string& path, double scale) {
    auto image = renderScreenOfWindow(window, scale);
    return image && writePNG(*image, path);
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
